#pragma once
// "İcmal Raporu": the summary over a date range as a flat table with a filter row, header
// filters and a footer of the count and the sums.

#include <QPointer>

#include "reports/daterangereport.h"

class Grid;
class GridView;

class TFrm_Icmal : public DateRangeReport
{
    Q_OBJECT
public:
    explicit TFrm_Icmal(QWidget *parent = nullptr);

    Grid *cxGrid1;
    GridView *cxGridDBBandedTableView1;

protected:
    bool writeView(const QString &path) override;
};

extern QPointer<TFrm_Icmal> Frm_Icmal;
void openIcmal();
