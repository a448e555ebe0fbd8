/*
 * Turns a TableSheet into an .xls workbook and handles the file name and the progress around it.
 * askFileName yields a path ending in .xls for writeSheet, which first collects captions and
 * styles per column, then hands the rows one by one to a TableWriter, adds a footer and saves the
 * book. Cancelling travels back as false from Progress, both between rows and from inside the
 * save.
 */
#include "widgets/output/gridexport.h"

#include <QProgressDialog>

#include "data/formats.h"
#include "widgets/columns/gridcolumn.h"
#include "widgets/output/savedialog.h"
#include "widgets/output/tableprint.h"
#include "widgets/output/tablesheet.h"
#include "xls/error.h"
#include "xls/tablewriter.h"
#include "xls/workbook.h"

namespace gridexport {

QString dialogFilter(const QString &filter)
{
    // The parts alternate between description and pattern: "Excel|*.xls" becomes "Excel (*.xls)",
    // while a description that already holds its pattern is kept. A last part without a partner is
    // dropped, and a filter without a single pair comes back as it was.
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        const QString pattern = parts[i + 1];
        out << (parts[i].contains(pattern) ? parts[i]
                                            : parts[i] + QStringLiteral(" (") + pattern + QLatin1Char(')'));
    }
    return out.isEmpty() ? filter : out.join(QStringLiteral(";;"));
}

QString withXlsExtension(const QString &path)
{
    return tableprint::withExtension(path, QStringLiteral("xls"));
}

QString askFileName(QWidget *parent, const QString &filter)
{
    savedialog::Request r;
    r.objectName = QStringLiteral("SaveDialog1");
    r.kind = QStringLiteral("xls");
    r.filter = dialogFilter(filter);
    r.defaultSuffix = QStringLiteral("xls");
    r.writtenName = withXlsExtension;
    return savedialog::ask(parent, r);
}

Progress::Progress(QWidget *parent)
    : m_dialog(std::make_unique<QProgressDialog>(QStringLiteral("Excel dosyası yazılıyor..."),
                                                 QStringLiteral("İptal"), 0, 1000, parent))
{
    m_dialog->setWindowModality(Qt::WindowModal);
    m_dialog->setMinimumDuration(500);
    m_dialog->setAutoClose(false);
    m_dialog->setValue(0);
}

Progress::~Progress() = default;

bool Progress::step(double fraction)
{
    // Setting the value of a modal progress dialog also processes events, which is how a click on
    // the cancel button is noticed before the next line asks for it.
    m_dialog->setValue(int(fraction * 1000));
    return !m_dialog->wasCanceled();
}

bool Progress::rows(qint64 done, qint64 total)
{
    // An empty sheet has a total of 0, so the divisor is held at 1 or more. Row 512 of 1024 gives
    // 0.7 * 0.5 = 0.35, which is 350 on the bar.
    return step(0.7 * double(done) / double(std::max<qint64>(1, total)));
}

xls::Workbook::Progress Progress::saving()
{
    // The callback holds a pointer to this object, so the Progress must outlive the save that uses
    // it.
    return [this](qint64 done, qint64 total) {
        return step(0.7 + 0.3 * double(done) / double(std::max<qint64>(1, total)));
    };
}

QString numberFormatOf(const GridColumn *c)
{
    auto fixed = [](int decimals) {
        return decimals > 0 ? QStringLiteral("#,##0.") + QString(decimals, QLatin1Char('0'))
                            : QStringLiteral("#,##0");
    };
    switch (c->kind()) {
    case ColumnKind::TimeWithSeconds:
        return QStringLiteral("hh:mm:ss");
    case ColumnKind::Number:
        return c->numberDefinition() ? fixed(c->numberDefinition()->decimalPlaces()) : QString();
    case ColumnKind::NumberPattern: {
        // The first section decides, so "#,##0.00;-#,##0.00" counts two zeros after the dot and
        // gives "#,##0.00". A '#' after the dot adds no decimal.
        const QString p = c->pattern().section(QLatin1Char(';'), 0, 0);
        const int dot = int(p.indexOf(QLatin1Char('.')));
        return fixed(dot < 0 ? 0 : int(p.mid(dot + 1).count(QLatin1Char('0'))));
    }
    default:
        return {};
    }
}

namespace {

// The sheet already holds each cell as a file may carry it; .xls writes truth values as the
// words "True" and "False".
xls::Cell cellOf(const QVariant &v, xls::StyleId style)
{
    if (v.typeId() == QMetaType::Bool)
        return xls::Cell(v.toBool() ? QStringLiteral("True") : QStringLiteral("False"));
    return xls::Cell::fromVariant(v, style);
}

} // namespace

bool writeSheet(TableSheet &sheet, const QString &path, QWidget *parent)
{
    const int columns = sheet.columnCount();
    const SheetRow captions = sheet.headerRowCount() > 0 ? sheet.headerRow(sheet.headerRowCount() - 1) : SheetRow();
    xls::Workbook book;
    QList<xls::Column> header;
    QList<xls::StyleId> styles;
    for (int c = 0; c < columns; ++c) {
        const SheetColumn column = sheet.column(c);
        styles << (column.numberFormat.isEmpty() ? xls::StyleId()
                                                 : book.style(xls::Style{column.numberFormat, false}));
        header << xls::Column{size_t(c) < captions.size() ? captions[size_t(c)].text : QString(), column.width,
                              styles.last()};
    }
    const int rows = sheet.rowCount();
    Progress progress(parent);

    xls::TableWriter table(book, QStringLiteral("Sayfa"), header);
    SheetRow row;
    QList<xls::Cell> cells;
    for (int r = 0; r < rows; ++r) {
        sheet.row(r, row, false);
        cells.clear();
        // Bounded by both counts: a short row gives fewer cells, and a longer one would read past
        // the end of styles.
        for (int i = 0; i < int(row.size()) && i < columns; ++i)
            cells << cellOf(row[size_t(i)].value, styles[i]);
        table.addRow(cells);
        // Asked at row 0 and then at each 1024th row, to keep the dialog's cost low. Cancelling
        // here leaves before save(), the step that is given the path.
        if ((r & 1023) == 0 && !progress.rows(r, rows))
            return false;
    }
    // The .xls table has one footer row: the sheet's first, when it has one.
    QList<xls::Cell> footer;
    // Null values become empty cells so that the ones after them stay under their own columns.
    if (sheet.footerRowCount() > 0)
        for (const SheetCell &cell : sheet.footerRow(0))
            if (footer.size() < columns)
                footer << (cell.value.isNull() ? xls::Cell() : xls::Cell::fromVariant(cell.value));
    table.finish(footer);
    return book.save(path, progress.saving());
}

} // namespace gridexport
