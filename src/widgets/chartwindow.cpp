/*
 * Turns grid rows or the outer row groups of a pivot table into chart panels and shows them in a
 * dialog as bar charts with hover texts, a tick list for the series and saving as PNG. The
 * chartdata helpers build plain ChartPanel values; the dialog keeps them in m_data and makes one
 * chart per panel through makeView. That method fills m_views and m_sets in panel order, and later
 * code reads both by the panel's index, while m_shown holds one flag per series for all panels
 * together. A tick goes through setSeriesShown to showTickedSeries, which refills each chart and
 * fits its value axis again.
 */
#include "widgets/chartwindow.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QBoxLayout>
#include <QChart>
#include <QChartView>
#include <QContextMenuEvent>
#include <QCursor>
#include <QFileDialog>
#include <QHorizontalBarSeries>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPixmap>
#include <QToolTip>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

#include "data/formats.h"
#include "widgets/gridmodel.h"
#include "widgets/gridview.h"
#include "widgets/guard.h"
#include "widgets/pivottable.h"
#include "widgets/tableprint.h"

namespace chartdata {

// Each included row becomes a series and each value column a category: two rows over three columns
// give three groups of two bars. An empty include function takes every row.
ChartPanel rowsAsSeries(GridView *view, GridColumn *label, const QList<GridColumn *> &values,
                        const std::function<bool(int viewRow)> &include)
{
    ChartPanel panel;
    for (GridColumn *c : values)
        panel.categories << c->caption();
    const int rows = view->exportRowCount();
    for (int r = 0; r < rows; ++r) {
        if (include && !include(r))
            continue;
        ChartSeries s;
        s.name = view->displayText(r, label);
        // A cell without a number is charted as 0, so each series keeps exactly one value per
        // category.
        for (GridColumn *c : values)
            s.values << c->numericValue(view->gridModel()->rawValue(r, c->index())).value_or(0.0);
        panel.series << s;
    }
    return panel;
}

// Makes one horizontal panel per data field, with a single series whose bars are the outermost row
// groups. Each field thus gets its own value axis and its own number of decimals.
QList<ChartPanel> outerRowTotals(const PivotTable &table)
{
    QList<ChartPanel> panels;
    const QList<PivotField *> data = table.fields(PivotArea::Data);
    // Without row fields there are no groups to compare, so the list stays empty instead of
    // holding empty panels.
    if (table.depth(PivotAxis::Rows) == 0)
        return panels;
    const std::vector<int> &outer = table.children(PivotAxis::Rows, 0);
    for (int f = 0; f < data.size(); ++f) {
        ChartPanel panel{.title = data[f]->caption(), .decimals = decimalsOf(data[f]->format()), .horizontal = true};
        ChartSeries series{data[f]->caption(), {}};
        // Name and value are added in the same pass, which keeps both lists equally long and in
        // the same order. A missing cell counts as 0 rather than shifting the values after it.
        for (int node : outer) {
            panel.categories << table.valueText(PivotAxis::Rows, node);
            series.values << table.cell(node, 0, f).value_or(0.0);
        }
        panel.series << series;
        panels << panel;
    }
    return panels;
}

// The first source that applies wins: the number definition, then the pattern, then the column's
// fixed count. A negative count means none was fixed, and 2 is used.
int decimalsOf(const GridColumn *column)
{
    if (const NumberDefinition *d = column->numberDefinition())
        return d->decimalPlaces();
    const QString pattern = column->pattern();
    if (!pattern.isEmpty()) {
        // "#,##0.00" has 8 characters with the point at index 5, so 8 - 5 - 1 gives 2 decimals;
        // "#,##0" has no point and gives 0.
        const qsizetype point = pattern.indexOf(QLatin1Char('.'));
        return point < 0 ? 0 : int(pattern.size() - point - 1);
    }
    return column->decimals() >= 0 ? column->decimals() : 2;
}

} // namespace chartdata

namespace {

// Rounds up to 1, 2, 2.5, 5 or 10 times a power of ten. For 37 the magnitude is 10, the steps 10,
// 20 and 25 are too small, and the result is 50. Zero or less gives 1, which keeps the logarithm
// defined and the axis from having no length.
double niceCeiling(double v)
{
    if (v <= 0)
        return 1;
    const double magnitude = std::pow(10.0, std::floor(std::log10(v)));
    for (double step : {1.0, 2.0, 2.5, 5.0, 10.0})
        if (v <= step * magnitude)
            return step * magnitude;
    return 10 * magnitude;
}

} // namespace

ChartWindow::ChartWindow(const ChartData &data, QWidget *parent)
    : QDialog(parent), m_data(data), m_charts(new QWidget(this))
{
    setObjectName(QStringLiteral("chartWindow"));
    setWindowTitle(QStringLiteral("Grafik - ") + data.caption);
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    // The picture: the heading over the charts; what "PNG olarak kaydet..." writes.
    m_charts->setObjectName(QStringLiteral("charts"));
    auto *picture = new QVBoxLayout(m_charts);
    picture->setContentsMargins(0, 0, 0, 0);
    auto *heading = new QLabel(data.subtitle.isEmpty() ? data.caption : data.caption + QStringLiteral(" — ") + data.subtitle,
                               m_charts);
    heading->setObjectName(QStringLiteral("chartHeading"));
    QFont f = heading->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.3);
    heading->setFont(f);
    heading->setAlignment(Qt::AlignCenter);
    picture->addWidget(heading);
    // Several horizontal panels stand side by side; a single panel or vertical ones go from top to
    // bottom. The first panel decides for all.
    auto *panels = new QBoxLayout(data.panels.size() > 1 && data.panels.constFirst().horizontal
                                      ? QBoxLayout::LeftToRight
                                      : QBoxLayout::TopToBottom);
    picture->addLayout(panels, 1);
    // Must run in index order: makeView appends to m_views and m_sets, and the panel number is the
    // only link between those lists and m_data.panels.
    for (int i = 0; i < data.panels.size(); ++i)
        panels->addWidget(makeView(i), 1);
    layout->addWidget(m_charts, 1);

    int seriesCount = 0;
    for (const ChartPanel &p : data.panels)
        seriesCount = std::max(seriesCount, int(p.series.size()));
    // Sized for the panel with the most series, so one flag can serve the same series number in
    // each panel. All start as shown, matching the charts makeView has just filled.
    m_shown = QList<bool>(seriesCount, true);
    // With one series there is nothing to choose, so no list is made; code that uses m_seriesList
    // has to test it first.
    if (seriesCount > 1) {
        m_seriesList = new QListWidget(this);
        m_seriesList->setObjectName(QStringLiteral("chartSeriesList"));
        m_seriesList->setMaximumWidth(230);
        for (const ChartSeries &s : data.panels.constFirst().series) {
            auto *item = new QListWidgetItem(s.name, m_seriesList);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Checked);
        }
        // Connected after the items are filled, so setting their first check state does not
        // already call setSeriesShown.
        connect(m_seriesList, &QListWidget::itemChanged, this, guarded(this, [this](QListWidgetItem *item) {
                    setSeriesShown(m_seriesList->row(item), item->checkState() == Qt::Checked);
                }));
        layout->addWidget(m_seriesList);
    }
    resize(1100, 680);
}

// Entry point for the tick list and for calls from code. A number out of range or an unchanged
// state is ignored, which saves rebuilding the charts for nothing.
void ChartWindow::setSeriesShown(int series, bool shown)
{
    if (series < 0 || series >= m_shown.size() || m_shown[series] == shown)
        return;
    m_shown[series] = shown;
    if (m_seriesList) {
        // Keeps itemChanged from calling back into this method when the change came from code.
        // Only the widget's own signals are held back; its model still tells the view to repaint.
        const QSignalBlocker quiet(m_seriesList);
        m_seriesList->item(series)->setCheckState(shown ? Qt::Checked : Qt::Unchecked);
    }
    for (int p = 0; p < m_views.size(); ++p)
        showTickedSeries(p);
}

// Empties the chart's series and appends the ticked sets again in their original order. Adding
// only the newly ticked set would put it last, behind series that follow it in the data.
void ChartWindow::showTickedSeries(int panel)
{
    QChart *chart = m_views[panel]->chart();
    // The cast and constFirst() rely on makeView, which adds exactly one series, always a bar
    // series, to each chart.
    auto *series = static_cast<QAbstractBarSeries *>(chart->series().constFirst());
    for (QBarSet *set : series->barSets()) {
        // take() removes a set without deleting it but leaves the series as its parent. The window
        // becomes the parent here so that it owns the hidden sets; append() below gives the shown
        // ones back to the series.
        series->take(set);
        set->setParent(this);
    }
    double top = 0;
    const QList<QBarSet *> &sets = m_sets[panel];
    for (int s = 0; s < sets.size(); ++s) {
        if (!m_shown.value(s, true))
            continue;
        series->append(sets[s]);
        for (int i = 0; i < sets[s]->count(); ++i)
            top = std::max(top, sets[s]->at(i));
    }
    // The value axis follows the bars that show.
    for (QAbstractAxis *axis : chart->axes())
        if (auto *values = qobject_cast<QValueAxis *>(axis)) {
            // Only shown sets count towards top. If the highest remaining bar is 37, the range is
            // set to 0 to 50; with nothing ticked top is 0 and the range is 0 to 1.
            // applyNiceNumbers works on the current range, so it has to come after setRange.
            values->setRange(0, niceCeiling(top));
            values->applyNiceNumbers();
        }
}

// Builds the chart of one panel and registers its view and bar sets. The chart takes over the
// series and both axes, and the view takes over the chart, so none of them is deleted by hand.
QChartView *ChartWindow::makeView(int index)
{
    const ChartPanel &panel = m_data.panels[index];
    auto *chart = new QChart();
    chart->setTitle(panel.title);
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->setLocalizeNumbers(true);
    chart->setLocale(formats::locale());

    QAbstractBarSeries *series = panel.horizontal ? static_cast<QAbstractBarSeries *>(new QHorizontalBarSeries())
                                                  : static_cast<QAbstractBarSeries *>(new QBarSeries());
    double top = 0;
    QList<QBarSet *> sets;
    for (int s = 0; s < panel.series.size(); ++s) {
        auto *set = new QBarSet(panel.series[s].name);
        // A copy, so the reversal for a horizontal chart leaves m_data in its own order, which
        // hoverText counts on.
        QList<double> v = panel.series[s].values;
        if (panel.horizontal)
            std::reverse(v.begin(), v.end()); // the first category at the top
        for (double x : v)
            top = std::max(top, x);
        set->append(v);
        series->append(set);
        sets << set;
        // s is the place in the data, not in the chart, so the text stays right while other series
        // are hidden. The connection lasts as long as the set, also while showTickedSeries moves
        // it in and out.
        connect(set, &QBarSet::hovered, this, [this, index, s](bool on, int category) {
            if (on)
                QToolTip::showText(QCursor::pos(), hoverText(m_data.panels[index], s, category));
            else
                QToolTip::hideText();
        });
    }
    chart->addSeries(series);
    // Remembers every set, shown or not; once a set is taken out of the series, this list is how
    // showTickedSeries finds it again.
    m_sets << sets;

    auto *categories = new QBarCategoryAxis();
    QStringList names = panel.categories;
    if (panel.horizontal)
        std::reverse(names.begin(), names.end()); // the first category at the top
    categories->append(names);
    auto *values = new QValueAxis();
    values->setRange(0, niceCeiling(top));
    // The axis labels show at most one decimal, however many the panel has; the hover text gives
    // the value with all of them.
    values->setLabelFormat(panel.decimals > 0 ? QStringLiteral("%.1f") : QStringLiteral("%.0f"));
    values->applyNiceNumbers();
    chart->addAxis(categories, panel.horizontal ? Qt::AlignLeft : Qt::AlignBottom);
    chart->addAxis(values, panel.horizontal ? Qt::AlignBottom : Qt::AlignLeft);
    // Both axes and the series must already belong to the chart, otherwise attaching fails and the
    // bars would not follow these axes.
    series->attachAxis(categories);
    series->attachAxis(values);
    // Beyond a handful of series the legend has no room for names (the tick list has them).
    chart->legend()->setVisible(panel.series.size() > 1 && panel.series.size() <= 8);
    chart->legend()->setAlignment(Qt::AlignBottom);

    auto *view = new QChartView(chart, m_charts);
    view->setObjectName(QStringLiteral("chartView%1").arg(index + 1));
    view->setRenderHint(QPainter::Antialiasing);
    m_views << view;
    return view;
}

// Turns the bar numbers reported by the chart into a text from the panel's data. Numbers that fit
// no value give an empty text.
QString ChartWindow::hoverText(const ChartPanel &panel, int series, int category)
{
    if (series < 0 || series >= panel.series.size())
        return {};
    const ChartSeries &s = panel.series[series];
    // A horizontal chart lists its categories bottom-up.
    const int c = panel.horizontal ? int(panel.categories.size()) - 1 - category : category;
    // Checks against the values only; a panel has one category per value, as both builders in
    // chartdata ensure.
    if (c < 0 || c >= s.values.size())
        return {};
    const QString value = formats::number(s.values[c], panel.decimals);
    // With a single series its name adds nothing: the text is "category: value", with the panel
    // title in between if there is one. With several series the name leads instead.
    if (panel.series.size() == 1 && panel.title.isEmpty())
        return panel.categories[c] + QStringLiteral(": ") + value;
    if (panel.series.size() == 1)
        return panel.categories[c] + QStringLiteral(" — ") + panel.title + QStringLiteral(": ") + value;
    return s.name + QStringLiteral(" — ") + panel.categories[c] + QStringLiteral(": ") + value;
}

QString ChartWindow::savePngText()
{
    return QStringLiteral("PNG olarak kaydet...");
}

QString ChartWindow::menuText()
{
    return QStringLiteral("Grafik");
}

QMenu *ChartWindow::makeContextMenu(QWidget *parent)
{
    auto *menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("chartContextMenu"));
    QAction *png = menu->addAction(savePngText());
    png->setObjectName(QStringLiteral("pngAction"));
    connect(png, &QAction::triggered, this, guarded(this, [this] { savePngWithDialog(); }));
    return menu;
}

void ChartWindow::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = makeContextMenu(this);
    // popup() returns at once, so the menu has to outlive this method; it deletes itself when
    // closed instead of piling up under the window.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
    event->accept();
}

// Grabs only m_charts, so the tick list beside it stays out of the picture and hidden series are
// missing from it as on screen. The format is PNG whatever the path ends in; false means that the
// file could not be written.
bool ChartWindow::savePng(const QString &path) const
{
    return m_charts->grab().save(path, "PNG");
}

// Cancelling ends quietly, but a failed save throws. Callers must be ready for that; the menu
// action goes through guarded().
void ChartWindow::savePngWithDialog()
{
    QFileDialog dialog(this);
    dialog.setObjectName(QStringLiteral("pngSaveDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("png"));
    dialog.setNameFilter(QStringLiteral("PNG Resmi (*.png)"));
    dialog.selectFile(m_data.caption + QStringLiteral(".png"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString path = tableprint::withExtension(dialog.selectedFiles().constFirst(), QStringLiteral("png"));
    if (!savePng(path))
        throw std::runtime_error(QStringLiteral("Resim kaydedilemedi: %1").arg(path).toStdString());
}
