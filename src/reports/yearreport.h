#pragma once
// The design the two year reports share: a year kept in a query record, "Listele" that runs
// the window's procedure for it into the data module's shared result dataset, a banded grid
// of a row per crew chief with the twelve months and the year's total, the procedure's total
// row drawn in the highlight style, and "Excel'e Aktar >>".

#include <QList>
#include <QString>

#include <optional>

#include "reports/reportwindow.h"
#include "widgets/columns/gridcolumn.h"

class ChartWindow;
class DatasetModel;
class DataSource;
class GridView;
class QueryRecord;

namespace Ui {
class YearReport;
}
namespace tablecommands {
class Commands;
}

// What one year window differs by; one row per window in yearMembers().
struct YearMember
{
    const char *className;
    const char *objectName;
    QString caption;
    QString title;
    QString statement;
    QString marker; // EKIP_BASI of the procedure's total row
    int chartDecimals; // premium amounts carry cents, trip counts none
};

const QList<YearMember> &yearMembers();

class YearReport : public ReportWindow
{
    Q_OBJECT
public:
    ~YearReport() override;

    const YearMember &member() const { return m_member; }
    GridView *view() const;

    QueryRecord *Tbl_Sorgu;
    DataSource *Ds_Sorgu;

    // The save dialog's filter of both windows.
    static QString exportFilter(); // "Microsoft Excel Belgesi (*.xls)|*.xls"
    // cxStyle1: the total row's look.
    static CellStyle totalRowStyle();

    // Print, PDF and .xlsx of the listed year, from the grid's context menu and Ctrl+P.
    tablecommands::Commands *tableCommands() const { return m_tableCommands; }
    // "Grafik": the twelve months of every crew chief the grid shows (its header filters
    // narrow them), the total row left out, in a window of its own that closes with this one.
    ChartWindow *showChart();

protected:
    YearReport(const char *className, QWidget *parent);

    void FormShow() override;
    void FormClose() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate();
    void configureGrid();
    void cxButton1Click();
    void cxButton26Click();
    std::optional<CellStyle> cxGridDBBandedTableView8StylesGetContentStyle(int sourceRow, int column) const;

    Ui::YearReport *ui;
    const YearMember &m_member;
    DatasetModel *m_model;
    // The year the last listing asked for, for the title of printed pages.
    QString m_listedYear;
    tablecommands::Commands *m_tableCommands = nullptr;
};
