#include "definitions/lookupform.h"

#include <QHeaderView>
#include <QScopeGuard>
#include <QTableView>

#include "data/datamodules.h"
#include "data/datasetmodel.h"
#include "ui_lookupform.h"
#include "widgets/grid.h"
#include "widgets/gridtable.h"
#include "widgets/guard.h"
#include "widgets/messages.h"

namespace {

QString inUse(const char *column)
{
    return QStringLiteral("select %1 from sefer where %1=:p1 ").arg(QLatin1String(column));
}

} // namespace

const QList<LookupMember> &lookupMembers()
{
    using DM = TFrm_DataModule;
    static const QList<LookupMember> members = {
        {"TFrm_Cinsi", "Frm_Cinsi", QStringLiteral("Cinsi Tanım"), &DM::Tbl_Cinsi, &DM::Ds_Cinsi,
         QStringLiteral("CINSI"), QStringLiteral("Cinsi"), inUse("cinsi"), QStringLiteral("Cinsi Tanımla")},
        {"TFrm_Semt", "Frm_Semt", QStringLiteral("Semt Tanım"), &DM::Tbl_Semt, &DM::Ds_Semt,
         QStringLiteral("SEMT"), QStringLiteral("Semt"), inUse("semt"), QStringLiteral("Semt Tanımla")},
        {"TFrm_Mahelle", "Frm_Mahelle", QStringLiteral("Mahalle Tanım"), &DM::Tbl_Mahalle,
         &DM::Ds_Mahalle, QStringLiteral("MAHALLE"), QStringLiteral("Mahalle"), inUse("mahalle"),
         QStringLiteral("Mahalle Tanımla")},
        {"TFrm_Cadde", "Frm_Cadde", QStringLiteral("Cadde Tanım"), &DM::Tbl_Cadde, &DM::Ds_Cadde,
         QStringLiteral("CADDE"), QStringLiteral("Cadde"), inUse("cadde"), QStringLiteral("Cadde Tanımla")},
        {"TFrm_Sokak", "Frm_Sokak", QStringLiteral("Sokak Tanım"), &DM::Tbl_Sokak, &DM::Ds_Sokak,
         QStringLiteral("SOKAK"), QStringLiteral("Sokak"), inUse("sokak"), QStringLiteral("Sokak Tanımla")},
        // A trip names its driver, a foreman, in EKIP_BASI.
        {"TFrm_Formen", "Frm_Formen", QStringLiteral("FormenTanım (Şoför)"), &DM::Tbl_Formen,
         &DM::Ds_Formen, QStringLiteral("FORMEN"), QStringLiteral("Formen (Şoför)"), inUse("ekip_basi"),
         QStringLiteral("Formen Tanımla")},
        {"TFrm_Plaka", "Frm_Plaka", QStringLiteral("Plaka Tanım"), &DM::Tbl_Plaka, &DM::Ds_Plaka,
         QStringLiteral("PLAKA"), QStringLiteral("Plaka"), inUse("plaka"), QStringLiteral("Plaka Tanımla")},
        {"TFrm_Plent", "Frm_Plent", QStringLiteral("Plent Tanım"), &DM::Tbl_Plent, &DM::Ds_Plent,
         QStringLiteral("PLENT"), QStringLiteral("Plent"), inUse("plent"), QStringLiteral("Plent Tanımla")},
    };
    return members;
}

const LookupMember *lookupMember(const char *className)
{
    for (const LookupMember &m : lookupMembers())
        if (qstrcmp(m.className, className) == 0)
            return &m;
    return nullptr;
}

LookupForm::LookupForm(const char *className, QWidget *parent)
    : EditDialog({Frm_DataModule->Tr_Tanim, {Frm_DataModule->*(lookupMember(className)->dataset)}}, parent),
      ui(std::make_unique<Ui::LookupForm>()), m_member(*lookupMember(className)),
      m_dataset(Frm_DataModule->*(m_member.dataset))
{
    ui->setupUi(this);
    setObjectName(QLatin1String(m_member.objectName));
    setWindowTitle(m_member.caption);
    ui->cxGrid1->view()->setObjectName(QStringLiteral("cxGrid1DBTableView1"));

    connect(ui->cxButton3, &QPushButton::clicked, this, guarded(this, [this] { cxButton3Click(); }));
    connect(ui->cxButton4, &QPushButton::clicked, this, guarded(this, [this] { cxButton4Click(); }));
    connect(ui->cxButton1, &QPushButton::clicked, this, guarded(this, [this] { cxButton1Click(); }));
    connect(ui->cxButton2, &QPushButton::clicked, this, guarded(this, [this] { cxButton2Click(); }));

    runGuarded(this, [this] { FormCreate(); });
    setFixedSize(size());
}

LookupForm::~LookupForm() = default;

void LookupForm::FormCreate()
{
    if (!m_dataset->isOpen())
        m_dataset->open();
    configureGrid();
}

void LookupForm::configureGrid()
{
    GridView *view = ui->cxGrid1->view();
    m_model = new DatasetModel(m_dataset, this);

    ColumnSpec kodu;
    kodu.name = QStringLiteral("Grid_Kodu");
    kodu.caption = QStringLiteral("Kodu");
    kodu.sourceColumn = m_dataset->checkedIndex(QStringLiteral("ID"));
    kodu.kind = ColumnKind::PlainNumber;
    kodu.visible = false;
    kodu.editable = false;
    kodu.headerFilter = false;
    kodu.sortIndex = 0;
    kodu.sortOrder = Qt::AscendingOrder;

    ColumnSpec aciklama;
    aciklama.name = QStringLiteral("Grid_Aciklama");
    aciklama.caption = m_member.columnCaption;
    aciklama.sourceColumn = m_dataset->checkedIndex(m_member.valueColumn);
    aciklama.headerFilter = false;
    aciklama.summary = Summary::Count;
    aciklama.width = 300;

    view->setColumns({kodu, aciklama});
    view->setModel(m_model);
    view->setEditable(true);
    view->setFooterVisible(true);
    view->setRowIndicatorVisible(false);
    view->bandView(Band::Middle)->horizontalHeader()->setStretchLastSection(true);

    // The dataset's current row and the grid's focused row follow each other.
    connect(view, &GridView::currentSourceRowChanged, this, guarded(this, [this](int row) {
                if (m_syncing || row < 0 || row == m_dataset->currentRow())
                    return;
                m_syncing = true;
                try {
                    m_dataset->setCurrentRow(row);
                } catch (...) {
                    m_syncing = false;
                    throw;
                }
                m_syncing = false;
            }));
    connect(m_dataset, &DataRecord::currentChanged, this, [this, view] {
        if (m_syncing || m_dataset->currentRow() < 0)
            return;
        m_syncing = true;
        view->setCurrentSourceRow(m_dataset->currentRow());
        m_syncing = false;
    });
    if (m_dataset->currentRow() >= 0)
        view->setCurrentSourceRow(m_dataset->currentRow());
}

void LookupForm::focusValueCell(bool openEditor)
{
    GridView *view = ui->cxGrid1->view();
    if (m_dataset->currentRow() >= 0)
        view->setCurrentSourceRow(m_dataset->currentRow());
    view->setCurrentColumn(view->column(QStringLiteral("Grid_Aciklama")));
    auto *table = static_cast<GridTable *>(view->bandView(Band::Middle));
    table->setFocus();
    // Taking the focus opens the editor itself where the cell is editable.
    if (openEditor && table->currentIndex().isValid() && !table->openEditor())
        table->edit(table->currentIndex());
}

void LookupForm::cxButton3Click()
{
    if (!takeTypedText())
        return;
    if (m_dataset->isEditing())
        m_dataset->post();
    m_dataset->last();
    m_dataset->insert();
    m_dataset->post();
    focusValueCell(true);
}

void LookupForm::cxButton4Click()
{
    if (m_dataset->isEmpty()) {
        messages::uyari(this, QStringLiteral("Silinecek kayıt bulunamadı !"));
        return;
    }
    if (!takeTypedText())
        return;
    if (m_dataset->isEditing())
        m_dataset->post();

    // Whether some trip holds the value: the first row found answers it, however many there are.
    Dataset *genel = Frm_DataModule->Tbl_Genel;
    genel->close();
    genel->setSelectSql(m_member.inUseSql);
    genel->setParam(QStringLiteral("p1"), m_dataset->value(m_member.valueColumn).toString());
    {
        const auto restore =
            qScopeGuard([genel, rows = genel->initialFetch()] { genel->setInitialFetch(rows); });
        genel->setInitialFetch(1);
        genel->open();
    }
    bool inUse = !genel->isEmpty();
    genel->close();
    // Trips typed on this computer and not yet saved (a trip form or the bulk entry below this
    // window) hold the value too; only their own transaction sees them.
    fb::Transaction *trips = Frm_DataModule->Tr_Edit;
    if (!inUse && trips->hasWork()) {
        fb::Statement pending(trips->connection(), m_member.inUseSql, fb::Statement::Parameters::Named, trips);
        pending.setParameter(QStringLiteral("p1"), m_dataset->value(m_member.valueColumn).toString());
        pending.openCursor(trips);
        inUse = pending.fetch();
        pending.closeCursor();
    }
    if (inUse) {
        messages::bilgi(this, QStringLiteral("Kullanımdaki Kayıt Silinemez !"));
        return;
    }

    if (!messages::dikkat(this, QStringLiteral("Seçili kaydı silmek istiyor musunuz?")))
        return;
    m_dataset->remove();
    if (m_dataset->hasCurrent())
        m_dataset->refreshCurrent();
    focusValueCell(false);
}

void LookupForm::cxButton1Click()
{
    if (save())
        leave(QDialog::Accepted);
}

void LookupForm::cxButton2Click()
{
    cancel();
    leave(QDialog::Rejected);
}
