#pragma once
// A narrow layer over the Firebird OO API: connection, transaction, statement, error.
// Nothing above this layer sees a Firebird interface; text crosses it as QString, converted
// to and from the connection's Windows-1254 bytes in one place (fb::text).

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace Firebird {
class IStatus;
class IAttachment;
class ITransaction;
class IStatement;
class IResultSet;
class IMessageMetadata;
class IMetadataBuilder;
class IBlob;
class IProvider;
class IXpbBuilder;
class IService;
} // namespace Firebird

namespace fb {

// Ends a Firebird interface the way its kind asks (detach, rollback, free, close, cancel;
// a plain release when that fails; release or dispose for the rest).
void end(Firebird::IAttachment *p);
void end(Firebird::ITransaction *p);
void end(Firebird::IStatement *p);
void end(Firebird::IResultSet *p);
void end(Firebird::IBlob *p);
void end(Firebird::IMessageMetadata *p);
void end(Firebird::IMetadataBuilder *p);
void end(Firebird::IProvider *p);
void end(Firebird::IXpbBuilder *p);
void end(Firebird::IService *p);

// Ends the client library's work (links left open, the embedded engine's threads) while the
// process can still run it. Left to the library's own exit handlers, it may run after parts
// it needs are gone, and the process then crashes on its way out. Call it last, once.
void shutdownClient();

// Owns one Firebird interface and ends it when it goes, on every path.
template <class T> class Owned
{
public:
    Owned() = default;
    explicit Owned(T *p) : m_p(p) {}
    ~Owned() { reset(); }
    Owned(const Owned &) = delete;
    Owned &operator=(const Owned &) = delete;
    Owned(Owned &&o) noexcept : m_p(std::exchange(o.m_p, nullptr)) {}
    Owned &operator=(Owned &&o) noexcept
    {
        if (this != &o) {
            reset();
            m_p = std::exchange(o.m_p, nullptr);
        }
        return *this;
    }

    void reset(T *p = nullptr)
    {
        if (T *old = std::exchange(m_p, p))
            end(old);
    }
    // The interface ended itself (a commit, free or close that succeeded): nothing to end.
    T *take() { return std::exchange(m_p, nullptr); }
    T *get() const { return m_p; }
    T *operator->() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }

private:
    T *m_p = nullptr;
};

// An error of the server or the client library, carrying the server's own text and its
// error code (the first gds code of the status vector; 0 for errors raised by this layer).
class Error : public std::runtime_error
{
public:
    explicit Error(const QString &message, long code = 0, std::vector<long> codes = {},
                   std::vector<long> systemErrors = {});
    QString message() const { return m_message; }
    long code() const { return m_code; }
    // Whether any gds code of the status vector is `code` (the telling one is often not the
    // first: "I/O error" comes before "database already opened ...").
    bool has(long code) const;
    // Whether the status names the operating system's error `error`: an errno the embedded
    // engine met, such as EEXIST when it would not create a file that is there (a server sends
    // such errors as text only).
    bool hasSystemError(long error) const;

private:
    QString m_message;
    long m_code;
    std::vector<long> m_codes;
    std::vector<long> m_systemErrors;
};

// The error a failed call's status holds, with the engine's text.
Error errorOf(Firebird::IStatus *status);

// The text to show for an error: the server's own for fb::Error, what() for the rest.
QString messageOf(const std::exception &e);

// A number as the whole count of 10^-places its column stores, rounded half away from zero
// as the number shows (formats::toScaled); throws when it does not convert.
qint64 scaledInteger(const QVariant &v, int places);
// What a column of whole numbers of `bytes` bytes (2 SMALLINT, 4 INTEGER, 8 BIGINT), scaled
// by `places` decimal digits, stores for v; throws when it falls outside the column's range
// rather than letting a narrowing cast wrap it into another number.
qint64 columnInteger(const QVariant &v, int places, int bytes);

// The single conversion point between the database's Windows-1254 bytes and QString.
namespace text {
QString decode(const char *bytes, int length);
// Throws fb::Error when the text holds a character Windows-1254 cannot store.
QByteArray encode(const QString &s);
} // namespace text

// Embedded Firebird needs a lock folder the user may write; a private one is safe.
void ensureLockFolder();

// Called after every attach or create, successful or not: the embedded engine takes over
// SIGINT and SIGTERM when it first attaches, and the program takes them back here.
void setAttachHook(void (*hook)());

// Called with every error of the server or the client library as this layer raises it, before
// anyone handles it: lets a tool count what the server said against what reached the user.
void setServerErrorObserver(void (*observer)(const Error &));

// Whether an error says that the link to the server is gone (the server died or the network
// failed): the attachment and all work not yet committed in it are lost.
bool isLinkLost(const Error &e);

// Called at the start of every action (the handlers' guard): each connection whose link may
// have been lost since is checked and, if it is gone, attached again. Statements and
// transactions of the lost link are replaced as they are next used; a transaction that had
// written must be rolled back first, so that no part of a unit of work is stored without the
// rest. When the server still cannot be reached, whatever needs it is told so.
void relinkLostConnections();

class Transaction;

struct Credentials
{
    std::optional<QString> user;
    std::optional<QString> password;
};

// open = close if open, set the file name, attach (user, password, WIN1254);
// close = end every active transaction, then detach.
class Connection : public QObject
{
    Q_OBJECT
public:
    explicit Connection(QObject *parent = nullptr);
    ~Connection() override;

    void setCredentials(const Credentials &c) { m_credentials = c; }
    const Credentials &credentials() const { return m_credentials; }
    // forcedWrites, when given, switches the database's synchronous page writes on or off for
    // good as it attaches (the attachment's only lasting setting).
    void open(const QString &fileName, std::optional<bool> forcedWrites = std::nullopt);
    void close();
    // Removes the attached database file, through the engine that owns it (the only way for a
    // file on a server).
    void drop();
    // Open also while its link is lost and not made again yet.
    bool isOpen() const { return bool(m_attachment) || m_lost; }
    QString fileName() const { return m_fileName; }
    // Whether the attached database writes its pages synchronously.
    bool forcedWrites();

    // Creates a new, empty database (dialect 3, WIN1254 with Turkish collation) and leaves
    // this connection attached to it.
    void create(const QString &fileName);

    // Runs a script of statements separated by the current terminator (SET TERM aware,
    // comments and quoted text skipped); COMMIT commits; INPUT 'file' runs another script
    // from baseDir. Used for schema scripts.
    void runScript(const QString &script, const QString &baseDir = {});

    // Runs one statement outside any dataset in a short transaction of its own.
    void executeImmediate(const QString &sql);

    Firebird::IAttachment *attachment() const { return m_attachment.get(); }
    // The connection's read-only read-committed transaction: lists, lookups and reports read
    // in it. Firebird 3 starts such a transaction as already committed, so it may stay open
    // for the whole run without holding back any other computer's garbage.
    Transaction *reader();
    void registerTransaction(Transaction *t);
    void unregisterTransaction(Transaction *t);

    // See relinkLostConnections(). The generation counts the attachments this connection has
    // had: statements and transactions of an older one belong to a lost link.
    void relinkIfLost();
    unsigned generation() const { return m_generation; }
    bool isLinkLost() const { return m_lost; }
    // Throws unless the connection is attached and its link is there.
    void requireLink() const;

signals:
    // Datasets release their cursors and statements before the attachment goes.
    void aboutToClose();

private:
    Owned<Firebird::IAttachment> attach(std::optional<bool> forcedWrites = std::nullopt);

    Owned<Firebird::IAttachment> m_attachment;
    QString m_fileName;
    Credentials m_credentials;
    QList<QPointer<Transaction>> m_transactions;
    Transaction *m_reader = nullptr;
    unsigned m_generation = 0;
    unsigned m_lossesSeen = 0;
    bool m_lost = false;  // open, but its link is gone and not yet made again
    QString m_lostReason; // why the last attempt to make it again failed
    // Attachments of lost links: kept, never used, so that the statements and transactions
    // made on them stay valid objects until they are replaced.
    std::vector<Firebird::IAttachment *> m_lostAttachments;
};

// Read committed, record version, no wait; read-write unless told otherwise. Starts when first
// needed. A read-write one lives no longer than one unit of work and ends with a real commit
// or rollback: Firebird keeps every record version newer than the oldest active read-write
// transaction, so one held from login to exit makes every clerk's garbage stay all day.
class Transaction : public QObject
{
    Q_OBJECT
public:
    enum class Access { ReadWrite, ReadOnly };
    explicit Transaction(Connection *connection, QObject *parent = nullptr,
                         Access access = Access::ReadWrite);
    ~Transaction() override;

    Connection *connection() const { return m_connection; }
    Access access() const { return m_access; }
    // Where a read meant to see this transaction's work goes: this transaction while it holds
    // uncommitted writes, the connection's reader otherwise (so that reading never starts, or
    // keeps alive, a read-write transaction).
    Transaction *forReading();
    // Uncommitted writes are pending in it.
    bool hasWork() const { return m_transaction && m_written && !isOfLostLink(); }
    bool isActive() const { return bool(m_transaction); }
    void start();
    void ensureStarted()
    {
        if (!isActive())
            start();
    }
    void commit();
    void rollback();

    Firebird::ITransaction *handle();
    // Started on an attachment whose link has since been lost.
    bool isOfLostLink() const;
    // A statement that changes data ran in it since its last commit or rollback.
    void markWritten() { m_written = true; }

signals:
    // Before a commit or rollback ends it: cursors open in it are about to close.
    void aboutToEnd();
    void committed();
    void rolledBack();

private:
    bool dropIfLinkLost();

    QPointer<Connection> m_connection; // may go first when a module is destroyed
    Access m_access = Access::ReadWrite;
    Owned<Firebird::ITransaction> m_transaction;
    unsigned m_generation = 0;
    bool m_written = false;
};

// Column types as the program reads them.
enum class FieldType { Integer, Double, Numeric, Text, Date, Time, Timestamp, TextBlob, Boolean };

struct FieldInfo
{
    QString name;       // alias as the select names it, upper case
    FieldType type = FieldType::Text;
    int scale = 0;      // Numeric: decimal digits
    int length = 0;     // Text: bytes
};

// A prepared statement with named parameters (":NAME"), executed in a transaction.
class Statement
{
public:
    enum class Parameters { Named, None };
    // With Parameters::None the text goes to the server as it stands (procedure bodies and
    // EXECUTE BLOCK use ":name" for their own variables).
    Statement(Connection *connection, const QString &sql, Parameters p = Parameters::Named,
              Transaction *prepareIn = nullptr);
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    QString sql() const { return m_sql; }
    QStringList parameterNames() const { return m_paramNames; }
    bool hasParameter(const QString &name) const;
    void setParameter(const QString &name, const QVariant &value);
    void setParameters(const std::function<QVariant(const QString &name)> &valueOf);
    void clearParameters();

    // Non-select statements; returns the number of rows the statement reached.
    quint64 execute(Transaction *t);

    // Selects: output description, then rows through a cursor.
    const std::vector<FieldInfo> &fields() const { return m_fields; }
    void openCursor(Transaction *t);
    bool isCursorOpen() const { return bool(m_cursor); }
    // Next row into the output buffer; false at the end (the cursor is then closed).
    bool fetch();
    void closeCursor();
    // Prepared on an attachment whose link has since been lost: to be made anew.
    bool isStale() const;
    bool isNull(int field) const;
    QVariant value(int field) const;
    // Raw access used by the compact row store: the field's bytes in the output buffer, and
    // the buffer with each field's place in it, so that a row is copied without a call per
    // field.
    const unsigned char *rawField(int field, unsigned *length) const;
    int rawType(int field) const;
    struct RawField
    {
        unsigned offset, nullOffset, length;
        int type; // SQL_* without the nullable bit
    };
    // The buffer goes on this many bytes past its last field: a copy may read whole blocks.
    static constexpr unsigned RawSlack = 16;
    const unsigned char *rawBuffer() const { return m_outBuffer.data(); }
    size_t rawBufferSize() const { return m_outBuffer.size() - RawSlack; }
    const std::vector<RawField> &rawLayout() const { return m_outLayout; }

    // Firebird's date and time encodings.
    static QDate decodeDate(int encoded);
    static int encodeDate(const QDate &d);
    static QTime decodeTime(unsigned encoded);
    static unsigned encodeTime(const QTime &t);

private:
    void prepare(Parameters p, Transaction *t);
    void buildInputMessage();
    void fillInputMessage(Transaction *t);
    QByteArray readBlob(const unsigned char *id) const;

    void checkLink() const;

    Connection *m_connection;
    unsigned m_generation = 0;
    bool m_isSelect = false;
    QString m_sql;
    QStringList m_paramNames;           // one per "?" in order
    std::vector<QVariant> m_values;     // per "?"
    // Members go in reverse order: the cursor before the statement it belongs to.
    Owned<Firebird::IStatement> m_statement;
    Owned<Firebird::IMessageMetadata> m_inMeta;
    Owned<Firebird::IMessageMetadata> m_outMeta;
    Owned<Firebird::IResultSet> m_cursor;
    QPointer<Transaction> m_cursorTransaction;
    std::vector<unsigned char> m_inBuffer;
    std::vector<unsigned char> m_outBuffer;
    std::vector<FieldInfo> m_fields;
    std::vector<RawField> m_outLayout; // read once: the fetch loop looks at it per field and row
    struct InField
    {
        unsigned offset, nullOffset;
        unsigned type;
        int scale;
    };
    std::vector<InField> m_inLayout;      // read once per input message
    std::vector<unsigned> m_inTextLength; // declared text lengths of the input message
};

// Replaces ":NAME" parameters by "?" (skipping quoted text and comments) and lists the names
// in order, upper-cased.
QString parseParameters(const QString &sql, QStringList *names);

} // namespace fb
