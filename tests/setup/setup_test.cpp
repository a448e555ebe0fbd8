/*
 * Tests the making, upgrading and filling of installations, both through the setup library and
 * through the command-line tool. Most slots build an installation in a temporary folder, act on
 * it, and then read the files and databases back with plain SQL. Refusals and failures are checked
 * by comparing the folder's contents before and after. The generator of demo trips is also run by
 * itself, where a fixed seed and a fixed day make its output repeatable. One slot needs a Firebird
 * server and is skipped without one.
 */
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <set>

#include "data/passwords.h"
#include "data/settings.h"
#include "setup/setup.h"
#include "setup/trips.h"
#include "support/setuptool.h"
#include "support/tempinstallation.h"

using testsupport::TempInstallation;
using testsupport::queryValue;

namespace {

// A missing or unreadable file gives an empty result, the same as an empty file, so callers that
// care about existence check it separately.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// True only if every byte was written. An existing file is emptied first.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Every file and folder under `root`, relative to it.
QStringList tree(const QString &root)
{
    QStringList out;
    // Hidden entries are included so that a leftover dot file shows up as well.
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(root).relativeFilePath(it.next());
    // The iterator promises no order, and two listings are comparable only once sorted.
    out.sort();
    return out;
}

// Two calls with the same root name the same two folders, which initRefusesExistingInstallation
// uses to ask for an installation twice.
setup::InitOptions options(const QString &root)
{
    setup::InitOptions o;
    o.dbFolder = root + "/db";
    o.programDir = root + "/program";
    o.companyCode = "ACME";
    o.userName = "yönetici";
    o.password = "parola";
    return o;
}

} // namespace

class SetupTest : public QObject
{
    Q_OBJECT
private slots:
    void initMakesFilesRowsAndSettings()
    {
        TempInstallation inst;
        QVERIFY2(inst.isValid(), qPrintable(inst.errorString()));
        const setup::Installation &i = inst.installation();
        QVERIFY(QFile::exists(i.companyDatabase));
        QVERIFY(QFile::exists(i.templateDatabase));
        QCOMPARE(i.templateDatabase, inst.dbFolder() + "/Bos_Data/DATA.FDB");
        // Year, hour, minute and second, without month or day, for example 2024_09_05_07.
        QVERIFY2(QRegularExpression("^\\d{4}_\\d{2}_\\d{2}_\\d{2}$").match(i.dataName).hasMatch(),
                 qPrintable(i.dataName));
        QCOMPARE(i.dataDatabase, inst.dbFolder() + "/" + i.dataName + ".FDB");

        // The whole file is compared byte for byte: the lines end in CR LF, and no user line is
        // written for an installation without a database account of its own.
        QCOMPARE(readAll(inst.programDir() + "/Ayarlar/Db_Ayar.ini"),
                 "[DB_YOL]\r\nVeri Tabani Yol=" + QFile::encodeName(inst.dbFolder()) + "\r\n");
        QCOMPARE(settings::databaseFolder(), inst.dbFolder());

        auto company = inst.openCompany();
        QCOMPARE(queryValue(company.get(), "select count(*) from firma_tanim").toInt(), 1);
        QCOMPARE(queryValue(company.get(), "select firma_kodu || '|' || data_yol || '|' || id "
                                           "from firma_tanim")
                     .toString(),
                 "DEMO|" + i.dataName + "|" + QString::number(i.companyId));
        QCOMPARE(queryValue(company.get(), "select kullanici_adi || '|' || ekle || sil || degistir "
                                           "|| incele || yonetici || '|' || id from kullanici")
                     .toString(),
                 "admin|TrueTrueTrueTrueTrue|" + QString::number(i.userId));
        // Users and companies draw keys from one generator.
        QVERIFY(i.companyId != i.userId);
        // A step of 0 reads the generator without moving it. It must stand at the last key drawn,
        // so ids 1 and 2 leave it at 2.
        QCOMPARE(queryValue(company.get(), "select gen_id(gen_firma_tanim_id, 0) from rdb$database")
                     .toInt(),
                 std::max(i.companyId, i.userId));
        // The stored text is a hash, so it is checked with verify() and not compared. The wrong
        // password shows that verify() does not accept everything.
        const QString sifre = queryValue(company.get(), "select sifre from kullanici").toString();
        QVERIFY(passwords::isHashed(sifre));
        QVERIFY(passwords::verify(TempInstallation::password, sifre));
        QVERIFY(!passwords::verify("yanlış", sifre));

        // The company's data database is a working copy of the template.
        auto data = inst.openData();
        QCOMPARE(queryValue(data.get(), "select count(*) from sefer").toInt(), 0);
        // Firebird keeps unquoted names in capitals in its system tables, so the name must be
        // asked for in capitals.
        QCOMPARE(queryValue(data.get(), "select count(*) from rdb$procedures "
                                        "where rdb$procedure_name = 'SP_ICMAL'")
                     .toInt(),
                 1);

        // The template, and so every company's data database copied from it, starts with two
        // decimal places for money and quantities.
        fb::Connection templ;
        templ.setCredentials(inst.credentials());
        templ.open(i.templateDatabase);
        // One text covers three facts: 1|2|2 means exactly one row, two decimals for money and two
        // for quantities.
        for (fb::Connection *db : {data.get(), &templ})
            QCOMPARE(queryValue(db, "select count(*) || '|' || min(para_ondalik) || '|' || "
                                    "min(miktar_ondalik) from tanimlar")
                         .toString(),
                     QStringLiteral("1|2|2"));
        templ.close();
    }

    void initRefusesExistingInstallation_data()
    {
        // Each row shares one folder with the first installation and takes a new one for the
        // other, so each folder must be enough by itself to cause the refusal.
        QTest::addColumn<bool>("sameDbFolder");
        QTest::addColumn<bool>("sameProgramDir");
        QTest::newRow("database folder installed") << true << false;
        QTest::newRow("program folder installed") << false << true;
    }
    void initRefusesExistingInstallation()
    {
        QFETCH(bool, sameDbFolder);
        QFETCH(bool, sameProgramDir);
        QTemporaryDir tmp;
        setup::InitOptions first = options(tmp.path());
        setup::init(first);
        // Taken after the first init. As the comparison covers the whole temporary folder, it also
        // catches a db2 or program2 that the refused init made and left.
        const QStringList before = tree(tmp.path());
        const QByteArray company = readAll(first.dbFolder + "/FIRMA.FDB");

        setup::InitOptions second = options(tmp.path());
        if (!sameDbFolder)
            second.dbFolder = tmp.path() + "/db2";
        if (!sameProgramDir)
            second.programDir = tmp.path() + "/program2";
        try {
            setup::init(second);
            QFAIL("init accepted an existing installation");
        } catch (const setup::Error &e) {
            QVERIFY2(e.reason().contains("already"), qPrintable(e.message()));
        }
        QCOMPARE(tree(tmp.path()), before);
        // The tree compares names only, so the contents of the company database are compared here.
        QCOMPARE(readAll(first.dbFolder + "/FIRMA.FDB"), company);
    }

    void failedInitLeavesNothingBehind_data()
    {
        // Two ways to fail: a program folder that cannot be made, and a schema folder that lacks
        // the data schema.
        QTest::addColumn<QString>("failure");
        QTest::newRow("program folder is a file") << "program";
        QTest::newRow("data schema missing") << "schema";
    }
    void failedInitLeavesNothingBehind()
    {
        QFETCH(QString, failure);
        QTemporaryDir tmp;
        // A file that init did not make and must not remove while it clears up after itself.
        QVERIFY(writeFile(tmp.path() + "/foreign.txt", "keep"));
        setup::InitOptions o = options(tmp.path());
        // None of these three levels exists yet. The final comparison allows only foreign.txt, so
        // new and new/deep must go as well as db itself.
        o.dbFolder = tmp.path() + "/new/deep/db";
        QTemporaryDir schema;
        const QByteArray savedSchemaDir = qgetenv("KALVORA_SCHEMA_DIR");
        if (failure == "program") {
            // A file already has this name, so no folder can be made there.
            o.programDir = tmp.path() + "/foreign.txt";
        } else {
            // Only the company schema is copied, so the data schema is the one that cannot be
            // found. schemaDir() is called before the variable changes and still names the real
            // folder.
            QVERIFY(QFile::copy(setup::schemaDir() + "/company.sql", schema.path() + "/company.sql"));
            qputenv("KALVORA_SCHEMA_DIR", schema.path().toLocal8Bit());
        }
        bool failed = false;
        try {
            setup::init(o);
        } catch (const setup::Error &) {
            failed = true;
        }
        // Put back before the checks, because a failed QVERIFY leaves the function at once and
        // later tests would then look for their schema in the temporary folder.
        qputenv("KALVORA_SCHEMA_DIR", savedSchemaDir);
        QVERIFY(failed);
        QCOMPARE(tree(tmp.path()), QStringList{"foreign.txt"});
        QCOMPARE(readAll(tmp.path() + "/foreign.txt"), QByteArray("keep"));
    }

    void dataDatabaseNameAdvancesPastTakenNames_data()
    {
        QTest::addColumn<QDateTime>("when");
        QTest::addColumn<QStringList>("taken");
        QTest::addColumn<QString>("expected");
        // The name holds year, hour, minute and second, so 1 March 2024 at 09:05:07 gives
        // 2024_09_05_07. Another day of that year at the same time gives the same name, which is
        // why taken names have to be expected.
        const QDateTime t(QDate(2024, 3, 1), QTime(9, 5, 7));
        QTest::newRow("free") << t << QStringList{} << "2024_09_05_07";
        QTest::newRow("taken") << t << QStringList{"2024_09_05_07"} << "2024_09_05_08";
        QTest::newRow("two taken") << t << QStringList{"2024_09_05_07", "2024_09_05_08"}
                                   << "2024_09_05_09";
        // One second after 23:59:59 on 31 December the time starts again at zero and the year
        // moves on with it, so the step is made on the whole date and time and not on the digits
        // of the name.
        QTest::newRow("into the next year")
            << QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59)) << QStringList{"2024_23_59_59"}
            << "2025_00_00_00";
    }
    void dataDatabaseNameAdvancesPastTakenNames()
    {
        QFETCH(QDateTime, when);
        QFETCH(QStringList, taken);
        QFETCH(QString, expected);
        // The caller decides what counts as taken; here that is a plain list, so no files are
        // needed.
        QCOMPARE(setup::dataDatabaseName(when, [&](const QString &n) { return taken.contains(n); }),
                 expected);
    }

    // An existing file of that name, in any case of extension, is never overwritten.
    void initNeverOverwritesADataDatabase()
    {
        QTemporaryDir tmp;
        setup::InitOptions o = options(tmp.path());
        // A fixed moment makes the first candidate predictable: 2024_09_05_07.
        o.now = QDateTime(QDate(2024, 3, 1), QTime(9, 5, 7));
        QVERIFY(QDir().mkpath(o.dbFolder));
        QVERIFY(writeFile(o.dbFolder + "/2024_09_05_07.FDB", "old one"));
        QVERIFY(writeFile(o.dbFolder + "/2024_09_05_08.fdb", "old two"));
        // The names ending in 07 and 08 are both taken, the second by a file with a small-letter
        // extension, so the search must go on to 09.
        const setup::Installation inst = setup::init(o);
        QCOMPARE(inst.dataName, QString("2024_09_05_09"));
        QCOMPARE(readAll(o.dbFolder + "/2024_09_05_07.FDB"), QByteArray("old one"));
        QCOMPARE(readAll(o.dbFolder + "/2024_09_05_08.fdb"), QByteArray("old two"));
        QVERIFY(QFile::exists(o.dbFolder + "/2024_09_05_09.FDB"));
    }

    void upgradeWidensOldPasswordsAndIsIdempotent()
    {
        QTemporaryDir tmp;
        const QString folder = tmp.path();
        {
            fb::Connection c;
            // An old company database is built by hand. Its sifre column holds only 20 characters,
            // too few for a hash, and its data_yol names the data file without an extension.
            c.create(folder + "/FIRMA.FDB");
            c.runScript("create table firma_tanim (id integer not null primary key, "
                        "firma_kodu varchar(20), data_yol varchar(100));"
                        "create generator gen_firma_tanim_id;"
                        "create table kullanici (id integer not null primary key, "
                        "kullanici_adi varchar(50), sifre varchar(20) character set none, "
                        "yonetici varchar(5));"
                        "commit;"
                        "insert into firma_tanim values (1, 'ESKI', 'ESKI_VERI');"
                        "insert into kullanici values (2, 'ali', 'abc', 'True');"
                        "commit;");
            c.close();
            // An old data database, its extension in another case: text in charset NONE,
            // the date indexed under an old name, no other indexes or procedures.
            c.create(folder + "/ESKI_VERI.Fdb");
            // This table is all the old data database has: there are no lookup tables, no tanimlar
            // and no procedures, so the upgrade has to cope with their absence.
            c.runScript("create table sefer (id integer not null primary key, tarih date, "
                        "saat time, evrakno varchar(50) character set none, "
                        "semt varchar(100) character set none, "
                        "mahalle varchar(100) character set none, "
                        "cadde varchar(100) character set none, "
                        "sokak varchar(100) character set none, "
                        "cinsi varchar(100) character set none, "
                        "serino varchar(50) character set none, "
                        "plaka varchar(20) character set none, tonaj numeric(18,4), "
                        "plent varchar(100) character set none, "
                        "ekip_basi varchar(100) character set none, "
                        "sevk varchar(50) character set none, "
                        "gece_gunduz varchar(1) character set none, prim numeric(18,2));"
                        "create index sefer_idx1 on sefer (tarih);"
                        "commit;");
            c.close();
        }
        // The second round meets databases that are already upgraded and must succeed with the
        // same list. The folder is passed with a slash at its end, yet the paths come back with a
        // single one, and the data file appears under its real name, ending in .Fdb.
        for (int run = 0; run < 2; ++run) {
            const QStringList done = setup::upgrade(folder + "/", {});
            QCOMPARE(done, (QStringList{folder + "/FIRMA.FDB", folder + "/ESKI_VERI.Fdb"}));
        }
        fb::Connection company;
        company.open(folder + "/FIRMA.FDB");
        // A column's length is kept with its field definition, so the query goes from the table's
        // column through rdb$field_source to rdb$fields.
        QCOMPARE(queryValue(&company, "select f.rdb$character_length from rdb$relation_fields rf "
                                      "join rdb$fields f on f.rdb$field_name = rf.rdb$field_source "
                                      "where rf.rdb$relation_name = 'KULLANICI' "
                                      "and rf.rdb$field_name = 'SIFRE'")
                     .toInt(),
                 255);
        // The upgrade widens the column but leaves the old plain value as it was.
        QCOMPARE(queryValue(&company, "select sifre from kullanici").toString(), QString("abc"));
        // A hash now fits.
        company.executeImmediate("update kullanici set sifre = '" + passwords::hash("x") + "'");
        company.close();

        fb::Connection data;
        data.open(folder + "/ESKI_VERI.Fdb");
        // Every lookup column gets its index; the date keeps its old one and no second.
        QCOMPARE(queryValue(&data, "select count(*) from rdb$indices where rdb$relation_name = "
                                   "'SEFER' and rdb$index_name starting with 'IX_SEFER_'")
                     .toInt(),
                 8);
        // One segment in the whole database means that sefer_idx1 is still the only index on the
        // date: the upgrade looks at which column is indexed, not at the index's name.
        QCOMPARE(queryValue(&data, "select count(*) from rdb$index_segments "
                                   "where rdb$field_name = 'TARIH'")
                     .toInt(),
                 1);
        QCOMPARE(queryValue(&data, "select count(*) from rdb$procedures "
                                   "where rdb$procedure_name starting with 'SP_'")
                     .toInt(),
                 4);
        // The reports read the old texts, with no lookup tables to size them by.
        data.executeImmediate("insert into sefer (id, tarih, ekip_basi, semt, cinsi, sevk, prim) "
                              "values (1, '2020-01-01', 'Ali', 'Moda', 'Kum', 'A', 5)");
        // The inserted row has no mahalle, cadde or sokak, and the address still comes out as
        // plain Moda: empty parts neither leave separators nor turn the whole text into null. The
        // prim of 5 shows its two decimals as 5.00, and a null end date leaves the range open.
        QCOMPARE(queryValue(&data, "select formen || '|' || adres || '|' || sevk || '|' || prim "
                                   "from sp_icmal('2020-01-01', null)")
                     .toString(),
                 QString("Ali|Moda|A|5.00"));
        QCOMPARE(queryValue(&data, "select count(*) from sp_faaliyet('2020-01-01', '2020-01-01')").toInt(), 1);
        data.close();

        // A company whose data database is gone is named; the rest is still upgraded.
        company.open(folder + "/FIRMA.FDB");
        // Both runs above have succeeded by now, so the new row, whose data file does not exist,
        // is the only reason for the next one to fail.
        company.executeImmediate("insert into firma_tanim values (3, 'YOK', 'KAYIP')");
        company.close();
        try {
            setup::upgrade(folder, {});
            QFAIL("upgrade ignored a missing data database");
        } catch (const setup::Error &e) {
            // The error's step carries the file that was looked for: the name from the row with
            // the extension added.
            QVERIFY2(e.step().contains("KAYIP.FDB"), qPrintable(e.message()));
        }
    }

    void demoFillsLookupsAndPlausibleTrips()
    {
        TempInstallation inst;
        QVERIFY2(inst.isValid(), qPrintable(inst.errorString()));
        // Amount, seed and day are fixed, because the checks below use the count of 400 and the
        // dates around 15 June 2024 as literals.
        setup::DemoOptions o;
        o.trips = 400;
        o.seed = 7;
        o.today = QDate(2024, 6, 15);
        setup::demo(inst.dbFolder(), TempInstallation::companyCode, o, {});

        auto data = inst.openData();
        auto count = [&](const QString &sql) { return queryValue(data.get(), sql).toInt(); };
        const QStringList tables = {"semt", "mahalle", "cadde", "sokak",
                                    "cinsi", "plaka", "plent", "formen"};
        std::map<QString, int> lookupRows;
        // Each lookup table has a column of its own name, so one placeholder can fill both places.
        // As many distinct values as rows means that no value occurs twice.
        for (const QString &t : tables) {
            lookupRows[t] = count("select count(*) from " + t);
            QVERIFY2(lookupRows[t] >= 12, qPrintable(t));
            QCOMPARE(count(QString("select count(distinct %1) from %1").arg(t)), lookupRows[t]);
        }
        for (const char *kind : {"Hazır Beton", "Kum", "Çakıl", "Mıcır"})
            QCOMPARE(count(QString("select count(*) from cinsi where cinsi = '%1'").arg(kind)), 1);
        // Counts the plates that do not fit, so 0 is the good result. A plate such as 34 AB 123
        // fits: two digits, one to three letters, two to four digits.
        QCOMPARE(count("select count(*) from plaka where plaka not similar to "
                       "'[0-9]{2} [A-Z]{1,3} [0-9]{2,4}'"),
                 0);

        QCOMPARE(count("select count(*) from sefer"), 400);
        // The window is two years long, without its first day and with today: 16 June 2022 to 15
        // June 2024. It touches three calendar years, which the next check expects to see.
        QCOMPARE(count("select count(*) from sefer where tarih <= date '2022-06-15' "
                       "or tarih > date '2024-06-15' or tarih is null or saat is null"),
                 0);
        // Spread out, not piled on one day.
        QVERIFY(count("select count(distinct extract(year from tarih)) from sefer") >= 3);
        // Counts trips that break a rule. Multiplying and cutting off tests the step of a number:
        // a prim of 12.50 doubles to 25 and passes, while 12.25 doubles to 24.5 and would be
        // counted.
        QCOMPARE(count("select count(*) from sefer where tonaj < 5 or tonaj > 40 "
                       "or tonaj * 100 <> trunc(tonaj * 100) or prim <= 0 or prim > 1500 "
                       "or prim * 2 <> trunc(prim * 2) "
                       "or gece_gunduz not in ('1', '2') or coalesce(evrakno, '') = '' "
                       "or coalesce(serino, '') = '' or sevk is null"),
                 0);
        // Pairs a column of the trips with the lookup table that must hold its values. The names
        // differ only for ekip_basi, which comes from formen.
        const std::pair<const char *, const char *> columns[] = {
            {"semt", "semt"},   {"mahalle", "mahalle"}, {"cadde", "cadde"}, {"sokak", "sokak"},
            {"cinsi", "cinsi"}, {"plaka", "plaka"},     {"plent", "plent"}, {"ekip_basi", "formen"}};
        for (const auto &[column, table] : columns)
            QCOMPARE(count(QString("select count(*) from sefer s where not exists "
                                   "(select 1 from %2 l where l.%2 = s.%1)")
                               .arg(column, table)),
                     0);

        // Forced writes, off for the load, are on again.
        QCOMPARE(count("select mon$forced_writes from mon$database"), 1);

        // A second run adds trips but no lookup value twice.
        setup::demo(inst.dbFolder(), TempInstallation::companyCode, 50, {});
        // 400 trips and 50 more. Counting distinct ids shows that the second run went on with new
        // keys.
        QCOMPARE(count("select count(distinct id) from sefer"), 450);
        for (const QString &t : tables)
            QCOMPARE(count("select count(*) from " + t), lookupRows[t]);
    }

    void demoRefusesUnknownCompany()
    {
        TempInstallation inst;
        QVERIFY2(inst.isValid(), qPrintable(inst.errorString()));
        // The installation has one company only, under another code, so this one cannot be found.
        QVERIFY_THROWS_EXCEPTION(setup::Error, setup::demo(inst.dbFolder(), "YOK", 10, {}));
    }

    // The bus address is replaced for the whole test process, so a slot placed after this one
    // finds no secret store either.
    void databasePasswordNeedsAStore()
    {
        // No bus: the store fails at once, as on a machine without a keyring.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent");
        try {
            setup::storeDatabasePassword("parola");
            QFAIL("stored a password without a secret store");
        } catch (const setup::Error &e) {
            QCOMPARE(e.step(), QString("secret store"));
        }
    }

    void tripGeneratorIsDeterministic()
    {
        // The day is fixed as well as the seed, since the dates of the trips are counted back from
        // it.
        const QDate today(2024, 6, 15);
        // Each call makes a new generator, so no state passes from one list to the next.
        auto trips = [&](quint64 seed) {
            setup::TripGenerator g(setup::demoLookups(), seed, today);
            QStringList out;
            for (int i = 0; i < 50; ++i) {
                const setup::Trip t = g.next();
                out << QStringList{t.tarih.toString(Qt::ISODate), t.saat.toString(), t.evrakno,
                                   t.semt, t.cinsi, t.serino, t.plaka,
                                   QString::number(t.tonajCents), QString::number(t.primCents),
                                   t.ekipBasi, t.geceGunduz}
                           .join('|');
            }
            return out;
        };
        QCOMPARE(trips(3), trips(3));
        // Without this check a generator that ignored its seed would pass.
        QVERIFY(trips(3) != trips(4));
    }

    // Reports have shape only if the demo company looks like one: sites whose address is one
    // real place, a few hundred of them, work that follows the seasons and the week.
    void demoTripsHaveACompanysShape()
    {
        const QDate today(2024, 6, 15);
        setup::TripGenerator g(setup::demoLookups(), 1, today);
        const setup::Lookups &l = setup::demoLookups();
        QHash<QDate, int> perDay;
        QSet<QString> addresses, foremen;
        QHash<QString, QSet<QString>> kindsAt;
        // 60000 trips over 731 days are about 82 a day, enough for the averages below to show the
        // pattern and not chance.
        for (int i = 0; i < 60000; ++i) {
            const setup::Trip t = g.next();
            QVERIFY2(t.tarih > today.addYears(-2) && t.tarih <= today, qPrintable(t.tarih.toString()));
            // The neighbourhood must be one of those listed for its own district; two valid names
            // that do not belong together fail.
            QVERIFY2(l.neighbourhoods.value(t.semt).contains(t.mahalle), qPrintable(t.semt + " " + t.mahalle));
            // Hundredths as whole numbers: 500 to 4000 is 5.00 to 40.00, the range that
            // demoFillsLookupsAndPlausibleTrips checks in the database. In the same way, a prim
            // divisible by 50 is a multiple of 0.50.
            QVERIFY(t.tonajCents >= 500 && t.tonajCents <= 4000);
            QVERIFY(t.primCents > 0 && t.primCents % 50 == 0);
            QVERIFY(t.geceGunduz == "1" || t.geceGunduz == "2");
            // All four parts make the address, so streets of one name in two neighbourhoods stay
            // two sites.
            const QString address = QStringList{t.semt, t.mahalle, t.cadde, t.sokak}.join('|');
            addresses.insert(address);
            kindsAt[address].insert(t.cinsi);
            foremen.insert(t.ekipBasi);
            ++perDay[t.tarih];
        }
        QVERIFY2(addresses.size() >= 100 && addresses.size() <= 400, qPrintable(QString::number(addresses.size())));
        QVERIFY(foremen.size() >= 30);
        // A site orders a few kinds of load, not every kind there is.
        int fewKinds = 0;
        // The comparison adds 1 or 0, so this counts the addresses with at most four kinds of
        // load.
        for (const auto &kinds : std::as_const(kindsAt))
            fewKinds += kinds.size() <= 4;
        // Not every site has to keep to it: of 200 addresses, 190 are enough.
        QVERIFY(fewKinds >= addresses.size() * 95 / 100);

        // Trips per day by weekday and by season, public holidays left out.
        double weekday[8] = {}, days[8] = {}, summer = 0, summerDays = 0, winter = 0, winterDays = 0;
        // Walks the calendar and not the days found in perDay, so a day without trips still counts
        // as a day. value() gives 0 for it, and the average falls as it should.
        for (QDate d = today.addYears(-2).addDays(1); d <= today; d = d.addDays(1)) {
            if ((d.month() == 1 && d.day() == 1) || (d.month() == 5 && d.day() == 1))
                continue;
            // dayOfWeek() runs from 1 for Monday to 7 for Sunday, so the arrays have eight places
            // and the first stays unused.
            weekday[d.dayOfWeek()] += perDay.value(d);
            days[d.dayOfWeek()] += 1;
            // The seasons are compared on Monday to Friday only, so that weekends, which have less
            // work anyway, do not blur the difference.
            if (d.dayOfWeek() <= 5 && d.month() >= 6 && d.month() <= 8)
                summer += perDay.value(d), summerDays += 1;
            if (d.dayOfWeek() <= 5 && (d.month() == 12 || d.month() <= 2))
                winter += perDay.value(d), winterDays += 1;
        }
        // All trips of the five weekdays divided by all their days, so a weekday that lost a
        // holiday does not weigh more than the others.
        const double workday = (weekday[1] + weekday[2] + weekday[3] + weekday[4] + weekday[5])
                               / (days[1] + days[2] + days[3] + days[4] + days[5]);
        // If a workday has 100 trips on average, a Saturday must have fewer than 70 and a Sunday
        // fewer than 25.
        QVERIFY(weekday[6] / days[6] < 0.7 * workday);
        QVERIFY(weekday[7] / days[7] < 0.25 * workday);
        // Both sides are averages per day, as the seasons differ in length: with 60 trips on a
        // winter day, a summer day needs more than 90.
        QVERIFY(summer / summerDays > 1.5 * winter / winterDays);
    }

    void serverInstallation()
    {
        if (!testsupport::serverAvailable())
            QSKIP("no Firebird server (KALVORA_TEST_FB_HOST, KALVORA_TEST_FB_PASSWORD)");
        TempInstallation inst(TempInstallation::Mode::Server);
        QVERIFY2(inst.isValid(), qPrintable(inst.errorString()));
        QVERIFY(setup::isServerPath(inst.dbFolder()));
        auto company = inst.openCompany();
        QCOMPARE(queryValue(company.get(), "select data_yol from firma_tanim").toString(),
                 inst.installation().dataName);
        // The same steps as on local files, but with the credentials passed to each call.
        setup::demo(inst.dbFolder(), TempInstallation::companyCode, 20, inst.credentials());
        auto data = inst.openData();
        QCOMPARE(queryValue(data.get(), "select count(*) from sefer").toInt(), 20);
        // The company database, the template and one data database. The folder built by hand in
        // upgradeWidensOldPasswordsAndIsIdempotent has no template, so the list there has two
        // entries.
        QCOMPARE(setup::upgrade(inst.dbFolder(), inst.credentials()).size(), 3);
    }

    void serverPaths_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("server");
        QTest::newRow("absolute") << "/var/db" << false;
        QTest::newRow("relative") << "veri/db" << false;
        QTest::newRow("drive letter") << "C:\\Veri" << false;
        QTest::newRow("host") << "localhost:/var/db" << true;
        QTest::newRow("host and port") << "sunucu/3051:/var/db" << true;
        QTest::newRow("address") << "192.168.1.5:C:\\Veri" << true;
    }
    void serverPaths()
    {
        QFETCH(QString, path);
        QFETCH(bool, server);
        QCOMPARE(setup::isServerPath(path), server);
    }

    // The tool itself: its exit status and one-line messages.
    void toolCommandLine_data()
    {
        // Each pattern is anchored at both ends and describes everything on standard error, so one
        // line too many fails as well. "^$" asks for silence; the errors have the form of program,
        // what was wrong, reason.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("stderrPattern");
        QTest::newRow("init") << QStringList{"init", "--company", "X", "--user", "U"}
                              << QByteArray("pw\n") << 0 << "^$";
        // Not refused, but told: the program turns Caps Lock on and compares names exactly.
        QTest::newRow("user name with small letters")
            << QStringList{"init", "--company", "X", "--user", "Demo"} << QByteArray("pw\n") << 0
            << "^kalvora-setup: warning: [^\n]*\"Demo\"[^\n]*Caps Lock[^\n]*\n$";
        QTest::newRow("empty password") << QStringList{"init", "--company", "X", "--user", "U"}
                                        << QByteArray("\n") << 1
                                        << "^kalvora-setup: password: [^\n]+\n$";
        QTest::newRow("missing option") << QStringList{"init", "--user", "U"} << QByteArray("pw\n")
                                        << 1 << "^kalvora-setup: --company: [^\n]+\n$";
        QTest::newRow("unknown command") << QStringList{"frobnicate"} << QByteArray() << 1
                                         << "^kalvora-setup: frobnicate: [^\n]+\n$";
        QTest::newRow("upgrade of nothing") << QStringList{"upgrade"} << QByteArray() << 1
                                            << "^kalvora-setup: [^\n]*FIRMA.FDB: [^\n]+\n$";
    }
    void toolCommandLine()
    {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, input);
        QFETCH(int, exitCode);
        QFETCH(QString, stderrPattern);
        QTemporaryDir tmp;
        // Added to every row, so the rows need not name folders, and an option missing from a row
        // is the only one missing.
        args << "--db-folder" << tmp.path() + "/db" << "--program-dir" << tmp.path() + "/program";
        const testsupport::ToolRun run = testsupport::runSetupTool(args, input);
        const QString err = run.err;
        QCOMPARE(run.status, exitCode);
        QVERIFY2(QRegularExpression(stderrPattern).match(err).hasMatch(), qPrintable(err));
        // The database must exist exactly when the tool reported success, so each refusal is also
        // checked for having made none.
        QCOMPARE(QFile::exists(tmp.path() + "/db/FIRMA.FDB"), exitCode == 0);
    }
};

// No windows are opened here, so a QCoreApplication is enough and the test runs without a display.
QTEST_GUILESS_MAIN(SetupTest)
#include "setup_test.moc"
