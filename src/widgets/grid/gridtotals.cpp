/*
 * Feeds a grid's footers from a TableTotals object: the grid calls the lambda for a column's
 * value, and the totals' changed signal makes it ask again.
 */
#include "widgets/grid/gridtotals.h"

#include <QPointer>

#include "data/tabletotals.h"
#include "widgets/grid/gridview.h"

void showTableTotals(GridView *view, TableTotals *totals)
{
    // QPointer turns null when totals is destroyed, so a provider that outlives it answers with
    // empty values.
    QPointer<TableTotals> source(totals);
    view->setSummaryProvider([source](const GridColumn *column) -> QVariant {
        if (!source)
            return QVariant();
        if (column->summary() == Summary::Count) {
            const auto n = source->count();
            return n ? QVariant(qlonglong(*n)) : QVariant();
        }
        const auto s = source->sum(column->field());
        return s ? QVariant(*s) : QVariant();
    });
    QObject::connect(totals, &TableTotals::changed, view, &GridView::refreshSummaries);
}
