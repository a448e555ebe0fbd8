/*
 * Wraps the Firebird client interface in connections, transactions, statements and one exception
 * type. A Connection attaches, a Transaction supplies its handle on demand, and a Statement is
 * prepared once, packs its QVariant parameters into one binary message and reads each row back
 * from another. Text crosses as Windows-1254 through namespace text. Failed calls pass from a
 * Status to errorOf(), which also counts lost links; relinkLostConnections() then pings, attaches
 * anew and raises the connection's generation, by which older statements and transactions are
 * known to be stale. The end() overloads say how each kind of interface is let go.
 */
#include "fb.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTime>

#include <firebird/Interface.h>
#include <ibase.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <unistd.h>

#include "formats.h"

using namespace Firebird;

namespace fb {

namespace {

IMaster *master()
{
    static IMaster *m = fb_get_master_interface();
    return m;
}

IUtil *util()
{
    return master()->getUtilInterface();
}

void (*g_serverErrorObserver)(const Error &) = nullptr;

// Errors that say the link to the server is gone; each one raised makes every connection
// check its own link at the next action.
constexpr long linkLostCodes[] = {isc_network_error, isc_net_read_err, isc_net_write_err, isc_conn_lost,
                                  isc_lost_db_connection, isc_att_shutdown, isc_shutdown};
// Raised by errorOf() for each link error. A connection keeps the count it last saw in
// m_lossesSeen; a difference makes relinkIfLost() ping, whichever connection the error came from.
unsigned g_linkLosses = 0;

// For losses noticed on this side. Carrying isc_network_error makes isLinkLost() true, while
// g_linkLosses stays as it is because errorOf() is not involved.
Error linkLostError(const QString &text)
{
    return Error(text, isc_network_error, {isc_network_error});
}

} // namespace

// Turns a status vector into an Error. The vector is a run of kinds and values up to isc_arg_end:
// {isc_arg_gds, a, isc_arg_string, p, isc_arg_gds, b, isc_arg_end} gives the codes {a, b}, with a
// as the main one. Operating system error numbers are gathered apart. The observer sees the Error
// before the caller does.
Error errorOf(IStatus *status)
{
    char buf[2048];
    util()->formatStatus(buf, sizeof buf, status);
    std::vector<long> codes, systemErrors;
    for (const intptr_t *v = status->getErrors(); v && *v != isc_arg_end;) {
        const intptr_t kind = *v++;
        if (kind == isc_arg_gds)
            codes.push_back(long(*v));
        else if (kind == isc_arg_unix)
            systemErrors.push_back(long(*v));
        // Every argument is one word but a counted string, which is two.
        v += kind == isc_arg_cstring ? 2 : 1;
    }
    const long code = codes.empty() ? 0 : codes.front();
    // The server's text is in the connection's character set.
    Error e(text::decode(buf, int(std::strlen(buf))).trimmed(), code, std::move(codes),
            std::move(systemErrors));
    if (isLinkLost(e))
        ++g_linkLosses;
    if (g_serverErrorObserver)
        g_serverErrorObserver(e);
    return e;
}

namespace {

// The status vector of a call; one per thread is reused, cleared at each use, since the
// fetch loop makes a call per row.
class Status
{
public:
    // Status objects of one thread share one vector, so an outcome has to be read, or made into an
    // Error, before the next call on that thread uses a Status.
    Status() : m_status(threadStatus()), m_wrapper(m_status) { m_wrapper.init(); }
    CheckStatusWrapper *operator&() { return &m_wrapper; }
    bool failed() { return m_wrapper.getState() & IStatus::STATE_ERRORS; }
    void check()
    {
        if (failed())
            throw toError();
    }
    // The result of a call made with this status, once checked: st.checked(m->getCount(&st)).
    template <class T> T checked(T result)
    {
        // The argument was evaluated before this body began, so the call it came from has already
        // filled the status.
        check();
        return result;
    }
    Error toError() { return errorOf(&m_wrapper); }

private:
    static IStatus *threadStatus()
    {
        thread_local struct Holder {
            IStatus *s = master()->getStatus();
            ~Holder() { s->dispose(); }
        } holder;
        return holder.s;
    }
    // Must stay ahead of m_wrapper, which is built on it: members are initialised in the order of
    // declaration.
    IStatus *m_status;
    CheckStatusWrapper m_wrapper;
};

// Both directions of Windows-1254, worked out once, byte by byte, with Qt's decoder: byte 0xFE
// gives U+015F, and U+015F gives 0xFE again. A byte that decodes to nothing becomes U+FFFD.
struct Codec
{
    std::array<char16_t, 256> toUnicode{};
    QHash<char16_t, unsigned char> fromUnicode;
    Codec()
    {
        QStringDecoder d("windows-1254");
        for (int b = 0; b < 256; ++b) {
            const char c = char(b);
            QString s = d.decode(QByteArrayView(&c, 1));
            toUnicode[b] = s.isEmpty() ? u'\uFFFD' : s.at(0).unicode();
            if (!s.isEmpty() && !fromUnicode.contains(s.at(0).unicode()))
                fromUnicode.insert(s.at(0).unicode(), uchar(b));
        }
    }
};

const Codec &codec()
{
    static const Codec c;
    return c;
}

} // namespace

// A detach that succeeds also gives up the interface, so release() is due only after a failure;
// doing both would release it twice. The overloads below that try a closing call first follow the
// same rule.
void end(IAttachment *p)
{
    Status st;
    p->detach(&st);
    if (st.failed())
        p->release();
}

// Work still open when its holder goes is undone, not stored.
void end(ITransaction *p)
{
    Status st;
    p->rollback(&st);
    if (st.failed())
        p->release();
}

void end(IStatement *p)
{
    Status st;
    p->free(&st);
    if (st.failed())
        p->release();
}

void end(IResultSet *p)
{
    Status st;
    p->close(&st);
    if (st.failed())
        p->release();
}

// A blob still open at this point is an unfinished one: a new blob is dropped, not stored.
void end(IBlob *p)
{
    Status st;
    p->cancel(&st);
    if (st.failed())
        p->release();
}

void end(IMessageMetadata *p)
{
    p->release();
}

void end(IMetadataBuilder *p)
{
    p->release();
}

void end(IProvider *p)
{
    p->release();
}

void end(IXpbBuilder *p)
{
    p->dispose();
}

void end(IService *p)
{
    Status st;
    p->detach(&st);
    if (st.failed())
        p->release();
}

Error::Error(const QString &message, long code, std::vector<long> codes, std::vector<long> systemErrors)
    : std::runtime_error(message.toStdString()), m_message(message), m_code(code),
      m_codes(std::move(codes)), m_systemErrors(std::move(systemErrors))
{
}

bool Error::hasSystemError(long error) const
{
    return std::find(m_systemErrors.begin(), m_systemErrors.end(), error) != m_systemErrors.end();
}

// The main code is compared by itself because an Error can be made with a code and no list, as
// runScript() does.
bool Error::has(long code) const
{
    return m_code == code || std::find(m_codes.begin(), m_codes.end(), code) != m_codes.end();
}

QString messageOf(const std::exception &e)
{
    if (const auto *fe = dynamic_cast<const Error *>(&e))
        return fe->message();
    return QString::fromUtf8(e.what()); // our own texts are made with toStdString()
}

namespace text {

// One byte gives one character, so the result has exactly length characters. Bytes below 0x80 mean
// the same in both sets and skip the table.
QString decode(const char *bytes, int length)
{
    const Codec &c = codec();
    QString s(length, Qt::Uninitialized);
    QChar *out = s.data();
    for (int i = 0; i < length; ++i) {
        const unsigned char b = static_cast<unsigned char>(bytes[i]);
        out[i] = b < 0x80 ? QChar(b) : QChar(c.toUnicode[b]);
    }
    return s;
}

// Throws on a character the set lacks instead of putting a substitute. The loop goes by UTF-16
// units, so a character beyond U+FFFF is met as a surrogate half, finds no entry and is refused
// too.
QByteArray encode(const QString &s)
{
    const Codec &c = codec();
    QByteArray out(s.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t u = s.at(i).unicode();
        if (u < 0x80) {
            out[i] = char(u);
            continue;
        }
        auto it = c.fromUnicode.constFind(u);
        if (it == c.fromUnicode.constEnd())
            throw Error(QStringLiteral("\"%1\" karakteri veritabanına kaydedilemez (Windows-1254 "
                                       "karakter kümesinde yok)")
                            .arg(s.at(i)));
        out[i] = char(*it);
    }
    return out;
}

} // namespace text

// Gives the Firebird library a lock folder this user can write to; open() and create() call it
// before they attach. A value already in FIREBIRD_LOCK wins. Otherwise the shared folder serves if
// it is absent or usable, and a folder named by user id takes its place if not.
void ensureLockFolder()
{
    if (!qEnvironmentVariableIsEmpty("FIREBIRD_LOCK"))
        return;
    const QString shared = QStringLiteral("/tmp/firebird");
    QFileInfo fi(shared);
    // Creating files in a folder takes both write and search permission.
    if (!fi.exists() || (fi.isDir() && access(shared.toLocal8Bit().constData(), W_OK | X_OK) == 0))
        return;
    // A lock folder of the user's own: a second process using another lock folder is still
    // refused by the database file's own lock.
    const QString own = QDir::tempPath() + QStringLiteral("/kalvora-fblock-%1").arg(getuid());
    QDir().mkpath(own);
    qputenv("FIREBIRD_LOCK", own.toLocal8Bit());
}

// ---------------------------------------------------------------------------------------------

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

void setServerErrorObserver(void (*observer)(const Error &))
{
    g_serverErrorObserver = observer;
}

// Looks through the whole code list, so a lost link counts even when it is not the main code.
bool isLinkLost(const Error &e)
{
    return std::any_of(std::begin(linkLostCodes), std::end(linkLostCodes), [&](long c) { return e.has(c); });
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

// Pings only when a link error has been counted since the last look. Say A and B have both seen 0
// and a read on A fails: the count is 1, both ping, B answers and just notes the 1, while A gives
// up its attachment. The attach below is tried at once and, as m_lost stays set after a failure,
// again at each later call without another ping.
void Connection::relinkIfLost()
{
    if (!m_lost) {
        if (!m_attachment || m_lossesSeen == g_linkLosses)
            return;
        m_lossesSeen = g_linkLosses;
        Status st;
        m_attachment->ping(&st);
        if (!st.failed())
            return;
        // Set aside rather than ended, because statements and transactions made on it may still
        // exist; close() ends it after them.
        m_lostAttachments.push_back(m_attachment.take());
        m_lost = true;
        // From here on, whatever was stamped with the old number counts as stale, even once the
        // new attachment works.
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
    // Taken after the attempt, so that losses counted up to now do not cause a ping of the fresh
    // attachment.
    m_lossesSeen = g_linkLosses;
}

// The first error satisfies isLinkLost(); the second, for a connection that is not open, carries
// no such code.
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
    // Has to match the codec in namespace text: the server then sends and expects text in exactly
    // those bytes.
    dpb->insertString(&st, isc_dpb_lc_ctype, "WIN1254");
    st.check();
    dpb->insertInt(&st, isc_dpb_sql_dialect, 3);
    st.check();
    if (forcedWrites) {
        dpb->insertInt(&st, isc_dpb_force_write, *forcedWrites ? 1 : 0);
        st.check();
    }
    // The bytes belong to the builder, which goes at the end of this function, so they are copied
    // into the returned vector.
    const unsigned char *b = dpb->getBuffer(&st);
    st.check();
    const unsigned length = dpb->getBufferLength(&st);
    st.check();
    return std::vector<unsigned char>(b, b + length);
}

} // namespace

// The name is stored before attaching because attach() reads it, here and at every relink.
// forcedWrites applies to this attach alone; when absent, the parameter is not sent and the
// database keeps its setting.
void Connection::open(const QString &fileName, std::optional<bool> forcedWrites)
{
    close();
    ensureLockFolder();
    m_fileName = fileName;
    m_attachment = attach(forcedWrites);
    m_lossesSeen = g_linkLosses;
}

Owned<IAttachment> Connection::attach(std::optional<bool> forcedWrites)
{
    const std::vector<unsigned char> dpb = makeDpb(m_credentials, forcedWrites);
    Status st;
    Owned<IProvider> provider(master()->getDispatcher());
    Owned<IAttachment> att(provider->attachDatabase(&st, QFile::encodeName(m_fileName).constData(),
                                                    unsigned(dpb.size()), dpb.data()));
    // Stands before the check, so the hook runs after a failed attempt as well.
    afterAttach();
    st.check();
    return att;
}

void Connection::create(const QString &fileName)
{
    close();
    ensureLockFolder();
    QString sql = QStringLiteral("CREATE DATABASE '%1'").arg(QString(fileName).replace('\'', "''"));
    // Doubling the quotes keeps a value inside its SQL literal: a'b is sent as 'a''b'.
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
        // The pointer is null for a transaction already destroyed. The rollbacks come before the
        // attachment is let go because they still need it.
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
    // A failed drop throws here, and the connection stays attached.
    st.check();
    // A drop that succeeded ended the attachment.
    m_attachment.take();
}

// One read-only transaction shared by whoever reads on this connection, made at the first request
// and owned by the connection.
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

namespace {

// Splits a script into statements: SET TERM changes the terminator; comments and quoted
// text never end a statement.
QStringList splitScript(const QString &script)
{
    QStringList out;
    QString term = QStringLiteral(";");
    QString cur;
    const int n = int(script.size());
    int i = 0;
    // Ends the statement gathered in cur. Blank text is dropped, and SET TERM is taken out here
    // because it is a script command, not SQL: for "SET TERM ^ ;" cur holds "SET TERM ^", and "^"
    // becomes the terminator.
    auto flush = [&] {
        const QString s = cur.trimmed();
        cur.clear();
        if (s.isEmpty())
            return;
        static const QRegularExpression setTerm(QStringLiteral("^SET\\s+TERM\\s+(\\S+)\\s*$"),
                                                QRegularExpression::CaseInsensitiveOption);
        const auto m = setTerm.match(s);
        if (m.hasMatch()) {
            term = m.captured(1);
            return;
        }
        out << s;
    };
    while (i < n) {
        const QChar c = script.at(i);
        if (c == '-' && i + 1 < n && script.at(i + 1) == '-') {
            // Stops in front of the line break, which is then copied and keeps the words on both
            // sides apart.
            while (i < n && script.at(i) != '\n')
                ++i;
            continue;
        }
        if (c == '/' && i + 1 < n && script.at(i + 1) == '*') {
            const int end = int(script.indexOf(QStringLiteral("*/"), i + 2));
            i = end < 0 ? n : end + 2;
            cur += ' ';
            continue;
        }
        // Copies quoted text whole, so a terminator or comment sign within it has no effect. A
        // doubled quote stands for one quote and does not end the text. Without a closing quote
        // the rest of the script is taken.
        if (c == '\'' || c == '"') {
            int j = i + 1;
            while (j < n) {
                if (script.at(j) == c) {
                    if (j + 1 < n && script.at(j + 1) == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            cur += script.mid(i, j - i + 1);
            i = j + 1;
            continue;
        }
        if (script.mid(i, term.size()) == term) {
            // "SET TERM ^ ;" ends with the old terminator; the new one takes effect after.
            flush();
            i += int(term.size());
            continue;
        }
        cur += c;
        ++i;
    }
    flush();
    return out;
}

} // namespace

// Runs a script in one transaction, split only by COMMIT and INPUT. COMMIT goes through the
// Transaction object, not to the server as SQL, so that the object knows its handle has ended.
// After an error, what is uncommitted is undone, while parts already committed stay.
void Connection::runScript(const QString &script, const QString &baseDir)
{
    static const QRegularExpression input(QStringLiteral("^INPUT\\s+'([^']+)'$"),
                                          QRegularExpression::CaseInsensitiveOption);
    Transaction t(this);
    for (const QString &s : splitScript(script)) {
        if (s.compare(QStringLiteral("COMMIT"), Qt::CaseInsensitive) == 0
            || s.compare(QStringLiteral("COMMIT WORK"), Qt::CaseInsensitive) == 0) {
            if (t.isActive())
                t.commit();
            continue;
        }
        if (const auto m = input.match(s); m.hasMatch()) {
            // The included file runs in a transaction of its own, which could not see work left
            // uncommitted here.
            if (t.isActive())
                t.commit();
            QFile f(QDir(baseDir).filePath(m.captured(1)));
            if (!f.open(QIODevice::ReadOnly))
                throw Error(QStringLiteral("%1: %2").arg(f.fileName(), f.errorString()));
            // Paths inside the included file are taken from that file's own folder.
            runScript(QString::fromUtf8(f.readAll()), QFileInfo(f).absolutePath());
            continue;
        }
        // Prepared only now and within t, since it may name tables that earlier statements
        // created. Parameters::None leaves ":NAME" alone, which in trigger and procedure bodies is
        // a variable.
        Statement stmt(this, s, Statement::Parameters::None, &t);
        try {
            stmt.execute(&t);
        } catch (const Error &e) {
            throw Error(e.message() + QStringLiteral("\n") + s.left(200), e.code());
        }
    }
    if (t.isActive())
        t.commit();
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

// Work outside any caller's transaction: committed at once, or undone when t goes out of scope
// after an error.
void Connection::executeImmediate(const QString &sql)
{
    Transaction t(this);
    Statement s(this, sql, Statement::Parameters::None, &t);
    s.execute(&t);
    t.commit();
}

// ---------------------------------------------------------------------------------------------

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

// Does nothing when already started. With nowait, a row locked by another user gives an error at
// once instead of a wait; read committed with rec_version reads the latest committed version of a
// row even while someone is changing it.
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
    // Compared with the connection's number later, to tell whether the link has been replaced
    // since.
    m_generation = m_connection->generation();
    m_written = false;
}

// Picks the transaction for a read. One that holds work must read for itself, because its
// uncommitted rows are invisible to others; one without work leaves the read to the connection's
// shared reader.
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

// Every use of the transaction for a call should take the handle from here. After a lost link, a
// transaction that wrote nothing is replaced quietly; one that wrote throws at each call until
// rollback() drops it.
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
    // Emitted while the transaction can still be used. It does not promise an end: if the commit
    // fails, committed() does not follow.
    emit aboutToEnd();
    // Nothing was written, so nothing is lost, and the commit counts as done.
    if (isOfLostLink() && !m_written) {
        dropIfLinkLost();
        emit committed();
        return;
    }
    Status st;
    handle()->commit(&st);
    st.check(); // a failed commit keeps the transaction and its work
    // The commit already ended the interface; take() keeps the holder from rolling it back as
    // well.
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
        // Uses release() because reset() would have the holder try the rollback again.
        // rolledBack() is not emitted on this way out.
        m_transaction.take()->release();
        throw e;
    }
    m_transaction.take();
    emit rolledBack();
}

// ---------------------------------------------------------------------------------------------

QString parseParameters(const QString &sql, QStringList *names)
{
    // Replaces each :NAME with "?" and lists the names in order, repeats included, so that name i
    // belongs to the i-th "?". "A = :x or B = :x" becomes "A = ? or B = ?" with the names X, X.
    QString out;
    out.reserve(sql.size());
    const int n = int(sql.size());
    int i = 0;
    while (i < n) {
        const QChar c = sql.at(i);
        if (c == '\'' || c == '"') {
            int j = i + 1;
            // Stops at a quote not followed by another. In 'a'':b' the index goes 1, 2, then past
            // the doubled quote to 4, 5, and stops at 6, so :b remains plain text.
            while (j < n && !(sql.at(j) == c && !(j + 1 < n && sql.at(j + 1) == c)))
                j += (sql.at(j) == c) ? 2 : 1;
            out += sql.mid(i, j - i + 1);
            i = j + 1;
            continue;
        }
        if (c == '-' && i + 1 < n && sql.at(i + 1) == '-') {
            const int end = int(sql.indexOf('\n', i));
            const int stop = end < 0 ? n : end;
            out += sql.mid(i, stop - i);
            i = stop;
            continue;
        }
        if (c == '/' && i + 1 < n && sql.at(i + 1) == '*') {
            const int end = int(sql.indexOf(QStringLiteral("*/"), i + 2));
            const int stop = end < 0 ? n : end + 2;
            out += sql.mid(i, stop - i);
            i = stop;
            continue;
        }
        // A name has to begin with a letter or underscore, so a colon before a digit or a blank is
        // copied unchanged.
        if (c == ':' && i + 1 < n && (sql.at(i + 1).isLetter() || sql.at(i + 1) == '_')) {
            int j = i + 1;
            while (j < n && (sql.at(j).isLetterOrNumber() || sql.at(j) == '_' || sql.at(j) == '$'))
                ++j;
            names->append(sql.mid(i + 1, j - i - 1).toUpper());
            out += '?';
            i = j;
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}

Statement::Statement(Connection *connection, const QString &sql, Parameters p,
                     Transaction *prepareIn)
    : m_connection(connection), m_sql(sql)
{
    prepare(p, prepareIn); // what it got so far goes with its holders if it fails
}

Statement::~Statement() = default; // the holders end the cursor first, the statement last

bool Statement::hasParameter(const QString &name) const
{
    return m_paramNames.contains(name.toUpper());
}

void Statement::setParameter(const QString &name, const QVariant &value)
{
    const QString n = name.toUpper();
    bool found = false;
    // No early exit, because a name used several times has a slot for each place.
    for (int i = 0; i < m_paramNames.size(); ++i) {
        if (m_paramNames[i] == n) {
            m_values[size_t(i)] = value;
            found = true;
        }
    }
    if (!found)
        throw Error(QStringLiteral("Parametre bulunamadı: %1").arg(name));
}

void Statement::setParameters(const std::function<QVariant(const QString &)> &valueOf)
{
    for (int i = 0; i < m_paramNames.size(); ++i)
        m_values[size_t(i)] = valueOf(m_paramNames[i]);
}

void Statement::clearParameters()
{
    for (QVariant &v : m_values)
        v = QVariant();
}

namespace {

// Blobs other than text do not occur in the schema; they read as text like NOTLAR.
FieldType fieldTypeOf(unsigned type, int scale)
{
    // The lowest bit of the type only says that the column may be null and is masked off. A
    // negative scale means decimals: NUMERIC(15,2) arrives as an integer type with scale -2. CHAR
    // and VARCHAR fall to the default.
    switch (type & ~1u) {
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
        return scale < 0 ? FieldType::Numeric : FieldType::Integer;
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        return FieldType::Double;
    case SQL_TYPE_DATE:
        return FieldType::Date;
    case SQL_TYPE_TIME:
        return FieldType::Time;
    case SQL_TIMESTAMP:
        return FieldType::Timestamp;
    case SQL_BLOB:
        return FieldType::TextBlob;
    case SQL_BOOLEAN:
        return FieldType::Boolean;
    default:
        return FieldType::Text;
    }
}

} // namespace

void Statement::prepare(Parameters p, Transaction *t)
{
    m_connection->requireLink();
    // Ties the statement to this attachment; after a relink it is stale and has to be made again.
    m_generation = m_connection->generation();
    const QByteArray sql = text::encode(p == Parameters::Named ? parseParameters(m_sql, &m_paramNames)
                                                               : m_sql);
    // One slot for each "?", all null until set.
    m_values.assign(size_t(m_paramNames.size()), QVariant());
    Status st;
    // Preparing needs a transaction; a short one of its own serves when none is given.
    std::unique_ptr<Transaction> own;
    if (!t) {
        own = std::make_unique<Transaction>(m_connection);
        t = own.get();
    }
    m_statement.reset(st.checked(m_connection->attachment()->prepare(
        &st, t->handle(), unsigned(sql.size()), sql.constData(), 3,
        IStatement::PREPARE_PREFETCH_METADATA)));
    // Only the preparing needed this transaction; the statement outlives it.
    if (own)
        own->commit();
    m_isSelect = st.checked(m_statement->getType(&st)) == isc_info_sql_stmt_select;
    m_outMeta.reset(st.checked(m_statement->getOutputMetadata(&st)));
    const unsigned count = st.checked(m_outMeta->getCount(&st));
    for (unsigned i = 0; i < count; ++i) {
        const char *alias = st.checked(m_outMeta->getAlias(&st, i));
        const unsigned type = st.checked(m_outMeta->getType(&st, i)) & ~1u;
        const int scale = st.checked(m_outMeta->getScale(&st, i));
        const unsigned length = st.checked(m_outMeta->getLength(&st, i));
        FieldInfo f;
        f.name = text::decode(alias, int(std::strlen(alias))).toUpper();
        f.type = fieldTypeOf(type, scale);
        // Turned positive: scale -2 from the server is kept as 2 decimals.
        f.scale = -scale;
        f.length = int(length);
        m_fields.push_back(f);
        m_outLayout.push_back({st.checked(m_outMeta->getOffset(&st, i)),
                               st.checked(m_outMeta->getNullOffset(&st, i)), length, int(type)});
    }
    m_outBuffer.assign(st.checked(m_outMeta->getMessageLength(&st)) + RawSlack, 0);
    buildInputMessage();
}

// Text parameters go as VARCHAR of the declared length; a longer value rebuilds the message
// so that the server, not a client-side truncation, judges it.
void Statement::buildInputMessage()
{
    Status st;
    Owned<IMessageMetadata> described(st.checked(m_statement->getInputMetadata(&st)));
    const unsigned count = st.checked(described->getCount(&st));
    Owned<IMetadataBuilder> b(st.checked(described->getBuilder(&st)));
    // Filled with zeros the first time only. Later calls keep the widths reached, so a parameter
    // declared with 20 bytes that once took 35 stays at 35 and is not rebuilt for the next value
    // of that size.
    if (m_inTextLength.size() != count)
        m_inTextLength.assign(count, 0);
    for (unsigned i = 0; i < count; ++i) {
        const unsigned type = st.checked(described->getType(&st, i)) & ~1u;
        if (type == SQL_TEXT || type == SQL_VARYING) {
            const unsigned len = std::max(m_inTextLength[i], st.checked(described->getLength(&st, i)));
            m_inTextLength[i] = len;
            // CHAR is sent as VARCHAR too, so a short value carries its own length and needs no
            // padding.
            b->setType(&st, i, SQL_VARYING);
            st.check();
            b->setLength(&st, i, len);
            st.check();
        }
    }
    Owned<IMessageMetadata> meta(st.checked(b->getMetadata(&st)));
    std::vector<InField> layout;
    for (unsigned i = 0; i < count; ++i)
        layout.push_back({st.checked(meta->getOffset(&st, i)), st.checked(meta->getNullOffset(&st, i)),
                          st.checked(meta->getType(&st, i)) & ~1u, st.checked(meta->getScale(&st, i))});
    const unsigned length = st.checked(meta->getMessageLength(&st));
    // Put in place only when everything has been read, so an error above leaves the old metadata,
    // layout and buffer agreeing with each other.
    m_inMeta = std::move(meta);
    m_inLayout = std::move(layout);
    m_inBuffer.assign(length, 0);
}

int Statement::encodeDate(const QDate &d)
{
    return int(util()->encodeDate(unsigned(d.year()), unsigned(d.month()), unsigned(d.day())));
}

QDate Statement::decodeDate(int encoded)
{
    unsigned y, m, d;
    util()->decodeDate(ISC_DATE(encoded), &y, &m, &d);
    return QDate(int(y), int(m), int(d));
}

unsigned Statement::encodeTime(const QTime &t)
{
    // The server counts time in ten-thousandths of a second: 250 ms is sent as 2500, and
    // decodeTime() divides by 10 again, dropping anything finer than a millisecond.
    return util()->encodeTime(unsigned(t.hour()), unsigned(t.minute()), unsigned(t.second()),
                              unsigned(t.msec()) * 10);
}

QTime Statement::decodeTime(unsigned encoded)
{
    unsigned h, m, s, frac;
    util()->decodeTime(ISC_TIME(encoded), &h, &m, &s, &frac);
    return QTime(int(h), int(m), int(s), int(frac / 10));
}

// Gives the number as the server stores it: 12.34 with 2 places is 1234. Text that is no number
// throws.
qint64 scaledInteger(const QVariant &v, int places)
{
    bool ok = false;
    const double d = v.toDouble(&ok);
    qint64 x = 0;
    if (!ok || !formats::toScaled(d, places, &x))
        throw Error(QStringLiteral("Numerik değer çevrilemiyor: %1").arg(v.toString()));
    return x;
}

// Checks the range before the caller narrows the number, which would otherwise cut off its high
// bits. For 2 bytes max is 32767, so with 2 places 327.67 passes as 32767 and 327.68 throws, with
// the limits given in the column's own units. Eight bytes need no check, and the shift would
// overflow.
qint64 columnInteger(const QVariant &v, int places, int bytes)
{
    const qint64 x = places > 0 ? scaledInteger(v, places) : v.toLongLong();
    if (bytes >= 8)
        return x;
    const qint64 max = (qint64(1) << (8 * bytes - 1)) - 1;
    if (x < -max - 1 || x > max) {
        const double f = std::pow(10.0, places);
        throw Error(QStringLiteral("Değer alanın sınırları dışında: %1 (en az %2, en çok %3 olabilir)")
                        .arg(v.toString(), QString::number((-max - 1) / f, 'f', places),
                             QString::number(max / f, 'f', places)));
    }
    return x;
}

void Statement::fillInputMessage(Transaction *t)
{
    // Fill the input message; text longer than declared rebuilds it first.
    const unsigned count = unsigned(m_inLayout.size());
    std::vector<QByteArray> encoded(count);
    bool rebuild = false;
    for (unsigned i = 0; i < count; ++i) {
        const unsigned type = m_inLayout[i].type;
        const QVariant &v = m_values[i];
        if (type == SQL_VARYING && !v.isNull()) {
            encoded[i] = text::encode(v.toString());
            if (unsigned(encoded[i].size()) > m_inTextLength[i]) {
                m_inTextLength[i] = unsigned(encoded[i].size());
                rebuild = true;
            }
        }
    }
    // Has to come before anything is written, because it replaces the layout and the buffer.
    // Encoding the texts first also means that an unsupported character throws before the message
    // is touched.
    if (rebuild)
        buildInputMessage();
    std::fill(m_inBuffer.begin(), m_inBuffer.end(), 0);
    for (unsigned i = 0; i < count; ++i) {
        const InField &field = m_inLayout[i];
        unsigned char *p = m_inBuffer.data() + field.offset;
        const unsigned type = field.type;
        const int scale = field.scale;
        const QVariant &v = m_values[i];
        // A null QString inside a QVariant does not make isNull() true, so it is tested apart: it
        // becomes NULL for a number or date, but an empty string for a text column.
        const bool isNull = v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isNull()
                                           && type != SQL_VARYING);
        const short nullInd = isNull ? -1 : 0;
        std::memcpy(m_inBuffer.data() + field.nullOffset, &nullInd, sizeof nullInd);
        if (isNull)
            continue;
        switch (type) {
        case SQL_VARYING: {
            const QByteArray &b = encoded[i];
            // VARCHAR layout: a two-byte length, then the bytes, with no terminator.
            const unsigned short len = static_cast<unsigned short>(b.size());
            std::memcpy(p, &len, 2);
            std::memcpy(p + 2, b.constData(), len);
            break;
        }
        case SQL_SHORT: {
            const short x = short(columnInteger(v, -scale, 2));
            std::memcpy(p, &x, sizeof x);
            break;
        }
        case SQL_LONG: {
            const int x = int(columnInteger(v, -scale, 4));
            std::memcpy(p, &x, sizeof x);
            break;
        }
        case SQL_INT64: {
            const qint64 x = scale < 0 ? scaledInteger(v, -scale) : v.toLongLong();
            std::memcpy(p, &x, sizeof x);
            break;
        }
        case SQL_FLOAT: {
            const float x = v.toFloat();
            std::memcpy(p, &x, sizeof x);
            break;
        }
        case SQL_DOUBLE:
        case SQL_D_FLOAT: {
            const double x = v.toDouble();
            std::memcpy(p, &x, sizeof x);
            break;
        }
        case SQL_TYPE_DATE: {
            const QDate d = v.typeId() == QMetaType::QDateTime ? v.toDateTime().date() : v.toDate();
            // Text that cannot be read as a date ends here as well, since toDate() then returns an
            // invalid date.
            if (!d.isValid())
                throw Error(QStringLiteral("Tarih bilgisi çevrilemiyor"));
            const ISC_DATE x = ISC_DATE(encodeDate(d));
            std::memcpy(p, &x, sizeof x);
            break;
        }
        case SQL_TYPE_TIME: {
            const QTime tm = v.typeId() == QMetaType::QDateTime ? v.toDateTime().time() : v.toTime();
            if (!tm.isValid())
                throw Error(QStringLiteral("Saat bilgisi çevrilemiyor"));
            const ISC_TIME x = encodeTime(tm);
            std::memcpy(p, &x, sizeof x);
            break;
        }
        case SQL_TIMESTAMP: {
            const QDateTime dt = v.toDateTime();
            ISC_TIMESTAMP x;
            x.timestamp_date = ISC_DATE(encodeDate(dt.date()));
            x.timestamp_time = encodeTime(dt.time());
            std::memcpy(p, &x, sizeof x);
            break;
        }
        case SQL_BOOLEAN: {
            const FB_BOOLEAN x = v.toBool();
            std::memcpy(p, &x, sizeof x);
            break;
        }
        case SQL_BLOB: {
            // The content goes to the server first, and the message carries only the blob's id.
            // The blob is made in t, the same transaction that then runs the statement.
            const QByteArray b = text::encode(v.toString());
            ISC_QUAD id{};
            Status st;
            Owned<IBlob> blob(st.checked(
                m_connection->attachment()->createBlob(&st, t->handle(), &id, 0, nullptr)));
            // A segment's length has to fit in 16 bits, so long text goes in pieces: 70000 bytes
            // are sent as 32000, 32000 and 6000.
            for (qsizetype off = 0; off < b.size(); off += 32000) {
                const unsigned len = unsigned(std::min<qsizetype>(32000, b.size() - off));
                blob->putSegment(&st, len, b.constData() + off);
                st.check();
            }
            blob->close(&st);
            st.check();
            // Closing stored the blob and ended the interface. If a step above throws instead, the
            // holder cancels the unfinished blob.
            blob.take();
            std::memcpy(p, &id, sizeof id);
            break;
        }
        default:
            throw Error(QStringLiteral("Desteklenmeyen parametre tipi: %1").arg(type));
        }
    }
}

bool Statement::isStale() const
{
    return m_statement && m_generation != m_connection->generation();
}

void Statement::checkLink() const
{
    if (isStale())
        throw linkLostError(QStringLiteral("Sunucu ile bağlantı koptu"));
}

// Runs the statement without a cursor and returns the number of rows affected. A statement that
// returns columns leaves its single row in m_outBuffer, where value() finds it.
quint64 Statement::execute(Transaction *t)
{
    checkLink();
    m_cursorTransaction = t; // blobs of a singleton result are read in it
    fillInputMessage(t);
    Status st;
    m_statement->execute(&st, t->handle(), m_inMeta.get(), m_inBuffer.data(),
                         m_fields.empty() ? nullptr : m_outMeta.get(),
                         m_fields.empty() ? nullptr : m_outBuffer.data());
    st.check();
    // Marks that t has something to lose: after a broken link handle() then refuses to go on
    // instead of starting afresh.
    if (!m_isSelect)
        t->markWritten();
    return st.checked(m_statement->getAffectedRecords(&st));
}

void Statement::openCursor(Transaction *t)
{
    // Stands before m_cursorTransaction is set, as closeCursor() clears it.
    closeCursor();
    checkLink();
    fillInputMessage(t);
    Status st;
    m_cursor.reset(st.checked(m_statement->openCursor(&st, t->handle(), m_inMeta.get(),
                                                      m_inBuffer.data(), m_outMeta.get(), 0)));
    m_cursorTransaction = t;
}

// Brings the next row into m_outBuffer over the one before, so its values must be taken before the
// next call. At the end the cursor is closed, and further calls return false.
bool Statement::fetch()
{
    if (!m_cursor)
        return false;
    checkLink();
    Status st;
    const int r = m_cursor->fetchNext(&st, m_outBuffer.data());
    st.check();
    if (r == IStatus::RESULT_OK)
        return true;
    closeCursor();
    return false;
}

void Statement::closeCursor()
{
    // Blobs of the last row can no longer be read after this; its other columns are still in the
    // buffer.
    m_cursorTransaction = nullptr;
    m_cursor.reset();
}

bool Statement::isNull(int field) const
{
    short n;
    std::memcpy(&n, m_outBuffer.data() + m_outLayout[size_t(field)].nullOffset, sizeof n);
    return n != 0;
}

int Statement::rawType(int field) const
{
    return m_outLayout[size_t(field)].type;
}

// Points into the row buffer, so the bytes change with the next fetch or execute. The length is
// the declared width; a VARCHAR's real length is in its first two bytes. Callers test isNull()
// first.
const unsigned char *Statement::rawField(int field, unsigned *length) const
{
    const RawField &f = m_outLayout[size_t(field)];
    if (length)
        *length = f.length;
    return m_outBuffer.data() + f.offset;
}

// Fetches a blob's content by the id found in the row, within the transaction that read the row.
// It therefore has to run before the cursor is closed.
QByteArray Statement::readBlob(const unsigned char *idBytes) const
{
    ISC_QUAD id;
    std::memcpy(&id, idBytes, sizeof id);
    Status st;
    Transaction *t = m_cursorTransaction;
    if (!t)
        throw Error(QStringLiteral("BLOB okunamıyor: işlem yok"));
    checkLink();
    Owned<IBlob> blob(st.checked(m_connection->attachment()->openBlob(&st, t->handle(), &id, 0, nullptr)));
    QByteArray out;
    char buf[16384];
    for (;;) {
        unsigned len = 0;
        const int r = st.checked(blob->getSegment(&st, sizeof buf, buf, &len));
        // RESULT_OK means a whole segment came, and RESULT_SEGMENT that it was larger than buf and
        // continues in the next call; both go round again.
        if (r == IStatus::RESULT_NO_DATA)
            break;
        out.append(buf, len);
        if (r != IStatus::RESULT_OK && r != IStatus::RESULT_SEGMENT)
            break;
    }
    blob->close(&st);
    st.check();
    blob.take();
    return out;
}

// Converts one column of the row in the buffer. Integers of every width become qlonglong, and
// those with decimals become double: 1234 with scale 2 gives 12.34.
QVariant Statement::value(int field) const
{
    if (isNull(field))
        return QVariant();
    unsigned len = 0;
    const unsigned char *p = rawField(field, &len);
    const FieldInfo &f = m_fields[size_t(field)];
    switch (rawType(field)) {
    case SQL_VARYING: {
        unsigned short n;
        std::memcpy(&n, p, 2);
        return text::decode(reinterpret_cast<const char *>(p + 2), n);
    }
    case SQL_TEXT:
        // A CHAR arrives at its full width, and the padding blanks stay in the result.
        return text::decode(reinterpret_cast<const char *>(p), int(len));
    case SQL_SHORT: {
        short x;
        std::memcpy(&x, p, sizeof x);
        return f.scale > 0 ? QVariant(x / std::pow(10.0, f.scale)) : QVariant(qlonglong(x));
    }
    case SQL_LONG: {
        int x;
        std::memcpy(&x, p, sizeof x);
        return f.scale > 0 ? QVariant(x / std::pow(10.0, f.scale)) : QVariant(qlonglong(x));
    }
    case SQL_INT64: {
        qint64 x;
        std::memcpy(&x, p, sizeof x);
        return f.scale > 0 ? QVariant(double(x) / std::pow(10.0, f.scale)) : QVariant(qlonglong(x));
    }
    case SQL_FLOAT: {
        float x;
        std::memcpy(&x, p, sizeof x);
        return double(x);
    }
    case SQL_DOUBLE:
    case SQL_D_FLOAT: {
        double x;
        std::memcpy(&x, p, sizeof x);
        return x;
    }
    case SQL_TYPE_DATE: {
        ISC_DATE x;
        std::memcpy(&x, p, sizeof x);
        return decodeDate(int(x));
    }
    case SQL_TYPE_TIME: {
        ISC_TIME x;
        std::memcpy(&x, p, sizeof x);
        return decodeTime(x);
    }
    case SQL_TIMESTAMP: {
        ISC_TIMESTAMP x;
        std::memcpy(&x, p, sizeof x);
        return QDateTime(decodeDate(int(x.timestamp_date)), decodeTime(x.timestamp_time));
    }
    case SQL_BOOLEAN:
        return bool(*p);
    case SQL_BLOB: {
        const QByteArray b = readBlob(p);
        return text::decode(b.constData(), int(b.size()));
    }
    default:
        return QVariant();
    }
}

} // namespace fb
