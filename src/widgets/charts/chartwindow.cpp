/*
 * Turns grid rows or pivot totals into chart panels and shows them as bar charts in a dialog. The
 * chartdata functions fill ChartPanel values, and the window keeps its own copy and builds one
 * view per panel from it. Panel numbers index the views, bar sets and highest values alike, so
 * these lists must grow together. The tick state in m_shown is shared by all panels: a change to
 * it refills every chart, recomputes the highest visible bar and then the value axis, which is
 * also refitted when a view is resized.
 */
#include "widgets/charts/chartwindow.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QBoxLayout>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QCursor>
#include <QHorizontalBarSeries>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QScrollArea>
#include <QToolTip>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

#include "data/formats.h"
#include "widgets/grid/gridmodel.h"
#include "widgets/grid/gridview.h"
#include "widgets/base/guard.h"
#include "widgets/pivot/pivottable.h"
#include "widgets/output/savedialog.h"
#include "widgets/output/tableprint.h"

namespace chartdata {

// Row numbers here are the view's, so `include` and the cell lookups see the same numbering. A
// null `include` accepts every row.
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
        // An empty cell still adds a 0, which keeps each series as long as the category list; bars
        // and names are matched by position alone.
        for (GridColumn *c : values)
            s.values << c->numericValue(view->gridModel()->rawValue(r, c->index())).value_or(0.0);
        panel.series << s;
    }
    return panel;
}

// Node 0 is the root of each axis: its children are the outer field's values, and as the column
// argument of cell() it stands for the total over all columns. Without a row field there is
// nothing to list, so no panels come back.
QList<ChartPanel> outerRowTotals(const PivotTable &table)
{
    QList<ChartPanel> panels;
    const QList<PivotField *> data = table.fields(PivotArea::Data);
    if (table.depth(PivotAxis::Rows) == 0)
        return panels;
    const std::vector<int> &outer = table.children(PivotAxis::Rows, 0);
    for (int f = 0; f < data.size(); ++f) {
        ChartPanel panel{.title = data[f]->caption(), .decimals = decimalsOf(data[f]->format()), .horizontal = true};
        ChartSeries series{data[f]->caption(), {}};
        for (int node : outer) {
            panel.categories << table.valueText(PivotAxis::Rows, node);
            series.values << table.cell(node, 0, f).value_or(0.0);
        }
        panel.series << series;
        panels << panel;
    }
    return panels;
}

// Rows and columns both stop at the outermost field, so deeper fields count only through their
// sums. The nesting must stay series by row, values by column, to match the categories.
QList<ChartPanel> outerColumnsByRow(const PivotTable &table)
{
    QList<ChartPanel> panels;
    const QList<PivotField *> data = table.fields(PivotArea::Data);
    if (table.depth(PivotAxis::Columns) == 0)
        return panels;
    const std::vector<int> &columns = table.children(PivotAxis::Columns, 0);
    const std::vector<int> &rows = table.children(PivotAxis::Rows, 0);
    for (int f = 0; f < data.size(); ++f) {
        ChartPanel panel{.title = data[f]->caption(), .decimals = decimalsOf(data[f]->format())};
        for (int column : columns)
            panel.categories << table.valueText(PivotAxis::Columns, column);
        for (int row : rows) {
            ChartSeries series{table.valueText(PivotAxis::Rows, row), {}};
            for (int column : columns)
                series.values << table.cell(row, column, f).value_or(0.0);
            panel.series << series;
        }
        panels << panel;
    }
    return panels;
}

// The first source that applies decides: the number definition, then the pattern, then the
// column's own setting. A pattern's places are counted after its point: "#,##0.00" has 8
// characters with the point at index 5, so 8 - 5 - 1 = 2, and a pattern without a point gives 0.
int decimalsOf(const GridColumn *column)
{
    if (const NumberDefinition *d = column->numberDefinition())
        return d->decimalPlaces();
    const QString pattern = column->pattern();
    if (!pattern.isEmpty()) {
        const qsizetype point = pattern.indexOf(QLatin1Char('.'));
        return point < 0 ? 0 : int(pattern.size() - point - 1);
    }
    return column->decimals() >= 0 ? column->decimals() : 2;
}

} // namespace chartdata

namespace {

// A chart also holds a category axis, so the value axis is picked by type and not by position.
QValueAxis *valueAxisOf(QChart *chart)
{
    for (QAbstractAxis *axis : chart->axes())
        if (auto *values = qobject_cast<QValueAxis *>(axis))
            return values;
    return nullptr;
}

QIcon swatch(const QColor &color)
{
    QPixmap pixmap(12, 12);
    pixmap.fill(color);
    QPainter painter(&pixmap);
    painter.setPen(color.darker(140));
    // An outline of width 11 covers pixels 0 to 11, the full 12 of the pixmap.
    painter.drawRect(0, 0, 11, 11);
    return QIcon(pixmap);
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

    // Panels may differ in their number of series, so the tick state is sized for the longest.
    int seriesCount = 0;
    for (const ChartPanel &p : data.panels)
        seriesCount = std::max(seriesCount, int(p.series.size()));
    // Everything starts ticked only when the data names no series. With four series and `ticked`
    // holding 0 and 2, the list becomes true, false, true, false; numbers out of range are
    // ignored.
    m_shown = QList<bool>(seriesCount, data.ticked.isEmpty());
    for (int s : data.ticked)
        if (s >= 0 && s < seriesCount)
            m_shown[s] = true;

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
    // The first panel's direction decides the arrangement for all of them.
    const bool sideBySide = data.panels.size() > 1 && data.panels.constFirst().horizontal;
    auto *panels = new QBoxLayout(sideBySide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    picture->addLayout(panels, 1);
    for (int i = 0; i < data.panels.size(); ++i)
        panels->addWidget(makeView(i), 1);

    // Every category gets a line of its own: names down the side are written out in full
    // rather than squeezed to "…", and a long list scrolls (the picture keeps all of it).
    const int line = fontMetrics().height() + 6;
    int needed = 0;
    for (const ChartPanel &p : data.panels) {
        // At a line height of 22, a horizontal panel of 30 categories needs 30 * 22 + 120 = 780
        // pixels. Panels side by side share the tallest one's height, while stacked ones add
        // theirs up.
        const int panel = p.horizontal ? int(p.categories.size()) * line + 120 : 260;
        needed = sideBySide ? std::max(needed, panel) : needed + panel;
    }
    m_charts->setMinimumHeight(heading->sizeHint().height() + needed);
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("chartScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    // The picture widens and grows with the window, but the minimum height set above still holds,
    // so a longer one scrolls.
    scroll->setWidgetResizable(true);
    scroll->setWidget(m_charts);
    layout->addWidget(scroll, 1);

    // With a single series there is no tick list and no box over it; both pointers stay null, and
    // the methods using them test for that.
    if (seriesCount > 1) {
        auto *side = new QVBoxLayout;
        m_allSeries = new QCheckBox(QStringLiteral("Tümü"), this);
        m_allSeries->setObjectName(QStringLiteral("chartAllSeries"));
        side->addWidget(m_allSeries);
        m_seriesList = new QListWidget(this);
        m_seriesList->setObjectName(QStringLiteral("chartSeriesList"));
        m_seriesList->setMaximumWidth(230);
        const QList<ChartSeries> &series = data.panels.constFirst().series;
        for (int s = 0; s < series.size(); ++s) {
            auto *item = new QListWidgetItem(swatch(seriesColor(s)), series[s].name, m_seriesList);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            // The items get their ticks before itemChanged is connected, so filling the list does
            // not run setSeriesShown().
            item->setCheckState(m_shown.value(s) ? Qt::Checked : Qt::Unchecked);
        }
        side->addWidget(m_seriesList, 1);
        layout->addLayout(side);
        syncAllSeriesBox();
        connect(m_seriesList, &QListWidget::itemChanged, this, guarded(this, [this](QListWidgetItem *item) {
                    setSeriesShown(m_seriesList->row(item), item->checkState() == Qt::Checked);
                }));
        // A click on the partly ticked box ticks all; on a full one, none.
        connect(m_allSeries, &QCheckBox::clicked, this, guarded(this, [this] {
                    // The choice is read from m_shown and not from the box, whose own state the
                    // click has already changed.
                    const bool all = !std::all_of(m_shown.cbegin(), m_shown.cend(), [](bool b) { return b; });
                    for (int s = 0; s < m_shown.size(); ++s)
                        setSeriesShown(s, all);
                    syncAllSeriesBox();
                }));
    }
    // The charts hold every bar after makeView(); this first pass removes the unticked ones and
    // gives each value axis its range.
    for (int p = 0; p < m_views.size(); ++p)
        showTickedSeries(p);

    // Roomy on a desktop screen, and never larger than the screen.
    QSize size(1500, 950);
    // On an available area of 1366 x 728 the limit is 1229 x 655. The minimum of 640 x 420 is
    // applied last and so wins on a very small screen.
    if (const QScreen *s = screen())
        size = size.boundedTo(s->availableGeometry().size() * 0.9);
    resize(size.expandedTo(QSize(640, 420)));
}

void ChartWindow::setSeriesShown(int series, bool shown)
{
    // An unchanged state returns at once, which spares refilling every chart.
    if (series < 0 || series >= m_shown.size() || m_shown[series] == shown)
        return;
    m_shown[series] = shown;
    if (m_seriesList) {
        // Ticking the item would otherwise emit itemChanged and call this method again from within
        // itself.
        const QSignalBlocker quiet(m_seriesList);
        m_seriesList->item(series)->setCheckState(shown ? Qt::Checked : Qt::Unchecked);
    }
    syncAllSeriesBox();
    for (int p = 0; p < m_views.size(); ++p)
        showTickedSeries(p);
}

// Three of five ticked gives the partial state. The box takes a third state only while the ticks
// are mixed, so from a full or empty box a click moves between two states. Setting the state does
// not emit clicked, so this cannot set off the handler that ticks all or none.
void ChartWindow::syncAllSeriesBox()
{
    if (!m_allSeries)
        return;
    const auto ticked = std::count(m_shown.cbegin(), m_shown.cend(), true);
    m_allSeries->setTristate(ticked > 0 && ticked < m_shown.size());
    m_allSeries->setCheckState(ticked == 0 ? Qt::Unchecked : ticked == m_shown.size() ? Qt::Checked : Qt::PartiallyChecked);
}

// Empties the panel's series and appends the ticked sets again in data order, so a series shown
// once more returns to its old place. It relies on makeView() having put exactly one bar series in
// the chart.
void ChartWindow::showTickedSeries(int panel)
{
    QChart *chart = m_views[panel]->chart();
    auto *series = static_cast<QAbstractBarSeries *>(chart->series().constFirst());
    for (QBarSet *set : series->barSets()) {
        // take() releases the set without deleting it. With the window as parent, a hidden set
        // stays alive for m_sets and is destroyed with the window at the latest.
        series->take(set);
        set->setParent(this);
    }
    double top = 0;
    int shown = 0;
    const QList<QBarSet *> &sets = m_sets[panel];
    for (int s = 0; s < sets.size(); ++s) {
        if (!m_shown.value(s, true))
            continue;
        series->append(sets[s]);
        ++shown;
        // Only visible sets count towards the top. With none shown it stays 0, for which
        // valueTicks() returns its default range of 0 to 1.
        for (int i = 0; i < sets[s]->count(); ++i)
            top = std::max(top, sets[s]->at(i));
    }
    // The legend names the bars in the saved picture too, where the tick list is not: under
    // the chart for a handful, down its right side as a list for more.
    chart->legend()->setVisible(sets.size() > 1 && shown > 0);
    // Eight shown series still go below the chart; the ninth moves the legend to the right.
    chart->legend()->setAlignment(shown > 8 ? Qt::AlignRight : Qt::AlignBottom);
    // The value axis follows the bars that show.
    m_top[panel] = top;
    // Must follow the update of m_top, which the fit reads.
    fitValueAxis(panel);
}

// Rounds the step up to 1, 2, 2.5, 5 or 10 times a power of ten and ends the axis on a whole step.
// For top 1234 and 5 intervals: raw is 246.8, magnitude 100, step 250, and 5 steps reach 1250 with
// no decimals.
ChartWindow::ValueTicks ChartWindow::valueTicks(double top, int intervals, int decimals)
{
    intervals = std::max(intervals, 1);
    // Written as a negation so that NaN is caught too; log10 below needs a positive value.
    if (!(top > 0))
        return {};
    const double raw = top / intervals;
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    // Stays in force when no smaller multiple suffices: a raw step of 700 becomes 1000.
    double step = 10 * magnitude;
    for (double m : {1.0, 2.0, 2.5, 5.0})
        if (raw <= m * magnitude * (1 + 1e-9)) {
            step = m * magnitude;
            break;
        }
    if (decimals == 0)
        step = std::max(step, 1.0); // a count has no fractions
    ValueTicks t;
    // The small deduction keeps rounding noise from adding an empty step: 1000 at step 250 gives
    // 4, not 5.
    t.intervals = std::max(1, int(std::ceil(top / step - 1e-9)));
    t.max = t.intervals * step;
    // As many decimals as the step needs: 2,5 shows one, 250 none.
    for (t.decimals = 0; t.decimals < 2; ++t.decimals) {
        // Stops at the first count of places that makes the step whole: 2.5 fails at 0 and becomes
        // 25 at 1. Two is the limit.
        const double scaled = step * std::pow(10.0, t.decimals);
        if (std::abs(scaled - std::round(scaled)) < 1e-6)
            break;
    }
    return t;
}

// Runs after each change of the ticks and each resize of the view, and needs m_top to be current
// for the panel.
void ChartWindow::fitValueAxis(int panel)
{
    QChartView *view = m_views[panel];
    QValueAxis *axis = valueAxisOf(view->chart());
    if (!axis)
        return;
    const ChartPanel &p = m_data.panels[panel];
    const double top = m_top.value(panel);
    // As many steps as their labels have room for, side by side without touching. The room
    // is reckoned from the view, not from the plot: the plot changes with the labels, and
    // following it could swing between two step counts for ever.
    const QFontMetrics metrics(axis->labelsFont());
    int intervals;
    if (p.horizontal) {
        int names = 0;
        for (const QString &name : p.categories)
            names = std::max(names, metrics.horizontalAdvance(name));
        // Asking for a single step gives a generous maximum, whose label serves as the width to
        // reserve: for 1234 that is 2000.
        const ValueTicks widest = valueTicks(top, 1, p.decimals);
        const int label = metrics.horizontalAdvance(formats::number(widest.max, widest.decimals))
                          + metrics.horizontalAdvance(QStringLiteral("0000"));
        // A view 900 wide with names of 150 and labels of 80 gets (900 - 150 - 90) / 80 = 8 steps.
        // A narrow view can give zero or less, which the clamp below raises to 1.
        intervals = (view->width() - names - 90) / std::max(label, 1);
    } else {
        intervals = int((view->height() - 150) / (metrics.height() * 2.5));
    }
    const ValueTicks t = valueTicks(top, std::clamp(intervals, 1, 10), p.decimals);
    axis->setRange(0, t.max);
    // Ticks include both ends of the axis, hence one more than the steps between them.
    axis->setTickCount(t.intervals + 1);
    axis->setMinorTickCount(0);
    // Only %1 is replaced: one decimal gives "%.1f".
    axis->setLabelFormat(QStringLiteral("%.%1f").arg(t.decimals));
}

// Only looks on: the event goes to the base class and from there to the view. The view already has
// its new size when the resize event arrives, so the fit can read it.
bool ChartWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize)
        for (int panel = 0; panel < m_views.size(); ++panel)
            if (m_views[panel] == watched)
                fitValueAxis(panel);
    return QDialog::eventFilter(watched, event);
}

QColor ChartWindow::seriesColor(int index)
{
    // Twelve that tell apart at a glance, then hues a golden angle apart in three shades.
    static const QRgb fixed[] = {0x1f77b4, 0xff7f0e, 0x2ca02c, 0xd62728, 0x9467bd, 0x8c564b,
                                 0xe377c2, 0x00796b, 0xbcbd22, 0x17becf, 0x393b79, 0xad494a};
    constexpr int fixedCount = int(std::size(fixed));
    // Index 12 is the first computed colour, with hue 20; index 13 gets 157.508 and the second
    // shade. The result depends on the index alone, so list swatches and bars agree.
    if (index >= 0 && index < fixedCount)
        return QColor(fixed[index]);
    const int n = std::max(index, 0) - fixedCount;
    const double hue = std::fmod(20.0 + n * 137.508, 360.0) / 360.0;
    static const double saturation[] = {0.75, 0.55, 0.9};
    static const double value[] = {0.85, 0.6, 0.7};
    return QColor::fromHsvF(float(hue), float(saturation[n % 3]), float(value[n % 3]));
}

// Must be called once per panel in ascending order, because the lists it appends to are later read
// by panel number.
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
    QList<QBarSet *> sets;
    for (int s = 0; s < panel.series.size(); ++s) {
        auto *set = new QBarSet(panel.series[s].name);
        // A lone series takes its colour from the panel, so that neighbouring panels differ;
        // otherwise every chart would use the first colour.
        const QColor color = seriesColor(panel.series.size() == 1 ? index : s);
        set->setColor(color);
        set->setBorderColor(color.darker(130));
        QList<double> v = panel.series[s].values;
        // A horizontal chart counts its categories from the bottom. Values and names must be
        // reversed together, and hoverText() turns the index back.
        if (panel.horizontal)
            std::reverse(v.begin(), v.end()); // the first category at the top
        set->append(v);
        series->append(set);
        sets << set;
        // Captures numbers and looks the panel up in m_data at hover time, so no reference to a
        // local is kept.
        connect(set, &QBarSet::hovered, this, [this, index, s](bool on, int category) {
            if (on)
                QToolTip::showText(QCursor::pos(), hoverText(m_data.panels[index], s, category));
            else
                QToolTip::hideText();
        });
    }
    // A month's group of bars fills most of its column; a lone bar a little less.
    series->setBarWidth(panel.series.size() == 1 ? 0.7 : 0.85);
    chart->addSeries(series);
    m_sets << sets;
    m_top << 0.0;

    auto *categories = new QBarCategoryAxis();
    QStringList names = panel.categories;
    if (panel.horizontal)
        std::reverse(names.begin(), names.end()); // the first category at the top
    categories->append(names);
    // Each name has a line of its own (the window sees to the height); cutting it to fit
    // would leave only "…".
    if (panel.horizontal)
        categories->setTruncateLabels(false);
    auto *values = new QValueAxis();
    chart->addAxis(categories, panel.horizontal ? Qt::AlignLeft : Qt::AlignBottom);
    chart->addAxis(values, panel.horizontal ? Qt::AlignBottom : Qt::AlignLeft);
    // Qt attaches an axis only when the series and the axis both belong to the chart already, so
    // this comes after addSeries() and addAxis().
    series->attachAxis(categories);
    series->attachAxis(values);

    auto *view = new QChartView(chart, m_charts);
    view->setObjectName(QStringLiteral("chartView%1").arg(index + 1));
    view->setRenderHint(QPainter::Antialiasing);
    view->installEventFilter(this); // the value axis's steps follow the view's size
    m_views << view;
    return view;
}

// `category` is the bar's position in the chart. With five horizontal categories, position 0 is
// the bottom bar and maps to 5 - 1 - 0 = 4, the last category. Numbers out of range give an empty
// text.
QString ChartWindow::hoverText(const ChartPanel &panel, int series, int category)
{
    if (series < 0 || series >= panel.series.size())
        return {};
    const ChartSeries &s = panel.series[series];
    // A horizontal chart lists its categories bottom-up.
    const int c = panel.horizontal ? int(panel.categories.size()) - 1 - category : category;
    if (c < 0 || c >= s.values.size())
        return {};
    const QString value = formats::number(s.values[c], panel.decimals);
    // With one series its name is left out: the category stands alone, or with the panel's title
    // where there is one.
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

// The menu belongs to `parent`, while its action runs on this window. The caller shows it and
// decides when it goes.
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
    // popup() returns while the menu is still open, so the menu lives on the heap and deletes
    // itself on closing instead of piling up under the window.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
    event->accept();
}

// Grabs the whole charts widget, including what is scrolled out of sight; the tick list lies
// outside it and is left out. False means the image could not be written.
bool ChartWindow::savePng(const QString &path) const
{
    return m_charts->grab().save(path, "PNG");
}

void ChartWindow::savePngWithDialog()
{
    savedialog::Request r;
    r.objectName = QStringLiteral("pngSaveDialog");
    r.kind = QStringLiteral("png");
    r.filter = QStringLiteral("PNG Resmi (*.png)");
    r.defaultSuffix = QStringLiteral("png");
    r.suggestedName = m_data.caption + QStringLiteral(".png");
    r.writtenName = [](const QString &path) { return tableprint::withExtension(path, QStringLiteral("png")); };
    const QString path = savedialog::ask(this, r);
    // An empty path ends the command without a message.
    if (path.isEmpty())
        return;
    // The failure travels as an exception to the guarded menu action that called this.
    // toStdString() encodes the text as UTF-8.
    if (!savePng(path))
        throw std::runtime_error(QStringLiteral("Resim kaydedilemedi: %1").arg(path).toStdString());
}
