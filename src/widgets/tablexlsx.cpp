/*
 * Exports a table-like sheet to an .xlsx workbook through libxlsxwriter, with an optional progress
 * dialog and save prompt. Rows are pulled one at a time from the sheet and written strictly
 * downwards, since a streamed worksheet cannot go back to an earlier row. Each value becomes a
 * number, boolean, text or blank cell, with its look taken from a cache shared by the whole
 * workbook. Library errors are noted while writing and raised only after the last row; cancelling
 * returns false instead of throwing, and both ways out remove the file.
 */
#include "widgets/tablexlsx.h"

#include <QDateTime>
#include <QFile>
#include <QFileDialog>
#include <QHash>
#include <QProgressDialog>

#include <xlsxwriter.h>

#include <algorithm>

#include "widgets/tableprint.h"
#include "widgets/tablesheet.h"
#include "xls/error.h"

namespace tablexlsx {

namespace {

QString cannotWriteMessage()
{
    return QStringLiteral("XLSX dosyayı kaydederken hata");
}

// Excel's day numbers count from 30 December 1899.
const QDate kEpoch(1899, 12, 30);

// Packs the channels as 0xRRGGBB and drops alpha: (255, 128, 0) gives 0xFF8000.
lxw_color_t rgb(const QColor &c)
{
    return lxw_color_t((c.red() << 16) | (c.green() << 8) | c.blue());
}

// Hands out one shared format per distinct look, because workbook_add_format makes a new object on
// each call and cells number in the thousands. The workbook owns the formats, so the pointers die
// with it and must not be used for another book.
class Formats
{
public:
    explicit Formats(lxw_workbook *book) : m_book(book) {}

    // nullptr for a cell that needs nothing beyond Excel's General look.
    lxw_format *get(const QString &numberFormat, const SheetCell &cell, bool bold, bool centred = false)
    {
        const bool isBold = bold || cell.bold || (cell.style && cell.style->bold);
        // An invalid colour stands for "not set" from here on, so a cell without a style asks for
        // neither fill nor font colour.
        const QColor back = cell.style ? cell.style->background : QColor();
        const QColor text = cell.style ? cell.style->text : QColor();
        // Unstyled cells skip building the longer key below, which would otherwise cost string
        // work for each cell.
        if (!isBold && !back.isValid() && !text.isValid() && !centred) {
            if (numberFormat.isEmpty())
                return nullptr;
            if (lxw_format *f = m_plain.value(numberFormat))
                return f;
            lxw_format *f = workbook_add_format(m_book);
            format_set_num_format(f, numberFormat.toUtf8().constData());
            m_plain.insert(numberFormat, f);
            return f;
        }
        // A bold "0.00" without centring or colours gets the key "0.00|b-0|0". QColor::rgb()
        // always carries full alpha, so real black is 4278190080 and cannot be mistaken for the 0
        // of an unset colour.
        const QString key = numberFormat + QLatin1Char('|') + (isBold ? u'b' : u'-') + (centred ? u'c' : u'-')
                            + QString::number(back.isValid() ? back.rgb() : 0) + QLatin1Char('|')
                            + QString::number(text.isValid() ? text.rgb() : 0);
        if (lxw_format *f = m_cache.value(key))
            return f;
        lxw_format *f = workbook_add_format(m_book);
        if (!numberFormat.isEmpty())
            format_set_num_format(f, numberFormat.toUtf8().constData());
        if (isBold)
            format_set_bold(f);
        if (centred)
            format_set_align(f, LXW_ALIGN_CENTER);
        if (back.isValid()) {
            format_set_pattern(f, LXW_PATTERN_SOLID);
            format_set_bg_color(f, rgb(back));
        }
        if (text.isValid())
            format_set_font_color(f, rgb(text));
        m_cache.insert(key, f);
        return f;
    }

private:
    lxw_workbook *m_book;
    QHash<QString, lxw_format *> m_cache;
    QHash<QString, lxw_format *> m_plain; // by number format alone, the common case
};

struct Writer
{
    TableSheet &sheet;
    lxw_workbook *book;
    Formats formats;
    std::vector<SheetColumn> columns;
    lxw_worksheet *ws = nullptr;
    int nextRow = 0;
    lxw_error failure = LXW_NO_ERROR;

    // Keeps the first error only, as later ones may just follow from it. Writing goes on
    // regardless: a text beyond Excel's 32767 characters, for one, fails the export at the end.
    void check(lxw_error e)
    {
        if (e != LXW_NO_ERROR && failure == LXW_NO_ERROR)
            failure = e;
    }

    // Chooses the cell type by the variant's type. Null values and invalid dates or times stay
    // non-numeric and end as a blank cell if they have a look to show, or as nothing at all.
    void writeCell(int row, int col, const SheetCell &cell, bool bold, bool centred = false)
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
            // Whole days since the epoch: 1 January 2024 gives 45292. The date pattern replaces
            // the column's own number format, while a plain time below keeps the column's if it
            // has one.
            number = kEpoch.daysTo(v.toDate());
            numberFormat = QStringLiteral("dd.mm.yyyy");
            isNumber = v.toDate().isValid();
            break;
        case QMetaType::QTime:
            // Times are fractions of a day: 06:00 is 21,600,000 / 86,400,000 = 0.25.
            number = v.toTime().msecsSinceStartOfDay() / 86'400'000.0;
            if (numberFormat.isEmpty())
                numberFormat = QStringLiteral("hh:mm");
            isNumber = v.toTime().isValid();
            break;
        case QMetaType::QDateTime: {
            const QDateTime dt = v.toDateTime();
            number = kEpoch.daysTo(dt.date()) + dt.time().msecsSinceStartOfDay() / 86'400'000.0;
            numberFormat = QStringLiteral("dd.mm.yyyy hh:mm");
            isNumber = dt.isValid();
            break;
        }
        case QMetaType::Bool:
            check(worksheet_write_boolean(ws, lxw_row_t(row), lxw_col_t(col), v.toBool(),
                                          formats.get({}, cell, bold)));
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
        default: {
            numberFormat.clear();
            const QString text = v.toString();
            // Text gets no number format and is written as a string, so "007" keeps its zeros.
            lxw_format *f = formats.get({}, cell, bold, centred);
            if (!text.isEmpty())
                check(worksheet_write_string(ws, lxw_row_t(row), lxw_col_t(col), text.toUtf8().constData(), f));
            else if (f)
                check(worksheet_write_blank(ws, lxw_row_t(row), lxw_col_t(col), f));
            return;
        }
        }
        lxw_format *f = formats.get(isNumber ? numberFormat : QString(), cell, bold, centred);
        if (isNumber)
            check(worksheet_write_number(ws, lxw_row_t(row), lxw_col_t(col), number, f));
        else if (f)
            check(worksheet_write_blank(ws, lxw_row_t(row), lxw_col_t(col), f));
    }

    void writeRow(const SheetRow &row, bool heading)
    {
        const int r = nextRow++;
        for (int c = 0; c < int(row.size()); ++c) {
            const SheetCell &cell = row[size_t(c)];
            // The merge that began to the left or above has already filled this cell, and writing
            // it again would disturb the range. The column index still advances, so later cells
            // keep their place.
            if (cell.coveredFromLeft || cell.coveredFromAbove)
                continue;
            // Merging is only for real spans, as the library rejects a range of one cell. Merged
            // cells hold the display text, not the typed value, and only headings that span
            // columns are centred.
            if (cell.columnSpan > 1 || cell.rowSpan > 1) {
                lxw_format *f = formats.get({}, cell, heading, heading && cell.columnSpan > 1);
                check(worksheet_merge_range(ws, lxw_row_t(r), lxw_col_t(c), lxw_row_t(r + cell.rowSpan - 1),
                                            lxw_col_t(c + cell.columnSpan - 1), cell.text.toUtf8().constData(), f));
                continue;
            }
            writeCell(r, c, cell, heading);
        }
    }

    // Begins a worksheet and repeats widths, header rows and frozen panes on it. Needs the columns
    // filled in beforehand; the header must come before any data row because rows go out in order.
    void startSheet(const QString &name)
    {
        ws = workbook_add_worksheet(book, name.toUtf8().constData());
        if (!ws)
            throw xls::Error(cannotWriteMessage());
        nextRow = 0;
        // A 75 pixel column becomes (75 - 5) / 7 = 10 characters; narrower than 12 pixels is held
        // at 1.
        for (int c = 0; c < int(columns.size()); ++c) {
            // Excel measures a column in widths of its digit "0" plus padding; about 7 pixels.
            const double width = std::max(1.0, (columns[size_t(c)].width - 5) / 7.0);
            check(worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), width, nullptr));
        }
        for (int r = 0; r < sheet.headerRowCount(); ++r)
            writeRow(sheet.headerRow(r), true);
        worksheet_freeze_panes(ws, lxw_row_t(sheet.headerRowCount()), lxw_col_t(sheet.fixedColumns()));
    }
};

} // namespace

// Returns false only when the progress callback asks to stop; failures throw xls::Error. With no
// rows it still produces one sheet holding header and footer.
bool write(TableSheet &sheet, const QString &path, const QString &sheetName, const Progress &progress)
{
    {
        // The library opens the target only on closing, so an unwritable path would otherwise
        // surface after all the rows were written. Opening also creates or empties the file, which
        // is why the exits below remove it. The scope closes the probe before the library needs
        // the path.
        QFile probe(path);
        if (!probe.open(QIODevice::WriteOnly))
            throw xls::Error(xls::cannotCreateMessage(), probe.errorString());
    }
    const int rows = sheet.rowCount();
    lxw_workbook_options options{};
    // Merged headings need the sheet in memory; plain tables are streamed.
    options.constant_memory = sheet.hasSpans() ? LXW_FALSE : LXW_TRUE;
    options.use_zip64 = LXW_TRUE;
    lxw_workbook *book = workbook_new_opt(QFile::encodeName(path).constData(), &options);
    if (!book) {
        QFile::remove(path);
        throw xls::Error(xls::cannotCreateMessage());
    }
    Writer w{sheet, book, Formats(book), {}, nullptr, 0, LXW_NO_ERROR};
    for (int c = 0; c < sheet.columnCount(); ++c)
        w.columns.push_back(sheet.column(c));

    // Data rows per worksheet. Footer rows are set aside on each sheet, though only the last one
    // gets them, so they fit even when that sheet is full.
    const int perSheet = kSheetRows - sheet.headerRowCount() - sheet.footerRowCount();
    // Frees the workbook without closing it, so nothing is saved, then removes the file left by
    // the probe.
    auto abandon = [&] {
        lxw_workbook_free(book);
        QFile::remove(path);
    };
    try {
        int sheetNo = 1;
        w.startSheet(sheetName);
        SheetRow row;
        for (int r = 0; r < rows; ++r) {
            // With room for 1000 rows, rows 0 to 999 fill the first sheet and row 1000 opens "name
            // (2)". Row 0 is excluded because its sheet is already started.
            if (r > 0 && r % perSheet == 0)
                w.startSheet(QStringLiteral("%1 (%2)").arg(sheetName).arg(++sheetNo));
            sheet.row(r, row, false);
            w.writeRow(row, false);
            // Reports at rows 0, 4096, 8192 and so on, keeping the callback's cost small.
            if ((r & 4095) == 0 && progress && !progress(r, rows)) {
                abandon();
                return false;
            }
        }
        for (int r = 0; r < sheet.footerRowCount(); ++r)
            w.writeRow(sheet.footerRow(r), true);
    } catch (...) {
        abandon();
        throw;
    }
    if (w.failure != LXW_NO_ERROR) {
        abandon();
        throw xls::Error(cannotWriteMessage(), QString::fromUtf8(lxw_strerror(w.failure)));
    }
    // Closing writes the file and frees the workbook even on failure, so only the file is left to
    // remove here; abandon() would free the book twice.
    const lxw_error closed = workbook_close(book);
    if (closed != LXW_NO_ERROR) {
        QFile::remove(path);
        throw xls::Error(cannotWriteMessage(), QString::fromUtf8(lxw_strerror(closed)));
    }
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
        // Scaled to thousandths: row 4096 of 10000 shows 409. For a modal dialog setValue also
        // processes events, so it has to run before wasCanceled can see a click.
        dialog.setValue(int(1000 * done / std::max<qint64>(1, total)));
        return !dialog.wasCanceled();
    });
}

// Returns an empty string when the user cancels, which callers must test for before writing.
QString askFileName(QWidget *parent, const QString &suggestedName)
{
    QFileDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("xlsxSaveDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("xlsx"));
    dialog.setNameFilter(QStringLiteral("Excel 2007+ Belgesi (*.xlsx)"));
    dialog.selectFile(suggestedName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return tableprint::withExtension(dialog.selectedFiles().constFirst(), QStringLiteral("xlsx"));
}

} // namespace tablexlsx
