// Backup through the service manager, as kalvora-setup makes it, against gbak -b.

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <stdexcept>

#include "bench.h"
#include "setup/backup.h"
#include "seed.h"

namespace {

bench::Register backup("backup.1m", [] {
    const QString database = bench::databaseWithTrips(1'000'000);
    QTemporaryDir dir;
    const QString ours = dir.filePath(QStringLiteral("ours.fbk"));
    const QString theirs = dir.filePath(QStringLiteral("gbak.fbk"));

    // The way kalvora-setup backs up: the embedded engine's service manager.
    auto viaServices = [&] { setup::backupDatabase(database, ours, {}); };
    auto viaGbak = [&] {
        QFile::remove(theirs);
        QProcess gbak;
        gbak.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        gbak.start(QStringLiteral("gbak"), {QStringLiteral("-b"), database, theirs});
        if (!gbak.waitForFinished(-1) || gbak.exitCode() != 0)
            throw std::runtime_error("gbak -b failed");
    };
    // Once each first, so that both read a database the system has cached.
    viaServices();
    viaGbak();
    const double servicesSeconds = bench::medianSeconds(3, viaServices);
    const double gbakSeconds = bench::medianSeconds(3, viaGbak);
    bench::info("backup.1m.services", servicesSeconds, " s");
    bench::info("backup.1m.gbak", gbakSeconds, " s");
    bench::info("backup.1m.size", QFile(ours).size() / 1048576.0, " MB");
    bench::report("backup.1m.ratio_to_gbak", servicesSeconds / gbakSeconds, 1.2);
});

} // namespace
