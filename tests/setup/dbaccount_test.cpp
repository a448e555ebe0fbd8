// A server installation with a database account of its own: kalvora-setup makes the account
// and its databases as the administrator, and from then on the program and the tool work as
// that account, with no administrator's password anywhere in their environment. Runs in a
// secret store of its own (scripts/with-keyring), against the test server.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "app/ana_form.h"
#include "app/giris.h"
#include "data/datadatabase.h"
#include "data/datamodules.h"
#include "data/secrets.h"
#include "data/settings.h"
#include "setup/setup.h"
#include "support/drive.h"
#include "support/login.h"
#include "support/messagebox.h"
#include "support/setuptool.h"
#include "support/tempinstallation.h"
#include "trips/sefer.h"

using testsupport::queryValue;

namespace {

// A Run that was never filled in keeps status -1, so it cannot pass for a successful exit 0.
struct Run
{
    int status = -1;
    QString out; // standard output and error together
};

// The slots are one story and depend on their order, which Qt Test takes from the declarations:
// the first makes the account and the installation, the next ones work in it, passwordChanges adds
// to m_passwords, and noPasswordInAnyFile then looks for all of them. A slot started alone has no
// installation to work on.
class TestDbAccount : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir{QStringLiteral("/tmp/kalvora-account-XXXXXX")};
    // Stays empty when initTestCase stops before reading it, which tells cleanupTestCase that
    // there is nothing on the server to remove.
    QString m_adminPassword;
    // Kept in capitals, as the server names it. The tool is given it in small letters.
    QString m_account;
    QString m_folder;     // host:/path
    QString m_programDir;
    // The last entry is the password in force.
    QStringList m_passwords; // every password the account has had
    // Filled only after an init has succeeded, so cleanup drops accounts that this run made and no
    // others.
    QStringList m_madeAccounts;

    fb::Credentials admin() const { return {QStringLiteral("SYSDBA"), m_adminPassword}; }
    QString programDir(const QString &name) const { return m_dir.path() + QLatin1Char('/') + name; }

    // The tool as a clerk's administrator runs it: the server's administrator only where
    // `asAdmin` says so, never otherwise.
    Run tool(const QStringList &args, bool asAdmin = false, const QByteArray &input = {})
    {
        // Firebird's client falls back to these two variables when a connection names no user. An
        // inherited pair would let a run succeed as the administrator and hide that the account's
        // own password was not used.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("ISC_USER"));
        env.remove(QStringLiteral("ISC_PASSWORD"));
        if (asAdmin) {
            env.insert(QStringLiteral("ISC_USER"), QStringLiteral("SYSDBA"));
            env.insert(QStringLiteral("ISC_PASSWORD"), m_adminPassword);
        }
        const testsupport::ToolRun r = testsupport::runSetupTool(args, input, env, true);
        // Both streams are joined so that the checks for a printed password cover whichever one
        // the tool wrote to.
        return {r.status, r.out + r.err};
    }

    // Prepares a folder the server may write and returns it as the server names it.
    QString serverFolder(const QString &name)
    {
        const QString local = m_dir.path() + QLatin1Char('/') + name;
        // An empty answer means the folder could not be prepared. qFatal ends the whole run then,
        // because a helper that returns a value cannot use the QVERIFY macros.
        const QString folder = testsupport::prepareServerFolder(m_dir.path(), local);
        if (folder.isEmpty())
            qFatal("cannot prepare %s for the server", qPrintable(local));
        return folder;
    }

    // Runs as the administrator, with the first user's password on standard input.
    // programWorksAsTheAccount logs in with the same literal, so the two must change together.
    Run init(const QString &folder, const QString &programDir, const QStringList &extra)
    {
        return tool(QStringList{"init", "--db-folder", folder, "--program-dir", programDir, "--company",
                                testsupport::TempInstallation::companyCode, "--user", "admin"}
                        + extra,
                    true, "Kurulum.Şifre1\n");
    }

    // Throws fb::Error when the server refuses, which attaches() and refusals() rely on. Callers
    // may pass attach(...).get() straight to queryValue: the temporary owner lives until the end
    // of the full expression, so the connection is still open while the value is read.
    std::unique_ptr<fb::Connection> attach(const QString &file, const fb::Credentials &c)
    {
        auto connection = std::make_unique<fb::Connection>();
        connection->setCredentials(c);
        connection->open(file);
        return connection;
    }

    // Asked as the administrator, so the answer does not depend on whether the account itself can
    // get in. The system column is padded with blanks, hence the trim.
    QString owner(const QString &file)
    {
        return queryValue(attach(file, admin()).get(), QStringLiteral("select trim(mon$owner) from mon$database"))
            .toString();
    }

    // Reads the name from the company's row each time instead of keeping it, so it stays right
    // after a restore. It expects the single company that init made; a name such as 2024_09_05_07
    // becomes host:/path/2024_09_05_07.FDB.
    QString dataDatabase()
    {
        const QString name = queryValue(attach(m_folder + "/FIRMA.FDB", admin()).get(),
                                        QStringLiteral("select trim(data_yol) from firma_tanim"))
                                 .toString();
        return m_folder + QLatin1Char('/') + name + QStringLiteral(".FDB");
    }

    // Any fb::Error counts as a refusal, also an unreachable server. A check for false therefore
    // needs a successful attach beside it to mean that the password was wrong.
    bool attaches(const QString &password)
    {
        try {
            attach(m_folder + "/FIRMA.FDB", {m_account, password})->close();
            return true;
        } catch (const fb::Error &) {
            return false;
        }
    }

private slots:
    void initTestCase()
    {
        if (!testsupport::serverAvailable())
            QSKIP("no Firebird server (KALVORA_TEST_FB_HOST, KALVORA_TEST_FB_PASSWORD)");
        QVERIFY(m_dir.isValid());
        QVERIFY2(secrets::available(), "needs a secret store of its own (scripts/with-keyring)");
        // From here on no administrator's password is in this process's environment.
        m_adminPassword = qEnvironmentVariable("KALVORA_TEST_FB_PASSWORD");
        qunsetenv("KALVORA_TEST_FB_PASSWORD");
        qunsetenv("ISC_USER");
        qunsetenv("ISC_PASSWORD");
        // Accounts belong to the whole server, not to a folder, so a random number keeps runs
        // apart. bounded() gives 0 to 99999999, which makes the name at most ten characters long.
        m_account = QStringLiteral("KT%1").arg(QRandomGenerator::system()->bounded(100000000));
        m_folder = serverFolder(QStringLiteral("db"));
        m_programDir = programDir(QStringLiteral("program"));
    }

    void cleanupTestCase()
    {
        delete Frm_DataModule;
        delete Frm_DataModule_Firma;
        settings::setProgramDir(QString());
        if (m_adminPassword.isEmpty())
            return;
        // A failed removal only warns, so the remaining accounts are still tried.
        for (const QString &account : std::as_const(m_madeAccounts)) {
            try {
                setup::dropAccount(m_folder, admin(), account);
            } catch (const setup::Error &e) {
                qWarning("account %s not removed: %s", qPrintable(account), qPrintable(e.message()));
            }
        }
    }

    void initMakesTheAccountAndItsDatabases()
    {
        // Small letters go in and capitals are expected everywhere below, which shows that the
        // tool folds the name as Firebird does with an unquoted one.
        const Run r = init(m_folder, m_programDir, {"--db-account", m_account.toLower()});
        QVERIFY2(r.status == 0, qPrintable(r.out));
        m_madeAccounts << m_account;
        const std::optional<QString> password = secrets::read(secrets::Entry::DatabasePassword);
        QVERIFY(password);
        // The length also matters to noPasswordInAnyFile: a short password could turn up in a
        // database file by chance.
        QVERIFY(password->size() >= 20);
        m_passwords << *password;
        QVERIFY2(!r.out.contains(*password), "the password was printed unasked");
        QVERIFY(r.out.contains(m_account));

        // From here the settings come from the file that init wrote, so the next checks read what
        // the program itself would read.
        settings::setProgramDir(m_programDir);
        QCOMPARE(settings::databaseFolder(), m_folder);
        QCOMPARE(settings::databaseUser(), m_account);
        // The company database, the template and the company's data database. An administrator as
        // owner of one of them would mean that it was made before the switch to the account.
        for (const QString &file : {m_folder + "/FIRMA.FDB", m_folder + "/Bos_Data/DATA.FDB", dataDatabase()})
            QCOMPARE(owner(file), m_account);
        QVERIFY(attaches(*password));
    }

    // Login, a trip, a lookup value, a report and a new company's database: everything the
    // program does, as the account.
    void programWorksAsTheAccount()
    {
        settings::setProgramDir(m_programDir);
        TFrm_Giris giris;
        // Armed before the window is shown, because a message box is modal and would hold up the
        // test with nobody to close it.
        const auto failure = testsupport::answerNextMessageBox(QMessageBox::Ok, 2000);
        giris.show();
        QTest::qWait(50);
        QVERIFY2(!failure->shown, qPrintable(failure->text));
        testsupport::fillLogin(&giris, testsupport::TempInstallation::companyCode, "admin", "Kurulum.Şifre1");
        giris.findChild<QPushButton *>("cxButton1")->click();
        QVERIFY(Frm_Ana_Form);
        // A connection without a user gives an empty string, which fails the comparison instead of
        // reading an empty optional.
        QCOMPARE(Frm_DataModule->IBDatabase->credentials().user.value_or(QString()), m_account);

        QVERIFY(testsupport::drive<TFrm_Sefer>(trips::startNewTrip, [](TFrm_Sefer *f) {
            // setFocus gives a widget the keyboard focus only within the active window, so the
            // form is activated first.
            QApplication::setActiveWindow(f);
            auto *evrakNo = f->findChild<QLineEdit *>("cxDBTextEdit1");
            evrakNo->setFocus();
            QTest::keyClicks(evrakNo, "HESAP-1");
            f->findChild<QPushButton *>("btn_kaydet")->click();
        }));
        Dataset *cinsi = Frm_DataModule->Tbl_Cinsi;
        cinsi->open();
        cinsi->insert();
        cinsi->setValue(QStringLiteral("CINSI"), QStringLiteral("HESAP"));
        cinsi->post();
        // Until this commit the posted row is visible only inside the program's own transaction,
        // and the separate connection below would count 0.
        Frm_DataModule->Tr_Tanim->commit();

        // A second connection, as the administrator, sees only committed rows, so the counts prove
        // what reached the database and not what the forms hold.
        auto check = attach(dataDatabase(), admin());
        QCOMPARE(queryValue(check.get(), "select count(*) from sefer where evrakno = 'HESAP-1'").toInt(), 1);
        QCOMPARE(queryValue(check.get(), "select count(*) from cinsi where cinsi = 'HESAP'").toInt(), 1);
        // Run on the program's own connection, so it also shows that the account may execute the
        // procedure. The wide range takes in whatever date the new trip got, and one trip gives
        // one row.
        QCOMPARE(queryValue(Frm_DataModule->IBDatabase,
                            "select count(*) from sp_icmal('2000-01-01', '2100-01-01')")
                     .toInt(),
                 1);

        // The company window makes a new company's data database from the template.
        const QString name = database::createDataDatabase(m_folder, QDateTime(QDate(2030, 1, 2), QTime(3, 4, 5)),
                                                          {}, database::account());
        // The name comes back without folder or extension, so both are added here.
        QCOMPARE(owner(m_folder + QLatin1Char('/') + name + QStringLiteral(".FDB")), m_account);
        // The restore below is refused while anyone works in the company's database.
        delete Frm_Ana_Form.data();
        delete Frm_DataModule;
        delete Frm_DataModule_Firma;
    }

    // Upgrade, backup and restore through the tool, with the secret store's password only.
    void toolWorksAsTheAccount()
    {
        // The backup lies inside m_dir so that noPasswordInAnyFile searches it too.
        const QString backup = m_dir.path() + QStringLiteral("/demo.fbk");
        const QStringList dir{"--program-dir", m_programDir};
        // The order counts: restore reads the file that backup has just written.
        for (const QStringList &args :
             {QStringList{"upgrade", "--db-folder", m_folder} + dir,
              QStringList{"backup", "--company", testsupport::TempInstallation::companyCode, "--to", backup} + dir,
              QStringList{"restore", "--company", testsupport::TempInstallation::companyCode, "--from", backup}
                  + dir}) {
            const Run r = tool(args);
            QVERIFY2(r.status == 0, qPrintable(args.first() + ": " + r.out));
        }
        // A restore builds the database anew and makes whoever runs it the owner, so the owner is
        // checked again, and the trip shows that the contents came back.
        QCOMPARE(owner(dataDatabase()), m_account);
        QCOMPARE(queryValue(attach(dataDatabase(), admin()).get(),
                            "select count(*) from sefer where evrakno = 'HESAP-1'")
                     .toInt(),
                 1);
    }

    void passwordChanges()
    {
        const QStringList dir{"--program-dir", m_programDir};
        Run r = tool(QStringList{"db-password"} + dir);
        QVERIFY2(r.status == 0, qPrintable(r.out));
        const QString changed = secrets::read(secrets::Entry::DatabasePassword).value_or(QString());
        QVERIFY(!m_passwords.contains(changed));
        QVERIFY(!r.out.contains(changed));
        QVERIFY(attaches(changed));
        // The attach just before succeeded, so the server is answering and a failure here means
        // that the old password no longer works.
        QVERIFY(!attaches(m_passwords.last()));
        m_passwords << changed;

        r = tool(QStringList{"db-password", "--show-password"} + dir);
        QVERIFY2(r.status == 0, qPrintable(r.out));
        const QString shown = secrets::read(secrets::Entry::DatabasePassword).value_or(QString());
        // The password in the store must be the one that was printed, or the administrator would
        // carry a useless one to the next computer.
        QVERIFY(r.out.contains(shown));
        m_passwords << shown;

        // A second computer stores the password it was given; a wrong one is refused and
        // leaves the store as it was.
        r = tool(QStringList{"db-password", "--store"} + dir, false, "yanlış\n");
        QCOMPARE(r.status, 1);
        QCOMPARE(secrets::read(secrets::Entry::DatabasePassword), shown);
        r = tool(QStringList{"db-password", "--store"} + dir, false, shown.toUtf8() + "\n");
        QVERIFY2(r.status == 0, qPrintable(r.out));
        QVERIFY(attaches(shown));
    }

    void noPasswordInAnyFile()
    {
        // With an empty list the inner loop below would check nothing and the test would pass.
        QVERIFY(!m_passwords.isEmpty());
        int files = 0;
        QDirIterator it(m_dir.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            // Files written by the server may belong to another user and be unreadable here. They
            // are skipped without being counted, and the minimum at the end catches a search that
            // opened almost nothing.
            if (!f.open(QIODevice::ReadOnly))
                continue;
            ++files;
            const QByteArray bytes = f.readAll();
            for (const QString &password : std::as_const(m_passwords))
                QVERIFY2(!bytes.contains(password.toLatin1()), qPrintable(f.fileName()));
        }
        QVERIFY(files >= 5); // Db_Ayar.ini and the databases at least
        QFile ini(m_programDir + "/Ayarlar/Db_Ayar.ini");
        QVERIFY(ini.open(QIODevice::ReadOnly));
        QVERIFY(ini.readAll().contains("Veri Tabani Kullanici=" + m_account.toLatin1()));
    }

    // Refused before anything is made; an existing account's password is never touched.
    void refusals_data()
    {
        // The folder column is a choice, "server" or "local", not a path, and {account} is filled
        // in by refusals(). The reason is a piece of text that the tool's output must contain.
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QStringList>("extra");
        QTest::addColumn<QString>("reason");
        QTest::newRow("administrator") << "server" << QStringList{"--db-account", "sysdba"} << "SYSDBA";
        QTest::newRow("not a name") << "server" << QStringList{"--db-account", "x'; drop"} << "not a plain name";
        QTest::newRow("existing account") << "server" << QStringList{"--db-account", "{account}"} << "already exists";
        QTest::newRow("embedded") << "local" << QStringList{"--db-account", "KALVORA"} << "only for a database folder on a server";
    }

    void refusals()
    {
        QFETCH(QString, folder);
        QFETCH(QStringList, extra);
        QFETCH(QString, reason);
        // Each row gets folders of its own, refused1, refused2 and so on, so nothing left by one
        // row can be taken for the work of another.
        static int n = 0;
        const QString tag = QStringLiteral("refused%1").arg(++n);
        const QString dbFolder = folder == "server" ? serverFolder(tag) : m_dir.path() + "/" + tag;
        extra.replaceInStrings("{account}", m_account);
        // Read before the run and compared after it. In the "existing account" row the attach with
        // this password also shows that the server still has the old one.
        const std::optional<QString> stored = secrets::read(secrets::Entry::DatabasePassword);
        const Run r = init(dbFolder, programDir(tag), extra);
        QCOMPARE(r.status, 1);
        QVERIFY2(r.out.contains(reason), qPrintable(r.out));
        QVERIFY(!QFile::exists(programDir(tag) + "/Ayarlar/Db_Ayar.ini"));
        QCOMPARE(secrets::read(secrets::Entry::DatabasePassword), stored);
        QVERIFY(attaches(*stored));
        if (folder == "server") {
            try {
                // Here the exception is the good outcome: FIRMA.FDB is looked for through the
                // server, and being able to open it means that the refused init had already made
                // it.
                attach(dbFolder + "/FIRMA.FDB", admin());
                QFAIL("a refused init left FIRMA.FDB behind");
            } catch (const fb::Error &) {
            }
        }
    }
};

} // namespace

// The login and trip windows are widgets, so this test needs the full QApplication that QTEST_MAIN
// makes.
QTEST_MAIN(TestDbAccount)
#include "dbaccount_test.moc"
