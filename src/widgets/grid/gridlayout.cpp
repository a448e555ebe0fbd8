// A grid's layout file: JSON, one entry per column by name, so that a file written before
// a column was added or removed still restores the columns it knows.

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <algorithm>

#include "widgets/grid/gridmodel.h"
#include "widgets/grid/gridview.h"

namespace {

// Indexed by Band's numeric value when saving and searched when restoring, so the order has to
// follow the enum. After renaming a band here, restoreLayout() would refuse files that hold the
// old name for a known column.
const char *const kBandNames[] = {"left", "middle", "right"};

// One column's entry as read and checked, kept aside until the whole file has passed. A viewIndex
// or sortIndex of -1 means the file gives none.
struct ColumnLayout
{
    GridColumn *column;
    bool visible;
    int width;
    int alignment;
    int viewIndex;
    Band band;
    int position;
    int sortIndex;
    Qt::SortOrder sortOrder;
};

} // namespace

bool GridView::saveLayout(const QString &path) const
{
    const auto sort = m_model->sort();
    QJsonArray columns;
    for (GridColumn *c : m_columns) {
        QJsonObject o;
        o[QStringLiteral("name")] = c->name();
        o[QStringLiteral("visible")] = c->isVisible();
        o[QStringLiteral("width")] = c->width();
        o[QStringLiteral("alignment")] = int(c->alignment());
        o[QStringLiteral("viewIndex")] = int(m_viewOrder.indexOf(c));
        o[QStringLiteral("band")] = QString::fromLatin1(kBandNames[int(c->band())]);
        o[QStringLiteral("position")] = c->position();
        // The column's place among the sort keys, -1 when unsorted. Sorted by city, then name:
        // city gets 0, name 1 and the rest -1, without a sortOrder.
        int sortIndex = -1;
        for (int i = 0; i < sort.size(); ++i)
            if (sort[i].column == c->index())
                sortIndex = i;
        o[QStringLiteral("sortIndex")] = sortIndex;
        if (sortIndex >= 0)
            o[QStringLiteral("sortOrder")] =
                sort[sortIndex].order == Qt::AscendingOrder ? QStringLiteral("asc") : QStringLiteral("desc");
        columns.append(o);
    }
    QJsonObject root;
    root[QStringLiteral("grid")] = objectName();
    root[QStringLiteral("columns")] = columns;
    // QSaveFile writes to a temporary file and replaces path only in commit(), so a failed write
    // returns false and leaves an earlier layout as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(QJsonDocument(root).toJson());
    return file.commit();
}

bool GridView::restoreLayout(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    const QJsonValue list = doc.object().value(QStringLiteral("columns"));
    if (!list.isArray())
        return false;

    // Read everything first: a file that fails half way changes nothing.
    std::vector<ColumnLayout> read;
    for (const QJsonValue &v : list.toArray()) {
        if (!v.isObject())
            return false;
        const QJsonObject o = v.toObject();
        GridColumn *c = column(o.value(QStringLiteral("name")).toString());
        // An unknown column is passed over before its other entries are looked at; for a known
        // one, a bad band, width or visible flag refuses the whole file.
        if (!c)
            continue;
        const QString band = o.value(QStringLiteral("band")).toString();
        const auto b = std::find(std::begin(kBandNames), std::end(kBandNames), band);
        // A missing or non-numeric width becomes -1 and is refused below, while 0 is accepted.
        // Alignment, position and the two indexes fall back to defaults instead.
        const int width = o.value(QStringLiteral("width")).toInt(-1);
        if (b == std::end(kBandNames) || width < 0 || !o.value(QStringLiteral("visible")).isBool())
            return false;
        read.push_back({c, o.value(QStringLiteral("visible")).toBool(), width,
                        o.value(QStringLiteral("alignment")).toInt(0),
                        o.value(QStringLiteral("viewIndex")).toInt(-1),
                        Band(b - std::begin(kBandNames)), o.value(QStringLiteral("position")).toInt(0),
                        o.value(QStringLiteral("sortIndex")).toInt(-1),
                        o.value(QStringLiteral("sortOrder")).toString() == QLatin1String("desc")
                            ? Qt::DescendingOrder
                            : Qt::AscendingOrder});
    }
    if (read.empty())
        return false;

    // The flag covers the setters alone. It is lowered before applyLayout(), which runs once,
    // after the view order has been settled too.
    m_applying = true;
    for (const ColumnLayout &l : read) {
        l.column->setVisible(l.visible);
        l.column->setWidth(l.width);
        l.column->setAlignment(Qt::Alignment(l.alignment));
        l.column->setBand(l.band);
        l.column->setPosition(l.position);
    }
    m_applying = false;

    // Columns the file names take its view order; the others keep theirs after them.
    auto viewIndexOf = [&](GridColumn *c) {
        for (const ColumnLayout &l : read)
            if (l.column == c && l.viewIndex >= 0)
                return l.viewIndex;
        return int(m_viewOrder.size()) + int(m_viewOrder.indexOf(c));
    };
    std::stable_sort(m_viewOrder.begin(), m_viewOrder.end(),
                     [&](GridColumn *a, GridColumn *b) { return viewIndexOf(a) < viewIndexOf(b); });

    std::vector<const ColumnLayout *> sorted;
    for (const ColumnLayout &l : read)
        if (l.sortIndex >= 0)
            sorted.push_back(&l);
    // Only the relative order counts, so a sort column that no longer exists leaves no gap: saved
    // indexes 1 and 2 become the first and second key.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](auto *a, auto *b) { return a->sortIndex < b->sortIndex; });
    QList<GridModel::SortKey> keys;
    for (const ColumnLayout *l : sorted)
        keys.append({l->column->index(), l->sortOrder});

    applyLayout();
    // An unchanged sort is not set again. A file without sort columns gives an empty list, which
    // replaces the present sort.
    if (keys != m_model->sort())
        m_model->setSort(keys);
    return true;
}
