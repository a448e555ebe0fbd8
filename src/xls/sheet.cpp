/*
 * Encodes each cell into a finished record the moment it is written and keeps the records as one
 * byte stream, first in m_cells and, past a threshold, in a scratch file. The public write methods
 * narrow down to text, number or blank, and these meet in putCell, which also tracks the used
 * range and whether cells arrive in order. A sheet's bytes are head(), the records from
 * readCells() and tail(), in that order. putInOrder() has to run before readCells() for the
 * records to come out sorted and without duplicates.
 */
#include "sheet.h"

#include "biff.h"
#include "error.h"
#include "limits.h"
#include "workbook.h"

#include <QDir>
#include <QTemporaryFile>

#include <algorithm>
#include <cmath>
#include <vector>

namespace xls {

namespace {

// Records kept in memory per sheet before they move to the scratch file.
constexpr qsizetype SpillThreshold = 8 << 20;

const QDate &excelEpoch()
{
    static const QDate epoch(1899, 12, 30);
    return epoch;
}

// Excel counts 29 February 1900, which never was, so serials before March 1900 are one less.
double dateSerial(QDate date)
{
    const qint64 days = excelEpoch().daysTo(date);
    // 1 January 1900 is 2 days after the epoch and gets serial 1; 28 February gets 59 and 1 March
    // gets 61, so 60 is never produced.
    return double(date < QDate(1900, 3, 1) ? days - 1 : days);
}

// The part of the day gone by: 18:00 is 64,800,000 / 86,400,000 = 0.75.
double timeFraction(QTime time) { return time.msecsSinceStartOfDay() / 86400000.0; }

QString rowColumnText(int row, int column)
{
    return QStringLiteral("%1. satır, %2. sütun").arg(row + 1).arg(column + 1);
}

} // namespace

Sheet::Sheet(Workbook &book, const QString &name) : m_book(book), m_name(name), m_widths(MaxColumns, 0)
{
}

// Defined here because the header only declares QTemporaryFile, and destroying the unique_ptr
// needs the full type.
Sheet::~Sheet() = default;

void Sheet::setColumnWidth(int column, int pixels)
{
    checkPlace(0, column);
    // Excel measures columns in 1/256 of the width of a digit, 7 pixels in Arial 10.
    const long units = std::lround(std::max(pixels, 0) * 256.0 / 7.0);
    // 100 pixels become 3,657 units. The cap of 65,280 keeps the value within 16 bits; zero or
    // negative pixels give 0, which head() treats as the default width.
    m_widths[column] = quint16(std::min<long>(units, 255 * 256));
}

void Sheet::freezePanes(int rows, int columns)
{
    // Out-of-range counts are clamped rather than refused, and at least one row and one column
    // stay free to scroll. Zero for both turns freezing off.
    m_frozenRows = std::clamp(rows, 0, MaxRows - 1);
    m_frozenColumns = std::clamp(columns, 0, MaxColumns - 1);
}

void Sheet::mergeCells(int firstRow, int firstColumn, int lastRow, int lastColumn)
{
    // Both corners are checked before the narrowing to 16 bits below. They may be given in either
    // order, as the swaps sort them.
    checkPlace(firstRow, firstColumn);
    checkPlace(lastRow, lastColumn);
    if (lastRow < firstRow)
        std::swap(firstRow, lastRow);
    if (lastColumn < firstColumn)
        std::swap(firstColumn, lastColumn);
    if (firstRow == lastRow && firstColumn == lastColumn)
        return;
    m_merged.append({quint16(firstRow), quint16(lastRow), quint16(firstColumn), quint16(lastColumn)});
}

void Sheet::checkPlace(int row, int column) const
{
    // Runs before anything is stored, so a refused cell leaves the sheet unchanged. The messages
    // count from 1, unlike the arguments.
    if (column < 0 || column >= MaxColumns)
        throw Error(QStringLiteral("Excel 97-2003 sayfasında en fazla %1 sütun olabilir; "
                                   "%2. sütun yazılamaz")
                        .arg(number(MaxColumns))
                        .arg(number(column + 1)));
    if (row < 0 || row >= MaxRows)
        throw Error(QStringLiteral("Excel 97-2003 sayfasında en fazla %1 satır olabilir; "
                                   "%2. satır yazılamaz")
                        .arg(number(MaxRows))
                        .arg(number(row + 1)));
}

quint16 Sheet::xfFor(StyleId style, StyleId natural) const
{
    return style.isNatural() ? natural.m_xf : style.m_xf;
}

void Sheet::putCell(quint16 type, int row, int column, quint16 xf, const char *data, int size)
{
    // Header (type and length), then row, column and XF, then at most 8 bytes of data; `size` must
    // not exceed that. The length field leaves out the 4 header bytes, so a blank cell has length
    // 6 and takes 10 bytes.
    char record[4 + 6 + 8];
    qToLittleEndian(type, record);
    qToLittleEndian(quint16(6 + size), record + 2);
    qToLittleEndian(quint16(row), record + 4);
    qToLittleEndian(quint16(column), record + 6);
    qToLittleEndian(xf, record + 8);
    if (size > 0)
        std::memcpy(record + 10, data, size);
    m_cells.append(record, 10 + size);

    // One number that sorts by row, then column: row 2, column 3 gives 2 * 256 + 3 = 515. An equal
    // key also clears m_inOrder, because putInOrder is what removes the earlier write of the same
    // cell.
    const qint64 key = qint64(row) * MaxColumns + column;
    if (key <= m_lastKey)
        m_inOrder = false;
    m_lastKey = std::max(m_lastKey, key);
    // Counts writes, not distinct cells, so a rewritten cell counts twice. The first write sets
    // the range outright, since the initial zeros would otherwise pull it to row 0 and column 0.
    if (m_cellCount++ == 0) {
        m_firstRow = m_lastRow = row;
        m_firstColumn = m_lastColumn = column;
    } else {
        m_firstRow = std::min(m_firstRow, row);
        m_lastRow = std::max(m_lastRow, row);
        m_firstColumn = std::min(m_firstColumn, column);
        m_lastColumn = std::max(m_lastColumn, column);
    }
    spillIfLarge();
}

void Sheet::writeText(int row, int column, const QString &text, StyleId style)
{
    checkPlace(row, column);
    if (text.size() > MaxTextLength)
        throw Error(QStringLiteral("Excel 97-2003 hücresinde en fazla %1 karakter olabilir; "
                                   "%2 hücresindeki metin %3 karakter")
                        .arg(number(MaxTextLength))
                        .arg(rowColumnText(row, column))
                        .arg(number(text.size())));
    const quint16 xf = xfFor(style, StyleId(Workbook::GeneralXf));
    // Unlike writeBlank, empty text leaves a record even without a style, and so extends the used
    // range.
    if (text.isEmpty()) {
        putCell(biff::Blank, row, column, xf, nullptr, 0);
        return;
    }
    char index[4];
    // The cell stores just the index of the string; the characters live in the workbook's table.
    // Length and place are checked first, so refused text never gets there.
    qToLittleEndian(m_book.sharedString(text), index);
    putCell(biff::LabelSst, row, column, xf, index, 4);
}

void Sheet::writeNumber(int row, int column, double value, StyleId style)
{
    checkPlace(row, column);
    const quint16 xf = xfFor(style, StyleId(Workbook::GeneralXf));
    if (!std::isfinite(value)) {
        // BIFF has no infinity or NaN; such a value has no number to show.
        putCell(biff::Blank, row, column, xf, nullptr, 0);
        return;
    }
    char data[8];
    quint32 rk;
    // The short form takes 14 bytes per cell instead of 18 and is used only when it gives back the
    // exact value.
    if (biff::toRk(value, rk)) {
        qToLittleEndian(rk, data);
        putCell(biff::Rk, row, column, xf, data, 4);
    } else {
        quint64 bits;
        std::memcpy(&bits, &value, 8);
        qToLittleEndian(bits, data);
        putCell(biff::Number, row, column, xf, data, 8);
    }
}

void Sheet::writeDate(int row, int column, QDate date, StyleId style)
{
    checkPlace(row, column);
    const StyleId natural(Workbook::DateXf);
    // The caller's style is passed on as it came, not the date style: an invalid date without a
    // style therefore writes no record, and a date before 1900 becomes General text.
    if (!date.isValid())
        return writeBlank(row, column, style);
    if (date < QDate(1900, 1, 1))
        // Before Excel's calendar begins; kept readable as text.
        return writeText(row, column, date.toString(QStringLiteral("dd.MM.yyyy")), style);
    // The date format is settled here, because writeNumber would choose General for a natural
    // style.
    writeNumber(row, column, dateSerial(date), StyleId(xfFor(style, natural)));
}

void Sheet::writeTime(int row, int column, QTime time, StyleId style)
{
    checkPlace(row, column);
    if (!time.isValid())
        return writeBlank(row, column, style);
    writeNumber(row, column, timeFraction(time), StyleId(xfFor(style, StyleId(Workbook::TimeXf))));
}

void Sheet::writeDateTime(int row, int column, const QDateTime &dateTime, StyleId style)
{
    checkPlace(row, column);
    if (!dateTime.isValid())
        return writeBlank(row, column, style);
    const QDate date = dateTime.date();
    if (date < QDate(1900, 1, 1))
        return writeText(row, column, dateTime.toString(QStringLiteral("dd.MM.yyyy HH:mm")), style);
    // The whole part is the day and the fraction the time: noon on 2 January 1900 is 2.5. Date and
    // time are taken as the QDateTime shows them, without changing the time zone.
    writeNumber(row, column, dateSerial(date) + timeFraction(dateTime.time()),
                StyleId(xfFor(style, StyleId(Workbook::DateTimeXf))));
}

void Sheet::writeBlank(int row, int column, StyleId style)
{
    checkPlace(row, column);
    if (!style.isNatural())
        putCell(biff::Blank, row, column, style.m_xf, nullptr, 0);
}

void Sheet::write(int row, int column, const Cell &cell, StyleId style)
{
    // `style` replaces the cell's own, even when it is natural. The last branch takes whatever is
    // left, now QDateTime, so a new alternative of Cell::Value needs its own branch before it.
    std::visit(
        [&](const auto &v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>)
                writeBlank(row, column, style);
            else if constexpr (std::is_same_v<T, QString>)
                writeText(row, column, v, style);
            else if constexpr (std::is_same_v<T, double>)
                writeNumber(row, column, v, style);
            else if constexpr (std::is_same_v<T, QDate>)
                writeDate(row, column, v, style);
            else if constexpr (std::is_same_v<T, QTime>)
                writeTime(row, column, v, style);
            else
                writeDateTime(row, column, v, style);
        },
        cell.value());
}

void Sheet::spillIfLarge()
{
    if (m_cells.size() >= SpillThreshold)
        spill();
}

void Sheet::spill()
{
    if (m_cells.isEmpty())
        return;
    if (!m_spill) {
        // Created on the first spill, so small sheets never touch the disk. QTemporaryFile deletes
        // the file when it is destroyed.
        m_spill = std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/kalvora-xls-XXXXXX"));
        if (!m_spill->open())
            throw Error(cannotWriteMessage(), m_spill->errorString());
    }
    // Appends at the current file position, which must be the end of the earlier records. A short
    // write counts as a failure.
    if (m_spill->write(m_cells) != m_cells.size())
        throw Error(cannotWriteMessage(), m_spill->errorString());
    m_spilled += m_cells.size();
    m_cells = QByteArray();
}

bool Sheet::readCells(const std::function<bool(const char *, qint64)> &sink) const
{
    // The file holds the older records and m_cells the newer ones, so this order hands them over
    // as they were written. The flush brings out pending write errors before anything is read.
    if (m_spill) {
        if (!m_spill->flush() || !m_spill->seek(0))
            throw Error(cannotWriteMessage(), m_spill->errorString());
        QByteArray chunk;
        for (qint64 left = m_spilled; left > 0;) {
            // Chunks are cut at 1 MiB without regard to record borders, so a sink must treat them
            // as a plain byte stream.
            chunk = m_spill->read(std::min<qint64>(left, 1 << 20));
            if (chunk.isEmpty())
                throw Error(cannotWriteMessage(), m_spill->errorString());
            if (!sink(chunk.constData(), chunk.size()))
                return false;
            left -= chunk.size();
        }
        // Back to the end, so that a later spill appends instead of overwriting.
        m_spill->seek(m_spilled);
    }
    // With nothing in memory the sink is not called and the result is true.
    return m_cells.isEmpty() || sink(m_cells.constData(), m_cells.size());
}

void Sheet::putInOrder()
{
    if (m_inOrder)
        return;
    // Sorting needs all the records in memory at once, including those in the scratch file; a
    // sheet written in order returns above and avoids this.
    QByteArray all;
    all.reserve(cellBytes());
    readCells([&](const char *data, qint64 size) {
        all.append(data, size);
        return true;
    });

    struct Entry
    {
        qint64 key;
        qsizetype offset;
    };
    std::vector<Entry> entries;
    entries.reserve(m_cellCount);
    // Walks from record to record by their length fields. Only offsets are sorted, so the records
    // themselves are copied just once.
    for (qsizetype at = 0; at < all.size();) {
        const uchar *r = reinterpret_cast<const uchar *>(all.constData() + at);
        const quint16 length = qFromLittleEndian<quint16>(r + 2);
        const qint64 key = qint64(qFromLittleEndian<quint16>(r + 4)) * MaxColumns
                           + qFromLittleEndian<quint16>(r + 6);
        entries.push_back({key, at});
        at += 4 + length;
    }
    // Must be stable: writes to one cell have equal keys and have to stay in the order they were
    // made. Keys 0, 1, 0 sort to first, third, second write, and the loop below then drops the
    // first.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry &a, const Entry &b) { return a.key < b.key; });

    QByteArray sorted;
    sorted.reserve(all.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        // Of several writes to one cell, the last one stands.
        if (i + 1 < entries.size() && entries[i + 1].key == entries[i].key)
            continue;
        const char *r = all.constData() + entries[i].offset;
        sorted.append(r, 4 + qFromLittleEndian<quint16>(r + 2));
    }
    // From here on memory holds everything, so the file and its byte count go together; otherwise
    // cellBytes() and readCells() would count the records twice. m_lastKey stays the largest key,
    // so later writes are still judged correctly.
    m_cells = std::move(sorted);
    m_spill.reset();
    m_spilled = 0;
    m_inOrder = true;
}

QByteArray Sheet::head() const
{
    // Depends on the final widths and used range, so it has to be called after the last write. In
    // each block finish() comes after the fields, as it computes the length from what was
    // appended.
    QByteArray out;
    {
        biff::RecordBuilder r(out, biff::Bof);
        biff::put16(out, 0x0600);
        biff::put16(out, 0x0010); // worksheet
        biff::put16(out, 0x0DBB);
        biff::put16(out, 0x07CC);
        biff::put32(out, 0);
        biff::put32(out, 0x06);
        r.finish();
    }
    {
        biff::RecordBuilder r(out, biff::DefColWidth);
        biff::put16(out, 8);
        r.finish();
    }
    // Neighbouring columns of equal width share one record, and runs of default width get none.
    // Widths 500, 500, 0, 0 give a single record for columns 0 to 1.
    for (int first = 0; first < MaxColumns;) {
        int last = first;
        while (last + 1 < MaxColumns && m_widths[last + 1] == m_widths[first])
            ++last;
        if (m_widths[first] != 0) {
            biff::RecordBuilder r(out, biff::ColInfo);
            biff::put16(out, quint16(first));
            biff::put16(out, quint16(last));
            biff::put16(out, m_widths[first]);
            biff::put16(out, Workbook::GeneralXf);
            biff::put16(out, 0);
            biff::put16(out, 0);
            r.finish();
        }
        first = last + 1;
    }
    {
        biff::RecordBuilder r(out, biff::Dimensions);
        // The upper bounds are one past the last cell. Row bounds take 32 bits because a full
        // sheet gives 65,536.
        biff::put32(out, m_cellCount ? quint32(m_firstRow) : 0);
        biff::put32(out, m_cellCount ? quint32(m_lastRow + 1) : 0);
        biff::put16(out, m_cellCount ? quint16(m_firstColumn) : 0);
        biff::put16(out, m_cellCount ? quint16(m_lastColumn + 1) : 0);
        biff::put16(out, 0);
        r.finish();
    }
    return out;
}

QByteArray Sheet::tail(bool active) const
{
    QByteArray out;
    {
        // Grid lines, headings, zeros, automatic grid colour, outline symbols.
        quint16 flags = 0x00B6;
        if (active)
            flags |= 0x0600; // selected and shown
        if (m_frozenRows > 0 || m_frozenColumns > 0)
            flags |= 0x0108; // frozen panes, without a split bar
        biff::RecordBuilder r(out, biff::Window2);
        biff::put16(out, flags);
        biff::put16(out, 0);
        biff::put16(out, 0);
        biff::put32(out, 0x40);
        biff::put16(out, 0);
        biff::put16(out, 0);
        biff::put32(out, 0);
        r.finish();
    }
    if (m_frozenRows > 0 || m_frozenColumns > 0) {
        biff::RecordBuilder r(out, biff::Pane);
        // The counts serve twice: as the size of the frozen part and as the first row and column
        // of the scrolling part. One frozen row gives 0, 1, 1, 0 and active pane 2.
        biff::put16(out, quint16(m_frozenColumns));
        biff::put16(out, quint16(m_frozenRows));
        biff::put16(out, quint16(m_frozenRows));
        biff::put16(out, quint16(m_frozenColumns));
        // The pane that scrolls both ways is active: lower right, lower left or upper right.
        biff::put8(out, m_frozenRows > 0 ? (m_frozenColumns > 0 ? 0 : 2) : 1);
        biff::put8(out, 0);
        r.finish();
    }
    // At most 1,026 ranges fit one record.
    for (qsizetype first = 0; first < m_merged.size(); first += 1026) {
        // A full record holds 2 + 1,026 * 8 = 8,210 bytes, within MaxRecordData. 2,000 ranges make
        // records of 1,026 and 974; none make no record.
        const qsizetype n = std::min<qsizetype>(1026, m_merged.size() - first);
        biff::RecordBuilder r(out, biff::MergedCells);
        biff::put16(out, quint16(n));
        for (qsizetype i = first; i < first + n; ++i) {
            biff::put16(out, m_merged[i].firstRow);
            biff::put16(out, m_merged[i].lastRow);
            biff::put16(out, m_merged[i].firstColumn);
            biff::put16(out, m_merged[i].lastColumn);
        }
        r.finish();
    }
    {
        biff::RecordBuilder r(out, biff::Eof);
        r.finish();
    }
    return out;
}

} // namespace xls
