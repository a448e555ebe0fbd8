#include "fbapi.h"

#include <ibase.h>

using namespace Firebird;

namespace fb {

Transaction::Transaction(Connection *connection, QObject *parent, Access access)
    : QObject(parent), m_connection(connection), m_access(access)
{
    connection->registerTransaction(this);
}

Transaction::~Transaction()
{
    if (m_connection)
        m_connection->unregisterTransaction(this);
    // A transaction still active here (never through the program's own paths: connections
    // commit on close) is rolled back by its holder rather than leaked.
}

void Transaction::start()
{
    if (m_transaction)
        return;
    m_connection->requireLink();
    static const unsigned char writeTpb[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_nowait,
                                             isc_tpb_rec_version, isc_tpb_read_committed};
    static const unsigned char readTpb[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_nowait,
                                            isc_tpb_rec_version, isc_tpb_read_committed};
    const bool reads = m_access == Access::ReadOnly;
    Status st;
    Owned<ITransaction> t(m_connection->attachment()->startTransaction(
        &st, reads ? sizeof readTpb : sizeof writeTpb, reads ? readTpb : writeTpb));
    st.check();
    m_transaction = std::move(t);
    m_generation = m_connection->generation();
    m_written = false;
}

Transaction *Transaction::forReading()
{
    if (m_access == Access::ReadOnly || hasWork() || !m_connection)
        return this;
    return m_connection->reader();
}

bool Transaction::isOfLostLink() const
{
    return m_transaction && m_connection && m_generation != m_connection->generation();
}

// The server rolled the lost link's work back itself; the handle only needs letting go.
bool Transaction::dropIfLinkLost()
{
    if (!isOfLostLink())
        return false;
    m_transaction.reset();
    m_written = false;
    return true;
}

ITransaction *Transaction::handle()
{
    if (isOfLostLink()) {
        // Going on in a new transaction would store the rest of a unit of work without its
        // start: the window has to give its changes up first.
        if (m_written)
            throw linkLostError(QStringLiteral("Sunucu ile bağlantı koptuğu için bu işlemin kaydedilmemiş "
                                               "değişiklikleri kayboldu; değişiklikleri iptal edip yeniden girin"));
        dropIfLinkLost();
    }
    ensureStarted();
    return m_transaction.get();
}

void Transaction::commit()
{
    if (!m_transaction)
        return;
    emit aboutToEnd();
    if (isOfLostLink() && !m_written) {
        dropIfLinkLost();
        emit committed();
        return;
    }
    Status st;
    handle()->commit(&st);
    st.check(); // a failed commit keeps the transaction and its work
    m_transaction.take();
    m_written = false;
    emit committed();
}

void Transaction::rollback()
{
    if (!m_transaction)
        return;
    emit aboutToEnd();
    if (dropIfLinkLost()) {
        emit rolledBack();
        return;
    }
    Status st;
    m_transaction->rollback(&st);
    m_written = false;
    if (st.failed()) {
        // Nothing more can be done with it: the interface goes, the error is told.
        Error e = st.toError();
        m_transaction.take()->release();
        throw e;
    }
    m_transaction.take();
    emit rolledBack();
}

} // namespace fb
