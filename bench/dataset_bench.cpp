// Figures of the data layer: listing, saving one trip at scale, inserting, memory.

#include <QDate>
#include <QTemporaryDir>
#include <QTime>

#include <algorithm>
#include <vector>

#include "bench.h"
#include "seed.h"
#include "data/datamodules.h"
#include "data/dataset.h"
#include "data/fb.h"
#include "setup/setup.h"
#include "setup/trips.h"

namespace {

// Each figure times the dataset layer on a real database and reports a ratio, so the goals do not
// depend on the speed of the machine. Listing and inserting are compared with the same work done
// through bare statements, saving at a million trips with saving at a thousand, and memory with a
// budget worked out from the text the rows hold. The functions share no state: each opens its own
// databases, commits what it began and closes them. The registrations at the end make them known
// to the bench.
void listing()
{
    const QString file = bench::databaseWithTrips(200000);
    fb::Connection c;
    c.open(file);
    fb::Transaction t(&c);
    const QString sql = QStringLiteral("select\n sefer.* from sefer");
    // In turns, so that a busy moment of the machine falls on both sides alike.
    const std::vector<double> medians = bench::medianSecondsInTurns(11, {
        [&] {
            // A new Dataset on every call, so that no rows fetched by the call before are reused.
            // Both sides read in the one transaction t and so see the same trips.
            Dataset ds(QStringLiteral("Tbl_Sefer"));
            ds.setTransaction(&t);
            ds.setSelectSql(sql);
            ds.open();
            ds.fetchAll();
        },
        [&] {
            fb::Statement s(&c, sql, fb::Statement::Parameters::Named, &t);
            s.openCursor(&t);
            qint64 n = 0;
            // The raw side only steps the cursor and counts; the ratio therefore holds what the
            // dataset spends on keeping the rows.
            while (s.fetch())
                ++n;
        }});
    bench::report("dataset.list_200k / raw cursor fetch", medians[0] / medians[1], 1.3);
    bench::info("dataset.list_200k raw cursor fetch", medians[1] * 1000, " ms");
    t.commit();
    c.close();
}

// Open, insert, post, commit and full re-read of the trip dataset: the cost of saving
// one trip. The two sizes are measured in turns so that both meet the same disk (a commit
// waits for it whatever the table holds); medians of each.
void saveAtScale()
{
    // Two modules, so that both databases stay open while the calls alternate between them. The
    // closures below keep only a pointer to their module, which must outlive the measuring.
    TFrm_DataModule small, large;
    small.IBDatabase->open(bench::databaseWithTrips(1000));
    large.IBDatabase->open(bench::databaseWithTrips(1000000));
    auto saveOne = [](TFrm_DataModule *m) {
        return [m] {
            Dataset *ds = m->Tbl_Sefer;
            // The re-read at the end of a call leaves the dataset in use, so the next call closes
            // it first; otherwise the open would not be part of what is timed.
            if (ds->isOpen())
                ds->close();
            ds->open();
            ds->insert();
            ds->setValue(QStringLiteral("TARIH"), QDate::currentDate());
            ds->setValue(QStringLiteral("SAAT"), QTime::currentTime());
            ds->post();
            // The commit is inside the timed call on purpose, and comes before the re-read. Every
            // call leaves one more trip in the file: after 15 rounds the small table has grown by
            // 15, too few to matter.
            m->Tr_Edit->commit();
            ds->fullReread();
        };
    };
    const std::vector<double> medians = bench::medianSecondsInTurns(15, {saveOne(&small), saveOne(&large)});
    small.IBDatabase->close();
    large.IBDatabase->close();
    const double s1k = medians[0], s1m = medians[1];
    // With 20 ms at 1k trips and 30 ms at 1M the figure is 1.5 and meets the goal; a cost that
    // grew with the table would come out far above 2.
    bench::report("dataset.save_one_trip 1M / 1k trips", s1m / s1k, 2);
    bench::info("dataset.save_one_trip at 1M trips", s1m * 1000, " ms");
}

void insertPost()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("DATA.FDB"));
    setup::createDataDatabase(file, {});
    TFrm_DataModule m;
    m.IBDatabase->open(file);
    // All 20,000 trips are made before any clock starts, so generating them is charged to neither
    // side.
    setup::TripGenerator gen;
    std::vector<setup::Trip> trips;
    for (int i = 0; i < 20000; ++i)
        trips.push_back(gen.next());
    Dataset *ds = m.Tbl_Sefer;
    ds->open();
    int i = 0;
    // Run once only: i goes on counting across both measurements, the dataset taking trips 0 to
    // 9,999 and the raw insert 10,000 to 19,999. A second run of either would push i past the end
    // of trips.
    const double viaDataset = bench::medianSeconds(1, [&] {
        for (int k = 0; k < 10000; ++k, ++i) {
            const setup::Trip &t = trips[size_t(i)];
            ds->insert();
            ds->setValue(QStringLiteral("TARIH"), t.tarih);
            ds->setValue(QStringLiteral("SAAT"), t.saat);
            ds->setValue(QStringLiteral("EVRAKNO"), t.evrakno);
            ds->setValue(QStringLiteral("SEMT"), t.semt);
            ds->setValue(QStringLiteral("CINSI"), t.cinsi);
            ds->setValue(QStringLiteral("TONAJ"), t.tonaj());
            ds->setValue(QStringLiteral("EKIP_BASI"), t.ekipBasi);
            ds->setValue(QStringLiteral("PRIM"), t.prim());
            ds->post();
        }
    });
    // Both commits stay outside the clocks, so the ratio compares the inserts alone.
    m.Tr_Edit->commit();
    fb::Transaction tr(m.IBDatabase);
    // Uses the dataset's own insert text and the same eight fields as set above, so both sides
    // store the same columns. Change the two lists together.
    bench::RawTripInsert rawInsert(m.IBDatabase, &tr, ds->insertSql(),
                                   {"TARIH", "SAAT", "EVRAKNO", "SEMT", "CINSI", "TONAJ", "EKIP_BASI", "PRIM"});
    const double raw = bench::medianSeconds(1, [&] {
        for (int k = 0; k < 10000; ++k, ++i)
            rawInsert.insert(trips[size_t(i)]);
    });
    tr.commit();
    bench::report("dataset.insert_post_10k / raw prepared insert", viaDataset / raw, 1.5);
    m.IBDatabase->close();
}

void memory()
{
    const QString file = bench::databaseWithTrips(200000);
    fb::Connection c;
    c.open(file);
    fb::Transaction t(&c);
    Dataset ds(QStringLiteral("Tbl_Sefer"));
    ds.setTransaction(&t);
    ds.setSelectSql(QStringLiteral("select\n sefer.* from sefer"));
    ds.open();
    ds.fetchAll();
    qint64 textBytes = 0;
    for (int r = 0; r < ds.rowCount(); ++r)
        for (int f = 0; f < ds.fieldCount(); ++f)
            if (ds.fieldType(f) == fb::FieldType::Text)
                textBytes += fb::text::encode(ds.valueAt(r, f).toString()).size();
    // For 200,000 trips with 100 bytes of text each this allows 40,000,000 + 12,800,000 bytes, or
    // 264 per trip. Text is counted in its encoded size, and the result is a share of the budget,
    // so 1 is the limit.
    const double budget = 2.0 * double(textBytes) + 64.0 * ds.rowCount();
    bench::report("dataset.memory_200k / (2 x text + 64 B per trip)", double(ds.memoryBytes()) / budget, 1);
    bench::info("dataset.memory_200k bytes per trip", double(ds.memoryBytes()) / ds.rowCount(), " B");
    ds.close();
    t.commit();
    c.close();
}

// Static objects in one source file are built from top to bottom, so this order, not that of the
// functions above, is the order the figures run in.
bench::Register r1("dataset.list", listing);
bench::Register r2("dataset.memory", memory);
bench::Register r3("dataset.insert_post", insertPost);
bench::Register r4("dataset.save_one_trip", saveAtScale);

} // namespace
