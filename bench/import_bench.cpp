// Trips from a plant's ticket file: storing 100,000 rows of CSV against the raw prepared
// insert of the same trips (checking them is a figure of its own, importcheck_bench.cpp).

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <stdexcept>
#include <vector>

#include "bench.h"
#include "seed.h"
#include "data/datamodules.h"
#include "data/formats.h"
#include "import/tripimport.h"
#include "setup/setup.h"
#include "setup/trips.h"

namespace {

// Measures what the import adds to the cost of the database itself. It stores one set of generated
// trips by a prepared insert, writes a second set of the same size to a CSV file, and has
// TripImport open, check and store that file in the same database. Only the two storing steps are
// timed, and the result is their ratio. The rows are counted after checking and again after
// storing, so a partial import ends in an exception and not in a flattering figure.
constexpr int kRows = 100000;
// The trip columns the file has, in the bulk entry's order.
const QStringList kFields{"TARIH", "EVRAKNO", "SAAT", "SEMT", "MAHALLE", "CADDE", "SOKAK", "CINSI",
                          "SERINO", "PLAKA", "PLENT", "EKIP_BASI", "SEVK", "TONAJ", "PRIM"};

// Amounts are kept as whole cents: 12345 becomes 123.45 and is written with two decimals.
QString money(qint64 cents)
{
    return formats::number(double(cents) / 100.0, 2);
}

// The cells must follow the heading line, not kFields: the time is second here and third there.
// They are joined without quotes, so no value may contain a semicolon.
void writeCsv(const QString &path, const std::vector<setup::Trip> &trips)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write the CSV file");
    QByteArray out = QStringLiteral("Tarih;Saat;Evrak No;Semt;Mahalle;Cadde;Sokak;Cinsi;Seri No;Plaka;Plent;"
                                    "Ekip Başı (Şoför);Sevk;Tonaj;Prim Miktarı\r\n")
                         .toUtf8();
    for (const setup::Trip &t : trips) {
        const QStringList cells{formats::date(t.tarih), formats::time(t.saat, false), t.evrakno, t.semt,
                                t.mahalle,  t.cadde, t.sokak,  t.cinsi,   t.serino,   t.plaka,
                                t.plent,    t.ekipBasi, t.sevk, money(t.tonajCents), money(t.primCents)};
        out += cells.join(u';').toUtf8() + "\r\n";
        // Written out in pieces of a little over 1 MiB, so the whole file is never held in memory;
        // the write after the loop takes the remainder.
        if (out.size() > (1 << 20)) {
            f.write(out);
            out.clear();
        }
    }
    f.write(out);
}

void importFigures()
{
    // Points Qt's standard paths at test locations, so the run keeps away from the user's own
    // files. It has to come before anything asks for such a path.
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("DATA.FDB"));
    setup::createDataDatabase(file, {});
    TFrm_DataModule m;
    m.IBDatabase->open(file);
    setup::storeLookups(m.IBDatabase, setup::demoLookups());
    setup::TripGenerator gen;
    std::vector<setup::Trip> rawTrips, fileTrips;
    for (int i = 0; i < kRows; ++i)
        rawTrips.push_back(gen.next());
    // The same generator goes on, so the file continues the sequence after the raw trips and does
    // not start it again.
    for (int i = 0; i < kRows; ++i)
        fileTrips.push_back(gen.next());
    const QString csv = dir.filePath(QStringLiteral("plent.csv"));
    writeCsv(csv, fileTrips);
    fileTrips.clear();
    // clear() alone keeps the capacity; this asks for the memory back before the timing starts.
    fileTrips.shrink_to_fit();

    // The raw insert: the key drawn from the generator and the row inserted, as the dataset
    // does it, by a prepared statement with the values already in memory.
    Dataset *sefer = m.Tbl_Sefer;
    // Opened only to obtain the insert statement, and closed again before the clock starts.
    sefer->open();
    const QString insertSql = sefer->insertSql();
    sefer->close();
    QElapsedTimer timer;
    timer.start();
    {
        // The transaction begins and commits inside the clock, because store() is timed as a whole
        // as well.
        fb::Transaction tr(m.IBDatabase);
        bench::RawTripInsert raw(m.IBDatabase, &tr, insertSql, kFields);
        for (const setup::Trip &t : rawTrips)
            raw.insert(t);
        tr.commit();
    }
    const double raw = timer.nsecsElapsed() / 1e9;
    rawTrips.clear();
    rawTrips.shrink_to_fit();

    import::TripImport imp(kFields);
    QString error;
    // Opening and checking must succeed before storing, and both happen before the clock is
    // restarted. check() is not called when the file cannot be opened.
    if (!imp.openFile(csv, &error) || imp.check({}, &error) != import::TripImport::Outcome::Done)
        throw std::runtime_error(error.toStdString());
    if (imp.problemCount() != 0 || imp.dataRows() != kRows)
        throw std::runtime_error("the generated file did not check clean");

    import::TripImport::Stored stored;
    timer.restart();
    if (imp.store({}, {}, &stored, &error) != import::TripImport::Outcome::Done || stored.rows != kRows)
        throw std::runtime_error(error.toStdString());
    const double storing = timer.nsecsElapsed() / 1e9;

    // If the raw insert takes 10 s and the import 12 s, the figure is 1.2 and within the goal.
    bench::report("import.store_100k_csv / raw prepared insert", storing / raw, 1.5);
    bench::info("import.store_100k_csv", storing, " s");
    bench::info("import.raw_prepared_insert_100k", raw, " s");
    m.IBDatabase->close();
}

bench::Register r1("import", importFigures);

} // namespace
