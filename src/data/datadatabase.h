#pragma once
// The data databases of an installation: every company gets its own, made from the empty
// template in the database folder.

#include <QDateTime>
#include <QString>

#include <functional>

#include "fb.h"

class QIODevice;

namespace database {

// "host:/path" or "host/port:/path": the folder is on a Firebird server and its files are
// reached only through the server.
bool isServerPath(const QString &path);

// Whether a database file exists; a server's is known to when it can be attached.
bool databaseExists(const QString &file, const fb::Credentials &credentials);

// The empty template: folder + "/Bos_Data/DATA.FDB".
QString templateDatabase(const QString &folder);

// "YYYY_HH_MM_SS" of `when`, moved on second by second past the names `taken` answers true for.
QString dataDatabaseName(const QDateTime &when, const std::function<bool(const QString &)> &taken);

// Makes a new data database from the template and returns its name (the file's name without
// folder and extension). The name is the one of `when`, moved on past the names `taken`
// answers true for and past every file that exists, whatever the case of its extension: no
// file is ever overwritten. In a local folder the template is copied under a temporary name
// and renamed when complete, so that no half-written file ever carries the name. On a server
// the template is backed up and restored into the new file by the server itself, which keeps
// everything it holds. Throws fb::Error, with the reason, when the database cannot be made;
// nothing is then left behind.
QString createDataDatabase(const QString &folder, const QDateTime &when,
                           const std::function<bool(const QString &)> &taken,
                           const fb::Credentials &credentials);

// Restores a backup into the new database `file` (a local path or "host:/path"): the engine
// refuses a file that exists, and a restore cut short leaves nothing behind.
void restoreDatabase(QIODevice *backup, const QString &file, const fb::Credentials &credentials);

// Removes a data database that createDataDatabase made and nothing refers to (its company was
// rolled back): `file` as the program names it, folder + "/" + name + ".FDB".
void removeDataDatabase(const QString &file, const fb::Credentials &credentials);

} // namespace database
