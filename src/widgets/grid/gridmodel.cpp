/*
 * Shows a source model through two lists of source row numbers: m_order holds every source row in
 * sort order, and m_visible those that also pass the filters, so a view row is simply an index
 * into m_visible. Source signals end in the onSource handlers, which bring the column caches, then
 * the order, then the visible rows up to date and tell the views between Qt's begin and end calls.
 * While m_suspended is non-zero those handlers mostly just set m_stale, so that a bulk fetch is
 * followed by one rebuild. Rows counted by m_held already stand at the end of m_visible but stay
 * outside rowCount() and row lookups.
 */
#include "widgets/grid/gridmodel.h"
#include "widgets/grid/gridcolumncache.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <utility>

#include "data/datasetmodel.h"
#include "widgets/base/sourcemodel.h"

namespace {

// Beyond this many changed rows one re-sort and reset is cheaper than moving rows one by one.
constexpr int kRowByRowLimit = 32;

const QString kIndicator = QStringLiteral("▶");

} // namespace

GridModel::GridModel(QObject *parent) : QAbstractTableModel(parent) {}

GridModel::~GridModel()
{
    // The caches are owned through raw pointers; a null entry is a column without a cache, which
    // delete accepts. The columns in m_columns are not deleted here.
    for (auto *c : m_caches)
        delete c;
}

void GridModel::setSourceModel(QAbstractItemModel *model)
{
    beginResetModel();
    // The old connections go first, so that a signal from the previous source cannot change rows
    // that now describe the new one.
    for (const auto &c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_source = model;
    if (m_source) {
        auto *s = m_source.data();
        m_connections << connect(s, &QObject::destroyed, this,
                                 [this] {
                                     // By the time destroyed() is emitted the QPointer m_source
                                     // already reads null, so onSourceReset() counts zero rows and
                                     // leaves an empty grid.
                                     beginResetModel();
                                     onSourceReset();
                                     endResetModel();
                                 })
                      << connect(s, &QAbstractItemModel::dataChanged, this,
                                 &GridModel::onSourceDataChanged)
                      << connect(s, &QAbstractItemModel::rowsInserted, this,
                                 &GridModel::onSourceRowsInserted)
                      << connect(s, &QAbstractItemModel::rowsAboutToBeRemoved, this,
                                 &GridModel::onSourceRowsAboutToBeRemoved)
                      << connect(s, &QAbstractItemModel::rowsRemoved, this,
                                 &GridModel::onSourceRowsRemoved)
                      << connect(s, &QAbstractItemModel::modelAboutToBeReset, this,
                                 [this] {
                                     // A suspended reset skips both halves, here and in the
                                     // modelReset handler, so begin and end stay paired.
                                     if (!m_suspended)
                                         beginResetModel();
                                 })
                      << connect(s, &QAbstractItemModel::modelReset, this,
                                 [this] {
                                     if (m_suspended) {
                                         m_stale = true;
                                         return;
                                     }
                                     onSourceReset();
                                     // The views hearing of it clamp their scroll bars to the
                                     // fewer rows, which reads as "scrolled to the end", before
                                     // a re-read dataset has placed its current row again: no
                                     // fetch is asked for then.
                                     const bool blocked = std::exchange(m_fetchBlocked, true);
                                     endResetModel();
                                     m_fetchBlocked = blocked;
                                 })
                      << connect(s, &QAbstractItemModel::layoutAboutToBeChanged, this,
                                 [this] {
                                     // A layout change may renumber every source row, which makes
                                     // the cached keys and both row lists useless, so it is
                                     // handled as a full reset.
                                     if (!m_suspended)
                                         beginResetModel();
                                 })
                      << connect(s, &QAbstractItemModel::layoutChanged, this, [this] {
                             if (m_suspended) {
                                 m_stale = true;
                                 return;
                             }
                             onSourceReset();
                             endResetModel();
                         });
    }
    // Runs for a null model too: the row count is then 0 and both lists come out empty.
    onSourceReset();
    endResetModel();
}

void GridModel::setColumns(const QList<GridColumn *> &columns)
{
    beginResetModel();
    m_columns = columns;
    // Caches, sort keys and filters are all addressed by column position, which means another
    // column once the list changes. They must go before onSourceReset(), whose rebuild would
    // otherwise look up old positions in the new list.
    dropCaches();
    m_sort.clear();
    m_filters.clear();
    onSourceReset();
    endResetModel();
}

int GridModel::rowCount(const QModelIndex &parent) const
{
    // Held rows are left out until the views are told of them; counting them earlier would make
    // the row count grow without a beginInsertRows().
    return parent.isValid() ? 0 : int(m_visible.size()) - m_held;
}

int GridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant GridModel::rawValue(int viewRow, int column) const
{
    // The bound is rowCount(), not m_visible.size(), so a held row gives an invalid value. The
    // value is read from the source on each call, not from the column cache.
    if (!m_source || viewRow < 0 || viewRow >= rowCount() || column < 0
        || column >= m_columns.size())
        return QVariant();
    return m_source->index(m_visible[viewRow], m_columns[column]->sourceColumn())
        .data(Qt::EditRole);
}

QString GridModel::displayText(int viewRow, int column) const
{
    // Only the column is checked here, because it is used to pick the formatter; a bad row makes
    // rawValue() return an invalid QVariant, which is then formatted.
    if (column < 0 || column >= m_columns.size())
        return QString();
    return m_columns[column]->displayText(rawValue(viewRow, column));
}

QVariant GridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return displayText(index.row(), index.column());
    case Qt::EditRole:
        return rawValue(index.row(), index.column());
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(m_columns[index.column()]->alignment());
    case Qt::DecorationRole:
        if (m_columns[index.column()]->kind() == ColumnKind::Image)
            return m_columns[index.column()]->icon();
        return QVariant();
    default:
        return QVariant();
    }
}

bool GridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!m_source || !index.isValid() || role != Qt::EditRole)
        return false;
    // The edit goes straight to the source. Caches, sort position and filter result are not
    // touched here: they follow when the source emits dataChanged.
    const QModelIndex src =
        m_source->index(m_visible[index.row()], m_columns[index.column()]->sourceColumn());
    return m_source->setData(src, value, Qt::EditRole);
}

Qt::ItemFlags GridModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Both the grid and the column must allow editing; either one alone keeps the cell read-only.
    if (m_editable && m_columns[index.column()]->isEditable())
        f |= Qt::ItemIsEditable;
    return f;
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal) {
        if (section < 0 || section >= m_columns.size())
            return QVariant();
        if (role == Qt::DisplayRole)
            return m_columns[section]->caption();
        return QVariant();
    }
    // The test for m_indicatorSource >= 0 is needed because sourceRow() gives -1 for a section out
    // of range, which would equal an unset indicator.
    if (role == Qt::DisplayRole)
        return m_indicatorSource >= 0 && sourceRow(section) == m_indicatorSource ? kIndicator
                                                                              : QString();
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
    return QVariant();
}

void GridModel::setIndicatorRow(int viewRow)
{
    int old = m_indicatorRow;
    // The remembered view row is only a hint and is checked against the source row it stood for.
    // With the indicator on source row 40 at view row 5, a row shown above it moves it to 6:
    // m_visible[5] is no longer 40, so the row is searched for.
    if (old < 0 || old >= rowCount() || m_visible[old] != m_indicatorSource)
        old = m_indicatorSource >= 0 ? this->viewRow(m_indicatorSource) : -1;
    // Both fields are set before any signal goes out, because headerData() reads m_indicatorSource
    // when a view repaints the old and the new header cell.
    m_indicatorRow = viewRow;
    m_indicatorSource = sourceRow(viewRow);
    if (old == viewRow)
        return;
    if (old >= 0)
        emit headerDataChanged(Qt::Vertical, old, old);
    if (viewRow >= 0 && viewRow < rowCount())
        emit headerDataChanged(Qt::Vertical, viewRow, viewRow);
}

bool GridModel::canFetchMore(const QModelIndex &parent) const
{
    if (parent.isValid() || !m_source || m_fetchBlocked)
        return false;
    // Held rows are already read, so there is more to show even when the source itself has nothing
    // left.
    if (m_held > 0)
        return true;
    // The cast gives null for a source that is not a DatasetModel; then only the source's own
    // canFetchMore() decides.
    const auto *rows = qobject_cast<const DatasetModel *>(m_source.data());
    return m_source->canFetchMore(QModelIndex()) && !(rows && rows->currentBeyondRowsRead());
}

int GridModel::rowsBeyondRead() const
{
    const auto *rows = qobject_cast<const DatasetModel *>(m_source.data());
    if (!rows || needsAllRows() || m_held > 0)
        return 0;
    // The source's count also covers rows the views may not show, so it is capped at the number of
    // shown rows.
    return std::min(rows->rowsBeyondRead(), rowCount());
}

void GridModel::fetchOnScroll()
{
    // Unlike canFetchMore(), this does not ask currentBeyondRowsRead(), so an explicit scroll to
    // the end fetches even when the current row lies beyond the rows read.
    if (m_source && !m_fetchBlocked && (m_held > 0 || m_source->canFetchMore(QModelIndex())))
        fetchMore(QModelIndex());
}

void GridModel::fetchMore(const QModelIndex &parent)
{
    // A view that fetches while it hears of a change would nest a second change in it.
    if (parent.isValid() || !m_source || m_fetchBlocked)
        return;
    // Held rows are released first, and the source is asked for more only by a later call.
    if (m_held > 0)
        flushHeld();
    else
        m_source->fetchMore(QModelIndex());
}

int GridModel::sourceRow(int viewRow) const
{
    return viewRow >= 0 && viewRow < rowCount() ? m_visible[viewRow] : -1;
}

int GridModel::viewRow(int sourceRow) const
{
    // A linear search that stops before the held tail, so a held row counts as absent. The cost
    // grows with the number of shown rows, which is why callers avoid it for large ranges.
    const auto end = m_visible.end() - m_held;
    const auto it = std::find(m_visible.begin(), end, sourceRow);
    return it == end ? -1 : int(it - m_visible.begin());
}

bool GridModel::lessRow(int a, int b) const
{
    // Compares key by key and falls back to the source row, so two different rows never compare
    // equal. Each sorted column must already have its cache, with ranks for a textual one. For
    // values 5, empty (NaN), 5 in rows 0, 1, 2 the ascending order is 1, 0, 2 and the descending
    // one 0, 2, 1.
    for (const SortKey &k : m_sort) {
        const ColumnCache &c = *m_caches[k.column];
        double ka, kb;
        if (m_columns[k.column]->isTextual()) {
            ka = c.rank[c.id[a]];
            kb = c.rank[c.id[b]];
        } else {
            ka = c.values[a];
            kb = c.values[b];
            // NaN compares false with everything, which would break the strict ordering that
            // std::sort and lower_bound rely on. As minus infinity it comes first when ascending
            // and last when descending.
            if (std::isnan(ka))
                ka = -std::numeric_limits<double>::infinity();
            if (std::isnan(kb))
                kb = -std::numeric_limits<double>::infinity();
        }
        if (ka != kb)
            return k.order == Qt::AscendingOrder ? ka < kb : ka > kb;
    }
    // Ties stay in ascending source order even under a descending key.
    return a < b;
}

bool GridModel::passes(int sourceRow) const
{
    // A row must pass every filter, and with none it passes. The verdict is stored per distinct
    // text and found through the row's text id, so no condition is evaluated here;
    // prepareFilterPasses() must have run before.
    for (const auto &[column, cond] : m_filters) {
        const ColumnCache &c = *m_caches[column];
        if (!c.pass[c.id[sourceRow]])
            return false;
    }
    return true;
}

void GridModel::prepareFilterPasses()
{
    for (const auto &[column, cond] : m_filters) {
        ColumnCache &c = cache(column);
        // The verdicts are worked out again only when the condition differs or the filtered flag
        // was cleared, so calling this before every placement costs little.
        if (!c.filtered || !(c.condition == cond))
            c.setFilter(cond);
    }
}

void GridModel::rebuildOrder()
{
    m_order.resize(m_sourceRows);
    std::iota(m_order.begin(), m_order.end(), 0);
    if (m_sort.isEmpty())
        return;
    // All keys are prepared before the sort starts, because lessRow() is const and reads m_caches
    // directly without building anything.
    for (const SortKey &k : std::as_const(m_sort)) {
        ColumnCache &c = cache(k.column);
        if (m_columns[k.column]->isTextual())
            c.ensureRanked();
    }
    // The first key laid out flat keeps the sort within the cache; the others and the
    // source order break ties, which makes the order total and the sort stable.
    const SortKey first = m_sort.first();
    const ColumnCache &c = *m_caches[first.column];
    const bool text = m_columns[first.column]->isTextual();
    struct Entry
    {
        double key;
        int row;
    };
    std::vector<Entry> e(m_sourceRows);
    for (int r = 0; r < m_sourceRows; ++r) {
        double k = text ? double(c.rank[c.id[r]]) : c.values[r];
        if (std::isnan(k))
            k = -std::numeric_limits<double>::infinity();
        // Negating the key lets one ascending comparison serve both directions: 3 and 7 sorted
        // descending become -3 and -7, so 7 comes first. An empty value turns from minus to plus
        // infinity and lands last, just as in lessRow().
        e[r] = {first.order == Qt::AscendingOrder ? k : -k, r};
    }
    const bool more = m_sort.size() > 1;
    std::sort(e.begin(), e.end(), [&](const Entry &x, const Entry &y) {
        if (x.key != y.key)
            return x.key < y.key;
        return more ? lessRow(x.row, y.row) : x.row < y.row;
    });
    for (int i = 0; i < m_sourceRows; ++i)
        m_order[i] = e[i].row;
}

void GridModel::rebuildVisible()
{
    // m_order must be current, since its sequence is carried over into m_visible. No view is told
    // here: the caller brackets this with a reset or a layout change.
    prepareFilterPasses();
    m_summaries.clear();
    if (m_filters.empty()) {
        m_visible = m_order;
        return;
    }
    m_visible.clear();
    m_visible.reserve(m_order.size());
    for (int r : m_order)
        if (passes(r))
            m_visible.push_back(r);
}

int GridModel::insertPos(const std::vector<int> &rows, int sourceRow) const
{
    // The list must already be sorted by lessRow() and must not contain the row. As no two rows
    // tie, there is exactly one right place.
    return int(std::lower_bound(rows.begin(), rows.end(), sourceRow,
                                [this](int a, int b) { return lessRow(a, b); })
               - rows.begin());
}

std::vector<int> GridModel::gridColumnsOf(int firstSource, int lastSource) const
{
    // Several grid columns may show the same source column, and a source column may have none. The
    // result is ascending, which lets onSourceDataChanged() use its front and back as a range.
    std::vector<int> out;
    for (int i = 0; i < m_columns.size(); ++i) {
        const int sc = m_columns[i]->sourceColumn();
        if (sc >= firstSource && sc <= lastSource)
            out.push_back(i);
    }
    return out;
}

// Puts rows whose keys changed (or that are new) where the sort and the filter want them,
// telling the views row by row so that the current row and open editors follow.
void GridModel::placeRows(const std::vector<int> &sourceRows)
{
    prepareFilterPasses();
    // Indexed by source row, so m_sourceRows must already count newly inserted rows.
    std::vector<char> waiting(size_t(m_sourceRows), 0);
    for (int r : sourceRows)
        waiting[size_t(r)] = 1;
    // Without the changed rows the order is sorted: take them all out, then put each back.
    std::erase_if(m_order, [&](int r) { return waiting[size_t(r)] != 0; });
    // Each row goes into a list that is sorted at that moment and stays so, which is what the next
    // search needs.
    for (int r : sourceRows)
        m_order.insert(m_order.begin() + insertPos(m_order, r), r);

    // The shown rows move one at a time; a row's new place is sought among the rows already
    // in order, while the changed rows still waiting stand at their old places, out of order.
    for (int r : sourceRows) {
        // Cleared before the scan below, so that r is not taken for one of the rows still waiting.
        waiting[size_t(r)] = 0;
        int oldPos = -1;
        std::vector<int> others; // places of the rows still waiting, ascending
        for (size_t i = 0; i < m_visible.size(); ++i) {
            if (m_visible[i] == r)
                oldPos = int(i);
            else if (waiting[size_t(m_visible[i])])
                others.push_back(int(i));
        }
        const bool now = passes(r);
        // A row that fails the filter leaves the view if it was shown; one that was not shown
        // needs no signal.
        if (!now) {
            if (oldPos >= 0) {
                beginRemoveRows(QModelIndex(), oldPos, oldPos);
                m_visible.erase(m_visible.begin() + oldPos);
                endRemoveRows();
            }
            continue;
        }
        // Places below count in the list without r.
        if (oldPos >= 0)
            for (int &p : others)
                if (p > oldPos)
                    --p;
        const int size = int(m_visible.size()) - (oldPos >= 0 ? 1 : 0);
        const int inOrder = size - int(others.size());
        // Each waiting place at or before the result pushes it one further. With waiting places 1
        // and 3 the ordered rows stand at 0, 2, 4, so k = 1 gives 2 and k = 2 gives 4.
        auto placeOf = [&](int k) { // the k-th row in order, skipping the waiting ones
            int place = k;
            for (int p : others) {
                if (p > place)
                    break;
                ++place;
            }
            return place;
        };
        // Turns a place counted without r into an index of m_visible, which still contains r: with
        // oldPos 2, place 2 reads entry 3.
        auto rowAt = [&](int place) {
            return m_visible[size_t(oldPos >= 0 && place >= oldPos ? place + 1 : place)];
        };
        // The search sees only ordered rows. A waiting row has a changed key at an old place, and
        // comparing with it could send the search the wrong way.
        int lo = 0, hi = inOrder;
        while (lo < hi) {
            const int mid = lo + (hi - lo) / 2;
            if (lessRow(rowAt(placeOf(mid)), r))
                lo = mid + 1;
            else
                hi = mid;
        }
        // When r sorts after every ordered row it goes to the very end, behind any waiting rows,
        // which are placed in their own turn.
        const int newPos = lo < inOrder ? placeOf(lo) : size;
        if (oldPos < 0) {
            beginInsertRows(QModelIndex(), newPos, newPos);
            m_visible.insert(m_visible.begin() + newPos, r);
            endInsertRows();
        } else if (newPos != oldPos) {
            // Qt counts the destination in the list before the move, so moving down needs one
            // more: from 2 to a final place of 5 the destination is 6. The erase and insert below
            // use newPos itself, since r is out of the list by then.
            const int dest = newPos > oldPos ? newPos + 1 : newPos;
            beginMoveRows(QModelIndex(), oldPos, oldPos, QModelIndex(), dest);
            m_visible.erase(m_visible.begin() + oldPos);
            m_visible.insert(m_visible.begin() + newPos, r);
            endMoveRows();
        }
    }
}

void GridModel::onSourceDataChanged(const QModelIndex &tl, const QModelIndex &br)
{
    if (m_suspended) {
        m_stale = true;
        return;
    }
    // Held rows are released first because viewRow() does not find them, and placeRows() signals
    // positions that must match what the views count.
    flushHeld();
    if (!tl.isValid() || !br.isValid())
        return;
    const int first = tl.row(), last = br.row();
    const auto cols = gridColumnsOf(tl.column(), br.column());
    if (cols.empty())
        return;
    bool keyed = false;
    for (int col : cols) {
        // Only what has been cached is refreshed: a full cache with its texts, or the plain
        // numbers kept for a sum. A column with no cache has nothing to update.
        auto *c = size_t(col) < m_caches.size() ? m_caches[col] : nullptr;
        if (c && c->valid)
            updateCachedRows(col, first, last, true);
        else if (c && c->hasValues)
            updateValues(col, first, last);
        // A change in a sorted or filtered column can move, show or hide the row; in other columns
        // the row stays put and only needs a repaint.
        keyed = keyed || m_filters.count(col)
                || std::any_of(m_sort.begin(), m_sort.end(),
                               [col](const SortKey &k) { return k.column == col; });
    }
    m_summaries.clear();
    const int n = last - first + 1;
    if (keyed) {
        if (n > kRowByRowLimit) {
            // The reset makes the views read everything again, so no dataChanged follows on this
            // path.
            beginResetModel();
            rebuildOrder();
            rebuildVisible();
            endResetModel();
            emit summariesChanged();
            return;
        }
        std::vector<int> rows(n);
        std::iota(rows.begin(), rows.end(), first);
        placeRows(rows);
    }
    if (n <= kRowByRowLimit) {
        // Neighbouring source rows may be far apart in the view, so each gets its own signal,
        // looked up after placeRows() has settled its position. A filtered-out row gives -1 and is
        // skipped.
        for (int r = first; r <= last; ++r) {
            const int v = viewRow(r);
            if (v >= 0)
                emit dataChanged(index(v, cols.front()), index(v, cols.back()));
        }
    } else if (rowCount() > 0) {
        // One signal over all shown rows replaces a linear viewRow() search for each of many
        // changed rows.
        emit dataChanged(index(0, cols.front()), index(rowCount() - 1, cols.back()));
    }
    emit summariesChanged();
}

void GridModel::onSourceRowsInserted(const QModelIndex &parent, int first, int last)
{
    if (parent.isValid())
        return;
    if (m_suspended) {
        m_stale = true;
        return;
    }
    // Rows the background fetch appends to an unsorted, unfiltered grid wait for the next
    // announcement; anything else is told at once, after what was held.
    const bool hold = m_holding && m_sort.isEmpty() && m_filters.empty() && first == m_sourceRows;
    if (!hold)
        flushHeld();
    const int n = last - first + 1;
    // Both lists hold source row numbers, so those at or after the insertion must move along: with
    // two rows inserted at 3, row 3 becomes 5 and row 2 stays.
    if (first < m_sourceRows) { // rows fetched on demand come at the end and shift nothing
        for (int &r : m_order)
            if (r >= first)
                r += n;
        for (int &r : m_visible)
            if (r >= first)
                r += n;
    }
    if (m_indicatorSource >= first)
        m_indicatorSource += n;
    // Raised before placing the rows, because placeRows() sizes its table by this count.
    m_sourceRows += n;
    for (size_t col = 0; col < m_caches.size(); ++col) {
        auto *c = m_caches[col];
        if (c && c->valid) {
            // The zeros only make room, so that row numbers and cache entries line up again; the
            // update that follows fills them in. Textual columns keep no numeric values, hence the
            // separate test.
            c->id.insert(c->id.begin() + first, n, 0);
            if (!m_columns[int(col)]->isTextual())
                c->values.insert(c->values.begin() + first, n, 0.0);
            updateCachedRows(int(col), first, last, false);
        } else if (c && c->hasValues) {
            c->values.insert(c->values.begin() + first, n, 0.0);
            updateValues(int(col), first, last);
        }
    }
    m_summaries.clear();
    prepareFilterPasses();
    if (m_sort.isEmpty()) {
        // Unsorted, the order is the source's: the new rows are one block.
        m_order.insert(m_order.begin() + first, n, 0);
        std::iota(m_order.begin() + first, m_order.begin() + first + n, first);
        std::vector<int> block;
        for (int r = first; r <= last; ++r)
            if (passes(r))
                block.push_back(r);
        // m_visible and m_held grow by the same amount, so rowCount() does not change and no
        // signal is due yet.
        if (hold) {
            m_visible.insert(m_visible.end(), block.begin(), block.end());
            m_held += int(block.size());
            return;
        }
        if (!block.empty()) {
            // Without a sort m_visible is ascending and its later rows are already renumbered.
            // Rows 3 and 4 inserted among shown rows 0, 2, 3 meet the list 0, 2, 5, so they go in
            // at place 2.
            const int pos =
                int(std::lower_bound(m_visible.begin(), m_visible.end(), first) - m_visible.begin());
            beginInsertRows(QModelIndex(), pos, pos + int(block.size()) - 1);
            m_visible.insert(m_visible.begin() + pos, block.begin(), block.end());
            endInsertRows();
        }
    } else if (n <= kRowByRowLimit) {
        std::vector<int> rows(n);
        std::iota(rows.begin(), rows.end(), first);
        placeRows(rows);
    } else {
        beginResetModel();
        std::vector<int> rows(n);
        std::iota(rows.begin(), rows.end(), first);
        // Sorting only the new rows and merging them into the sorted rest avoids a full sort of
        // all rows.
        std::sort(rows.begin(), rows.end(), [this](int a, int b) { return lessRow(a, b); });
        // Kept as a count, not an iterator, because the insert below may reallocate the vector.
        const auto mid = m_order.size();
        m_order.insert(m_order.end(), rows.begin(), rows.end());
        std::inplace_merge(m_order.begin(), m_order.begin() + mid, m_order.end(),
                           [this](int a, int b) { return lessRow(a, b); });
        rebuildVisible();
        endResetModel();
    }
    emit summariesChanged();
    emit sourceRowsShifted();
}

void GridModel::onSourceRowsAboutToBeRemoved(const QModelIndex &parent, int first, int last)
{
    if (parent.isValid() || m_suspended)
        return;
    // Removal happens in two steps. Here the rows leave m_visible while the source still has them;
    // m_order, the caches and the renumbering wait for onSourceRowsRemoved(). Fetching is blocked
    // in between, since a view may ask for more as its rows vanish and row numbers would shift
    // midway.
    m_fetchBlocked = true;
    m_shifting = true;
    flushHeld();
    emit sourceRowsAboutToBeRemoved(first, last);
    std::vector<int> positions;
    for (size_t i = 0; i < m_visible.size(); ++i)
        if (m_visible[i] >= first && m_visible[i] <= last)
            positions.push_back(int(i));
    if (positions.empty())
        return;
    // Places 4, 5, 6 give 6 - 4 + 1 = 3, equal to their count, so one signal covers them. Without
    // a sort this always holds, as m_visible is then ascending.
    const bool contiguous = positions.back() - positions.front() + 1 == int(positions.size());
    if (contiguous) {
        beginRemoveRows(QModelIndex(), positions.front(), positions.back());
        m_visible.erase(m_visible.begin() + positions.front(),
                        m_visible.begin() + positions.back() + 1);
        endRemoveRows();
    } else if (positions.size() <= size_t(kRowByRowLimit)) {
        // From the back, so that the places still to be removed keep their numbers.
        for (auto it = positions.rbegin(); it != positions.rend(); ++it) {
            beginRemoveRows(QModelIndex(), *it, *it);
            m_visible.erase(m_visible.begin() + *it);
            endRemoveRows();
        }
    } else {
        beginResetModel();
        // This reset stays open until onSourceRowsRemoved() ends it; the flag carries that duty
        // across the two signals.
        m_resetPending = true;
        std::erase_if(m_visible, [&](int r) { return r >= first && r <= last; });
    }
}

void GridModel::onSourceRowsRemoved(const QModelIndex &parent, int first, int last)
{
    if (parent.isValid())
        return;
    // Cleared before the suspension test, so that neither flag stays set when the rest is skipped.
    m_fetchBlocked = false;
    m_shifting = false;
    if (m_suspended) {
        m_stale = true;
        return;
    }
    const int n = last - first + 1;
    std::erase_if(m_order, [&](int r) { return r >= first && r <= last; });
    // Rows after the gap close up: with rows 2 to 4 gone, row 5 becomes 2. m_visible lost the
    // removed rows in the step before and only needs the same renumbering.
    for (int &r : m_order)
        if (r > last)
            r -= n;
    for (int &r : m_visible)
        if (r > last)
            r -= n;
    // The indicator moves with its row, or is unset when that row was itself removed.
    if (m_indicatorSource > last)
        m_indicatorSource -= n;
    else if (m_indicatorSource >= first)
        m_indicatorSource = -1;
    m_sourceRows -= n;
    for (auto *c : m_caches) {
        if (!c || !(c->valid || c->hasValues))
            continue;
        if (c->valid) {
            // Uses are counted per distinct text and must be lowered while the ids of the removed
            // rows are still there. A text left at zero stays in the table but is skipped by
            // distinctTexts().
            for (int r = first; r <= last; ++r)
                --c->uses[c->id[r]];
            c->id.erase(c->id.begin() + first, c->id.begin() + last + 1);
        }
        if (!c->values.empty())
            c->values.erase(c->values.begin() + first, c->values.begin() + last + 1);
    }
    m_summaries.clear();
    // Ended only now, when lists and caches match the source again, because the views read the
    // model as soon as the reset ends.
    if (m_resetPending) {
        m_resetPending = false;
        endResetModel();
    }
    emit summariesChanged();
    emit sourceRowsShifted();
}

// Also the common tail of every full rebuild: the caller brackets it with a model reset.
void GridModel::onSourceReset()
{
    dropCaches();
    m_held = 0;
    m_lastAnnounced.invalidate();
    m_sourceRows = m_source ? m_source->rowCount() : 0;
    if (m_source && needsAllRows()) {
        // Rows arriving during this fetch must not be handled one chunk at a time: the lists are
        // about to be rebuilt and the caller already has a reset open. The handlers only set
        // m_stale, which is cleared because the rebuild below takes in everything.
        ++m_suspended;
        sourcemodel::fetchRest(m_source);
        --m_suspended;
        m_stale = false;
        // Fetching may let the source be deleted.
        m_sourceRows = m_source ? m_source->rowCount() : 0;
    }
    // The order comes first, as rebuildVisible() filters that list.
    rebuildOrder();
    rebuildVisible();
    m_indicatorRow = -1;
    m_indicatorSource = -1;
    m_completionStopped = false;
    scheduleCompletion();
    emit summariesChanged();
}

void GridModel::setSort(const QList<SortKey> &keys)
{
    // One column out of range rejects the whole list and leaves the current sort as it was.
    for (const SortKey &k : keys)
        if (k.column < 0 || k.column >= m_columns.size())
            return;
    // Fetched before the layout change is announced, so that row insertions do not fall inside it.
    fetchAll();
    m_sort = keys;
    // Same number of rows in a new order: a layout change keeps the current row, the
    // selection and open editors where they belong.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Read after layoutAboutToBeChanged, because views and selection models may create persistent
    // indexes in answer to it. Each is remembered by source row, the one number the sort does not
    // change.
    const QModelIndexList before = persistentIndexList();
    std::vector<int> rows;
    rows.reserve(before.size());
    for (const QModelIndex &i : before)
        rows.push_back(sourceRow(i.row()));
    rebuildOrder();
    rebuildVisible();
    if (!before.isEmpty()) {
        // The inverse of m_visible, built once so that each index needs only a lookup: if source
        // row 7 now stands at view row 3, pos[7] is 3. Rows not shown stay -1 and their indexes
        // become invalid.
        std::vector<int> pos(m_sourceRows, -1);
        for (size_t i = 0; i < m_visible.size(); ++i)
            pos[m_visible[i]] = int(i);
        QModelIndexList after;
        after.reserve(before.size());
        for (qsizetype i = 0; i < before.size(); ++i) {
            const int r = rows[i] >= 0 ? pos[rows[i]] : -1;
            after << (r >= 0 ? index(r, before[i].column()) : QModelIndex());
        }
        changePersistentIndexList(before, after);
    }
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    emit sortChanged();
}

void GridModel::setFilter(int column, const std::optional<FilterCondition> &condition)
{
    if (column < 0 || column >= m_columns.size())
        return;
    const auto old = filter(column);
    if (old == condition)
        return;
    fetchAll();
    if (condition) {
        m_filters[column] = *condition;
    } else {
        m_filters.erase(column);
        // Clearing the flag makes prepareFilterPasses() work the verdicts out again if the same
        // condition is set later.
        if (size_t(column) < m_caches.size() && m_caches[column])
            m_caches[column]->filtered = false;
    }
    // A filter does not affect the sort, so m_order is kept and only the visible rows are rebuilt.
    beginResetModel();
    rebuildVisible();
    endResetModel();
    emit filterChanged();
    emit summariesChanged();
}

std::optional<FilterCondition> GridModel::filter(int column) const
{
    const auto it = m_filters.find(column);
    if (it == m_filters.end())
        return std::nullopt;
    return it->second;
}

void GridModel::clearFilters()
{
    if (m_filters.empty())
        return;
    // Must run before m_filters is emptied, since the filters name the caches whose flags are
    // cleared.
    for (const auto &[column, cond] : m_filters)
        if (size_t(column) < m_caches.size() && m_caches[column])
            m_caches[column]->filtered = false;
    m_filters.clear();
    beginResetModel();
    rebuildVisible();
    endResetModel();
    emit filterChanged();
    emit summariesChanged();
}

QStringList GridModel::distinctTexts(int column)
{
    QStringList out;
    if (column < 0 || column >= m_columns.size() || !m_source)
        return out;
    fetchAll();
    ColumnCache &c = cache(column);
    if (m_columns[column]->isTextual()) {
        // Ranking already puts the texts in sorted order, so walking byRank is enough. Texts no
        // row uses any longer are passed over.
        c.ensureRanked();
        for (int id : c.byRank)
            if (c.uses[id] > 0 && !c.texts[id].isEmpty())
                out << c.texts[id];
        return out;
    }
    std::vector<int> ids;
    for (qsizetype i = 0; i < c.texts.size(); ++i)
        if (c.uses[i] > 0 && !c.texts[i].isEmpty())
            ids.push_back(int(i));
    // Columns that are not textual are listed by value, so 9 comes before 10, which sorting by
    // text would reverse.
    std::sort(ids.begin(), ids.end(), [&](int a, int b) { return c.idValue[a] < c.idValue[b]; });
    // Different values can share one displayed text, for instance when the format rounds them; the
    // text is listed once, at its lowest value.
    QSet<QString> seen;
    for (int id : ids)
        if (!seen.contains(c.texts[id])) {
            seen.insert(c.texts[id]);
            out << c.texts[id];
        }
    return out;
}

QVariant GridModel::summaryValue(int column)
{
    if (column < 0 || column >= m_columns.size())
        return QVariant();
    const Summary kind = m_columns[column]->summary();
    if (kind == Summary::None)
        return QVariant();
    // A provider's answer is passed on as it is and not stored, so it is asked again at each call.
    // With any filter set it is ignored and the rows are counted here.
    if (m_summaryProvider && m_filters.empty())
        return m_summaryProvider(m_columns[column]);
    const auto it = m_summaries.find(column);
    if (it != m_summaries.end())
        return it->second;
    QVariant v;
    if (kind == Summary::Count || m_columns[column]->isTextual()) {
        // A textual column is counted whatever summary it asks for. Held rows are included, so the
        // count can run ahead of rowCount().
        v = qlonglong(m_visible.size());
    } else {
        // Compensated (Neumaier) summation: a million amounts with decimals add up to what
        // the database's own sum says, not to a total with rounding noise in its last digits.
        const std::vector<double> &values = this->values(column);
        double sum = 0, lost = 0;
        for (int r : m_visible) {
            const double x = values[r];
            // An empty value is skipped, because a single NaN would turn the whole sum into NaN.
            if (std::isnan(x))
                continue;
            const double t = sum + x;
            // Recovers what the addition rounded away, starting from the larger operand. Adding 1
            // to 1e16 leaves t at 1e16, and (sum - t) + x puts the missing 1 into lost; adding
            // -1e16 next gives sum 0 and the right total of 1.
            lost += std::abs(sum) >= std::abs(x) ? (sum - t) + x : (x - t) + sum;
            sum = t;
        }
        v = sum + lost;
    }
    m_summaries[column] = v;
    return v;
}

void GridModel::setSummaryProvider(SummaryProvider provider)
{
    // An empty provider is allowed and brings back the totals computed from the rows.
    m_summaryProvider = std::move(provider);
    refreshSummaries();
}

void GridModel::refreshSummaries()
{
    // Stored totals are dropped before the signal, so that a footer asking again in answer to it
    // gets fresh ones.
    m_summaries.clear();
    emit summariesChanged();
}

int GridModel::findPrefix(int column, const QString &prefix, int from)
{
    const int n = rowCount();
    if (column < 0 || column >= m_columns.size() || n == 0)
        return -1;
    const ColumnCache &c = cache(column);
    const QString p = FilterCondition::fold(prefix);
    // The early return for zero rows keeps the upper bound from dropping below the lower one,
    // which std::clamp does not allow.
    from = std::clamp(from, 0, n - 1);
    for (int i = 0; i < n; ++i) {
        // Visits every shown row once, wrapping at the end: with 5 rows and from = 3 the order is
        // 3, 4, 0, 1, 2. fetchAll() is not called, so the search covers only the rows now shown.
        const int v = (from + i) % n;
        if (c.folded[c.id[m_visible[v]]].startsWith(p))
            return v;
    }
    return -1;
}
