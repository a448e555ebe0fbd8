#include "csvreader.h"

#include "data/fb.h"
#include "limits.h"

namespace import {

namespace {

constexpr qsizetype kChunk = 256 * 1024;

bool isEmpty(const Row &row)
{
    for (const QVariant &cell : row)
        if (cell.isValid())
            return false;
    return true;
}

} // namespace

CsvReader::CsvReader(const QString &path, const CsvOptions &options) : m_file(path), m_options(options) {}

bool CsvReader::open()
{
    if (!m_file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("Dosya açılamıyor: %1").arg(m_file.fileName()));
    m_size = m_file.size();
    m_buffer.resize(kChunk);
    if (m_options.encoding == TextEncoding::Utf8 && peek() == 0xEF) {
        // Skipped whether or not the options noticed it: a byte-order mark is never data.
        if (refill() && m_end - m_at >= 3 && m_buffer.mid(m_at, 3) == "\xEF\xBB\xBF")
            m_at += 3;
    }
    return m_error.isEmpty();
}

qint64 CsvReader::progress() const
{
    return m_file.isOpen() ? m_file.pos() - (m_end - m_at) : 0;
}

// Keeps at least three bytes ahead when the file has them (a byte-order mark is looked at
// whole); false at the end of the file or when reading fails.
bool CsvReader::refill()
{
    if (m_end - m_at >= 3)
        return true;
    const qsizetype left = m_end - m_at;
    std::memmove(m_buffer.data(), m_buffer.constData() + m_at, size_t(left));
    m_at = 0;
    m_end = left;
    const qint64 n = m_file.read(m_buffer.data() + left, kChunk - left);
    if (n < 0) {
        fail(QStringLiteral("Dosya okunamıyor: %1").arg(m_file.fileName()));
        return false;
    }
    m_end += n;
    return m_end > m_at;
}

inline int CsvReader::peek()
{
    if (m_at == m_end && !refill())
        return -1;
    return static_cast<unsigned char>(m_buffer[m_at]);
}

inline int CsvReader::get()
{
    const int c = peek();
    if (c >= 0)
        ++m_at;
    return c;
}

bool CsvReader::fail(const QString &message)
{
    if (m_error.isEmpty())
        m_error = message;
    m_done = true;
    return false;
}

bool CsvReader::next(Row *row)
{
    row->clear();
    // Blank lines (and rows of empty cells) carry no data; the numbering still counts them.
    while (!m_done) {
        if (!readRecord(row)) {
            row->clear(); // a record cut short by an error is no row
            return false;
        }
        if (!isEmpty(*row))
            return true;
        row->clear();
    }
    return false;
}

bool CsvReader::endField(Row *row)
{
    if (row->size() >= kMaxColumns)
        return fail(QStringLiteral("%1. satırda %2 sütundan fazlası var; dosya bir sefer listesi olamaz.")
                        .arg(m_record)
                        .arg(kMaxColumns));
    if (m_field.isEmpty()) {
        row->append(QVariant());
        return true;
    }
    QString text;
    if (m_options.encoding == TextEncoding::Utf8) {
        text = m_utf8.decode(m_field);
        if (m_utf8.hasError())
            return fail(QStringLiteral("%1. satır UTF-8 olarak okunamıyor; dosyanın kodlaması Windows-1254 "
                                       "olabilir.")
                            .arg(m_record));
    } else {
        text = fb::text::decode(m_field.constData(), int(m_field.size()));
    }
    row->append(text);
    m_field.clear();
    return true;
}

bool CsvReader::readRecord(Row *row)
{
    int c = get();
    if (c < 0) {
        m_done = true;
        return false;
    }
    ++m_record;
    const qint64 firstRecord = m_record;
    m_field.clear();
    bool inQuotes = false;
    bool quoted = false; // the current field opened with a quote
    const int delimiter = m_options.delimiter.unicode();
    for (;; c = get()) {
        if (c < 0) {
            if (!m_error.isEmpty())
                return false;
            if (inQuotes)
                return fail(QStringLiteral("%1. satırda açılan tırnak dosyanın sonuna kadar kapanmıyor; dosya "
                                           "okunamıyor.")
                                .arg(firstRecord));
            return endField(row);
        }
        if (c == 0)
            return fail(QStringLiteral("%1. satırda metin olmayan (ikili) veri var; dosya bir CSV dosyası değil.")
                            .arg(m_record));
        if (inQuotes) {
            if (c == '"') {
                if (peek() == '"')
                    get();
                else {
                    inQuotes = false;
                    continue;
                }
            }
        } else if (c == delimiter) {
            if (!endField(row))
                return false;
            quoted = false;
            continue;
        } else if (c == '\n' || c == '\r') {
            if (c == '\r' && peek() == '\n')
                get();
            return endField(row);
        } else if (c == '"' && m_field.isEmpty() && !quoted) {
            inQuotes = quoted = true;
            continue;
        }
        // Anything else, including a stray quote inside an unquoted field or text after a
        // closing quote, is kept as it stands, as spreadsheet programs read it.
        if (m_field.size() >= kMaxFieldBytes)
            return fail(QStringLiteral("%1. satırda %2 MB'tan uzun bir alan var; dosya bir sefer listesi olamaz.")
                            .arg(firstRecord)
                            .arg(kMaxFieldBytes >> 20));
        m_field.append(char(c));
    }
}

} // namespace import
