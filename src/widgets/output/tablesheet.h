#pragma once
// A table as it goes to paper or to a spreadsheet: columns with their screen widths, heading
// rows (repeated on every printed page), body rows and footer rows, each cell with its typed
// value, the text the screen shows and its look. A grid and a pivot describe themselves
// through it, so that one printer and one .xlsx writer serve both.

#include <QString>
#include <QVariant>

#include <optional>
#include <vector>

#include "widgets/columns/gridcolumn.h"

struct SheetColumn
{
    int width = 80; // pixels, as the screen shows the column
    Qt::Alignment alignment = Qt::AlignLeft;
    QString numberFormat{}; // Excel's; empty: General (dates and times get their own)
};

struct SheetCell
{
    QVariant value{}; // the typed value; null: an empty cell
    QString text{};   // what the screen shows
    // A heading merged over several columns or lines. The cells it covers are still there,
    // marked covered and carrying the heading's text, so that a page that starts inside the
    // merge can show it again.
    int columnSpan = 1;
    int rowSpan = 1;
    bool coveredFromLeft = false;
    bool coveredFromAbove = false;
    std::optional<CellStyle> style{};
    bool bold = false;
    Qt::Alignment alignment{}; // empty: the column's
};
using SheetRow = std::vector<SheetCell>;

class TableSheet
{
public:
    virtual ~TableSheet() = default;

    virtual int columnCount() const = 0;
    virtual SheetColumn column(int c) const = 0;
    // The leading columns that stay on every page of a table too wide for one (the columns the
    // screen keeps fixed at the left, or a pivot's row headings).
    virtual int fixedColumns() const { return 0; }
    virtual int headerRowCount() const { return 1; }
    virtual SheetRow headerRow(int r) const = 0;
    // Fetches every row the table shows first.
    virtual int rowCount() = 0;
    // `texts` false: only the values are needed (a spreadsheet), which saves formatting.
    virtual void row(int r, SheetRow &out, bool texts = true) const = 0;
    virtual int footerRowCount() const { return 0; }
    virtual SheetRow footerRow(int) const { return {}; }
    // Whether any cell spans others (a spreadsheet writer then keeps the sheet in memory).
    virtual bool hasSpans() const { return false; }
};
