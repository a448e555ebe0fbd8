/*
 * Turns source cells into per-column lookup data: a row gets the id of its distinct value, and
 * texts, folded texts and use counts are kept once per id. cache() builds all of it on first use,
 * while values() builds the numbers alone. Both work on the ColumnCache objects in m_caches, which
 * the model owns and dropCaches() frees. A filter's condition lives in the same object, so it has
 * to be carried across a rebuild.
 */
#include "widgets/grid/gridcolumncache.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace {

quint64 bitsOf(double v)
{
    quint64 b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

} // namespace

void GridModel::dropCaches()
{
    for (auto *c : m_caches)
        delete c;
    m_caches.assign(m_columns.size(), nullptr);
    m_summaries.clear();
}

GridModel::ColumnCache &GridModel::cache(int column)
{
    if (m_caches.size() != size_t(m_columns.size()))
        m_caches.resize(m_columns.size(), nullptr);
    auto *&c = m_caches[column];
    if (!c)
        c = new ColumnCache;
    if (c->valid)
        return *c;
    // clear() wipes the filter too, so it is copied first and set again once the distinct texts
    // exist for setFilter() to test.
    const bool filtered = c->filtered;
    const FilterCondition condition = c->condition;
    c->clear();
    c->valid = true;
    c->hasValues = true;
    c->id.resize(m_sourceRows);
    if (!m_columns[column]->isTextual())
        c->values.resize(m_sourceRows);
    // Nothing has been counted yet, so there is no old use to take back. With no source rows the
    // last row is -1 and the loop does not run.
    updateCachedRows(column, 0, m_sourceRows - 1, false);
    if (filtered)
        c->setFilter(condition);
    return *c;
}

const std::vector<double> &GridModel::values(int column)
{
    if (m_caches.size() != size_t(m_columns.size()))
        m_caches.resize(m_columns.size(), nullptr);
    auto *&c = m_caches[column];
    if (!c)
        c = new ColumnCache;
    if (!c->hasValues) {
        c->values.resize(m_sourceRows);
        updateValues(column, 0, m_sourceRows - 1);
        c->hasValues = true;
    }
    return c->values;
}

void GridModel::updateValues(int column, int first, int last)
{
    ColumnCache &c = *m_caches[column];
    const GridColumn *col = m_columns[column];
    const int sc = col->sourceColumn();
    for (int r = first; r <= last; ++r) {
        const auto v = col->numericValue(m_source->index(r, sc).data(Qt::EditRole));
        c.values[r] = v ? *v : std::numeric_limits<double>::quiet_NaN();
    }
}

// Fills the cache entries of rows first..last from the source, keeping use counts.
void GridModel::updateCachedRows(int column, int first, int last, bool replace)
{
    ColumnCache &c = *m_caches[column];
    const GridColumn *col = m_columns[column];
    const int sc = col->sourceColumn();
    const bool text = col->isTextual();
    for (int r = first; r <= last; ++r) {
        const QVariant raw = m_source->index(r, sc).data(Qt::EditRole);
        int id;
        if (text) {
            const QString t = raw.toString();
            auto it = c.byText.constFind(t);
            if (it == c.byText.constEnd())
                it = c.byText.insert(t, c.addDistinct(t, 0));
            id = *it;
        } else {
            const auto v = col->numericValue(raw);
            const double d = v ? *v : std::numeric_limits<double>::quiet_NaN();
            // Null takes the all-ones key, a NaN pattern that no ordinary number has, so all nulls
            // share one id.
            const quint64 key = v ? bitsOf(d) : ~quint64(0);
            auto it = c.byValue.constFind(key);
            if (it == c.byValue.constEnd())
                // Filters see an empty value as blank, whatever text it shows.
                it = c.byValue.insert(key, c.addDistinct(v ? col->displayText(raw) : QString(), d));
            id = *it;
            c.values[r] = d;
        }
        // The old id gives up its use before it is overwritten; a row whose value did not change
        // ends with the same count.
        if (replace)
            --c.uses[c.id[r]];
        c.id[r] = id;
        ++c.uses[id];
    }
}

void GridModel::columnFormatChanged(int column)
{
    if (column < 0 || column >= m_columns.size())
        return;
    auto *c = size_t(column) < m_caches.size() ? m_caches[column] : nullptr;
    // A cache not yet built needs nothing here: cache() will fill it with texts in the new format.
    if (c && c->valid && !m_columns[column]->isTextual()) {
        // Values stay; only their texts change.
        const GridColumn *col = m_columns[column];
        for (qsizetype i = 0; i < c->texts.size(); ++i) {
            const double v = c->idValue[i];
            c->texts[i] = std::isnan(v) ? QString() : col->displayText(v);
            c->folded[i] = FilterCondition::fold(c->texts[i]);
        }
        if (c->filtered) {
            // The condition tests displayed text, so new texts can change which rows pass: 1.5 now
            // shown as 2 no longer matches a filter for 5.
            c->setFilter(c->condition);
            beginResetModel();
            rebuildVisible();
            endResetModel();
        }
    }
    m_summaries.clear();
    if (rowCount() > 0)
        emit dataChanged(index(0, column), index(rowCount() - 1, column));
    emit summariesChanged();
}
