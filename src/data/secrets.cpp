#include "data/secrets.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QEventLoop>
#include <QTimer>

#include <qt6keychain/keychain.h>

#include <atomic>

namespace secrets {

namespace {

const QString service = QStringLiteral("Kalvora");
constexpr int timeoutMs = 5000;

// The keychain runs its jobs one after another: once one hangs (a store waiting for a
// password prompt nobody answers), every later job would wait behind it too.
std::atomic<bool> storeHangs{false};

QString keyOf(Entry entry)
{
    switch (entry) {
    case Entry::DatabasePassword:
        return QStringLiteral("DatabasePassword");
    case Entry::LoginPassword:
        return QStringLiteral("LoginPassword");
    }
    return QString();
}

// Starts the job and waits for it; false when it did not finish in time. A job that timed
// out is left to delete itself should it ever finish.
bool run(QKeychain::Job *job)
{
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    QEventLoop loop;
    bool finished = false;
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    job->start();
    if (!finished)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (!finished) {
        storeHangs = true;
        QObject::disconnect(job, nullptr, &loop, nullptr);
        job->setAutoDelete(true);
    }
    return finished;
}

// The bus names the keychain's back ends answer on: the Secret Service (gnome-keyring,
// KeePassXC, KWallet 5.97+) and KWallet's own.
const char *const storeNames[] = {"org.freedesktop.secrets", "org.kde.kwalletd6", "org.kde.kwalletd5"};
constexpr int pingTimeoutMs = 250;

// Whether a store runs in this session and answers, found out once and quickly: no session
// bus, or no store running on it, means no store. A store that is not running is not started
// here: D-Bus activation of a keyring without a desktop to unlock it in can wait for a
// password prompt nobody sees. A store that does not answer a ping at once counts as absent.
bool probe()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return false;
    for (const char *name : storeNames) {
        const QString service = QLatin1String(name);
        if (!bus.interface()->isServiceRegistered(service).value())
            continue;
        const QDBusMessage ping = QDBusMessage::createMethodCall(
            service, QStringLiteral("/"), QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping"));
        const QDBusMessage reply = bus.call(ping, QDBus::Block, pingTimeoutMs);
        return reply.type() == QDBusMessage::ReplyMessage;
    }
    return false;
}

bool usable()
{
    if (!QCoreApplication::instance() || storeHangs)
        return false;
    return present();
}

} // namespace

bool present()
{
    if (!QCoreApplication::instance())
        return false;
    static const bool answered = probe();
    return answered;
}

std::optional<QString> read(Entry entry)
{
    if (!usable())
        return std::nullopt;
    auto *job = new QKeychain::ReadPasswordJob(service);
    job->setKey(keyOf(entry));
    if (!run(job))
        return std::nullopt;
    std::optional<QString> result;
    if (job->error() == QKeychain::NoError)
        result = job->textData();
    delete job;
    return result;
}

bool write(Entry entry, const QString &value)
{
    if (!usable())
        return false;
    auto *job = new QKeychain::WritePasswordJob(service);
    job->setKey(keyOf(entry));
    job->setTextData(value);
    if (!run(job))
        return false;
    const bool ok = job->error() == QKeychain::NoError;
    delete job;
    return ok;
}

bool remove(Entry entry)
{
    if (!usable())
        return false;
    auto *job = new QKeychain::DeletePasswordJob(service);
    job->setKey(keyOf(entry));
    if (!run(job))
        return false;
    const bool ok = job->error() == QKeychain::NoError || job->error() == QKeychain::EntryNotFound;
    delete job;
    return ok;
}

bool available()
{
    if (!usable())
        return false;
    auto *job = new QKeychain::ReadPasswordJob(service);
    job->setKey(QStringLiteral("AvailabilityProbe"));
    if (!run(job))
        return false;
    const bool ok = job->error() == QKeychain::NoError || job->error() == QKeychain::EntryNotFound;
    delete job;
    return ok;
}

} // namespace secrets
