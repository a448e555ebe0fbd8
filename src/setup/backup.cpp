/*
 * Backs up and restores an installation's Firebird databases through the engine's service manager.
 * The backup functions all end in backupDatabase, which lets a file take its final name only once
 * it is complete; the company variants first look the data database up in the company list in
 * FIRMA.FDB. Restores go through restoreInto into a database that was not there before, and a
 * company's row is pointed at the new one only after that has succeeded. Engine failures caught
 * here are rethrown as Error with the database, file or company they concern.
 */
#include "setup/backup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <QTemporaryFile>

#include <ibase.h>

#include <memory>

#include <cstdio>
#include <unistd.h>

#include "data/fb.h"
#include "setup/setup.h"

namespace setup {

namespace {

// Besides naming the file, this is the label backupAll gives the company database in its items and
// progress calls.
const QString companyFileName = QStringLiteral("FIRMA.FDB");

// Plain text joining, because the folder may also be a server path such as "host:/path", which is
// no path of this computer.
QString join(const QString &folder, const QString &name)
{
    return folder + QLatin1Char('/') + name;
}

// The engine's error, said so that whoever runs the tool knows what to do about it.
QString explain(const fb::Error &e, const QString &database)
{
    if (e.has(isc_already_opened))
        return QStringLiteral(
                   "another program on this computer has this database open (Kalvora?), and "
                   "an embedded database admits one program at a time: close it and try again "
                   "(with a Firebird server, backups run while clerks work) (%1)")
            .arg(e.message().simplified());
    // A shutdown refused because users are attached ends here. restoreCompany asks for it before
    // it creates anything, which is what lets the text say that nothing was changed.
    if (e.has(isc_shutfail) || e.has(isc_lock_timeout))
        return QStringLiteral("someone is working in %1; nothing was changed. Ask everyone to "
                              "leave it in Kalvora, then try again (%2)")
            .arg(database, e.message().simplified());
    return e.message().simplified();
}

// One row of FIRMA_TANIM. The id is what restoreCompany updates by, since two rows can carry one
// code; dataName is the trimmed DATA_YOL and is empty for a company without a data database.
struct Company
{
    int id = 0;
    QString code;
    QString dataName;
};

QList<Company> companies(const QString &folder, const fb::Credentials &credentials)
{
    const QString companyFile = join(folder, companyFileName);
    // Only a local folder can be checked from here; with a server path it is the open below that
    // finds a missing database.
    if (!isServerPath(folder) && !QFileInfo::exists(companyFile))
        throw Error(companyFile, QStringLiteral("not found"));
    QList<Company> out;
    try {
        fb::Connection c;
        c.setCredentials(credentials);
        c.open(companyFile);
        fb::Transaction t(&c);
        // The order by id decides between rows with the same code: company() takes the first
        // match, so the lower id wins. The trim turns a DATA_YOL of blanks into an empty string,
        // which the isEmpty() checks rely on.
        fb::Statement s(&c, QStringLiteral("select id, firma_kodu, trim(data_yol) from firma_tanim "
                                           "order by id"));
        s.openCursor(&t);
        while (s.fetch())
            out.append({s.value(0).toInt(), s.value(1).toString(), s.value(2).toString()});
        t.commit();
        c.close();
    } catch (const fb::Error &e) {
        throw Error(companyFile, explain(e, companyFile));
    }
    return out;
}

// The first company with the code, compared exactly as the login does.
Company company(const QString &folder, const QString &code, const fb::Credentials &credentials)
{
    for (const Company &c : companies(folder, credentials)) {
        if (c.code != code)
            continue;
        // Checked here so that callers can build a database path from dataName without testing it
        // themselves.
        if (c.dataName.isEmpty())
            throw Error(QStringLiteral("company %1").arg(code),
                        QStringLiteral("has no data database (DATA_YOL is empty)"));
        return c;
    }
    throw Error(QStringLiteral("company %1").arg(code),
                QStringLiteral("not found in %1").arg(join(folder, companyFileName)));
}

// Restores `in` into the new database `database`; whatever a failed restore made of it is
// dropped again, and a database that was there before is never touched.
void restoreInto(fb::Services &services, QFile &in, const QString &database,
                 const fb::Credentials &credentials, const fb::ServiceProgress &progress)
{
    try {
        services.restore(&in, fb::DatabaseLocation::of(database).path, progress);
        return;
    } catch (const fb::Error &e) {
        // In this one failure the database on disk is not the restore's own work, so it must not
        // reach the dropDatabase below, which would delete somebody's data.
        if (e.has(isc_gbak_db_exists))
            throw Error(database, QStringLiteral("already exists"));
        dropDatabase(database, credentials);
        throw Error(in.fileName(), e.message().simplified());
    } catch (const std::runtime_error &e) {
        dropDatabase(database, credentials);
        // An Error can come out of the progress callback, which throws one to stop an interrupted
        // run. It already names its subject, so it goes on unchanged, after the half-made database
        // has been dropped.
        if (dynamic_cast<const Error *>(&e))
            throw;
        throw Error(in.fileName(), fb::messageOf(e));
    } catch (...) {
        // Exceptions outside runtime_error, such as std::bad_alloc, must not leave a half-restored
        // database behind either.
        dropDatabase(database, credentials);
        throw;
    }
}

// A file name for a company's backup: its code, with what a file name cannot hold replaced.
QString fileNameFor(const QString &code)
{
    // For example " A/B 1 " becomes "A_B_1". Different codes can end up as the same name, and a
    // blank code gives an empty one; backupAll deals with both.
    QString name;
    for (const QChar c : code.trimmed())
        name += c.isLetterOrNumber() || c == QLatin1Char('-') ? c : QLatin1Char('_');
    return name;
}

} // namespace

void backupDatabase(const QString &database, const QString &file,
                    const fb::Credentials &credentials, const fb::ServiceProgress &progress)
{
    const fb::DatabaseLocation at = fb::DatabaseLocation::of(database);
    if (at.isLocal() && !QFileInfo::exists(database))
        throw Error(database, QStringLiteral("not found"));
    const QString folder = QFileInfo(file).absolutePath();
    if (!QDir().mkpath(folder))
        throw Error(folder, QStringLiteral("cannot create the folder"));
    // Written under a temporary name and renamed once complete: a backup that fails or is
    // cut short never leaves a file that looks like a backup.
    try {
        if (at.isLocal()) {
            // The embedded engine writes the file itself, as gbak does.
            QTemporaryFile part(file + QStringLiteral(".XXXXXX.part"));
            if (!part.open())
                throw Error(file, part.errorString());
            // The engine writes to the file by its name, so only the name is needed from here on.
            // The object has to stay alive: its destructor removes the partial file when anything
            // below throws.
            part.close();
            fb::Services services(at.server, credentials);
            services.backupToFile(at.path, part.fileName(), progress);
            QFile written(part.fileName());
            // The order matters. fsync puts the contents on the disk before the rename gives them
            // the final name, so a power cut cannot leave that name on a file with missing data.
            // The rename replaces an older backup in one step, which works because the partial
            // file lies in the same folder.
            if (!written.open(QIODevice::ReadOnly) || ::fsync(written.handle()) != 0
                || ::rename(QFile::encodeName(part.fileName()).constData(),
                            QFile::encodeName(file).constData()) != 0)
                throw Error(file, QStringLiteral("cannot complete the file"));
            // Reached only after the rename, when the temporary name no longer exists; every
            // earlier throw leaves the automatic removal switched on.
            part.setAutoRemove(false);
            return;
        }
        // A server cannot write to this computer, so the backup arrives as a stream. QSaveFile
        // keeps it under a temporary name until commit(), and leaving the block without a commit
        // discards it.
        QSaveFile out(file);
        if (!out.open(QIODevice::WriteOnly))
            throw Error(file, out.errorString());
        fb::Services services(at.server, credentials);
        services.backup(at.path, &out, progress);
        if (!out.commit())
            throw Error(file, out.errorString());
    } catch (const fb::Error &e) {
        throw Error(database, explain(e, database));
    } catch (const Error &) {
        // Without this clause the runtime_error one below would wrap the error a second time.
        throw;
    } catch (const std::runtime_error &e) {
        throw Error(file, fb::messageOf(e));
    }
}

void backupCompany(const QString &dbFolder, const QString &companyCode, const QString &file,
                   const fb::Credentials &credentials, const fb::ServiceProgress &progress)
{
    const QString folder = normalizedFolder(dbFolder);
    const Company c = company(folder, companyCode, credentials);
    backupDatabase(dataDatabaseFile(folder, c.dataName), file, credentials, progress);
}

void backupCompanyDatabase(const QString &dbFolder, const QString &file,
                           const fb::Credentials &credentials, const fb::ServiceProgress &progress)
{
    backupDatabase(join(normalizedFolder(dbFolder), companyFileName), file, credentials, progress);
}

QList<BackupItem> backupAll(const QString &dbFolder, const QString &folder,
                            const fb::Credentials &credentials,
                            const std::function<void(const QString &, qint64, qint64)> &progress)
{
    if (!QDir().mkpath(folder))
        throw Error(folder, QStringLiteral("cannot create the folder"));
    const QString db = normalizedFolder(dbFolder);
    // A company list that cannot be read ends the whole run here; only failures inside run() are
    // kept per item.
    const QList<Company> all = companies(db, credentials);

    QList<BackupItem> items;
    // Turns a failure into an entry of the result so that the next database still gets its turn.
    // The item carries the file name even when the backup failed, so error is what tells whether
    // the file was written.
    auto run = [&](const QString &what, const QString &database, const QString &file) {
        BackupItem item{what, file, QString()};
        try {
            backupDatabase(database, file, credentials, [&](qint64 done, qint64 total) {
                if (progress)
                    progress(what, done, total);
            });
        } catch (const Error &e) {
            item.error = e.message();
        }
        items.append(item);
    };
    run(companyFileName, join(db, companyFileName), join(folder, QStringLiteral("FIRMA.fbk")));
    // FIRMA is taken from the start, or a company with that code would overwrite the company
    // database's backup. Names are compared in upper case, for file systems that ignore case.
    // Example: two companies coded 01 with data databases D1 and D2 give 01.fbk and 01_D2.fbk.
    QSet<QString> used{QStringLiteral("FIRMA")};
    for (const Company &c : all) {
        const QString what = QStringLiteral("company %1").arg(c.code);
        if (c.dataName.isEmpty()) {
            items.append({what, QString(), QStringLiteral("has no data database (DATA_YOL is empty)")});
            continue;
        }
        QString name = fileNameFor(c.code);
        // Two companies with one code, or a code that says nothing: the data database's own
        // name tells them apart.
        if (name.isEmpty() || used.contains(name.toUpper()))
            name = (name.isEmpty() ? QString() : name + QLatin1Char('_')) + c.dataName;
        used.insert(name.toUpper());
        run(what, dataDatabaseFile(db, c.dataName), join(folder, name + QStringLiteral(".fbk")));
    }
    return items;
}

RestoreResult restoreCompany(const QString &dbFolder, const QString &companyCode,
                             const QString &file, const fb::Credentials &credentials,
                             const fb::ServiceProgress &progress, const QDateTime &now)
{
    QFile in(file);
    // Opened before the company is looked up or shut down, so a wrong file name fails while
    // nothing has been touched.
    if (!in.open(QIODevice::ReadOnly))
        throw Error(file, in.errorString());
    const QString folder = normalizedFolder(dbFolder);
    const bool server = isServerPath(folder);
    const Company c = company(folder, companyCode, credentials);
    const QString what = QStringLiteral("company %1").arg(companyCode);

    RestoreResult result;
    const QString previous = dataDatabaseFile(folder, c.dataName);
    // A company whose data database is gone can still be restored: previousDatabase then stays
    // empty, and both the shutdown and the bringing online are skipped.
    if (databaseExists(previous, credentials))
        result.previousDatabase = previous;

    // Every database of the installation is reached through one engine: this process's, or
    // the server's.
    const fb::DatabaseLocation previousAt = fb::DatabaseLocation::of(previous);
    std::unique_ptr<fb::Services> services;
    try {
        services = std::make_unique<fb::Services>(previousAt.server, credentials);
        // Nobody may go on working in the database being replaced: whoever does would lose
        // that work unseen. The shutdown is refused while anyone is attached, and it keeps
        // newcomers out until the company has switched.
        if (!result.previousDatabase.isEmpty())
            services->shutdown(previousAt.path);
    } catch (const fb::Error &e) {
        throw Error(what, explain(e, previous));
    }
    // Brings the previous database online again on every way out, after success as after failure.
    // It is created only once the shutdown has succeeded, and it is declared after services so
    // that it is destroyed first, while the pointer it holds is still valid.
    struct Online
    {
        fb::Services *services;
        QString path;
        ~Online()
        {
            if (path.isEmpty())
                return;
            // The destructor may run while another exception is on its way, and a second one
            // leaving it would end the program, so a failure is only logged.
            try {
                services->bringOnline(path);
            } catch (const fb::Error &e) {
                qWarning("kalvora-setup: %s could not be brought online again: %s",
                         qPrintable(path), qPrintable(e.message()));
            }
        }
    } online{services.get(), result.previousDatabase.isEmpty() ? QString() : previousAt.path};

    // The callback reports whether a name is already in use in this folder, so that the restore
    // gets a name of its own.
    result.dataName = dataDatabaseName(now, [&](const QString &name) {
        const QString f = join(folder, name + QStringLiteral(".FDB"));
        return server ? databaseExists(f, credentials)
                      : QFileInfo::exists(dataDatabaseFile(folder, name));
    });
    result.dataDatabase = join(folder, result.dataName + QStringLiteral(".FDB"));
    restoreInto(*services, in, result.dataDatabase, credentials, progress);

    const QString companyFile = join(folder, companyFileName);
    try {
        fb::Connection connection;
        connection.setCredentials(credentials);
        connection.open(companyFile);
        fb::Transaction t(&connection);
        // This update is the actual switch. Until its commit the company's row still names the
        // previous database, so a failure up to here leaves the company where it was.
        fb::Statement s(&connection,
                        QStringLiteral("update firma_tanim set data_yol = :YOL where id = :ID"));
        s.setParameter(QStringLiteral("YOL"), result.dataName);
        s.setParameter(QStringLiteral("ID"), c.id);
        // The row was read before the restore, which can take long, and may have been deleted
        // since. Throwing fb::Error sends this case through the handler below, which drops the
        // restored database that no row would name.
        if (s.execute(&t) != 1)
            throw fb::Error(QStringLiteral("%1 is no longer in FIRMA_TANIM").arg(what));
        t.commit();
        connection.close();
    } catch (const fb::Error &e) {
        dropDatabase(result.dataDatabase, credentials);
        throw Error(companyFile, e.message().simplified());
    }
    return result;
}

QString restoreCompanyDatabase(const QString &dbFolder, const QString &file,
                               const fb::Credentials &credentials,
                               const fb::ServiceProgress &progress)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        throw Error(file, in.errorString());
    const QString target = join(normalizedFolder(dbFolder), companyFileName);
    // Checked before the restore starts, to give advice along with the refusal. Should the file
    // appear after this check, restoreInto still refuses it through the engine's own error.
    if (databaseExists(target, credentials))
        throw Error(target, QStringLiteral("already exists; a restore never replaces a company "
                                           "database: move it away first"));
    std::unique_ptr<fb::Services> services;
    try {
        services = std::make_unique<fb::Services>(fb::DatabaseLocation::of(target).server, credentials);
    } catch (const fb::Error &e) {
        throw Error(target, explain(e, target));
    }
    restoreInto(*services, in, target, credentials, progress);
    return target;
}

} // namespace setup
