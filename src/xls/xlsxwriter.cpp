/*
 * Streams an .xlsx workbook to disk row by row, so a large sheet never has to be held in memory.
 * Cell calls append XML to a text buffer, which goes to the Zip at row ends once it is large
 * enough; Zip deflates it and passes the result to a QSaveFile. Only one zip entry can be open at
 * a time, so sheets are written one after another, and the parts that list sheets and styles wait
 * for close(). Within a sheet, rows run downwards and cells left to right. Without a successful
 * close() the target file is not replaced.
 */
#include "xls/xlsxwriter.h"

#include <QDateTime>

#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "xls/error.h"

namespace xlsx {

namespace {

QString cannotWriteMessage()
{
    return QStringLiteral("XLSX dosyayı kaydederken hata");
}

// Deflate's fastest level: the sheet's XML repeats itself so much that it still shrinks about
// tenfold, at several times the speed of the default level.
constexpr int kLevel = 1;
// 256 KiB. It is the size of deflate's output buffer and also the level at which both the XML
// buffer and the zip buffer are emptied.
constexpr size_t kChunk = 1 << 18;

// Zip fields are little-endian, so the low byte goes first whatever the host's own order. Only the
// low 16 bits are kept.
void put16(std::string &out, quint32 v)
{
    out.push_back(char(v & 0xFF));
    out.push_back(char((v >> 8) & 0xFF));
}

void put32(std::string &out, quint32 v)
{
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

void put64(std::string &out, quint64 v)
{
    put32(out, quint32(v & 0xFFFFFFFFu));
    put32(out, quint32(v >> 32));
}

// XML text in UTF-8, straight from UTF-16: the five reserved characters escaped; control
// characters that XML 1.0 does not allow go in Excel's own _xHHHH_ form; a lone surrogate
// becomes U+FFFD.
void appendEscaped(std::string &out, QStringView text)
{
    const char16_t *p = text.utf16();
    const char16_t *const end = p + text.size();
    while (p < end) {
        char32_t c = *p++;
        if (c < 0x80) {
            switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') {
                    char code[8];
                    // Exactly fills the array: U+0001 gives the seven characters _x0001_ and the
                    // terminating zero.
                    std::snprintf(code, sizeof code, "_x%04X_", unsigned(c));
                    out += code;
                } else {
                    out.push_back(char(c));
                }
            }
            continue;
        }
        // A high surrogate counts only with a low one right after it, which is consumed too. D83D
        // DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        if (c >= 0xD800 && c < 0xDC00 && p < end && *p >= 0xDC00 && *p < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + (*p++ - 0xDC00);
        else if (c >= 0xD800 && c < 0xE000)
            c = 0xFFFD;
        // The branches write the leading bytes and the last continuation byte is shared below.
        // U+015F (ş) takes two bytes: 0xC0 | 5 = C5, then 0x80 | 0x1F = 9F.
        if (c < 0x800) {
            out.push_back(char(0xC0 | (c >> 6)));
        } else if (c < 0x10000) {
            out.push_back(char(0xE0 | (c >> 12)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
        } else {
            out.push_back(char(0xF0 | (c >> 18)));
            out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
        }
        out.push_back(char(0x80 | (c & 0x3F)));
    }
}

std::string escaped(QStringView text)
{
    std::string out;
    appendEscaped(out, text);
    return out;
}

// Uses to_chars because it ignores the locale: a decimal comma would break the XML. Other values
// get the shortest digits that read back as the same double, so 0.1 stays "0.1". Below 1e15 a
// whole double converts to an integer exactly, and negative zero comes out as 0.
void appendNumber(std::string &out, double v)
{
    char digits[32];
    std::to_chars_result r;
    // Whole numbers (counts, years, most amounts) take the integer path.
    if (v == std::trunc(v) && std::fabs(v) < 1e15)
        r = std::to_chars(digits, digits + sizeof digits, static_cast<long long>(v));
    else
        r = std::to_chars(digits, digits + sizeof digits, v);
    out.append(digits, r.ptr);
}

void appendInt(std::string &out, long long v)
{
    char digits[24];
    const auto r = std::to_chars(digits, digits + sizeof digits, v);
    out.append(digits, r.ptr);
}

// Colours are written as ARGB with a fully opaque alpha, so 0x1F4E78 becomes FF1F4E78. Bits above
// the lowest 24 are dropped.
std::string hexColour(quint32 rgb)
{
    char s[16];
    std::snprintf(s, sizeof s, "FF%06X", rgb & 0xFFFFFFu);
    return s;
}

// Excel's rules for a sheet's name: none of []:*?/\ and at most 31 characters.
QString sheetName(const QString &name)
{
    QString out = name;
    for (QChar &c : out)
        if (QStringView(u"[]:*?/\\").contains(c))
            c = QLatin1Char('_');
    // The length is cut after the replacements, which keep the character count as it was. An empty
    // name gets a default, because a sheet has to have one.
    out = out.left(31);
    return out.isEmpty() ? QStringLiteral("Sayfa") : out;
}

} // namespace

// The zip container: entries deflated as they come, each followed by a data descriptor, and
// the central directory at the end; zip64 records where sizes or offsets outgrow 32 bits.
class Writer::Zip
{
public:
    // Takes one time stamp for all entries, in DOS form: years since 1980, month and day packed
    // into 16 bits, and seconds in steps of two. 17 May 2024 gives 44 << 9 | 5 << 5 | 17 = 22705.
    explicit Zip(QSaveFile &file) : m_file(file)
    {
        const QDateTime now = QDateTime::currentDateTime();
        const QDate d = now.date();
        const QTime t = now.time();
        m_dosDate = quint16(((std::max(d.year(), 1980) - 1980) << 9) | (d.month() << 5) | d.day());
        m_dosTime = quint16((t.hour() << 11) | (t.minute() << 5) | (t.second() / 2));
    }

    ~Zip()
    {
        // An entry is still open here only when writing was abandoned part-way; end() has already
        // freed the deflate state of a finished one.
        if (m_open)
            deflateEnd(&m_stream);
    }

    // Writes the local header and starts a fresh deflate stream. All entries share that stream and
    // the running checksum, so each begin() needs its end() before the next one.
    void begin(const std::string &name)
    {
        Entry e;
        e.name = name;
        // The position in the finished file: bytes already written plus those still waiting in
        // m_out. The sum stays the same when flush() moves bytes from one to the other.
        e.offset = m_written + m_out.size();
        std::string &h = m_out;
        put32(h, 0x04034b50);
        put16(h, 20);     // version needed
        put16(h, 0x0808); // sizes in the descriptor; names in UTF-8
        put16(h, 8);      // deflate
        put16(h, m_dosTime);
        put16(h, m_dosDate);
        // Checksum and both sizes are unknown until the data has passed through, so they stay zero
        // here and follow in the descriptor.
        put32(h, 0);
        put32(h, 0);
        put32(h, 0);
        put16(h, quint32(name.size()));
        put16(h, 0);
        h += name;
        m_entries.push_back(e);
        std::memset(&m_stream, 0, sizeof m_stream);
        // Negative window bits ask for raw deflate data, without the zlib header and trailer that
        // a zip entry must not have.
        if (deflateInit2(&m_stream, kLevel, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            throw xls::Error(cannotWriteMessage(), QStringLiteral("deflateInit2"));
        m_open = true;
        m_crc = crc32(0, nullptr, 0);
    }

    void write(const char *data, size_t size)
    {
        Entry &e = m_entries.back();
        // The size before compression, summed in 64 bits, because the zlib stream's own counter
        // may be only 32 bits wide.
        e.size += size;
        // zlib counts in 32 bits: feed it in pieces.
        while (size > 0) {
            // At most 1 GiB goes in at once, so 2.5 GiB takes three rounds. pump() returns only
            // when the piece has been consumed, which lets the next one replace it.
            const uInt piece = uInt(std::min<size_t>(size, 1u << 30));
            m_crc = crc32(m_crc, reinterpret_cast<const Bytef *>(data), piece);
            m_stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data));
            m_stream.avail_in = piece;
            pump(Z_NO_FLUSH);
            data += piece;
            size -= piece;
        }
    }

    void end()
    {
        m_stream.next_in = nullptr;
        m_stream.avail_in = 0;
        pump(Z_FINISH);
        deflateEnd(&m_stream);
        m_open = false;
        Entry &e = m_entries.back();
        e.crc = m_crc;
        // Everything since the entry's offset less its header, which is 30 fixed bytes and the
        // name. For "xl/worksheets/sheet1.xml" with 1,054 bytes since the offset, that leaves
        // 1,054 - 30 - 24 = 1,000. It has to be taken before the descriptor is added to m_out.
        e.compressed = m_written + m_out.size() - e.offset - 30 - e.name.size();
        // 0xFFFFFFFF itself counts as too large, because in a 32-bit field it is the mark for a
        // value kept in the zip64 extra field.
        e.zip64 = e.size >= 0xFFFFFFFFu || e.compressed >= 0xFFFFFFFFu;
        put32(m_out, 0x08074b50);
        put32(m_out, e.crc);
        if (e.zip64) {
            put64(m_out, e.compressed);
            put64(m_out, e.size);
        } else {
            put32(m_out, quint32(e.compressed));
            put32(m_out, quint32(e.size));
        }
        flush(false);
    }

    // Writes the central directory and the end records. Call it once, after the last end(), since
    // the checksums and sizes come from the finished entries.
    void finish()
    {
        const quint64 directory = m_written + m_out.size();
        for (const Entry &e : m_entries) {
            const bool big = e.zip64 || e.offset >= 0xFFFFFFFFu;
            std::string extra;
            // Once one value is too large, all three move to the extra field and their 32-bit
            // fields are filled with ones. The order is fixed: size, compressed size, offset,
            // eight bytes each, which makes the 24.
            if (big) {
                put16(extra, 1);
                put16(extra, 24);
                put64(extra, e.size);
                put64(extra, e.compressed);
                put64(extra, e.offset);
            }
            put32(m_out, 0x02014b50);
            put16(m_out, big ? 45 : 20); // made by
            put16(m_out, big ? 45 : 20); // needed
            put16(m_out, 0x0808);
            put16(m_out, 8);
            put16(m_out, m_dosTime);
            put16(m_out, m_dosDate);
            put32(m_out, e.crc);
            put32(m_out, big ? 0xFFFFFFFFu : quint32(e.compressed));
            put32(m_out, big ? 0xFFFFFFFFu : quint32(e.size));
            put16(m_out, quint32(e.name.size()));
            put16(m_out, quint32(extra.size()));
            put16(m_out, 0); // comment
            put16(m_out, 0); // disk
            put16(m_out, 0); // internal attributes
            put32(m_out, 0); // external attributes
            put32(m_out, big ? 0xFFFFFFFFu : quint32(e.offset));
            m_out += e.name;
            m_out += extra;
        }
        // Both the end of the directory and the place where the zip64 end record would begin; the
        // locator below points back to it. It is therefore taken before any end record is added.
        const quint64 end = m_written + m_out.size();
        const quint64 size = end - directory;
        const bool big = directory >= 0xFFFFFFFFu || m_entries.size() >= 0xFFFF;
        if (big) {
            put32(m_out, 0x06064b50);
            // The length of the rest of this record, without its signature and this field: 2 + 2 +
            // 4 + 4 + 4 × 8 = 44.
            put64(m_out, 44);
            put16(m_out, 45);
            put16(m_out, 45);
            put32(m_out, 0);
            put32(m_out, 0);
            put64(m_out, m_entries.size());
            put64(m_out, m_entries.size());
            put64(m_out, size);
            put64(m_out, directory);
            put32(m_out, 0x07064b50);
            put32(m_out, 0);
            put64(m_out, end);
            put32(m_out, 1);
        }
        // The classic end record always comes last. Readers look for it first, and the fields
        // filled with ones send them to the zip64 record.
        put32(m_out, 0x06054b50);
        put16(m_out, 0);
        put16(m_out, 0);
        put16(m_out, big ? 0xFFFF : quint32(m_entries.size()));
        put16(m_out, big ? 0xFFFF : quint32(m_entries.size()));
        put32(m_out, big ? 0xFFFFFFFFu : quint32(size));
        put32(m_out, big ? 0xFFFFFFFFu : quint32(directory));
        put16(m_out, 0);
        // The final bytes have to go out whatever their number, as no later call would write them.
        flush(true);
    }

private:
    struct Entry
    {
        std::string name;
        quint64 offset = 0;
        quint64 size = 0;
        quint64 compressed = 0;
        quint32 crc = 0;
        bool zip64 = false;
    };

    // Runs deflate until it has nothing more to give for this mode. In normal mode, space left in
    // the output buffer means that all input was taken; when finishing, only Z_STREAM_END counts,
    // since output can still be pending inside zlib.
    void pump(int mode)
    {
        m_chunk.resize(kChunk);
        for (;;) {
            m_stream.next_out = reinterpret_cast<Bytef *>(m_chunk.data());
            m_stream.avail_out = uInt(m_chunk.size());
            const int rc = deflate(&m_stream, mode);
            if (rc == Z_STREAM_ERROR)
                throw xls::Error(cannotWriteMessage(), QStringLiteral("deflate"));
            m_out.append(m_chunk.data(), m_chunk.size() - m_stream.avail_out);
            flush(false);
            if (mode == Z_FINISH ? rc == Z_STREAM_END : m_stream.avail_out != 0)
                return;
        }
    }

    // Small pieces collect in m_out until a chunk is full, unless all is set. m_written grows in
    // the same step that empties m_out, so positions computed from the two stay right.
    void flush(bool all)
    {
        if (!all && m_out.size() < kChunk)
            return;
        if (m_file.write(m_out.data(), qint64(m_out.size())) != qint64(m_out.size()))
            throw xls::Error(cannotWriteMessage(), m_file.errorString());
        m_written += m_out.size();
        m_out.clear();
    }

    QSaveFile &m_file;
    std::vector<Entry> m_entries;
    std::string m_out;
    std::string m_chunk;
    quint64 m_written = 0;
    z_stream m_stream{};
    bool m_open = false;
    uLong m_crc = 0;
    quint16 m_dosDate = 0, m_dosTime = 0;
};

// Letters without a zero digit, hence the - 1 in each step: 0 is A, 25 is Z, 26 is AA and 702 is
// AAA. The column counts from 0.
QString Writer::columnName(int column)
{
    QString name;
    for (int c = column + 1; c > 0; c = (c - 1) / 26)
        name.prepend(QChar(u'A' + (c - 1) % 26));
    return name;
}

Writer::Writer(const QString &path) : m_file(path)
{
    if (!m_file.open(QIODevice::WriteOnly))
        throw xls::Error(xls::cannotCreateMessage(), m_file.errorString());
    m_zip = std::make_unique<Zip>(m_file);
    // Format 0 is the default look. cellStart() writes no style for it, and close() makes it the
    // first cell format.
    m_formats.push_back(Format{});
    // Room for a full chunk and some of the row that takes it past the limit, since the buffer is
    // emptied only between rows.
    m_buffer.reserve(kChunk + 4096);
}

Writer::~Writer()
{
    // Not closed: the file is left as it was.
    m_zip.reset();
    m_file.cancelWriting();
}

// Equal formats share an id. The id is the position in m_formats and is written into cells at
// once, while the styles part comes only in close(), so the list must not be reordered.
FormatId Writer::format(const Format &format)
{
    const auto it = std::find(m_formats.begin(), m_formats.end(), format);
    if (it != m_formats.end())
        return FormatId(it - m_formats.begin());
    m_formats.push_back(format);
    return FormatId(m_formats.size() - 1);
}

// Closes any sheet still open and starts the next part. The schema fixes the order of the
// elements, with views and column widths ahead of the rows, so both have to be known here and
// cannot be changed once rows have begun.
void Writer::startSheet(const QString &name, const std::vector<double> &widths, int frozenRows, int frozenColumns)
{
    endSheet();
    m_sheetNames.push_back(sheetName(name));
    // The name was added just before, so parts count from 1: sheet1.xml, sheet2.xml. close()
    // builds the same names from the same count.
    m_zip->begin("xl/worksheets/sheet" + std::to_string(m_sheetNames.size()) + ".xml");
    m_inSheet = true;
    m_row = 0;
    m_merges.clear();
    std::string &x = m_buffer;
    x += "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
         "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
         "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">";
    x += "<sheetViews><sheetView workbookViewId=\"0\"";
    if (m_sheetNames.size() == 1)
        x += " tabSelected=\"1\"";
    x += ">";
    if (frozenRows > 0 || frozenColumns > 0) {
        const char *pane = frozenRows > 0 && frozenColumns > 0 ? "bottomRight"
                           : frozenRows > 0                    ? "bottomLeft"
                                                               : "topRight";
        x += "<pane";
        if (frozenColumns > 0)
            x += " xSplit=\"" + std::to_string(frozenColumns) + "\"";
        if (frozenRows > 0)
            x += " ySplit=\"" + std::to_string(frozenRows) + "\"";
        // The first cell that scrolls, just past the frozen part. One frozen row and two frozen
        // columns give C2 and the pane bottomRight.
        x += " topLeftCell=\"" + columnName(frozenColumns).toStdString() + std::to_string(frozenRows + 1)
             + "\" activePane=\"" + pane + "\" state=\"frozen\"/><selection pane=\"" + pane + "\"/>";
    }
    x += "</sheetView></sheetViews><sheetFormatPr defaultRowHeight=\"15\"/>";
    if (!widths.empty()) {
        x += "<cols>";
        for (size_t c = 0; c < widths.size(); ++c) {
            char width[32];
            std::snprintf(width, sizeof width, "%.2f", widths[c]);
            // Columns count from 1 in this element, so widths[0] belongs to column 1.
            x += "<col min=\"" + std::to_string(c + 1) + "\" max=\"" + std::to_string(c + 1) + "\" width=\"" + width
                 + "\" customWidth=\"1\"/>";
        }
        x += "</cols>";
    }
    x += "<sheetData>";
}

// Does nothing when no sheet is open, so startSheet() and close() can call it without asking.
void Writer::endSheet()
{
    if (!m_inSheet)
        return;
    if (m_inRow)
        endRow();
    m_buffer += "</sheetData>";
    // Merged ranges must follow the row data, which is why they are collected until now. merge()
    // may thus be called at any point between the start and the end of its sheet.
    if (!m_merges.empty()) {
        m_buffer += "<mergeCells count=\"" + std::to_string(m_merges.size()) + "\">";
        for (const std::string &m : m_merges)
            m_buffer += "<mergeCell ref=\"" + m + "\"/>";
        m_buffer += "</mergeCells>";
    }
    m_buffer += "<pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" footer=\"0.3\"/>"
                "</worksheet>";
    // The remaining text has to reach the entry before it ends, and the buffer must be empty for
    // the next sheet.
    m_zip->write(m_buffer.data(), m_buffer.size());
    m_buffer.clear();
    m_zip->end();
    m_inSheet = false;
}

// Opens a default sheet if there is none and closes the previous row, so callers need only start
// rows.
void Writer::startRow()
{
    if (!m_inSheet)
        startSheet(QStringLiteral("Sayfa"));
    if (m_inRow)
        endRow();
    if (m_row >= kMaxRows)
        throw xls::Error(cannotWriteMessage(), QStringLiteral("too many rows"));
    // Checked first and raised afterwards, so rows are numbered from 1 and the last one allowed is
    // kMaxRows itself.
    ++m_row;
    m_buffer += "<row r=\"";
    appendInt(m_buffer, m_row);
    m_buffer += "\">";
    m_inRow = true;
    // Makes column 0 count as the one right after the last, so it too can do without a reference.
    m_lastColumn = -1;
}

void Writer::endRow()
{
    m_buffer += "</row>";
    m_inRow = false;
    flushIfFull();
}

// Runs after a complete row, so the buffer exceeds a chunk by less than that row's text.
void Writer::flushIfFull()
{
    if (m_buffer.size() >= kChunk) {
        m_zip->write(m_buffer.data(), m_buffer.size());
        m_buffer.clear();
    }
}

// Writes the opening tag without its closing bracket; the caller adds the rest. Columns must rise
// strictly within a row, so a repeated or earlier one throws. In row 3, column 1 after column 0
// gives a bare <c, while column 4 after column 1 gives r="E3".
void Writer::cellStart(int column, FormatId format, const char *type)
{
    if (column < 0 || column >= kMaxColumns || column <= m_lastColumn)
        throw xls::Error(cannotWriteMessage(), QStringLiteral("column out of range"));
    // Column names are worked out once and kept, up to the highest column used so far.
    while (int(m_columnNames.size()) <= column)
        m_columnNames.push_back(columnName(int(m_columnNames.size())).toStdString());
    // A cell right after the one before needs no reference of its own (the reference is
    // optional); that saves a good part of the sheet's text, and of the time to deflate it.
    if (column == m_lastColumn + 1) {
        m_buffer += "<c";
    } else {
        m_buffer += "<c r=\"";
        m_buffer += m_columnNames[size_t(column)];
        appendInt(m_buffer, m_row);
        m_buffer += '"';
    }
    m_lastColumn = column;
    if (format > 0) {
        m_buffer += " s=\"";
        appendInt(m_buffer, format);
        m_buffer += '"';
    }
    if (type) {
        m_buffer += " t=\"";
        m_buffer += type;
        m_buffer += '"';
    }
}

void Writer::number(int column, double value, FormatId format)
{
    // The file format has no way to write NaN or infinity as a number, so such a value leaves an
    // empty cell that still has its format.
    if (!std::isfinite(value)) {
        blank(column, format);
        return;
    }
    cellStart(column, format, nullptr);
    m_buffer += "><v>";
    appendNumber(m_buffer, value);
    m_buffer += "</v></c>";
}

void Writer::text(int column, QStringView value, FormatId format)
{
    // The text stands in the cell itself rather than in a shared table, so nothing has to be
    // remembered about it once the row is written.
    cellStart(column, format, "inlineStr");
    // Blanks at either end survive only when the text says so.
    const bool keepBlanks = !value.isEmpty() && (value.front().isSpace() || value.back().isSpace());
    m_buffer += keepBlanks ? "><is><t xml:space=\"preserve\">" : "><is><t>";
    // Excel holds at most 32,767 characters in a cell.
    appendEscaped(m_buffer, value.left(32767));
    m_buffer += "</t></is></c>";
}

void Writer::boolean(int column, bool value, FormatId format)
{
    cellStart(column, format, "b");
    m_buffer += value ? "><v>1</v></c>" : "><v>0</v></c>";
}

// A cell without a value, needed where the format alone matters, such as a fill.
void Writer::blank(int column, FormatId format)
{
    cellStart(column, format, nullptr);
    m_buffer += "/>";
}

// Rows and columns count from 0 and both corners belong to the range: (0, 0, 0, 2) becomes A1:C1.
// A single cell is skipped, as there is nothing to merge.
void Writer::merge(int firstRow, int firstColumn, int lastRow, int lastColumn)
{
    if (firstRow == lastRow && firstColumn == lastColumn)
        return;
    m_merges.push_back(columnName(firstColumn).toStdString() + std::to_string(firstRow + 1) + ":"
                       + columnName(lastColumn).toStdString() + std::to_string(lastRow + 1));
}

// For small parts built whole in memory. No sheet may be open, as its entry would still be using
// the deflate stream.
void Writer::writePart(const std::string &name, const std::string &content)
{
    m_zip->begin(name);
    m_zip->write(content.data(), content.size());
    m_zip->end();
}

// Ends the last sheet and writes the parts that depend on all sheets and formats. A workbook needs
// at least one sheet, so an empty one is added if none was started. If anything throws on the way,
// the destructor drops the unfinished file.
void Writer::close()
{
    if (m_sheetNames.empty())
        startSheet(QStringLiteral("Sayfa"));
    endSheet();
    const std::string header = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
    const size_t sheets = m_sheetNames.size();

    std::string types = header
                        + "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                          "<Default Extension=\"rels\" "
                          "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                          "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                          "<Override PartName=\"/xl/workbook.xml\" "
                          "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
                          "<Override PartName=\"/xl/styles.xml\" "
                          "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>";
    for (size_t i = 1; i <= sheets; ++i)
        types += "<Override PartName=\"/xl/worksheets/sheet" + std::to_string(i)
                 + ".xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>";
    types += "</Types>";
    writePart("[Content_Types].xml", types);

    writePart("_rels/.rels", header
                                 + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                                   "<Relationship Id=\"rId1\" "
                                   "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
                                   "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>");

    std::string book = header
                       + "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                         "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                         "<bookViews><workbookView/></bookViews><sheets>";
    std::string rels = header + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    // Relationship ids tie the two parts together: sheet i is rId i in both, and the styles take
    // the next number. With two sheets these are rId1, rId2 and rId3.
    for (size_t i = 1; i <= sheets; ++i) {
        const std::string n = std::to_string(i);
        book += "<sheet name=\"" + escaped(m_sheetNames[i - 1]) + "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";
        rels += "<Relationship Id=\"rId" + n
                + "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
                  "Target=\"worksheets/sheet"
                + n + ".xml\"/>";
    }
    book += "</sheets></workbook>";
    rels += "<Relationship Id=\"rId" + std::to_string(sheets + 1)
            + "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
              "Target=\"styles.xml\"/></Relationships>";
    writePart("xl/workbook.xml", book);
    writePart("xl/_rels/workbook.xml.rels", rels);

    // Styles: a number format, a font and a fill per distinct need; one cell format per
    // registered Format, the first being General.
    std::vector<QString> numberFormats;
    // The plain font stands first, so formats without bold or colour get font 0, the one the
    // Normal style uses.
    std::vector<std::pair<bool, std::optional<quint32>>> fonts{{false, std::nullopt}};
    std::vector<quint32> fills;
    std::string xfs;
    for (const Format &f : m_formats) {
        int numFmt = 0;
        if (!f.numberFormat.isEmpty()) {
            auto it = std::find(numberFormats.begin(), numberFormats.end(), f.numberFormat);
            if (it == numberFormats.end())
                it = numberFormats.insert(numberFormats.end(), f.numberFormat);
            // Custom number formats start at 164 and go up in order of first use; 0 stays for
            // General. The list is written out below with the same numbering.
            numFmt = 164 + int(it - numberFormats.begin());
        }
        const std::pair<bool, std::optional<quint32>> font{f.bold, f.font};
        auto fi = std::find(fonts.begin(), fonts.end(), font);
        if (fi == fonts.end())
            fi = fonts.insert(fonts.end(), font);
        int fill = 0;
        if (f.fill) {
            auto it = std::find(fills.begin(), fills.end(), *f.fill);
            if (it == fills.end())
                it = fills.insert(fills.end(), *f.fill);
            // Fills 0 and 1 are the two fixed patterns written below, so the first colour is fill
            // 2.
            fill = 2 + int(it - fills.begin());
        }
        // One entry per format and in the same order as m_formats, because cells already written
        // refer to these positions.
        xfs += "<xf numFmtId=\"" + std::to_string(numFmt) + "\" fontId=\"" + std::to_string(fi - fonts.begin())
               + "\" fillId=\"" + std::to_string(fill) + "\" borderId=\"0\" xfId=\"0\"";
        if (numFmt)
            xfs += " applyNumberFormat=\"1\"";
        if (fi != fonts.begin())
            xfs += " applyFont=\"1\"";
        if (fill)
            xfs += " applyFill=\"1\"";
        xfs += f.centred ? " applyAlignment=\"1\"><alignment horizontal=\"center\"/></xf>" : "/>";
    }
    std::string styles = header + "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
    if (!numberFormats.empty()) {
        styles += "<numFmts count=\"" + std::to_string(numberFormats.size()) + "\">";
        for (size_t i = 0; i < numberFormats.size(); ++i)
            styles += "<numFmt numFmtId=\"" + std::to_string(164 + i) + "\" formatCode=\"" + escaped(numberFormats[i])
                      + "\"/>";
        styles += "</numFmts>";
    }
    styles += "<fonts count=\"" + std::to_string(fonts.size()) + "\">";
    for (const auto &[bold, colour] : fonts) {
        styles += "<font>";
        if (bold)
            styles += "<b/>";
        styles += "<sz val=\"11\"/>";
        if (colour)
            styles += "<color rgb=\"" + hexColour(*colour) + "\"/>";
        styles += "<name val=\"Calibri\"/><family val=\"2\"/></font>";
    }
    styles += "</fonts><fills count=\"" + std::to_string(2 + fills.size())
              + "\"><fill><patternFill patternType=\"none\"/></fill><fill><patternFill patternType=\"gray125\"/></fill>";
    for (quint32 rgb : fills)
        styles += "<fill><patternFill patternType=\"solid\"><fgColor rgb=\"" + hexColour(rgb)
                  + "\"/><bgColor indexed=\"64\"/></patternFill></fill>";
    styles += "</fills><borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border></borders>"
              "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
              "<cellXfs count=\""
              + std::to_string(m_formats.size()) + "\">" + xfs
              + "</cellXfs><cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
                "</styleSheet>";
    writePart("xl/styles.xml", styles);

    // The directory has to be in the file before the commit, which is the step that puts the new
    // file in place of the old one.
    m_zip->finish();
    m_zip.reset();
    if (!m_file.commit())
        throw xls::Error(cannotWriteMessage(), m_file.errorString());
}

} // namespace xlsx
