#include "widgets/output/gridexport.h"

#include <QFileInfo>
#include <QProgressDialog>

#include "data/formats.h"
#include "widgets/columns/gridcolumn.h"
#include "widgets/grid/gridview.h"
#include "widgets/output/savedialog.h"
#include "xls/error.h"
#include "xls/tablewriter.h"
#include "xls/workbook.h"

namespace gridexport {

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
    const QString base = suffix.isEmpty() ? path : path.left(path.size() - suffix.size() - 1);
    return base + QStringLiteral(".xls");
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
    m_dialog->setValue(int(fraction * 1000));
    return !m_dialog->wasCanceled();
}

bool Progress::rows(qint64 done, qint64 total)
{
    return step(0.7 * double(done) / double(std::max<qint64>(1, total)));
}

xls::Workbook::Progress Progress::saving()
{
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
        const QString p = c->pattern().section(QLatin1Char(';'), 0, 0);
        const int dot = int(p.indexOf(QLatin1Char('.')));
        return fixed(dot < 0 ? 0 : int(p.mid(dot + 1).count(QLatin1Char('0'))));
    }
    default:
        return {};
    }
}

namespace {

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
        styles << (format.isEmpty() ? xls::StyleId() : book.style(xls::Style{format, false}));
        header << xls::Column{c.caption, c.width, styles.last()};
    }
    const int rows = view->exportRowCount();
    Progress progress(parent);

    xls::TableWriter table(book, QStringLiteral("Sayfa"), header);
    for (int r = 0; r < rows; ++r) {
        const QVariantList values = view->exportRow(r);
        QList<xls::Cell> cells;
        cells.reserve(values.size());
        for (int i = 0; i < values.size() && i < columns.size(); ++i)
            cells << cellOf(values[i], columns[i].column, styles[i]);
        table.addRow(cells);
        if ((r & 1023) == 0 && !progress.rows(r, rows))
            return false;
    }
    // A grid without a footer on screen has none in the file either.
    const QVariantList footer = view->isFooterVisible() ? view->exportFooter() : QVariantList();
    QList<xls::Cell> footerCells;
    for (int i = 0; i < footer.size() && i < columns.size(); ++i)
        footerCells << (footer[i].isNull() ? xls::Cell() : xls::Cell::fromVariant(footer[i]));
    table.finish(footerCells);
    return book.save(path, progress.saving());
}

void exportWithDialog(GridView *view, QWidget *parent, const QString &filter)
{
    const QString path = askFileName(parent, filter);
    if (path.isEmpty())
        return;
    writeGrid(view, path, parent);
}

} // namespace gridexport
