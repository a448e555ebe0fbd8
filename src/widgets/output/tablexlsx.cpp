/*
 * Streams a table into an .xlsx workbook from top to bottom. The row count is taken first, then
 * the column formats and widths, and each sheet is opened with its headings before body rows
 * follow; the footer comes once, after the last row. Each cell passes through one routine that
 * turns its typed value into a number, text, boolean or blank and asks a small cache for the
 * matching format. Closing the book is the last step, and a cancelled run returns before it.
 */
#include "widgets/output/tablexlsx.h"

#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QProgressDialog>

#include <algorithm>
#include <optional>

#include "widgets/output/tableprint.h"
#include "widgets/output/savedialog.h"
#include "widgets/output/tablesheet.h"
#include "xls/error.h"
#include "xls/xlsxwriter.h"

namespace tablexlsx {

namespace {

// Excel's day numbers count from 30 December 1899.
const QDate kEpoch(1899, 12, 30);

// Packs a colour as 0xRRGGBB, so red 255, green 128, blue 0 gives 0xFF8000. An invalid colour
// gives no value, which keeps "not set" apart from black.
std::optional<quint32> rgb(const QColor &c)
{
    if (!c.isValid())
        return std::nullopt;
    return quint32((c.red() << 16) | (c.green() << 8) | c.blue());
}

// A cell's format: the column's number format (or the date's), bold for headings, footers
// and bold styles, the cell style's colours. Looked up by a small key, since it is asked for
// every cell.
class Formats
{
public:
    explicit Formats(xlsx::Writer &book) : m_book(book) {}

    xlsx::FormatId get(const QString &numberFormat, const SheetCell &cell, bool bold, bool centred = false)
    {
        const bool isBold = bold || cell.bold || (cell.style && cell.style->bold);
        const QColor back = cell.style ? cell.style->background : QColor();
        const QColor text = cell.style ? cell.style->text : QColor();
        // Cells without bold, colours or centring need only the number format, so they avoid
        // building a full format description. No number format either means format 0, the
        // workbook's default.
        if (!isBold && !back.isValid() && !text.isValid() && !centred) {
            if (numberFormat.isEmpty())
                return 0;
            // Catches runs of cells with the same format before the hash is consulted. The empty
            // format has already returned above, so the initial empty m_lastPlain cannot match
            // here.
            if (numberFormat == m_lastPlain)
                return m_lastPlainId;
            auto it = m_plain.constFind(numberFormat);
            if (it == m_plain.constEnd())
                it = m_plain.insert(numberFormat, m_book.format({.numberFormat = numberFormat}));
            m_lastPlain = numberFormat;
            m_lastPlainId = *it;
            return *it;
        }
        return m_book.format({.numberFormat = numberFormat, .bold = isBold, .centred = centred, .fill = rgb(back),
                              .font = rgb(text)});
    }

private:
    xlsx::Writer &m_book;
    QHash<QString, xlsx::FormatId> m_plain; // by number format alone, the common case
    QString m_lastPlain;
    xlsx::FormatId m_lastPlainId = 0;
};

struct Writer
{
    TableSheet &sheet;
    xlsx::Writer &book;
    Formats formats;
    std::vector<SheetColumn> columns;
    std::vector<double> widths;

    // Writes one cell by the type its value holds. Dates and times become day numbers, with
    // isNumber left false when they are invalid, so that such a cell ends as a blank instead of a
    // wrong date.
    void writeCell(int col, const SheetCell &cell, bool bold, bool centred = false)
    {
        const QVariant &v = cell.value;
        QString numberFormat = col < int(columns.size()) ? columns[size_t(col)].numberFormat : QString();
        double number = 0;
        bool isNumber = false;
        switch (v.typeId()) {
        case QMetaType::UnknownType:
        case QMetaType::Nullptr:
            break;
        case QMetaType::QDate:
            // Whole days since the epoch: 1 January 2000 becomes 36526. The date format replaces
            // the column's own.
            number = double(kEpoch.daysTo(v.toDate()));
            numberFormat = QStringLiteral("dd.mm.yyyy");
            isNumber = v.toDate().isValid();
            break;
        case QMetaType::QTime:
            // A time is the fraction of a day, out of 86,400,000 milliseconds: 06:00 becomes 0.25.
            // Here a column's own format wins over the default.
            number = v.toTime().msecsSinceStartOfDay() / 86'400'000.0;
            if (numberFormat.isEmpty())
                numberFormat = QStringLiteral("hh:mm");
            isNumber = v.toTime().isValid();
            break;
        case QMetaType::QDateTime: {
            const QDateTime dt = v.toDateTime();
            number = double(kEpoch.daysTo(dt.date())) + dt.time().msecsSinceStartOfDay() / 86'400'000.0;
            numberFormat = QStringLiteral("dd.mm.yyyy hh:mm");
            isNumber = dt.isValid();
            break;
        }
        case QMetaType::Bool:
            book.boolean(col, v.toBool(), formats.get({}, cell, bold));
            return;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Double:
        case QMetaType::Float:
        case QMetaType::Short:
        case QMetaType::UShort:
            number = v.toDouble();
            isNumber = true;
            break;
        case QMetaType::QString: {
            const xlsx::FormatId f = formats.get({}, cell, bold, centred);
            // The type was checked by the switch, so the string can be read in place without a
            // copy.
            const QString &text = *static_cast<const QString *>(v.constData());
            // An empty text is written only when it has a format to show, such as a fill;
            // otherwise the cell is left out altogether.
            if (!text.isEmpty())
                book.text(col, text, f);
            else if (f)
                book.blank(col, f);
            return;
        }
        default: {
            const xlsx::FormatId f = formats.get({}, cell, bold, centred);
            const QString text = v.toString();
            if (!text.isEmpty())
                book.text(col, text, f);
            else if (f)
                book.blank(col, f);
            return;
        }
        }
        const xlsx::FormatId f = formats.get(isNumber ? numberFormat : QString(), cell, bold, centred);
        if (isNumber)
            book.number(col, number, f);
        else if (f)
            book.blank(col, f);
    }

    void writeRow(const SheetRow &row, bool heading)
    {
        book.startRow();
        const int r = book.rowsWritten() - 1;
        for (int c = 0; c < int(row.size()); ++c) {
            const SheetCell &cell = row[size_t(c)];
            // Covered cells carry the heading's text for the printer's sake. Here the merge covers
            // them, so writing them would repeat the text.
            if (cell.coveredFromLeft || cell.coveredFromAbove)
                continue;
            if (cell.columnSpan > 1 || cell.rowSpan > 1) {
                book.text(c, cell.text, formats.get({}, cell, heading, heading && cell.columnSpan > 1));
                // A span that runs past the sheet's last row ends there.
                const int lastRow = std::min(r + cell.rowSpan - 1, kSheetRows - 1);
                book.merge(r, c, lastRow, c + cell.columnSpan - 1);
                continue;
            }
            writeCell(c, cell, heading);
        }
        book.endRow();
    }

    void startSheet(const QString &name)
    {
        // Headings are written again on every further sheet, and the same counts of heading rows
        // and fixed columns are handed to the book each time.
        book.startSheet(name, widths, sheet.headerRowCount(), sheet.fixedColumns());
        for (int r = 0; r < sheet.headerRowCount(); ++r)
            writeRow(sheet.headerRow(r), true);
    }
};

} // namespace

bool write(TableSheet &sheet, const QString &path, const QString &sheetName, const Progress &progress)
{
    // Must come first: it fetches the rows, and both the loop and the progress total depend on the
    // final count.
    const int rows = sheet.rowCount();
    // Nothing replaces the file unless the whole workbook was written.
    xlsx::Writer book(path);
    Writer w{sheet, book, Formats(book), {}, {}};
    for (int c = 0; c < sheet.columnCount(); ++c) {
        // The width below is in characters: a column of 80 pixels gives (80 - 5) / 7, about 10.7,
        // and a very narrow one is raised to 1.
        w.columns.push_back(sheet.column(c));
        // Excel measures a column in widths of its digit "0" plus padding; about 7 pixels.
        w.widths.push_back(std::max(1.0, (w.columns.back().width - 5) / 7.0));
    }

    // Room for the footer is kept on every sheet, though only the last one gets it, so it fits
    // wherever the rows end. With one heading and one footer row, 1,048,574 body rows remain.
    const int perSheet = kSheetRows - sheet.headerRowCount() - sheet.footerRowCount();
    int sheetNo = 1;
    w.startSheet(sheetName);
    SheetRow row;
    for (int r = 0; r < rows; ++r) {
        // Row 0 is excluded because the first sheet is already open. The counter is raised before
        // use, so the second sheet is named with "(2)".
        if (r > 0 && r % perSheet == 0)
            w.startSheet(QStringLiteral("%1 (%2)").arg(sheetName).arg(++sheetNo));
        sheet.row(r, row, false);
        w.writeRow(row, false);
        // Asked once in 4096 rows, starting with row 0, to keep the callback's cost small.
        // Cancelling leaves without close().
        if ((r & 4095) == 0 && progress && !progress(r, rows))
            return false;
    }
    for (int r = 0; r < sheet.footerRowCount(); ++r)
        w.writeRow(sheet.footerRow(r), true);
    book.close();
    return true;
}

bool writeWithProgress(TableSheet &sheet, const QString &path, QWidget *parent)
{
    QProgressDialog dialog(QStringLiteral("Excel dosyası yazılıyor..."), QStringLiteral("İptal"), 0, 1000, parent);
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setMinimumDuration(500);
    dialog.setAutoClose(false);
    dialog.setValue(0);
    return write(sheet, path, QStringLiteral("Sayfa"), [&](qint64 done, qint64 total) {
        // Progress goes in thousandths, computed in 64 bits so that large row counts do not
        // overflow. For a modal dialog setValue() also processes events, which is how a click on
        // the cancel button gets noticed.
        dialog.setValue(int(1000 * done / std::max<qint64>(1, total)));
        return !dialog.wasCanceled();
    });
}

QString askFileName(QWidget *parent, const QString &suggestedName)
{
    savedialog::Request r;
    r.objectName = QStringLiteral("xlsxSaveDialog");
    r.kind = QStringLiteral("xlsx");
    r.filter = QStringLiteral("Excel 2007+ Belgesi (*.xlsx)");
    r.defaultSuffix = QStringLiteral("xlsx");
    r.suggestedName = suggestedName;
    r.writtenName = [](const QString &path) { return tableprint::withExtension(path, QStringLiteral("xlsx")); };
    return savedialog::ask(parent, r);
}

} // namespace tablexlsx
