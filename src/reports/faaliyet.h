#pragma once
// "Faaliyet Raporu": the activity over a date range as a pivot of foremen and addresses
// against kinds, with trips, tonnage and premium under every kind and their totals.

#include <QPointer>

#include "reports/daterangereport.h"

class ChartWindow;
class PivotGrid;

class TFrm_Faaliyet : public DateRangeReport
{
    Q_OBJECT
public:
    explicit TFrm_Faaliyet(QWidget *parent = nullptr);

    PivotGrid *cxDBPivotGrid1;

    // "Grafik": trips, tonnage and premium per foreman over the listed range, in a window of
    // its own that closes with this one.
    ChartWindow *showChart();

protected:
    void afterListing() override;
    bool writeView(const QString &path) override;
};

extern QPointer<TFrm_Faaliyet> Frm_Faaliyet;
void openFaaliyet();
