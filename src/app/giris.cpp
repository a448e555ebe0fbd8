/*
 * Logs a user in and hands over to the main window. Creating the login window makes both data
 * modules; showing it opens the company database and fills in the remembered entries. The login
 * button checks company, user and password against that database, opens the chosen company's data
 * database, records the session and makes the main window. FormShow() has to come first, as it
 * sets the folder both databases are opened from. The event filter moves the focus between the
 * fields, because the window has no default button.
 */
#include "giris.h"

#include <QDesktopServices>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStyle>
#include <QUrl>
#include <QUrlQuery>

#include "ana_form.h"
#include "capslockhint.h"
#include "data/datamodules.h"
#include "data/logincompany.h"
#include "data/passwords.h"
#include "data/secrets.h"
#include "data/session.h"
#include "data/settings.h"
#include "maker.h"
#include "ui_giris.h"
#include "widgets/base/guard.h"
#include "widgets/base/openwindow.h"
#include "widgets/base/workarea.h"
#include "widgets/base/messages.h"

namespace {
// Filled by FormShow(), used again when the data database is opened, and given to other code
// through app::databaseFolder().
QString g_databaseFolder;

// Where a secret store is missing (a server session without a desktop keyring), the user is
// told once, where it makes a difference.
const QString noStoreNote = QStringLiteral("Bu oturumda şifre deposu (Secret Service) bulunamadı");
constexpr long loginRefused = 335544472; // isc_login: user name and password not defined
} // namespace

QString app::databaseFolder()
{
    return g_databaseFolder;
}

TFrm_Giris::TFrm_Giris(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      ui(std::make_unique<Ui::TFrm_Giris>())
{
    ui->setupUi(this);

    QFont makerFont = ui->lblMaker->font();
    makerFont.setPointSizeF(makerFont.pointSizeF() * 1.6);
    makerFont.setBold(true);
    ui->lblMaker->setFont(makerFont);
    ui->lblMaker->setText(QString::fromUtf8(maker::name));
    ui->lblTelefon->setText(ui->lblTelefon->text() + QString::fromUtf8(maker::phone));
    ui->lblGsm->setText(ui->lblGsm->text() + QString::fromUtf8(maker::gsm));
    ui->Label23->setText(QString::fromUtf8(maker::web));
    ui->Label25->setText(QString::fromUtf8(maker::email));
    ui->Image1->setPixmap(style()->standardIcon(QStyle::SP_DialogApplyButton).pixmap(48, 48));

    connect(ui->cxButton1, &QPushButton::clicked, this, guarded(this, [this] { cxButton1Click(); }));
    connect(ui->cxButton2, &QPushButton::clicked, this, guarded(this, [this] { cxButton2Click(); }));
    // In an editable combo box the keys arrive at the inner line edit, so it is watched together
    // with the box. The casts give the list one element type.
    for (QObject *o : {static_cast<QObject *>(ui->cxComboBox1), static_cast<QObject *>(ui->cxComboBox1->lineEdit()),
                       static_cast<QObject *>(ui->cxTextEdit1), static_cast<QObject *>(ui->cxTextEdit2),
                       static_cast<QObject *>(ui->cxButton1), static_cast<QObject *>(ui->cxButton2),
                       static_cast<QObject *>(ui->Label23),
                       static_cast<QObject *>(ui->Label25)})
        o->installEventFilter(this);
    new CapsLockHint(this, {ui->cxTextEdit1, ui->cxTextEdit2});

    // The maker's texts and the larger font are in place by now, so the size made fixed here fits
    // them.
    adjustSize();
    setFixedSize(size());
    workarea::centre(this);

    // The alias cache of connection parameters that the login clears at this point does not
    // exist on this platform, so there is nothing to delete.
    new TFrm_DataModule_Firma(qApp);
    // Both modules belong to the application object and not to this window, which app::run()
    // deletes as soon as the login ends while the modules are still needed.
    new TFrm_DataModule(qApp);
}

TFrm_Giris::~TFrm_Giris() = default;

void TFrm_Giris::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    // Comes before FormShow(), which may move the focus on to the login button.
    ui->cxComboBox1->setFocus();
    runGuarded(this, [this] { FormShow(); });
}

void TFrm_Giris::FormShow()
{
    g_databaseFolder = settings::databaseFolder();
    try {
        Frm_DataModule_Firma->IBDatabase->open(database::companyDatabase(g_databaseFolder));
    } catch (const fb::Error &e) {
        // Only a refused login with no secret store gets the added note, because the database
        // password could not be read then. The error code is kept for whoever catches it, and
        // other errors pass on unchanged.
        if (e.code() == loginRefused && !secrets::present())
            throw fb::Error(e.message() + QStringLiteral("\n") + noStoreNote
                                + QStringLiteral("; veritabanı şifresi okunamadı"),
                            e.code());
        throw;
    }

    Dataset *firmalar = Frm_DataModule_Firma->Tbl_Firmalar;
    firmalar->open();
    // The loop below goes through the rows by number, so they are all fetched first.
    firmalar->fetchAll();
    const int kod = firmalar->fieldIndex(QStringLiteral("FIRMA_KODU"));
    for (int row = 0; row < firmalar->rowCount(); ++row)
        ui->cxComboBox1->addItem(firmalar->valueAt(row, kod).toString());

    const settings::LoginEntries entries = settings::readLoginEntries();
    ui->cb1->setChecked(entries.animsa == QLatin1String("True"));
    // Adding the first item to an empty combo box selects it; that selection is cleared. The
    // remembered company is then set as text, so it shows even if it is no longer in the list.
    ui->cxComboBox1->setCurrentIndex(-1);
    ui->cxComboBox1->setEditText(entries.firma);
    ui->cxTextEdit1->setText(entries.kullanici);
    if (const std::optional<QString> password = secrets::read(secrets::Entry::LoginPassword))
        ui->cxTextEdit2->setText(*password);

    // With the entries remembered, Enter alone is enough to log in.
    if (ui->cb1->isChecked())
        ui->cxButton1->setFocus();
}

void TFrm_Giris::cxButton1Click()
{
    Dataset *firmalar = Frm_DataModule_Firma->Tbl_Firmalar;
    Dataset *kullanicilar = Frm_DataModule_Firma->Tbl_Kullanicilar;
    // Both lists are opened afresh at each attempt, so that the lookups do not work on the rows
    // read when the window was shown.
    kullanicilar->close();
    kullanicilar->open();
    firmalar->close();
    firmalar->open();

    // A successful locate() leaves the dataset on the row found. The path, key, code and title of
    // the company are read from that row further down, so nothing may move it in between; the same
    // holds for the user's row.
    if (!firmalar->locate(QStringLiteral("FIRMA_KODU"), ui->cxComboBox1->currentText()))
        return;
    const QString user = ui->cxTextEdit1->text();
    const QString typed = ui->cxTextEdit2->text();
    if (user.isEmpty() || typed.isEmpty())
        return;

    if (!kullanicilar->locate(QStringLiteral("KULLANICI_ADI"), user)) {
        messages::uyari(this, QStringLiteral("Yanlış Kullanıcı Adı"), QMessageBox::Critical);
        // Selected, so that typing again replaces the wrong entry instead of adding to it.
        ui->cxTextEdit1->setFocus();
        ui->cxTextEdit1->selectAll();
        return;
    }

    // A hashed value goes to verify(), because a salted hash cannot be compared with the typed
    // text directly. Another value is compared as text, exactly and with case, and after a match
    // is replaced by its hash, so the user's next login takes the first branch.
    const QString stored = kullanicilar->value(QStringLiteral("SIFRE")).toString();
    bool matches;
    if (passwords::isHashed(stored)) {
        matches = passwords::verify(typed, stored);
    } else {
        matches = typed == stored;
        if (matches) {
            // Tbl_Kullanicilar is read-only; the upgrade goes straight to the table.
            fb::Transaction *t = Frm_DataModule_Firma->IBTransaction;
            fb::Statement update(Frm_DataModule_Firma->IBDatabase,
                                 QStringLiteral("update kullanici set SIFRE = :SIFRE where ID = :ID"));
            update.setParameter(QStringLiteral("SIFRE"), passwords::hash(typed));
            update.setParameter(QStringLiteral("ID"), kullanicilar->value(QStringLiteral("ID")));
            update.execute(t);
            // Committed on its own here, so the new hash stays even if opening the data database
            // fails below.
            t->commit();
        }
    }
    if (!matches) {
        messages::uyari(this, QStringLiteral("Yanlış Şifre"), QMessageBox::Critical);
        ui->cxTextEdit2->setFocus();
        ui->cxTextEdit2->selectAll();
        return;
    }

    const QString dataYol = firmalar->value(QStringLiteral("DATA_YOL")).toString();
    // If this throws, neither the session nor the main window has been set up, and the login
    // window stays for another attempt.
    Frm_DataModule->IBDatabase->open(database::dataDatabase(g_databaseFolder, dataYol));
    // Kept for the administrator's rights; the row is found again by its key.
    session::setUser(session::User{kullanicilar->value(QStringLiteral("ID")).toLongLong(), user});
    // Printed pages carry the company's title.
    session::setCompany(session::Company{firmalar->value(QStringLiteral("ID")).toLongLong(),
                                         firmalar->value(QStringLiteral("FIRMA_KODU")).toString(),
                                         firmalar->value(QStringLiteral("UNVANI")).toString()});

    // app::run() looks at this pointer after the login window closes and starts the event loop
    // only if it is set.
    Frm_Ana_Form = new TFrm_Ana_Form();
    openwindow::mainWindow() = Frm_Ana_Form.data();
    Frm_Ana_Form->show();

    // The main window is up: a settings file that cannot be written is told, not allowed to
    // leave the login window open over it.
    try {
        storeEntries();
    } catch (const std::exception &e) {
        messages::errorBox(this, fb::messageOf(e));
    }
    accept();
}

// Keeps what the next login window starts with. With the box ticked, company and user name go to
// the settings and the password to the secret store. Unticked, entries without company and user
// name are written over the old ones and the stored password is removed.
void TFrm_Giris::storeEntries()
{
    settings::LoginEntries entries;
    if (ui->cb1->isChecked()) {
        entries.animsa = QStringLiteral("True");
        entries.firma = ui->cxComboBox1->currentText();
        entries.kullanici = ui->cxTextEdit1->text();
    } else {
        entries.animsa = QStringLiteral("False");
    }
    settings::writeLoginEntries(entries);
    if (ui->cb1->isChecked()) {
        static bool told = false;
        // The write is tried each time. The note follows only if it failed, no store is present
        // and the note has not been given yet in this run of the program.
        if (!secrets::write(secrets::Entry::LoginPassword, ui->cxTextEdit2->text()) && !secrets::present()
            && !told) {
            told = true;
            messages::bilgi(this, noStoreNote + QStringLiteral("; şifre anımsanmayacak."));
        }
    } else {
        secrets::remove(secrets::Entry::LoginPassword);
    }
}

void TFrm_Giris::cxButton2Click()
{
    reject();
}

void TFrm_Giris::Label23Click()
{
    QString address = ui->Label23->text().trimmed();
    if (address.isEmpty())
        return;
    // Without a scheme the text would not be taken for a web address, so http is put in front;
    // text that already has "://" is left alone.
    if (!address.contains(QLatin1String("://")))
        address.prepend(QLatin1String("http://"));
    QDesktopServices::openUrl(QUrl(address));
}

void TFrm_Giris::Label25Click()
{
    const QString address = ui->Label25->text().trimmed();
    if (address.isEmpty())
        return;
    // The subject is added as a query item so that its blank is encoded when the link is passed
    // on.
    QUrl url(QStringLiteral("mailto:") + address);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("subject"), QStringLiteral("Nivra Kalvora"));
    url.setQuery(query);
    QDesktopServices::openUrl(url);
}

void TFrm_Giris::keyPressEvent(QKeyEvent *event)
{
    // The window cannot be closed from its title bar, nor by Escape; only "İ&ptal" cancels.
    if (event->key() == Qt::Key_Escape)
        return;
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        return; // no default button: Enter is handled per control
    QDialog::keyPressEvent(event);
}

// Enter leads from company to user name to password and then presses the login button; Up and Down
// move between the neighbouring fields. Returning true ends the key there, so the field does not
// act on it as well.
bool TFrm_Giris::eventFilter(QObject *watched, QEvent *event)
{
    // A label has no clicked signal, so the release of a mouse button over it stands for one. The
    // event is still passed on.
    if (event->type() == QEvent::MouseButtonRelease) {
        if (watched == ui->Label23)
            runGuarded(this, [this] { Label23Click(); });
        else if (watched == ui->Label25)
            runGuarded(this, [this] { Label25Click(); });
        return QDialog::eventFilter(watched, event);
    }
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);

    const int key = static_cast<QKeyEvent *>(event)->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    // Only Enter is taken here: Up and Down stay with the combo box, which uses them to change the
    // company.
    if (watched == ui->cxComboBox1 || watched == ui->cxComboBox1->lineEdit()) {
        if (enter) {
            ui->cxTextEdit1->setFocus();
            return true;
        }
    } else if (watched == ui->cxTextEdit1) {
        if (enter || key == Qt::Key_Down) {
            ui->cxTextEdit2->setFocus();
            return true;
        }
        if (key == Qt::Key_Up) {
            ui->cxComboBox1->setFocus();
            return true;
        }
    } else if (watched == ui->cxTextEdit2) {
        if (key == Qt::Key_Up) {
            ui->cxTextEdit1->setFocus();
            return true;
        }
        if (enter) {
            // click() takes the same guarded way as pressing the button with the mouse.
            ui->cxButton1->click();
            return true;
        }
    } else if ((watched == ui->cxButton1 || watched == ui->cxButton2) && enter) {
        // A focused button is pressed by Enter, as a button is by default.
        static_cast<QPushButton *>(watched)->click();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
