#pragma once
// A pivot as it goes to paper or to a spreadsheet, every group expanded: the column fields'
// values over the data fields' captions, the row headings on the left (kept on every page
// across), the data cells with group and grand totals. Headings merged on the screen are
// merged cells here too.

#include <vector>

#include "widgets/pivot/pivotexport.h"
#include "widgets/pivot/pivottable.h"
#include "widgets/output/tablesheet.h"

class PivotGrid;

class PivotSheet : public TableSheet
{
public:
    // Widths left empty are estimated from the texts.
    explicit PivotSheet(const PivotTable &table, const pivotexport::Widths &widths = {});
    // With the widths the grid shows.
    explicit PivotSheet(const PivotGrid *grid);

    int columnCount() const override { return m_headingColumns + m_columnLines * m_dataFields; }
    SheetColumn column(int c) const override;
    int fixedColumns() const override { return m_headingColumns; }
    int headerRowCount() const override { return m_columnLevels + 1; }
    SheetRow headerRow(int r) const override;
    int rowCount() override { return m_layout.lineCount(PivotAxis::Rows); }
    void row(int r, SheetRow &out, bool texts = true) const override;
    bool hasSpans() const override { return true; }

private:
    const PivotTable &m_table;
    PivotLayout m_layout;
    pivotexport::Widths m_widths;
    std::vector<QString> m_numberFormats; // per data field
    int m_headingColumns;
    int m_columnLevels;
    int m_columnLines;
    int m_dataFields;
};
