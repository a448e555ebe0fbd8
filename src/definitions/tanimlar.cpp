#include "definitions/tanimlar.h"


#include "data/datamodules.h"
#include "data/fieldlink.h"
#include "ui_tanimlar.h"
#include "widgets/base/guard.h"
#include "widgets/base/openwindow.h"
#include "widgets/base/workarea.h"

QPointer<TFrm_Tanimlar> Frm_Tanimlar;

void openTanimlar()
{
    openWindow(Frm_Tanimlar);
}

TFrm_Tanimlar::TFrm_Tanimlar(QWidget *parent)
    : EditDialog({Frm_DataModule->Tr_Edit1, {Frm_DataModule->Tbl_Tanimlar}}, parent),
      ui(std::make_unique<Ui::TFrm_Tanimlar>())
{
    ui->setupUi(this);
    Dataset *tanimlar = Frm_DataModule->Tbl_Tanimlar;
    QComboBox *box = ui->cxDBComboBox2;

    // With no settings row yet, choosing a value starts one; connected before the field link
    // so that the row exists when the link stores the choice.
    connect(box, &QComboBox::currentTextChanged, this, guarded(this, [this, tanimlar](const QString &text) {
                if (text.isEmpty() || tanimlar->hasCurrent() || !tanimlar->isOpen())
                    return;
                m_startingRow = true;
                try {
                    tanimlar->insert();
                } catch (...) {
                    m_startingRow = false;
                    throw;
                }
                m_startingRow = false;
            }));
    new FieldLink(tanimlar, QStringLiteral("MIKTAR_ONDALIK"), box);
    connect(tanimlar, &DataRecord::currentChanged, this, &TFrm_Tanimlar::showEmptyWhenNoValue);
    connect(tanimlar, &DataRecord::stateChanged, this, &TFrm_Tanimlar::showEmptyWhenNoValue);
    showEmptyWhenNoValue();

    connect(ui->cxButton1, &QPushButton::clicked, this, guarded(this, [this] { cxButton1Click(); }));
    connect(ui->cxButton2, &QPushButton::clicked, this, guarded(this, [this] { cxButton2Click(); }));

    adjustSize();
    setFixedSize(size());
}

TFrm_Tanimlar::~TFrm_Tanimlar() = default;

void TFrm_Tanimlar::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    workarea::centre(this);
}

// A list-only box keeps its last item for a value it does not list; an empty or unlisted value
// must show as an empty box. Only showing: the link must not take the empty text as the user's
// choice and store it.
void TFrm_Tanimlar::showEmptyWhenNoValue()
{
    if (m_startingRow)
        return;
    Dataset *tanimlar = Frm_DataModule->Tbl_Tanimlar;
    const int field = tanimlar->fieldIndex(QStringLiteral("MIKTAR_ONDALIK"));
    const QVariant v = field >= 0 && tanimlar->hasCurrent() ? tanimlar->value(field) : QVariant();
    if (ui->cxDBComboBox2->findText(v.toString()) < 0) {
        const QSignalBlocker quiet(ui->cxDBComboBox2);
        ui->cxDBComboBox2->setCurrentIndex(-1);
    }
}

void TFrm_Tanimlar::cxButton1Click()
{
    if (!save())
        return;
    Dataset *tanimlar = Frm_DataModule->Tbl_Tanimlar;
    formats::applyMoneyFormat(*Frm_DataModule->para_ondalik_format, tanimlar->value(QStringLiteral("PARA_ONDALIK")));
    formats::applyQuantityFormat(*Frm_DataModule->miktar_ondalik_format,
                                 tanimlar->value(QStringLiteral("MIKTAR_ONDALIK")));
    leave(QDialog::Accepted);
}

void TFrm_Tanimlar::cxButton2Click()
{
    cancel();
    leave(QDialog::Rejected);
}
