#pragma once

#include <QAbstractTableModel>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "widgets/columns/gridcolumn.h"
#include "widgets/grid/gridfilter.h"

// The rows a grid shows: its own vector of source rows, sorted and filtered, over any
// table-shaped model. Sort and filter keys are computed once per column and kept up to
// date as the source changes, so a million rows sort in about a second and filter at a
// keystroke. Columns are the grid's columns (by GridColumn::index()), not the source's.
class GridModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    struct SortKey
    {
        int column;
        Qt::SortOrder order;
        bool operator==(const SortKey &) const = default;
    };

    explicit GridModel(QObject *parent = nullptr);
    ~GridModel() override;

    void setSourceModel(QAbstractItemModel *model);
    QAbstractItemModel *sourceModel() const { return m_source; }
    void setColumns(const QList<GridColumn *> &columns);
    void setEditable(bool on) { m_editable = on; }
    bool isEditable() const { return m_editable; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    // What the views ask when they reach the last row. While the source's current row went in
    // beyond the rows it read (a new row in key order, placed last), rows fetched would go in
    // between that row and the rows above it and push it out of sight: a view showing it asks
    // for nothing, and the rows come when the user scrolls to the end (fetchOnScroll()).
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;
    // The user scrolled to the end: more rows, whichever row is current.
    void fetchOnScroll();
    // The last rows, placed beyond the rows the source read: fetched rows go in before them.
    int rowsBeyondRead() const;

    int sourceRow(int viewRow) const;
    int viewRow(int sourceRow) const; // -1 when filtered out or absent
    // Between the source's rowsAboutToBeRemoved and rowsRemoved: the source row numbers
    // after the removed rows are still the old ones.
    bool isShiftingRows() const { return m_shifting; }
    QString displayText(int viewRow, int column) const;
    QVariant rawValue(int viewRow, int column) const;

    // Every feature that needs all rows calls this; returns whether rows were added.
    bool fetchAll();
    // Every source row is in, so footers are exact. Footers alone do not hold the rows back:
    // the rest arrive from the event loop in slices of a few milliseconds, while the rows
    // already in show and the window takes input (sorting and filtering still fetch at once).
    bool isComplete() const;
    // The footers' totals are final: every row is in, or a provider gives them.
    bool summariesExact() const { return isComplete() || (m_summaryProvider && m_filters.empty()); }

    void setSort(const QList<SortKey> &keys);
    QList<SortKey> sort() const { return m_sort; }
    using QAbstractTableModel::sort; // the view's sort(column, order), not hidden by the above

    void setFilter(int column, const std::optional<FilterCondition> &condition);
    std::optional<FilterCondition> filter(int column) const;
    void clearFilters();
    bool hasFilters() const { return !m_filters.empty(); }

    // The distinct displayed texts of a column over all rows, in Turkish order, empty
    // text left out.
    QStringList distinctTexts(int column);

    // Count or sum over the rows that pass the filter; invalid when the column has none.
    QVariant summaryValue(int column);

    // Footer values known elsewhere (counted by the database, say), so that footers need no
    // rows fetched. Asked for a column's summary while no filter narrows the rows (a filter
    // fetches every row and counts them as usual); an invalid answer leaves the cell empty.
    // The provider calls refreshSummaries() when its answers change other than through the
    // rows.
    using SummaryProvider = std::function<QVariant(const GridColumn *column)>;
    void setSummaryProvider(SummaryProvider provider);
    void refreshSummaries();

    // The first view row at or after `from` (wrapping) whose displayed text in `column`
    // begins with `prefix`, case folded; -1 when none.
    int findPrefix(int column, const QString &prefix, int from);

    // The row the record selector points at.
    void setIndicatorRow(int viewRow);

    // A column's display format changed: its cached texts are stale.
    void columnFormatChanged(int column);

signals:
    void summariesChanged();
    // Rows went on arriving for the footers: how many are in; complete tells whether that is all.
    void completionProgress(int rows, bool complete);
    // Source rows first..last are about to go, before the views hear of it.
    void sourceRowsAboutToBeRemoved(int first, int last);
    // Source rows were inserted or removed: row numbers after them moved.
    void sourceRowsShifted();
    void sortChanged();
    void filterChanged();

private:
    struct ColumnCache;
    ColumnCache &cache(int column);
    void dropCaches();
    void updateCachedRows(int column, int first, int last, bool replace);
    const std::vector<double> &values(int column);
    void updateValues(int column, int first, int last);
    bool lessRow(int a, int b) const;
    bool passes(int sourceRow) const;
    void prepareFilterPasses();
    void rebuildOrder();
    void rebuildVisible();
    bool needsAllRows() const;
    bool hasSummaries() const;
    void scheduleCompletion();
    void completeSlice();
    void flushHeld();
    int insertPos(const std::vector<int> &rows, int sourceRow) const;
    std::vector<int> gridColumnsOf(int firstSource, int lastSource) const;
    void placeRows(const std::vector<int> &sourceRows);

    void onSourceDataChanged(const QModelIndex &tl, const QModelIndex &br);
    void onSourceRowsInserted(const QModelIndex &parent, int first, int last);
    void onSourceRowsAboutToBeRemoved(const QModelIndex &parent, int first, int last);
    void onSourceRowsRemoved(const QModelIndex &parent, int first, int last);
    void onSourceReset();

    QPointer<QAbstractItemModel> m_source;
    QList<QMetaObject::Connection> m_connections;
    QList<GridColumn *> m_columns;
    std::vector<int> m_order;   // every source row, sorted
    std::vector<int> m_visible; // the rows that pass the filter, in order
    std::vector<ColumnCache *> m_caches;
    QList<SortKey> m_sort;
    std::map<int, FilterCondition> m_filters;
    int m_sourceRows = 0;
    int m_suspended = 0;
    bool m_stale = false;
    bool m_resetPending = false;
    bool m_editable = false;
    bool m_completionQueued = false;
    // Rows fetched in the background are told to the views now and then, not chunk by chunk:
    // every change of the row count lays the views out and repaints them.
    bool m_holding = false;
    int m_held = 0; // rows at the end of m_visible the views have not been told of
    QElapsedTimer m_lastAnnounced;
    // While held rows are told, and between the source's rowsAboutToBeRemoved and rowsRemoved.
    bool m_fetchBlocked = false;
    bool m_shifting = false;
    bool m_completionStopped = false; // a fetch that brought nothing: the source has said why
    int m_indicatorRow = -1; // a hint; the source row is what counts
    int m_indicatorSource = -1;
    mutable std::map<int, QVariant> m_summaries;
    SummaryProvider m_summaryProvider;
};
