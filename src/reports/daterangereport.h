#pragma once
// The design the two date-range reports share: a first and a last date kept in a query
// record, "Listele" that runs the window's report procedure over them into a result dataset
// of the window's own, and "Excel'e Aktar". Each window brings its own result view.

#include <QList>
#include <QString>

#include "reports/reportwindow.h"

class Dataset;
namespace fb {
class Error;
}
class DatasetModel;
class DataSource;
class QueryRecord;

namespace Ui {
class DateRangeReport;
}
namespace tablecommands {
class Commands;
}
namespace tableprint {
struct Title;
}

// What one date-range window differs by, besides its view; one row per window in
// dateRangeMembers().
struct DateRangeMember
{
    const char *className;
    const char *objectName;
    QString caption;
    QString from; // the statement's second line
};

const QList<DateRangeMember> &dateRangeMembers();

class DateRangeReport : public ReportWindow
{
    Q_OBJECT
public:
    ~DateRangeReport() override;

    const DateRangeMember &member() const { return m_member; }

    // The inputs, and the result with its data source.
    QueryRecord *Tbl_Sorgu;
    DataSource *Ds_Sorgu;
    Dataset *Tbl_Rapor;
    DataSource *Ds_Rapor;

    // The save dialog's filter of both windows.
    static QString exportFilter(); // "Microsoft Excel Belgesi(*.xls)|*.xls"

    // Print, PDF and .xlsx of the view, from its context menu and Ctrl+P.
    tablecommands::Commands *tableCommands() const { return m_tableCommands; }
    // The printed pages' title: the caption, the company and the range last listed.
    tableprint::Title printTitle() const;

protected:
    DateRangeReport(const char *className, QWidget *parent);

    // Places the window's result view below the bar.
    void setView(QWidget *view);
    DatasetModel *resultModel() const { return m_model; }
    void setTableCommands(tablecommands::Commands *commands) { m_tableCommands = commands; }
    // The statement Listele sets, over the parameters P1 and P2: "select * " and the member's
    // second line, unless the window lists otherwise.
    virtual QString listingSql() const;
    // The statement to list with once more when listingSql()'s failed with `error` before any
    // row came; empty when the error stands.
    virtual QString retrySql(const fb::Error &error) const;
    // After every listing.
    virtual void afterListing() {}
    // Lists the range last listed again, as Listele would list it now; nothing before the
    // first listing.
    void listAgain();
    // Writes the view to the file; false when the user cancelled.
    virtual bool writeView(const QString &path) = 0;

    void FormShow() override;
    void FormClose() override;

private:
    void cxButton5Click();
    void btnExcelClick();
    void list(const QVariant &first, const QVariant &last);

    Ui::DateRangeReport *ui;
    const DateRangeMember &m_member;
    DatasetModel *m_model;
    tablecommands::Commands *m_tableCommands = nullptr;
    QString m_listedRange;
    QVariant m_listedFirst, m_listedLast;
};
