/*
 * Lays a pivot out as a rectangle of sheet cells, taking line order and heading spans from its own
 * layout and the values from the table it refers to. The sheet columns are the heading columns
 * followed by m_dataFields columns for each column line, and headings, captions and values are all
 * placed by that rule. Both kinds of row send their headings through headingCell, which decides
 * which cell of a merged area carries the span. The layout holds node numbers of the table, so a
 * sheet must be used while that table lives and before it is rebuilt.
 */
#include "widgets/pivot/pivotsheet.h"

#include <algorithm>

#include "widgets/output/gridexport.h"
#include "widgets/pivot/pivotgrid.h"

namespace {

// A heading cell of the sheet: the first cell of its span carries the span, the others are
// covered but keep the text, so that a page starting inside the span shows it again.
SheetCell headingCell(const PivotLayout::Heading &h, int line, int level, int firstColumnOfLine, int column,
                      int columnsPerLine, bool rowsAxis)
{
    SheetCell cell;
    cell.text = h.text;
    // Node 0 is the root, so only the grand total is bold here; a group's total is not.
    cell.bold = h.total && h.node == 0;
    const int spanLines = h.lastLine - h.firstLine + 1;
    const int spanLevels = h.lastLevel - h.firstLevel + 1;
    // Rows axis: lines run down, levels across; columns axis the other way round, and each
    // line is `columnsPerLine` sheet columns wide.
    const bool startsAcross = rowsAxis ? level == h.firstLevel : (line == h.firstLine && column == firstColumnOfLine);
    const bool startsDown = rowsAxis ? line == h.firstLine : level == h.firstLevel;
    cell.coveredFromLeft = !startsAcross;
    cell.coveredFromAbove = !startsDown;
    if (startsAcross && startsDown) {
        cell.value = h.text;
        cell.columnSpan = rowsAxis ? spanLevels : spanLines * columnsPerLine;
        cell.rowSpan = rowsAxis ? spanLines : spanLevels;
        if (!rowsAxis)
            cell.alignment = Qt::AlignHCenter;
    }
    return cell;
}

} // namespace

// m_widths is computed from m_layout, which relies on the layout being declared before it in the
// class. At least one data column is kept per column line, so a pivot without data fields still
// shows its headings and column() never divides by zero.
PivotSheet::PivotSheet(const PivotTable &table, const pivotexport::Widths &widths)
    : m_table(table), m_layout(table.expandedLayout()),
      m_widths(pivotexport::sheetWidths(table, m_layout, widths)),
      m_headingColumns(m_layout.levels(PivotAxis::Rows)), m_columnLevels(m_layout.levels(PivotAxis::Columns)),
      m_columnLines(m_layout.lineCount(PivotAxis::Columns)),
      m_dataFields(std::max<int>(1, int(table.fields(PivotArea::Data).size())))
{
    const QList<PivotField *> data = table.fields(PivotArea::Data);
    for (int f = 0; f < m_dataFields; ++f)
        m_numberFormats.push_back(f < data.size() ? gridexport::numberFormatOf(data[f]->format()) : QString());
}

PivotSheet::PivotSheet(const PivotGrid *grid) : PivotSheet(*grid->table(), pivotexport::gridWidths(grid)) {}

SheetColumn PivotSheet::column(int c) const
{
    if (c < m_headingColumns)
        return SheetColumn{m_widths.headings[size_t(c)], Qt::AlignLeft, {}};
    // With two heading columns and three data fields, column 6 gives (6 - 2) % 3 = 1, the second
    // data field, whichever column line it belongs to.
    const int f = (c - m_headingColumns) % m_dataFields;
    return SheetColumn{m_widths.data[size_t(f)], Qt::AlignRight, m_numberFormats[size_t(f)]};
}

SheetRow PivotSheet::headerRow(int r) const
{
    SheetRow out(static_cast<size_t>(columnCount()));
    const QList<PivotField *> rowFields = m_table.fields(PivotArea::Row);
    const QList<PivotField *> columnFields = m_table.fields(PivotArea::Column);
    const QList<PivotField *> dataFields = m_table.fields(PivotArea::Data);
    for (SheetCell &cell : out)
        cell.bold = true;
    // The layout reports at least one level per axis, so this branch runs for row 0 even when no
    // column field is set; the caption is then empty.
    if (r < m_columnLevels) {
        // The column field's caption over the row headings, its values over their data fields.
        const QString caption = r < columnFields.size() ? columnFields[r]->caption() : QString();
        for (int c = 0; c < m_headingColumns; ++c) {
            out[size_t(c)].text = caption;
            out[size_t(c)].coveredFromLeft = c > 0;
            out[size_t(c)].alignment = Qt::AlignRight;
        }
        out[0].value = caption;
        out[0].columnSpan = m_headingColumns;
        for (int line = 0; line < m_columnLines; ++line) {
            const PivotLayout::Heading h = m_layout.heading(PivotAxis::Columns, line, r);
            const int first = m_headingColumns + line * m_dataFields;
            for (int f = 0; f < m_dataFields; ++f) {
                SheetCell cell = headingCell(h, line, r, first, first + f, m_dataFields, false);
                // Overrides headingCell, which would leave ordinary values and group totals
                // unbolded.
                cell.bold = true;
                out[size_t(first + f)] = cell;
            }
        }
        return out;
    }
    for (int level = 0; level < m_headingColumns; ++level) {
        const QString caption = level < rowFields.size() ? rowFields[level]->caption() : QString();
        out[size_t(level)].value = caption;
        out[size_t(level)].text = caption;
    }
    for (int line = 0; line < m_columnLines; ++line)
        for (int f = 0; f < m_dataFields; ++f) {
            SheetCell &cell = out[size_t(m_headingColumns + line * m_dataFields + f)];
            cell.text = f < dataFields.size() ? dataFields[f]->caption() : QString();
            cell.value = cell.text;
            cell.alignment = Qt::AlignHCenter;
        }
    return out;
}

// The caller's row is reset first, so nothing of an earlier row remains in a reused buffer.
// Headings get their text even when texts is false; that flag only skips formatting the data
// cells.
void PivotSheet::row(int r, SheetRow &out, bool texts) const
{
    out.assign(size_t(columnCount()), SheetCell{});
    for (int level = 0; level < m_headingColumns; ++level)
        out[size_t(level)] = headingCell(m_layout.heading(PivotAxis::Rows, r, level), r, level, 0, level, 1, true);
    const PivotLayout::Line &rowLine = m_layout.line(PivotAxis::Rows, r);
    const bool grandRow = rowLine.kind == PivotLayout::LineKind::GrandTotal;
    for (int line = 0; line < m_columnLines; ++line) {
        const PivotLayout::Line &columnLine = m_layout.line(PivotAxis::Columns, line);
        const bool grand = grandRow || columnLine.kind == PivotLayout::LineKind::GrandTotal;
        for (int f = 0; f < m_dataFields; ++f) {
            SheetCell &cell = out[size_t(m_headingColumns + line * m_dataFields + f)];
            cell.bold = grand;
            // A pair without a value stays an empty cell rather than a zero.
            if (const auto v = m_table.cell(rowLine.node, columnLine.node, f)) {
                cell.value = *v;
                if (texts)
                    cell.text = m_table.cellText(rowLine.node, columnLine.node, f);
            }
        }
    }
}
