/*
 * Presents a grid view as a table for printing or export. The constructor takes the view's columns
 * once, in screen order, and headings, body cells and footer are each built by walking that same
 * list, so they line up by position. Only the column pointers are kept, and the view is asked
 * again for rows and summaries, so both must outlive the sheet.
 */
#include "widgets/output/tablesheet.h"

#include "widgets/output/gridexport.h"
#include "widgets/grid/gridmodel.h"
#include "widgets/grid/gridview.h"

GridSheet::GridSheet(GridView *view) : m_view(view)
{
    for (GridColumn *c : view->screenOrder()) {
        m_columns.push_back(c);
        if (c->band() == Band::Left)
            ++m_fixed;
    }
}

SheetColumn GridSheet::column(int c) const
{
    const GridColumn *col = m_columns[size_t(c)];
    return SheetColumn{col->width(), col->alignment() & Qt::AlignHorizontal_Mask,
                       gridexport::numberFormatOf(col)};
}

SheetRow GridSheet::headerRow(int) const
{
    SheetRow out;
    for (const GridColumn *c : m_columns)
        out.push_back(SheetCell{.value = c->caption(), .text = c->caption(), .bold = true});
    return out;
}

int GridSheet::rowCount()
{
    return m_view->exportRowCount();
}

void GridSheet::row(int r, SheetRow &out, bool texts) const
{
    GridModel *model = m_view->gridModel();
    const CellStyleCallback &style = m_view->cellStyle();
    // The model is asked by shown row but the style callback by source row. The -1 never reaches a
    // callback, since it stands only when there is none.
    const int source = style ? m_view->sourceRow(r) : -1;
    // A caller may pass the same row again. The value is overwritten each time, but with texts off
    // the old text stays.
    out.resize(m_columns.size());
    for (size_t i = 0; i < m_columns.size(); ++i) {
        const int c = m_columns[i]->index();
        SheetCell &cell = out[i];
        cell.value = model->rawValue(r, c);
        if (m_columns[i]->isNumeric() && !cell.value.isNull()) {
            // Numbers stored as text by the database still go out as numbers.
            bool ok = false;
            const double d = cell.value.toDouble(&ok);
            if (ok)
                cell.value = d;
        }
        if (texts)
            cell.text = model->displayText(r, c);
        if (style)
            cell.style = style(source, c);
    }
}

int GridSheet::footerRowCount() const
{
    if (!m_view->isFooterVisible())
        return 0;
    for (GridColumn *c : m_columns)
        if (c->summary() != Summary::None)
            return 1;
    return 0;
}

SheetRow GridSheet::footerRow(int) const
{
    SheetRow out;
    for (GridColumn *c : m_columns)
        out.push_back(SheetCell{.value = m_view->summaryValue(c), .text = m_view->summaryText(c), .bold = true});
    return out;
}
