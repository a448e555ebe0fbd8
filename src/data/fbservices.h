#pragma once
// The Firebird services manager: backups and restores made by the engine that owns the
// database files. A server's files are out of the client's reach, so this is the one way to
// copy a database there; the backup travels through the client as a stream, so nothing is
// left in the server's folders.

#include <QString>

#include "fb.h"

class QIODevice;

namespace fb {

class Services
{
public:
    // `host` as in "host:/path" or "host/port:/path" (empty: the local engine).
    Services(const QString &host, const Credentials &credentials);

    // Writes a backup of `database` (a path as the server sees it) to `out`.
    void backup(const QString &database, QIODevice *out);

    enum class Restore { Create, Replace };
    // Makes `database` (a path as the server sees it) from a backup read from `in`. With
    // Restore::Create the server refuses a file that already exists.
    void restore(QIODevice *in, const QString &database, Restore mode = Restore::Create);

    // "host:/path" → {"host", "/path"}; a local path has no host.
    static std::pair<QString, QString> splitServerPath(const QString &path);

private:
    QString m_host;
    Credentials m_credentials;
};

} // namespace fb
