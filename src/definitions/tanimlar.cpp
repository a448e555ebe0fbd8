#include "definitions/tanimlar.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScreen>

#include "data/datamodules.h"
#include "data/fieldlink.h"
#include "ui_tanimlar.h"
#include "widgets/guard.h"
#include "widgets/openwindow.h"

QPointer<TFrm_Tanimlar> Frm_Tanimlar;

void openTanimlar()
{
    openWindow(Frm_Tanimlar);
}

TFrm_Tanimlar::TFrm_Tanimlar(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      ui(new Ui::TFrm_Tanimlar)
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

TFrm_Tanimlar::~TFrm_Tanimlar()
{
    delete ui;
}

void TFrm_Tanimlar::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (QScreen *screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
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
    Dataset *tanimlar = Frm_DataModule->Tbl_Tanimlar;
    if (tanimlar->isEditing())
        tanimlar->post();
    Frm_DataModule->Tr_Edit1->commitRetaining();
    tanimlar->fullReread();
    formats::applyMoneyFormat(*Frm_DataModule->para_ondalik_format, tanimlar->value(QStringLiteral("PARA_ONDALIK")));
    formats::applyQuantityFormat(*Frm_DataModule->miktar_ondalik_format,
                                 tanimlar->value(QStringLiteral("MIKTAR_ONDALIK")));
    m_closed = true;
    close();
}

void TFrm_Tanimlar::cxButton2Click()
{
    cancelWork();
    m_closed = true;
    close();
}

void TFrm_Tanimlar::cancelWork()
{
    Dataset *tanimlar = Frm_DataModule->Tbl_Tanimlar;
    if (tanimlar->isEditing())
        tanimlar->cancel();
    Frm_DataModule->Tr_Edit1->rollbackRetaining();
    tanimlar->fullReread();
}

// Closed other than by its buttons, the window cancels like "İptal", so that no change
// outlives it pending in Tr_Edit1; should the cancel fail, it stays open with the error shown.
void TFrm_Tanimlar::closeEvent(QCloseEvent *event)
{
    if (!m_closed)
        runGuarded(this, [this] {
            cancelWork();
            m_closed = true;
        });
    if (!m_closed) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// Escape does not close the window.
void TFrm_Tanimlar::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
