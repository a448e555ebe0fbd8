#include "toplusefer.h"

#include <QDate>
#include <QMenu>
#include <QTime>

#include "data/datamodules.h"
#include "data/datasetmodel.h"
#include "data/lookuptables.h"
#include "data/tabletotals.h"
#include "definitions/lookups.h"
#include "trips/tripcolumns.h"
#include "ui_toplusefer.h"
#include "widgets/base/guard.h"
#include "widgets/base/messages.h"
#include "widgets/base/openwindow.h"
#include "widgets/editors/editors.h"
#include "widgets/grid/gridtable.h"
#include "widgets/grid/gridtotals.h"
#include "widgets/grid/gridview.h"
#include "widgets/grid/rowlink.h"

QPointer<TFrm_TopluSefer> Frm_TopluSefer;

void openTopluSefer()
{
    openWindow(Frm_TopluSefer);
}

void openTopluSeferThen(std::function<void()> afterSave)
{
    openWindow(Frm_TopluSefer, std::move(afterSave));
}

namespace {

const QString kView = QStringLiteral("cxGridDBBandedTableView1");

// A grid column is named after its view and field.
QString columnName(const QString &field)
{
    return kView + field;
}

Dataset *sefer()
{
    return Frm_DataModule->Tbl_Sefer;
}

} // namespace

TFrm_TopluSefer::TFrm_TopluSefer(QWidget *parent, std::function<void()> afterSave)
    : EditDialog({Frm_DataModule->Tr_Edit, {Frm_DataModule->Tbl_Sefer}}, parent),
      ui(std::make_unique<Ui::TFrm_TopluSefer>()), m_afterSave(std::move(afterSave))
{
    ui->setupUi(this);
    cxGridDBBandedTableView1 = ui->cxGrid1->view();
    cxGridDBBandedTableView1->setObjectName(kView);
    configureButtons();

    runGuarded(this, [this] {
        FormCreate();
        configureGrid();
    });

    connect(ui->cxButton1, &QPushButton::clicked, this, guarded(this, [this] { cxButton1Click(); }));
    connect(ui->cxButton36, &QPushButton::clicked, this, guarded(this, [this] { cxButton36Click(); }));
    connect(ui->cxButton4, &QPushButton::clicked, this, guarded(this, [this] { cxButton4Click(); }));
    connect(ui->btn_kaydet, &QPushButton::clicked, this, guarded(this, [this] { btn_kaydetClick(); }));
    connect(ui->cxButton2, &QPushButton::clicked, this, guarded(this, [this] { cxButton2Click(); }));

    setEnterAsTab(true);
    addButtonShortcut(ui->cxButton1, QKeySequence(Qt::CTRL | Qt::Key_N));
    addSaveShortcut(ui->btn_kaydet);
    setFixedSize(size());
}

TFrm_TopluSefer::~TFrm_TopluSefer() = default;

void TFrm_TopluSefer::configureButtons()
{
    // The grid keeps the focus: no button is reached by Tab, and Enter never presses one.
    for (QPushButton *b : findChildren<QPushButton *>()) {
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    // One entry per lookup the grid shows, in the grid's order, captioned as its column.
    for (const TripColumn *column : lookupTripColumns()) {
        const LookupTable *lookup = lookupByTripField(QLatin1String(column->field));
        QAction *action = PopupMenu1->addAction(QString::fromUtf8(column->caption));
        action->setObjectName(QLatin1String(lookup->entryMenuItem));
        connect(action, &QAction::triggered, this, guarded(this, [lookup] { openLookup(*lookup); }));
    }
    ui->cxButton10->setMenu(PopupMenu1);
}

void TFrm_TopluSefer::configureGrid()
{
    GridView *view = cxGridDBBandedTableView1;
    const QList<ColumnSpec> specs = tripColumnSpecs(TripGrid::BulkEntry, kView);
    view->setColumns(specs);
    // The footers count the whole table in the database, so no row is fetched for them.
    m_totals = new TableTotals(sefer(), QStringLiteral("SEFER"), {QStringLiteral("TONAJ"), QStringLiteral("PRIM")}, this);
    showTableTotals(view, m_totals);
    m_model = new DatasetModel(sefer(), this);
    view->setModel(m_model);
    view->setEditable(true);
    view->setRowIndicatorVisible(true);
    view->setFilterRowVisible(false);
    view->setFooterVisible(true);
    view->setBandSeparators(true);

    // Leaving a row posts it.
    m_rows = new CurrentRowLink(view, sefer(), this);
}

void TFrm_TopluSefer::focusEvrakNo()
{
    GridView *view = cxGridDBBandedTableView1;
    m_rows->showDatasetRow(view->column(columnName(QStringLiteral("EVRAKNO"))));
    auto *table = static_cast<GridTable *>(view->bandView(Band::Middle));
    table->setFocus(Qt::OtherFocusReason);
    if (table->currentIndex().isValid() && !table->openEditor())
        table->edit(table->currentIndex());
}

// ---------------------------------------------------------------------------------------------
// Events

void TFrm_TopluSefer::FormCreate()
{
    for (Dataset *lookup : Frm_DataModule->lookupDatasets())
        if (!lookup->isOpen())
            lookup->open();
    if (!sefer()->isOpen())
        sefer()->open();
    sefer()->setRefuseEdits(false);
}

void TFrm_TopluSefer::cxButton1Click()
{
    // What was typed belongs to the row it was typed into, before a new row takes the focus.
    if (!takeTypedText())
        return;
    Dataset *ds = sefer();
    if (!ds->isOpen())
        ds->open();
    // The grid goes to the new row once it is filled, not to the empty row on the way.
    m_rows->quietly([ds] {
        ds->insert();
        ds->setValue(QStringLiteral("TARIH"), QDate::currentDate());
        ds->setValue(QStringLiteral("SAAT"), QTime::currentTime());
        ds->post();
        ds->edit();
    });
    focusEvrakNo();
}

void TFrm_TopluSefer::cxButton36Click()
{
    Dataset *ds = sefer();
    if (!ds->isOpen() || ds->isEmpty()) {
        messages::bilgi(this, QStringLiteral("Kayıt bulunamadı !"));
        return;
    }
    // The focused row as the grid holds it, typed text included.
    if (!takeTypedText())
        return;
    std::vector<QVariant> values;
    for (int f = 0; f < ds->fieldCount(); ++f)
        values.push_back(ds->value(f));
    const int key = ds->fieldIndex(ds->keyField());
    m_rows->quietly([&] {
        ds->insert();
        for (int f = 0; f < ds->fieldCount(); ++f)
            if (f != key)
                ds->setValue(f, values[size_t(f)]);
        ds->post();
        ds->edit();
    });
    focusEvrakNo();
}

void TFrm_TopluSefer::cxButton4Click()
{
    Dataset *ds = sefer();
    if (!ds->isOpen() || ds->isEmpty()) {
        messages::bilgi(this, QStringLiteral("Silinecek kayıt bulunumadı !"));
        return;
    }
    if (!messages::dikkat(this, QStringLiteral("Seçili kaydı silmek istiyor musunuz ?")))
        return;
    // Whatever was typed into the row goes with it.
    dropTypedText();
    ds->remove();
}

void TFrm_TopluSefer::btn_kaydetClick()
{
    if (!save())
        return;
    // The window behind this one shows what is now stored.
    if (m_afterSave)
        m_afterSave();
    leave(QDialog::Accepted);
}

void TFrm_TopluSefer::cxButton2Click()
{
    cancel();
    leave(QDialog::Rejected);
}
