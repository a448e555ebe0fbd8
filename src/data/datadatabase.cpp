#include "datadatabase.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

#include <ibase.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

#include "datamodules.h"
#include "services.h"

namespace database {

namespace {

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Puts the finished copy in place under its name unless a file already has it; false then.
bool placeWithoutOverwriting(const QString &from, const QString &to)
{
    const QByteArray f = QFile::encodeName(from), t = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, f.constData(), AT_FDCWD, t.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno == EEXIST)
        return false;
    // A file system that cannot rename without replacing can still link without replacing;
    // the temporary name is removed by its owner afterwards.
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        throw fb::Error(QStringLiteral("Veri tabanı yerine konamadı (%1): %2").arg(to, systemError(errno)));
    if (::link(f.constData(), t.constData()) == 0)
        return true;
    if (errno == EEXIST)
        return false;
    throw fb::Error(QStringLiteral("Veri tabanı yerine konamadı (%1): %2").arg(to, systemError(errno)));
}

void syncFolder(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Copies the template to `target`; false when a file of that name appeared meanwhile.
bool copyTemplate(const QString &source, const QString &target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        throw fb::Error(QStringLiteral("Boş veri tabanı okunamadı (%1): %2").arg(source, in.errorString()));
    const QFileInfo placed(target);
    QTemporaryFile out(placed.path() + QStringLiteral("/.") + placed.fileName() + QStringLiteral(".XXXXXX"));
    if (!out.open())
        throw fb::Error(QStringLiteral("Veri tabanı klasörüne yazılamıyor (%1): %2")
                            .arg(placed.path(), out.errorString()));
    // Written straight to the descriptor, so that a full disk is told by its own error.
    auto writeFailed = [&](int error) {
        return fb::Error(QStringLiteral("Veri tabanı yazılamadı (%1): %2").arg(target, systemError(error)));
    };
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(1 << 20);
        if (chunk.isEmpty() && in.error() != QFileDevice::NoError)
            throw fb::Error(QStringLiteral("Boş veri tabanı okunamadı (%1): %2").arg(source, in.errorString()));
        for (qsizetype done = 0; done < chunk.size();) {
            const ssize_t n = ::write(out.handle(), chunk.constData() + done, size_t(chunk.size() - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                throw writeFailed(n < 0 ? errno : ENOSPC);
            done += n;
        }
    }
    // On the disk before its name points at it: a crash never leaves a torn database behind.
    if (::fsync(out.handle()) != 0)
        throw writeFailed(errno);
    out.setPermissions(in.permissions());
    if (!placeWithoutOverwriting(out.fileName(), target))
        return false;
    syncFolder(placed.path());
    return true;
}

} // namespace

bool databaseExists(const QString &file, const fb::Credentials &credentials)
{
    if (!isServerPath(file))
        return QFileInfo::exists(file);
    fb::Connection c;
    c.setCredentials(credentials);
    try {
        c.open(file);
    } catch (const fb::Error &) {
        return false;
    }
    c.close();
    return true;
}

bool isServerPath(const QString &path)
{
    return !fb::DatabaseLocation::of(path).isLocal();
}

QString templateDatabase(const QString &folder)
{
    return folder + QStringLiteral("/Bos_Data/DATA.FDB");
}

QString dataDatabaseName(const QDateTime &when, const std::function<bool(const QString &)> &taken)
{
    QDateTime t = when;
    // A day's worth of seconds: a folder that full is broken, not busy.
    for (int i = 0; i < 86400; ++i, t = t.addSecs(1)) {
        const QString name = t.toString(QStringLiteral("yyyy_HH_mm_ss"));
        if (!taken || !taken(name))
            return name;
    }
    throw fb::Error(QStringLiteral("Yeni veri tabanı için boş ad kalmadı"));
}

QString createDataDatabase(const QString &folder, const QDateTime &when,
                           const std::function<bool(const QString &)> &taken,
                           const fb::Credentials &credentials)
{
    const QString source = templateDatabase(folder);
    const fb::DatabaseLocation location = fb::DatabaseLocation::of(folder);
    const bool server = !location.isLocal();
    auto exists = [&](const QString &name) {
        if (taken && taken(name))
            return true;
        // A local folder's file counts whatever the case of its extension.
        return databaseExists(server ? folder + QLatin1Char('/') + name + QStringLiteral(".FDB")
                                     : dataDatabase(folder, name),
                              credentials);
    };

    if (!server) {
        if (!QFileInfo(source).isFile())
            throw fb::Error(QStringLiteral("Boş veri tabanı bulunamadı: %1").arg(source));
        // The name is checked again as the copy is put in place: another program may take it
        // in between.
        QStringList lost;
        for (;;) {
            const QString name = dataDatabaseName(
                when, [&](const QString &n) { return lost.contains(n) || exists(n); });
            if (copyTemplate(source, folder + QLatin1Char('/') + name + QStringLiteral(".FDB")))
                return name;
            lost << name;
        }
    }

    // The backup travels through this machine, so nothing is left in the server's folder.
    QTemporaryFile backup(QDir::tempPath() + QStringLiteral("/kalvora-template-XXXXXX.fbk"));
    if (!backup.open())
        throw fb::Error(QStringLiteral("Geçici dosya açılamadı: %1").arg(backup.errorString()));
    try {
        fb::Services(location.server, credentials).backup(location.path + QStringLiteral("/Bos_Data/DATA.FDB"), &backup);
    } catch (const fb::Error &) {
        throw;
    } catch (const std::exception &e) {
        throw fb::Error(QStringLiteral("Geçici dosya yazılamadı: %1").arg(fb::messageOf(e)));
    }
    if (!backup.flush())
        throw fb::Error(QStringLiteral("Geçici dosya yazılamadı: %1").arg(backup.errorString()));
    const QString name = dataDatabaseName(when, exists);
    backup.seek(0);
    restoreDatabase(&backup, folder + QLatin1Char('/') + name + QStringLiteral(".FDB"), credentials);
    return name;
}

void restoreDatabase(QIODevice *backup, const QString &file, const fb::Credentials &credentials)
{
    const fb::DatabaseLocation location = fb::DatabaseLocation::of(file);
    try {
        fb::Services(location.server, credentials).restore(backup, location.path);
    } catch (const std::exception &e) {
        // A restore cut short leaves its half-made database behind; one refused because the
        // file exists made nothing, and what is there is not ours to remove.
        const auto *engine = dynamic_cast<const fb::Error *>(&e);
        if (!engine || !engine->has(isc_gbak_db_exists)) {
            try {
                removeDataDatabase(file, credentials);
            } catch (const fb::Error &) {
            }
        }
        if (engine)
            throw;
        throw fb::Error(QStringLiteral("Yedek okunamadı: %1").arg(fb::messageOf(e)));
    }
}

void removeDataDatabase(const QString &file, const fb::Credentials &credentials)
{
    if (!isServerPath(file)) {
        if (QFileInfo::exists(file) && !QFile::remove(file))
            throw fb::Error(QStringLiteral("Veri tabanı silinemedi: %1").arg(file));
        return;
    }
    fb::Connection c;
    c.setCredentials(credentials);
    c.open(file);
    c.drop();
}

} // namespace database
