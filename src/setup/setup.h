#pragma once
// Creating, upgrading and filling installations: the work behind kalvora-setup, shared with
// the test fixtures and the benchmarks so that all of them make databases the same way.

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <stdexcept>

#include "data/fb.h"

namespace setup {

// A failed step: what failed (a file, a step) and why, for "kalvora-setup: <what>: <reason>".
class Error : public std::runtime_error
{
public:
    Error(const QString &what, const QString &reason);
    QString step() const { return m_what; }
    QString reason() const { return m_reason; }
    // "<what>: <reason>" on one line.
    QString message() const;

private:
    QString m_what;
    QString m_reason;
};

// KALVORA_SCHEMA_DIR, else "schema" beside the executable, else "../share/kalvora/schema" from
// it (an installed tool), else the source tree's folder.
QString schemaDir();
// The text of one schema script; throws Error when it cannot be read.
QString schemaScript(const QString &name);

// "host:/path" or "host/port:/path": files live on a Firebird server and are reached only
// through it.
bool isServerPath(const QString &path);
// The folder as written in Db_Ayar.ini: no trailing separator.
QString normalizedFolder(const QString &folder);

// Whether a database exists: a local file, or a server's database that can be attached.
bool databaseExists(const QString &file, const fb::Credentials &credentials);
// Drops a database through the engine that made it: the only way to remove a file a server
// owns. Errors are swallowed; this only tidies up after a failure.
void dropDatabase(const QString &file, const fb::Credentials &credentials);

// Creates the database file and runs company.sql / data.sql in it.
void createCompanyDatabase(const QString &file, const fb::Credentials &credentials);
void createDataDatabase(const QString &file, const fb::Credentials &credentials);

// Setup's database account, attached the way the program attaches: the password from the
// secret store with the given user (SYSDBA when none is named); with ISC_PASSWORD set in the
// environment, or with no stored password, only
// a user named on purpose, so that the client's ISC_USER / ISC_PASSWORD apply and the
// embedded engine acts as the user running the tool. That user then owns the databases it
// makes, and the program, run by the same user, may use them.
fb::Credentials defaultCredentials(const QString &user = QString());

// The Firebird account a server installation makes for itself unless another is named.
inline const QString defaultAccount = QStringLiteral("KALVORA");
// An account name as Firebird keeps it, in upper case; throws Error unless it is a plain
// identifier (letters, digits, "_" and "$", at most 31) other than SYSDBA. The name reaches
// the server as SQL text only after this check.
QString accountName(const QString &name);
// A new password for an account: 24 letters and digits from the system's random source.
QString generatePassword();
// Makes the account on the server of `dbFolder` (which must exist there), with the right to
// create databases; removes it again. Both need the administrator's credentials.
void createAccount(const QString &dbFolder, const fb::Credentials &admin, const QString &name,
                   const QString &password);
void dropAccount(const QString &dbFolder, const fb::Credentials &admin, const QString &name);

struct InitOptions
{
    QString dbFolder;   // local path, or host:/path for a server
    QString programDir; // Ayarlar/Db_Ayar.ini goes here
    QString companyCode;
    QString userName;
    QString password;
    // The administrator's credentials (or none, so that ISC_USER / ISC_PASSWORD apply).
    fb::Credentials credentials;
    // Server installations only: the name of a Firebird account of the installation's own,
    // made with a generated password that goes into the secret store only. It owns every
    // database made, and the program connects as it; "" makes none and uses `credentials`.
    QString account;
    // When the company's data database is named; tests pin it.
    QDateTime now = QDateTime::currentDateTime();
};

struct Installation
{
    QString dbFolder;
    QString programDir;
    QString settingsFile;     // <program dir>/Ayarlar/Db_Ayar.ini
    QString companyDatabase;  // <folder>/FIRMA.FDB
    QString templateDatabase; // <folder>/Bos_Data/DATA.FDB
    QString dataName;         // FIRMA_TANIM.DATA_YOL
    QString dataDatabase;     // <folder>/<DATA_YOL>.FDB
    int companyId = 0;
    int userId = 0;
    QString account;         // the account of its own, when one was made
    QString accountPassword; // its password, held in memory for a caller asked to show it
};

// Makes a new installation; refuses an existing one and removes whatever it made when a
// step fails.
Installation init(const InitOptions &options);

// The name a new data database gets: "YYYY_HH_MM_SS" of `when`, advanced second by second
// past names for which `taken` answers true.
QString dataDatabaseName(const QDateTime &when, const std::function<bool(const QString &)> &taken);

// The file of a data database named in FIRMA_TANIM.DATA_YOL. In a local folder an existing
// file whose extension differs only in case is accepted.
QString dataDatabaseFile(const QString &dbFolder, const QString &dataName);

// Applies the upgrade scripts to FIRMA.FDB, the template and every data database of the
// installation; returns the files upgraded.
QStringList upgrade(const QString &dbFolder, const fb::Credentials &credentials);

struct DemoOptions
{
    qint64 trips = 2000;
    quint64 seed = 1;
    QDate today = QDate::currentDate();
    // Called now and then with the number of trips stored so far.
    std::function<void(qint64 done, qint64 total)> progress;
};

// Fills the company's data database with lookup values and generated trips.
void demo(const QString &dbFolder, const QString &companyCode, qint64 trips,
          const fb::Credentials &credentials);
void demo(const QString &dbFolder, const QString &companyCode, const DemoOptions &options,
          const fb::Credentials &credentials);

// Stores the password of the database account in the platform's secret store.
void storeDatabasePassword(const QString &password);

// Gives the installation's own account (on a server) a new generated password: set by the
// account itself with ALTER USER, through FIRMA.FDB in `dbFolder`, then kept in the secret
// store, which must hold the current one. Should the store refuse the new one, the old
// password is set back, so that the program is never left without a working one. Returns
// the new password.
QString changeDatabasePassword(const QString &dbFolder, const QString &account);
// Throws Error unless `account` gets into FIRMA.FDB of the server folder with `password`.
void checkDatabasePassword(const QString &dbFolder, const QString &account, const QString &password);

} // namespace setup
