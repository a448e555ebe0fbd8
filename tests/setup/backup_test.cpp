// Backups of an installation and their restore, embedded and on the test server, down to a
// login into the restored company.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include "app/ana_form.h"
#include "app/giris.h"
#include "data/datamodules.h"
#include "data/dataset.h"
#include "data/settings.h"
#include "setup/backup.h"
#include "setup/setup.h"
#include "support/login.h"
#include "support/setuptool.h"
#include "support/tempinstallation.h"

using testsupport::TempInstallation;
using testsupport::queryValue;

namespace {

// What the trips and lookups hold, in one text: equal texts mean equal data.
QString digest(fb::Connection *c)
{
    // SQL's || gives null as soon as one operand is null, so the text needs at least one trip with
    // prim, semt, evrakno and tarih filled. On an empty sefer the sum would be null and the whole
    // digest an empty string. rdb$database holds a single row, which makes this one statement and
    // one result.
    return queryValue(c, "select (select count(*) || '|' || sum(prim) || '|' || max(semt) || '|' "
                         "|| min(evrakno) || '|' || max(tarih) from sefer) || '|' || "
                         "(select count(*) from plaka) || '|' || (select count(*) from cinsi) "
                         "from rdb$database")
        .toString();
}

QString dataName(const TempInstallation &inst)
{
    // Opens its own connection on each call, so it reads the name as committed at that moment; the
    // connection closes on return and doesn't block a later restore.
    auto company = inst.openCompany();
    return queryValue(company.get(), "select trim(data_yol) from firma_tanim").toString();
}

// The database files of a local folder, for "nothing else was made".
QStringList databases(const QString &folder)
{
    // Sorted by name, so a list taken before a step can be compared directly with one taken after
    // it.
    return QDir(folder).entryList({"*.FDB"}, QDir::Files, QDir::Name);
}

QStringList filesIn(const QString &folder)
{
    // Hidden files count too: a leftover working file whose name starts with a dot would otherwise
    // go unnoticed.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

QString localFolder(const TempInstallation &inst)
{
    // The folder as this process reads it through QDir; the calls into setup are given dbFolder()
    // instead.
    return inst.path() + "/db";
}

// Makes the data differ from a backup taken earlier: the trip count in the digest goes up by one.
void addTrip(fb::Connection *c)
{
    fb::Transaction t(c);
    fb::Statement(c, "insert into sefer (id, tarih, evrakno) "
                     "values (gen_id(gen_sefer_id, 1), current_date, 'SONRA')")
        .execute(&t);
    // Without the commit, connections opened later would not see the trip.
    t.commit();
}

} // namespace

// Each test builds its own temporary installation. The tests with a _data slot run once for each
// row that modes() adds, the others once. The forms and data modules are globals, so cleanup() has
// to clear them between runs.
class BackupTest : public QObject
{
    Q_OBJECT

private:
    // Builds the installation for the current data row and fills it with the given number of demo
    // trips. The result is null when the row's server isn't available, and the caller must then
    // skip before using it.
    std::unique_ptr<TempInstallation> installation(int trips)
    {
        auto inst = testsupport::rowInstallation();
        if (inst)
            setup::demo(inst->dbFolder(), TempInstallation::companyCode, trips, inst->credentials());
        return inst;
    }
    static void modes() { testsupport::addModeRows(); }

private slots:
    // Qt Test runs this after each test function and data row, also after a failed check, so one
    // test's login can't leak into the next. Deleting a null pointer does nothing, which covers
    // the tests that never log in. The main form goes before the data modules.
    void cleanup()
    {
        delete Frm_Ana_Form.data();
        delete Frm_DataModule;
        delete Frm_DataModule_Firma;
        settings::setProgramDir(QString());
    }

    // The company goes back to the backup's state in a new file; the file it used before
    // stays as it was, online, with the work done since the backup.
    void restoreSwitchesToANewFile_data() { modes(); }
    void restoreSwitchesToANewFile()
    {
        auto inst = installation(2000);
        if (!inst)
            QSKIP("no Firebird server (KALVORA_TEST_FB_HOST, KALVORA_TEST_FB_PASSWORD)");
        const QString backup = inst->path() + "/demo.fbk";
        QString before;
        {
            // The block closes this connection before the restore further down, which is refused
            // while a connection to the company's data is open.
            auto data = inst->openData();
            before = digest(data.get());
        }
        setup::backupCompany(inst->dbFolder(), TempInstallation::companyCode, backup,
                             inst->credentials());
        QVERIFY(QFileInfo(backup).size() > 0);
        {
            // Work done after the backup: from here on the current file holds 2001 trips and the
            // backup 2000.
            auto data = inst->openData();
            addTrip(data.get());
        }
        // Read before the restore, because the restore writes a new name into data_yol.
        const QString previousName = dataName(*inst);

        // The total starts at -1, so a progress callback that is never called can't pass the size
        // check below.
        qint64 last = 0, total = -1;
        const setup::RestoreResult r = setup::restoreCompany(
            inst->dbFolder(), TempInstallation::companyCode, backup, inst->credentials(),
            [&](qint64 done, qint64 t) { last = done, total = t; },
            QDateTime(QDate(2031, 5, 6), QTime(7, 8, 9)));
        // Progress is counted in bytes of the backup file, and the last report has to reach the
        // full size.
        QCOMPARE(total, QFileInfo(backup).size());
        QCOMPARE(last, total);
        // The name is built from the year and the time of day passed in: 6 May 2031, 07:08:09
        // gives 2031_07_08_09. Month and day don't appear in it.
        QCOMPARE(r.dataName, QString("2031_07_08_09"));
        QCOMPARE(dataName(*inst), r.dataName);
        QCOMPARE(r.previousDatabase, inst->dataDatabase());
        auto restored = inst->open(r.dataDatabase);
        QCOMPARE(digest(restored.get()), before);
        // Opening the old file shows it is still online; its digest differs because it also holds
        // the trip added after the backup.
        auto previous = inst->open(r.previousDatabase);
        QVERIFY(digest(previous.get()) != before);
        QCOMPARE(dataName(*inst) == previousName, false);
    }

    // Whoever works in the company keeps their work: the restore is refused before anything
    // changes, and the embedded engine's single-program rule is told as such.
    void restoreRefusedWhileInUse_data() { modes(); }
    void restoreRefusedWhileInUse()
    {
        auto inst = installation(10);
        if (!inst)
            QSKIP("no Firebird server (KALVORA_TEST_FB_HOST, KALVORA_TEST_FB_PASSWORD)");
        const QString backup = inst->path() + "/demo.fbk";
        setup::backupCompany(inst->dbFolder(), TempInstallation::companyCode, backup,
                             inst->credentials());
        // Taken after the backup, so a database file that appears later can only come from a
        // restore attempt.
        const QStringList files = databases(localFolder(*inst));
        {
            // Stays open to the end of the block, and so throughout the restore attempt.
            auto clerk = inst->openData();
            try {
                setup::restoreCompany(inst->dbFolder(), TempInstallation::companyCode, backup,
                                      inst->credentials());
                QFAIL("restored under a working clerk");
            } catch (const setup::Error &e) {
                QVERIFY2(e.reason().contains("someone is working"), qPrintable(e.message()));
            }
            // Asked over the clerk's own connection: the refusal must neither cut it off nor
            // change its 10 trips.
            QCOMPARE(queryValue(clerk.get(), "select count(*) from sefer").toInt(), 10);
        }
        QCOMPARE(databases(localFolder(*inst)), files);
        // installation().dataName is the name from before the restore attempt, so equality means
        // the company was not switched to another file.
        QCOMPARE(dataName(*inst), inst->installation().dataName);

        // Another program holding the embedded file: told what to do about it.
        if (inst->mode() == TempInstallation::Mode::Embedded) {
            QProcess other;
            other.start("isql-fb", {"-q", inst->dataDatabase()});
            QVERIFY(other.waitForStarted());
            other.write("select count(*) from sefer;\n");
            // A started process need not have opened the database yet. Output from the query
            // proves that it has, so the attempts below do meet a file in use.
            QTRY_VERIFY(other.bytesAvailable() > 0 || other.waitForReadyRead(100));
            // Backup and restore must both give the same explanation, since both need the file
            // that the other program holds.
            for (const bool restore : {false, true}) {
                try {
                    if (restore)
                        setup::restoreCompany(inst->dbFolder(), TempInstallation::companyCode,
                                              backup, inst->credentials());
                    else
                        setup::backupCompany(inst->dbFolder(), TempInstallation::companyCode,
                                             inst->path() + "/other.fbk", inst->credentials());
                    QFAIL("went through while another program had the database");
                } catch (const setup::Error &e) {
                    QVERIFY2(e.reason().contains("admits one program at a time"), qPrintable(e.message()));
                }
            }
            // End of input makes isql quit and let go of the database file.
            other.closeWriteChannel();
            QVERIFY(other.waitForFinished());
            QVERIFY(!QFile::exists(inst->path() + "/other.fbk"));
            QCOMPARE(databases(localFolder(*inst)), files);
        }
    }

    // A backup that fails or is stopped half-way leaves no file that looks like a backup,
    // and an older backup of the same name stays whole.
    void failedBackupLeavesNoFile_data() { modes(); }
    void failedBackupLeavesNoFile()
    {
        auto inst = installation(3000);
        if (!inst)
            QSKIP("no Firebird server (KALVORA_TEST_FB_HOST, KALVORA_TEST_FB_PASSWORD)");
        QTemporaryDir out;
        const QString file = out.path() + "/demo.fbk";
        // Unrelated to setup::Error, so catching it shows that an exception from the progress
        // callback leaves backupCompany unchanged.
        struct Stop {};
        qint64 seen = 0;
        // Throws at the first report above zero, when part of the backup has already been handled,
        // rather than before the work starts.
        QVERIFY_THROWS_EXCEPTION(Stop, setup::backupCompany(inst->dbFolder(), TempInstallation::companyCode,
                                                            file, inst->credentials(),
                                                            [&](qint64 done, qint64) {
                                                                seen = done;
                                                                if (done > 0)
                                                                    throw Stop();
                                                            }));
        QVERIFY(seen > 0);
        QCOMPARE(filesIn(out.path()), QStringList());

        // The same path again, this time to the end: the stopped run must not stand in the way of
        // a good one. This file is the older backup for the next step.
        setup::backupCompany(inst->dbFolder(), TempInstallation::companyCode, file, inst->credentials());
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray whole = f.readAll();
        f.close();
        // Large enough that half of it is still a sizeable piece of a backup and not just its
        // beginning.
        QVERIFY(whole.size() > 100000);
        // This callback throws at its first call, whatever the count. The finished backup under
        // the same name must then be the only file in the folder, byte for byte as before.
        QVERIFY_THROWS_EXCEPTION(Stop, setup::backupCompany(inst->dbFolder(), TempInstallation::companyCode,
                                                            file, inst->credentials(),
                                                            [](qint64, qint64) { throw Stop(); }));
        QCOMPARE(filesIn(out.path()), QStringList{"demo.fbk"});
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), whole);
        f.close();

        // A half file is refused by the restore, which then leaves everything as it was.
        const QString half = out.path() + "/half.fbk";
        QFile h(half);
        QVERIFY(h.open(QIODevice::WriteOnly));
        h.write(whole.left(whole.size() / 2));
        // Closing flushes the buffered bytes, so the restore reads the full half from disk.
        h.close();
        const QStringList files = databases(localFolder(*inst));
        QVERIFY_THROWS_EXCEPTION(setup::Error, setup::restoreCompany(inst->dbFolder(), TempInstallation::companyCode,
                                                                     half, inst->credentials()));
        QCOMPARE(databases(localFolder(*inst)), files);
        QCOMPARE(dataName(*inst), inst->installation().dataName);
        auto data = inst->openData();
        QCOMPARE(queryValue(data.get(), "select count(*) from sefer").toInt(), 3000);
    }

    // Everything lost but the backups: the company database and the company's data come
    // back, and the program logs in to them with every trip, lookup and user.
    void allBackedUpAndRestoredOpensInTheProgram()
    {
        TempInstallation inst;
        QVERIFY2(inst.isValid(), qPrintable(inst.errorString()));
        setup::demo(inst.dbFolder(), TempInstallation::companyCode, 500, inst.credentials());
        {
            // A second user, added after the demo data. Logging in with it later proves that the
            // users came back from the backup, and its password has a non-ASCII letter that must
            // survive the trip.
            auto company = inst.openCompany();
            fb::Transaction t(company.get());
            fb::Statement(company.get(), "insert into kullanici (id, kullanici_adi, sifre, yonetici) "
                                         "values (gen_id(gen_firma_tanim_id, 1), 'ikinci', "
                                         "'İkinci.1', 'False')")
                .execute(&t);
            t.commit();
        }
        QString before;
        int plates = 0;
        {
            auto data = inst.openData();
            before = digest(data.get());
            plates = queryValue(data.get(), "select count(*) from plaka").toInt();
        }
        // With no plates at all, the later comparison would pass without proving anything.
        QVERIFY(plates > 0);

        QTemporaryDir fresh;
        const QString backups = fresh.path() + "/yedek";
        const QList<setup::BackupItem> items = setup::backupAll(inst.dbFolder(), backups, inst.credentials());
        QCOMPARE(items.size(), 2);
        // backupAll reports a failure in the item concerned, so each of the two items, the company
        // database and the one company, has to be checked.
        for (const setup::BackupItem &item : items)
            QVERIFY2(item.error.isEmpty(), qPrintable(item.what + ": " + item.error));
        // The inner parentheses keep the comma in the braces from splitting the macro's arguments.
        QCOMPARE(filesIn(backups), (QStringList{"DEMO.fbk", "FIRMA.fbk"}));

        // Another computer: nothing but the backups.
        const QString db = fresh.path() + "/db";
        const QString program = fresh.path() + "/program";
        QVERIFY(QDir().mkpath(db) && QDir().mkpath(program + "/Ayarlar"));
        QFile ini(program + "/Ayarlar/Db_Ayar.ini");
        QVERIFY(ini.open(QIODevice::WriteOnly));
        // The program finds its database folder through this entry, so it must point to the new
        // folder and not to the first installation's.
        ini.write("[DB_YOL]\r\nVeri Tabani Yol=" + QFile::encodeName(db) + "\r\n");
        ini.close();
        // The company database has to come first: restoring a company records the new data name in
        // its firma_tanim table.
        QCOMPARE(setup::restoreCompanyDatabase(db, backups + "/FIRMA.fbk", {}), db + "/FIRMA.FDB");
        try {
            // A second restore to the same place must be refused, or it would overwrite the
            // companies and users already there.
            setup::restoreCompanyDatabase(db, backups + "/FIRMA.fbk", {});
            QFAIL("a company database was replaced");
        } catch (const setup::Error &e) {
            QVERIFY2(e.reason().contains("already exists"), qPrintable(e.message()));
        }
        const setup::RestoreResult r = setup::restoreCompany(db, TempInstallation::companyCode,
                                                             backups + "/DEMO.fbk", {});
        // The new folder never held a data file for this company, so there is no previous one to
        // report.
        QCOMPARE(r.previousDatabase, QString());

        // Set before the login form is made, so that the login works with the new folder's
        // Db_Ayar.ini.
        settings::setProgramDir(program);
        TFrm_Giris giris;
        giris.show();
        testsupport::fillLogin(&giris, TempInstallation::companyCode, "ikinci", "İkinci.1", false);
        // click() runs the connected slots before it returns, so the main form can be checked
        // straight away.
        giris.findChild<QPushButton *>("cxButton1")->click();
        QVERIFY(Frm_Ana_Form);
        // The program must be connected to the very file the restore made, not to the original
        // installation's data.
        QCOMPARE(Frm_DataModule->IBDatabase->fileName(), r.dataDatabase);
        Dataset *trips = Frm_DataModule->Tbl_Sefer;
        trips->open();
        // Fetches the remaining rows first, so that the row count covers the whole table.
        trips->fetchAll();
        QCOMPARE(trips->rowCount(), 500);
        Frm_DataModule->Tbl_Plaka->open();
        Frm_DataModule->Tbl_Plaka->fetchAll();
        QCOMPARE(Frm_DataModule->Tbl_Plaka->rowCount(), plates);
        // Read through the program's own connection, and equal to the digest taken before the
        // backup.
        QCOMPARE(digest(Frm_DataModule->IBDatabase), before);
    }

    // The tool: the database folder comes from the installation's Db_Ayar.ini, every failure
    // is one line, and a backup can be restored.
    void toolBacksUpAndRestores()
    {
        TempInstallation inst;
        QVERIFY2(inst.isValid(), qPrintable(inst.errorString()));
        setup::demo(inst.dbFolder(), TempInstallation::companyCode, 50, inst.credentials());
        // Adds --program-dir to each call, so the arguments below never name the database folder.
        // Returns the exit status and, if asked, hands over the error text, replacing that of the
        // call before.
        auto tool = [&](const QStringList &args, QString *err = nullptr) {
            const testsupport::ToolRun run =
                testsupport::runSetupTool(args + QStringList{"--program-dir", inst.programDir()});
            if (err)
                *err = run.err;
            return run.status;
        };
        const QString file = inst.path() + "/yedek/demo.fbk";
        QString err;
        QCOMPARE(tool({"backup", "--company", "DEMO", "--to", file}, &err), 0);
        QVERIFY2(QFileInfo(file).size() > 0, qPrintable(err));
        QCOMPARE(tool({"backup", "--company", "YOK", "--to", inst.path() + "/yok.fbk"}, &err), 1);
        // [^\n]+ leaves the place that was searched open but holds the message to a single line.
        QVERIFY2(QRegularExpression("^kalvora-setup: company YOK: not found in [^\n]+\n$").match(err).hasMatch(),
                 qPrintable(err));
        QVERIFY(!QFile::exists(inst.path() + "/yok.fbk"));
        QCOMPARE(tool({"backup", "--company", "DEMO"}, &err), 1);
        QCOMPARE(err, QString("kalvora-setup: --to: missing (see --help)\n"));
        // Kept in a variable so that a failure can show the status together with the tool's own
        // message.
        const int restored = tool({"restore", "--company", "DEMO", "--from", file}, &err);
        QVERIFY2(restored == 0, qPrintable(QString("status %1: %2").arg(restored).arg(err)));
        // The name is read again after the restore, so the path leads to the new file, which must
        // hold the 50 trips of the backup.
        auto data = inst.open(setup::dataDatabaseFile(inst.dbFolder(), dataName(inst)));
        QCOMPARE(queryValue(data.get(), "select count(*) from sefer").toInt(), 50);
        QVERIFY(dataName(inst) != inst.installation().dataName);
    }
};

// The login test shows real widgets and needs a QApplication, which this macro creates when the
// build uses Qt Widgets.
QTEST_MAIN(BackupTest)
#include "backup_test.moc"
