/*
 * Shows the activity listing as a pivot whose row and column keys the user picks. m_layout steers
 * the window: applyLayout turns it into pivot fields and a caption, listingSql into the statement,
 * and showChart into the kind of chart. Fields and statement must come from the same layout, so
 * setLayout saves the choice, closes the old rows, rebuilds the fields and lists again, in that
 * order. The constructor only restores the saved layout, as the first listing comes when the
 * window is shown.
 */
#include "reports/faaliyet.h"

#include <QAction>
#include <QActionGroup>
#include <QHash>
#include <QMenu>
#include <QSettings>

#include <algorithm>

#include "data/datamodules.h"
#include "data/dataset.h"
#include "data/datasetmodel.h"
#include "data/settings.h"
#include "widgets/charts/chartwindow.h"
#include "widgets/base/guard.h"
#include "widgets/base/openwindow.h"
#include "widgets/pivot/pivotexport.h"
#include "widgets/pivot/pivotgrid.h"
#include "widgets/commands/tablecommands.h"
#include "widgets/output/tableprint.h"

QPointer<TFrm_Faaliyet> Frm_Faaliyet;

void openFaaliyet()
{
    openWindow(Frm_Faaliyet);
}

namespace {

const char *const rowsKey = "Faaliyet/Satirlar";
const char *const columnsKey = "Faaliyet/Sutunlar";

// A column missing from the table gets an empty caption, so a new key column needs an entry here.
QString keyCaption(const QString &column)
{
    static const QHash<QString, QString> captions = {
        {QStringLiteral("FORMEN"), QStringLiteral("Formen (Şoför)")}, {QStringLiteral("ADRES"), QStringLiteral("Adres")},
        {QStringLiteral("CINSI"), QStringLiteral("Cinsi")},           {QStringLiteral("PLAKA"), QStringLiteral("Plaka")},
        {QStringLiteral("PLENT"), QStringLiteral("Plent")},           {QStringLiteral("SEVK"), QStringLiteral("Sevk")},
        {QStringLiteral("AY"), QStringLiteral("Ay")},
    };
    return captions.value(column);
}

// An unknown code leaves that side at its default, each side on its own. If the resulting pair has
// one key on both sides, the whole layout falls back to the default rather than keeping one half.
activity::Layout savedLayout()
{
    const QSettings s(TFrm_Faaliyet::layoutFile(), QSettings::IniFormat);
    activity::Layout l;
    l.rows = activity::rowsFromCode(s.value(QLatin1String(rowsKey)).toString()).value_or(l.rows);
    l.columns = activity::columnsFromCode(s.value(QLatin1String(columnsKey)).toString()).value_or(l.columns);
    if (activity::sameKey(l.rows, l.columns))
        return {};
    return l;
}

} // namespace

TFrm_Faaliyet::TFrm_Faaliyet(QWidget *parent) : DateRangeReport("TFrm_Faaliyet", parent)
{
    cxDBPivotGrid1 = new PivotGrid(this);
    // Named first, as applyLayout starts each field's name with it: PLAKA becomes
    // cxDBPivotGrid1PLAKA.
    cxDBPivotGrid1->setObjectName(QStringLiteral("cxDBPivotGrid1"));
    m_layout = savedLayout();
    applyLayout();
    cxDBPivotGrid1->table()->setGrandTotalCaption(PivotAxis::Rows, QStringLiteral("Alt Toplam"));
    cxDBPivotGrid1->table()->setGrandTotalCaption(PivotAxis::Columns, QStringLiteral("Satır Toplam"));
    cxDBPivotGrid1->setSourceModel(resultModel());
    setView(cxDBPivotGrid1);
    // The title is passed as a function because the caption and the range change with later
    // layouts and listings.
    setTableCommands(tablecommands::attach(cxDBPivotGrid1, this, [this] { return printTitle(); }));
    // The entries are added when the menu is about to open, so the ticks, the greyed columns and
    // the chart entry follow the state at that moment.
    connect(cxDBPivotGrid1, &PivotGrid::contextMenuAboutToShow, this, [this](QMenu *menu) {
        menu->addSeparator();
        addLayoutMenus(menu);
        QAction *chart = menu->addAction(ChartWindow::menuText());
        chart->setObjectName(QStringLiteral("chartAction"));
        chart->setEnabled(cxDBPivotGrid1->table()->sourceRowCount() > 0);
        connect(chart, &QAction::triggered, this, guarded(this, [this] { showChart(); }));
    });
}

QString TFrm_Faaliyet::layoutFile()
{
    return settings::userFile(QStringLiteral("reports.ini"));
}

// The pivot's fields and the caption for the layout: the specified ones for the default, the
// same measures under other keys otherwise, where a trip without a key shows under a label.
void TFrm_Faaliyet::applyLayout()
{
    const QString g = cxDBPivotGrid1->objectName();
    const bool labelled = !m_layout.isDefault();
    QList<PivotFieldSpec> fields;
    const auto key = [&](const QString &column, PivotArea area) {
        PivotFieldSpec f{.name = g + column, .caption = keyCaption(column), .field = column, .area = area};
        if (labelled)
            f.nullText = activity::missingText(column);
        // The key stays "2026-03", whose text order is calendar order; only the heading reads
        // "Mart 2026".
        if (column == QLatin1String("AY"))
            f.headingText = activity::monthText;
        fields << f;
    };
    for (const QString &column : activity::rowColumns(m_layout.rows))
        key(column, PivotArea::Row);
    if (m_layout.columns != activity::Columns::Yok)
        key(activity::columnColumn(m_layout.columns), PivotArea::Column);
    fields << PivotFieldSpec{.name = g + "SEFER", .caption = "Sefer", .field = "SEFER", .area = PivotArea::Data,
                             .kind = ColumnKind::NumberPattern, .pattern = "#,##0"}
           << PivotFieldSpec{.name = g + "TONAJ", .caption = "Tonaj", .field = "TONAJ", .area = PivotArea::Data,
                             .kind = ColumnKind::Number, .numberDefinition = Frm_DataModule->miktar_ondalik_format}
           << PivotFieldSpec{.name = g + "PRIM", .caption = "Prim Miktar", .field = "PRIM", .area = PivotArea::Data,
                             .kind = ColumnKind::NumberPattern, .pattern = "#,##0.00"};
    cxDBPivotGrid1->setFields(fields);
    // printTitle and showChart read the window title, so printed pages and charts name the layout
    // too.
    setWindowTitle(member().caption + activity::titleSuffix(m_layout));
}

void TFrm_Faaliyet::setLayout(const activity::Layout &layout)
{
    m_layout = layout;
    // Picking Plent rows while Plent columns are shown drops the columns to Yok, so the row choice
    // wins. This comes before saving, so no clashing pair is written from here.
    if (activity::sameKey(m_layout.rows, m_layout.columns))
        m_layout.columns = activity::Columns::Yok;
    QSettings s(layoutFile(), QSettings::IniFormat);
    s.setValue(QLatin1String(rowsKey), activity::code(m_layout.rows));
    s.setValue(QLatin1String(columnsKey), activity::code(m_layout.columns));
    // The rows shown belong to the old layout's statement: they go before the fields change.
    Tbl_Rapor->close();
    applyLayout();
    listAgain();
}

void TFrm_Faaliyet::addLayoutMenus(QMenu *menu)
{
    QMenu *rows = menu->addMenu(QStringLiteral("Satırlar"));
    rows->setObjectName(QStringLiteral("rowsMenu"));
    // The group is exclusive, as Qt's action groups are by default, so one entry is ticked at a
    // time; its parent is the submenu, and it is deleted with it.
    auto *rowGroup = new QActionGroup(rows);
    for (const activity::Rows r : activity::rowChoices()) {
        QAction *a = rows->addAction(activity::caption(r));
        a->setObjectName(QStringLiteral("rows") + activity::code(r));
        a->setCheckable(true);
        a->setChecked(m_layout.rows == r);
        rowGroup->addAction(a);
        // Only the row key is captured; the other side is read from m_layout when the entry is
        // chosen.
        connect(a, &QAction::triggered, this, guarded(this, [this, r] { setLayout({r, m_layout.columns}); }));
    }
    QMenu *columns = menu->addMenu(QStringLiteral("Sütunlar"));
    columns->setObjectName(QStringLiteral("columnsMenu"));
    auto *columnGroup = new QActionGroup(columns);
    for (const activity::Columns c : activity::columnChoices()) {
        QAction *a = columns->addAction(activity::caption(c));
        a->setObjectName(QStringLiteral("columns") + activity::code(c));
        a->setCheckable(true);
        a->setChecked(m_layout.columns == c);
        // A key on both sides would only repeat the rows.
        a->setEnabled(!activity::sameKey(m_layout.rows, c));
        columnGroup->addAction(a);
        connect(a, &QAction::triggered, this, guarded(this, [this, c] { setLayout({m_layout.rows, c}); }));
    }
}

// The other layouts group the trips' texts at the widths their lookup values have, as read now;
// a trip holding a longer text makes them list again at the declared widths.
QString TFrm_Faaliyet::listingSql() const
{
    if (m_layout.isDefault())
        return DateRangeReport::listingSql();
    fb::Transaction *t = Tbl_Rapor->transaction()->forReading();
    return activity::selectSql(m_layout, activity::lookupWidths(t->connection(), t));
}

QString TFrm_Faaliyet::retrySql(const fb::Error &error) const
{
    if (m_layout.isDefault() || !activity::isTextTooLong(error))
        return QString();
    // The dataset still holds the statement that failed. If no width was known, that was already
    // this one, and the empty answer lets the original error stand instead of running the same
    // text again.
    const QString wide = activity::selectSql(m_layout);
    return wide == Tbl_Rapor->selectSql() ? QString() : wide;
}

ChartWindow *TFrm_Faaliyet::showChart()
{
    const PivotTable &table = *cxDBPivotGrid1->table();
    ChartData data{windowTitle(), printTitle().range, {}};
    if (m_layout.columns == activity::Columns::Ay) {
        // Months along the axis in calendar order, a series per row value; the first few ticked.
        data.panels = chartdata::outerColumnsByRow(table);
        // Four outer rows tick series 0 to 3, thirty only 0 to 9; min keeps the ticks within the
        // rows there are.
        for (int s = 0; s < std::min<int>(10, int(table.children(PivotAxis::Rows, 0).size())); ++s)
            data.ticked << s;
    } else {
        data.panels = chartdata::outerRowTotals(table);
    }
    auto *window = new ChartWindow(data, this);
    // The window deletes itself when closed, so the returned pointer is good only until then.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    return window;
}

// Expands the row and column fields again after each listing, also those the user had collapsed;
// the data fields have nothing to expand.
void TFrm_Faaliyet::afterListing()
{
    PivotTable *t = cxDBPivotGrid1->table();
    for (PivotField *f : t->fields())
        if (f->area() == PivotArea::Row || f->area() == PivotArea::Column)
            t->setFieldExpanded(f, true);
}

bool TFrm_Faaliyet::writeView(const QString &path)
{
    return pivotexport::writePivot(cxDBPivotGrid1, path, this);
}
