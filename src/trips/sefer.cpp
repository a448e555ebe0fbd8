/*
 * Edits one trip, the current row of the shared dataset Tbl_Sefer, in a dialog. The constructor
 * opens the lookup datasets, gives the editors their lists and then links them to the record; from
 * there a new tonnage is posted at once, while the other fields wait for the save button. Saving
 * and the tonnage handler both run through survivesDeletion, which ends the form if the row is
 * gone. In inspect mode saving is disabled, and closing lifts the dataset's refusal of edits.
 */
#include "sefer.h"

#include <QDate>
#include <QTime>

#include "data/datamodules.h"
#include "data/dataset.h"
#include "data/fieldlink.h"
#include "data/lookuptables.h"
#include "definitions/lookups.h"
#include "ui_sefer.h"
#include "widgets/editors/editors.h"
#include "widgets/base/guard.h"
#include "widgets/base/messages.h"
#include "widgets/base/openwindow.h"

QPointer<TFrm_Sefer> Frm_Sefer;

void openSefer()
{
    openWindow(Frm_Sefer);
}

void inspectSefer()
{
    openWindow(Frm_Sefer, TFrm_Sefer::Mode::Inspect);
}

namespace trips {

// The new row is posted with only its date and time and then put back into edit mode, so the form
// opens on a row that has already been posted, not on a pending insert.
void startNewTrip()
{
    Dataset *sefer = Frm_DataModule->Tbl_Sefer;
    if (!sefer->isOpen())
        sefer->open();
    sefer->insert();
    sefer->setValue(QStringLiteral("TARIH"), QDate::currentDate());
    sefer->setValue(QStringLiteral("SAAT"), QTime::currentTime());
    sefer->post();
    sefer->edit();
    openSefer();
}

} // namespace trips

TFrm_Sefer::TFrm_Sefer(QWidget *parent, Mode mode)
    : EditDialog({Frm_DataModule->Tr_Edit, {Frm_DataModule->Tbl_Sefer}}, parent),
      ui(std::make_unique<Ui::TFrm_Sefer>()), m_mode(mode)
{
    ui->setupUi(this);
    ui->cxDBImageComboBox1->setDayNightItems();
    ui->cxDBCurrencyEdit5->setDefinition(Frm_DataModule->miktar_ondalik_format);
    ui->cxDBCurrencyEdit1->setMoney();
    setFocusOrder();

    // Must run before bindEditors, which hands the lookup datasets to the combo boxes: FormCreate
    // opens those still closed.
    runGuarded(this, [this] { FormCreate(); });
    bindEditors();

    connect(ui->btn_kaydet, &QPushButton::clicked, this, guarded(this, [this] { btn_kaydetClick(); }));
    connect(ui->cxButton2, &QPushButton::clicked, this, guarded(this, [this] { cxButton2Click(); }));
    // After the field link, so that the row already holds the new tonnage.
    connect(ui->cxDBCurrencyEdit5, &ValueLineEdit::valueChanged, this,
            guarded(this, [this] { cxDBCurrencyEdit5PropertiesEditValueChanged(); }));
    // Each "add" button opens the lookup window of the field beside it.
    const std::pair<QPushButton *, const char *> ekle[] = {
        {ui->cxButton4, "SEMT"},  {ui->cxButton5, "MAHALLE"}, {ui->cxButton7, "CADDE"},
        {ui->cxButton3, "SOKAK"}, {ui->cxButton1, "CINSI"},   {ui->cxButton6, "PLAKA"},
        {ui->cxButton8, "PLENT"}, {ui->cxButton9, "EKIP_BASI"}};
    for (const auto &[button, field] : ekle) {
        // The pointer is dereferenced at the click without a test, so each field named above needs
        // its entry among the lookup tables.
        const LookupTable *lookup = lookupByTripField(QLatin1String(field));
        connect(button, &QPushButton::clicked, this, guarded(this, [lookup] { openLookup(*lookup); }));
    }

    setEnterAsTab(true);
    addSaveShortcut(ui->btn_kaydet);
}

// Defined here because unique_ptr needs the complete Ui type to delete it, and ui_sefer.h is
// included in this file.
TFrm_Sefer::~TFrm_Sefer() = default;

void TFrm_Sefer::bindEditors()
{
    const DataSource *source = Frm_DataModule->Ds_Sefer;
    const std::pair<QWidget *, const char *> fields[] = {
        {ui->cxDBDateEdit1, "TARIH"},          {ui->cxDBImageComboBox1, "GECE_GUNDUZ"},
        {ui->cxDBTimeEdit1, "SAAT"},           {ui->cxDBTextEdit1, "EVRAKNO"},
        {ui->cxDBLookupComboBox1, "SEMT"},     {ui->cxDBLookupComboBox2, "MAHALLE"},
        {ui->cxDBLookupComboBox4, "CADDE"},    {ui->cxDBLookupComboBox3, "SOKAK"},
        {ui->cxDBLookupComboBox5, "CINSI"},    {ui->cxDBTextEdit2, "SERINO"},
        {ui->cxDBLookupComboBox6, "PLAKA"},    {ui->cxDBCurrencyEdit5, "TONAJ"},
        {ui->cxDBLookupComboBox7, "PLENT"},    {ui->cxDBLookupComboBox8, "EKIP_BASI"},
        {ui->cxDBTextEdit4, "SEVK"},           {ui->cxDBCurrencyEdit1, "PRIM"}};
    for (const auto &[editor, field] : fields) {
        // Fields with a lookup table get its list, the others skip this step. The cast is
        // unchecked, so such a field must be paired with a LookupEdit above. lookup->dataset is a
        // member pointer that picks the dataset out of the data module.
        if (const LookupTable *lookup = lookupByTripField(QLatin1String(field)))
            static_cast<LookupEdit *>(editor)->setList(Frm_DataModule->*lookup->dataset,
                                                       QLatin1String(lookup->table));
    }
    // Free text is as wide as its column.
    ui->cxDBTextEdit1->setMaxLength(50);
    ui->cxDBTextEdit2->setMaxLength(50);
    ui->cxDBTextEdit4->setMaxLength(50);
    for (const auto &[editor, field] : fields)
        new FieldLink(source->record(), QLatin1String(field), editor);
}

void TFrm_Sefer::setFocusOrder()
{
    QWidget *const order[] = {ui->cxDBDateEdit1,       ui->cxDBImageComboBox1,  ui->cxDBTimeEdit1,
                              ui->cxDBTextEdit1,       ui->cxDBLookupComboBox1, ui->cxDBLookupComboBox2,
                              ui->cxDBLookupComboBox4, ui->cxDBLookupComboBox3, ui->cxDBLookupComboBox5,
                              ui->cxDBTextEdit2,       ui->cxDBLookupComboBox6, ui->cxDBCurrencyEdit5,
                              ui->cxDBLookupComboBox7, ui->cxDBLookupComboBox8, ui->cxDBTextEdit4,
                              ui->cxDBCurrencyEdit1};
    // Each call chains one neighbouring pair, first the date to the day/night box, then that box
    // to the time, so the array is the whole tab order.
    for (size_t i = 1; i < std::size(order); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
    // Buttons stay out of the tab chain, and none may be a default button: QDialog would otherwise
    // click it on Enter, which this form uses to move to the next field.
    for (QPushButton *b : findChildren<QPushButton *>()) {
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoDefault(false);
        b->setDefault(false);
    }
}

// ---------------------------------------------------------------------------------------------
// Events

void TFrm_Sefer::FormCreate()
{
    for (Dataset *lookup : Frm_DataModule->lookupDatasets())
        if (!lookup->isOpen())
            lookup->open();
    // Inspect mode leaves the flag as it finds it; FormClose clears it when the form goes.
    if (m_mode != Mode::Inspect)
        Frm_DataModule->Tbl_Sefer->setRefuseEdits(false);
}

void TFrm_Sefer::FormShow()
{
    if (m_mode == Mode::Inspect)
        ui->btn_kaydet->setEnabled(false);
    ui->cxDBDateEdit1->setFocus(Qt::OtherFocusReason);
}

void TFrm_Sefer::btn_kaydetClick()
{
    // Two results are needed: survivesDeletion tells only whether the row still exists, saved
    // whether save() succeeded. If save() returns false the form stays open; after a deletion it
    // has already been left.
    bool saved = false;
    if (survivesDeletion([&] { saved = save(); }) && saved)
        leave(QDialog::Accepted);
}

void TFrm_Sefer::cxButton2Click()
{
    cancel();
    leave(QDialog::Rejected);
}

void TFrm_Sefer::cxDBCurrencyEdit5PropertiesEditValueChanged()
{
    // Both steps run inside survivesDeletion, since either may find the row deleted.
    Dataset *sefer = Frm_DataModule->Tbl_Sefer;
    survivesDeletion([sefer] {
        // A modified row is written; an edit without changes ends without a statement.
        if (sefer->isEditing())
            sefer->post();
        sefer->refreshCurrent();
    });
}

// A trip another clerk deleted meanwhile has left the dataset, whose current row is then a
// neighbour that this form would go on showing and editing: the form says so and closes.
bool TFrm_Sefer::survivesDeletion(const std::function<void()> &step)
{
    try {
        step();
        return true;
    } catch (const RowConflict &e) {
        // Other conflicts go on to the guarded caller and leave the form open.
        if (e.kind() != RowConflict::Kind::Deleted)
            throw;
        messages::errorBox(this, e.message());
        cancel();
        leave(QDialog::Rejected);
        return false;
    }
}

// Tbl_Sefer outlives this form, so a refusal left in place would also block the edits made after
// it.
void TFrm_Sefer::FormClose()
{
    if (m_mode == Mode::Inspect)
        Frm_DataModule->Tbl_Sefer->setRefuseEdits(false);
}

// ---------------------------------------------------------------------------------------------

void TFrm_Sefer::closing()
{
    FormClose();
    // The trip is saved or cancelled: a value an editor takes as the form goes must not post
    // the row through the tonnage handler.
    disconnect(ui->cxDBCurrencyEdit5, &ValueLineEdit::valueChanged, this, nullptr);
}

void TFrm_Sefer::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // Qt sends show events again, for instance when a minimised window is restored; without the
    // flag the focus would jump back to the date each time.
    if (!m_shown) {
        m_shown = true;
        runGuarded(this, [this] { FormShow(); });
    }
}

