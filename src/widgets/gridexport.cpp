/*
 * Exports a grid view to a workbook, from the file dialog to the saved file. exportWithDialog gets
 * a path and hands it to writeGrid, which builds the whole table first, header, rows and footer,
 * and then saves it. One progress dialog spans both phases, and its cancel button can stop either.
 * Columns, styles and row values are matched by index, so they must keep the same order.
 */
#include "gridexport.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QProgressDialog>

#include "data/formats.h"
#include "widgets/gridcolumn.h"
#include "widgets/gridview.h"
#include "xls/error.h"
#include "xls/tablewriter.h"
#include "xls/workbook.h"

namespace gridexport {

// Takes description and pattern in pairs. "Excel|*.xls" becomes "Excel (*.xls)", while a
// description already containing its pattern stays unchanged. A last part without a partner is
// dropped, and a text with no bar is returned as given.
QString dialogFilter(const QString &filter)
{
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
    const QFileInfo fi(path);
    const QString suffix = fi.suffix();
    // The extra 1 is the dot: "rapor.xlsx" has 10 characters and a suffix of 4, so the first 5,
    // "rapor", remain. Just the last suffix goes, so "a.b.csv" becomes "a.b.xls".
    const QString base = suffix.isEmpty() ? path : path.left(path.size() - suffix.size() - 1);
    return base + QStringLiteral(".xls");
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
        // The part before the first semicolon decides. In "#,##0.00;-#,##0.00" two zeros follow
        // the point, giving two decimals; a '#' after the point is not counted, so "0.0#" gives
        // one.
        const QString p = c->pattern().section(QLatin1Char(';'), 0, 0);
        const int dot = int(p.indexOf(QLatin1Char('.')));
        return fixed(dot < 0 ? 0 : int(p.mid(dot + 1).count(QLatin1Char('0'))));
    }
    default:
        return {};
    }
}

QString askFileName(QWidget *parent, const QString &filter)
{
    QFileDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("SaveDialog1"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("xls"));
    dialog.setNameFilter(dialogFilter(filter));
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return withXlsExtension(dialog.selectedFiles().constFirst());
}

namespace {

// The order of the tests matters: masked and check columns are settled as text before a number is
// tried. A numeric column's value that does not convert to a number falls through to fromVariant
// instead of being written as 0.
xls::Cell cellOf(const QVariant &v, const GridColumn *c, xls::StyleId style)
{
    if (v.isNull() || c->kind() == ColumnKind::Image)
        return {};
    if (c->kind() == ColumnKind::Masked)
        return xls::Cell(c->displayText(v), style);
    if (c->kind() == ColumnKind::Check)
        return xls::Cell(v.toBool() ? QStringLiteral("True") : QStringLiteral("False"));
    if (c->isNumeric()) {
        bool ok = false;
        const double d = v.toDouble(&ok);
        if (ok)
            return xls::Cell(d, style);
    }
    return xls::Cell::fromVariant(v, style);
}

} // namespace

bool writeGrid(GridView *view, const QString &path, QWidget *parent)
{
    const QList<GridExportColumn> columns = view->exportColumns();
    xls::Workbook book;
    QList<xls::Column> header;
    QList<xls::StyleId> styles;
    for (const GridExportColumn &c : columns) {
        const QString format = numberFormatOf(c.column);
        // A column without a format still adds a default style id, which keeps styles in step with
        // columns.
        styles << (format.isEmpty() ? xls::StyleId() : book.style(xls::Style{format, false}));
        header << xls::Column{c.caption, c.width, styles.last()};
    }
    const int rows = view->exportRowCount();
    QProgressDialog progress(QStringLiteral("Excel dosyası yazılıyor..."), QStringLiteral("İptal"),
                             0, 1000, parent);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(500);
    progress.setAutoClose(false);
    progress.setValue(0);
    // Rows take the first seven tenths of the bar, writing the file the rest.
    auto step = [&](double fraction) {
        // For a modal progress dialog setValue also processes pending events, which lets a press
        // of the cancel button reach wasCanceled.
        progress.setValue(int(fraction * 1000));
        return !progress.wasCanceled();
    };

    xls::TableWriter table(book, QStringLiteral("Sayfa"), header);
    for (int r = 0; r < rows; ++r) {
        const QVariantList values = view->exportRow(r);
        QList<xls::Cell> cells;
        cells.reserve(values.size());
        for (int i = 0; i < values.size() && i < columns.size(); ++i)
            cells << cellOf(values[i], columns[i].column, styles[i]);
        table.addRow(cells);
        // Checked at rows 0, 1024, 2048 and so on, to spare the cost of an update per row. With
        // 2048 rows, row 1024 gives 0.7 * 1024 / 2048 = 0.35. Leaving here happens before save is
        // given the path.
        if ((r & 1023) == 0 && !step(0.7 * r / std::max(1, rows)))
            return false;
    }
    const QVariantList footer = view->exportFooter();
    QList<xls::Cell> footerCells;
    // A column without a total gets an empty cell, so later totals stay under their own columns.
    for (int i = 0; i < footer.size() && i < columns.size(); ++i)
        footerCells << (footer[i].isNull() ? xls::Cell() : xls::Cell::fromVariant(footer[i]));
    table.finish(footerCells);
    return book.save(path, [&](qint64 done, qint64 total) {
        // Half the bytes done gives 0.7 + 0.15 = 0.85; the lower bound of 1 avoids dividing by a
        // zero total.
        return step(0.7 + 0.3 * double(done) / double(std::max<qint64>(1, total)));
    });
}

void exportWithDialog(GridView *view, QWidget *parent, const QString &filter)
{
    const QString path = askFileName(parent, filter);
    if (path.isEmpty())
        return;
    // The result can be ignored: false means the user cancelled, and failures leave as exceptions.
    writeGrid(view, path, parent);
}

} // namespace gridexport
