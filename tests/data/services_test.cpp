// The service manager layer: backup and restore streams, database shutdown, on the embedded
// engine and on the test server.

#include <QBuffer>
#include <QFile>
#include <QtTest>

#include <ibase.h>

#include <memory>

#include "data/services.h"
#include "support/tempinstallation.h"

using testsupport::TempInstallation;
using testsupport::queryValue;

namespace {

// Trips with Turkish text and a premium, enough to need several stream pieces.
void fillTrips(fb::Connection *c, int count)
{
    // One transaction covers all the rows, and the statement is reused with new parameters for
    // each trip.
    fb::Transaction t(c);
    fb::Statement s(c, "insert into sefer (id, tarih, evrakno, semt, prim) "
                       "values (gen_id(gen_sefer_id, 1), '2024-03-01', :NO, :SEMT, :PRIM)");
    for (int i = 0; i < count; ++i) {
        s.setParameter("NO", QStringLiteral("E-%1").arg(i));
        s.setParameter("SEMT", QStringLiteral("Şişli Çağlayan %1 ığüöİ").arg(i));
        // Multiples of 1.25 are exact in binary, so the sums compared later carry no rounding from
        // here.
        s.setParameter("PRIM", i * 1.25);
        s.execute(&t);
    }
    // Callers drop this connection right after filling, so the trips must be committed here to be
    // seen by the next one.
    t.commit();
}

// What the trips hold, in one text: equal texts mean equal trips.
QString tripsDigest(fb::Connection *c)
{
    // max(semt) brings Turkish letters into the digest, so text damaged on the way shows as well
    // as lost rows. On an empty table sum() is NULL, which makes the whole text NULL and the
    // result empty.
    return queryValue(c, "select count(*) || '|' || sum(prim) || '|' || "
                         "max(semt) || '|' || min(evrakno) from sefer")
        .toString();
}

// Swaps the file name and keeps what stands before it, a host included: "localhost:/db/A.FDB" with
// "B.FDB" gives "localhost:/db/B.FDB". Without a slash only the name is left.
QString sibling(const QString &database, const QString &name)
{
    return database.left(database.lastIndexOf('/') + 1) + name;
}

} // namespace

// Apart from locations, each test runs once per mode row and works on the installation it gets for
// that row.
class ServicesTest : public QObject
{
    Q_OBJECT

private:
    // Null means that the row needs a server and none is set up; tests check this first and skip.
    static std::unique_ptr<TempInstallation> installation() { return testsupport::rowInstallation(); }
    static void modes() { testsupport::addModeRows(); }

private slots:
    void locations_data()
    {
        QTest::addColumn<QString>("database");
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("path");
        QTest::newRow("absolute") << "/var/db/A.FDB" << "" << "/var/db/A.FDB";
        QTest::newRow("relative") << "db/A.FDB" << "" << "db/A.FDB";
        // A colon after a drive letter does not end a server name; in the last row only the first
        // of the two colons does.
        QTest::newRow("drive letter") << "C:\\Veri\\A.FDB" << "" << "C:\\Veri\\A.FDB";
        QTest::newRow("host") << "localhost:/var/db/A.FDB" << "localhost" << "/var/db/A.FDB";
        QTest::newRow("host and port") << "sunucu/3051:/db/A.FDB" << "sunucu/3051" << "/db/A.FDB";
        QTest::newRow("address and drive") << "10.0.0.5:C:\\Veri\\A.FDB" << "10.0.0.5"
                                           << "C:\\Veri\\A.FDB";
    }
    void locations()
    {
        QFETCH(QString, database);
        QFETCH(QString, server);
        QFETCH(QString, path);
        const fb::DatabaseLocation at = fb::DatabaseLocation::of(database);
        QCOMPARE(at.server, server);
        QCOMPARE(at.path, path);
        QCOMPARE(at.isLocal(), server.isEmpty());
    }

    void backupAndRestoreRoundTrip_data() { modes(); }
    void backupAndRestoreRoundTrip()
    {
        auto inst = installation();
        if (!inst)
            QSKIP("no Firebird server (KALVORA_TEST_FB_HOST, KALVORA_TEST_FB_PASSWORD)");
        QVERIFY(inst->isValid());
        {
            // The filling connection closes with this block, before the one used below is opened.
            auto data = inst->openData();
            fillTrips(data.get(), 3000);
        }
        auto data = inst->openData();
        const QString before = tripsDigest(data.get());
        const fb::DatabaseLocation at = fb::DatabaseLocation::of(inst->dataDatabase());
        // The service manager is reached through the server part alone, so backup and restore take
        // the path without the host.
        fb::Services services(at.server, inst->credentials());
        QVERIFY(services.serverVersion().contains("Firebird"));

        // A clerk's open transaction does not hold the backup up, and its work is not in it.
        fb::Transaction pending(data.get());
        // Stays uncommitted until the backup is done. Had the backup seen it, the restored table
        // would be empty and its digest would differ from "before".
        fb::Statement(data.get(), "delete from sefer").execute(&pending);

        QBuffer backup;
        backup.open(QIODevice::WriteOnly);
        QList<qint64> seen;
        services.backup(at.path, &backup, [&](qint64 done, qint64) { seen << done; });
        pending.rollback();
        QVERIFY(backup.size() > 65536);
        QVERIFY2(seen.size() > 1, "progress is told as the stream goes");
        // Equal neighbours are allowed, but the count of bytes done may never fall, and it ends at
        // the full size.
        QVERIFY(std::is_sorted(seen.begin(), seen.end()));
        QCOMPARE(seen.last(), backup.size());

        const QString target = sibling(inst->dataDatabase(), "RESTORED.FDB");
        // The buffer was open for writing only; opening it again for reading keeps the data and
        // starts at byte 0.
        backup.close();
        backup.open(QIODevice::ReadOnly);
        seen.clear();
        qint64 total = 0;
        // The second progress value is the size of the whole backup, checked just below.
        services.restore(&backup, fb::DatabaseLocation::of(target).path,
                         [&](qint64 done, qint64 t) { seen << done; total = t; });
        QCOMPARE(total, backup.size());
        QCOMPARE(seen.last(), backup.size());
        auto restored = inst->open(target);
        QCOMPARE(tripsDigest(restored.get()), before);
        // Shows that procedures come back with the rows. The name is in capitals because Firebird
        // stores unquoted names that way.
        QCOMPARE(queryValue(restored.get(), "select count(*) from rdb$procedures "
                                            "where rdb$procedure_name = 'SP_ICMAL'").toInt(), 1);
        // Closed so that the refusal below comes from the file being there, not from its being in
        // use.
        restored->close();

        // An existing database is never replaced.
        backup.seek(0);
        try {
            services.restore(&backup, fb::DatabaseLocation::of(target).path);
            QFAIL("a restore over an existing database went through");
        } catch (const fb::Error &e) {
            // The engine's code is checked, so a failure for another reason does not pass.
            QVERIFY2(e.has(isc_gbak_db_exists), qPrintable(e.message()));
        }
        // Opened afresh to show that the refused restore left the trips as they were.
        restored = inst->open(target);
        QCOMPARE(tripsDigest(restored.get()), before);
    }

    void failures_data() { modes(); }
    void failures()
    {
        auto inst = installation();
        if (!inst)
            QSKIP("no Firebird server (KALVORA_TEST_FB_HOST, KALVORA_TEST_FB_PASSWORD)");
        QVERIFY(inst->isValid());
        const fb::DatabaseLocation at = fb::DatabaseLocation::of(inst->dataDatabase());
        fb::Services services(at.server, inst->credentials());

        QBuffer out;
        out.open(QIODevice::WriteOnly);
        // No database of this name is created, so the backup has nothing to open.
        QVERIFY_THROWS_EXCEPTION(fb::Error, services.backup(sibling(at.path, "YOK.FDB"), &out));

        // Stopped half-way: the error leaves the call, and the engine lets the database go.
        {
            auto data = inst->openData();
            fillTrips(data.get(), 3000);
        }
        // A type of its own, unrelated to fb::Error, proves that the callback's exception reaches
        // the caller unchanged.
        struct Stop {};
        QVERIFY_THROWS_EXCEPTION(Stop, services.backup(at.path, &out, [](qint64, qint64) { throw Stop(); }));
        QBuffer whole;
        whole.open(QIODevice::WriteOnly);
        // A new service connection and an empty buffer: a full backup succeeds only if the stopped
        // one no longer holds the database, and "out" already contains part of a stream.
        fb::Services(at.server, inst->credentials()).backup(at.path, &whole);
        QVERIFY(whole.size() > 65536);

        // A backup cut short is refused by the restore.
        QBuffer half;
        // setData has no effect on an open buffer, so it comes before open.
        half.setData(whole.data().left(whole.size() / 2));
        half.open(QIODevice::ReadOnly);
        QVERIFY_THROWS_EXCEPTION(fb::Error, fb::Services(at.server, inst->credentials())
                                                .restore(&half, sibling(at.path, "HALF.FDB")));
    }

    void shutdownWaitsForNobody_data() { modes(); }
    void shutdownWaitsForNobody()
    {
        auto inst = installation();
        if (!inst)
            QSKIP("no Firebird server (KALVORA_TEST_FB_HOST, KALVORA_TEST_FB_PASSWORD)");
        QVERIFY(inst->isValid());
        const fb::DatabaseLocation at = fb::DatabaseLocation::of(inst->dataDatabase());
        fb::Services services(at.server, inst->credentials());
        {
            // The clerk lives only in this block, so the same shutdown call fails inside it and
            // works after it.
            auto clerk = inst->openData();
            try {
                services.shutdown(at.path);
                QFAIL("shut down under an attached clerk");
            } catch (const fb::Error &e) {
                QVERIFY2(e.has(isc_shutfail), qPrintable(e.message()));
            }
            // The refused shutdown must leave the clerk's connection usable; the count is 0
            // because this test adds no trips.
            QCOMPARE(queryValue(clerk.get(), "select count(*) from sefer").toInt(), 0);
        }
        services.shutdown(at.path);
        // While the database is shut down, even the installation's own way of opening it is
        // refused.
        QVERIFY_THROWS_EXCEPTION(fb::Error, inst->openData());
        services.bringOnline(at.path);
        auto again = inst->openData();
        QCOMPARE(queryValue(again.get(), "select count(*) from sefer").toInt(), 0);
    }
};

QTEST_GUILESS_MAIN(ServicesTest)
#include "services_test.moc"
