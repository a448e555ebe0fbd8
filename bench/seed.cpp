#include "seed.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <map>
#include <memory>

#include "data/fb.h"
#include "setup/setup.h"
#include "setup/trips.h"

namespace bench {

namespace {

void seed(const QString &file, qint64 trips)
{
    setup::createDataDatabase(file, {});
    fb::Connection c;
    c.open(file);
    // The demo company's lookup values, which its trips are drawn from.
    setup::storeLookups(&c, setup::demoLookups());
    setup::TripGenerator gen;
    setup::storeTrips(&c, gen, trips);
    c.close();
}

struct SeededDatabase
{
    QTemporaryDir dir;
    QString file;
    explicit SeededDatabase(qint64 trips)
    {
        // KALVORA_BENCH_DATA names a folder that keeps the seeded databases from run to run:
        // a million trips take the better part of a minute to make.
        const QString keep = qEnvironmentVariable("KALVORA_BENCH_DATA");
        if (!keep.isEmpty()) {
            QDir().mkpath(keep);
            // Named by the day the trips were generated up to: the demo company's two years end
            // today, and the year figures list the last calendar year.
            file = QDir(keep).filePath(QStringLiteral("trips-%1-%2.FDB")
                                           .arg(trips)
                                           .arg(QDate::currentDate().toString(QStringLiteral("yyyyMMdd"))));
            if (!QFileInfo::exists(file)) {
                // Under another name until complete: a run stopped half way leaves no half database.
                const QString part = file + QStringLiteral(".part");
                QFile::remove(part);
                seed(part, trips);
                QFile::rename(part, file);
            } else {
                // A kept database has the report procedures of the build that made it; the
                // figures are about the current ones, as an upgrade installs them. One made
                // before the lookup values were seeded gets them now.
                fb::Connection c;
                c.open(file);
                setup::storeLookups(&c, setup::demoLookups());
                c.runScript(setup::schemaScript(QStringLiteral("procedures.sql")), setup::schemaDir());
                c.close();
            }
            return;
        }
        file = dir.filePath(QStringLiteral("DATA.FDB"));
        seed(file, trips);
    }
};

} // namespace

QString databaseWithTrips(qint64 trips)
{
    static std::map<qint64, std::unique_ptr<SeededDatabase>> dbs;
    auto &slot = dbs[trips];
    if (!slot)
        slot = std::make_unique<SeededDatabase>(trips);
    return slot->file;
}

} // namespace bench
