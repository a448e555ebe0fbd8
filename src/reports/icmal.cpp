/*
 * Puts the rows of a date range into a flat grid and leaves the dates, the listing and the printed
 * title to the base class. Neither listingSql nor retrySql is overridden, so a listing is the
 * member's "select *" statement run once, and a failure goes straight to the caller. As that
 * statement spells out no columns, the field names in the constructor must match those SP_ICMAL
 * returns.
 */
#include "reports/icmal.h"

#include "data/datamodules.h"
#include "data/datasetmodel.h"
#include "widgets/grid/grid.h"
#include "widgets/grid/gridsheet.h"
#include "widgets/base/openwindow.h"
#include "widgets/commands/tablecommands.h"

QPointer<TFrm_Icmal> Frm_Icmal;

void openIcmal()
{
    openWindow(Frm_Icmal);
}

TFrm_Icmal::TFrm_Icmal(QWidget *parent) : DateRangeReport("TFrm_Icmal", parent)
{
    cxGrid1 = new Grid(this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGridDBBandedTableView1 = cxGrid1->view();
    GridView *view = cxGridDBBandedTableView1;
    view->setObjectName(QStringLiteral("cxGridDBBandedTableView1"));
    // Column names start with the view's name, for example cxGridDBBandedTableView1FORMEN, so the
    // view must be named before this line.
    const QString v = view->objectName();
    // Footer values in their columns' formats, the count as a whole number.
    view->setColumns({
        {.name = v + "FORMEN", .caption = "Ekip Formeni", .field = "FORMEN", .width = 170,
         .editable = false, .summary = Summary::Count},
        {.name = v + "SEFER", .caption = "Sefer", .field = "SEFER", .kind = ColumnKind::NumberPattern, .width = 70,
         .editable = false, .summary = Summary::Sum, .pattern = "#,##0"},
        {.name = v + "TONAJ", .caption = "Tonaj", .field = "TONAJ", .kind = ColumnKind::Number, .width = 90,
         .editable = false, .summary = Summary::Sum,
         .numberDefinition = Frm_DataModule->miktar_ondalik_format},
        {.name = v + "PRIM", .caption = "Prim Miktarı", .field = "PRIM", .kind = ColumnKind::NumberPattern,
         .width = 100, .editable = false, .summary = Summary::Sum, .pattern = "#,##0.00"},
        {.name = v + "ADRES", .caption = "ADRES", .field = "ADRES", .width = 330, .editable = false},
        {.name = v + "SEVK", .caption = "Sevk", .field = "SEVK", .width = 120, .editable = false},
        {.name = v + "CINSI", .caption = "Cinsi", .field = "CINSI", .width = 130, .editable = false},
    });
    view->setModel(resultModel());
    view->setEditable(false);
    view->setRowIndicatorVisible(true);
    view->setFilterRowVisible(true);
    view->setFooterVisible(true);
    view->setColumnChooserEnabled(true);
    setView(cxGrid1);
    // The title is passed as a function, as the listed range is not known until after
    // construction.
    setTableCommands(tablecommands::attach(view, this, [this] { return printTitle(); }));
}

// The base class calls this only with an open, non-empty result and a chosen path.
bool TFrm_Icmal::writeView(const QString &path)
{
    return gridexport::writeGrid(cxGridDBBandedTableView1, path, this);
}
