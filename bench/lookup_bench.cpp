// "Kayıt Sil" on a plate that trips hold, through the real lookup window: the in-use check must
// not feel how many trips hold the value (a plate is on a fortieth of all trips).

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTimer>

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "bench.h"
#include "seed.h"
#include "data/datamodules.h"
#include "definitions/lookups.h"

namespace {

// Seconds from pressing "Kayıt Sil" until the refusal has been answered.
double refusalSeconds(const QString &plate)
{
    double seconds = -1;
    QTimer::singleShot(0, [&] {
        auto *form = qobject_cast<LookupForm *>(QApplication::activeModalWidget());
        if (!form || !form->dataset()->locate(QStringLiteral("PLAKA"), plate))
            return;
        // Answers the box as soon as it shows, without a polling delay of its own.
        QTimer answer;
        answer.setInterval(0);
        QObject::connect(&answer, &QTimer::timeout, [&] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
                box->accept();
        });
        answer.start();
        QElapsedTimer timer;
        timer.start();
        form->findChild<QAbstractButton *>(QStringLiteral("cxButton4"))->click();
        seconds = timer.nsecsElapsed() / 1e9;
        answer.stop();
        form->findChild<QAbstractButton *>(QStringLiteral("cxButton2"))->click();
    });
    openPlaka();
    if (seconds < 0)
        throw std::runtime_error("the plate window did not check the plate");
    return seconds;
}

// A plate that trips hold, listed in PLAKA (the generated trips leave the lookup tables empty).
QString plateOfSomeTrip(fb::Connection *c)
{
    fb::Transaction t(c);
    fb::Statement s(c, QStringLiteral("select first 1 plaka from sefer where plaka is not null"),
                    fb::Statement::Parameters::Named, &t);
    s.openCursor(&t);
    if (!s.fetch())
        throw std::runtime_error("no trip has a plate");
    const QString plate = s.value(0).toString();
    s.closeCursor();
    fb::Statement add(c,
                      QStringLiteral("update or insert into plaka (id, plaka) values "
                                     "(coalesce((select first 1 id from plaka where plaka = :P), "
                                     "gen_id(gen_plaka_id, 1)), :P) matching (id)"),
                      fb::Statement::Parameters::Named, &t);
    add.setParameter(QStringLiteral("P"), plate);
    add.execute(&t);
    t.commit();
    return plate;
}

void inUseCheckAtScale()
{
    const QString files[2] = {bench::databaseWithTrips(1000), bench::databaseWithTrips(1000000)};
    TFrm_DataModule modules[2];
    QString plates[2];
    std::vector<double> times[2];
    for (int i = 0; i < 2; ++i) {
        modules[i].IBDatabase->open(files[i]);
        plates[i] = plateOfSomeTrip(modules[i].IBDatabase);
    }
    // The sizes in turns, so that both meet the same machine.
    for (int round = 0; round < 12; ++round) {
        for (int i = 0; i < 2; ++i) {
            Frm_DataModule = &modules[i];
            const double s = refusalSeconds(plates[i]);
            if (round > 0) // the first also opens the plate dataset
                times[i].push_back(s);
        }
    }
    Frm_DataModule = nullptr;
    for (int i = 0; i < 2; ++i) {
        modules[i].IBDatabase->close();
        std::sort(times[i].begin(), times[i].end());
    }
    const double small = times[0][times[0].size() / 2], large = times[1][times[1].size() / 2];
    bench::report("lookup.in_use_refusal 1M / 1k trips", large / small, 2);
    bench::info("lookup.in_use_refusal at 1M trips", large * 1000, " ms");
}

bench::Register r("lookup.in_use_refusal", inUseCheckAtScale);

} // namespace
