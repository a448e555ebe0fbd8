/*
 * Reads finished workbooks in two independent ways. XlsReader wraps a freexl handle and turns
 * sheets and cells into Qt values. The free functions go below that: workbookStream takes the raw
 * stream out of the OLE2 container, records cuts it at its record headers, and sharedStrings puts
 * the string table together from those records. XlsReader's queries need a successful open, so
 * callers check isOpen first.
 */
#include "xlsreader.h"

#include <QTest>
#include <QtEndian>

#include <freexl.h>
#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-stdio.h>

// Types without a name are shown as numbers, among them the -1 that stands for a failed read.
QString typeName(int t)
{
    switch (t) {
    case FREEXL_CELL_NULL: return "null";
    case FREEXL_CELL_INT: return "int";
    case FREEXL_CELL_DOUBLE: return "double";
    case FREEXL_CELL_TEXT: return "text";
    case FREEXL_CELL_SST_TEXT: return "sst";
    case FREEXL_CELL_DATE: return "date";
    case FREEXL_CELL_DATETIME: return "datetime";
    case FREEXL_CELL_TIME: return "time";
    default: return QString::number(t);
    }
}

// QCOMPARE finds this overload by its argument type and frees the returned array. Text is cut at
// 80 characters to keep failure messages short.
char *toString(const ReadCell &cell)
{
    return QTest::toString(QString("%1 \"%2\"").arg(typeName(cell.type), cell.text.left(80)));
}

XlsReader::XlsReader(const QString &path)
{
    m_error = freexl_open(path.toLocal8Bit().constData(), &m_handle);
    if (m_error != FREEXL_OK && m_handle) {
        // freexl leaves a handle to close even when opening fails.
        freexl_close(m_handle);
        // Keeps the destructor from closing the handle a second time; m_error still holds the
        // reason.
        m_handle = nullptr;
    }
}

XlsReader::~XlsReader()
{
    if (m_handle)
        freexl_close(m_handle);
}

int XlsReader::sheetCount() const
{
    unsigned count = 0;
    freexl_get_info(m_handle, FREEXL_BIFF_SHEET_COUNT, &count);
    return int(count);
}

// freexl reads cells from its active sheet only. Selecting just on a change spares loops over many
// cells the repeated work.
void XlsReader::select(int sheet) const
{
    unsigned short active = 0xFFFF;
    if (freexl_get_active_worksheet(m_handle, &active) != FREEXL_OK || active != sheet)
        freexl_select_active_worksheet(m_handle, (unsigned short)sheet);
}

QString XlsReader::sheetName(int sheet) const
{
    const char *name = nullptr;
    freexl_get_worksheet_name(m_handle, (unsigned short)sheet, &name);
    return name ? QString::fromUtf8(name) : QString();
}

std::pair<unsigned, unsigned> XlsReader::dimensions(int sheet) const
{
    select(sheet);
    unsigned rows = 0;
    unsigned short columns = 0;
    freexl_worksheet_dimensions(m_handle, &rows, &columns);
    return {rows, columns};
}

ReadCell XlsReader::cell(int sheet, unsigned row, unsigned column) const
{
    select(sheet);
    FreeXL_CellValue v;
    // A failed read gives type -1, which no expected cell has, so it cannot pass for an empty one.
    if (freexl_get_cell_value(m_handle, row, (unsigned short)column, &v) != FREEXL_OK)
        return {-1, {}};
    switch (v.type) {
    case FREEXL_CELL_INT:
        return {v.type, QString::number(v.value.int_value)};
    case FREEXL_CELL_DOUBLE:
        return {v.type, QString::number(v.value.double_value, 'g', 17)};
    case FREEXL_CELL_NULL:
        return {v.type, {}};
    // freexl delivers dates and times as formatted text, so they share this branch with strings.
    default:
        return {v.type, QString::fromUtf8(v.value.text_value)};
    }
}

QByteArray workbookStream(const QString &path)
{
    GError *error = nullptr;
    GsfInput *file = gsf_input_stdio_new(path.toLocal8Bit().constData(), &error);
    if (!file) {
        g_clear_error(&error);
        return {};
    }
    QByteArray bytes;
    GsfInfile *ole = gsf_infile_msole_new(file, &error);
    if (ole) {
        if (GsfInput *stream = gsf_infile_child_by_name(ole, "Workbook")) {
            bytes.resize(gsf_input_size(stream));
            // On a failed read the buffer is emptied, so callers see no stream instead of a blank
            // one.
            if (!gsf_input_read(stream, bytes.size(), reinterpret_cast<guint8 *>(bytes.data())))
                bytes.clear();
            g_object_unref(stream);
        }
        g_object_unref(ole);
    }
    g_clear_error(&error);
    g_object_unref(file);
    return bytes;
}

std::vector<RawRecord> records(const QByteArray &stream)
{
    std::vector<RawRecord> out;
    for (qsizetype at = 0; at + 4 <= stream.size();) {
        const auto *p = reinterpret_cast<const uchar *>(stream.constData() + at);
        const quint16 type = qFromLittleEndian<quint16>(p);
        const quint16 length = qFromLittleEndian<quint16>(p + 2);
        // Stores the position of the header, not of the data. If the length runs past the end, mid
        // returns what is there and the loop stops.
        out.push_back({type, at, stream.mid(at + 4, length)});
        at += 4 + length;
    }
    return out;
}

QStringList sharedStrings(const QByteArray &stream)
{
    std::vector<QByteArray> parts;
    const std::vector<RawRecord> all = records(stream);
    for (size_t i = 0; i < all.size(); ++i) {
        if (all[i].type != 0x00FC)
            continue;
        parts.push_back(all[i].data);
        // Only CONTINUE records directly after the table belong to it; other records have their
        // own.
        while (i + 1 < all.size() && all[i + 1].type == 0x003C)
            parts.push_back(all[++i].data);
        break;
    }
    QStringList out;
    if (parts.empty())
        return out;
    size_t part = 0;
    // Skips two 32-bit counts: all uses of strings, then the distinct strings, which is the number
    // to decode.
    qsizetype at = 8;
    const quint32 unique = qFromLittleEndian<quint32>(parts[0].constData() + 4);
    auto byte = [&](qsizetype i) { return uchar(parts[part][i]); };
    for (quint32 n = 0; n < unique; ++n) {
        // A string beginning in a new record starts there with its length, without an extra flags
        // byte.
        if (at >= parts[part].size()) {
            if (++part == parts.size())
                return out;
            at = 0;
        }
        const quint16 length = byte(at) | byte(at + 1) << 8;
        bool wide = byte(at + 2) & 1;
        at += 3;
        QString s;
        while (s.size() < length) {
            if (at >= parts[part].size()) {
                if (++part == parts.size())
                    return out;
                // Inside a string, the next record opens with a new flags byte, so the character
                // width may change midway. Text starts after it, at 1.
                wide = byte(0) & 1;
                at = 1;
            }
            if (wide) {
                s += QChar(char16_t(byte(at) | byte(at + 1) << 8));
                at += 2;
            } else {
                s += QChar(char16_t(byte(at)));
                at += 1;
            }
        }
        out << s;
    }
    return out;
}
