#pragma once
// Writes a pivot to an Excel 97-2003 workbook as it is laid out, every group expanded: the
// column fields' values over the data fields' captions, the row headings beside the data
// cells, group totals and grand totals, numbers as numbers in their fields' formats.
// Headings that the screen merges are merged cells in the sheet.

#include <QString>

#include <vector>

class PivotGrid;
class PivotLayout;
class PivotTable;
class QWidget;

namespace pivotexport {

// Pixel widths of the sheet's columns: the heading columns, and the data fields' columns that
// repeat under every column value. Estimated from the texts where empty.
struct Widths
{
    std::vector<int> headings;
    std::vector<int> data;
};

// The widths of every heading column and data field: the given ones where given, the rest
// estimated from the texts.
Widths sheetWidths(const PivotTable &table, const PivotLayout &layout, const Widths &given = {});
// What the grid shows.
Widths gridWidths(const PivotGrid *grid);

// A progress dialog with a cancel button appears when writing takes longer than a moment.
// False when the user cancelled (no file is left); throws xls::Error with the component texts
// when the file cannot be created or written, or the layout does not fit a sheet's columns.
// Lines beyond one sheet's rows go on in further sheets under the same headings.
bool writePivot(const PivotTable &table, const QString &path, QWidget *parent, const Widths &widths = {});
// With the widths the grid shows.
bool writePivot(const PivotGrid *grid, const QString &path, QWidget *parent);

} // namespace pivotexport
