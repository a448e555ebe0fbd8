// One clerk of the soak run: the program's data module on the server, and the steps of the
// windows that write trips and lookup values, each inside the guard every handler runs in, so
// that an error goes the way of the general error box. Message boxes are answered as a clerk
// would and recorded.

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QMessageBox>
#include <QAbstractButton>
#include <QTime>
#include <QTimer>

#include <cstdio>
#include <deque>
#include <random>

#include "data/datamodules.h"
#include "data/errortext.h"
#include "journal.h"
#include "soak.h"
#include "widgets/base/guard.h"
#include "widgets/base/messages.h"

namespace soak {

QString canonical(const QString &column, const QVariant &v)
{
    if (v.isNull())
        return QString();
    if (column == QLatin1String("TARIH"))
        return v.toDate().toString(Qt::ISODate);
    if (column == QLatin1String("SAAT"))
        return v.toTime().toString(QStringLiteral("HH:mm:ss"));
    if (column == QLatin1String("TONAJ"))
        return QString::number(v.toDouble(), 'f', 4);
    if (column == QLatin1String("PRIM"))
        return QString::number(v.toDouble(), 'f', 2);
    if (column == QLatin1String("ID"))
        return QString::number(v.toLongLong());
    const QString s = v.toString();
    return s.isEmpty() ? QString() : s; // the data layer stores an empty text as null
}

QList<Edit> readEdits(const QString &path)
{
    QList<Edit> out;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return out;
    for (const QByteArray &raw : f.readAll().split('\n')) {
        const QStringList parts = QString::fromUtf8(raw).split(QLatin1Char('\t'));
        if (parts.size() != 4)
            continue;
        Edit e;
        e.id = parts[0].toLongLong();
        e.before = parts[1];
        e.after = parts[2];
        e.outcome = parts[3] == QLatin1String("C")   ? Edit::Outcome::Committed
                    : parts[3] == QLatin1String("U") ? Edit::Outcome::Uncertain
                                                     : Edit::Outcome::Failed;
        out << e;
    }
    return out;
}

bool isConflict(long code)
{
    // deadlock, lock conflict on no wait transaction, update conflicts with concurrent update,
    // concurrent transaction number is N
    return code == 335544336 || code == 335544345 || code == 335544451 || code == 335544878;
}

namespace {

// What the server said about conflicts, and what the error boxes showed.
std::deque<QString> g_conflicts; // raised, not yet seen in a box
int g_conflictsMet = 0;
int g_conflictsSurfaced = 0;
int g_otherServerErrors = 0;
int g_linkLostMet = 0;   // errors saying the server's link is gone
int g_linkLostShown = 0; // error boxes that said so
int g_rowConflictsShown = 0; // boxes saying another user changed or deleted the row meanwhile
QStringList g_boxTexts; // boxes since the last look

void observeServerError(const fb::Error &e)
{
    if (fb::isLinkLost(e)) {
        ++g_linkLostMet;
    } else if (isConflict(e.code())) {
        ++g_conflictsMet;
        g_conflicts.push_back(e.message());
    } else {
        ++g_otherServerErrors;
    }
}

// Answers every message box at once: OK, or Yes to a question.
void answerBoxes()
{
    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    if (!box)
        return;
    const QString text = box->text();
    g_boxTexts << text;
    if (box->icon() == QMessageBox::Critical) {
        if (text.endsWith(linkLostNote()))
            ++g_linkLostShown;
        static const QStringList rowConflicts = [] {
            QStringList out;
            for (const auto kind : {RowConflict::Kind::Changed, RowConflict::Kind::Deleted})
                for (const bool deleting : {false, true})
                    out << errortext::forErrorBox(RowConflict(kind, deleting).message());
            return out;
        }();
        if (rowConflicts.contains(text))
            ++g_rowConflictsShown;
        for (auto it = g_conflicts.begin(); it != g_conflicts.end(); ++it) {
            if (errortext::forErrorBox(*it) == text) {
                ++g_conflictsSurfaced;
                g_conflicts.erase(it);
                break;
            }
        }
    }
    QAbstractButton *b = box->button(QMessageBox::Yes) ? box->button(QMessageBox::Yes) : box->button(QMessageBox::Ok);
    if (b)
        b->click();
}

void think(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

class Clerk
{
public:
    explicit Clerk(const ClientOptions &o) : m_o(o), m_rng(o.seed) {}

    bool start()
    {
        if (!m_journal.open(QDir(m_o.journalDir).filePath(m_o.name + QStringLiteral(".journal")), m_o.name))
            return false;
        const QDir dir(m_o.journalDir);
        for (const QString &f : dir.entryList({QStringLiteral("*.journal")}))
            m_others.addFile(dir.filePath(f));
        m_dm = new TFrm_DataModule(qApp);
        m_dm->IBDatabase->setCredentials(m_o.credentials);
        bool ok = false;
        runGuarded(nullptr, [&] {
            m_dm->IBDatabase->open(m_o.database);
            for (Dataset *lookup : m_dm->lookupDatasets())
                lookup->open();
            m_dm->Tbl_Sefer->open();
            ok = true;
        });
        m_liste = new Dataset(QStringLiteral("Tbl_Liste"), m_dm);
        m_liste->setTransaction(m_dm->Tr_List);
        m_liste->setDeleteSql(QStringLiteral("delete from sefer where ID = :OLD_ID"));
        m_liste->setRefreshSql(QStringLiteral("select * from sefer where SEFER.ID = :OLD_ID"));
        m_liste->setDeleteGuardedByAllFields(true);
        m_liste->setInitialFetch(1 << 30);
        if (!m_o.column.isEmpty())
            m_edits.setFileName(QDir(m_o.journalDir).filePath(m_o.name + QStringLiteral(".edits")));
        return ok && (m_o.column.isEmpty() || m_edits.open(QIODevice::WriteOnly | QIODevice::Append));
    }

    void run()
    {
        while (now() < m_o.until && !m_o.column.isEmpty()) {
            const int failuresBefore = m_failures;
            const int linkLostBefore = g_linkLostMet + g_linkLostShown;
            editOwnColumn();
            ++m_ops;
            if (g_linkLostMet + g_linkLostShown > linkLostBefore)
                think(100);
            else
                m_streak = m_failures > failuresBefore ? m_streak + 1 : 0;
            m_longestStreak = std::max(m_longestStreak, m_streak);
            think(pick(50));
        }
        while (now() < m_o.until && m_o.column.isEmpty()) {
            const int dice = pick(100);
            const int failuresBefore = m_failures;
            const int linkLostBefore = g_linkLostMet + g_linkLostShown;
            if (dice < 25)
                newTrip();
            else if (dice < 60)
                editTrip();
            else if (dice < 70)
                copyTrip();
            else if (dice < 78)
                deleteTrip();
            else if (dice < 85)
                addLookup();
            else if (dice < 92)
                deleteLookup();
            else
                listAndCheck();
            ++m_ops;
            // While the server is away every operation fails; that is not a clerk left unable
            // to go on. A short pause, as a clerk reading the box would make.
            const bool serverAway = g_linkLostMet + g_linkLostShown > linkLostBefore;
            if (serverAway)
                think(100);
            else
                m_streak = m_failures > failuresBefore ? m_streak + 1 : 0;
            m_longestStreak = std::max(m_longestStreak, m_streak);
        }
    }

    void finish()
    {
        runGuarded(nullptr, [&] { m_dm->IBDatabase->close(); });
        std::printf("STATS ops=%d commits=%d failed=%d conflictsMet=%d conflictsSurfaced=%d otherErrors=%d "
                    "refusedInUse=%d listChecks=%d uncommittedSeen=%d longestFailStreak=%d linkLostMet=%d "
                    "linkLostShown=%d rowConflictsShown=%d\n",
                    m_ops, m_commits, m_failures, g_conflictsMet, g_conflictsSurfaced, g_otherServerErrors,
                    m_refused, m_listChecks, m_uncommittedSeen, m_longestStreak, g_linkLostMet, g_linkLostShown,
                    g_rowConflictsShown);
        std::fflush(stdout);
    }

private:
    int pick(int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(m_rng)); }
    bool chance(int percent) { return pick(100) < percent; }

    int pending(Kind kind, const QString &table, qint64 id, qint64 started, const QStringList &values)
    {
        m_linkLostAtPending = g_linkLostMet + g_linkLostShown;
        return m_journal.pending(kind, table, id, started, values);
    }

    // A commit that failed because the link to the server broke may have been stored before
    // the answer was lost: its outcome stays open in the journal.
    void fail(int seq)
    {
        if (g_linkLostMet + g_linkLostShown == m_linkLostAtPending)
            m_journal.failed(seq);
    }

    QString token() { return QStringLiteral("%1-%2").arg(m_o.name).arg(++m_tokens); }

    QVariant lookupValue(Dataset *ds, const QString &column)
    {
        if (ds->rowCount() == 0 || chance(10))
            return QVariant();
        return ds->valueAt(pick(ds->rowCount()), ds->fieldIndex(column));
    }

    // A trip as a clerk fills it in: lookups from the lists, the rest typed.
    QVariantMap typedTrip()
    {
        QVariantMap v;
        const QString t = token();
        v[QStringLiteral("TARIH")] = QDate(2023, 1, 1).addDays(pick(1000));
        v[QStringLiteral("SAAT")] = QTime(0, 0).addSecs(pick(86400));
        v[QStringLiteral("EVRAKNO")] = t;
        v[QStringLiteral("SEMT")] = lookupValue(m_dm->Tbl_Semt, QStringLiteral("SEMT"));
        v[QStringLiteral("MAHALLE")] = lookupValue(m_dm->Tbl_Mahalle, QStringLiteral("MAHALLE"));
        v[QStringLiteral("CADDE")] = lookupValue(m_dm->Tbl_Cadde, QStringLiteral("CADDE"));
        v[QStringLiteral("SOKAK")] = lookupValue(m_dm->Tbl_Sokak, QStringLiteral("SOKAK"));
        v[QStringLiteral("CINSI")] = lookupValue(m_dm->Tbl_Cinsi, QStringLiteral("CINSI"));
        v[QStringLiteral("SERINO")] = QStringLiteral("Sİ-%1").arg(pick(100000));
        v[QStringLiteral("PLAKA")] = lookupValue(m_dm->Tbl_Plaka, QStringLiteral("PLAKA"));
        v[QStringLiteral("TONAJ")] = pick(10000000) / 100.0;
        v[QStringLiteral("PLENT")] = lookupValue(m_dm->Tbl_Plent, QStringLiteral("PLENT"));
        v[QStringLiteral("EKIP_BASI")] = lookupValue(m_dm->Tbl_Formen, QStringLiteral("FORMEN"));
        v[QStringLiteral("SEVK")] = QStringLiteral("Şoför notu ğüıöç %1").arg(t);
        v[QStringLiteral("GECE_GUNDUZ")] = chance(10) ? QVariant() : QVariant(QString::number(1 + pick(2)));
        v[QStringLiteral("PRIM")] = pick(1000000) / 100.0;
        return v;
    }

    static QStringList journalValues(const QVariantMap &v)
    {
        QStringList out;
        for (const QString &c : tripColumns())
            out << canonical(c, v.value(c));
        return out;
    }

    QVariantMap rowValues(Dataset *ds)
    {
        QVariantMap v;
        for (const QString &c : tripColumns())
            v[c] = ds->value(c);
        return v;
    }

    // The trip form from the moment its row is in edit state: the clerk types the tonnage
    // (its handler posts the row and re-reads it, which takes the row), thinks, types the rest
    // and presses Kaydet; after an error, İptal.
    void tripForm(Kind kind, const QVariantMap &typed, qint64 started = 0)
    {
        Dataset *sefer = m_dm->Tbl_Sefer;
        const qint64 id = sefer->key().toLongLong();
        int seq = 0;
        bool saved = false;
        runGuarded(nullptr, [&] {
            if (!started)
                started = now();
            sefer->setValue(QStringLiteral("TONAJ"), typed.value(QStringLiteral("TONAJ")));
            if (sefer->isEditing()) // cxDBCurrencyEdit5PropertiesEditValueChanged
                sefer->post();
            sefer->refreshCurrent();
            think(pick(30));
            for (const QString &c : tripColumns())
                sefer->setValue(c, typed.value(c));
            // btn_kaydetClick
            if (sefer->isEditing())
                sefer->post();
            seq = pending(kind, QStringLiteral("SEFER"), id, started, journalValues(typed));
            m_dm->Tr_Edit->commit();
            m_journal.committed(seq);
            ++m_commits;
            saved = true;
            sefer->fullReread();
        });
        if (saved)
            return;
        ++m_failures;
        if (seq)
            fail(seq);
        cancelTripForm();
    }

    void cancelTripForm()
    {
        runGuarded(nullptr, [&] { // cxButton2Click
            Dataset *sefer = m_dm->Tbl_Sefer;
            if (sefer->isEditing())
                sefer->cancel();
            m_dm->Tr_Edit->rollback();
            sefer->fullReread();
        });
    }

    // "Sefer Giriş": a new row with today's date and time, posted and back in edit state.
    void newTrip()
    {
        bool ready = false;
        runGuarded(nullptr, [&] {
            Dataset *sefer = m_dm->Tbl_Sefer;
            if (!sefer->isOpen())
                sefer->open();
            sefer->insert();
            sefer->setValue(QStringLiteral("TARIH"), QDate::currentDate());
            sefer->setValue(QStringLiteral("SAAT"), QTime::currentTime());
            sefer->post();
            sefer->edit();
            ready = true;
        });
        if (!ready) {
            ++m_failures;
            return cancelTripForm();
        }
        if (chance(10)) // the clerk thinks better of it: İptal
            return cancelTripForm();
        tripForm(Kind::Insert, typedTrip(), now());
    }

    // A hot trip, or any trip but the pairs' (0 when there is none to take).
    qint64 tripToTouch(bool hot)
    {
        Dataset *sefer = m_dm->Tbl_Sefer;
        if (hot)
            return 1 + pick(hotTrips);
        if (sefer->rowCount() == 0)
            return 0;
        const qint64 id = sefer->valueAt(pick(sefer->rowCount()), sefer->fieldIndex(QStringLiteral("ID"))).toLongLong();
        return isPairTrip(id) ? 0 : id;
    }

    // A pair clerk: "Düzenle" on one of the pair's trips as this computer last read it, the
    // clerk types a new value into the one column (while the other clerk of the pair may save
    // the same trip), "Kaydet"; after an error, İptal.
    void editOwnColumn()
    {
        const qint64 id = m_o.firstTrip + pick(pairTrips);
        Edit edit;
        edit.id = id;
        bool typed = false;
        const int linkLostBefore = g_linkLostMet + g_linkLostShown;
        runGuarded(nullptr, [&] {
            Dataset *sefer = m_dm->Tbl_Sefer;
            if (!sefer->isOpen())
                sefer->open();
            if (!sefer->locate(QStringLiteral("ID"), id))
                return;
            sefer->edit();
            const int field = sefer->checkedIndex(m_o.column);
            edit.before = canonical(m_o.column, sefer->storedValue(field));
            think(20 + pick(200));
            // Values never repeat, so that each edit is known by the value it wrote.
            ++m_tokens;
            const QVariant value = m_o.column == QLatin1String("PRIM")
                                       ? QVariant(double(m_o.name.mid(1).toInt()) * 100000 + m_tokens + 0.25)
                                       : QVariant(QStringLiteral("Sevk %1").arg(token()));
            edit.after = canonical(m_o.column, value);
            sefer->setValue(field, value);
            typed = true;
            sefer->post();
            m_dm->Tr_Edit->commit();
            edit.outcome = Edit::Outcome::Committed;
            ++m_commits;
            sefer->fullReread();
        });
        if (!typed)
            return;
        if (edit.outcome != Edit::Outcome::Committed) {
            ++m_failures;
            if (g_linkLostMet + g_linkLostShown > linkLostBefore)
                edit.outcome = Edit::Outcome::Uncertain;
            cancelTripForm();
        }
        const char *outcome = edit.outcome == Edit::Outcome::Committed ? "C"
                              : edit.outcome == Edit::Outcome::Uncertain ? "U" : "F";
        m_edits.write(QStringLiteral("%1\t%2\t%3\t%4\n")
                          .arg(edit.id)
                          .arg(edit.before, edit.after, QLatin1String(outcome))
                          .toUtf8());
        m_edits.flush();
    }

    // The trip list's "Düzenle": the trip found in Tbl_Sefer (not re-read) and edited.
    void editTrip()
    {
        const qint64 id = tripToTouch(chance(60));
        bool found = false;
        runGuarded(nullptr, [&] {
            Dataset *sefer = m_dm->Tbl_Sefer;
            if (!sefer->isOpen())
                sefer->open();
            found = id && sefer->locate(QStringLiteral("ID"), id);
            if (found)
                sefer->edit();
        });
        if (!found)
            return;
        QVariantMap typed = typedTrip();
        tripForm(Kind::Update, typed);
    }

    // "Kopyala": Tbl_Sefer read anew, the trip found, a new row filled from it; the clerk then
    // gives the copy its own document number and note.
    void copyTrip()
    {
        const qint64 id = tripToTouch(false);
        QVariantMap copied;
        bool ready = false;
        runGuarded(nullptr, [&] {
            Dataset *sefer = m_dm->Tbl_Sefer;
            sefer->close();
            sefer->open();
            if (!id || !sefer->locate(QStringLiteral("ID"), id))
                return;
            copied = rowValues(sefer);
            sefer->insert();
            for (auto it = copied.cbegin(); it != copied.cend(); ++it)
                sefer->setValue(it.key(), it.value());
            sefer->post();
            sefer->edit();
            ready = true;
        });
        if (!ready) {
            if (m_dm->Tbl_Sefer->isEditing() || m_dm->Tbl_Sefer->state() == DataState::Insert) {
                ++m_failures;
                cancelTripForm();
            }
            return;
        }
        const QString t = token();
        copied[QStringLiteral("EVRAKNO")] = t;
        copied[QStringLiteral("SEVK")] = QStringLiteral("Kopya %1").arg(t);
        copied[QStringLiteral("TONAJ")] = pick(10000000) / 100.0;
        tripForm(Kind::Insert, copied, now());
    }

    // "Listele" with no condition, then "Sil" on a trip (never one of the hot trips, which
    // the others keep editing, nor a pair's): the guarded DELETE in Tr_List, committed.
    void deleteTrip()
    {
        int seq = 0;
        bool done = false;
        runGuarded(nullptr, [&] {
            m_liste->close();
            m_liste->setSelectSql(QStringLiteral("select * from sefer where ID > :HOT order by TARIH"));
            m_liste->setParam(QStringLiteral("HOT"), hotTrips + 2 * pairTrips);
            m_liste->open();
            if (m_liste->isEmpty())
                return;
            m_liste->setCurrentRow(pick(m_liste->rowCount()));
            const qint64 id = m_liste->key().toLongLong();
            const qint64 started = now();
            seq = pending(Kind::Delete, QStringLiteral("SEFER"), id, started, {});
            m_liste->remove();
            m_dm->Tr_List->commit();
            m_journal.committed(seq);
            ++m_commits;
            done = true;
        });
        if (done || !seq)
            return;
        ++m_failures;
        fail(seq);
        runGuarded(nullptr, [&] { m_dm->Tr_List->rollback(); });
    }

    Dataset *someLookup(QString *column)
    {
        const QList<Dataset *> all = m_dm->lookupDatasets();
        Dataset *ds = all[pick(int(all.size()))];
        *column = ds->objectName().mid(4).toUpper();
        return ds;
    }

    // A lookup window: "Ekle", the value typed into the new row, "Kaydet".
    void addLookup()
    {
        QString column;
        Dataset *ds = someLookup(&column);
        int seq = 0;
        bool done = false;
        runGuarded(nullptr, [&] {
            if (ds->isEditing())
                ds->post();
            ds->last();
            ds->insert();
            ds->post();
            const qint64 started = now();
            const QString value = QStringLiteral("Değer %1").arg(token());
            ds->setValue(column, value);
            ds->post();
            seq = pending(Kind::LookupAdd, column, ds->key().toLongLong(), started, {value});
            m_dm->Tr_Tanim->commit();
            m_journal.committed(seq);
            ++m_commits;
            ds->fullReread();
            done = true;
        });
        if (done)
            return;
        ++m_failures;
        if (seq)
            fail(seq);
        cancelLookup(ds);
    }

    void cancelLookup(Dataset *ds)
    {
        runGuarded(nullptr, [&] {
            if (ds->isEditing())
                ds->cancel();
            m_dm->Tr_Tanim->rollback();
            ds->fullReread();
        });
    }

    // A lookup window's "Sil": refused while a trip holds the value, else deleted and saved.
    void deleteLookup()
    {
        QString column;
        Dataset *ds = someLookup(&column);
        if (ds->rowCount() == 0)
            return;
        int seq = 0;
        bool done = false;
        bool refused = false;
        runGuarded(nullptr, [&] {
            ds->setCurrentRow(pick(ds->rowCount()));
            Dataset *genel = m_dm->Tbl_Genel;
            genel->close();
            const QString sefer = column == QLatin1String("FORMEN") ? QStringLiteral("ekip_basi") : column.toLower();
            genel->setSelectSql(QStringLiteral("select %1 from sefer where %1=:p1 ").arg(sefer));
            genel->setParam(QStringLiteral("p1"), ds->value(column).toString());
            genel->open();
            genel->fetchAll();
            if (genel->rowCount() > 0) {
                messages::bilgi(nullptr, QStringLiteral("Kullanımdaki Kayıt Silinemez !"));
                refused = true;
                return;
            }
            const qint64 id = ds->key().toLongLong();
            const qint64 started = now();
            seq = pending(Kind::LookupDelete, column, id, started, {});
            ds->remove();
            m_dm->Tr_Tanim->commit();
            m_journal.committed(seq);
            ++m_commits;
            ds->fullReread();
            done = true;
        });
        if (refused)
            ++m_refused;
        if (done || refused)
            return;
        ++m_failures;
        if (seq)
            fail(seq);
        cancelLookup(ds);
    }

    // "Listele": every trip the list shows must be one somebody wrote and was committing, never
    // work still uncommitted. The journals are read after the rows, so that every commit the
    // rows show has its "P" line in them.
    void listAndCheck()
    {
        runGuarded(nullptr, [&] {
            m_liste->close();
            m_liste->setSelectSql(QStringLiteral("select * from sefer order by TARIH"));
            m_liste->open();
            m_liste->fetchAll();
            QHash<qint64, QStringList> seen;
            for (int r = 0; r < m_liste->rowCount(); ++r) {
                QStringList values;
                for (const QString &c : tripColumns())
                    values << canonical(c, m_liste->valueAt(r, m_liste->fieldIndex(c)));
                seen.insert(m_liste->valueAt(r, m_liste->fieldIndex(QStringLiteral("ID"))).toLongLong(), values);
            }
            m_others.refresh();
            QSet<QPair<qint64, QString>> written;
            for (const Write &w : m_others.writes())
                if (w.table == QLatin1String("SEFER") && (w.kind == Kind::Insert || w.kind == Kind::Update))
                    written.insert({w.id, w.values.join(QLatin1Char('\t'))});
            for (auto it = seen.cbegin(); it != seen.cend(); ++it)
                if (!isPairTrip(it.key()) && !written.contains({it.key(), it.value().join(QLatin1Char('\t'))})) {
                    ++m_uncommittedSeen;
                    std::fprintf(stderr, "%s: trip %lld shown as [%s], which nobody wrote\n", qPrintable(m_o.name),
                                 it.key(), qPrintable(it.value().join(QLatin1Char('|'))));
                }
            ++m_listChecks;
        });
    }

    ClientOptions m_o;
    std::mt19937_64 m_rng;
    JournalWriter m_journal;
    JournalReader m_others;
    TFrm_DataModule *m_dm = nullptr;
    Dataset *m_liste = nullptr;
    QFile m_edits; // a pair clerk's edits
    int m_tokens = 0;
    int m_ops = 0, m_commits = 0, m_failures = 0, m_refused = 0, m_listChecks = 0, m_uncommittedSeen = 0;
    int m_streak = 0, m_longestStreak = 0;
    int m_linkLostAtPending = 0;
};

} // namespace

int runClient(const ClientOptions &options)
{
    fb::setServerErrorObserver(observeServerError);
    QTimer answerer;
    QObject::connect(&answerer, &QTimer::timeout, &answerBoxes);
    answerer.start(2);
    Clerk clerk(options);
    if (!clerk.start()) {
        std::fprintf(stderr, "%s: cannot start: %s\n", qPrintable(options.name), qPrintable(g_boxTexts.join(QLatin1Char(' '))));
        return 2;
    }
    clerk.run();
    clerk.finish();
    return 0;
}

} // namespace soak
