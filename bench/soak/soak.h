#pragma once
// kalvora-soak: many clerks on one Firebird server. The coordinator makes an installation on
// the server, starts one process per client and judges the database against what the
// clients saw committed; each client works through the program's own data modules the way
// its windows do.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "data/fb.h"

namespace soak {

// A column's value as the journals and the checks compare it.
QString canonical(const QString &column, const QVariant &value);

// Lock conflicts as the server reports them to a no-wait transaction.
bool isConflict(long code);

// The seeded trips 1..hotTrips are edited by every general clerk now and then. The next
// 2 * pairTrips belong to the two pairs of clerks that each edit one column and nothing else:
// first the pair on different columns, then the pair on the same column. No other clerk writes
// them, so that what each pair did can be judged on its own.
constexpr int hotTrips = 20;
constexpr int pairTrips = 10;
inline bool isPairTrip(qint64 id)
{
    return id > hotTrips && id <= hotTrips + 2 * pairTrips;
}

// One edit of a pair clerk, as it writes it to its edits file ("<name>.edits", one a line,
// tab-separated): the trip, the column's value when the clerk began (as the row was read), the
// value typed, and the outcome: committed, uncertain (the link was lost on the way, so it may or
// may not be stored) or failed (nothing stored).
struct Edit
{
    qint64 id = 0;
    QString before, after;
    enum class Outcome { Committed, Uncertain, Failed } outcome = Outcome::Failed;
};
QList<Edit> readEdits(const QString &path);

struct ClientOptions
{
    QString name;        // "c3"
    QString database;    // host:/path of the data database
    fb::Credentials credentials;
    QString journalDir;  // every client's journal, for the live visibility check
    qint64 until = 0;    // soak::now() at which to stop
    quint64 seed = 1;
    // Empty for a general clerk; else the one column this pair clerk edits, on the pairTrips
    // trips from firstTrip on.
    QString column;
    int firstTrip = 0;
};

// Runs one client until `until`; prints one STATS line. Returns the process exit code.
int runClient(const ClientOptions &options);

} // namespace soak
