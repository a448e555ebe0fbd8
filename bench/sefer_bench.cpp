// "Sefer Giriş" + "Kaydet" through the real trip entry form: a clerk entering trips must not
// feel the size of the trip table.

#include <QAbstractButton>
#include <QApplication>
#include <QTimer>

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "bench.h"
#include "seed.h"
#include "data/datamodules.h"
#include "trips/sefer.h"

namespace {

// One new trip saved through the form, as the main window's "Sefer Giriş " starts it.
void newTripSaved()
{
    bool saved = false;
    QTimer::singleShot(0, [&] {
        QWidget *form = QApplication::activeModalWidget();
        if (!form || qstrcmp(form->metaObject()->className(), "TFrm_Sefer") != 0)
            return;
        if (auto *kaydet = form->findChild<QAbstractButton *>(QStringLiteral("btn_kaydet"))) {
            kaydet->click();
            saved = true;
        }
        if (Frm_Sefer)
            Frm_Sefer->close();
    });
    trips::startNewTrip();
    if (!saved)
        throw std::runtime_error("the trip entry form did not save");
}

// Median seconds per trip at each size, the two sizes taken in turns so that both meet the
// same disk: a commit waits for the disk, whatever the table holds.
std::pair<double, double> newTripSeconds(const QString &smallFile, const QString &largeFile)
{
    TFrm_DataModule small, large;
    small.IBDatabase->open(smallFile);
    large.IBDatabase->open(largeFile);
    std::vector<double> times[2];
    TFrm_DataModule *modules[2] = {&small, &large};
    for (int round = 0; round < 16; ++round) {
        for (int i = 0; i < 2; ++i) {
            Frm_DataModule = modules[i];
            const double s = bench::medianSeconds(1, newTripSaved);
            // The first trip also opens the trip and lookup datasets, once per run.
            if (round > 0)
                times[i].push_back(s);
        }
    }
    Frm_DataModule = nullptr;
    small.IBDatabase->close();
    large.IBDatabase->close();
    for (auto &t : times)
        std::sort(t.begin(), t.end());
    return {times[0][times[0].size() / 2], times[1][times[1].size() / 2]};
}

void newTripAtScale()
{
    const QString smallFile = bench::databaseWithTrips(1000);
    const QString largeFile = bench::databaseWithTrips(1000000);
    const auto [small, large] = newTripSeconds(smallFile, largeFile);
    bench::report("sefer.new_trip_save 1M / 1k trips", large / small, 2);
    bench::info("sefer.new_trip_save at 1M trips", large * 1000, " ms");
}

bench::Register r("sefer.new_trip_save", newTripAtScale);

} // namespace
