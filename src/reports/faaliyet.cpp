#include "reports/faaliyet.h"

#include <QAction>
#include <QMenu>

#include "data/datamodules.h"
#include "data/datasetmodel.h"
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

TFrm_Faaliyet::TFrm_Faaliyet(QWidget *parent) : DateRangeReport("TFrm_Faaliyet", parent)
{
    cxDBPivotGrid1 = new PivotGrid(this);
    cxDBPivotGrid1->setObjectName(QStringLiteral("cxDBPivotGrid1"));
    const QString g = cxDBPivotGrid1->objectName();
    cxDBPivotGrid1->setFields({
        {.name = g + "FORMEN", .caption = "Formen (Şoför)", .field = "FORMEN", .area = PivotArea::Row},
        {.name = g + "ADRES", .caption = "Adres", .field = "ADRES", .area = PivotArea::Row},
        {.name = g + "CINSI", .caption = "Cinsi", .field = "CINSI", .area = PivotArea::Column},
        {.name = g + "SEFER", .caption = "Sefer", .field = "SEFER", .area = PivotArea::Data,
         .kind = ColumnKind::NumberPattern, .pattern = "#,##0"},
        {.name = g + "TONAJ", .caption = "Tonaj", .field = "TONAJ", .area = PivotArea::Data,
         .kind = ColumnKind::Number, .numberDefinition = Frm_DataModule->miktar_ondalik_format},
        {.name = g + "PRIM", .caption = "Prim Miktar", .field = "PRIM", .area = PivotArea::Data,
         .kind = ColumnKind::NumberPattern, .pattern = "#,##0.00"},
    });
    cxDBPivotGrid1->table()->setGrandTotalCaption(PivotAxis::Rows, QStringLiteral("Alt Toplam"));
    cxDBPivotGrid1->table()->setGrandTotalCaption(PivotAxis::Columns, QStringLiteral("Satır Toplam"));
    cxDBPivotGrid1->setSourceModel(resultModel());
    setView(cxDBPivotGrid1);
    setTableCommands(tablecommands::attach(cxDBPivotGrid1, this, [this] { return printTitle(); }));
    connect(cxDBPivotGrid1, &PivotGrid::contextMenuAboutToShow, this, [this](QMenu *menu) {
        menu->addSeparator();
        QAction *chart = menu->addAction(ChartWindow::menuText());
        chart->setObjectName(QStringLiteral("chartAction"));
        chart->setEnabled(cxDBPivotGrid1->table()->sourceRowCount() > 0);
        connect(chart, &QAction::triggered, this, guarded(this, [this] { showChart(); }));
    });
}

ChartWindow *TFrm_Faaliyet::showChart()
{
    const ChartData data{windowTitle(), printTitle().range, chartdata::outerRowTotals(*cxDBPivotGrid1->table())};
    auto *window = new ChartWindow(data, this);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    return window;
}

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
