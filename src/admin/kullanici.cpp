/*
 * Keeps the program's user list: shows the users in a grid, edits the current one and applies the
 * rules for passwords and the last administrator. The constructor describes the columns and edit
 * rows, and the base form works them against the dataset. Adding and deleting act on the data at
 * once but stay uncommitted until the save button ends the work or the cancel button drops it.
 * Adding and saving both go through postPending() first and stop when it refuses.
 */
#include "admin/kullanici.h"

#include <QPainter>
#include <QPushButton>

#include "admin/rights.h"
#include "data/datamodules.h"
#include "data/passwords.h"
#include "ui_kullanici.h"
#include "widgets/base/guard.h"
#include "widgets/base/messages.h"

QPointer<TFrm_Kullanici> Frm_Kullanici;

void openKullanici()
{
    openAdminWindow(Frm_Kullanici);
}

namespace {

// The list's icon: a head and shoulders.
QIcon userIcon()
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(0x2f, 0x4f, 0x7f));
    p.setBrush(QColor(0x9c, 0xb8, 0xdc));
    p.drawEllipse(QRectF(5, 1, 6, 6));
    // Angles are in sixteenths of a degree, so 180 * 16 is the upper half of the ellipse. Its box
    // starts at 8 and is 14 high, which puts the flat edge at 15, inside the 16-pixel icon.
    p.drawChord(QRectF(2, 8, 12, 14), 0, 180 * 16);
    return QIcon(pm);
}

} // namespace

// The dataset is taken from Frm_DataModule_Firma, so that module must exist before the window is
// made.
TFrm_Kullanici::TFrm_Kullanici(QWidget *parent)
    : AdminForm(Frm_DataModule_Firma->Tbl_Kullanici, parent), ui(std::make_unique<Ui::TFrm_Kullanici>())
{
    ui->setupUi(this);

    ColumnSpec sifre = listColumn("SIFRE", QStringLiteral("Şifre"), 150);
    // The field holds a hash, which would mean nothing to a reader of the list.
    sifre.kind = ColumnKind::Masked;
    const QList<ColumnSpec> columns = {listColumn("KULLANICI_ADI", QStringLiteral("Kullanıcı Adı"), 200), sifre};

    VerticalGridRow ad;
    ad.field = QStringLiteral("KULLANICI_ADI");
    ad.caption = QStringLiteral("Kullanıcı Adı");
    ad.required = true;
    // What is typed is a new password: only its salted hash ever reaches the row.
    VerticalGridRow password;
    password.field = QStringLiteral("SIFRE");
    password.caption = QStringLiteral("Şifre");
    password.editor = RowEditor::Password;
    password.required = true;
    password.storeAs = [](const QVariant &typed) { return QVariant(passwords::hash(typed.toString())); };
    VerticalGridRow yonetici;
    yonetici.field = QStringLiteral("YONETICI");
    yonetici.caption = QStringLiteral("Yönetici");
    yonetici.editor = RowEditor::Check;
    yonetici.required = true;
    setUp(userIcon(), columns, {ad, password, yonetici});

    connect(ui->cxButton1, &QPushButton::clicked, this, guarded(this, [this] { cxButton1Click(); }));
    connect(ui->cxButton2, &QPushButton::clicked, this, guarded(this, [this] { cxButton2Click(); }));
    connect(ui->cxButton3, &QPushButton::clicked, this, guarded(this, [this] { cxButton3Click(); }));
    connect(ui->cxButton5, &QPushButton::clicked, this, guarded(this, [this] { cxButton5Click(); }));
    connect(ui->cxButton6, &QPushButton::clicked, this, guarded(this, [this] { cxButton6Click(); }));
}

TFrm_Kullanici::~TFrm_Kullanici() = default;

// Every way a changed row is posted passes here: the last administrator keeps the flag.
bool TFrm_Kullanici::postPending()
{
    Dataset *users = dataset();
    // isLastAdministrator() reads the table, where the unposted change does not show yet: a sole
    // administrator just unticked still counts there, and the post is refused. The row then stays
    // in editing, so the flag can be ticked again.
    if (users->isEditing() && !rights::isAdministratorFlag(users->value(QStringLiteral("YONETICI")))
        && rights::isLastAdministrator(users->value(QStringLiteral("ID")).toLongLong())) {
        messages::plain(this, rights::lastAdministratorFlagText());
        return false;
    }
    return AdminForm::postPending();
}

// "Kullanıcı Ekle": the new user, not an administrator, is posted at once, uncommitted.
void TFrm_Kullanici::cxButton1Click()
{
    // A row still being edited is settled before the insert leaves it; if that is refused, no new
    // user is made.
    if (!postPending())
        return;
    Dataset *users = dataset();
    users->insert();
    // Set before the post, so the row never stands in the table without a flag value. Name and
    // password are still to be typed; cxButton5Click() does not save without them.
    users->setValue(QStringLiteral("YONETICI"), QStringLiteral("False"));
    users->post();
    enterMode(Mode::Adding);
}

// "Kullanıcı Değiştir"
void TFrm_Kullanici::cxButton2Click()
{
    if (dataset()->isEmpty()) {
        messages::bilgi(this, QStringLiteral("Değiştirilecek kullanici kaydı bulunamadı !"));
        return;
    }
    enterMode(Mode::Changing);
}

// "Kullanıcı Sil": deleted at once, uncommitted, until the transaction's next commit or rollback.
void TFrm_Kullanici::cxButton3Click()
{
    Dataset *users = dataset();
    if (users->isEmpty()) {
        messages::bilgi(this, QStringLiteral("Silinecek kullanıcı kaydı bulunamadı !"));
        return;
    }
    // Tested before the question, so nobody is asked to confirm a deletion that would then be
    // refused.
    if (rights::isLastAdministrator(users->value(QStringLiteral("ID")).toLongLong())) {
        messages::plain(this, rights::lastAdministratorDeleteText());
        return;
    }
    if (!messages::bilgiSor(this, QStringLiteral("Kullanıcı kaydını silmek istiyor musunuz ?"),
                            QMessageBox::Warning))
        return;
    users->remove();
}

// "Kaydet"
void TFrm_Kullanici::cxButton5Click()
{
    // Text still standing in an open editor has to reach the row before the fields are tested
    // below.
    if (!takeTypedText())
        return;
    Dataset *users = dataset();
    if (users->value(QStringLiteral("KULLANICI_ADI")).toString().isEmpty()
        || users->value(QStringLiteral("SIFRE")).toString().isEmpty()) {
        messages::plain(this, QStringLiteral("Kullanıcı Adı ve Şifre  Boş Bırakılamaz"));
        return;
    }
    if (!postPending())
        return;
    saveWork(UnitOfWork::Reread::Full);
    // The login looks users up in this second dataset. If it is open it is reread after the save,
    // so that it does not keep the old rows; if it is closed there is nothing to refresh.
    if (Frm_DataModule_Firma->Tbl_Kullanicilar->isOpen())
        Frm_DataModule_Firma->Tbl_Kullanicilar->fullReread();
    enterMode(Mode::Browsing);
}

// "Vazgeç"
void TFrm_Kullanici::cxButton6Click()
{
    cancelWork();
    enterMode(Mode::Browsing);
}

// An empty list may not be left behind: the login needs a row with the typed user name, so without
// users nobody could get in.
bool TFrm_Kullanici::mayClose()
{
    if (dataset()->isEmpty()) {
        messages::plain(this, QStringLiteral("Kullanıcı ekleyiniz"));
        return false;
    }
    return true;
}
