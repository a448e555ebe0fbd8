#pragma once
// A grid's footers from the totals of the whole table that the database counts (TableTotals),
// instead of from the rows fetched so far: a Count column shows the table's row count, a Sum
// column the sum of its field (the column's `field`). Call before the grid gets its model, so
// that the footers fetch no rows.

class GridView;
class TableTotals;

void showTableTotals(GridView *view, TableTotals *totals);
