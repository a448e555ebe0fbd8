#pragma once
// The Firebird service manager: the engine's own backup and restore (what gbak runs), and
// database shutdown, for the embedded engine in this process or for a server. Backups travel
// through the client as a stream, so the backup file is written here, by this process, and
// a restore reads a file of this computer even when the database lives on a server.

#include <QString>

#include <functional>

#include "data/fb.h"

class QIODevice;

namespace fb {

// A database as a connection string names it, split into the server part and the path the
// engine sees: "host:/p" and "host/port:/p" are a server's; anything else (including "C:\p")
// is local, for the embedded engine.
struct DatabaseLocation
{
    QString server; // "", "host" or "host/port"
    QString path;
    static DatabaseLocation of(const QString &database);
    bool isLocal() const { return server.isEmpty(); }
};

// Progress of a long action: bytes moved so far and, when known, of how many (else 0). It
// may throw to stop the action; the exception then leaves the call.
using ServiceProgress = std::function<void(qint64 done, qint64 total)>;

class Services
{
public:
    // Attaches to the service manager of `server` ("" for the embedded engine).
    Services(const QString &server, const Credentials &credentials);
    ~Services() = default;
    Services(const Services &) = delete;
    Services &operator=(const Services &) = delete;

    // Backs up `database` (a path as the engine sees it) into `out`. The engine reads one
    // snapshot of the database, so work committed meanwhile is not in the copy and nobody
    // waits for the backup. Throws fb::Error when the engine fails (what reached `out` is
    // then incomplete) and std::runtime_error when `out` cannot be written.
    void backup(const QString &database, QIODevice *out, const ServiceProgress &progress = {});

    // The same, written by the engine itself into `file` (a path as the engine sees it),
    // which is how the embedded engine backs up fastest: the stream through the client costs
    // it about as much again. Progress is told at each line of the engine's report, with the
    // file's size when it is a file of this computer.
    void backupToFile(const QString &database, const QString &file,
                      const ServiceProgress &progress = {});

    // Restores the backup read from `in` into the new database file `database`; an existing
    // file is never replaced (the engine refuses). The total of the progress is `in`'s size.
    void restore(QIODevice *in, const QString &database, const ServiceProgress &progress = {});

    // Full shutdown of a database nobody is attached to; refused at once, with the engine's
    // text, while anyone is. Undone by bringOnline.
    void shutdown(const QString &database);
    void bringOnline(const QString &database);

    // The engine's version text, e.g. "LI-V3.0.11.33703 Firebird 3.0".
    QString serverVersion();

private:
    void start(const QByteArray &spb);
    // Reads the action's text output until it ends; errors of the action arrive here.
    QStringList readLines();

    Owned<Firebird::IService> m_service;
};

} // namespace fb
