/*
 * Carries out the setup tool's use, backup and restore commands and manages the pointer file that
 * tells the program which installation to use. Each command reads its options, finds the database
 * folder and hands the work to the functions of setup/backup.h with a Progress as callback.
 * Progress also carries interrupts: the signal handler only sets a flag, and the next progress
 * call throws, so that the running action cleans up after itself. Errors are thrown to the caller,
 * except that a backup of everything prints them per database and returns 1.
 */
#include "setup/commands.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <csignal>
#include <iostream>

#include "data/fb.h"
#include "data/settings.h"
#include "setup/backup.h"
#include "setup/setup.h"

namespace setup {

namespace {

// An option given with an empty value counts as missing too.
QString required(const QCommandLineParser &p, const QString &option)
{
    const QString v = p.value(option);
    if (v.isEmpty())
        throw Error(QStringLiteral("--") + option, QStringLiteral("missing (see --help)"));
    return v;
}

settings::PointerScope scopeOf(bool system)
{
    return system ? settings::PointerScope::System : settings::PointerScope::User;
}

// --db-folder, else the database folder of the installation the program finds (or the one
// in --program-dir).
QString databaseFolder(const QCommandLineParser &p)
{
    // An empty --db-folder is an error and does not fall back to the installation, so a script
    // with an unset variable cannot work on another folder unnoticed.
    if (p.isSet(QStringLiteral("db-folder")))
        return required(p, QStringLiteral("db-folder"));
    // Must come before settings::databaseFolder(), whose answer depends on the program folder set
    // here.
    if (p.isSet(QStringLiteral("program-dir")))
        settings::setProgramDir(QDir(p.value(QStringLiteral("program-dir"))).absolutePath());
    const QString folder = settings::databaseFolder();
    if (folder.isEmpty())
        throw Error(QStringLiteral("--db-folder"),
                    QStringLiteral("missing, and %1 names none (see --help)")
                        .arg(settings::settingsPath(QStringLiteral("Db_Ayar.ini"))));
    return folder;
}

// Once the engine is loaded it takes SIGINT and SIGTERM for itself; an interrupted backup
// or restore must stop through its own failure path, which removes what it left half made.
volatile std::sig_atomic_t interrupted = 0;

void takeInterrupts()
{
    // The handler does nothing but set the flag, since hardly anything else is allowed inside a
    // signal handler. The flag is not cleared again, so whatever is started later in the same run
    // stops as well.
    struct sigaction sa{};
    sa.sa_handler = [](int) { interrupted = 1; };
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
}

QString megabytes(qint64 bytes)
{
    // Counts in units of 1024 * 1024 bytes: 1572864 gives "1.5 MB".
    return QString::number(bytes / 1048576.0, 'f', 1) + QStringLiteral(" MB");
}

// Prints how far an action has come, about once a second.
class Progress
{
public:
    explicit Progress(const QString &what) : m_what(what) { m_timer.start(); }
    void operator()(qint64 done, qint64 total)
    {
        // The first call comes from a running action, when the engine is already loaded and has
        // set its own handlers. Installed any earlier, these would be replaced by the engine's.
        if (!m_engineLoaded) {
            takeInterrupts();
            m_engineLoaded = true;
        }
        // Comes before the once-a-second check below, so an interrupt is noticed at the next call
        // even when no line is due.
        if (interrupted)
            throw Error(m_what, QStringLiteral("interrupted; nothing was kept of this run"));
        if (m_timer.elapsed() < m_next)
            return;
        // Counted from the line just printed: one at 1200 ms puts the next at 2200 ms or later. As
        // m_next starts at 1000, an action shorter than a second prints no progress.
        m_next = m_timer.elapsed() + 1000;
        std::cout << m_what.toStdString() << ": " << megabytes(done).toStdString();
        // Without a known total only the amount done is shown, which also avoids a division by
        // zero. The percentage is cut to a whole number: 150 of 400 gives 37 %.
        if (total > 0)
            std::cout << " of " << megabytes(total).toStdString() << " (" << done * 100 / total
                      << " %)";
        std::cout << ", " << seconds().toStdString() << std::endl;
    }
    QString seconds() const { return QString::number(m_timer.elapsed() / 1000.0, 'f', 1) + " s"; }

private:
    QString m_what;
    QElapsedTimer m_timer;
    qint64 m_next = 1000;
    bool m_engineLoaded = false;
};

} // namespace

// True only when the program lies beside this tool, has no Ayarlar folder there to find its
// settings in, and the installation is in another folder.
bool needsPointer(const QString &programDir)
{
    const QString bin = QCoreApplication::applicationDirPath();
    return QFileInfo(bin + QStringLiteral("/kalvora")).isExecutable()
           && !QFileInfo(bin + QStringLiteral("/Ayarlar")).isDir()
           && QDir(programDir).absolutePath() != QDir(bin).absolutePath();
}

// Throws only when the pointer leads to another installation that still has its Db_Ayar.ini. No
// pointer, an empty one, one to the same folder and one to a folder without that file all count as
// free.
void checkPointerFree(bool system, const QString &programDir)
{
    const QString file = settings::pointerFile(scopeOf(system));
    if (file.isEmpty() || !QFileInfo::exists(file))
        return;
    const QString pointed = settings::readPointer(file);
    if (pointed.isEmpty() || QDir(pointed).absolutePath() == QDir(programDir).absolutePath()
        || !QFileInfo::exists(pointed + QStringLiteral("/Ayarlar/Db_Ayar.ini")))
        return;
    throw Error(file, QStringLiteral("points at the installation in %1; remove the file first to "
                                     "point the program elsewhere")
                          .arg(pointed));
}

void pointAt(bool system, const QString &programDir)
{
    const QString dir = QDir(programDir).absolutePath();
    try {
        settings::writePointer(scopeOf(system), dir);
    } catch (const std::runtime_error &e) {
        throw Error(QStringLiteral("installation pointer"), fb::messageOf(e));
    }
    std::cout << "Kalvora " << (system ? "for every user of this computer" : "for this user")
              << " now uses the installation in " << dir.toStdString() << " ("
              << settings::pointerFile(scopeOf(system)).toStdString() << ")" << std::endl;
}

int useCommand(const QCommandLineParser &p)
{
    const QString dir = QDir(required(p, QStringLiteral("program-dir"))).absolutePath();
    // Checked first, so that the pointer is not set to a folder without settings.
    if (!QFileInfo::exists(dir + QStringLiteral("/Ayarlar/Db_Ayar.ini")))
        throw Error(dir, QStringLiteral("holds no installation (Ayarlar/Db_Ayar.ini)"));
    pointAt(p.isSet(QStringLiteral("system")), dir);
    return 0;
}

int backupCommand(const QCommandLineParser &p)
{
    const QString folder = databaseFolder(p);
    const fb::Credentials credentials = defaultCredentials(p.value(QStringLiteral("db-user")));
    const QString to = required(p, QStringLiteral("to"));
    // Tested first, so --all wins over --company-database and --company. Here --to names a folder,
    // while for a single backup it names the file.
    if (p.isSet(QStringLiteral("all"))) {
        Progress progress(to);
        QString current;
        const QList<BackupItem> items =
            backupAll(folder, to, credentials, [&](const QString &what, qint64 done, qint64 total) {
                // Each database gets a fresh Progress, so its time and its first line count from
                // its own start. current begins empty, which makes the first item replace the one
                // created above.
                if (what != current)
                    progress = Progress(current = what);
                progress(done, total);
            });
        int failed = 0;
        for (const BackupItem &item : items) {
            if (item.error.isEmpty()) {
                std::cout << "Backed up " << item.what.toStdString() << " into "
                          << item.file.toStdString() << std::endl;
            } else {
                ++failed;
                std::cerr << "kalvora-setup: " << item.what.toStdString() << ": "
                          << item.error.toStdString() << std::endl;
            }
        }
        // backupAll records an interrupt as the error of the database it hit and goes on, and the
        // following ones then fail at their first progress call. The list is printed to the end
        // before the run as a whole is reported as interrupted.
        if (interrupted)
            throw Error(QStringLiteral("backup"), QStringLiteral("interrupted"));
        return failed == 0 ? 0 : 1;
    }
    const bool companyDatabase = p.isSet(QStringLiteral("company-database"));
    // required() runs here, before any work starts, so the plain p.value() further down cannot be
    // empty.
    const QString what = companyDatabase ? QStringLiteral("FIRMA.FDB")
                                         : QStringLiteral("company %1").arg(required(p, QStringLiteral("company")));
    // Passed on with std::ref because std::function copies what it is given; this way the callback
    // and the closing message use one and the same object.
    Progress progress(what);
    if (companyDatabase)
        backupCompanyDatabase(folder, to, credentials, std::ref(progress));
    else
        backupCompany(folder, p.value(QStringLiteral("company")), to, credentials, std::ref(progress));
    std::cout << "Backed up " << what.toStdString() << " into " << to.toStdString() << " ("
              << megabytes(QFileInfo(to).size()).toStdString() << ") in "
              << progress.seconds().toStdString() << std::endl;
    return 0;
}

int restoreCommand(const QCommandLineParser &p)
{
    const QString folder = databaseFolder(p);
    const fb::Credentials credentials = defaultCredentials(p.value(QStringLiteral("db-user")));
    const QString from = required(p, QStringLiteral("from"));
    // Restoring FIRMA.FDB takes no company code, so this branch returns before --company is asked
    // for.
    if (p.isSet(QStringLiteral("company-database"))) {
        Progress progress(from);
        const QString file = restoreCompanyDatabase(folder, from, credentials, std::ref(progress));
        std::cout << "Restored " << file.toStdString() << " from " << from.toStdString() << " in "
                  << progress.seconds().toStdString() << std::endl;
        return 0;
    }
    const QString code = required(p, QStringLiteral("company"));
    Progress progress(from);
    const RestoreResult r = restoreCompany(folder, code, from, credentials, std::ref(progress));
    std::cout << "Restored company " << code.toStdString() << " from " << from.toStdString()
              << " into " << r.dataDatabase.toStdString() << " in "
              << progress.seconds().toStdString() << "; the company now works in it." << std::endl;
    // Empty when the company had no existing data database, and then there is nothing to keep or
    // remove.
    if (!r.previousDatabase.isEmpty())
        std::cout << "The data database it used before is kept as it was: "
                  << r.previousDatabase.toStdString()
                  << " (remove it once the restored data is checked)." << std::endl;
    return 0;
}

} // namespace setup
