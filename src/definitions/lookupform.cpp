/*
 * Runs the grid window that the lookup tables share. The class name a subclass passes in picks a
 * LookupTable, which supplies the dataset, the titles and the value column. The constructor
 * connects the buttons, opens the dataset if needed and builds the grid; adding and deleting then
 * write rows inside Tr_Tanim, and cxButton1Click() or cxButton2Click() ends that work. A deletion
 * first searches for the value through Tbl_Genel and, if need be, inside Tr_Edit.
 */
#include "definitions/lookupform.h"

#include <QHeaderView>
#include <QScopeGuard>
#include <QTableView>

#include "data/datamodules.h"
#include "data/datasetmodel.h"
#include "data/lookuptables.h"
#include "ui_lookupform.h"
#include "widgets/base/guard.h"
#include "widgets/base/messages.h"
#include "widgets/grid/grid.h"
#include "widgets/grid/gridtable.h"
#include "widgets/grid/rowlink.h"

namespace {

// className must be the window class of some lookup table: Q_ASSERT checks the pointer in debug
// builds only, and it is dereferenced right after.
const LookupTable &lookupOf(const char *className)
{
    const LookupTable *t = lookupByWindowClass(QLatin1String(className));
    Q_ASSERT(t);
    return *t;
}

} // namespace

// The base class needs the dataset before m_member exists, hence the second lookupOf() call.
// m_dataset reads m_member, so m_member must stay declared before it.
LookupForm::LookupForm(const char *className, QWidget *parent)
    : EditDialog({Frm_DataModule->Tr_Tanim, {Frm_DataModule->*(lookupOf(className).dataset)}}, parent),
      ui(std::make_unique<Ui::LookupForm>()), m_member(lookupOf(className)),
      m_dataset(Frm_DataModule->*(m_member.dataset))
{
    ui->setupUi(this);
    setObjectName(m_member.windowObject());
    setWindowTitle(QString::fromUtf8(m_member.caption));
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
    // The dataset belongs to the data module and may be open already; it is then used as it
    // stands.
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
    // The ID column is never shown, but it has to be in the grid because the rows are sorted by
    // it.
    kodu.sourceColumn = m_dataset->checkedIndex(QStringLiteral("ID"));
    kodu.kind = ColumnKind::PlainNumber;
    kodu.visible = false;
    kodu.editable = false;
    kodu.headerFilter = false;
    kodu.sortIndex = 0;
    kodu.sortOrder = Qt::AscendingOrder;

    ColumnSpec aciklama;
    aciklama.name = QStringLiteral("Grid_Aciklama");
    aciklama.caption = QString::fromUtf8(m_member.columnCaption);
    // The value field bears the name of its table, so the table name serves as the field name here
    // and in the in-use check.
    aciklama.sourceColumn = m_dataset->checkedIndex(QLatin1String(m_member.table));
    aciklama.headerFilter = false;
    aciklama.summary = Summary::Count;
    aciklama.width = 300;

    view->setColumns({kodu, aciklama});
    view->setModel(m_model);
    view->setEditable(true);
    view->setFooterVisible(true);
    view->setRowIndicatorVisible(false);
    view->bandView(Band::Middle)->horizontalHeader()->setStretchLastSection(true);

    m_rows = new CurrentRowLink(view, m_dataset, this);
}

// An insert passes true, so that typing can start in the new row; a delete passes false and forces
// no editor open.
void LookupForm::focusValueCell(bool openEditor)
{
    GridView *view = ui->cxGrid1->view();
    m_rows->showDatasetRow(view->column(QStringLiteral("Grid_Aciklama")));
    auto *table = static_cast<GridTable *>(view->bandView(Band::Middle));
    table->setFocus();
    // Taking the focus opens the editor itself where the cell is editable.
    if (openEditor && table->currentIndex().isValid() && !table->openEditor())
        table->edit(table->currentIndex());
}

void LookupForm::cxButton3Click()
{
    // A false here ends the click before the dataset is touched.
    if (!takeTypedText())
        return;
    // A row still in edit is posted before last() and insert() move away from it.
    if (m_dataset->isEditing())
        m_dataset->post();
    m_dataset->last();
    m_dataset->insert();
    // The new row is posted before a value is typed, so the typing that follows edits an existing
    // row; a rollback of Tr_Tanim removes it again.
    m_dataset->post();
    focusValueCell(true);
}

void LookupForm::cxButton4Click()
{
    // The value read for the check and remove() below both need a row.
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
    // Tbl_Genel serves whatever query it is given, so it is closed before its select is replaced
    // and closed again once the answer is taken.
    genel->close();
    genel->setSelectSql(m_member.inUseSql());
    // The search goes by the value's text, not by the row's ID.
    genel->setParam(QStringLiteral("p1"), m_dataset->value(QLatin1String(m_member.table)).toString());
    {
        // The guard captures the old fetch size before it is set to 1, and puts it back when the
        // block ends, even if open() throws.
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
    // Skipped when the first search found a row or Tr_Edit has written nothing, since there is
    // then nothing more to learn.
    if (!inUse && trips->hasWork()) {
        fb::Statement pending(trips->connection(), m_member.inUseSql(), fb::Statement::Parameters::Named, trips);
        pending.setParameter(QStringLiteral("p1"), m_dataset->value(QLatin1String(m_member.table)).toString());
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
    // After the last row is deleted there is no current row to read again.
    if (m_dataset->hasCurrent())
        m_dataset->refreshCurrent();
    focusValueCell(false);
}

void LookupForm::cxButton1Click()
{
    // If save() returns false the window stays open.
    if (save())
        leave(QDialog::Accepted);
}

void LookupForm::cxButton2Click()
{
    // The work is rolled back before the window is left, rows added by cxButton3Click() included.
    cancel();
    leave(QDialog::Rejected);
}
