#pragma once
// kalvora-soak: many clerks on one Firebird server. The coordinator makes an installation on
// the server, starts one process per client and judges the database against what the
// clients saw committed; each client works through the program's own data modules the way
// its windows do.

#include <QString>
#include <QStringList>
#include <QVariant>

#include "data/fb.h"

namespace soak {

// A column's value as the journals and the checks compare it.
QString canonical(const QString &column, const QVariant &value);

// Lock conflicts as the server reports them to a no-wait transaction.
bool isConflict(long code);

struct ClientOptions
{
    QString name;        // "c3"
    QString database;    // host:/path of the data database
    fb::Credentials credentials;
    QString journalDir;  // every client's journal, for the live visibility check
    qint64 until = 0;    // soak::now() at which to stop
    quint64 seed = 1;
    int hotTrips = 20;   // the first trips, which every client edits now and then
};

// Runs one client until `until`; prints one STATS line. Returns the process exit code.
int runClient(const ClientOptions &options);

} // namespace soak
