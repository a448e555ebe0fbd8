/*
 * Lists a year's figures per crew chief, one column per month, for two windows that differ in
 * their YearMember row: captions, statement, total-row marker and decimals. The constructor builds
 * the year record and a grid over the data module's Tbl_Rapor, then FormCreate puts the current
 * year in; FormShow, the button and Enter in the year editor go through cxButton1Click to run the
 * statement. The dataset is not the window's own, so each listing sets statement and parameter
 * anew. Printed titles and charts use m_listedYear, the year last listed.
 */
#include "reports/yearreport.h"

#include <QAction>
#include <QDate>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStyle>

#include "data/datamodules.h"
#include "data/datasetmodel.h"
#include "data/fieldlink.h"
#include "data/logincompany.h"
#include "data/queryrecord.h"
#include "ui_yearreport.h"
#include "widgets/charts/chartwindow.h"
#include "widgets/editors/editors.h"
#include "widgets/grid/grid.h"
#include "widgets/grid/gridmodel.h"
#include "widgets/grid/gridview.h"
#include "widgets/grid/gridsheet.h"
#include "widgets/output/gridexport.h"
#include "widgets/base/guard.h"
#include "widgets/commands/tablecommands.h"

// The last value, 2 or 0, sets the chart's decimals and also decides whether the months are shown
// as money.
const QList<YearMember> &yearMembers()
{
    static const QList<YearMember> members = {
        {"TFrm_AylikRapor", "Frm_AylikRapor", QStringLiteral("Aylık Prim Raporu"), QStringLiteral("AYLIK PRİM RAPORU"),
         QStringLiteral("select * from SP_AYLIK(:p1) "), QStringLiteral("---PRIM TOPLAM---"), 2},
        {"TFrm_AylikRapor2", "Frm_AylikRapor2", QStringLiteral("Aylık Sefer Raporu"),
         QStringLiteral("AYLIK SEFER RAPORU"), QStringLiteral("select * from SP_AYLIK2(:p1) "),
         QStringLiteral("---SEFER TOPLAM---"), 0},
    };
    return members;
}

namespace {

// A class name with no row above ends the program when the window is constructed, so a new report
// needs its row first.
const YearMember &memberOf(const char *className)
{
    for (const YearMember &m : yearMembers())
        if (qstrcmp(m.className, className) == 0)
            return m;
    qFatal("no year report named %s", className);
}

// UTF-8 text in calendar order, read with fromUtf8 at month - 1: AY3 takes entry 2, "Mart".
const char *const monthNames[] = {"Ocak",   "Şubat",   "Mart",    "Nisan", "Mayıs", "Haziran",
                                  "Temmuz", "Ağustos", "Eylül",   "Ekim",  "Kasım", "Aralık"};

} // namespace

QString YearReport::exportFilter()
{
    return QStringLiteral("Microsoft Excel Belgesi (*.xls)|*.xls");
}

CellStyle YearReport::totalRowStyle()
{
    return CellStyle{QColor(0xEE, 0x31, 0x24), QColor(Qt::white), true};
}

YearReport::YearReport(const char *className, QWidget *parent)
    : ReportWindow(parent), ui(new Ui::YearReport), m_member(memberOf(className))
{
    ui->setupUi(this);
    setObjectName(QLatin1String(m_member.objectName));
    setWindowTitle(m_member.caption);

    ui->Image1->setPixmap(style()->standardIcon(QStyle::SP_FileDialogInfoView).pixmap(32, 32));
    ui->cxLabel1->setText(m_member.title);
    QFont title = ui->cxLabel1->font();
    // A 10-point label font becomes 16 points.
    title.setPointSizeF(title.pointSizeF() * 1.6);
    title.setBold(true);
    ui->cxLabel1->setFont(title);
    QFont bold = ui->cxLabel2->font();
    bold.setBold(true);
    ui->cxLabel2->setFont(bold);
    ui->cxButton1->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    ui->cxButton1->setToolTip(QStringLiteral("Listele (Yıl kutusunda Enter)"));

    // The year: a whole number shown as typed, format "0" also while editing; Delete empties.
    NumberEdit *yil = ui->cxDBCurrencyEdit1;
    yil->setPattern(QStringLiteral("0"));
    yil->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    yil->setDeleteEmpties(true);
    // Nine digits at most, so 999999999 is the largest year accepted and fits a 32-bit integer; no
    // digits at all passes too, which lets the year be empty.
    yil->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?\\d{0,9}")), yil));

    Tbl_Sorgu = new QueryRecord(QStringLiteral("Tbl_Sorgu"), this);
    Tbl_Sorgu->addField(QStringLiteral("YIL"), fb::FieldType::Integer);
    Ds_Sorgu = new DataSource(QStringLiteral("Ds_Sorgu"), Tbl_Sorgu, this);
    new FieldLink(Tbl_Sorgu, QStringLiteral("YIL"), yil);

    m_model = new DatasetModel(Frm_DataModule->Tbl_Rapor, this);
    configureGrid();

    connect(ui->cxButton1, &QPushButton::clicked, this, guarded(this, [this] { cxButton1Click(); }));
    connect(ui->cxButton26, &QPushButton::clicked, this, guarded(this, [this] { cxButton26Click(); }));
    connect(ui->cxButton5, &QPushButton::clicked, this, &QWidget::close);
    m_tableCommands = tablecommands::attach(view(), this, [this] {
        return tableprint::Title{windowTitle(), session::companyTitle(), m_listedYear};
    });
    connect(view(), &GridView::contextMenuAboutToShow, this, [this](QMenu *menu) {
        menu->addSeparator();
        QAction *chart = menu->addAction(ChartWindow::menuText());
        chart->setObjectName(QStringLiteral("chartAction"));
        chart->setEnabled(view()->rowCount() > 0);
        connect(chart, &QAction::triggered, this, guarded(this, [this] { showChart(); }));
    });

    // Comes last, as it fills the record that was created and linked to the editor above.
    runGuarded(this, [this] { FormCreate(); });
}

YearReport::~YearReport()
{
    delete ui;
}

GridView *YearReport::view() const
{
    return ui->cxGrid1->view();
}

void YearReport::configureGrid()
{
    GridView *view = ui->cxGrid1->view();
    view->setObjectName(QStringLiteral("cxGridDBBandedTableView8"));
    const QString v = view->objectName();
    QList<ColumnSpec> columns;
    columns << ColumnSpec{.name = v + "EKIP_BASI", .caption = "Açıklama", .field = "EKIP_BASI", .band = Band::Left,
                          .width = 210, .editable = false};
    // Premium amounts show as money, as their total does; trip counts as they are.
    const bool money = m_member.chartDecimals > 0;
    // The names ending in AY1 to AY12 matter beyond the grid: showChart finds the month columns by
    // them.
    for (int month = 1; month <= 12; ++month)
        columns << ColumnSpec{.name = v + QStringLiteral("AY%1").arg(month), .caption = QString::fromUtf8(monthNames[month - 1]),
                              .field = QStringLiteral("AY%1").arg(month),
                              .kind = money ? ColumnKind::NumberPattern : ColumnKind::PlainNumber,
                              .band = Band::Middle, .width = 90, .editable = false,
                              .pattern = money ? QStringLiteral("#,##0.00") : QString()};
    columns << ColumnSpec{.name = v + "TOPLAM", .caption = "Toplam", .field = "TOPLAM", .kind = ColumnKind::NumberPattern,
                          .band = Band::Right, .width = 110, .editable = false, .pattern = "#,##0.00"};
    view->setColumns(columns);
    view->setModel(m_model);
    view->setEditable(false);
    view->setRowIndicatorVisible(false);
    view->setBandSeparators(true);
    view->setCellStyle([this](int sourceRow, int column) {
        return cxGridDBBandedTableView8StylesGetContentStyle(sourceRow, column);
    });
}

ChartWindow *YearReport::showChart()
{
    GridView *v = view();
    const QString name = v->objectName();
    GridColumn *label = v->column(name + QStringLiteral("EKIP_BASI"));
    QList<GridColumn *> months;
    for (int month = 1; month <= 12; ++month)
        months << v->column(name + QStringLiteral("AY%1").arg(month));
    // True for rows other than the procedure's total row. It also goes to rowsAsSeries as the row
    // filter, so the sum does not appear as a series beside its own parts.
    const auto crewChief = [&](int viewRow) {
        return v->gridModel()->rawValue(viewRow, label->index()).toString() != m_member.marker;
    };
    ChartPanel panel = chartdata::rowsAsSeries(v, label, months, crewChief);
    panel.decimals = m_member.chartDecimals;
    // Thirty crew chiefs side by side are a blur: the chart starts with the one on the current
    // row; on the total row (or none) with all of them, as that row sums them all.
    ChartData data{windowTitle(), m_listedYear, {panel}};
    // Translated from source row to view row, because crewChief and the count below go by the
    // displayed order.
    const int current = v->gridModel()->viewRow(v->currentSourceRow());
    if (current >= 0 && crewChief(current)) {
        // The series number is the count of crew chiefs above the current row, not the row number.
        // With the total sorted to view row 0 and the current row at 3, rows 1 and 2 count and
        // give series 2; the row number itself would tick the next crew chief.
        int series = 0;
        for (int r = 0; r < current; ++r)
            series += crewChief(r) ? 1 : 0;
        data.ticked = {series};
    }
    auto *window = new ChartWindow(data, this);
    // The window is deleted on closing, so callers may not use the returned pointer beyond that.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    return window;
}

void YearReport::FormCreate()
{
    Tbl_Sorgu->open();
    Tbl_Sorgu->append();
    Tbl_Sorgu->setValue(QStringLiteral("YIL"), QDate::currentDate().year());
    Tbl_Sorgu->post();
}

void YearReport::FormShow()
{
    cxButton1Click();
}

// Listele: the year as the editor holds it, any whole number; an empty year is NULL.
void YearReport::cxButton1Click()
{
    if (!commitTypedText())
        return;
    Tbl_Sorgu->post();
    Dataset *rapor = Frm_DataModule->Tbl_Rapor;
    // Closed first, as from the second listing on it still holds the rows of the previous
    // statement.
    rapor->close();
    rapor->setSelectSql(m_member.statement);
    const QVariant yil = Tbl_Sorgu->value(QStringLiteral("YIL"));
    // An unset QVariant stands for NULL; otherwise the year is passed as a 64-bit whole number.
    rapor->setParam(QStringLiteral("p1"), yil.isNull() ? QVariant() : QVariant(yil.toLongLong()));
    rapor->open();
    // Reached only when the open succeeded; listing with no year leaves the text empty.
    m_listedYear = yil.isNull() ? QString() : QString::number(yil.toLongLong());
}

void YearReport::cxButton26Click()
{
    const QString path = gridexport::askFileName(this, exportFilter());
    if (path.isEmpty())
        return;
    gridexport::writeGrid(ui->cxGrid1->view(), path, this);
}

// The procedure's total row stands out in every cell of every band: its label equals the
// window's marker exactly (same case, nothing trimmed), wherever sorting puts it.
std::optional<CellStyle> YearReport::cxGridDBBandedTableView8StylesGetContentStyle(int sourceRow, int column) const
{
    GridView *view = ui->cxGrid1->view();
    // The column is used only for this range test: the style depends on the row alone, so each
    // valid column of a total row gets the same one.
    if (column < 0 || column >= view->columns().size())
        return std::nullopt;
    const GridColumn *label = nullptr;
    // Found by its field rather than by its place, so adding columns before it does no harm.
    for (const GridColumn *c : view->columns())
        if (c->field().compare(QLatin1String("EKIP_BASI"), Qt::CaseInsensitive) == 0)
            label = c;
    QAbstractItemModel *model = view->model();
    if (!label || !model)
        return std::nullopt;
    // sourceRow counts the model's rows, not the sorted view's, so it indexes the model directly;
    // sourceColumn does the same for the label.
    const QVariant value = model->data(model->index(sourceRow, label->sourceColumn()), Qt::EditRole);
    if (value.toString() == m_member.marker)
        return totalRowStyle();
    return std::nullopt;
}

// Enter in the year editor lists, as Enter in the trip list's search does; a year typed and
// entered would otherwise stand over the rows of the year listed before.
bool YearReport::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->cxDBCurrencyEdit1 && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // The keypad's Enter carries KeypadModifier, so that one is masked out; Ctrl+Enter or
        // Shift+Enter goes on to the base filter.
        if (enter && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            // The editor still has the focus here, so cxButton1Click commits the typed text before
            // it reads the year.
            runGuarded(this, [this] { cxButton1Click(); });
            // Swallowed, as QDialog would otherwise answer Enter by pressing a default button.
            return true;
        }
    }
    return ReportWindow::eventFilter(watched, event);
}

void YearReport::FormClose()
{
    Tbl_Sorgu->close();
    // Tbl_Rapor belongs to the data module, not to the window, so destroying the window would not
    // close it.
    Frm_DataModule->Tbl_Rapor->close();
}
