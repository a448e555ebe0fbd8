/*
 * Runs a report procedure over a date range held in a query record and hands the rows to a view
 * the subclass supplies. The first showing fills in the current month and lists it; later listings
 * come from the button or from listAgain. Each goes through list, which asks for the statement,
 * gives it one second chance through retrySql and then calls afterListing. Printing reads the
 * range that list recorded, not the dates in the editors.
 */
#include "reports/daterangereport.h"

#include <QDate>
#include <QPushButton>

#include "data/datamodules.h"
#include "data/dataset.h"
#include "data/datasetmodel.h"
#include "data/fieldlink.h"
#include "data/formats.h"
#include "data/logincompany.h"
#include "data/queryrecord.h"
#include "ui_daterangereport.h"
#include "widgets/output/gridexport.h"
#include "widgets/base/guard.h"
#include "widgets/output/tableprint.h"

// className is the key memberOf searches by, so a subclass must pass its constructor exactly the
// spelling used here. The list is static because windows keep references into it.
const QList<DateRangeMember> &dateRangeMembers()
{
    static const QList<DateRangeMember> members = {
        {"TFrm_Faaliyet", "Frm_Faaliyet", QStringLiteral("Faaliyet Raporu"), QStringLiteral("from SP_faaliyet(:p1,:p2)")},
        {"TFrm_Icmal", "Frm_Icmal", QStringLiteral("İcmal Raporu"), QStringLiteral("from SP_ICMAL(:p1,:p2)")},
    };
    return members;
}

namespace {

// qstrcmp compares the characters, not the addresses of the literals. A name with no row ends the
// program through qFatal, so nothing is returned after the loop.
const DateRangeMember &memberOf(const char *className)
{
    for (const DateRangeMember &m : dateRangeMembers())
        if (qstrcmp(m.className, className) == 0)
            return m;
    qFatal("no date-range report named %s", className);
}

} // namespace

QString DateRangeReport::exportFilter()
{
    return QStringLiteral("Microsoft Excel Belgesi(*.xls)|*.xls");
}

DateRangeReport::DateRangeReport(const char *className, QWidget *parent)
    : ReportWindow(parent), ui(new Ui::DateRangeReport), m_member(memberOf(className))
{
    ui->setupUi(this);
    setObjectName(QLatin1String(m_member.objectName));
    setWindowTitle(m_member.caption);

    Tbl_Sorgu = new QueryRecord(QStringLiteral("Tbl_Sorgu"), this);
    Tbl_Sorgu->addField(QStringLiteral("FTARIH"), fb::FieldType::Date);
    Tbl_Sorgu->addField(QStringLiteral("ETARIH"), fb::FieldType::Date);
    Ds_Sorgu = new DataSource(QStringLiteral("Ds_Sorgu"), Tbl_Sorgu, this);
    // The window's own result, read under the data module's reading transaction. A report is
    // read whole: views total, sort and export every row.
    Tbl_Rapor = new Dataset(QStringLiteral("Tbl_Rapor"), this);
    Tbl_Rapor->setTransaction(Frm_DataModule->Tr_List);
    // 1 << 30 is 1,073,741,824 rows, the largest power of two a signed 32-bit int holds.
    Tbl_Rapor->setInitialFetch(1 << 30);
    Ds_Rapor = new DataSource(QStringLiteral("Ds_Rapor"), Tbl_Rapor, this);
    m_model = new DatasetModel(Tbl_Rapor, this);

    new FieldLink(Tbl_Sorgu, QStringLiteral("FTARIH"), ui->cxDBDateEdit1);
    new FieldLink(Tbl_Sorgu, QStringLiteral("ETARIH"), ui->cxDBDateEdit2);

    connect(ui->cxButton5, &QPushButton::clicked, this, guarded(this, [this] { cxButton5Click(); }));
    connect(ui->btnExcel, &QPushButton::clicked, this, guarded(this, [this] { btnExcelClick(); }));
    connect(ui->cxButton1, &QPushButton::clicked, this, &QWidget::close);
}

DateRangeReport::~DateRangeReport()
{
    delete ui;
}

void DateRangeReport::setView(QWidget *view)
{
    ui->layoutView->addWidget(view);
}

void DateRangeReport::FormShow()
{
    Tbl_Sorgu->open();
    Tbl_Sorgu->append();
    const QDate today = QDate::currentDate();
    // On 14 February 2024 this gives 1 February; a month on is 1 March and a day back is 29
    // February, so leap years and December need no special case.
    const QDate first(today.year(), today.month(), 1);
    Tbl_Sorgu->setValue(QStringLiteral("FTARIH"), first);
    Tbl_Sorgu->setValue(QStringLiteral("ETARIH"), first.addMonths(1).addDays(-1));
    cxButton5Click();
}

// Listele: the dates go to the procedure as entered, in either order; an empty last date is
// NULL, an empty first date lists nothing and leaves the rows shown.
void DateRangeReport::cxButton5Click()
{
    if (!commitTypedText())
        return;
    const QVariant first = Tbl_Sorgu->value(QStringLiteral("FTARIH"));
    if (first.isNull())
        return;
    const QVariant last = Tbl_Sorgu->value(QStringLiteral("ETARIH"));
    list(QVariant(first.toDate()), last.isNull() ? QVariant() : QVariant(last.toDate()));
}

// Takes the dates kept by list, not the editors, so dates typed but not listed yet have no effect.
void DateRangeReport::listAgain()
{
    if (!m_listedFirst.isNull())
        list(m_listedFirst, m_listedLast);
}

void DateRangeReport::list(const QVariant &first, const QVariant &last)
{
    Tbl_Rapor->close();
    // Kept before the open, so listAgain repeats this range even when the statement fails.
    m_listedFirst = first;
    m_listedLast = last;
    // Parameters are set after the statement in each attempt, since the retry puts another
    // statement in place.
    const auto open = [&](const QString &sql) {
        Tbl_Rapor->setSelectSql(sql);
        Tbl_Rapor->setParam(QStringLiteral("P1"), first);
        Tbl_Rapor->setParam(QStringLiteral("P2"), last);
        Tbl_Rapor->open();
    };
    try {
        open(listingSql());
    } catch (const fb::Error &e) {
        // With no other statement to try, the first error goes on to the caller; an error in the
        // second attempt is not caught here either.
        const QString again = retrySql(e);
        if (again.isEmpty())
            throw;
        open(again);
    }
    // Reached only after a successful open, so the printed range is that of a listing that worked.
    m_listedRange = last.isNull() ? formats::date(first.toDate()) + QStringLiteral(" tarihinden itibaren")
                                  : formats::date(first.toDate()) + QStringLiteral(" - ") + formats::date(last.toDate());
    afterListing();
}

QString DateRangeReport::listingSql() const
{
    return QStringLiteral("select * \n") + m_member.from;
}

QString DateRangeReport::retrySql(const fb::Error &) const
{
    return QString();
}

tableprint::Title DateRangeReport::printTitle() const
{
    return tableprint::Title{windowTitle(), session::companyTitle(), m_listedRange};
}

void DateRangeReport::btnExcelClick()
{
    if (Tbl_Rapor->isOpen())
        Tbl_Rapor->fetchAll();
    if (!Tbl_Rapor->isOpen() || Tbl_Rapor->isEmpty())
        return;
    const QString path = gridexport::askFileName(this, exportFilter());
    if (path.isEmpty())
        return;
    writeView(path);
}

void DateRangeReport::FormClose()
{
    Tbl_Rapor->close();
}
