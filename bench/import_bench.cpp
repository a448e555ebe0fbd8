// Trips from a plant's ticket file: storing 100,000 rows of CSV against the raw prepared
// insert of the same trips, reading and checking them, and the memory the check takes beyond
// the file's size.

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

constexpr int kRows = 100000;
// The trip columns the file has, in the bulk entry's order.
const QStringList kFields{"TARIH", "EVRAKNO", "SAAT", "SEMT", "MAHALLE", "CADDE", "SOKAK", "CINSI",
                          "SERINO", "PLAKA", "PLENT", "EKIP_BASI", "SEVK", "TONAJ", "PRIM"};

// The process's peak resident size, in bytes, since the last reset.
qint64 peakResident()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    return -1;
}

void resetPeakResident()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

QString money(qint64 cents)
{
    return formats::number(double(cents) / 100.0, 2);
}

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
        if (out.size() > (1 << 20)) {
            f.write(out);
            out.clear();
        }
    }
    f.write(out);
}

void importFigures()
{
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
    for (int i = 0; i < kRows; ++i)
        fileTrips.push_back(gen.next());
    const QString csv = dir.filePath(QStringLiteral("plent.csv"));
    writeCsv(csv, fileTrips);
    fileTrips.clear();
    fileTrips.shrink_to_fit();

    // The raw insert: the key drawn from the generator and the row inserted, as the dataset
    // does it, by a prepared statement with the values already in memory.
    Dataset *sefer = m.Tbl_Sefer;
    sefer->open();
    const QString insertSql = sefer->insertSql();
    sefer->close();
    QElapsedTimer timer;
    timer.start();
    {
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
    resetPeakResident();
    const qint64 before = peakResident();
    timer.restart();
    if (!imp.openFile(csv, &error) || imp.check({}, &error) != import::TripImport::Outcome::Done)
        throw std::runtime_error(error.toStdString());
    const double checking = timer.nsecsElapsed() / 1e9;
    const qint64 checkPeak = peakResident() - before;
    if (imp.problemCount() != 0 || imp.dataRows() != kRows)
        throw std::runtime_error("the generated file did not check clean");

    import::TripImport::Stored stored;
    timer.restart();
    if (imp.store({}, {}, &stored, &error) != import::TripImport::Outcome::Done || stored.rows != kRows)
        throw std::runtime_error(error.toStdString());
    const double storing = timer.nsecsElapsed() / 1e9;

    const double fileBytes = double(QFileInfo(csv).size());
    bench::report("import.store_100k_csv / raw prepared insert", storing / raw, 1.5);
    bench::info("import.store_100k_csv", storing, " s");
    bench::info("import.raw_prepared_insert_100k", raw, " s");
    bench::report("import.read_and_check_100k", checking, 2, " s");
    // What the check keeps per row (its flags and the document numbers it compares) is held;
    // the file itself is read row by row.
    bench::report("import.check_peak_memory_100k / file size", double(checkPeak) / fileBytes, 0.75);
    bench::info("import.check_peak_memory_100k per row", double(checkPeak) / kRows, " B");
    bench::info("import.csv_file_100k", fileBytes / (1 << 20), " MiB");
    m.IBDatabase->close();
}

bench::Register r1("import", importFigures);

} // namespace
