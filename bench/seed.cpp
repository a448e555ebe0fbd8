#include "seed.h"

#include <QTemporaryDir>

#include <map>
#include <memory>

#include "data/fb.h"
#include "setup/setup.h"
#include "setup/trips.h"

namespace bench {

namespace {

struct SeededDatabase
{
    QTemporaryDir dir;
    QString file;
    explicit SeededDatabase(qint64 trips)
    {
        file = dir.filePath(QStringLiteral("DATA.FDB"));
        setup::createDataDatabase(file, {});
        fb::Connection c;
        c.open(file);
        setup::TripGenerator gen;
        setup::storeTrips(&c, gen, trips);
        c.close();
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
