/*
 * Lays a fully expanded pivot out on the sheets of an Excel 97-2003 workbook. The layout gives
 * lines and merged headings, the table gives the numbers, and column positions follow from the
 * heading levels and the data fields repeated under each column line. Widths come from the grid or
 * from text estimates, and are settled before any sheet is written. Row lines are cut into
 * sheet-sized slices, each under the same headings, and the book is saved only after the last
 * slice.
 */
#include "widgets/pivot/pivotexport.h"

#include <algorithm>

#include "widgets/output/gridexport.h"
#include "widgets/pivot/pivotgrid.h"
#include "widgets/pivot/pivottable.h"
#include "xls/limits.h"
#include "xls/workbook.h"

namespace pivotexport {

namespace {

// Roughly what a text takes in Arial 10, for sheets written without a screen to measure on.
int estimate(const QString &text)
{
    // Ten characters give 82 pixels.
    return 7 * int(text.size()) + 12;
}

// Walks the layout's levels, not the fields, because there can be a level without a field; such a
// level gets 64 pixels. Heading widths stop at 420, while data widths have no upper limit.
Widths estimateWidths(const PivotTable &table, const PivotLayout &layout)
{
    Widths w;
    const QList<PivotField *> rowFields = table.fields(PivotArea::Row);
    for (int level = 0; level < layout.levels(PivotAxis::Rows); ++level) {
        int width = 64;
        if (level < rowFields.size()) {
            width = std::max(width, estimate(rowFields[level]->caption()));
            for (const QString &text : table.levelTexts(PivotAxis::Rows, level))
                width = std::max(width, estimate(text));
        }
        w.headings.push_back(std::min(width, 420));
    }
    const QList<PivotField *> dataFields = table.fields(PivotArea::Data);
    // Without data fields one column is still described, matching the writer's minimum of one.
    // Nodes 0 and 0 are the grand totals, so the text measured is the field's overall total.
    for (int d = 0; d < std::max<int>(1, int(dataFields.size())); ++d)
        w.data.push_back(d < dataFields.size() ? std::max({64, estimate(dataFields[d]->caption()),
                                                           estimate(table.cellText(0, 0, d))})
                                               : 64);
    return w;
}

} // namespace

// Starts from estimates for all columns and overwrites them by position. Surplus given widths are
// ignored and missing ones stay estimated, so the result has exactly the size of the layout, which
// writePivot relies on when it indexes it.
Widths sheetWidths(const PivotTable &table, const PivotLayout &layout, const Widths &given)
{
    Widths widths = estimateWidths(table, layout);
    for (size_t i = 0; i < given.headings.size() && i < widths.headings.size(); ++i)
        widths.headings[i] = given.headings[i];
    for (size_t i = 0; i < given.data.size() && i < widths.data.size(); ++i)
        widths.data[i] = given.data[i];
    return widths;
}

// Reads the layout on screen, whereas the export uses the expanded one; sheetWidths evens out any
// difference in the number of levels.
Widths gridWidths(const PivotGrid *grid)
{
    const PivotTable &table = *grid->table();
    const PivotLayout &layout = table.layout();
    Widths widths;
    for (int level = 0; level < layout.levels(PivotAxis::Rows); ++level)
        widths.headings.push_back(grid->headingWidth(level));
    for (int f = 0; f < std::max<int>(1, int(table.fields(PivotArea::Data).size())); ++f)
        widths.data.push_back(grid->dataWidth(f));
    return widths;
}

bool writePivot(const PivotTable &table, const QString &path, QWidget *parent, const Widths &given)
{
    // A separate layout with all groups open, so the table's own layout with its collapsed groups
    // is not what gets written.
    const PivotLayout layout = table.expandedLayout();
    const int headingColumns = layout.levels(PivotAxis::Rows);
    const int columnLevels = layout.levels(PivotAxis::Columns);
    const QList<PivotField *> rowFields = table.fields(PivotArea::Row);
    const QList<PivotField *> columnFields = table.fields(PivotArea::Column);
    const QList<PivotField *> dataFields = table.fields(PivotArea::Data);
    const int d = std::max<int>(1, int(dataFields.size()));
    const int columnLines = layout.lineCount(PivotAxis::Columns);
    const int rowLines = layout.lineCount(PivotAxis::Rows);
    const int headerRows = columnLevels + 1;
    const auto dataColumn = [&](int line, int field) { return headingColumns + line * d + field; };

    const Widths widths = sheetWidths(table, layout, given);

    xls::Workbook book;
    const xls::StyleId caption = book.style({.bold = true});
    const xls::StyleId centred = book.style({.bold = true, .align = xls::HAlign::Center});
    const xls::StyleId right = book.style({.bold = true, .align = xls::HAlign::Right});
    const xls::StyleId value = book.style({.valign = xls::VAlign::Top});
    const xls::StyleId grandValue = book.style({.bold = true, .valign = xls::VAlign::Top});
    std::vector<xls::StyleId> number, grandNumber;
    for (int f = 0; f < d; ++f) {
        const QString format = f < dataFields.size() ? gridexport::numberFormatOf(dataFields[f]->format()) : QString();
        // A field without a format uses the default style for ordinary numbers, but its grand
        // totals still need a style of their own for the bold.
        number.push_back(format.isEmpty() ? xls::StyleId() : book.style({.numberFormat = format}));
        grandNumber.push_back(book.style({.numberFormat = format, .bold = true}));
    }

    gridexport::Progress progress(parent);
    const int perSheet = xls::MaxRows - headerRows;
    // Division rounded up: 10 lines at 4 per sheet need 13 / 4 = 3 sheets. An empty pivot still
    // gets one.
    const int sheets = std::max(1, (rowLines + perSheet - 1) / perSheet);
    for (int s = 0; s < sheets; ++s) {
        xls::Sheet &sheet = book.addSheet(s == 0 ? QStringLiteral("Sayfa") : QStringLiteral("Sayfa (%1)").arg(s + 1));
        for (int c = 0; c < headingColumns; ++c)
            sheet.setColumnWidth(c, widths.headings[size_t(c)]);
        for (int line = 0; line < columnLines; ++line)
            for (int f = 0; f < d; ++f)
                sheet.setColumnWidth(dataColumn(line, f), widths.data[size_t(f)]);
        sheet.freezePanes(headerRows, headingColumns);

        // Headings: each column field's caption over the row headings beside its values, the
        // values over their data fields, then the row fields' and data fields' captions.
        for (int level = 0; level < columnLevels; ++level) {
            sheet.writeText(level, 0, level < columnFields.size() ? columnFields[level]->caption() : QString(), right);
            sheet.mergeCells(level, 0, level, headingColumns - 1);
            for (int line = 0; line < columnLines; ++line) {
                const PivotLayout::Heading h = layout.heading(PivotAxis::Columns, line, level);
                // The layout returns the same merged heading for each line and level it covers.
                // Only its top left position writes it, so that it is written and merged once.
                if (h.firstLevel != level || h.firstLine != line)
                    continue;
                sheet.writeText(level, dataColumn(line, 0), h.text, centred);
                sheet.mergeCells(h.firstLevel, dataColumn(h.firstLine, 0), h.lastLevel, dataColumn(h.lastLine, d - 1));
            }
        }
        for (int level = 0; level < headingColumns; ++level)
            sheet.writeText(columnLevels, level, level < rowFields.size() ? rowFields[level]->caption() : QString(), caption);
        for (int line = 0; line < columnLines; ++line)
            for (int f = 0; f < d; ++f)
                sheet.writeText(columnLevels, dataColumn(line, f), f < dataFields.size() ? dataFields[f]->caption() : QString(),
                                centred);

        const int first = s * perSheet;
        const int last = std::min(rowLines, first + perSheet) - 1;
        for (int line = first; line <= last; ++line) {
            const int row = headerRows + line - first;
            for (int level = 0; level < headingColumns; ++level) {
                const PivotLayout::Heading h = layout.heading(PivotAxis::Rows, line, level);
                // On a sheet's first line a heading that began on the sheet before is written
                // again, so that its rows are not left unnamed.
                if (h.firstLevel != level || (h.firstLine != line && line != first))
                    continue;
                sheet.writeText(row, level, h.text, h.total && h.node == 0 ? grandValue : value);
                // The merge is cut at this sheet's last line; the rest of the span is merged on
                // the next sheet.
                sheet.mergeCells(row, h.firstLevel, headerRows + std::min(h.lastLine, last) - first, h.lastLevel);
            }
            const PivotLayout::Line &rowLine = layout.line(PivotAxis::Rows, line);
            for (int c = 0; c < columnLines; ++c) {
                const PivotLayout::Line &columnLine = layout.line(PivotAxis::Columns, c);
                // A grand total in either direction makes the number bold.
                const bool grand = rowLine.kind == PivotLayout::LineKind::GrandTotal
                                   || columnLine.kind == PivotLayout::LineKind::GrandTotal;
                // A combination without a value leaves its cell empty rather than showing zero.
                for (int f = 0; f < d; ++f)
                    if (const auto v = table.cell(rowLine.node, columnLine.node, f))
                        sheet.writeNumber(row, dataColumn(c, f), *v, grand ? grandNumber[size_t(f)] : number[size_t(f)]);
            }
            // Lines are counted across all sheets, so the progress does not start over with each
            // one. Cancelling returns before save().
            if ((line & 255) == 0 && !progress.rows(line, rowLines))
                return false;
        }
    }
    return book.save(path, progress.saving());
}

bool writePivot(const PivotGrid *grid, const QString &path, QWidget *parent)
{
    return writePivot(*grid->table(), path, parent, gridWidths(grid));
}

} // namespace pivotexport
