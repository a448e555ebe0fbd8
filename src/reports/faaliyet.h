#pragma once
// "Faaliyet Raporu": the activity over a date range as a pivot of foremen and addresses
// against kinds, with trips, tonnage and premium under every kind and their totals. Its
// context menu lays the same range out by other keys ("Satırlar", "Sütunlar"); the layout
// chosen is the user's own and comes back at the next opening.

#include <QPointer>

#include "reports/activitylayout.h"
#include "reports/daterangereport.h"

class ChartWindow;
class QMenu;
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

    const activity::Layout &layout() const { return m_layout; }
    // Shows the layout and lists the range last listed again in it; remembered for the user.
    void setLayout(const activity::Layout &layout);

    // Where the user's layout is kept.
    static QString layoutFile();

protected:
    QString listingSql() const override;
    QString retrySql(const fb::Error &error) const override;
    void afterListing() override;
    bool writeView(const QString &path) override;

private:
    void applyLayout();
    void addLayoutMenus(QMenu *menu);

    activity::Layout m_layout;
};

extern QPointer<TFrm_Faaliyet> Frm_Faaliyet;
void openFaaliyet();
