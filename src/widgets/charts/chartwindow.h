#pragma once
// A window of bar charts drawn from a table: each panel a chart of its own (categories along
// one axis, a bar per series in each), values shown on hover, and the whole picture saved as
// PNG from the window's context menu.

#include <QColor>
#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class GridColumn;
class GridView;
class PivotTable;
class QBarSet;
class QChartView;
class QCheckBox;
class QListWidget;
class QMenu;

struct ChartSeries
{
    QString name;
    QList<double> values; // one per category
};

struct ChartPanel
{
    QString title{};
    QStringList categories{};
    QList<ChartSeries> series{};
    int decimals = 0;        // of the values on hover and on the axis
    bool horizontal = false; // categories down the left, for long names
};

struct ChartData
{
    QString caption{};  // the window's caption and the picture's title
    QString subtitle{}; // the listed range or year
    QList<ChartPanel> panels{};
    QList<int> ticked{}; // the series ticked at first; every one when empty
};

namespace chartdata {

// One series per shown row that `include` accepts (by view row), named by the row's text in
// `label`, over the given columns, whose captions are the categories. An empty value counts
// as 0.
ChartPanel rowsAsSeries(GridView *view, GridColumn *label, const QList<GridColumn *> &values,
                        const std::function<bool(int viewRow)> &include);

// A panel per data field of a pivot: the outer row field's values down the side (the
// categories, in the pivot's order), each with its sum over every column value.
QList<ChartPanel> outerRowTotals(const PivotTable &table);
// A panel per data field of a pivot: the outer column field's values along the axis (the
// categories, in the pivot's order, such as months in calendar order), a series per outer
// row value with its sums under each.
QList<ChartPanel> outerColumnsByRow(const PivotTable &table);

// The decimals a column shows its numbers with: its quantity definition's, its pattern's,
// or its own; 2 when it shows as many as a value needs.
int decimalsOf(const GridColumn *column);

} // namespace chartdata

class ChartWindow : public QDialog
{
    Q_OBJECT
public:
    explicit ChartWindow(const ChartData &data, QWidget *parent = nullptr);

    const ChartData &data() const { return m_data; }
    QList<QChartView *> chartViews() const { return m_views; }

    // "Ahmet Yılmaz — Mart: 1.234,50" for a bar.
    static QString hoverText(const ChartPanel &panel, int series, int category);
    static QString savePngText(); // "PNG olarak kaydet..."
    static QString menuText();    // "Grafik", the command that opens a chart window

    // The context menu as it shows; it holds "PNG olarak kaydet...".
    QMenu *makeContextMenu(QWidget *parent);
    // Every panel as one picture.
    bool savePng(const QString &path) const;

    // With several series (a year report's crew chiefs) a tick list beside the charts shows
    // and hides each; those in the data's `ticked` (all when it names none) are ticked at
    // first. "Tümü" above the list ticks every one or none.
    QListWidget *seriesList() const { return m_seriesList; }
    QCheckBox *allSeriesBox() const { return m_allSeries; }
    void setSeriesShown(int series, bool shown);
    bool isSeriesShown(int series) const { return m_shown.value(series, false); }

    // The colour of the n-th series' bars (or of the n-th panel's, when it has one series):
    // distinct and never pale, however many there are.
    static QColor seriesColor(int index);
    // The value axis of a panel that reaches up to `top` with room for at most `intervals`
    // labelled steps: its maximum, the number of steps and the decimals its labels need.
    struct ValueTicks
    {
        double max = 1;
        int intervals = 1;
        int decimals = 0;
    };
    static ValueTicks valueTicks(double top, int intervals, int decimals);

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QChartView *makeView(int panel);
    void showTickedSeries(int panel);
    void fitValueAxis(int panel);
    void syncAllSeriesBox();
    void savePngWithDialog();

    ChartData m_data;
    QList<QChartView *> m_views;
    QList<QList<QBarSet *>> m_sets; // per panel, every series' bars, shown or not
    QList<double> m_top;            // per panel, the highest bar that shows
    QList<bool> m_shown;            // per series
    QWidget *m_charts;
    QListWidget *m_seriesList = nullptr;
    QCheckBox *m_allSeries = nullptr;
};
