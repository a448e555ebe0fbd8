#pragma once
// Backups of an installation's databases and their restore, through the engine's service
// manager: for embedded and server installations alike, with the backup file on this
// computer.

#include <QDateTime>
#include <QList>
#include <QString>

#include "data/fb.h"
#include "data/services.h"

namespace setup {

// Writes a backup of `database` (a local file, or "host:/path") into `file` on this computer.
// The file appears only once the backup is complete: until then it is written under a
// temporary name beside it, which a failure removes (an existing `file` stays as it was).
void backupDatabase(const QString &database, const QString &file,
                    const fb::Credentials &credentials, const fb::ServiceProgress &progress = {});

// Writes a backup of the data database of company `companyCode` into `file`. The file
// appears only once the backup is complete: until then it is written under a temporary name
// beside it, which a failure removes (an existing `file` stays as it was).
void backupCompany(const QString &dbFolder, const QString &companyCode, const QString &file,
                   const fb::Credentials &credentials, const fb::ServiceProgress &progress = {});
// The same for the company database FIRMA.FDB.
void backupCompanyDatabase(const QString &dbFolder, const QString &file,
                           const fb::Credentials &credentials,
                           const fb::ServiceProgress &progress = {});

struct BackupItem
{
    QString what;  // "FIRMA.FDB" or "company CODE"
    QString file;  // the backup file
    QString error; // empty when it was written
};
// Backs up the company database (FIRMA.fbk) and the data database of every company
// (<code>.fbk) into `folder`, made when missing. A failure of one does not stop the others.
// `progress` is told which item it is about.
QList<BackupItem> backupAll(const QString &dbFolder, const QString &folder,
                            const fb::Credentials &credentials,
                            const std::function<void(const QString &what, qint64 done, qint64 total)> &progress = {});

struct RestoreResult
{
    QString dataName;         // the company's new FIRMA_TANIM.DATA_YOL
    QString dataDatabase;     // its file
    QString previousDatabase; // the data database it used before, left as it was; "" if none
};
// Restores the backup `file` as company `companyCode`'s data database. It goes into a new
// file, named like a new company's; only when the restore is complete does the company
// switch to it. The database the company used before is kept untouched; while anyone works
// in it the restore is refused before anything changes.
RestoreResult restoreCompany(const QString &dbFolder, const QString &companyCode,
                             const QString &file, const fb::Credentials &credentials,
                             const fb::ServiceProgress &progress = {},
                             const QDateTime &now = QDateTime::currentDateTime());
// Restores FIRMA.FDB from `file`, only where there is none: an existing company database is
// never replaced.
QString restoreCompanyDatabase(const QString &dbFolder, const QString &file,
                               const fb::Credentials &credentials,
                               const fb::ServiceProgress &progress = {});

} // namespace setup
