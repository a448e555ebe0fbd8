#include "fbapi.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <ibase.h>

#include <algorithm>
#include <unistd.h>

using namespace Firebird;

namespace fb {

void ensureLockFolder()
{
    if (!qEnvironmentVariableIsEmpty("FIREBIRD_LOCK"))
        return;
    const QString shared = QStringLiteral("/tmp/firebird");
    QFileInfo fi(shared);
    if (!fi.exists() || (fi.isDir() && access(shared.toLocal8Bit().constData(), W_OK | X_OK) == 0))
        return;
    // A lock folder of the user's own: a second process using another lock folder is still
    // refused by the database file's own lock.
    const QString own = QDir::tempPath() + QStringLiteral("/kalvora-fblock-%1").arg(getuid());
    QDir().mkpath(own);
    qputenv("FIREBIRD_LOCK", own.toLocal8Bit());
}

namespace {
void (*g_attachHook)() = nullptr;

void afterAttach()
{
    if (g_attachHook)
        g_attachHook();
}
} // namespace

void setAttachHook(void (*hook)())
{
    g_attachHook = hook;
}

namespace {
std::vector<Connection *> &allConnections()
{
    static std::vector<Connection *> all;
    return all;
}
} // namespace

void relinkLostConnections()
{
    // A copy: attaching runs the attach hook, which may be anything.
    const std::vector<Connection *> all = allConnections();
    for (Connection *c : all)
        c->relinkIfLost();
}

Connection::Connection(QObject *parent) : QObject(parent)
{
    allConnections().push_back(this);
}

Connection::~Connection()
{
    try {
        close();
    } catch (const Error &) {
        // Destruction at exit: nothing left to tell the user.
    }
    auto &all = allConnections();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

void Connection::relinkIfLost()
{
    if (!m_lost) {
        if (!m_attachment || m_lossesSeen == linkLosses())
            return;
        m_lossesSeen = linkLosses();
        Status st;
        m_attachment->ping(&st);
        if (!st.failed())
            return;
        m_lostAttachments.push_back(m_attachment.take());
        m_lost = true;
        ++m_generation;
    }
    // Whoever needs the link next is told why it is not there; closing and rolling back need
    // no link and still work.
    try {
        m_attachment = attach();
        m_lost = false;
        m_lostReason.clear();
    } catch (const Error &e) {
        m_lostReason = e.message();
    }
    m_lossesSeen = linkLosses();
}

void Connection::requireLink() const
{
    if (m_lost)
        throw linkLostError(m_lostReason.isEmpty() ? QStringLiteral("Sunucu ile bağlantı koptu") : m_lostReason);
    if (!m_attachment)
        throw Error(QStringLiteral("Veritabanı bağlantısı açık değil"));
}

namespace {

std::vector<unsigned char> makeDpb(const Credentials &c, std::optional<bool> forcedWrites)
{
    // Encoded first: a name the connection character set cannot carry fails before anything
    // is built.
    const QByteArray user = c.user ? text::encode(*c.user) : QByteArray();
    const QByteArray password = c.password ? text::encode(*c.password) : QByteArray();
    Status st;
    Owned<IXpbBuilder> dpb(util()->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0));
    st.check();
    if (c.user) {
        dpb->insertString(&st, isc_dpb_user_name, user.constData());
        st.check();
    }
    if (c.password) {
        dpb->insertString(&st, isc_dpb_password, password.constData());
        st.check();
    }
    dpb->insertString(&st, isc_dpb_lc_ctype, "WIN1254");
    st.check();
    dpb->insertInt(&st, isc_dpb_sql_dialect, 3);
    st.check();
    if (forcedWrites) {
        dpb->insertInt(&st, isc_dpb_force_write, *forcedWrites ? 1 : 0);
        st.check();
    }
    const unsigned char *b = dpb->getBuffer(&st);
    st.check();
    const unsigned length = dpb->getBufferLength(&st);
    st.check();
    return std::vector<unsigned char>(b, b + length);
}

} // namespace

void Connection::open(const QString &fileName, std::optional<bool> forcedWrites)
{
    close();
    ensureLockFolder();
    m_fileName = fileName;
    m_attachment = attach(forcedWrites);
    m_lossesSeen = linkLosses();
}

Owned<IAttachment> Connection::attach(std::optional<bool> forcedWrites)
{
    const std::vector<unsigned char> dpb = makeDpb(m_credentials, forcedWrites);
    Status st;
    Owned<IProvider> provider(master()->getDispatcher());
    Owned<IAttachment> att(provider->attachDatabase(&st, QFile::encodeName(m_fileName).constData(),
                                                    unsigned(dpb.size()), dpb.data()));
    afterAttach();
    st.check();
    return att;
}

void Connection::create(const QString &fileName)
{
    close();
    ensureLockFolder();
    QString sql = QStringLiteral("CREATE DATABASE '%1'").arg(QString(fileName).replace('\'', "''"));
    auto quoted = [](const QString &s) { return QString(s).replace('\'', "''"); };
    if (m_credentials.user)
        sql += QStringLiteral(" USER '%1'").arg(quoted(*m_credentials.user));
    if (m_credentials.password)
        sql += QStringLiteral(" PASSWORD '%1'").arg(quoted(*m_credentials.password));
    sql += QStringLiteral(" PAGE_SIZE 8192 DEFAULT CHARACTER SET WIN1254 COLLATION PXW_TURK");
    const QByteArray bytes = QFile::encodeName(sql);
    Status st;
    FB_BOOLEAN isCreate = false;
    Owned<IAttachment> att(util()->executeCreateDatabase(&st, unsigned(bytes.size()),
                                                         bytes.constData(), 3, &isCreate));
    afterAttach();
    st.check();
    // Re-attach so that the connection speaks WIN1254 like every other.
    att.reset();
    open(fileName);
}

void Connection::close()
{
    if (!isOpen())
        return;
    emit aboutToClose();
    // Work that no window committed is never stored implicitly: the windows end their own work
    // (their "Kapat" asks while anything is pending), so what is left here is undone.
    for (const QPointer<Transaction> &t : std::as_const(m_transactions)) {
        if (t && t->isActive())
            t->rollback();
    }
    m_attachment.reset();
    // Their statements and transactions have gone with the datasets and the rollbacks above.
    for (IAttachment *lost : std::exchange(m_lostAttachments, {}))
        end(lost);
    m_lost = false;
}

void Connection::drop()
{
    if (!m_attachment)
        return;
    emit aboutToClose();
    Status st;
    m_attachment->dropDatabase(&st);
    st.check();
    // A drop that succeeded ended the attachment.
    m_attachment.take();
}

Transaction *Connection::reader()
{
    if (!m_reader) {
        m_reader = new Transaction(this, this, Transaction::Access::ReadOnly);
        m_reader->setObjectName(QStringLiteral("Tr_Read"));
    }
    return m_reader;
}

void Connection::registerTransaction(Transaction *t)
{
    m_transactions.append(t);
}

void Connection::unregisterTransaction(Transaction *t)
{
    m_transactions.removeAll(t);
}

bool Connection::forcedWrites()
{
    Transaction t(this);
    Statement s(this, QStringLiteral("select mon$forced_writes from mon$database"),
                Statement::Parameters::None, &t);
    s.openCursor(&t);
    if (!s.fetch())
        throw Error(QStringLiteral("mon$database gave no row"));
    const bool on = s.value(0).toInt() != 0;
    s.closeCursor();
    t.commit();
    return on;
}

void Connection::executeImmediate(const QString &sql)
{
    Transaction t(this);
    Statement s(this, sql, Statement::Parameters::None, &t);
    s.execute(&t);
    t.commit();
}

} // namespace fb
