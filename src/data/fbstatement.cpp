/*
 * Runs SQL against Firebird through its object API and converts between QVariant and the raw
 * message buffers. Preparing turns named parameters into question marks, reads the column layout
 * and sizes both buffers. After that, execute or openCursor fills the input message from the
 * stored values and runs in the caller's transaction, and value reads the current row out of the
 * output buffer. That buffer holds one row at a time, so each fetch replaces the last. A statement
 * belongs to the link generation it was prepared on and refuses to run once the connection has a
 * newer one.
 */
#include "fbapi.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <ibase.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "formats.h"

using namespace Firebird;

namespace fb {

// Copies the text in one pass, replacing each :name with ? and appending the upper-cased name once
// per occurrence, so that names[i] belongs to the i-th mark written. Literals, quoted identifiers
// and comments are copied untouched: "A = :x AND B = ':y' OR C = :x" gives "A = ? AND B = ':y' OR
// C = ?" with the names X, X.
QString parseParameters(const QString &sql, QStringList *names)
{
    QString out;
    out.reserve(sql.size());
    const int n = int(sql.size());
    int i = 0;
    while (i < n) {
        const QChar c = sql.at(i);
        if (c == '\'' || c == '"') {
            int j = i + 1;
            // A doubled quote is an escaped one and is stepped over as a pair, so 'a''b' is taken
            // as one literal of six characters. An unterminated literal runs to the end of the
            // text.
            while (j < n && !(sql.at(j) == c && !(j + 1 < n && sql.at(j + 1) == c)))
                j += (sql.at(j) == c) ? 2 : 1;
            out += sql.mid(i, j - i + 1);
            i = j + 1;
            continue;
        }
        if (c == '-' && i + 1 < n && sql.at(i + 1) == '-') {
            const int end = int(sql.indexOf('\n', i));
            // The newline itself stays out of the comment and is copied by the next turn as an
            // ordinary character; without it the following line would become part of the comment.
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
        // A letter or underscore must follow, so a colon before a digit or a space stays in the
        // SQL as it is.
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

// Sets every occurrence, since a name used twice has two slots in m_values. Nothing is converted
// here: a value that doesn't fit its column is found out in fillInputMessage, when the statement
// runs.
void Statement::setParameter(const QString &name, const QVariant &value)
{
    const QString n = name.toUpper();
    bool found = false;
    for (int i = 0; i < m_paramNames.size(); ++i) {
        if (m_paramNames[i] == n) {
            m_values[size_t(i)] = value;
            found = true;
        }
    }
    if (!found)
        throw Error(QStringLiteral("Parametre bulunamadı: %1").arg(name));
}

// Asks valueOf once per occurrence, in SQL order, with the upper-cased name; a name used twice is
// asked for twice.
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
    // The lowest bit of a Firebird type code only says that the column is nullable, so it is
    // masked off before comparing. Scale is zero or negative: an integer with scale -2 is a
    // NUMERIC with two decimals.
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

// Fills everything the other methods index by position: m_values follows the parameter names,
// m_fields and m_outLayout follow the output columns. The generation is noted before anything is
// prepared, because isStale compares against it later.
void Statement::prepare(Parameters p, Transaction *t)
{
    m_connection->requireLink();
    m_generation = m_connection->generation();
    const QByteArray sql = text::encode(p == Parameters::Named ? parseParameters(m_sql, &m_paramNames)
                                                               : m_sql);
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
    // The prepared statement outlives the transaction it was prepared in; execute and openCursor
    // are given theirs by the caller.
    if (own)
        own->commit();
    // Anything that isn't a plain select, procedure calls and RETURNING statements included, makes
    // execute mark its transaction as written.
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
        // The sign is turned so that scale counts decimals: a NUMERIC(9,2) arrives as -2 and is
        // kept as 2, which value uses as a power of ten.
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
    // Reset only when the count differs, as on the first call. On a rebuild the lengths raised by
    // fillInputMessage have to survive, or the message would come out too short again.
    if (m_inTextLength.size() != count)
        m_inTextLength.assign(count, 0);
    for (unsigned i = 0; i < count; ++i) {
        const unsigned type = st.checked(described->getType(&st, i)) & ~1u;
        if (type == SQL_TEXT || type == SQL_VARYING) {
            // The larger of the two wins: for a column declared as 10 bytes and a value of 25, the
            // message gets 25 and keeps it for later runs, so it grows but doesn't shrink.
            const unsigned len = std::max(m_inTextLength[i], st.checked(described->getLength(&st, i)));
            m_inTextLength[i] = len;
            b->setType(&st, i, SQL_VARYING);
            st.check();
            b->setLength(&st, i, len);
            st.check();
        }
    }
    // Offsets are taken from the built metadata, not the described one, because a changed type or
    // length moves the fields that come after it.
    Owned<IMessageMetadata> meta(st.checked(b->getMetadata(&st)));
    std::vector<InField> layout;
    for (unsigned i = 0; i < count; ++i)
        layout.push_back({st.checked(meta->getOffset(&st, i)), st.checked(meta->getNullOffset(&st, i)),
                          st.checked(meta->getType(&st, i)) & ~1u, st.checked(meta->getScale(&st, i))});
    const unsigned length = st.checked(meta->getMessageLength(&st));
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

// Firebird counts fractions of a second in ten-thousandths, hence the factor of ten: 250 ms go as
// 2500. decodeTime divides by ten again, dropping what is finer than a millisecond.
unsigned Statement::encodeTime(const QTime &t)
{
    return util()->encodeTime(unsigned(t.hour()), unsigned(t.minute()), unsigned(t.second()),
                              unsigned(t.msec()) * 10);
}

QTime Statement::decodeTime(unsigned encoded)
{
    unsigned h, m, s, frac;
    util()->decodeTime(ISC_TIME(encoded), &h, &m, &s, &frac);
    return QTime(int(h), int(m), int(s), int(frac / 10));
}

// Gives the integer a NUMERIC is stored as: 12.34 with 2 places becomes 1234. Throws if the value
// isn't a number or formats::toScaled refuses it.
qint64 scaledInteger(const QVariant &v, int places)
{
    bool ok = false;
    const double d = v.toDouble(&ok);
    qint64 x = 0;
    if (!ok || !formats::toScaled(d, places, &x))
        throw Error(QStringLiteral("Numerik değer çevrilemiyor: %1").arg(v.toString()));
    return x;
}

// Checks the range before the caller narrows the result, as a plain cast would store a different
// number. With 2 bytes and 2 places the limits are -32768 and 32767, so 400 (40000 scaled) is
// refused and the message names -327.68 and 327.67.
qint64 columnInteger(const QVariant &v, int places, int bytes)
{
    const qint64 x = places > 0 ? scaledInteger(v, places) : v.toLongLong();
    // Eight bytes fill a qint64, so there is nothing to narrow, and the shift below would
    // overflow.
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

// Works in two passes. The first encodes the texts and finds out whether one outgrows its field;
// only then are addresses taken, because buildInputMessage replaces both layout and buffer. The
// second writes the null indicators and values.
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
    if (rebuild)
        buildInputMessage();
    // Clears what the previous run left, so fields skipped as NULL carry no old data.
    std::fill(m_inBuffer.begin(), m_inBuffer.end(), 0);
    for (unsigned i = 0; i < count; ++i) {
        const InField &field = m_inLayout[i];
        unsigned char *p = m_inBuffer.data() + field.offset;
        const unsigned type = field.type;
        const int scale = field.scale;
        const QVariant &v = m_values[i];
        // A QVariant holding a null QString doesn't count as null itself in Qt 6. For a text
        // parameter it goes as empty text; for other types, where it has no meaning as a value, it
        // goes as NULL.
        const bool isNull = v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isNull()
                                           && type != SQL_VARYING);
        const short nullInd = isNull ? -1 : 0;
        std::memcpy(m_inBuffer.data() + field.nullOffset, &nullInd, sizeof nullInd);
        if (isNull)
            continue;
        switch (type) {
        // A VARCHAR field is a two-byte length followed by the bytes, with no terminator.
        case SQL_VARYING: {
            const QByteArray &b = encoded[i];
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
            // A QDateTime is accepted for a DATE column and gives only its date part; the TIME
            // case below does the same with the time.
            const QDate d = v.typeId() == QMetaType::QDateTime ? v.toDateTime().date() : v.toDate();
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
        // The content goes to the server first, in the same transaction the statement runs in; the
        // message carries only the id createBlob filled in.
        case SQL_BLOB: {
            const QByteArray b = text::encode(v.toString());
            ISC_QUAD id{};
            Status st;
            Owned<IBlob> blob(st.checked(
                m_connection->attachment()->createBlob(&st, t->handle(), &id, 0, nullptr)));
            // A segment's length is limited to what 16 bits can hold, so long texts go in pieces:
            // 70000 bytes are sent as 32000, 32000 and 6000.
            for (qsizetype off = 0; off < b.size(); off += 32000) {
                const unsigned len = unsigned(std::min<qsizetype>(32000, b.size() - off));
                blob->putSegment(&st, len, b.constData() + off);
                st.check();
            }
            blob->close(&st);
            st.check();
            // A successful close has already released the interface, so the holder must let go of
            // it without releasing it again.
            blob.take();
            std::memcpy(p, &id, sizeof id);
            break;
        }
        default:
            throw Error(QStringLiteral("Desteklenmeyen parametre tipi: %1").arg(type));
        }
    }
}

// Only prepare sets m_generation, so a statement from an earlier link stays stale after a
// reconnect and has to be created anew.
bool Statement::isStale() const
{
    return m_statement && m_generation != m_connection->generation();
}

void Statement::checkLink() const
{
    if (isStale())
        throw linkLostError(QStringLiteral("Sunucu ile bağlantı koptu"));
}

// For statements with output columns the single row lands in m_outBuffer, where value reads it
// without a fetch. Returns the number of affected records. The transaction must still exist when a
// blob of that row is read.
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
    // Marked only after the server accepted the statement. The mark is what makes
    // Transaction::handle refuse to go on in a new transaction if the link is lost.
    if (!m_isSelect)
        t->markWritten();
    return st.checked(m_statement->getAffectedRecords(&st));
}

// Leaves the cursor before the first row, so fetch has to succeed before value is used. An earlier
// cursor is closed first, and stays closed if filling the message throws.
void Statement::openCursor(Transaction *t)
{
    closeCursor();
    checkLink();
    fillInputMessage(t);
    Status st;
    m_cursor.reset(st.checked(m_statement->openCursor(&st, t->handle(), m_inMeta.get(),
                                                      m_inBuffer.data(), m_outMeta.get(), 0)));
    m_cursorTransaction = t;
}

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
    // Closing at the end makes further calls return false, and clears the transaction, so the last
    // row's blobs must be read before this call.
    closeCursor();
    return false;
}

void Statement::closeCursor()
{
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

// The pointer leads into m_outBuffer and its content changes with the next fetch or execute. For a
// VARCHAR the length is the declared maximum; the actual one is in the first two bytes.
const unsigned char *Statement::rawField(int field, unsigned *length) const
{
    const RawField &f = m_outLayout[size_t(field)];
    if (length)
        *length = f.length;
    return m_outBuffer.data() + f.offset;
}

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
        // A segment longer than buf arrives in parts, each reported as RESULT_SEGMENT, so both
        // that and RESULT_OK mean reading on; RESULT_NO_DATA is the end.
        const int r = st.checked(blob->getSegment(&st, sizeof buf, buf, &len));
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

// NULL becomes an invalid QVariant. Integers come back as qlonglong, and scaled ones as double:
// 1234 with scale 2 reads as 12.34. A blob column costs further server calls on every read.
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
        // A CHAR has no length prefix: the full declared length is decoded, padding blanks
        // included.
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
