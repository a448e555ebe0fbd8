/*
 * Groups the rows of a source model into two trees of distinct values, one per axis, and totals
 * the data fields for the pairs of nodes that occur together. A change of fields or source goes
 * through rebuild, which makes the trees and totals anew; expanding or collapsing only changes
 * node flags and calls relayout, which flattens the trees into lines. PivotLayout::heading turns a
 * line and level back into a node and its span by asking the table. Node 0 is the root of each
 * axis and stands for the grand total. Node numbers are positions in the axis's vector and hold
 * only until the next rebuild.
 */
#include "widgets/pivot/pivottable.h"

#include <QAbstractItemModel>
#include <QCollator>
#include <QCollatorSortKey>
#include <QSet>

#include <algorithm>
#include <numeric>

#include "widgets/base/sourcemodel.h"

namespace {

const QCollator &turkishCollator()
{
    static const QCollator c(QLocale(QLocale::Turkish, QLocale::Turkey));
    return c;
}

// Packs two ints into one key, the first in the high half: (2, 5) becomes 0x0000000200000005.
// Going through quint32 keeps a negative second number from spilling into the high half. rebuild
// takes the halves apart again, so the order matters there.
quint64 pairKey(int a, int b)
{
    return (quint64(quint32(a)) << 32) | quint32(b);
}

ColumnSpec formatSpec(const PivotFieldSpec &s)
{
    ColumnSpec c;
    c.name = s.name;
    c.caption = s.caption;
    c.kind = s.kind;
    c.numberDefinition = s.numberDefinition;
    c.pattern = s.pattern;
    c.decimals = s.decimals;
    c.nullText = s.nullText;
    return c;
}

} // namespace

// The format object is a child of the field and goes with it. Its change signal is passed on by
// the field, and setFields connects the field's signal to the table's, so a format change reaches
// the views without a rebuild.
PivotField::PivotField(const PivotFieldSpec &field, int areaIndex, QObject *parent)
    : QObject(parent), m_spec(field), m_areaIndex(areaIndex),
      m_format(new GridColumn(formatSpec(field), areaIndex, this))
{
    setObjectName(field.name);
    connect(m_format, &GridColumn::formatChanged, this, &PivotField::formatChanged);
}

// The custom heading function is called only for real values. valueId stores the empty group as a
// null QVariant, so that group takes its text from the format.
QString PivotField::headingText(const QVariant &raw) const
{
    if (m_spec.headingText && !raw.isNull() && raw.isValid())
        return m_spec.headingText(raw);
    return m_format->displayText(raw);
}

// Everything except text and check marks counts as numeric. The answer decides both how valueId
// forms group keys and how sortChildren orders them.
bool PivotField::isNumeric() const
{
    return m_spec.kind != ColumnKind::Text && m_spec.kind != ColumnKind::Check;
}

// ---------------------------------------------------------------------------------------------

int PivotLayout::levels(PivotAxis axis) const
{
    // An axis without fields still has one level, which gives the grand total heading a place.
    return m_table ? std::max(1, m_table->depth(axis)) : 1;
}

// Gives the heading that covers one line at one level, with its whole span, so each line inside a
// span gets the same answer. The layout must come from a table, and lineIndex must be one of its
// lines.
PivotLayout::Heading PivotLayout::heading(PivotAxis axis, int lineIndex, int level) const
{
    const AxisLines &a = axisOf(axis);
    const Line &ln = a.lines[size_t(lineIndex)];
    const int lastLevel = levels(axis) - 1;
    Heading h;
    if (ln.kind == LineKind::GrandTotal) {
        h.text = m_table->grandTotalCaption(axis);
        h.firstLine = h.lastLine = lineIndex;
        h.lastLevel = lastLevel;
        h.total = true;
        return h;
    }
    const int nodeLevel = m_table->level(axis, ln.node);
    // With three levels, the total line of a level 1 group shows its total caption across levels 1
    // and 2. At level 0 the test fails and the code below finds the outer group's value, whose
    // span includes this line.
    if (ln.kind == LineKind::Total && level >= nodeLevel) {
        h.text = m_table->totalCaption(axis, ln.node);
        h.node = ln.node;
        h.firstLine = h.lastLine = lineIndex;
        h.firstLevel = nodeLevel;
        h.lastLevel = lastLevel;
        h.total = true;
        return h;
    }
    // A value: of the group that holds the line at this level, or of the line's own node,
    // which covers the inner levels too when it is collapsed.
    int n = ln.node;
    while (m_table->level(axis, n) > level)
        n = m_table->parent(axis, n);
    h.text = m_table->valueText(axis, n);
    h.node = n;
    h.firstLine = a.first[size_t(n)];
    h.lastLine = a.last[size_t(n)];
    h.firstLevel = m_table->level(axis, n);
    h.expandable = m_table->isExpandable(axis, n);
    // Read from the lines, not from the node's flag, because a layout made with everything
    // expanded ignores the flags. A collapsed group owns its first line, while an open one starts
    // with a line of a descendant.
    h.expanded = h.expandable && a.lines[size_t(h.firstLine)].node != n;
    h.lastLevel = h.expandable && !h.expanded ? lastLevel : h.firstLevel;
    return h;
}

// ---------------------------------------------------------------------------------------------

PivotTable::PivotTable(QObject *parent) : QObject(parent)
{
    m_grandCaption[0] = m_grandCaption[1] = QStringLiteral("Genel Toplam");
    // Creates the root nodes; makeLayout writes the root's entry for both axes and needs them to
    // exist.
    clearData();
    relayout();
}

PivotTable::~PivotTable() = default;

void PivotTable::setFields(const QList<PivotFieldSpec> &specs)
{
    // The axes still point at the deleted fields here. This works because rebuild reads only nodes
    // and keys from the old axes before clearData replaces the pointers.
    qDeleteAll(m_fields);
    m_fields.clear();
    // Each area is numbered on its own: fields given as Row, Column, Row, Data get the indexes 0,
    // 0, 1, 0. For rows and columns this index is also the level in the tree.
    int next[3] = {0, 0, 0};
    for (const PivotFieldSpec &s : specs) {
        auto *f = new PivotField(s, next[int(s.area)]++, this);
        connect(f, &PivotField::formatChanged, this, &PivotTable::formatChanged);
        m_fields << f;
    }
    rebuild();
}

QList<PivotField *> PivotTable::fields(PivotArea area) const
{
    QList<PivotField *> out;
    for (PivotField *f : m_fields)
        if (f->area() == area)
            out << f;
    return out;
}

PivotField *PivotTable::field(const QString &name) const
{
    for (PivotField *f : m_fields)
        if (f->name() == name)
            return f;
    return nullptr;
}

// The old connections go first, so changes in the former model no longer rebuild this pivot.
void PivotTable::setSourceModel(QAbstractItemModel *model)
{
    for (const auto &c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_source = model;
    watchSource();
    rebuild();
}

void PivotTable::watchSource()
{
    QAbstractItemModel *s = m_source;
    if (!s)
        return;
    // Any change, even of a single cell, leads to a full rebuild; there is no incremental update.
    const auto again = [this] { rebuild(); };
    m_connections << connect(s, &QAbstractItemModel::modelReset, this, again)
                  << connect(s, &QAbstractItemModel::layoutChanged, this, again)
                  << connect(s, &QAbstractItemModel::rowsInserted, this, again)
                  << connect(s, &QAbstractItemModel::rowsRemoved, this, again)
                  << connect(s, &QAbstractItemModel::columnsInserted, this, again)
                  << connect(s, &QAbstractItemModel::columnsRemoved, this, again)
                  << connect(s, &QAbstractItemModel::dataChanged, this, again)
                  << connect(s, &QObject::destroyed, this, again);
}

void PivotTable::setGrandTotalCaption(PivotAxis axis, const QString &caption)
{
    m_grandCaption[index(axis)] = caption;
    // Lines and spans don't depend on the caption, and headings read it from the table when asked,
    // so the signal is enough.
    emit layoutChanged();
}

QString PivotTable::totalCaption(PivotAxis axis, int node) const
{
    const QString value = valueText(axis, node);
    return value.isEmpty() ? QStringLiteral("Toplam") : value + QStringLiteral(" Toplam");
}

QString PivotTable::valueText(PivotAxis axis, int node) const
{
    const Axis &a = axisOf(axis);
    const Node &n = a.nodes[size_t(node)];
    // The root has level -1 and no entry in the value lists.
    if (n.level < 0)
        return m_grandCaption[index(axis)];
    return a.values[size_t(n.level)].texts[n.value];
}

QVariant PivotTable::value(PivotAxis axis, int node) const
{
    const Axis &a = axisOf(axis);
    const Node &n = a.nodes[size_t(node)];
    return n.level < 0 ? QVariant() : a.values[size_t(n.level)].raw[size_t(n.value)];
}

// Follows displayed texts from the root, one per level. An empty path gives the root and a missing
// step gives -1. When two siblings display alike, such as numbers rounded to the same text, the
// first in sort order is taken.
int PivotTable::findNode(PivotAxis axis, const QStringList &path) const
{
    int node = 0;
    for (const QString &text : path) {
        int found = -1;
        for (int c : children(axis, node))
            if (valueText(axis, c) == text) {
                found = c;
                break;
            }
        if (found < 0)
            return -1;
        node = found;
    }
    return node;
}

// The root and the innermost values can't be expanded: with two fields on the axis, only level 0
// qualifies.
bool PivotTable::isExpandable(PivotAxis axis, int node) const
{
    const Axis &a = axisOf(axis);
    const Node &n = a.nodes[size_t(node)];
    return n.level >= 0 && n.level < int(a.fields.size()) - 1 && !n.children.empty();
}

bool PivotTable::isExpanded(PivotAxis axis, int node) const
{
    return isExpandable(axis, node) && axisOf(axis).nodes[size_t(node)].expanded;
}

void PivotTable::setExpanded(PivotAxis axis, int node, bool expanded)
{
    if (!isExpandable(axis, node) || axisOf(axis).nodes[size_t(node)].expanded == expanded)
        return;
    axisOf(axis).nodes[size_t(node)].expanded = expanded;
    relayout();
}

void PivotTable::setFieldExpanded(PivotField *field, bool expanded)
{
    if (!field || field->area() == PivotArea::Data)
        return;
    Axis &a = axisOf(field->area() == PivotArea::Row ? PivotAxis::Rows : PivotAxis::Columns);
    // Every node of the field's level is changed before the single relayout, so listeners get one
    // signal.
    for (Node &n : a.nodes)
        if (n.level == field->areaIndex())
            n.expanded = expanded;
    relayout();
}

void PivotTable::expandAll()
{
    for (Axis &a : m_axes)
        for (Node &n : a.nodes)
            n.expanded = true;
    relayout();
}

// The flag is cleared on the root and the innermost nodes too. That has no effect there:
// makeLayout always enters the root and tests the level before the flag, and rebuild remembers
// only nodes that have children.
void PivotTable::collapseAll()
{
    for (Axis &a : m_axes)
        for (Node &n : a.nodes)
            n.expanded = false;
    relayout();
}

// A pair that never occurred in the source has no value for any summary. For one that did occur, a
// count may be 0, but a sum without a single usable number is empty, so it can be told from a real
// sum of 0.
std::optional<double> PivotTable::cell(int rowNode, int columnNode, int dataField) const
{
    const auto it = m_cellIndex.find(pairKey(rowNode, columnNode));
    if (it == m_cellIndex.end() || dataField < 0 || dataField >= int(m_data.size()))
        return std::nullopt;
    // Totals are stored flat, one block of data fields per pair: with three data fields, field 1
    // of pair 4 is at 4 * 3 + 1 = 13.
    const size_t at = size_t(it->second) * m_data.size() + size_t(dataField);
    if (m_data[size_t(dataField)]->summary() == Summary::Count)
        return double(m_counts[at]);
    if (m_counts[at] == 0)
        return std::nullopt;
    return m_sums[at];
}

QString PivotTable::cellText(int rowNode, int columnNode, int dataField) const
{
    const auto v = cell(rowNode, columnNode, dataField);
    return v ? m_data[size_t(dataField)]->displayText(*v) : QString();
}

// ---------------------------------------------------------------------------------------------

void PivotTable::resolveFields()
{
    // Looked up at each rebuild because the source's columns may have changed. Without a source
    // the column is -1, which rebuild reads as a null value.
    for (PivotField *f : std::as_const(m_fields))
        f->m_source = m_source ? sourcemodel::columnOf(m_source, f->field()) : -1;
}

// Rebuilds the axis skeletons from the current fields and drops all nodes and totals. It must run
// after the collapsed groups were noted and before new rows are read.
void PivotTable::clearData()
{
    for (int i = 0; i < 2; ++i) {
        Axis &a = m_axes[i];
        a.fields.clear();
        for (PivotField *f : fields(i == 0 ? PivotArea::Row : PivotArea::Column))
            a.fields.push_back(f);
        a.values.assign(a.fields.size(), Values());
        // The root's parent of -1 is what ends the upward walk in rebuild.
        a.nodes.assign(1, Node{-1, -1, -1, true, {}});
        a.child.clear();
    }
    m_data.clear();
    for (PivotField *f : fields(PivotArea::Data))
        m_data.push_back(f);
    m_cellIndex.clear();
    m_sums.clear();
    m_counts.clear();
    m_sourceRows = 0;
}

// Returns the number of a distinct value at this level, adding it when new. Numbers are shared by
// all parents at the level, so a value is formatted and ranked once however many groups contain
// it.
int PivotTable::valueId(Axis &axis, int level, const QVariant &raw)
{
    PivotField *f = axis.fields[size_t(level)];
    Values &v = axis.values[size_t(level)];
    // Values that show alike group alike: null and empty text are one group; numbers and
    // dates group by value, not by a rounded display.
    QString key;
    if (!raw.isNull() && raw.isValid()) {
        if (f->isNumeric()) {
            const auto number = f->numericValue(raw);
            // Seventeen significant digits tell any two different doubles apart, while 2 and 2.0
            // both give "2" and share a group. A value that can't be read as a number is grouped
            // by its text.
            key = number ? QString::number(*number, 'g', 17) : raw.toString();
        } else {
            key = raw.toString();
        }
    }
    const auto it = v.byKey.constFind(key);
    if (it != v.byKey.constEnd())
        return *it;
    const int id = int(v.raw.size());
    // The first raw value seen for a key represents the group, and an empty key is stored as null.
    // raw, texts and keys must grow together, since the id indexes all three.
    v.raw.push_back(key.isEmpty() ? QVariant() : raw);
    v.texts << f->headingText(v.raw.back());
    v.keys << key;
    v.byKey.insert(key, id);
    return id;
}

// Finds or adds the node for a value under one parent, so the same value under two parents makes
// two nodes. New nodes start expanded.
int PivotTable::childOf(Axis &axis, int parent, int level, int valueId)
{
    const quint64 key = pairKey(parent, valueId);
    const auto it = axis.child.find(key);
    if (it != axis.child.end())
        return it->second;
    const int node = int(axis.nodes.size());
    axis.nodes.push_back(Node{parent, level, valueId, true, {}});
    // The parent is looked up by index after the push, because growing the vector may move the
    // nodes.
    axis.nodes[size_t(parent)].children.push_back(node);
    axis.child.emplace(key, node);
    return node;
}

void PivotTable::sortChildren(Axis &axis)
{
    // One rank per distinct value and level: Turkish collation for text, value order for
    // numbers and dates, empty first.
    std::vector<std::vector<int>> rank(axis.values.size());
    for (size_t level = 0; level < axis.values.size(); ++level) {
        const Values &v = axis.values[level];
        PivotField *f = axis.fields[level];
        const int n = int(v.raw.size());
        std::vector<int> order(static_cast<size_t>(n));
        std::iota(order.begin(), order.end(), 0);
        if (f->isNumeric()) {
            std::vector<std::optional<double>> numbers;
            numbers.reserve(size_t(n));
            for (const QVariant &raw : v.raw)
                numbers.push_back(f->numericValue(raw));
            // Values without a number come before all others and tie among themselves; the stable
            // sort then keeps them in order of first appearance.
            std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
                if (!numbers[size_t(a)] || !numbers[size_t(b)])
                    return !numbers[size_t(a)] && numbers[size_t(b)];
                return *numbers[size_t(a)] < *numbers[size_t(b)];
            });
        } else if (f->ordersByRawValue()) {
            // Compares the raw texts by character code, not the headings shown for them. The empty
            // key still sorts first.
            std::stable_sort(order.begin(), order.end(),
                             [&](int a, int b) { return v.keys[a] < v.keys[b]; });
        } else {
            std::vector<QCollatorSortKey> keys;
            keys.reserve(size_t(n));
            for (const QString &t : v.texts)
                keys.push_back(turkishCollator().sortKey(t));
            std::stable_sort(order.begin(), order.end(),
                             [&](int a, int b) { return keys[size_t(a)].compare(keys[size_t(b)]) < 0; });
        }
        rank[level].assign(size_t(n), 0);
        // Turns the order into a rank per value id. If ids 0, 1, 2 are C, A, B, the order is 1, 2,
        // 0 and the ranks are 2, 0, 1.
        for (int i = 0; i < n; ++i)
            rank[level][size_t(order[size_t(i)])] = i;
    }
    for (Node &node : axis.nodes) {
        if (node.children.size() < 2)
            continue;
        const std::vector<int> &r = rank[size_t(node.level + 1)];
        // Siblings have different values and so different ranks, which is why an unstable sort is
        // enough. Only the child lists are reordered; node numbers stay as they are, so the totals
        // keyed by them remain valid.
        std::sort(node.children.begin(), node.children.end(), [&](int a, int b) {
            return r[size_t(axis.nodes[size_t(a)].value)] < r[size_t(axis.nodes[size_t(b)].value)];
        });
    }
}

// Joins the keys from the outermost group down to the node, each followed by a separator. It
// identifies a group across rebuilds, where its node number may change.
QString PivotTable::pathKey(const Axis &axis, int node) const
{
    QString key;
    for (int n = node; n > 0; n = axis.nodes[size_t(n)].parent)
        key.prepend(axis.values[size_t(axis.nodes[size_t(n)].level)].keys[axis.nodes[size_t(n)].value]
                    + QChar(0x1F));
    return key;
}

void PivotTable::rebuild()
{
    // Signals the source sends while the build is running end here instead of starting a second
    // build on half-filled data.
    if (m_building)
        return;
    m_building = true;
    // Groups the user collapsed stay collapsed when the same values come again.
    QSet<QString> collapsed[2];
    for (int i = 0; i < 2; ++i)
        for (int n = 1; n < int(m_axes[i].nodes.size()); ++n)
            if (!m_axes[i].nodes[size_t(n)].expanded && !m_axes[i].nodes[size_t(n)].children.empty())
                collapsed[i].insert(pathKey(m_axes[i], n));

    clearData();
    QAbstractItemModel *m = m_source;
    // Comes before rowCount is read, so rows the model loads on demand are included.
    if (m)
        sourcemodel::fetchRest(m);
    resolveFields();

    const size_t dataCount = m_data.size();
    std::vector<int> dataColumns;
    for (PivotField *f : m_data)
        dataColumns.push_back(f->sourceColumn());
    // Sums per pair of leaves first, then rolled up into every pair of their groups.
    std::unordered_map<quint64, int> leafIndex;
    std::vector<quint64> leafKeys;
    std::vector<double> leafSums;
    std::vector<qint64> leafCounts;
    const int rows = m ? m->rowCount() : 0;
    m_sourceRows = rows;
    const auto rawAt = [m](int row, int column) {
        return column < 0 ? QVariant() : m->data(m->index(row, column), Qt::EditRole);
    };
    for (int r = 0; r < rows; ++r) {
        int leaf[2] = {0, 0};
        // Walks each axis from its root, one level per field. An axis without fields leaves the
        // leaf at 0, so all rows fall on the root.
        for (int i = 0; i < 2; ++i) {
            Axis &a = m_axes[i];
            for (int level = 0; level < int(a.fields.size()); ++level)
                leaf[i] = childOf(a, leaf[i], level,
                                  valueId(a, level, rawAt(r, a.fields[size_t(level)]->sourceColumn())));
        }
        const quint64 key = pairKey(leaf[0], leaf[1]);
        auto [it, added] = leafIndex.try_emplace(key, int(leafKeys.size()));
        if (added) {
            leafKeys.push_back(key);
            // Keeps one block of dataCount entries per leaf pair, in step with leafKeys.
            leafSums.resize(leafSums.size() + dataCount, 0.0);
            leafCounts.resize(leafCounts.size() + dataCount, 0);
        }
        const size_t base = size_t(it->second) * dataCount;
        for (size_t d = 0; d < dataCount; ++d) {
            const auto v = m_data[d]->numericValue(rawAt(r, dataColumns[d]));
            if (!v)
                continue;
            // Only values that convert to a number are added and counted, so the count is per data
            // field, not per source row.
            leafSums[base + d] += *v;
            ++leafCounts[base + d];
        }
    }
    const auto cellAt = [this, dataCount](int rowNode, int columnNode) {
        auto [it, added] = m_cellIndex.try_emplace(pairKey(rowNode, columnNode), int(m_cellIndex.size()));
        if (added) {
            m_sums.resize(m_sums.size() + dataCount, 0.0);
            m_counts.resize(m_counts.size() + dataCount, 0);
        }
        return size_t(it->second) * dataCount;
    };
    // Adds each leaf pair to every combination of its ancestors, itself and the roots included.
    // With two row fields and one column field that is 3 * 2 = 6 cells, the last being the grand
    // total at (0, 0). Working from leaf pairs does this once per pair rather than once per source
    // row.
    for (size_t l = 0; l < leafKeys.size(); ++l) {
        const int rowLeaf = int(leafKeys[l] >> 32);
        const int columnLeaf = int(quint32(leafKeys[l]));
        for (int rn = rowLeaf; rn >= 0; rn = m_axes[0].nodes[size_t(rn)].parent)
            for (int cn = columnLeaf; cn >= 0; cn = m_axes[1].nodes[size_t(cn)].parent) {
                const size_t at = cellAt(rn, cn);
                for (size_t d = 0; d < dataCount; ++d) {
                    m_sums[at + d] += leafSums[l * dataCount + d];
                    m_counts[at + d] += leafCounts[l * dataCount + d];
                }
            }
    }
    for (int i = 0; i < 2; ++i) {
        sortChildren(m_axes[i]);
        // The paths can be matched only now that the new tree exists; groups that weren't there
        // before stay expanded.
        if (!collapsed[i].isEmpty())
            for (int n = 1; n < int(m_axes[i].nodes.size()); ++n)
                if (collapsed[i].contains(pathKey(m_axes[i], n)))
                    m_axes[i].nodes[size_t(n)].expanded = false;
    }
    // Cleared before the signals go out, so a listener that changes the fields or source gets a
    // real rebuild.
    m_building = false;
    relayout();
    emit rebuilt();
}

// Flattens both trees into lines and records the first and last line of each node. Nodes hidden in
// a collapsed group keep -1. The result points back to this table for texts and levels, so it must
// not outlive it.
PivotLayout PivotTable::makeLayout(bool allExpanded) const
{
    PivotLayout layout;
    layout.m_table = this;
    for (int i = 0; i < 2; ++i) {
        const Axis &a = m_axes[i];
        PivotLayout::AxisLines &out = layout.m_axes[i];
        out.first.assign(a.nodes.size(), -1);
        out.last.assign(a.nodes.size(), -1);
        const int innerLevel = int(a.fields.size()) - 1;
        // Depth first: a group's lines, then its total; a collapsed group or an inner value
        // is one line.
        const auto visit = [&](const auto &self, int node) -> void {
            for (int c : a.nodes[size_t(node)].children) {
                const Node &child = a.nodes[size_t(c)];
                const bool open = child.level < innerLevel && (allExpanded || child.expanded);
                out.first[size_t(c)] = int(out.lines.size());
                if (!open) {
                    out.lines.push_back({c, PivotLayout::LineKind::Value});
                } else {
                    self(self, c);
                    out.lines.push_back({c, PivotLayout::LineKind::Total});
                }
                // A group's value covers its lines, not its total.
                out.last[size_t(c)] = int(out.lines.size()) - (open ? 2 : 1);
            }
        };
        if (innerLevel >= 0)
            visit(visit, 0);
        // The grand total is added even without fields or rows, so an axis has at least one line.
        out.first[0] = out.last[0] = int(out.lines.size());
        out.lines.push_back({0, PivotLayout::LineKind::GrandTotal});
    }
    return layout;
}

// Replaces the visible layout after a rebuild or a change of expansion. Totals are untouched,
// since collapsed groups already have their own.
void PivotTable::relayout()
{
    m_layout = makeLayout(false);
    emit layoutChanged();
}
