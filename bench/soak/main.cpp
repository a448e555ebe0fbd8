// kalvora-soak: N clerks on one Firebird server for a while, then the database judged against
// what each of them saw committed.
//
//   kalvora-soak [--clients N] [--minutes M | --seconds S] [--seed N]
//                [--kill-server-at S [--server-down S]]
//
// With 6 clients or more the first four are pair clerks: c1 and c2 edit different columns of
// the same trips, c3 and c4 the same column of the same trips. Beside the clients an idle
// program stays logged in with its trip list and a report open, and the server's oldest
// snapshot is watched while they work.
//
// Needs a Firebird server: KALVORA_TEST_FB_HOST and KALVORA_TEST_FB_PASSWORD, as ./test sets
// them (scripts/with-test-server starts one for a run by hand). Prints its figures as
// "name: value (goal ...)" and exits with 1 when one misses its goal, 77 without a server.

#include <QApplication>
#include <QCommandLineParser>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QThread>

#include <cstdio>
#include <limits>
#include <memory>

#include "data/datamodules.h"
#include "data/fb.h"
#include "data/lookuptables.h"
#include "journal.h"
#include "setup/trips.h"
#include "soak.h"
#include "support/tempinstallation.h"

using namespace soak;

namespace {

constexpr int seedTrips = 200;

struct Totals
{
    qint64 ops = 0, commits = 0, failed = 0, conflictsMet = 0, conflictsSurfaced = 0, otherErrors = 0,
           refusedInUse = 0, listChecks = 0, uncommittedSeen = 0, linkLostMet = 0, linkLostShown = 0,
           rowConflictsShown = 0;
    int longestFailStreak = 0;
};

void addStats(Totals &t, const QString &line)
{
    for (const QString &kv : line.split(QLatin1Char(' '))) {
        const QString k = kv.section(QLatin1Char('='), 0, 0);
        const qint64 v = kv.section(QLatin1Char('='), 1).toLongLong();
        if (k == QLatin1String("ops")) t.ops += v;
        else if (k == QLatin1String("commits")) t.commits += v;
        else if (k == QLatin1String("failed")) t.failed += v;
        else if (k == QLatin1String("conflictsMet")) t.conflictsMet += v;
        else if (k == QLatin1String("conflictsSurfaced")) t.conflictsSurfaced += v;
        else if (k == QLatin1String("otherErrors")) t.otherErrors += v;
        else if (k == QLatin1String("refusedInUse")) t.refusedInUse += v;
        else if (k == QLatin1String("listChecks")) t.listChecks += v;
        else if (k == QLatin1String("uncommittedSeen")) t.uncommittedSeen += v;
        else if (k == QLatin1String("linkLostMet")) t.linkLostMet += v;
        else if (k == QLatin1String("linkLostShown")) t.linkLostShown += v;
        else if (k == QLatin1String("rowConflictsShown")) t.rowConflictsShown += v;
        else if (k == QLatin1String("longestFailStreak")) t.longestFailStreak = std::max(t.longestFailStreak, int(v));
    }
}

bool g_missed = false;

void sleepUntil(qint64 at)
{
    while (now() < at)
        QThread::msleep(20);
}

void figure(const char *name, double value, double limit)
{
    const bool met = value <= limit;
    g_missed = g_missed || !met;
    std::printf("soak: %s: %g (goal <= %g)%s\n", name, value, limit, met ? "" : "  MISSED");
}

// The lookup values and trips every client starts from, written in the seed journal as
// committed. The first trips are the hot ones every client edits now and then.
void seed(const testsupport::TempInstallation &inst, const QString &journalDir)
{
    JournalWriter journal;
    journal.open(QDir(journalDir).filePath(QStringLiteral("seed.journal")), QStringLiteral("seed"));
    auto c = inst.openData();
    fb::Transaction t(c.get());
    const setup::Lookups &lookups = setup::demoLookups();
    for (const LookupTable &table : lookupTables()) {
        const QStringList *values = &lookups.of(table.table);
        const QString name = QLatin1String(table.table);
        for (int i = 0; i < std::min<int>(6, int(values->size())); ++i) {
            fb::Statement s(c.get(), QStringLiteral("insert into %1 (ID, %1) values (gen_id(GEN_%1_ID, 1), :V) "
                                                    "returning ID")
                                         .arg(name));
            s.setParameter(QStringLiteral("V"), values->at(i));
            s.execute(&t);
            journal.committed(journal.pending(Kind::LookupAdd, name, s.value(0).toLongLong(), 0, {values->at(i)}));
        }
    }
    setup::TripGenerator generator(lookups, 7, QDate(2024, 6, 30));
    fb::Statement insert(c.get(), QStringLiteral("insert into sefer (ID, TARIH, SAAT, EVRAKNO, SEMT, MAHALLE, CADDE, "
                                                 "SOKAK, CINSI, SERINO, PLAKA, TONAJ, PLENT, EKIP_BASI, SEVK, "
                                                 "GECE_GUNDUZ, PRIM) values (gen_id(GEN_SEFER_ID, 1), :TARIH, "
                                                 ":SAAT, :EVRAKNO, :SEMT, :MAHALLE, :CADDE, :SOKAK, :CINSI, :SERINO, "
                                                 ":PLAKA, :TONAJ, :PLENT, :EKIP_BASI, :SEVK, :GECE_GUNDUZ, :PRIM) "
                                                 "returning ID"));
    for (int i = 0; i < seedTrips; ++i) {
        const setup::Trip trip = generator.next();
        const QTime saat = trip.saat;
        const QVariantMap v = {{"TARIH", trip.tarih},
                               {"SAAT", QTime(saat.hour(), saat.minute(), saat.second())},
                               {"EVRAKNO", QStringLiteral("seed-%1").arg(i + 1)},
                               {"SEMT", trip.semt},
                               {"MAHALLE", trip.mahalle},
                               {"CADDE", trip.cadde},
                               {"SOKAK", trip.sokak},
                               {"CINSI", trip.cinsi},
                               {"SERINO", trip.serino},
                               {"PLAKA", trip.plaka},
                               {"TONAJ", trip.tonaj()},
                               {"PLENT", trip.plent},
                               {"EKIP_BASI", trip.ekipBasi},
                               {"SEVK", trip.sevk},
                               {"GECE_GUNDUZ", trip.geceGunduz},
                               {"PRIM", trip.prim()}};
        QStringList values;
        for (const QString &col : tripColumns()) {
            const QVariant value = v.value(col).toString().isEmpty() && v.value(col).typeId() == QMetaType::QString
                                       ? QVariant()
                                       : v.value(col);
            insert.setParameter(col, value);
            values << canonical(col, value);
        }
        insert.execute(&t);
        journal.committed(journal.pending(Kind::Insert, QStringLiteral("SEFER"), insert.value(0).toLongLong(), 0, values));
    }
    t.commit();
    c->close();
}

// A client that did not finish in time is ended, but first its threads' stacks and what it
// printed go to the log: such a hang is rare and otherwise leaves nothing to go on.
void reportHungClient(const QProcess &client, const QString &name, const QByteArray &printed)
{
    const qint64 pid = client.processId();
    std::fprintf(stderr, "kalvora-soak: client %s (pid %lld) did not finish; what it printed so far:\n%s\n",
                 qPrintable(name), pid, printed.isEmpty() ? "(nothing)" : printed.constData());
    const QString gdb = QStandardPaths::findExecutable(QStringLiteral("gdb"));
    if (gdb.isEmpty()) {
        std::fprintf(stderr, "kalvora-soak: gdb is not installed, so no stacks of client %s\n", qPrintable(name));
        return;
    }
    QProcess trace;
    trace.setProcessChannelMode(QProcess::MergedChannels);
    trace.start(gdb, {QStringLiteral("-p"), QString::number(pid), QStringLiteral("-batch"), QStringLiteral("-nx"),
                      QStringLiteral("-ex"), QStringLiteral("set pagination off"), QStringLiteral("-ex"),
                      QStringLiteral("thread apply all bt")});
    // A gdb that hangs itself must not hold the run up much longer.
    const bool ended = trace.waitForFinished(60000);
    if (!ended) {
        trace.kill();
        trace.waitForFinished();
    }
    std::fprintf(stderr, "kalvora-soak: stacks of client %s%s:\n%s\n", qPrintable(name),
                 ended ? "" : " (gdb gave up after 60 s)", trace.readAll().constData());
    std::fflush(stderr);
}

struct Judgement
{
    int lost = 0;
    int uncommitted = 0;
    int twice = 0;
    int commitsChecked = 0;
};

// The database against the journals. For each row, the writes that may have come last are
// those no other committed write followed for certain (answered before the other started);
// the row must show one of them. A row nobody committed must not be there at all.
Judgement judge(const testsupport::TempInstallation &inst, const QString &journalDir)
{
    JournalReader reader;
    const QDir dir(journalDir);
    for (const QString &f : dir.entryList({QStringLiteral("*.journal")}))
        reader.addFile(dir.filePath(f));
    reader.refresh();

    // What is stored: "table\tid" -> values (absent: not there).
    QHash<QString, QStringList> stored;
    auto c = inst.openData();
    {
        fb::Transaction t(c.get());
        fb::Statement s(c.get(), QStringLiteral("select * from sefer"));
        s.openCursor(&t);
        QHash<QString, int> tokens;
        while (s.fetch()) {
            QStringList values;
            for (const QString &col : tripColumns()) {
                int field = 0;
                while (s.fields()[size_t(field)].name != col)
                    ++field;
                values << canonical(col, s.value(field));
            }
            stored.insert(QStringLiteral("SEFER\t") + s.value(0).toString(), values);
            ++tokens[values[2]];
        }
        for (const char *table : {"CINSI", "SEMT", "MAHALLE", "CADDE", "SOKAK", "FORMEN", "PLAKA", "PLENT"}) {
            fb::Statement l(c.get(), QStringLiteral("select ID, %1 from %1").arg(QLatin1String(table)));
            l.openCursor(&t);
            while (l.fetch())
                stored.insert(QStringLiteral("%1\t%2").arg(QLatin1String(table), l.value(0).toString()), {l.value(1).toString()});
        }
        t.commit();
        Judgement judgement;
        for (auto it = tokens.cbegin(); it != tokens.cend(); ++it)
            if (it.value() > 1) {
                judgement.twice += it.value() - 1;
                std::fprintf(stderr, "soak: document number %s stored %d times\n", qPrintable(it.key()), it.value());
            }
        c->close();

        QHash<QString, std::vector<const Write *>> byRow;
        for (const Write &w : reader.writes())
            if (w.state != Write::State::Failed)
                byRow[w.table + QLatin1Char('\t') + QString::number(w.id)].push_back(&w);
        for (auto it = byRow.cbegin(); it != byRow.cend(); ++it) {
            const auto &writes = it.value();
            // The pairs' trips are judged by what the pairs did.
            if (it.key().startsWith(QLatin1String("SEFER\t")) && isPairTrip(it.key().section(QLatin1Char('\t'), 1).toLongLong()))
                continue;
            auto end = [](const Write *w) {
                return w->state == Write::State::Committed ? w->answered : std::numeric_limits<qint64>::max();
            };
            bool matches = false, anyCommitted = false;
            for (const Write *w : writes) {
                anyCommitted = anyCommitted || w->state == Write::State::Committed;
                // Only a write known to be committed can have replaced it: one whose commit
                // lost its answer (the server died) may or may not be stored.
                bool followed = false;
                for (const Write *other : writes)
                    followed = followed
                               || (other != w && other->state == Write::State::Committed && end(w) < other->started);
                if (followed)
                    continue;
                const bool gone = w->kind == Kind::Delete || w->kind == Kind::LookupDelete;
                const auto row = stored.constFind(it.key());
                matches = matches || (gone ? row == stored.constEnd() : row != stored.constEnd() && *row == w->values);
            }
            judgement.commitsChecked += int(writes.size());
            if (anyCommitted && !matches) {
                ++judgement.lost;
                const auto row = stored.constFind(it.key());
                std::fprintf(stderr, "soak: %s holds [%s], not what was committed last\n",
                             qPrintable(QString(it.key()).replace(QLatin1Char('\t'), QLatin1Char(' '))),
                             row == stored.constEnd() ? "nothing" : qPrintable(row->join(QLatin1Char('|'))));
            }
        }
        for (auto it = stored.cbegin(); it != stored.cend(); ++it)
            if (!byRow.contains(it.key())) {
                ++judgement.uncommitted;
                std::fprintf(stderr, "soak: %s is stored, but nobody committed it\n",
                             qPrintable(QString(it.key()).replace(QLatin1Char('\t'), QLatin1Char(' '))));
            }
        return judgement;
    }
}

// What the two pairs of clerks did, against the pairs' trips as stored.
struct PairJudgement
{
    int lostUpdates = 0;      // a clerk's committed value gone from its column
    int silentOverwrites = 0; // a committed edit over a value another committed edit had replaced
    int committedDifferent = 0, committedSame = 0, refusedSame = 0;
};

PairJudgement judgePairs(const testsupport::TempInstallation &inst, const QString &journalDir)
{
    PairJudgement j;
    QHash<qint64, QHash<QString, QString>> stored;
    auto c = inst.openData();
    {
        fb::Transaction t(c.get());
        fb::Statement s(c.get(), QStringLiteral("select ID, PRIM, SEVK from sefer where ID > :A and ID <= :B"));
        s.setParameter(QStringLiteral("A"), hotTrips);
        s.setParameter(QStringLiteral("B"), hotTrips + 2 * pairTrips);
        s.openCursor(&t);
        while (s.fetch())
            stored[s.value(0).toLongLong()] = {{QStringLiteral("PRIM"), canonical(QStringLiteral("PRIM"), s.value(1))},
                                              {QStringLiteral("SEVK"), canonical(QStringLiteral("SEVK"), s.value(2))}};
        t.commit();
    }
    c->close();
    const QDir dir(journalDir);

    // Different columns: each keeps the value its clerk committed last (or, where the link was
    // lost on the way, one that clerk may have stored).
    for (const auto &[client, column] : {std::pair{"c1", "PRIM"}, std::pair{"c2", "SEVK"}}) {
        QHash<qint64, QSet<QString>> mayHold;
        for (const Edit &e : readEdits(dir.filePath(QLatin1String(client) + QStringLiteral(".edits")))) {
            if (e.outcome == Edit::Outcome::Committed) {
                mayHold[e.id] = {e.after};
                ++j.committedDifferent;
            } else if (e.outcome == Edit::Outcome::Uncertain) {
                QSet<QString> &values = mayHold[e.id];
                if (values.isEmpty())
                    values.insert(e.before);
                values.insert(e.after);
            }
        }
        for (auto it = mayHold.cbegin(); it != mayHold.cend(); ++it) {
            const QString now = stored.value(it.key()).value(QLatin1String(column));
            if (!it.value().contains(now)) {
                ++j.lostUpdates;
                std::fprintf(stderr, "soak: trip %lld holds %s %s, not what %s committed last\n", it.key(), column,
                             qPrintable(now), client);
            }
        }
    }

    // The same column: every committed edit started from a different value, for values never
    // repeat and a guarded save succeeds only over the value it read.
    QHash<qint64, QStringList> startedFrom;
    for (const char *client : {"c3", "c4"})
        for (const Edit &e : readEdits(dir.filePath(QLatin1String(client) + QStringLiteral(".edits")))) {
            if (e.outcome == Edit::Outcome::Committed) {
                startedFrom[e.id] << e.before;
                ++j.committedSame;
            } else if (e.outcome == Edit::Outcome::Failed) {
                ++j.refusedSame;
            }
        }
    for (auto it = startedFrom.cbegin(); it != startedFrom.cend(); ++it) {
        const int silent = int(it.value().size() - QSet<QString>(it.value().cbegin(), it.value().cend()).size());
        if (silent > 0)
            std::fprintf(stderr, "soak: trip %lld: %d saves of PRIM overwrote another clerk's save unseen\n",
                         it.key(), silent);
        j.silentOverwrites += silent;
    }
    return j;
}

// Firebird's oldest snapshot, read from a connection of the coordinator's own: while the clerks
// work it must keep moving, or every record version made meanwhile stays as garbage.
class SnapshotWatch
{
public:
    explicit SnapshotWatch(const testsupport::TempInstallation &inst) : m_inst(inst) {}

    // Each read is a transaction of its own; false while the server cannot be reached.
    bool read(qint64 *oldest, qint64 *next)
    {
        try {
            if (!m_c)
                m_c = m_inst.openData();
            fb::Transaction t(m_c.get(), nullptr, fb::Transaction::Access::ReadOnly);
            fb::Statement s(m_c.get(),
                            QStringLiteral("select mon$oldest_snapshot, mon$next_transaction from mon$database"));
            s.openCursor(&t);
            s.fetch();
            *oldest = s.value(0).toLongLong();
            *next = s.value(1).toLongLong();
            s.closeCursor();
            t.commit();
            return true;
        } catch (const std::exception &) {
            m_c.reset();
            return false;
        }
    }

    // Samples about once a second until `at`. A stand-still is counted only while other
    // transactions went on starting and the server could be read throughout.
    void watchUntil(qint64 at)
    {
        while (now() < at) {
            qint64 oldest = 0, next = 0;
            if (!read(&oldest, &next)) {
                m_since = 0;
            } else if (!m_since || oldest != m_oldest) {
                m_oldest = oldest;
                m_since = now();
                m_nextAtSince = next;
            } else if (next > m_nextAtSince) {
                m_longestStill = std::max(m_longestStill, double(now() - m_since) / 1e9);
            }
            sleepUntil(std::min(at, now() + qint64(1e9)));
        }
    }
    double longestStandStill() const { return m_longestStill; }

private:
    const testsupport::TempInstallation &m_inst;
    std::unique_ptr<fb::Connection> m_c;
    qint64 m_oldest = 0, m_since = 0, m_nextAtSince = 0;
    double m_longestStill = 0;
};

int coordinate(const QCommandLineParser &p)
{
    if (!testsupport::serverAvailable()) {
        std::fprintf(stderr, "kalvora-soak: needs a Firebird server (KALVORA_TEST_FB_HOST, KALVORA_TEST_FB_PASSWORD; "
                             "scripts/with-test-server starts one)\n");
        return 77;
    }
    const int clients = p.value(QStringLiteral("clients")).toInt();
    const double seconds = p.isSet(QStringLiteral("seconds")) ? p.value(QStringLiteral("seconds")).toDouble()
                                                              : p.value(QStringLiteral("minutes")).toDouble() * 60;
    testsupport::TempInstallation inst(testsupport::TempInstallation::Mode::Server);
    if (!inst.isValid()) {
        std::fprintf(stderr, "kalvora-soak: %s\n", qPrintable(inst.errorString()));
        return 1;
    }
    const QString journalDir = inst.path() + QStringLiteral("/journals");
    QDir().mkpath(journalDir);
    seed(inst, journalDir);

    // Every journal exists before any client starts, so that each client's list check reads
    // all of them, also those of clients that start after it.
    for (int i = 0; i < clients; ++i) {
        QFile journal(QDir(journalDir).filePath(QStringLiteral("c%1.journal").arg(i + 1)));
        if (!journal.open(QIODevice::WriteOnly | QIODevice::Append)) {
            std::fprintf(stderr, "kalvora-soak: cannot make %s\n", qPrintable(journal.fileName()));
            return 1;
        }
    }
    // An idle program beside the clerks, as one is left all day: logged in, its trip list and a
    // report open, nothing done. It must hold back none of the garbage the clerks make.
    TFrm_DataModule idle;
    idle.IBDatabase->setCredentials(testsupport::serverCredentials());
    Dataset idleList(QStringLiteral("Tbl_Liste"), &idle);
    try {
        idle.IBDatabase->open(inst.dataDatabase());
        idleList.setTransaction(idle.Tr_List);
        idleList.setSelectSql(QStringLiteral("select * from sefer order by TARIH"));
        idleList.setInitialFetch(20);
        idleList.open();
        idle.Tbl_Rapor->setSelectSql(QStringLiteral("select * from sp_faaliyet(:P1, :P2)"));
        idle.Tbl_Rapor->setParam(QStringLiteral("P1"), QDate(2000, 1, 1));
        idle.Tbl_Rapor->setParam(QStringLiteral("P2"), QDate(2100, 1, 1));
        idle.Tbl_Rapor->setInitialFetch(5);
        idle.Tbl_Rapor->open();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "kalvora-soak: the idle program could not start: %s\n", qPrintable(fb::messageOf(e)));
        return 1;
    }
    SnapshotWatch watch(inst);
    qint64 oldestAtStart = 0, nextAtStart = 0;
    if (!watch.read(&oldestAtStart, &nextAtStart)) {
        std::fprintf(stderr, "kalvora-soak: the server's monitoring tables cannot be read\n");
        return 1;
    }

    const qint64 start = now();
    const qint64 until = start + qint64(seconds * 1e9);
    const double killAt = p.value(QStringLiteral("kill-server-at")).toDouble();
    const double downSeconds = p.value(QStringLiteral("server-down")).toDouble();
    if (killAt > 0 && killAt + downSeconds >= seconds) {
        std::fprintf(stderr, "kalvora-soak: the server must be back before the run ends\n");
        return 2;
    }
    const bool pairs = clients >= 6;
    std::vector<std::unique_ptr<QProcess>> processes;
    for (int i = 0; i < clients; ++i) {
        auto proc = std::make_unique<QProcess>();
        proc->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        proc->setProcessEnvironment(env);
        QStringList args = {QStringLiteral("--client"), QStringLiteral("c%1").arg(i + 1), QStringLiteral("--database"),
                            inst.dataDatabase(), QStringLiteral("--journal-dir"), journalDir, QStringLiteral("--until"),
                            QString::number(until), QStringLiteral("--seed"),
                            QString::number(p.value(QStringLiteral("seed")).toULongLong() * 1000 + quint64(i))};
        if (pairs && i < 4)
            args << QStringLiteral("--column") << QLatin1String(i == 1 ? "SEVK" : "PRIM") << QStringLiteral("--first-trip")
                 << QString::number(hotTrips + 1 + (i < 2 ? 0 : pairTrips));
        proc->start(QCoreApplication::applicationFilePath(), args);
        processes.push_back(std::move(proc));
    }
    // The server killed as a crash or power cut would, while the clients save, and started
    // again after a while.
    qint64 restartedAt = 0;
    if (killAt > 0) {
        watch.watchUntil(start + qint64(killAt * 1e9));
        const QString script = QStringLiteral(KALVORA_SOURCE_DIR "/scripts/fb-server");
        if (QProcess::execute(script, {QStringLiteral("kill")}) != 0) {
            std::fprintf(stderr, "kalvora-soak: the server could not be killed\n");
            return 1;
        }
        std::printf("soak: server killed at %.1f s\n", double(now() - start) / 1e9);
        sleepUntil(now() + qint64(downSeconds * 1e9));
        if (QProcess::execute(script, {QStringLiteral("start"), qEnvironmentVariable("KALVORA_TEST_FB_PASSWORD")})
            != 0) {
            std::fprintf(stderr, "kalvora-soak: the server did not start again\n");
            return 1;
        }
        restartedAt = now();
        std::printf("soak: server started again at %.1f s\n", double(restartedAt - start) / 1e9);
    }
    watch.watchUntil(until);
    Totals totals;
    std::vector<Totals> perClient(static_cast<size_t>(clients));
    int crashes = 0;
    int clientsTold = 0; // clients whose error box said that the server's link was lost
    for (size_t i = 0; i < processes.size(); ++i) {
        QProcess *proc = processes[i].get();
        const int wait = int(std::max<qint64>(0, (until - now()) / 1000000)) + 120000;
        QByteArray early;
        if (!proc->waitForFinished(wait)) {
            early = proc->readAllStandardOutput();
            reportHungClient(*proc, QStringLiteral("c%1").arg(i + 1), early);
            proc->kill();
            proc->waitForFinished();
        }
        const QString out = QString::fromUtf8(early + proc->readAllStandardOutput());
        for (const QString &line : out.split(QLatin1Char('\n')))
            if (line.startsWith(QLatin1String("STATS "))) {
                addStats(totals, line);
                addStats(perClient[i], line);
                clientsTold += perClient[i].linkLostShown > 0 ? 1 : 0;
            }
        if (proc->exitStatus() != QProcess::NormalExit || proc->exitCode() != 0 || !out.contains(QLatin1String("STATS"))) {
            ++crashes;
            std::fprintf(stderr, "kalvora-soak: a client ended with status %d (%s)\n", proc->exitCode(),
                         proc->exitStatus() == QProcess::NormalExit ? "exit" : "crash");
        }
    }
    // Past every transaction that was active when the soak began, with the idle program still
    // there; a few reads first, each a transaction, so that the server's header is current.
    qint64 oldestAtEnd = 0, nextAtEnd = 0;
    for (int i = 0; i < 5; ++i)
        watch.read(&oldestAtEnd, &nextAtEnd);
    const bool idleStillThere = idleList.isOpen() && idle.Tbl_Rapor->isOpen();
    try {
        idle.IBDatabase->close();
    } catch (const std::exception &) {
        // Its link went with the server kill: nothing of it is left on the server.
    }
    const Judgement j = judge(inst, journalDir);

    std::printf("soak: %d clients for %g s: %lld operations (%.1f/s), %lld commits, %lld refused in use, "
                "%lld list checks, %lld other server errors\n",
                clients, seconds, totals.ops, totals.ops / seconds, totals.commits, totals.refusedInUse,
                totals.listChecks, totals.otherErrors);
    figure("lost commits", j.lost, 0);
    figure("crashes", crashes, 0);
    figure("uncommitted work visible", j.uncommitted + totals.uncommittedSeen, 0);
    figure("trips stored more than once", j.twice, 0);
    const double ratio = totals.conflictsMet ? double(totals.conflictsSurfaced) / double(totals.conflictsMet) : 1;
    const bool ratioMet = ratio == 1 && totals.conflictsMet > 0;
    g_missed = g_missed || !ratioMet;
    std::printf("soak: conflicts surfaced / conflicts met: %g (%lld / %lld) (goal = 1)%s\n", ratio,
                totals.conflictsSurfaced, totals.conflictsMet, ratioMet ? "" : "  MISSED");
    std::printf("soak: oldest snapshot %lld at the start (next transaction %lld), %lld at the end (next %lld)%s\n",
                oldestAtStart, nextAtStart, oldestAtEnd, nextAtEnd,
                idleStillThere ? ", an idle program with its trip list and a report open beside the clerks" : "");
    figure("transactions active at the start still held by the oldest snapshot",
           double(std::max<qint64>(0, nextAtStart - oldestAtEnd)), 0);
    figure("longest stand-still of the oldest snapshot while clerks worked (s)", watch.longestStandStill(), 10);
    if (pairs) {
        const PairJudgement pj = judgePairs(inst, journalDir);
        figure("lost updates of two clerks editing different columns of the same trips", pj.lostUpdates, 0);
        figure("conflicts reported to two clerks editing different columns",
               double(perClient[0].rowConflictsShown + perClient[1].rowConflictsShown), 0);
        figure("saves over another clerk's change of the same column, unseen", pj.silentOverwrites, 0);
        const qint64 reported = perClient[2].rowConflictsShown + perClient[3].rowConflictsShown
                                + perClient[2].conflictsSurfaced + perClient[3].conflictsSurfaced;
        std::printf("soak: two clerks editing the same column: %d saves committed, %d refused, %lld conflicts "
                    "reported in the error box; different columns: %d saves committed\n",
                    pj.committedSame, pj.refusedSame, reported, pj.committedDifferent);
        // Every refused save was told: a conflict of the rows or of the server's locks.
        figure("refused saves of the same column not reported as a conflict",
               double(std::max<qint64>(0, pj.refusedSame - reported)), 0);
    }
    // A clerk left unable to go on after an error fails every operation from then on.
    figure("longest run of failed operations of one client", totals.longestFailStreak, 10);
    if (restartedAt) {
        JournalReader reader;
        const QDir dir(journalDir);
        for (const QString &f : dir.entryList({QStringLiteral("c*.journal")}))
            reader.addFile(dir.filePath(f));
        reader.refresh();
        QSet<QString> working;
        for (const Write &w : reader.writes())
            if (w.state == Write::State::Committed && w.answered > restartedAt)
                working.insert(w.client);
        figure("clients not saving again after the restart", clients - int(working.size()), 0);
        std::printf("soak: link losses met %lld, shown in the error box %lld\n", totals.linkLostMet,
                    totals.linkLostShown);
        // Every client works on the server all the time: each one must have been told.
        figure("clients not told of the lost server", clients - clientsTold, 0);
    }
    std::fflush(stdout);
    return g_missed ? 1 : 0;
}

} // namespace

int main(int argc, char **argv)
{
    // The clients answer their message boxes themselves; nothing needs a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The offscreen platform warns about every message box it cannot size by hint; the
    // figures are what this executable prints.
    static const QtMessageHandler previous = qInstallMessageHandler(nullptr);
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &context, const QString &msg) {
        if (!msg.contains(QLatin1String("propagateSizeHints")))
            previous(type, context, msg);
    });
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Nivra Kalvora 1.0.2"));
    QCommandLineParser p;
    p.addOptions({{"clients", "clients", "N", "32"},
                  {"minutes", "minutes", "M", "10"},
                  {"seconds", "seconds", "S"},
                  {"seed", "seed", "N", "1"},
                  {"kill-server-at", "kill the test server with SIGKILL after S seconds", "S", "0"},
                  {"server-down", "and start it again S seconds later", "S", "3"},
                  {"client", "internal: run as this client", "NAME"},
                  {"column", "internal: the column a pair clerk edits", "NAME"},
                  {"first-trip", "internal: the first of a pair's trips", "ID"},
                  {"database", "internal", "FILE"},
                  {"journal-dir", "internal", "DIR"},
                  {"until", "internal", "NS"}});
    p.addHelpOption();
    p.process(app);
    if (p.isSet(QStringLiteral("client"))) {
        ClientOptions o;
        o.name = p.value(QStringLiteral("client"));
        o.database = p.value(QStringLiteral("database"));
        o.credentials = testsupport::serverCredentials();
        o.journalDir = p.value(QStringLiteral("journal-dir"));
        o.until = p.value(QStringLiteral("until")).toLongLong();
        o.seed = p.value(QStringLiteral("seed")).toULongLong();
        o.column = p.value(QStringLiteral("column"));
        o.firstTrip = p.value(QStringLiteral("first-trip")).toInt();
        return runClient(o);
    }
    return coordinate(p);
}
