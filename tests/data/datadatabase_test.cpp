// A company's data database made from the installation's template: locally by a copy that
// never shows a half-written file under its name, on a server by the server's own backup and
// restore.

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTest>

#include <optional>

#include "data/datadatabase.h"
#include "data/services.h"
#include "support/filesizelimit.h"
#include "support/tempinstallation.h"

using testsupport::queryValue;
using testsupport::TempInstallation;

namespace {

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

const QDateTime when(QDate(2024, 3, 14), QTime(9, 5, 7));

// What a data database holds, in one line per kind, for comparing a copy with its template.
QString contents(fb::Connection *c)
{
    QStringList out;
    for (const char *sql :
         {"select list(trim(rdb$relation_name), ',') from (select rdb$relation_name from rdb$relations "
          "where rdb$system_flag = 0 order by 1)",
          "select list(trim(rdb$procedure_name), ',') from (select rdb$procedure_name from "
          "rdb$procedures order by 1)",
          "select list(trim(rdb$generator_name), ',') from (select rdb$generator_name from rdb$generators "
          "where rdb$system_flag = 0 order by 1)",
          "select list(cinsi, ',') from (select cinsi from cinsi order by id)",
          "select gen_id(gen_cinsi_id, 0) from rdb$database"})
        out << queryValue(c, QString::fromLatin1(sql)).toString();
    return out.join(QLatin1Char('\n'));
}

// Files of the folder besides the installation's own, hidden ones included.
QStringList strayFiles(const QString &folder, const QStringList &expected)
{
    QStringList found = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString &e : expected)
        found.removeAll(e);
    return found;
}

} // namespace

class DataDatabaseTest : public QObject
{
    Q_OBJECT

private slots:
    // Every name already in use, by a file in any case of its extension or by a company that
    // names it, is passed over; the copy is the template byte for byte.
    void localCopyTakesTheNextFreeName()
    {
        TempInstallation inst;
        QVERIFY2(inst.isValid(), qPrintable(inst.errorString()));
        const QString folder = inst.dbFolder();
        QFile other(folder + "/2024_09_05_08.fdb");
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.write("someone else's");
        other.close();

        const QString name = database::createDataDatabase(
            folder, when, [](const QString &n) { return n == QLatin1String("2024_09_05_07"); },
            inst.credentials());
        QCOMPARE(name, QStringLiteral("2024_09_05_09"));
        QCOMPARE(readAll(folder + "/2024_09_05_09.FDB"), readAll(inst.templateDatabase()));
        QCOMPARE(readAll(folder + "/2024_09_05_08.fdb"), QByteArray("someone else's"));
        QCOMPARE(strayFiles(folder, {"FIRMA.FDB", inst.installation().dataName + ".FDB",
                                     "2024_09_05_08.fdb", "2024_09_05_09.FDB"}),
                 QStringList());
        auto copy = inst.open(folder + "/2024_09_05_09.FDB");
        auto original = inst.open(inst.templateDatabase());
        QCOMPARE(contents(copy.get()), contents(original.get()));
    }

    // A database that cannot be made says why and leaves nothing under any name.
    void failedLocalCopyLeavesNothing_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("reason");
        QTest::newRow("template missing") << "template" << "Boş veri tabanı bulunamadı";
        QTest::newRow("disk full") << "full" << "File too large";
    }
    void failedLocalCopyLeavesNothing()
    {
        QFETCH(QString, failure);
        QFETCH(QString, reason);
        TempInstallation inst;
        QVERIFY2(inst.isValid(), qPrintable(inst.errorString()));
        const QString folder = inst.dbFolder();
        const QStringList before = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);

        std::optional<testsupport::FileSizeLimit> full;
        if (failure == "template") {
            QVERIFY(QFile::rename(inst.templateDatabase(), inst.templateDatabase() + ".away"));
        } else {
            // Writes past half the template's size fail as on a full disk.
            full.emplace(rlim_t(QFileInfo(inst.templateDatabase()).size() / 2));
            QVERIFY(full->isSet());
        }
        QString message;
        try {
            database::createDataDatabase(folder, when, {}, inst.credentials());
        } catch (const fb::Error &e) {
            message = e.message();
        }
        full.reset();
        QVERIFY2(message.contains(reason), qPrintable(message));
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot), before);
    }

    // A restore onto a file that is there, database or not, fails and leaves the file as it was.
    void restoreNeverRemovesAFileThatIsThere()
    {
        TempInstallation inst;
        QVERIFY2(inst.isValid(), qPrintable(inst.errorString()));
        QBuffer backup;
        backup.open(QIODevice::ReadWrite);
        fb::Services({}, inst.credentials()).backup(inst.templateDatabase(), &backup);
        const QString file = inst.dbFolder() + "/2024_09_05_07.FDB";
        QFile other(file);
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.write("someone else's");
        other.close();
        backup.seek(0);
        QVERIFY_THROWS_EXCEPTION(fb::Error, database::restoreDatabase(&backup, file, inst.credentials()));
        QCOMPARE(readAll(file), QByteArray("someone else's"));
    }

    // Through a server: the template's tables, procedures, generators and rows, restored by the
    // server into the new file, with no backup left in its folder; a database of the same name
    // is passed over, any file of it is never replaced.
    void serverRestoresTheTemplate()
    {
        if (!testsupport::serverAvailable())
            QSKIP("no Firebird server (KALVORA_TEST_FB_HOST, KALVORA_TEST_FB_PASSWORD)");
        TempInstallation inst(TempInstallation::Mode::Server);
        QVERIFY2(inst.isValid(), qPrintable(inst.errorString()));
        {
            auto t = inst.open(inst.templateDatabase());
            t->executeImmediate("insert into cinsi values (7, 'Hazır Beton')");
            t->executeImmediate("set generator gen_cinsi_id to 7");
        }
        const QString existing = inst.installation().dataName;
        const QDateTime at(QDate(existing.left(4).toInt(), 1, 1),
                           QTime::fromString(existing.mid(5), QStringLiteral("HH_mm_ss")));
        const QString name = database::createDataDatabase(inst.dbFolder(), at, {}, inst.credentials());
        QCOMPARE(name, at.addSecs(1).toString("yyyy_HH_mm_ss"));

        auto made = inst.open(inst.dbFolder() + "/" + name + ".FDB");
        auto original = inst.open(inst.templateDatabase());
        QCOMPARE(contents(made.get()), contents(original.get()));
        QVERIFY(contents(made.get()).contains("Hazır Beton"));
        auto first = inst.openData();
        QCOMPARE(queryValue(first.get(), "select count(*) from cinsi").toInt(), 0);

        const QString local = fb::DatabaseLocation::of(inst.dbFolder()).path;
        QCOMPARE(strayFiles(local, {"FIRMA.FDB", existing + ".FDB", name + ".FDB"}), QStringList());

        // A file that is no database holds its name too: the server will not create over it, and
        // nothing is made or removed.
        const QString next = at.addSecs(2).toString("yyyy_HH_mm_ss") + ".FDB";
        QFile other(local + "/" + next);
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.write("not a database");
        other.close();
        QVERIFY_THROWS_EXCEPTION(fb::Error, database::createDataDatabase(inst.dbFolder(), at, {}, inst.credentials()));
        QCOMPARE(readAll(local + "/" + next), QByteArray("not a database"));
        QCOMPARE(strayFiles(local, {"FIRMA.FDB", existing + ".FDB", name + ".FDB", next}), QStringList());
    }

    // A restore the server refuses or cannot finish leaves no database behind, and never
    // touches one that is there.
    void serverRestoreRefusals()
    {
        if (!testsupport::serverAvailable())
            QSKIP("no Firebird server (KALVORA_TEST_FB_HOST, KALVORA_TEST_FB_PASSWORD)");
        TempInstallation inst(TempInstallation::Mode::Server);
        QVERIFY2(inst.isValid(), qPrintable(inst.errorString()));
        const fb::DatabaseLocation location = fb::DatabaseLocation::of(inst.dbFolder());
        QBuffer backup;
        backup.open(QIODevice::ReadWrite);
        fb::Services(location.server, inst.credentials()).backup(location.path + "/Bos_Data/DATA.FDB", &backup);

        {
            auto data = inst.openData();
            data->executeImmediate("insert into cinsi values (1, 'Kum')");
        }
        backup.seek(0);
        try {
            database::restoreDatabase(&backup, inst.dataDatabase(), inst.credentials());
            QFAIL("an existing database was replaced");
        } catch (const fb::Error &e) {
            QVERIFY2(e.message().contains("already exists"), qPrintable(e.message()));
        }
        auto data = inst.openData();
        QCOMPARE(queryValue(data.get(), "select cinsi from cinsi").toString(), QString("Kum"));

        QBuffer torn;
        torn.setData(backup.data().left(int(backup.size() / 2)));
        torn.open(QIODevice::ReadOnly);
        QVERIFY_THROWS_EXCEPTION(fb::Error, database::restoreDatabase(&torn, inst.dbFolder() + "/YARIM.FDB",
                                                                      inst.credentials()));
        QVERIFY(!QFile::exists(location.path + "/YARIM.FDB"));
    }
};

QTEST_GUILESS_MAIN(DataDatabaseTest)
#include "datadatabase_test.moc"
