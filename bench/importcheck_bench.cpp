// Checking a plant's ticket file of 100,000 trips against a database of 100,000 stored ones:
// seconds, and the peak memory the check adds, measured in a process that does nothing else.

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "bench.h"
#include "data/datamodules.h"
#include "data/formats.h"
#include "import/tripimport.h"
#include "seed.h"
#include "setup/trips.h"

namespace {

constexpr int kRows = 100000;

// A line of /proc/self/status ("VmRSS", "VmHWM") in bytes.
qint64 statusBytes(const char *key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(key) + ':';
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLongLong() * 1024;
    return -1;
}

QString money(qint64 cents)
{
    return formats::number(double(cents) / 100.0, 2);
}

void writeCsv(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write the CSV file");
    QByteArray out = QStringLiteral("Tarih;Saat;Evrak No;Semt;Mahalle;Cadde;Sokak;Cinsi;Seri No;Plaka;Plent;"
                                    "Ekip Başı (Şoför);Sevk;Tonaj;Prim Miktarı\r\n")
                         .toUtf8();
    // Another seed than the stored trips': the file's trips are new ones.
    setup::TripGenerator gen(setup::demoLookups(), 2);
    for (int i = 0; i < kRows; ++i) {
        const setup::Trip t = gen.next();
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

// In the child: the database opened and its stored trips read once (the server's page cache
// is no part of the check), then the file checked three times. Prints the median seconds, the
// peak resident size beyond that before the first check, the data rows and the problems.
int checkChild(const std::vector<std::string> &args)
{
    if (args.size() != 2)
        return 2;
    QStandardPaths::setTestModeEnabled(true);
    TFrm_DataModule m;
    m.IBDatabase->open(QString::fromStdString(args[0]));
    {
        fb::Connection *db = m.IBDatabase;
        fb::Statement st(db, QStringLiteral("select tarih, evrakno from sefer"), fb::Statement::Parameters::Named,
                         db->reader());
        st.openCursor(db->reader());
        while (st.fetch()) {
        }
    }
    const QStringList fields{"TARIH", "EVRAKNO", "SAAT", "SEMT", "MAHALLE", "CADDE", "SOKAK", "CINSI",
                             "SERINO", "PLAKA", "PLENT", "EKIP_BASI", "SEVK", "TONAJ", "PRIM"};
    import::TripImport imp(fields);
    const QString csv = QString::fromStdString(args[1]);
    malloc_trim(0);
    const qint64 before = statusBytes("VmRSS");
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (!refs.open(QIODevice::WriteOnly) || refs.write("5") != 1)
        return 3;
    refs.close();
    std::vector<double> seconds;
    for (int run = 0; run < 3; ++run) {
        QElapsedTimer timer;
        timer.start();
        QString error;
        if (!imp.openFile(csv, &error) || imp.check({}, &error) != import::TripImport::Outcome::Done) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        seconds.push_back(timer.nsecsElapsed() / 1e9);
    }
    const qint64 peak = statusBytes("VmHWM") - before;
    std::sort(seconds.begin(), seconds.end());
    std::printf("%.6f %lld %lld %lld\n", seconds[1], qlonglong(peak), qlonglong(imp.dataRows()),
                qlonglong(imp.problemCount()));
    m.IBDatabase->close();
    return 0;
}

bench::Child child("import.check", checkChild);

bench::Register r("import.check", [] {
    const QString db = bench::databaseWithTrips(kRows);
    QTemporaryDir dir;
    const QString csv = dir.filePath(QStringLiteral("plent.csv"));
    writeCsv(csv);
    std::istringstream out(bench::runChild("import.check", {db.toStdString(), csv.toStdString()}));
    double seconds = 0;
    qint64 peak = 0, rows = 0, problems = 0;
    if (!(out >> seconds >> peak >> rows >> problems) || rows != kRows)
        throw std::runtime_error("the check did not read the generated file");
    const double fileBytes = double(QFileInfo(csv).size());
    bench::report("import.read_and_check_100k", seconds, 2, " s");
    // The file is read row by row; what stays is per row: its flags and the document numbers
    // compared, a fraction of the row's size in the file.
    bench::report("import.check_peak_memory_100k, own process / file size", double(peak) / fileBytes, 0.5);
    bench::info("import.check_peak_memory_100k, own process", double(peak) / (1 << 20), " MiB");
    bench::info("import.check_csv_file_100k", fileBytes / (1 << 20), " MiB");
    bench::info("import.check_problems_found", double(problems));
});

} // namespace
