#include "toplusefer.h"

#include "trips/seferler.h"

#include <QDate>
#include <QMenu>
#include <QTime>

#include "data/datamodules.h"
#include "data/datasetmodel.h"
#include "data/tabletotals.h"
#include "definitions/lookups.h"
#include "ui_toplusefer.h"
#include "widgets/editors.h"
#include "widgets/gridtable.h"
#include "widgets/gridtotals.h"
#include "widgets/gridview.h"
#include "widgets/guard.h"
#include "widgets/messages.h"
#include "widgets/openwindow.h"
#include "widgets/rowlink.h"

QPointer<TFrm_TopluSefer> Frm_TopluSefer;

void openTopluSefer()
{
    openWindow(Frm_TopluSefer);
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

TFrm_TopluSefer::TFrm_TopluSefer(QWidget *parent)
    : EditDialog({Frm_DataModule->Tr_Edit, {Frm_DataModule->Tbl_Sefer}}, parent),
      ui(std::make_unique<Ui::TFrm_TopluSefer>())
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
    const struct
    {
        const char *name;
        const char *caption;
        void (*open)();
    } items[] = {{"Semt1", "Semt", openSemt},     {"Mahalle1", "Mahalle", openMahelle},
                 {"Cadde1", "Cadde", openCadde},  {"Sokak1", "Sokak", openSokak},
                 {"Cinsi1", "Cinsi", openCinsi},  {"Plaka1", "Plaka", openPlaka},
                 {"Plent1", "Plent", openPlent},  {"EkipBa1", "Ekip Başı (Şoför)", openFormen}};
    for (const auto &item : items) {
        QAction *action = PopupMenu1->addAction(QString::fromUtf8(item.caption));
        action->setObjectName(QLatin1String(item.name));
        connect(action, &QAction::triggered, this, guarded(this, [open = item.open] { open(); }));
    }
    ui->cxButton10->setMenu(PopupMenu1);
}

void TFrm_TopluSefer::configureGrid()
{
    GridView *view = cxGridDBBandedTableView1;
    TFrm_DataModule *dm = Frm_DataModule;
    struct Column
    {
        const char *field;
        const char *caption;
        Band band;
        int position;
        int width;
        ColumnKind kind;
        CellEditor editor;
        Summary summary = Summary::None;
    };
    // The view's column order; band and place give the order on screen.
    const Column columns[] = {
        {"EVRAKNO", "Evrak No", Band::Middle, 0, 85, ColumnKind::Text, editors::textCell(50)},
        {"TARIH", "Tarih", Band::Left, 0, 85, ColumnKind::Date, editors::dateCell(), Summary::Count},
        {"SEMT", "Semt", Band::Middle, 2, 175, ColumnKind::Text, editors::lookupCell(dm->Tbl_Semt, "SEMT")},
        {"TONAJ", "Tonaj", Band::Right, 0, 85, ColumnKind::Number,
         editors::numberCell(dm->miktar_ondalik_format), Summary::Sum},
        {"MAHALLE", "Mahalle", Band::Middle, 3, 175, ColumnKind::Text,
         editors::lookupCell(dm->Tbl_Mahalle, "MAHALLE")},
        {"SOKAK", "Sokak", Band::Middle, 5, 175, ColumnKind::Text, editors::lookupCell(dm->Tbl_Sokak, "SOKAK")},
        {"CINSI", "Cinsi", Band::Middle, 6, 150, ColumnKind::Text, editors::lookupCell(dm->Tbl_Cinsi, "CINSI")},
        {"SERINO", "Seri No", Band::Middle, 7, 85, ColumnKind::Text, editors::textCell(50)},
        {"PLAKA", "Plaka", Band::Middle, 8, 95, ColumnKind::Text, editors::lookupCell(dm->Tbl_Plaka, "PLAKA")},
        {"CADDE", "Cadde", Band::Middle, 4, 175, ColumnKind::Text, editors::lookupCell(dm->Tbl_Cadde, "CADDE")},
        {"PLENT", "Plent", Band::Middle, 9, 175, ColumnKind::Text,
         editors::lookupCell(dm->Tbl_Plent, "PLENT", true)},
        {"EKIP_BASI", "Ekip Başı (Şoför)", Band::Middle, 10, 150, ColumnKind::Text,
         editors::lookupCell(dm->Tbl_Formen, "FORMEN")},
        {"SEVK", "Sevk", Band::Middle, 11, 200, ColumnKind::Text, editors::textCell(50)},
        {"SAAT", "Saat", Band::Middle, 1, 65, ColumnKind::Time, editors::timeCell()},
        {"ID", "", Band::Left, 1, 60, ColumnKind::PlainNumber, {}},
        {"PRIM", "Prim Miktarı", Band::Right, 1, 85, ColumnKind::NumberPattern, editors::moneyCell(),
         Summary::Sum},
    };
    QList<ColumnSpec> specs;
    for (const Column &c : columns) {
        ColumnSpec s;
        s.name = columnName(QLatin1String(c.field));
        s.caption = QString::fromUtf8(c.caption);
        s.field = QLatin1String(c.field);
        s.kind = c.kind;
        s.band = c.band;
        s.position = c.position;
        s.width = c.width;
        s.editor = c.editor;
        s.headerFilter = false;
        // Each total in its column's format, the count as a whole number.
        s.summary = c.summary;
        if (c.kind == ColumnKind::Number)
            s.numberDefinition = dm->miktar_ondalik_format;
        if (c.kind == ColumnKind::NumberPattern) {
            s.pattern = editors::moneyPattern();
            s.nullText = QStringLiteral("0");
        }
        // The key: hidden, and the rows come in its order from the dataset itself.
        if (s.field == QLatin1String("ID")) {
            s.visible = false;
            s.editable = false;
            s.decimals = 0;
        }
        specs << s;
    }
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
    // The trip list behind this window shows what is now stored.
    if (Frm_Seferler)
        Frm_Seferler->rereadKeepingFocus();
    leave(QDialog::Accepted);
}

void TFrm_TopluSefer::cxButton2Click()
{
    cancel();
    leave(QDialog::Rejected);
}
