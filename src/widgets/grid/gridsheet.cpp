/*
 * Turns a grid view into rows and columns of cells that an output writer can read one at a time.
 * The constructor fixes the list of columns, and cells, header and footer all follow that list, so
 * they line up. Row counts, values and totals are asked of the view and its model at each call
 * instead of being copied. The two functions at the end wrap such a sheet around a view and hand
 * it to the writer.
 */
#include "widgets/grid/gridsheet.h"

#include "widgets/grid/gridmodel.h"
#include "widgets/grid/gridview.h"
#include "widgets/output/gridexport.h"

GridSheet::GridSheet(GridView *view) : m_view(view)
{
    // The column pointers are borrowed, so the sheet must not outlive the view's columns.
    for (GridColumn *c : view->screenOrder()) {
        m_columns.push_back(c);
        if (c->band() == Band::Left)
            ++m_fixed;
    }
}

SheetColumn GridSheet::column(int c) const
{
    // Here c is a position in m_columns, not a model index, and must lie below columnCount().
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
    // Looked up only for the style callback, which takes the source row, while the model is read
    // with r.
    const int source = style ? m_view->sourceRow(r) : -1;
    out.resize(m_columns.size());
    for (size_t i = 0; i < m_columns.size(); ++i) {
        const GridColumn *column = m_columns[i];
        // Position and model index differ once columns are moved: if the first column on screen
        // has index 5, out[0] is read from model column 5.
        const int c = column->index();
        SheetCell &cell = out[i];
        cell.value = model->rawValue(r, c);
        // Null stays null; otherwise an empty check box would go out as false.
        if (!cell.value.isNull()) {
            switch (column->kind()) {
            case ColumnKind::Image:
                // The icon is the column's, not the row's: there is nothing to write.
                cell.value = QVariant();
                break;
            case ColumnKind::Masked:
                // The stored text (a password) never leaves the screen's mask.
                cell.value = model->displayText(r, c);
                break;
            case ColumnKind::Check:
                cell.value = cell.value.toBool();
                break;
            default:
                if (column->isNumeric()) {
                    // Numbers stored as text by the database still go out as numbers.
                    bool ok = false;
                    // The text "12.5" becomes the number 12.5, while text that doesn't convert
                    // keeps its original value.
                    const double d = cell.value.toDouble(&ok);
                    if (ok)
                        cell.value = d;
                }
            }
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
    // One column with a summary is enough for the single footer row.
    for (GridColumn *c : m_columns)
        if (c->summary() != Summary::None)
            return 1;
    return 0;
}

SheetRow GridSheet::footerRow(int) const
{
    SheetRow out;
    // Columns without a summary get a cell too, keeping each total under its own column.
    for (GridColumn *c : m_columns)
        out.push_back(SheetCell{.value = m_view->summaryValue(c), .text = m_view->summaryText(c), .bold = true});
    return out;
}

namespace gridexport {

bool writeGrid(GridView *view, const QString &path, QWidget *parent)
{
    GridSheet sheet(view);
    return writeSheet(sheet, path, parent);
}

void exportWithDialog(GridView *view, QWidget *parent, const QString &filter)
{
    const QString path = askFileName(parent, filter);
    // An empty path ends the command before anything is written.
    if (path.isEmpty())
        return;
    writeGrid(view, path, parent);
}

} // namespace gridexport
