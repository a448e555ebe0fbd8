/*
 * Drives the program's windows as a user would: each test types into real widgets, clicks or
 * presses keys, then checks windows, global modules, settings files and database rows. init builds
 * a new temporary installation before a test function or data row, and cleanup tears down windows,
 * modules and installation in that order. Most tests go through showLogin, fill and a click on
 * cxButton1, after which the global Frm_Ana_Form tells whether the login succeeded. Modal windows
 * block the call that opens them, so the code that answers them has to be armed before that call.
 */
#include <QAbstractButton>
// The program shell on a fresh installation: the login window, the main window, the about box.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTranslator>

#include <functional>
#include <memory>

#include "app/ana_form.h"
#include "app/app.h"
#include "app/capslockhint.h"
#include "app/giris.h"
#include "app/hakkinda.h"
#include "data/datamodules.h"
#include "data/passwords.h"
#include "data/secrets.h"
#include "data/settings.h"
#include "support/drive.h"
#include "support/login.h"
#include "support/messagebox.h"
#include "support/tempinstallation.h"
#include "support/widgets.h"
#include "widgets/base/messages.h"
#include "widgets/base/openwindow.h"

using testsupport::TempInstallation;

namespace {

// initTestCase makes this the application name, and the tests expect it as the caption of the
// plain and the error message box.
const QString kTitle = QStringLiteral("Nivra Kalvora 1.0.2");

// Tests touch the stored login password only when this holds. An unset variable reads as an empty
// string, so the answer is then false and the secret store's content is left alone.
bool keyringAvailable()
{
    return qEnvironmentVariable("KALVORA_TEST_KEYRING") == QLatin1String("1");
}

// A file that cannot be opened yields a marker instead of an empty array. A before and after
// comparison therefore tells a missing file from an empty one, and notices a file that was created
// in between.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Replaces the whole content. The file is opened without the Text flag, so "\r\n" reaches the disk
// as written on every platform, and the QFile destructor flushes and closes it before the caller
// shows a window that reads it.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// The start reads the secret store before it shows the login window, in an event loop of its own.
void whenLoginShown(std::function<void(TFrm_Giris *)> action)
{
    testsupport::whenModal<TFrm_Giris>(std::move(action), 60000);
}

enum class Outcome { LoggedIn, Nothing, WrongUser, WrongPassword };

} // namespace
// Test data columns travel in QVariant, which needs the enum registered as a metatype. The macro
// specialises a Qt template, so it has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Outcome)

class TestApp : public QObject
{
    Q_OBJECT

private:
    // Has to outlive the windows and modules that work on its files; cleanup therefore resets it
    // after them.
    std::unique_ptr<TempInstallation> m_inst;
    // The login window under test, owned here so that cleanup destroys it even when a check ended
    // the test early. startUp leaves it empty, because there app::run makes its own window.
    std::unique_ptr<TFrm_Giris> m_giris;

    // Worked out at each call and not kept, because the program directory behind it is reset after
    // every test.
    QString acilisPath() const { return settings::settingsPath(QStringLiteral("Acilis.ini")); }

    // Uses show, not a modal exec, so the call returns and the test itself can drive the window. A
    // second call builds the new window before it destroys the previous one. The returned pointer
    // is borrowed and ends with the next showLogin or with the reset of m_giris.
    TFrm_Giris *showLogin()
    {
        m_giris = std::make_unique<TFrm_Giris>();
        m_giris->show();
        return m_giris.get();
    }
    // Looks in the current login window, so showLogin has to come first. Widgets of the main
    // window are searched through Frm_Ana_Form instead, where names such as cxButton1 occur again
    // for other buttons.
    template <class T> T *child(const char *name) const { return testsupport::child<T>(m_giris.get(), name); }
    void fill(const QString &company, const QString &user, const QString &password, bool remember)
    {
        testsupport::fillLogin(m_giris.get(), company, user, password, remember);
    }
    // Logs in with the fixture's user; the main window is then up.
    void login(bool remember = false)
    {
        showLogin();
        fill(TempInstallation::companyCode, TempInstallation::userName, TempInstallation::password, remember);
        // The answer has to be armed before the click: the message box runs its own event loop,
        // and click would not return until someone closed it.
        if (remember && !secrets::present())
            testsupport::answerNextMessageBox(QMessageBox::Ok); // no store: the password is not remembered
        child<QPushButton>("cxButton1")->click();
        QVERIFY(Frm_Ana_Form);
    }

private slots:
    void initTestCase()
    {
        // The message boxes checked against kTitle take their caption from here. With an empty
        // display name Qt falls back to the application name.
        QApplication::setApplicationName(kTitle);
        QApplication::setApplicationDisplayName(QString());
        // Static, because installTranslator keeps only a pointer and the translator has to live on
        // after this function. It supplies the Turkish button texts that messageBoxes looks for,
        // such as "&Evet".
        static QTranslator qtTexts;
        if (qtTexts.load(QLocale(QLocale::Turkish, QLocale::Turkey), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            QApplication::installTranslator(&qtTexts);
    }

    // Qt Test calls this before each test function and, in a data-driven test, before each row, so
    // no row sees files or rows left by the one before. When the check fails, the test itself is
    // not run.
    void init()
    {
        m_inst = std::make_unique<TempInstallation>();
        QVERIFY2(m_inst->isValid(), qPrintable(m_inst->errorString()));
    }

    // Runs after failed and skipped tests too, whatever state they left. Deleting a null pointer
    // does nothing, so tests that never logged in need no special case. Windows go before the data
    // modules they use, and the modules with their open databases go before the installation that
    // holds the files.
    void cleanup()
    {
        m_giris.reset();
        delete Frm_Ana_Form.data();
        delete Frm_DataModule;
        delete Frm_DataModule_Firma;
        // The password entry lies outside the temporary installation and would survive it, so the
        // next login window would find it filled in. It is removed only when the run was given a
        // keyring for the tests.
        if (keyringAvailable())
            secrets::remove(secrets::Entry::LoginPassword);
        m_inst.reset();
        settings::setProgramDir(QString());
    }

    // Company code, user name and password are all compared exactly, but they fail differently. A
    // code that matches no company, or an empty name or password, is refused silently, while a
    // wrong name or password gets a message. The rows in other case rely on the fixture's values
    // holding letters that toLower or toUpper really changes.
    void loginCases_data()
    {
        QTest::addColumn<QString>("company");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("storedSifre"); // replaces the user's SIFRE when not empty
        QTest::addColumn<Outcome>("outcome");

        const QString c = TempInstallation::companyCode, u = TempInstallation::userName,
                      p = TempInstallation::password;
        QTest::newRow("right") << c << u << p << QString() << Outcome::LoggedIn;
        QTest::newRow("unknown code") << "YOK" << u << p << QString() << Outcome::Nothing;
        QTest::newRow("code in other case") << c.toLower() << u << p << QString() << Outcome::Nothing;
        QTest::newRow("code with blank") << c + " " << u << p << QString() << Outcome::Nothing;
        QTest::newRow("empty name") << c << "" << p << QString() << Outcome::Nothing;
        QTest::newRow("empty password") << c << u << "" << QString() << Outcome::Nothing;
        QTest::newRow("name in other case") << c << u.toUpper() << p << QString() << Outcome::WrongUser;
        QTest::newRow("password in other case") << c << u << p.toUpper() << QString() << Outcome::WrongPassword;
        // A password still stored in clear text is accepted. The LoggedIn branch of loginCases
        // then finds it hashed in the database, so "açık1" goes in readable and comes out as a
        // hash that verifies "açık1".
        QTest::newRow("clear-text password") << c << u << "açık1" << "açık1" << Outcome::LoggedIn;
        QTest::newRow("clear-text, other case") << c << u << "AÇIK1" << "açık1" << Outcome::WrongPassword;
    }

    void loginCases()
    {
        QFETCH(QString, company);
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, storedSifre);
        QFETCH(Outcome, outcome);

        // The statement has no where clause, so it sets SIFRE in every row of kullanici. The
        // connection is held by this block alone and is gone before the login window opens the
        // same database.
        if (!storedSifre.isEmpty()) {
            auto c = m_inst->openCompany();
            c->executeImmediate(QStringLiteral("update kullanici set SIFRE = '%1'").arg(storedSifre));
        }
        // Read before the window exists, so a write made while it is being shown would be caught
        // as well as one made by the click.
        const QByteArray acilisBefore = fileBytes(acilisPath());

        TFrm_Giris *w = showLogin();
        fill(company, user, password, false);
        // Starting from the password box gives the later focus checks their meaning: a silent
        // refusal must leave the focus here, and a wrong user name must move it to cxTextEdit1.
        child<QLineEdit>("cxTextEdit2")->setFocus();
        QWidget *focusBefore = w->focusWidget();

        // Armed for every outcome, including those that expect no box, so that an unexpected
        // message fails a check instead of blocking the test in its event loop.
        auto box = testsupport::answerNextMessageBox(QMessageBox::Ok, 300);
        child<QPushButton>("cxButton1")->click();

        switch (outcome) {
        case Outcome::Nothing:
            // Waits longer than the 300 given to the box helper, so box->shown is read only after
            // that time has run out and a late box would have been seen.
            QTest::qWait(350);
            QVERIFY(!box->shown);
            QCOMPARE(w->focusWidget(), focusBefore);
            QVERIFY(w->isVisible());
            QVERIFY(!Frm_Ana_Form);
            QCOMPARE(fileBytes(acilisPath()), acilisBefore);
            break;
        case Outcome::WrongUser:
        case Outcome::WrongPassword:
            CHECK_BOX(box, QStringLiteral("Uyarı"), QString(), QMessageBox::Critical);
            QCOMPARE(box->text, outcome == Outcome::WrongUser ? QStringLiteral("Yanlış Kullanıcı Adı")
                                                               : QStringLiteral("Yanlış Şifre"));
            // The focus was on cxTextEdit2 before the click, so for a wrong user name this shows
            // that it was moved.
            QCOMPARE(w->focusWidget()->objectName(),
                     QLatin1String(outcome == Outcome::WrongUser ? "cxTextEdit1" : "cxTextEdit2"));
            // The wrong entry is selected: typing again replaces it instead of adding to it.
            QCOMPARE(static_cast<QLineEdit *>(w->focusWidget())->selectedText(),
                     outcome == Outcome::WrongUser ? user : password);
            QVERIFY(w->isVisible());
            QVERIFY(!Frm_Ana_Form);
            break;
        case Outcome::LoggedIn: {
            QVERIFY2(!box->shown, qPrintable(box->text));
            QCOMPARE(w->result(), int(QDialog::Accepted));
            QVERIFY(!w->isVisible());
            QVERIFY(Frm_Ana_Form && Frm_Ana_Form->isVisible());
            QVERIFY(Frm_DataModule->IBDatabase->isOpen());
            // Both paths are made canonical, because the temporary folder may be reached through a
            // symbolic link and the plain strings could then differ for the same file.
            QCOMPARE(QFileInfo(Frm_DataModule->IBDatabase->fileName()).canonicalFilePath(),
                     QFileInfo(m_inst->dataDatabase()).canonicalFilePath());
            // The login was made with the box unticked, so company and user must be blank in the
            // file although both were typed and accepted.
            const settings::LoginEntries e = settings::readLoginEntries();
            QCOMPARE(e.animsa, QStringLiteral("False"));
            QCOMPARE(e.firma, QString());
            QCOMPARE(e.kullanici, QString());
            // Reads the password back over a connection of its own, so the hash is seen as another
            // program would see it and not from the data module's state. The same checks hold for
            // the row that started hashed and the one that started in clear text.
            auto c = m_inst->openCompany();
            const QString sifre =
                testsupport::queryValue(c.get(), QStringLiteral("select SIFRE from kullanici")).toString();
            QVERIFY(passwords::isHashed(sifre));
            QVERIFY(passwords::verify(password, sifre));
            break;
        }
        }
    }

    // Only the exact spelling "True" ticks the box. Company and user are filled in either way, as
    // the row with "true" shows, but the focus goes to cxButton1 only when the entries are ticked;
    // otherwise the user starts at the company.
    void rememberedEntries_data()
    {
        QTest::addColumn<QByteArray>("acilis");
        QTest::addColumn<bool>("ticked");
        QTest::addColumn<QString>("company");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("focus");

        QTest::newRow("ticked") << QByteArray("[ACILIS]\r\nANIMSA=True\r\nFIRMA=DEMO\r\nKULLANICI=admin\r\nSIFRE=x\r\n")
                                << true << "DEMO" << "admin" << "cxButton1";
        QTest::newRow("lower-case true")
            << QByteArray("[ACILIS]\r\nANIMSA=true\r\nFIRMA=DEMO\r\nKULLANICI=admin\r\n") << false << "DEMO"
            << "admin" << "cxComboBox1";
        QTest::newRow("missing file") << QByteArray() << false << "" << "" << "cxComboBox1";
        QTest::newRow("garbled file") << QByteArray("\xEF\xBB\xBF\x01\x02\xFF no sections\nANIMSA=True\n", 28)
                                      << false << "" << "" << "cxComboBox1";
    }

    void rememberedEntries()
    {
        QFETCH(QByteArray, acilis);
        QFETCH(bool, ticked);
        QFETCH(QString, company);
        QFETCH(QString, user);
        QFETCH(QString, focus);

        // An empty value means that nothing is written, so the "missing file" row runs on the
        // installation just as the fixture made it.
        if (!acilis.isEmpty())
            writeFile(acilisPath(), acilis);
        TFrm_Giris *w = showLogin();
        QCOMPARE(child<QCheckBox>("cb1")->isChecked(), ticked);
        QCOMPARE(child<QComboBox>("cxComboBox1")->currentText(), company);
        QCOMPARE(child<QLineEdit>("cxTextEdit1")->text(), user);
        QCOMPARE(child<QLineEdit>("cxTextEdit2")->text(), QString()); // never from Acilis.ini
        QCOMPARE(w->focusWidget()->objectName(), focus);
        // The list comes from the company database, not from the remembered text: it holds the
        // fixture's one company in every row. In the rows with an empty company nothing is
        // preselected, although there is just one to choose.
        QCOMPARE(child<QComboBox>("cxComboBox1")->count(), 1);
        QCOMPARE(child<QComboBox>("cxComboBox1")->itemText(0), TempInstallation::companyCode);
    }

    // A remembered company that no longer exists is still shown in the combo box, though the list
    // does not hold it. Logging in with it is refused without a message, like the "unknown code"
    // row of loginCases, even though user and password are right.
    void rememberedCompanyGone()
    {
        writeFile(acilisPath(), "[ACILIS]\r\nANIMSA=False\r\nFIRMA=SILINDI\r\nKULLANICI=admin\r\n");
        showLogin();
        QCOMPARE(child<QComboBox>("cxComboBox1")->currentText(), QStringLiteral("SILINDI"));
        child<QLineEdit>("cxTextEdit2")->setText(TempInstallation::password);
        auto box = testsupport::answerNextMessageBox(QMessageBox::Ok, 300);
        child<QPushButton>("cxButton1")->click();
        QTest::qWait(350);
        QVERIFY(!box->shown);
        QVERIFY(!Frm_Ana_Form);
    }

    // Covers both directions: a ticked login writes the entries and stores the password, and a
    // later unticked login removes the password from the store again.
    void rememberingWritesAndClears()
    {
        login(true);
        settings::LoginEntries e = settings::readLoginEntries();
        QCOMPARE(e.animsa, QStringLiteral("True"));
        QCOMPARE(e.firma, TempInstallation::companyCode);
        QCOMPARE(e.kullanici, TempInstallation::userName);
        // The file keeps its SIFRE key but with no value. The password itself goes to the secret
        // store only.
        QVERIFY(fileBytes(acilisPath()).contains("SIFRE=\r\n"));
        if (!keyringAvailable())
            return; // the store part needs the private keyring
        QCOMPARE(secrets::read(secrets::Entry::LoginPassword).value_or(QString()), TempInstallation::password);

        // The next start shows all three boxes filled.
        delete Frm_Ana_Form.data();
        // Together with the main window above, both modules have to go before the next login, so
        // that the second window starts from nothing as it would in a new process. The
        // installation and the keyring stay and carry the remembered entries over.
        delete Frm_DataModule;
        delete Frm_DataModule_Firma;
        TFrm_Giris *w = showLogin();
        QCOMPARE(child<QLineEdit>("cxTextEdit2")->text(), TempInstallation::password);
        QCOMPARE(w->focusWidget()->objectName(), QStringLiteral("cxButton1"));
        // Unticking alone changes nothing in the store, as cancelLeavesEntries shows; the login
        // that follows has to succeed for the password to be removed.
        child<QCheckBox>("cb1")->setChecked(false);
        child<QPushButton>("cxButton1")->click();
        QVERIFY(Frm_Ana_Form);
        QVERIFY(!secrets::read(secrets::Entry::LoginPassword));
    }

    // Without a secret store the login offers no remembered password and says once, at the
    // first login that asks to remember one, that it cannot.
    void loginWithoutStore()
    {
        if (qEnvironmentVariable("KALVORA_TEST_NO_STORE") != QLatin1String("1"))
            QSKIP("run by the CTest case without a secret store");
        writeFile(acilisPath(), "[ACILIS]\r\nANIMSA=True\r\nFIRMA=DEMO\r\nKULLANICI=admin\r\n");
        // Both passes run in one process. Window and modules are made anew for the second, so
        // whatever remembers that the user was told must outlive them. Company, user and the tick
        // are still remembered without a store; only the password is not.
        for (int run = 0; run < 2; ++run) {
            showLogin();
            QCOMPARE(child<QLineEdit>("cxTextEdit2")->text(), QString());
            QVERIFY(child<QCheckBox>("cb1")->isChecked());
            child<QLineEdit>("cxTextEdit2")->setText(TempInstallation::password);
            auto box = testsupport::answerNextMessageBox(QMessageBox::Ok, 1000);
            child<QPushButton>("cxButton1")->click();
            QVERIFY(Frm_Ana_Form);
            QCOMPARE(settings::readLoginEntries().kullanici, TempInstallation::userName);
            if (run == 0) {
                CHECK_BOX(box, QStringLiteral("Bilgi"));
                QCOMPARE(box->text, QStringLiteral("Bu oturumda şifre deposu (Secret Service) bulunamadı; "
                                                   "şifre anımsanmayacak."));
            } else {
                // Outlasts the 1000 given to the box helper before the absence of a box is taken
                // as proven.
                QTest::qWait(1100);
                QVERIFY2(!box->shown, "told twice");
            }
            m_giris.reset();
            delete Frm_Ana_Form.data();
            delete Frm_DataModule;
            delete Frm_DataModule_Firma;
        }
    }

    // Cancelling must discard the unticked box as well. The file is compared byte for byte,
    // including the old SIFRE value, which a login would have blanked, and the stored password has
    // to survive too.
    void cancelLeavesEntries()
    {
        const QByteArray acilis("[ACILIS]\r\nANIMSA=True\r\nFIRMA=DEMO\r\nKULLANICI=admin\r\nSIFRE=eski\r\n");
        writeFile(acilisPath(), acilis);
        if (keyringAvailable())
            QVERIFY(secrets::write(secrets::Entry::LoginPassword, QStringLiteral("eski")));
        TFrm_Giris *w = showLogin();
        child<QCheckBox>("cb1")->setChecked(false);
        child<QPushButton>("cxButton2")->click();
        QCOMPARE(w->result(), int(QDialog::Rejected));
        QVERIFY(!Frm_Ana_Form);
        QCOMPARE(fileBytes(acilisPath()), acilis);
        if (keyringAvailable())
            QCOMPARE(secrets::read(secrets::Entry::LoginPassword).value_or(QString()), QStringLiteral("eski"));
    }

    // Company, user and password are right, so the login gets past those checks and fails when it
    // opens the company's data. The remember box is ticked, yet Acilis.ini must stay unchanged,
    // which means that the entries are written only once the data database is open.
    void dataDatabaseMissing()
    {
        QVERIFY(QFile::rename(m_inst->dataDatabase(), m_inst->dataDatabase() + ".yok"));
        writeFile(acilisPath(), "[ACILIS]\r\nANIMSA=False\r\n");
        const QByteArray before = fileBytes(acilisPath());
        TFrm_Giris *w = showLogin();
        fill(TempInstallation::companyCode, TempInstallation::userName, TempInstallation::password, true);
        auto box = testsupport::answerNextMessageBox(QMessageBox::Ok);
        child<QPushButton>("cxButton1")->click();
        CHECK_BOX(box, kTitle, QString(), QMessageBox::Critical);
        QVERIFY(box->text.endsWith(QLatin1Char('.')));
        QVERIFY(!Frm_Ana_Form);
        QVERIFY(w->isVisible());
        QCOMPARE(child<QLineEdit>("cxTextEdit1")->text(), TempInstallation::userName);
        QCOMPARE(fileBytes(acilisPath()), before);

        // Ready for another attempt once the file is back.
        QVERIFY(QFile::rename(m_inst->dataDatabase() + ".yok", m_inst->dataDatabase()));
        child<QPushButton>("cxButton1")->click();
        QVERIFY(Frm_Ana_Form);
    }

    // Failing to save the entries comes too late to refuse the login: the user sees an error box,
    // and then the main window opens and the login window closes all the same.
    void unwritableLoginEntriesDoNotHoldTheLoginOpen()
    {
        // A folder where the file should be: the entries cannot be written.
        QFile::remove(acilisPath());
        // Opening a folder for writing fails whatever rights the user has, so this works even
        // where file permissions would be ignored.
        QVERIFY(QDir().mkpath(acilisPath()));
        TFrm_Giris *w = showLogin();
        fill(TempInstallation::companyCode, TempInstallation::userName, TempInstallation::password, true);
        auto box = testsupport::answerNextMessageBox(QMessageBox::Ok);
        child<QPushButton>("cxButton1")->click();
        QVERIFY(box->shown);
        QCOMPARE(box->icon, QMessageBox::Critical);
        QVERIFY(Frm_Ana_Form);
        QVERIFY(!w->isVisible());
        QVERIFY(QDir(acilisPath()).removeRecursively());
    }

    void companyDatabaseMissing()
    {
        QVERIFY(QFile::remove(settings::settingsPath(QStringLiteral("Db_Ayar.ini"))));
        writeFile(acilisPath(), "[ACILIS]\r\nANIMSA=True\r\nFIRMA=DEMO\r\nKULLANICI=admin\r\n");
        // The error comes up while the window is being shown, so the answer is armed before
        // showLogin; armed after it, the call would wait in the message box.
        auto atShow = testsupport::answerNextMessageBox(QMessageBox::Ok);
        TFrm_Giris *w = showLogin();
        QVERIFY(atShow->shown);
        QCOMPARE(atShow->icon, QMessageBox::Critical);
        QCOMPARE(child<QComboBox>("cxComboBox1")->count(), 0);
        // Acilis.ini names a user, but the failed company list ends the filling before that entry
        // is taken over, and the box stays empty.
        QCOMPARE(child<QLineEdit>("cxTextEdit1")->text(), QString());
        QCOMPARE(w->focusWidget()->objectName(), QStringLiteral("cxComboBox1"));

        // Every attempt fails at its first step, in the general error box, and the window stays.
        fill(TempInstallation::companyCode, TempInstallation::userName, TempInstallation::password, false);
        for (int attempt = 0; attempt < 2; ++attempt) {
            auto again = testsupport::answerNextMessageBox(QMessageBox::Ok);
            child<QPushButton>("cxButton1")->click();
            CHECK_BOX(again, kTitle, QString(), QMessageBox::Critical);
        }
        QVERIFY(!Frm_Ana_Form);
        QVERIFY(w->isVisible());
    }

    // An empty target means that the key logs in. In the other rows the window stays open and the
    // focus ends on the named widget, for Escape the same one it started from.
    void loginKeys_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("to");
        QTest::newRow("company Enter") << "cxComboBox1" << int(Qt::Key_Return) << "cxTextEdit1";
        QTest::newRow("user Enter") << "cxTextEdit1" << int(Qt::Key_Return) << "cxTextEdit2";
        QTest::newRow("user Down") << "cxTextEdit1" << int(Qt::Key_Down) << "cxTextEdit2";
        QTest::newRow("user Up") << "cxTextEdit1" << int(Qt::Key_Up) << "cxComboBox1";
        QTest::newRow("password Up") << "cxTextEdit2" << int(Qt::Key_Up) << "cxTextEdit1";
        QTest::newRow("password Enter logs in") << "cxTextEdit2" << int(Qt::Key_Return) << "";
        QTest::newRow("Tamam Enter logs in") << "cxButton1" << int(Qt::Key_Return) << "";
        QTest::newRow("Escape does not cancel") << "cxTextEdit1" << int(Qt::Key_Escape) << "cxTextEdit1";
    }

    void loginKeys()
    {
        QFETCH(QString, from);
        QFETCH(int, key);
        QFETCH(QString, to);
        TFrm_Giris *w = showLogin();
        // Every row starts with a complete, valid login, so a key that wrongly triggered the login
        // would succeed and show up as an open main window.
        fill(TempInstallation::companyCode, TempInstallation::userName, TempInstallation::password, false);
        QApplication::setActiveWindow(w);
        QWidget *start = w->findChild<QWidget *>(from);
        start->setFocus();
        // An editable combo box takes its typing in an inner line edit, so the key is sent there,
        // as it would be from the keyboard. Other widgets get it directly.
        QTest::keyClick(start == child<QComboBox>("cxComboBox1") ? child<QComboBox>("cxComboBox1")->lineEdit()
                                                                   : start,
                        Qt::Key(key));
        if (to.isEmpty()) {
            QVERIFY(Frm_Ana_Form);
        } else {
            QVERIFY(!Frm_Ana_Form);
            QVERIFY(w->isVisible());
            QCOMPARE(w->focusWidget()->objectName(), to);
        }
    }

    // While Caps Lock is on and the user name or the password has the focus, "Caps Lock açık"
    // stands under that editor; the window's layout stays as it is.
    void capsLockHint()
    {
        TFrm_Giris *w = showLogin();
        QApplication::setActiveWindow(w);
        QVERIFY(QTest::qWaitForWindowActive(w));
        auto *hint = w->findChild<CapsLockHint *>(QStringLiteral("capsLockHint"));
        QVERIFY(hint);
        // Shared and captured by value, because the hint keeps the function and lives until
        // cleanup destroys the window, after this test's locals are gone. The source stands in for
        // the real keyboard, whose state the test could not rely on.
        auto lock = std::make_shared<bool>(true);
        hint->setLockSource([lock] { return *lock; });
        const QRect geometry = w->geometry();

        // The two editors that show the hint alternate with widgets that do not, so each step has
        // to change its visibility; a hint that simply stayed up would fail at "cb1".
        const std::pair<const char *, bool> steps[] = {
            {"cxComboBox1", false}, {"cxTextEdit1", true}, {"cb1", false}, {"cxTextEdit2", true}};
        for (const auto &[name, shown] : steps) {
            child<QWidget>(name)->setFocus();
            QVERIFY2(hint->isVisible() == shown, name);
        }
        QCOMPARE(hint->text(), QStringLiteral("Caps Lock açık"));
        auto *password = child<QLineEdit>("cxTextEdit2");
        // Mapped to screen coordinates so that it can be compared with the hint's frame. The hint
        // has to start below the editor's last pixel row and line up with its left edge.
        const QRect editor(password->mapToGlobal(QPoint(0, 0)), password->size());
        QVERIFY(hint->frameGeometry().top() > editor.bottom());
        QCOMPARE(hint->frameGeometry().left(), editor.left());

        // The lock goes off and on with its key.
        *lock = false;
        // The value is changed before the key click, because the hint asks its source again in
        // response to the key and must be up to date when keyClick returns.
        QTest::keyClick(password, Qt::Key_CapsLock);
        QVERIFY(!hint->isVisible());
        *lock = true;
        QTest::keyClick(password, Qt::Key_CapsLock);
        QVERIFY(hint->isVisible());
        QCOMPARE(w->geometry(), geometry);
        w->hide();
        QVERIFY(!hint->isVisible());
    }

    // All entries are valid, so if Enter reached the login button instead of the focused cancel
    // button, the main window would open and the check on Frm_Ana_Form would fail.
    void enterOnFocusedCancelCancels()
    {
        TFrm_Giris *w = showLogin();
        fill(TempInstallation::companyCode, TempInstallation::userName, TempInstallation::password, false);
        QApplication::setActiveWindow(w);
        auto *cancel = child<QPushButton>("cxButton2");
        cancel->setFocus();
        QTest::keyClick(cancel, Qt::Key_Return);
        QVERIFY(!Frm_Ana_Form);
        QVERIFY(!w->isVisible());
    }

    void loginWindowLayout()
    {
        TFrm_Giris *w = showLogin();
        QCOMPARE(w->windowTitle(), QStringLiteral("Nivra Yazılım - Kalvora 1.0.2"));
        QVERIFY(!(w->windowFlags() & Qt::WindowCloseButtonHint));
        // Equal minimum and maximum sizes mean that the user cannot resize the window.
        QCOMPARE(w->minimumSize(), w->maximumSize());
        QCOMPARE(child<QPushButton>("cxButton1")->text(), QStringLiteral("&Tamam"));
        QCOMPARE(child<QPushButton>("cxButton2")->text(), QStringLiteral("İ&ptal"));
        QCOMPARE(child<QCheckBox>("cb1")->text(), QStringLiteral("Kullanıcı Bilgilerini Anımsa "));
        QCOMPARE(child<QLineEdit>("cxTextEdit2")->echoMode(), QLineEdit::Password);
        const QStringList order = {"cxComboBox1", "cxTextEdit1", "cxTextEdit2", "cb1", "cxButton2", "cxButton1"};
        QWidget *at = child<QWidget>("cxComboBox1");
        for (int i = 1; i < order.size(); ++i) {
            // Moves on at least one widget, then skips those that Tab does not reach and those
            // inside the combo box, such as its line edit, which belong to the same stop. What
            // remains has to match the list, in which the cancel button comes before the login
            // button.
            do
                at = at->nextInFocusChain();
            while (!(at->focusPolicy() & Qt::TabFocus) || at->parentWidget() == child<QWidget>("cxComboBox1"));
            QCOMPARE(at->objectName(), order[i]);
        }
    }

    void mainWindowGeometryAndCommands()
    {
        login();
        const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
        QCOMPARE(Frm_Ana_Form->frameGeometry().topLeft(), work.topLeft());
        // The frame starts at the corner of the work area and is one pixel larger each way: a work
        // area of 1920 by 1040 gives a frame of 1921 by 1041.
        QCOMPARE(Frm_Ana_Form->frameGeometry().size(), QSize(work.width() + 1, work.height() + 1));
        QCOMPARE(Frm_Ana_Form->windowTitle(), QStringLiteral("Nivra Yazılım - Kalvora 1.0.2"));
        // Checks the default locale once the program is up: points group the thousands and a comma
        // marks the decimals.
        QCOMPARE(QLocale().toString(1234567.5, 'f', 1), QStringLiteral("1.234.567,5"));

        const struct
        {
            const char *name;
            const char *text;
        } launchers[] = {{"cxButton1", "Sefer Giriş \n"},      {"cxButton2", "Faaliyet\nRaporu"},
                         {"cxButton3", "Sefer\nListesi"},      {"cxButton4", "İcmal\nRaporu"},
                         {"cxButton5", "Prim Aylık\nRapor"},   {"cxButton6", "Sefer Aylık\nRapor"}};
        for (const auto &l : launchers) {
            auto *b = Frm_Ana_Form->findChild<QToolButton *>(QLatin1String(l.name));
            QVERIFY(b);
            QCOMPARE(b->text(), QString::fromUtf8(l.text));
            QCOMPARE(b->size(), QSize(110, 85));
        }
        QMenu *tanimlar = Frm_Ana_Form->findChild<QMenu *>(QStringLiteral("btnTanimlarMenu"));
        QVERIFY(tanimlar);
        QStringList entries;
        for (QAction *a : tanimlar->actions())
            entries << a->text();
        // Compares texts and order together, so adding, renaming or moving a menu entry needs a
        // change here.
        QCOMPARE(entries, QStringList({"Cinsi Tanımla", "Semt Tanımla", "Mahalle Tanımla", "Cadde Tanımla",
                                       "Sokak Tanımla", "Formen Tanımla", "Plaka Tanımla", "Plent Tanımla"}));
        QVERIFY(Frm_Ana_Form->findChild<QAction *>(QStringLiteral("actHakkinda"))->isEnabled());
    }

    void definitionCommandsOpenTheirWindows_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("cancel");
        // Each row holds the action's object name, the class name of the window it opens and the
        // button that closes that window. The class name is compared as spelled in the code,
        // TFrm_Mahelle included.
        const char *rows[][3] = {{"actCinsi", "TFrm_Cinsi", "cxButton2"},     {"actSemt", "TFrm_Semt", "cxButton2"},
                                 {"actMahalle", "TFrm_Mahelle", "cxButton2"}, {"actCadde", "TFrm_Cadde", "cxButton2"},
                                 {"actSokak", "TFrm_Sokak", "cxButton2"},     {"actFormen", "TFrm_Formen", "cxButton2"},
                                 {"actPlaka", "TFrm_Plaka", "cxButton2"},     {"actPlent", "TFrm_Plent", "cxButton2"},
                                 {"actGenelAyarlar", "TFrm_Tanimlar", "cxButton2"}};
        for (const auto &r : rows)
            QTest::newRow(r[0]) << r[0] << r[1] << r[2];
    }
    void definitionCommandsOpenTheirWindows()
    {
        QFETCH(QString, action);
        QFETCH(QString, window);
        QFETCH(QString, cancel);
        login();
        QAction *a = Frm_Ana_Form->findChild<QAction *>(action);
        QVERIFY(a && a->isEnabled());
        QString opened;
        // trigger blocks while the modal window is open, so the inspection is queued first and
        // runs inside that window's event loop. The locals captured by reference are still alive
        // then. Without a modal window opened stays empty and the comparison below fails.
        QTimer::singleShot(0, [&] {
            QWidget *w = QApplication::activeModalWidget();
            opened = w ? QString::fromLatin1(w->metaObject()->className()) : QString();
            if (auto *b = w ? w->findChild<QAbstractButton *>(cancel) : nullptr)
                b->click();
        });
        a->trigger();
        QCOMPARE(opened, window);
        QVERIFY(!QApplication::activeModalWidget());
    }

    // Each launcher opens its window modally; closing it stores no trip, and only the trip
    // form spends a key (on the new row it starts with).
    void launchersOpenTheirWindows_data()
    {
        QTest::addColumn<QString>("launcher");
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("closeButton"); // none: closed by the window manager
        QTest::addColumn<int>("keysSpent");
        QTest::newRow("sefer giris") << "cxButton1" << "TFrm_Sefer" << "Sefer İşlemleri" << "cxButton2" << 1;
        QTest::newRow("sefer listesi") << "cxButton3" << "TFrm_Seferler" << "Sefer Listesi" << "cxButton5" << 0;
        QTest::newRow("faaliyet") << "cxButton2" << "TFrm_Faaliyet" << "Faaliyet Raporu" << "" << 0;
        QTest::newRow("icmal") << "cxButton4" << "TFrm_Icmal" << "İcmal Raporu" << "" << 0;
        QTest::newRow("aylik prim") << "cxButton5" << "TFrm_AylikRapor" << "Aylık Prim Raporu" << "" << 0;
        QTest::newRow("aylik sefer") << "cxButton6" << "TFrm_AylikRapor2" << "Aylık Sefer Raporu" << "" << 0;
    }
    void launchersOpenTheirWindows()
    {
        QFETCH(QString, launcher);
        QFETCH(QString, window);
        QFETCH(QString, caption);
        QFETCH(QString, closeButton);
        QFETCH(int, keysSpent);
        login();
        auto *button = Frm_Ana_Form->findChild<QToolButton *>(launcher);
        QVERIFY(button && button->isEnabled());
        QString opened, title;
        // Accepts any modal widget and records its class and title before closing it, so a wrong
        // window is closed as well and reported by the comparison below instead of hanging the
        // test.
        auto wait = testsupport::whenModal<QWidget>([&](QWidget *w) {
            opened = QString::fromLatin1(w->metaObject()->className());
            title = w->windowTitle();
            if (closeButton.isEmpty())
                w->close();
            else
                testsupport::click(w, closeButton.toLatin1().constData());
        });
        button->click();
        // Ends the watch, so that it cannot act on a modal window opened later.
        wait->stop = true;
        QCOMPARE(opened, window);
        QCOMPARE(title, caption);
        QVERIFY(!QApplication::activeModalWidget());
        // Opened only after the window has closed, so the count shows what was really stored and
        // not what the window had pending.
        auto c = m_inst->openData();
        QCOMPARE(testsupport::queryValue(c.get(), QStringLiteral("select count(*) from sefer")).toInt(), 0);
        // A step of 0 reads the Firebird generator without advancing it. From 0 in a new
        // installation the trip form takes it to 1, although the row it was meant for was never
        // stored.
        QCOMPARE(testsupport::queryValue(c.get(), QStringLiteral("select gen_id(gen_sefer_id, 0) from rdb$database")).toInt(),
                 keysSpent);
        c->close();
    }

    // The settings are changed before the login, which builds the data module that reads them. The
    // two columns get different values, 0 and 3, so reading the money column for the quantity
    // format would be noticed.
    void quantityFormatFromSettings()
    {
        auto c = m_inst->openData();
        c->executeImmediate(QStringLiteral("update tanimlar set PARA_ONDALIK = 0, MIKTAR_ONDALIK = 3"));
        c->close();
        login();
        QCOMPARE(Frm_DataModule->miktar_ondalik_format->decimalPlaces(), 3);
    }

    void exitQuestion()
    {
        login();
        // The first answer is No and must leave everything running: the main window visible and
        // both databases open. The second, further down, is Yes and must close them.
        auto no = testsupport::answerNextMessageBox(QMessageBox::No);
        Frm_Ana_Form->findChild<QAction *>(QStringLiteral("actCikis"))->trigger();
        QVERIFY(no->answered);
        CHECK_BOX(no, QStringLiteral("Bilgi"), QStringLiteral("Programdan çıkmak istiyor musunuz?"), QMessageBox::Information);
        QVERIFY(Frm_Ana_Form->isVisible());
        QVERIFY(Frm_DataModule->IBDatabase->isOpen());
        QVERIFY(Frm_DataModule_Firma->IBDatabase->isOpen());

        // Posted work that no window ended is undone by the exit, never stored unasked.
        Dataset *sefer = Frm_DataModule->Tbl_Sefer;
        // Post hands the row to the still open transaction and does not commit it. After the exit
        // a new connection has to count 0 rows.
        sefer->open();
        sefer->insert();
        sefer->setValue(QStringLiteral("EVRAKNO"), QStringLiteral("ÇIKIŞ-1"));
        sefer->post();

        auto yes = testsupport::answerNextMessageBox(QMessageBox::Yes);
        Frm_Ana_Form->findChild<QAction *>(QStringLiteral("actCikis"))->trigger();
        QVERIFY(yes->answered);
        QVERIFY(!Frm_DataModule->IBDatabase->isOpen());
        QVERIFY(!Frm_Ana_Form->isVisible());
        auto check = m_inst->openData();
        QCOMPARE(testsupport::queryValue(check.get(), QStringLiteral("select count(*) from sefer")).toInt(), 0);
    }

    // The whole start: cancelling ends at once; a login runs the event loop until the main
    // window's close box, and the modules then undo what no window ended.
    void startUp()
    {
        whenLoginShown([](TFrm_Giris *giris) {
            giris->findChild<QPushButton *>(QStringLiteral("cxButton2"))->click();
        });
        // A cancelled login is a normal end with exit code 0, not an error. The action above had
        // to be armed first, because run returns only when the program is done.
        QCOMPARE(app::run(*qApp), 0);
        QVERIFY(!Frm_Ana_Form);
        QVERIFY(!Frm_DataModule_Firma);

        bool closed = false;
        whenLoginShown([&](TFrm_Giris *giris) {
            testsupport::fillLogin(giris);
            // Once the login window is gone, only the program's own event loop is left.
            connect(giris, &QObject::destroyed, qApp, [&] { QTimer::singleShot(0, qApp, [&] {
                // Runs from a timer set off by the login window's destruction, and so only after
                // that destructor has finished and control is back in the event loop.
                QVERIFY(Frm_Ana_Form && Frm_Ana_Form->isVisible());
                Dataset *sefer = Frm_DataModule->Tbl_Sefer;
                sefer->open();
                sefer->insert();
                sefer->setValue(QStringLiteral("EVRAKNO"), QStringLiteral("KAPAT-1"));
                sefer->post();
                // Closing the main window ends the event loop, which lets run return. The flag is
                // checked afterwards, since without it a run that never reached this step could
                // pass unnoticed.
                closed = Frm_Ana_Form->close();
            }); });
            giris->findChild<QPushButton *>(QStringLiteral("cxButton1"))->click();
        });
        QCOMPARE(app::run(*qApp), 0);
        QVERIFY(closed);
        // run has to delete the main window and both modules itself. With the modules gone the
        // posted row is rolled back, which the count below confirms.
        QVERIFY(!Frm_Ana_Form && !Frm_DataModule && !Frm_DataModule_Firma);
        auto check = m_inst->openData();
        QCOMPARE(testsupport::queryValue(check.get(), QStringLiteral("select count(*) from sefer")).toInt(), 0);
    }

    // The kind column selects the call in the switch of messageBoxes. The "error" row passes
    // "metin" and expects "metin.", because the error box ends its text with a full stop; the
    // others show the text unchanged.
    void messageBoxes_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("icon");
        QTest::addColumn<QString>("text");
        QTest::newRow("uyari") << 0 << "Uyarı" << int(QMessageBox::Warning) << "metin";
        QTest::newRow("bilgi") << 1 << "Bilgi" << int(QMessageBox::Information) << "metin";
        QTest::newRow("bilgi sor") << 2 << "Bilgi" << int(QMessageBox::Information) << "metin";
        QTest::newRow("dikkat") << 3 << "Dikkat" << int(QMessageBox::Warning) << "metin";
        QTest::newRow("onay") << 4 << "Onay" << int(QMessageBox::Information) << "metin";
        QTest::newRow("plain") << 5 << kTitle << int(QMessageBox::NoIcon) << "metin";
        QTest::newRow("error") << 6 << kTitle << int(QMessageBox::Critical) << "metin.";
    }

    // The four captions, the plain box and the error box, with Qt's buttons in Turkish.
    void messageBoxes()
    {
        QFETCH(int, kind);
        QFETCH(QString, caption);
        QFETCH(int, icon);
        QFETCH(QString, text);
        // Used only to tell whether a box was met. The box may be gone when it is tested at the
        // end, so everything of interest is copied while the box is still open.
        QMessageBox *seen = nullptr;
        QStringList buttons;
        QString seenCaption, seenText;
        // No icon has the value -1, whereas NoIcon is 0, so a box that was never read cannot pass
        // for the plain one.
        int seenIcon = -1;
        QTimer poll;
        // The message calls return only when answered, so a timer looks for the box from within
        // its event loop. The test on seen makes it act once, even if the timer fires again while
        // the box is closing. No is preferred over Ok where both could be asked for.
        connect(&poll, &QTimer::timeout, this, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || seen)
                return;
            seen = box;
            seenCaption = box->windowTitle();
            seenText = box->text();
            seenIcon = box->icon();
            for (QAbstractButton *b : box->buttons())
                buttons << b->text();
            (box->button(QMessageBox::No) ? box->button(QMessageBox::No) : box->button(QMessageBox::Ok))->click();
        });
        poll.start(10);
        // Starts as true so that the false expected from the three question boxes can only come
        // from the No that was clicked.
        bool answer = true;
        switch (kind) {
        case 0: messages::uyari(nullptr, QStringLiteral("metin")); break;
        case 1: messages::bilgi(nullptr, QStringLiteral("metin")); break;
        case 2: answer = messages::bilgiSor(nullptr, QStringLiteral("metin")); break;
        case 3: answer = messages::dikkat(nullptr, QStringLiteral("metin")); break;
        case 4: answer = messages::onay(nullptr, QStringLiteral("metin")); break;
        case 5: messages::plain(nullptr, QStringLiteral("metin")); break;
        case 6: messages::errorBox(nullptr, QStringLiteral("metin")); break;
        }
        QVERIFY(seen);
        QCOMPARE(seenCaption, caption);
        QCOMPARE(seenIcon, icon);
        QCOMPARE(seenText, text);
        // Kinds 2 to 4 are the questions with Yes and No. The others only inform and must offer a
        // single button.
        if (kind >= 2 && kind <= 4) {
            QVERIFY(!answer);
            QVERIFY2(buttons.contains(QStringLiteral("&Evet")) && buttons.contains(QStringLiteral("&Hayır")),
                     qPrintable(buttons.join(QLatin1Char(','))));
        } else {
            QCOMPARE(buttons.size(), 1);
        }
    }

    void aboutBox()
    {
        login();
        int opened = 0;
        // Becomes null by itself when the window is destroyed. On the second pass it is therefore
        // empty again and takes the new window, so the check after each pass concerns the window
        // just closed.
        QPointer<TFRMHAKKINDA> first;
        auto pressEscape = [&] {
            // The timer may fire before the window is on screen, so this keeps trying while events
            // are processed instead of checking once.
            QTRY_VERIFY(FRMHAKKINDA && FRMHAKKINDA->isVisible());
            ++opened;
            if (!first)
                first = FRMHAKKINDA;
            QCOMPARE(FRMHAKKINDA->windowTitle(), QStringLiteral("Hakkında"));
            auto *kapat = FRMHAKKINDA->findChild<QPushButton *>(QStringLiteral("cxButton1"));
            kapat->setFocus();
            QTest::keyClick(kapat, Qt::Key_Escape);
        };
        // The second pass shows that the command builds a new window after the first one was
        // destroyed. The count at the end confirms that the window really appeared both times.
        for (int i = 0; i < 2; ++i) {
            QTimer::singleShot(0, this, pressEscape);
            Frm_Ana_Form->findChild<QAction *>(QStringLiteral("actHakkinda"))->trigger();
            QVERIFY(!FRMHAKKINDA);
            QVERIFY(!first); // destroyed when it closed
        }
        QCOMPARE(opened, 2);
    }
};

// Supplies main with a QApplication, which widgets need. The moc output is included below because
// the class with Q_OBJECT is declared in this source and not in a header.
QTEST_MAIN(TestApp)
#include "app_test.moc"
