#pragma once
// A grid view described as a table sheet, the one description its print, PDF, .xlsx and .xls
// outputs read, so that all four show the same rows, order and footer.

#include <QString>

#include <vector>

#include "widgets/output/tablesheet.h"

class GridColumn;
class GridView;
class QWidget;

// What a grid view shows: the visible columns in screen order with their widths and formats,
// the rows after its filter in its order, each cell in the window's cell style, then the
// footer's totals when the footer is shown. A cell holds what a file may carry: nothing for an
// image column, the mask for a masked one, a truth value for a check box.
class GridSheet : public TableSheet
{
public:
    explicit GridSheet(GridView *view);

    int columnCount() const override { return int(m_columns.size()); }
    SheetColumn column(int c) const override;
    int fixedColumns() const override { return m_fixed; }
    SheetRow headerRow(int r) const override;
    int rowCount() override;
    void row(int r, SheetRow &out, bool texts = true) const override;
    int footerRowCount() const override;
    SheetRow footerRow(int r) const override;

private:
    GridView *m_view;
    std::vector<GridColumn *> m_columns;
    int m_fixed = 0;
};

namespace gridexport {

// Writes the view to an Excel 97-2003 workbook; a progress dialog with a cancel button
// appears when it takes longer than a moment. False when the user cancelled (no file is
// left); throws xls::Error with the component texts when the file cannot be created or
// written.
bool writeGrid(GridView *view, const QString &path, QWidget *parent);
// The whole command: dialog, then write. Failures are shown in the general error box by the
// caller's guard (xls::Error is a std::exception).
void exportWithDialog(GridView *view, QWidget *parent, const QString &filter);

} // namespace gridexport
