#include <QSignalSpy>
#include <QTest>

#include <algorithm>

#include "data/datamodules.h"
#include "data/dataset.h"
#include "data/datasetmodel.h"
#include "data/fb.h"
#include "data/unitofwork.h"
#include "dbfixture.h"

// What another connection sees: the database as committed.
static QVariant scalar(const QString &file, const QString &sql)
{
    fb::Connection c;
    c.open(file);
    fb::Transaction t(&c);
    fb::Statement s(&c, sql);
    s.openCursor(&t);
    const QVariant v = s.fetch() ? s.value(0) : QVariant();
    s.closeCursor();
    t.commit();
    c.close();
    return v;
}

class DatasetTest : public QObject
{
    Q_OBJECT
private slots:
    void operationsAndStates();
    void cancelledInsertSpendsKey();
    void reservedKeysAreTheDatasetsAlone();
    void rollbackUndoesPostedRowsAndStaysUsable();
    void uncommittedWorkIsUndoneOnClose();
    void locateIsExact();
    void twoClerksOnOneRow_data();
    void twoClerksOnOneRow();
    void turkishTextRoundTripsByteExact();
    void fetchOnDemandNeverShowsOwnInsertsTwice();
    void fetchEndsAtRowCountOrDeadline();
    void fullRereadReturnsToRowByKey();
    void keyOrderKeepsRowsInKeyOrderHoweverTheyCame();
    void refuseEditsStillAllowsInsertAndDelete();
    void modelFollowsDataset();
    void dataModulesCarryTheirNames();
    void tripColumnsAllReachTheStore();
    void companyAndUserKeysShareOneSequence();
    void firstSettingsRowIsTheOneRead();
    void missingDatabaseGivesServerText();
    void forcedWritesSwitchForGoodAndDropRemoves();
    void movingWhileEditingPostsFirst();
    void rereadOfFilteredSelectKeepsItsCondition();
    void numbersStoredAsShown_data();
    void numbersStoredAsShown();
    void saveStoredThoughRereadFails();
    void valuesBeyondTheColumnRefused_data();
    void valuesBeyondTheColumnRefused();
    void modelCallbackErrorsShowAfterItReturns();
    void onlyAWholeTableSelectBringsARowByKey();
    void refreshMustGiveTheSelectsFields();
    void longTextRoundTripsThroughBlob();
    void everyKindOfValueComesBackFromTheStore();
};

void DatasetTest::operationsAndStates()
{
    FreshDatabase db(QStringLiteral("data.sql"));
    fb::Connection c;
    c.open(db.file);
    fb::Transaction t(&c);
    Dataset ds(QStringLiteral("Tbl_Cinsi"));
    configureCinsi(ds, &t);
    QCOMPARE(ds.state(), DataState::Inactive);
    ds.open();
    QCOMPARE(ds.state(), DataState::Browse);
    QVERIFY(ds.isEmpty());

    ds.insert();
    QCOMPARE(ds.state(), DataState::Insert);
    const qlonglong id = ds.value(QStringLiteral("ID")).toLongLong();
    QCOMPARE(id, 1);
    ds.setValue(QStringLiteral("CINSI"), QStringLiteral("Kum"));
    ds.post();
    QCOMPARE(ds.state(), DataState::Browse);
    // Posted, not committed: another connection does not see it yet.
    QCOMPARE(scalar(db.file, "select count(*) from cinsi").toInt(), 0);
    t.commit();
    QCOMPARE(scalar(db.file, "select cinsi from cinsi where id = 1").toString(), QStringLiteral("Kum"));

    ds.setValue(QStringLiteral("CINSI"), QStringLiteral("Çakıl")); // typing starts an edit
    QCOMPARE(ds.state(), DataState::Edit);
    ds.cancel();
    QCOMPARE(ds.value(QStringLiteral("CINSI")).toString(), QStringLiteral("Kum"));
    ds.edit();
    ds.setValue(QStringLiteral("CINSI"), QStringLiteral("Çakıl"));
    ds.post();
    t.commit();
    QCOMPARE(scalar(db.file, "select cinsi from cinsi where id = 1").toString(), QStringLiteral("Çakıl"));

    // Refresh of the current row reads what the database holds now.
    fb::Connection other;
    other.open(db.file);
    other.executeImmediate(QStringLiteral("update cinsi set cinsi = 'Mıcır' where id = 1"));
    ds.refreshCurrent();
    QCOMPARE(ds.value(QStringLiteral("CINSI")).toString(), QStringLiteral("Mıcır"));

    ds.remove();
    QVERIFY(ds.isEmpty());
    t.commit();
    QCOMPARE(scalar(db.file, "select count(*) from cinsi").toInt(), 0);
    other.close();
}

void DatasetTest::cancelledInsertSpendsKey()
{
    FreshDatabase db(QStringLiteral("data.sql"));
    fb::Connection c;
    c.open(db.file);
    fb::Transaction t(&c);
    Dataset ds(QStringLiteral("Tbl_Cinsi"));
    configureCinsi(ds, &t);
    ds.open();
    ds.insert();
    QCOMPARE(ds.value(QStringLiteral("ID")).toInt(), 1);
    ds.cancel();
    QVERIFY(ds.isEmpty());
    ds.insert();
    QCOMPARE(ds.value(QStringLiteral("ID")).toInt(), 2);
    ds.post();
    t.commit();
    QCOMPARE(scalar(db.file, "select min(id) from cinsi").toInt(), 2);
}

// Keys reserved for many inserts are drawn in one step and belong to this dataset alone: another
// connection drawing meanwhile gets the next key after them. What a transaction leaves unused
// is given up with it, so that a later row never takes a key older than another user's.
void DatasetTest::reservedKeysAreTheDatasetsAlone()
{
    FreshDatabase db(QStringLiteral("data.sql"));
    fb::Connection c;
    c.open(db.file);
    fb::Transaction t(&c);
    Dataset ds(QStringLiteral("Tbl_Cinsi"));
    configureCinsi(ds, &t);
    ds.open();
    const auto add = [&] {
        ds.insert();
        ds.post();
        return ds.value(QStringLiteral("ID")).toInt();
    };
    ds.reserveKeys(3);
    QList<int> keys{add()};
    keys << scalar(db.file, "select gen_id(gen_cinsi_id, 1) from rdb$database").toInt();
    keys << add() << add() << add();
    QCOMPARE(keys, QList<int>({1, 4, 2, 3, 5}));
    ds.reserveKeys(5);
    QCOMPARE(add(), 6);
    t.commit();
    QCOMPARE(add(), 11);
    t.rollback();
    QCOMPARE(scalar(db.file, "select list(id) from (select id from cinsi order by id)").toString(),
             QStringLiteral("1,2,3,5,6"));
}

void DatasetTest::rollbackUndoesPostedRowsAndStaysUsable()
{
    FreshDatabase db(QStringLiteral("data.sql"));
    fb::Connection c;
    c.open(db.file);
    fb::Transaction t(&c);
    Dataset ds(QStringLiteral("Tbl_Cinsi"));
    configureCinsi(ds, &t);
    ds.open();
    for (const char *v : {"A", "B"}) {
        ds.insert();
        ds.setValue(QStringLiteral("CINSI"), QString::fromLatin1(v));
        ds.post();
    }
    t.commit();
    ds.insert();
    ds.setValue(QStringLiteral("CINSI"), QStringLiteral("C"));
    ds.post();
    ds.first();
    ds.remove(); // A, posted and uncommitted
    t.rollback();
    ds.fullReread();
    QCOMPARE(ds.rowCount(), 2);
    QVERIFY(ds.locate(QStringLiteral("CINSI"), QStringLiteral("A")));
    QVERIFY(!ds.locate(QStringLiteral("CINSI"), QStringLiteral("C")));
    // Still usable after the rollback.
    ds.insert();
    ds.setValue(QStringLiteral("CINSI"), QStringLiteral("D"));
    ds.post();
    t.commit();
    QCOMPARE(scalar(db.file, "select count(*) from cinsi").toInt(), 3);
}

void DatasetTest::uncommittedWorkIsUndoneOnClose()
{
    FreshDatabase db(QStringLiteral("data.sql"));
    fb::Connection c;
    c.open(db.file);
    fb::Transaction t(&c);
    Dataset ds(QStringLiteral("Tbl_Cinsi"));
    configureCinsi(ds, &t);
    ds.open();
    ds.insert();
    ds.setValue(QStringLiteral("CINSI"), QStringLiteral("Kum"));
    ds.post();
    c.close();
    QVERIFY(!ds.isOpen());
    QCOMPARE(scalar(db.file, "select count(*) from cinsi").toInt(), 0);
}

void DatasetTest::locateIsExact()
{
    FreshDatabase db(QStringLiteral("data.sql"));
    fb::Connection c;
    c.open(db.file);
    c.executeImmediate(QStringLiteral("insert into cinsi values (1, 'Kum')"));
    c.executeImmediate(QStringLiteral("insert into cinsi values (2, 'Kum ')"));
    c.executeImmediate(QStringLiteral("insert into cinsi values (3, 'KUM')"));
    fb::Transaction t(&c);
    Dataset ds(QStringLiteral("Tbl_Cinsi"));
    configureCinsi(ds, &t);
    ds.open();
    struct Case { const char *text; int id; };
    for (const Case &k : {Case{"Kum ", 2}, Case{"KUM", 3}, Case{"Kum", 1}}) {
        QVERIFY(ds.locate(QStringLiteral("CINSI"), QString::fromUtf8(k.text)));
        QCOMPARE(ds.value(QStringLiteral("ID")).toInt(), k.id);
    }
    QVERIFY(!ds.locate(QStringLiteral("CINSI"), QStringLiteral("kum")));
}

// Two clerks on one trip: A reads it, B changes or deletes it and commits (or holds an
// uncommitted change), then A writes. Only what A changed is written, and only where it still
// holds what A read; otherwise nothing is written, A is told, and A's screen shows the row as
// stored.
void DatasetTest::twoClerksOnOneRow_data()
{
    QTest::addColumn<QString>("other");     // B's statement
    QTest::addColumn<bool>("otherCommits");
    QTest::addColumn<QString>("field");     // what A changes; empty: A deletes
    QTest::addColumn<QVariant>("typed");
    QTest::addColumn<int>("outcome");       // 0 stored, 1 changed meanwhile, 2 deleted meanwhile, 3 lock
    QTest::addColumn<QString>("stored");    // EVRAKNO|PRIM|SEVK after both, or "-" when gone

    const QString bPrim = QStringLiteral("update sefer set prim = 777 where id = 1");
    const QString bDelete = QStringLiteral("delete from sefer where id = 1");
    QTest::newRow("different columns, read null filled")
        << bPrim << true << "SEVK" << QVariant("a") << 0 << "E1|777|a";
    QTest::newRow("different columns") << bPrim << true << "EVRAKNO" << QVariant("A1") << 0 << "A1|777|";
    QTest::newRow("same column") << bPrim << true << "PRIM" << QVariant(5.0) << 1 << "E1|777|";
    QTest::newRow("same column from null")
        << "update sefer set sevk = 'b' where id = 1" << true << "SEVK" << QVariant("a") << 1 << "E1|100|b";
    QTest::newRow("B deletes, A edits") << bDelete << true << "PRIM" << QVariant(5.0) << 2 << "-";
    QTest::newRow("B changes, A deletes") << bPrim << true << "" << QVariant() << 1 << "E1|777|";
    QTest::newRow("B deletes, A deletes") << bDelete << true << "" << QVariant() << 2 << "-";
    QTest::newRow("nobody else, A deletes") << "" << true << "" << QVariant() << 0 << "-";
    QTest::newRow("B holds the row uncommitted") << bPrim << false << "EVRAKNO" << QVariant("A1") << 3 << "E1|100|";
}

void DatasetTest::twoClerksOnOneRow()
{
    QFETCH(QString, other);
    QFETCH(bool, otherCommits);
    QFETCH(QString, field);
    QFETCH(QVariant, typed);
    QFETCH(int, outcome);
    QFETCH(QString, stored);
    FreshDatabase db(QStringLiteral("data.sql"));
    fb::Connection c;
    c.open(db.file);
    c.executeImmediate(QStringLiteral("insert into sefer (id, evrakno, prim) values (1, 'E1', 100)"));
    fb::Transaction t(&c);
    Dataset ds(QStringLiteral("Tbl_Sefer"));
    ds.setTransaction(&t);
    ds.setSelectSql(QStringLiteral("select id, evrakno, prim, sevk from sefer"));
    ds.setUpdateSql(QStringLiteral("update sefer set ID = :ID, EVRAKNO = :EVRAKNO, PRIM = :PRIM, "
                                   "SEVK = :SEVK where ID = :OLD_ID"));
    ds.setDeleteSql(QStringLiteral("delete from sefer where ID = :OLD_ID"));
    ds.setRefreshSql(QStringLiteral("select id, evrakno, prim, sevk from sefer where SEFER.ID = :OLD_ID"));
    ds.open();

    fb::Connection b;
    b.open(db.file);
    fb::Transaction tb(&b);
    if (!other.isEmpty()) {
        fb::Statement st(&b, other);
        st.execute(&tb);
        if (otherCommits)
            tb.commit();
    }
    int got = 0;
    try {
        if (field.isEmpty()) {
            ds.remove();
        } else {
            ds.setValue(field, typed);
            ds.post();
        }
    } catch (const RowConflict &e) {
        got = e.kind() == RowConflict::Kind::Changed ? 1 : 2;
        QVERIFY(!e.message().isEmpty());
    } catch (const fb::Error &e) {
        QCOMPARE(e.code(), 335544336L); // the server's own lock conflict, unchanged
        got = 3;
    }
    QCOMPARE(got, outcome);
    if (tb.isActive())
        tb.rollback();
    b.close();
    t.commit();

    auto row = [](const QVariant &e, const QVariant &p, const QVariant &s) {
        return QStringLiteral("%1|%2|%3").arg(e.toString(), QString::number(p.toDouble()), s.toString());
    };
    const QVariant evrak = scalar(db.file, QStringLiteral("select evrakno from sefer where id = 1"));
    const QString inDb = evrak.isValid()
                             ? row(evrak, scalar(db.file, QStringLiteral("select prim from sefer where id = 1")),
                                   scalar(db.file, QStringLiteral("select sevk from sefer where id = 1")))
                             : QStringLiteral("-");
    QCOMPARE(inDb, stored);
    // After a conflict A's window shows what is stored and is usable again.
    if (outcome == 0 || outcome == 3)
        return;
    QCOMPARE(ds.state(), DataState::Browse);
    if (stored == QLatin1String("-")) {
        QCOMPARE(ds.rowCount(), 0);
        return;
    }
    QCOMPARE(row(ds.value("EVRAKNO"), ds.value("PRIM"), ds.value("SEVK")), stored);
    if (outcome == 1) {
        ds.setValue(QStringLiteral("PRIM"), 5.0);
        ds.post();
        QCOMPARE(ds.value(QStringLiteral("PRIM")).toDouble(), 5.0);
    }
}

void DatasetTest::turkishTextRoundTripsByteExact()
{
    FreshDatabase db(QStringLiteral("data.sql"));
    const QString turkish = QStringLiteral("ğüşıİöçĞÜŞÖÇ");
    const QByteArray expected = QByteArray::fromHex("F0FCFEFDDDF6E7D0DCDED6C7");
    fb::Connection c;
    c.open(db.file);
    // Old databases keep text in columns without a character set.
    c.executeImmediate(QStringLiteral("create table eski (id integer not null primary key, "
                                      "ad varchar(40) character set none)"));
    for (const char *table : {"eski", "cinsi"}) {
        const QString col = QLatin1String(table) == QLatin1String("eski") ? "AD" : "CINSI";
        fb::Transaction t(&c);
        Dataset ds(QStringLiteral("ds"));
        ds.setTransaction(&t);
        ds.setSelectSql(QStringLiteral("select * from %1").arg(table));
        ds.setInsertSql(QStringLiteral("insert into %1 values (:ID, :%2)").arg(table, col));
        ds.open();
        ds.insert();
        ds.setValue(QStringLiteral("ID"), 7);
        ds.setValue(col, turkish);
        ds.post();
        t.commit();
        ds.fullReread();
        QCOMPARE(ds.value(col).toString(), turkish);
        const QVariant raw = scalar(db.file, QStringLiteral("select cast(%1 as varchar(40) character "
                                                             "set octets) from %2")
                                                 .arg(col, table));
        // Octets come back through the same single conversion point; compare the bytes.
        QCOMPARE(fb::text::encode(raw.toString()), expected);
        t.commit();
    }
    // A character Windows-1254 cannot store is refused, never written as something else.
    QVERIFY_THROWS_EXCEPTION(fb::Error, fb::text::encode(QStringLiteral("Ж")));
}

void DatasetTest::fetchOnDemandNeverShowsOwnInsertsTwice()
{
    FreshDatabase db(QStringLiteral("data.sql"));
    fb::Connection c;
    c.open(db.file);
    seedCinsi(c, 2000, true);
    fb::Transaction t(&c);
    Dataset ds(QStringLiteral("Tbl_Cinsi"));
    configureCinsi(ds, &t);
    ds.setInitialFetch(10);
    ds.open();
    QCOMPARE(ds.rowCount(), 10);
    QVERIFY(ds.canFetchMore());
    for (int i = 0; i < 10; ++i) {
        ds.insert();
        ds.setValue(QStringLiteral("CINSI"), QStringLiteral("yeni"));
        ds.post();
    }
    ds.fetchAll();
    QCOMPARE(ds.rowCount(), 2010);
    QSet<int> ids;
    for (int r = 0; r < ds.rowCount(); ++r)
        ids.insert(ds.valueAt(r, 0).toInt());
    QCOMPARE(ids.size(), 2010);
}

// A fetch between input events ends at its row count or at its deadline, whichever comes
// first; past the deadline it still brings one row, so fetching always gets on, and no row
// read from the cursor is lost where a fetch stopped.
void DatasetTest::fetchEndsAtRowCountOrDeadline()
{
    FreshDatabase db(QStringLiteral("data.sql"));
    fb::Connection c;
    c.open(db.file);
    c.executeImmediate(QStringLiteral(
        "execute block as declare i integer = 0; begin while (i < 300) do begin "
        "i = i + 1; insert into cinsi values (:i, 'v' || :i); end end"));
    fb::Transaction t(&c);
    Dataset ds(QStringLiteral("Tbl_Cinsi"));
    configureCinsi(ds, &t);
    ds.setSelectSql(QStringLiteral("select * from cinsi order by id"));
    ds.setInitialFetch(10);
    ds.open();
    ds.fetchMore(50);
    QCOMPARE(ds.rowCount(), 60);
    ds.fetchMore(1000, QDeadlineTimer(0));
    QCOMPARE(ds.rowCount(), 61);
    ds.fetchMore(100, QDeadlineTimer(60000));
    QCOMPARE(ds.rowCount(), 161);
    while (ds.canFetchMore()) {
        const int before = ds.rowCount();
        ds.fetchMore(1000, QDeadlineTimer(0));
        QVERIFY(ds.rowCount() <= before + 1);
    }
    QCOMPARE(ds.rowCount(), 300);
    for (int r = 0; r < 300; ++r)
        QCOMPARE(ds.valueAt(r, 0).toInt(), r + 1);
}

void DatasetTest::fullRereadReturnsToRowByKey()
{
    FreshDatabase db(QStringLiteral("data.sql"));
    fb::Connection c;
    c.open(db.file);
    seedCinsi(c, 500);
    fb::Transaction t(&c);
    for (const bool ordered : {false, true}) {
        Dataset ds(QStringLiteral("Tbl_Cinsi"));
        configureCinsi(ds, &t);
        if (ordered)
            ds.setSelectSql(QStringLiteral("select * from cinsi order by id desc"));
        ds.setInitialFetch(20);
        ds.open();
        ds.fetchAll();
        ds.setCurrentRow(450);
        const int key = ds.value(QStringLiteral("ID")).toInt();
        ds.fullReread();
        QCOMPARE(ds.value(QStringLiteral("ID")).toInt(), key);
        if (ordered) // the order of an ordered select is kept
            QCOMPARE(ds.currentRow(), 450);
        // A row that is gone leaves the dataset on a neighbouring row, not on nothing.
        ds.remove();
        t.commit();
        ds.fullReread();
        QVERIFY(ds.hasCurrent());
        QVERIFY(ds.value(QStringLiteral("ID")).toInt() != key);
    }
}

// Rows brought by key and new rows take their key's place at once; rows fetched later go in
// between, with the current row, its pending edit and a model over the rows following.
void DatasetTest::keyOrderKeepsRowsInKeyOrderHoweverTheyCame()
{
    FreshDatabase db(QStringLiteral("data.sql"));
    fb::Connection c;
    c.open(db.file);
    // Keys 2, 4, ..., 200, stored from the highest down, so that the table's own order is not
    // the key's.
    c.executeImmediate(QStringLiteral(
        "execute block as declare i integer = 100; begin while (i > 0) do begin "
        "insert into cinsi values (:i * 2, 'v' || (:i * 2)); i = i - 1; end end"));
    c.executeImmediate(QStringLiteral("set generator gen_cinsi_id to 1000"));
    fb::Transaction t(&c);
    Dataset ds(QStringLiteral("Tbl_Cinsi"));
    configureCinsi(ds, &t);
    ds.setSelectSql(QStringLiteral("select * from cinsi order by cinsi.id"), Dataset::Scope::WholeTable);
    ds.setKeyOrder(true);
    ds.setInitialFetch(10);
    ds.open();
    const auto keys = [&] {
        QList<int> k;
        for (int r = 0; r < ds.rowCount(); ++r)
            k << ds.valueAt(r, 0).toInt();
        return k;
    };
    // A view's picture of the rows, kept only by what the model's signals tell.
    DatasetModel model(&ds);
    QList<int> seen = keys();
    connect(&model, &QAbstractItemModel::rowsInserted, this, [&](const QModelIndex &, int first, int last) {
        for (int r = first; r <= last; ++r)
            seen.insert(r, model.data(model.index(r, 0), Qt::EditRole).toInt());
    });
    connect(&model, &QAbstractItemModel::rowsRemoved, this,
            [&](const QModelIndex &, int first, int last) { seen.remove(first, last - first + 1); });
    const auto inOrder = [&] {
        const QList<int> k = keys();
        return k == seen && std::adjacent_find(k.begin(), k.end(), std::greater_equal<int>()) == k.end();
    };
    const QString id = QStringLiteral("ID"), cinsi = QStringLiteral("CINSI");

    QVERIFY(ds.locate(id, 150)); // brought alone, after the ten fetched
    QCOMPARE(ds.rowCount(), 11);
    QCOMPARE(ds.currentRow(), 10);
    ds.insert(); // key 1001, last
    QCOMPARE(ds.currentRow(), 11);
    QVERIFY(inOrder());
    ds.setValue(cinsi, QStringLiteral("yeni"));
    ds.post();
    ds.edit();
    ds.setValue(cinsi, QStringLiteral("düzeltme"));
    ds.fetchMore(30); // keys 22 to 80 go in before 150 and 1001
    QVERIFY(inOrder());
    QCOMPARE(ds.value(id).toInt(), 1001);
    QCOMPARE(ds.value(cinsi).toString(), QStringLiteral("düzeltme"));
    ds.post();

    // A new row dropped again returns to the row that was current, though rows came before it.
    QVERIFY(ds.locate(id, 150));
    ds.insert();
    ds.fetchMore(30);
    ds.cancel();
    QCOMPARE(ds.value(id).toInt(), 150);
    QVERIFY(inOrder());

    // A value beyond the rows looked at so far is found though fetched rows go in before them.
    QVERIFY(ds.locate(cinsi, QStringLiteral("v146")));
    QCOMPARE(ds.value(id).toInt(), 146);

    // Every row once, in order: none brought by key or inserted comes a second time.
    ds.fetchAll();
    QList<int> expected;
    for (int k = 2; k <= 200; k += 2)
        expected << k;
    expected << 1001;
    QCOMPARE(keys(), expected);
    QCOMPARE(seen, expected);
}

void DatasetTest::refuseEditsStillAllowsInsertAndDelete()
{
    FreshDatabase db(QStringLiteral("data.sql"));
    fb::Connection c;
    c.open(db.file);
    c.executeImmediate(QStringLiteral("insert into cinsi values (1, 'Kum')"));
    c.executeImmediate(QStringLiteral("set generator gen_cinsi_id to 1"));
    fb::Transaction t(&c);
    Dataset ds(QStringLiteral("Tbl_Cinsi"));
    configureCinsi(ds, &t);
    ds.open();
    ds.setRefuseEdits(true);
    QVERIFY_THROWS_EXCEPTION(fb::Error, ds.setValue(QStringLiteral("CINSI"), QStringLiteral("x")));
    QCOMPARE(ds.state(), DataState::Browse);
    ds.insert();
    ds.setValue(QStringLiteral("CINSI"), QStringLiteral("Yeni")); // a new row takes values
    ds.post();
    ds.remove();
    ds.setRefuseEdits(false);
    ds.first();
    ds.setValue(QStringLiteral("CINSI"), QStringLiteral("Taş"));
    ds.post();
}

void DatasetTest::modelFollowsDataset()
{
    FreshDatabase db(QStringLiteral("data.sql"));
    fb::Connection c;
    c.open(db.file);
    fb::Transaction t(&c);
    Dataset ds(QStringLiteral("Tbl_Cinsi"));
    configureCinsi(ds, &t);
    ds.open();
    DatasetModel model(&ds);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    ds.insert();
    QCOMPARE(model.rowCount(), 1);
    QVERIFY(model.setData(model.index(0, 1), QStringLiteral("Kum"), Qt::EditRole));
    QCOMPARE(model.data(model.index(0, 1), Qt::EditRole).toString(), QStringLiteral("Kum"));
    ds.post();
    ds.remove();
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(removed.count(), 1);
}

void DatasetTest::dataModulesCarryTheirNames()
{
    TFrm_DataModule_Firma firma;
    TFrm_DataModule data;
    QCOMPARE(Frm_DataModule, &data);
    QCOMPARE(Frm_DataModule_Firma, &firma);
    for (const char *n : {"IBDatabase", "Tr_Edit", "Tr_Tanim", "Tr_Edit1", "Tr_List", "Tbl_Sefer",
                          "Tbl_Cinsi", "Tbl_Semt", "Tbl_Mahalle", "Tbl_Cadde", "Tbl_Sokak",
                          "Tbl_Formen", "Tbl_Plaka", "Tbl_Plent", "Tbl_Tanimlar", "Tbl_Genel",
                          "Tbl_Rapor", "Ds_Sefer", "Ds_Cinsi", "Ds_Tanimlar", "Ds_Rapor",
                          "para_ondalik_format", "miktar_ondalik_format"})
        QVERIFY2(data.findChild<QObject *>(QLatin1String(n)), n);
    for (const char *n : {"IBDatabase", "IBTransaction", "Tbl_Firma_Tanim", "Tbl_Kullanici",
                          "Tbl_Firmalar", "Tbl_Kullanicilar", "Ds_Firma_Tanim", "Ds_Kullanici",
                          "Ds_Firmalar"})
        QVERIFY2(firma.findChild<QObject *>(QLatin1String(n)), n);
    QCOMPARE(data.Tbl_Sefer->selectSql(), QStringLiteral("select\n sefer.* from sefer\norder by sefer.id"));
    QVERIFY(data.Tbl_Sefer->keyOrder());
    QCOMPARE(data.miktar_ondalik_format->decimalPlaces(), 0);
    QCOMPARE(data.para_ondalik_format->decimalPlaces(), 3);
}

// Every column of a trip changed through the module's dataset is stored, and its inserts
// store every column too (a column left out of a statement would be dropped in silence).
void DatasetTest::tripColumnsAllReachTheStore()
{
    FreshDatabase db(QStringLiteral("data.sql"));
    TFrm_DataModule m;
    m.IBDatabase->open(db.file);
    Dataset *sefer = m.Tbl_Sefer;
    sefer->open();
    const QList<std::pair<const char *, QVariant>> first = {
        {"TARIH", QDate(2024, 5, 6)}, {"SAAT", QTime(7, 8)},   {"EVRAKNO", "E"},   {"SEMT", "S"},
        {"MAHALLE", "M"},           {"CADDE", "C"},          {"SOKAK", "K"},     {"CINSI", "N"},
        {"SERINO", "R"},            {"PLAKA", "P"},          {"TONAJ", 1.5},     {"PLENT", "L"},
        {"EKIP_BASI", "B"},         {"SEVK", "V"},           {"GECE_GUNDUZ", "1"}, {"PRIM", 2.5}};
    sefer->insert();
    const qint64 id = sefer->value(QStringLiteral("ID")).toLongLong();
    for (const auto &[field, value] : first)
        sefer->setValue(QLatin1String(field), value);
    sefer->post();
    m.Tr_Edit->commit();
    auto stored = [&](const char *field) {
        return scalar(db.file, QStringLiteral("select %1 from sefer where id = %2").arg(QLatin1String(field)).arg(id));
    };
    for (const auto &[field, value] : first)
        QCOMPARE(stored(field).toString(), value.toString());

    QVERIFY(sefer->locate(QStringLiteral("ID"), id));
    sefer->edit();
    for (const auto &[field, value] : first) {
        QVariant changed = value;
        if (value.typeId() == QMetaType::QString)
            changed = value.toString() == QLatin1String("1") ? QStringLiteral("2") : value.toString() + QLatin1Char('2');
        else if (value.typeId() == QMetaType::Double)
            changed = value.toDouble() + 10;
        else if (value.typeId() == QMetaType::QDate)
            changed = value.toDate().addDays(1);
        else
            changed = value.toTime().addSecs(60);
        sefer->setValue(QLatin1String(field), changed);
    }
    sefer->post();
    m.Tr_Edit->commit();
    QCOMPARE(stored("TARIH").toDate(), QDate(2024, 5, 7));
    QCOMPARE(stored("SAAT").toTime(), QTime(7, 9));
    for (const char *field : {"EVRAKNO", "SEMT", "MAHALLE", "CADDE", "SOKAK", "CINSI", "SERINO", "PLAKA",
                              "PLENT", "EKIP_BASI", "SEVK"})
        QVERIFY2(stored(field).toString().endsWith(QLatin1Char('2')), field);
    QCOMPARE(stored("GECE_GUNDUZ").toString(), QStringLiteral("2"));
    QCOMPARE(stored("TONAJ").toDouble(), 11.5);
    QCOMPARE(stored("PRIM").toDouble(), 12.5);
}

void DatasetTest::companyAndUserKeysShareOneSequence()
{
    FreshDatabase db(QStringLiteral("company.sql"), QStringLiteral("FIRMA.FDB"));
    TFrm_DataModule_Firma m;
    m.IBDatabase->open(db.file);
    m.Tbl_Firma_Tanim->open();
    m.Tbl_Kullanici->open();
    m.Tbl_Firma_Tanim->insert();
    m.Tbl_Firma_Tanim->setValue(QStringLiteral("FIRMA_KODU"), QStringLiteral("A"));
    m.Tbl_Firma_Tanim->post();
    m.Tbl_Kullanici->insert();
    m.Tbl_Kullanici->post();
    m.Tbl_Firma_Tanim->insert();
    m.Tbl_Firma_Tanim->post();
    QCOMPARE(m.Tbl_Kullanici->value(QStringLiteral("ID")).toInt(), 2);
    QCOMPARE(m.Tbl_Firma_Tanim->value(QStringLiteral("ID")).toInt(), 3);
    m.IBTransaction->commit();
    QCOMPARE(scalar(db.file, "select count(*) from firma_tanim").toInt(), 2);
}

void DatasetTest::firstSettingsRowIsTheOneRead()
{
    FreshDatabase db(QStringLiteral("data.sql"));
    fb::Connection c;
    c.open(db.file);
    c.executeImmediate(QStringLiteral("delete from tanimlar"));
    c.executeImmediate(QStringLiteral("insert into tanimlar values (5, 2, 3, 10, 20)"));
    c.executeImmediate(QStringLiteral("insert into tanimlar values (6, 4, 1, 11, 21)"));
    c.close();
    // Which row comes first is the store's order (a deleted row's place may be taken again):
    // ask the same select which one it gives first.
    const int first = scalar(db.file, "select first 1 id from tanimlar").toInt();
    const int second = first == 5 ? 6 : 5;
    const int firstMiktar = first == 5 ? 3 : 1, secondMiktar = first == 5 ? 1 : 3;
    TFrm_DataModule m;
    m.IBDatabase->open(db.file);
    m.Tbl_Tanimlar->open();
    QCOMPARE(m.Tbl_Tanimlar->value(QStringLiteral("ID")).toInt(), first);
    QCOMPARE(m.Tbl_Tanimlar->value(QStringLiteral("MIKTAR_ONDALIK")).toInt(), firstMiktar);
    m.Tbl_Tanimlar->setValue(QStringLiteral("MIKTAR_ONDALIK"), 2);
    m.Tbl_Tanimlar->post();
    m.Tr_Edit1->commit();
    auto stored = [&](const char *column, int id) {
        return scalar(db.file, QStringLiteral("select %1 from tanimlar where id = %2").arg(QLatin1String(column)).arg(id)).toInt();
    };
    QCOMPARE(stored("miktar_ondalik", first), 2);
    QCOMPARE(stored("giris_fisno", first), first == 5 ? 10 : 11);
    QCOMPARE(stored("miktar_ondalik", second), secondMiktar);
}

void DatasetTest::missingDatabaseGivesServerText()
{
    QTemporaryDir dir;
    fb::Connection c;
    try {
        c.open(dir.filePath(QStringLiteral("yok/FIRMA.FDB")));
        QFAIL("opened a missing database");
    } catch (const fb::Error &e) {
        QVERIFY2(e.code() != 0, qPrintable(e.message()));
        QVERIFY2(e.message().contains(QStringLiteral("FIRMA.FDB")), qPrintable(e.message()));
    }
    QVERIFY(!c.isOpen());
}

// Forced writes set as a connection attaches stay with the database after it detaches, both
// ways; a drop removes the file and leaves the connection closed.
void DatasetTest::forcedWritesSwitchForGoodAndDropRemoves()
{
    FreshDatabase db(QStringLiteral("data.sql"));
    for (const bool on : {false, true, false}) {
        fb::Connection c;
        c.open(db.file, on);
        c.close();
        c.open(db.file);
        QCOMPARE(c.forcedWrites(), on);
    }
    fb::Connection c;
    c.open(db.file);
    c.drop();
    QVERIFY(!c.isOpen());
    QVERIFY(!QFile::exists(db.file));
}

// Moving to another row, by position or by key, posts the row being edited to that row; a
// cancelled insert returns to the row that was current; a new select replaces the old rows.
void DatasetTest::movingWhileEditingPostsFirst()
{
    FreshDatabase db(QStringLiteral("data.sql"));
    fb::Connection c;
    c.open(db.file);
    seedCinsi(c, 300, true);
    fb::Transaction t(&c);
    Dataset ds(QStringLiteral("Tbl_Cinsi"));
    configureCinsi(ds, &t);
    ds.setInitialFetch(10);
    ds.open();
    ds.setCurrentRow(3);
    const int edited = ds.value(QStringLiteral("ID")).toInt();
    ds.setValue(QStringLiteral("CINSI"), QStringLiteral("değişti"));
    QVERIFY(ds.locate(QStringLiteral("ID"), 250)); // not fetched yet
    QCOMPARE(ds.state(), DataState::Browse);
    QCOMPARE(ds.value(QStringLiteral("ID")).toInt(), 250);
    QCOMPARE(ds.value(QStringLiteral("CINSI")).toString(), QStringLiteral("v250"));
    QVERIFY(ds.locate(QStringLiteral("ID"), edited));
    QCOMPARE(ds.value(QStringLiteral("CINSI")).toString(), QStringLiteral("değişti"));

    const int before = ds.currentRow();
    ds.insert();
    ds.cancel();
    QCOMPARE(ds.currentRow(), before);
    QCOMPARE(ds.value(QStringLiteral("ID")).toInt(), edited);

    ds.setSelectSql(QStringLiteral("select * from cinsi where id <= 5"));
    QVERIFY(!ds.isOpen());
    ds.open();
    ds.fetchAll();
    QCOMPARE(ds.rowCount(), 5);
}

// A full re-read runs the select again: a row outside its condition does not come back by key.
void DatasetTest::rereadOfFilteredSelectKeepsItsCondition()
{
    FreshDatabase db(QStringLiteral("data.sql"));
    fb::Connection c;
    c.open(db.file);
    seedCinsi(c, 300);
    fb::Transaction t(&c);
    Dataset ds(QStringLiteral("Tbl_Cinsi"));
    configureCinsi(ds, &t);
    ds.setSelectSql(QStringLiteral("select * from cinsi where cinsi starting with 'v'"));
    ds.setInitialFetch(10);
    ds.open();
    ds.setCurrentRow(5);
    const int key = ds.value(QStringLiteral("ID")).toInt();
    ds.setValue(QStringLiteral("CINSI"), QStringLiteral("dışarıda"));
    ds.post();
    ds.fullReread();
    ds.fetchAll();
    QCOMPARE(ds.rowCount(), 299);
    QVERIFY(!ds.locate(QStringLiteral("ID"), key));
}

// A number is stored rounded as it shows: half away from zero on the decimal text typed, not
// on the binary double (1.005 is 1.00499999999999989... as a double). New and changed rows,
// the database and the dataset's own copy alike.
void DatasetTest::numbersStoredAsShown_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<double>("typed");
    QTest::addColumn<double>("stored"); // NaN: refused
    QTest::newRow("premium half up") << "PRIM" << 1.005 << 1.01;
    QTest::newRow("premium half below the double") << "PRIM" << 0.285 << 0.29;
    QTest::newRow("premium below half") << "PRIM" << 2.6749 << 2.67;
    QTest::newRow("premium carries") << "PRIM" << 9.995 << 10.0;
    QTest::newRow("tonnage four places") << "TONAJ" << 12.34565 << 12.3457;
    QTest::newRow("too large for the column") << "PRIM" << 1e300 << qQNaN();
}

void DatasetTest::numbersStoredAsShown()
{
    QFETCH(QString, field);
    QFETCH(double, typed);
    QFETCH(double, stored);
    FreshDatabase db(QStringLiteral("data.sql"));
    fb::Connection c;
    c.open(db.file);
    fb::Transaction t(&c);
    Dataset ds(QStringLiteral("Tbl_Sefer"));
    ds.setTransaction(&t);
    ds.setSelectSql(QStringLiteral("select id, tonaj, prim from sefer"));
    ds.setInsertSql(QStringLiteral("insert into sefer (ID, TONAJ, PRIM) values (:ID, :TONAJ, :PRIM)"));
    ds.setUpdateSql(QStringLiteral("update sefer set TONAJ = :TONAJ, PRIM = :PRIM where ID = :OLD_ID"));
    ds.setGenerator(QStringLiteral("GEN_SEFER_ID"));
    ds.open();
    ds.insert();
    ds.setValue(field, typed);
    if (qIsNaN(stored)) {
        QVERIFY_THROWS_EXCEPTION(fb::Error, ds.post());
        return;
    }
    ds.post();
    QCOMPARE(ds.value(field).toDouble(), stored);
    ds.setValue(field, -typed);
    ds.post();
    QCOMPARE(ds.value(field).toDouble(), -stored);
    t.commit();
    QCOMPARE(scalar(db.file, QStringLiteral("select %1 from sefer").arg(field)).toDouble(), -stored);
}

// A re-read that fails after the commit (here the select itself fails once one row is left)
// is told apart from a save that failed: the work is stored.
void DatasetTest::saveStoredThoughRereadFails()
{
    FreshDatabase db(QStringLiteral("data.sql"));
    fb::Connection c;
    c.open(db.file);
    c.executeImmediate(QStringLiteral("insert into cinsi values (1, 'Kum')"));
    c.executeImmediate(QStringLiteral("insert into cinsi values (2, 'Taş')"));
    fb::Transaction t(&c);
    Dataset ds(QStringLiteral("Tbl_Cinsi"));
    configureCinsi(ds, &t);
    ds.setSelectSql(QStringLiteral("select cinsi.*, 1 / ((select count(*) from cinsi) - 1) as x from cinsi"));
    ds.open();
    ds.remove();
    UnitOfWork work(&t, {&ds});
    QVERIFY_THROWS_EXCEPTION(RereadFailed, work.save());
    QCOMPARE(scalar(db.file, QStringLiteral("select count(*) from cinsi")).toInt(), 1);
}

// Older databases have narrower number columns: a value beyond one is refused with nothing
// stored, through the dataset's own statements and through a statement's parameters alike,
// never wrapped into another number.
void DatasetTest::valuesBeyondTheColumnRefused_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("typed");
    QTest::addColumn<bool>("fits");
    QTest::newRow("smallint top") << "K" << QVariant(32767) << true;
    QTest::newRow("smallint beyond") << "K" << QVariant(32768) << false;
    QTest::newRow("smallint below") << "K" << QVariant(-32769) << false;
    QTest::newRow("integer beyond") << "T" << QVariant(qlonglong(1) << 31) << false;
    QTest::newRow("integer bottom") << "T" << QVariant(-(qlonglong(1) << 31)) << true;
    QTest::newRow("numeric(9,2) top") << "N" << QVariant(21474836.47) << true;
    QTest::newRow("numeric(9,2) beyond") << "N" << QVariant(21474836.48) << false;
    QTest::newRow("numeric(4,1) beyond") << "M" << QVariant(3276.8) << false;
}

void DatasetTest::valuesBeyondTheColumnRefused()
{
    QFETCH(QString, field);
    QFETCH(QVariant, typed);
    QFETCH(bool, fits);
    FreshDatabase db(QStringLiteral("data.sql"));
    fb::Connection c;
    c.open(db.file);
    c.executeImmediate(QStringLiteral("create table eski (id integer not null primary key, k smallint, "
                                      "t integer, n numeric(9,2), m numeric(4,1))"));
    c.executeImmediate(QStringLiteral("insert into eski (id) values (1)"));
    fb::Transaction t(&c);
    Dataset ds(QStringLiteral("ds"));
    ds.setTransaction(&t);
    ds.setSelectSql(QStringLiteral("select * from eski"));
    ds.setInsertSql(QStringLiteral("insert into eski values (:ID, :K, :T, :N, :M)"));
    ds.setUpdateSql(QStringLiteral("update eski set K = :K, T = :T, N = :N, M = :M where ID = :OLD_ID"));
    ds.open();
    const QString read = QStringLiteral("select count(*) from eski where %1 is not null").arg(field);
    for (const bool inserting : {false, true}) {
        if (inserting) {
            ds.insert();
            ds.setValue(QStringLiteral("ID"), 2);
        }
        ds.setValue(field, typed);
        if (fits) {
            ds.post();
            QCOMPARE(ds.value(field).toDouble(), typed.toDouble());
        } else {
            QVERIFY_THROWS_EXCEPTION(fb::Error, ds.post());
            ds.cancel();
        }
    }
    fb::Statement st(&c, QStringLiteral("update eski set %1 = :V where id = 1").arg(field));
    st.setParameter(QStringLiteral("V"), typed);
    if (fits)
        st.execute(&t);
    else
        QVERIFY_THROWS_EXCEPTION(fb::Error, st.execute(&t));
    t.commit();
    QCOMPARE(scalar(db.file, read).toInt(), fits ? 2 : 0);
}

// An error inside a model callback (a view fetching more rows, a cell edit) is reported once
// the callback has returned, never from inside it; a fetch that failed ends fetching, keeping
// the rows read so far, so that a view asking again does not meet it again.
void DatasetTest::modelCallbackErrorsShowAfterItReturns()
{
    FreshDatabase db(QStringLiteral("data.sql"));
    fb::Connection c;
    c.open(db.file);
    seedCinsi(c, 300);
    fb::Transaction t(&c);
    Dataset ds(QStringLiteral("Tbl_Cinsi"));
    configureCinsi(ds, &t);
    ds.setSelectSql(QStringLiteral("select id, cinsi, 1 / (300 - id) as bozuk from cinsi order by id"));
    ds.setInitialFetch(10);
    ds.open();
    DatasetModel model(&ds);
    QStringList shown;
    bool inCallback = false;
    DatasetModel::setErrorHandler([&](const QString &m) {
        QVERIFY(!inCallback);
        shown << m;
    });

    inCallback = true;
    model.fetchMore({});
    inCallback = false;
    QVERIFY(shown.isEmpty());
    QVERIFY(!model.canFetchMore({}));
    QVERIFY(model.rowCount() >= 10 && model.rowCount() < 300);
    QTRY_COMPARE(shown.size(), 1);
    QVERIFY2(shown[0].contains(QStringLiteral("divide by zero")), qPrintable(shown[0]));

    ds.setRefuseEdits(true);
    inCallback = true;
    QVERIFY(!model.setData(model.index(0, 1), QStringLiteral("x"), Qt::EditRole));
    inCallback = false;
    QTRY_COMPARE(shown.size(), 2);
    QVERIFY(shown[1].startsWith(QStringLiteral("Değiştirilmiş veriyi kaydederken bir hata oluştu.\n")));
    DatasetModel::setErrorHandler({});
}

// A row wanted by key that is not fetched yet comes alone through the refresh statement only
// where the select is said to be the whole table (the trip and lookup datasets); any other
// select fetches on up to it, whatever its text looks like.
void DatasetTest::onlyAWholeTableSelectBringsARowByKey()
{
    FreshDatabase db(QStringLiteral("data.sql"));
    fb::Connection c;
    c.open(db.file);
    c.executeImmediate(QStringLiteral(
        "execute block as declare i integer = 0; begin while (i < 300) do begin i = i + 1; "
        "insert into cinsi values (:i, 'v' || :i); insert into sefer (id) values (:i); end end"));
    fb::Transaction t(&c);
    for (const auto scope : {Dataset::Scope::WholeTable, Dataset::Scope::Query}) {
        Dataset ds(QStringLiteral("Tbl_Cinsi"));
        configureCinsi(ds, &t);
        ds.setSelectSql(QStringLiteral("select * from cinsi"), scope);
        ds.setInitialFetch(10);
        ds.open();
        QVERIFY(ds.locate(QStringLiteral("ID"), 250));
        QCOMPARE(ds.value(QStringLiteral("CINSI")).toString(), QStringLiteral("v250"));
        QCOMPARE(ds.rowCount() == 11, scope == Dataset::Scope::WholeTable);
        ds.fetchAll();
        QCOMPARE(ds.rowCount(), 300);
    }
    c.close();

    TFrm_DataModule m;
    m.IBDatabase->open(db.file);
    m.Tbl_Sefer->open();
    QVERIFY(m.Tbl_Sefer->locate(QStringLiteral("ID"), 250));
    QCOMPARE(m.Tbl_Sefer->rowCount(), 101);
}

// The refresh statement's rows are stored like the select's: other fields are refused with a
// clear error, and the row stays as it was.
void DatasetTest::refreshMustGiveTheSelectsFields()
{
    FreshDatabase db(QStringLiteral("data.sql"));
    fb::Connection c;
    c.open(db.file);
    c.executeImmediate(QStringLiteral("insert into cinsi values (1, 'Kum')"));
    fb::Transaction t(&c);
    for (const char *refresh : {"select id from cinsi where id = :OLD_ID",
                                "select cinsi, id from cinsi where id = :OLD_ID",
                                "select id, cinsi, 1 as bir from cinsi where id = :OLD_ID",
                                "select id, cast(cinsi as char(100)) as cinsi from cinsi where id = :OLD_ID"}) {
        Dataset ds(QStringLiteral("Tbl_Cinsi"));
        configureCinsi(ds, &t);
        ds.setRefreshSql(QString::fromLatin1(refresh));
        ds.open();
        try {
            ds.refreshCurrent();
            QFAIL(refresh);
        } catch (const fb::Error &e) {
            QVERIFY2(e.message().contains(QStringLiteral("yenileme cümlesinin alanları")), qPrintable(e.message()));
        }
        QCOMPARE(ds.rowCount(), 1);
        QCOMPARE(ds.value(QStringLiteral("CINSI")).toString(), QStringLiteral("Kum"));
    }
}

// A long text goes to its blob in several segments and comes back whole, byte for byte.
void DatasetTest::longTextRoundTripsThroughBlob()
{
    FreshDatabase db(QStringLiteral("company.sql"), QStringLiteral("FIRMA.FDB"));
    QString notes;
    for (int i = 0; notes.size() < 70000; ++i)
        notes += QStringLiteral("%1. satır: ğüşıİöç ĞÜŞÖÇ\n").arg(i);
    TFrm_DataModule_Firma m;
    m.IBDatabase->open(db.file);
    m.Tbl_Firma_Tanim->open();
    m.Tbl_Firma_Tanim->insert();
    m.Tbl_Firma_Tanim->setValue(QStringLiteral("NOTLAR"), notes);
    m.Tbl_Firma_Tanim->post();
    m.IBTransaction->commit();
    m.Tbl_Firma_Tanim->fullReread();
    QCOMPARE(m.Tbl_Firma_Tanim->value(QStringLiteral("NOTLAR")).toString(), notes);
    QCOMPARE(scalar(db.file, "select char_length(notlar) from firma_tanim").toInt(), notes.size());
}

// Fetched rows are packed into the row store and read back: every kind of value, nulls among
// them, fixed texts with their blanks, and a text whose length takes two bytes.
void DatasetTest::everyKindOfValueComesBackFromTheStore()
{
    FreshDatabase db(QStringLiteral("data.sql"));
    fb::Connection c;
    c.open(db.file);
    fb::Transaction t(&c);
    const QString longText = QStringLiteral("ş").repeated(200);
    const QVariantList values = {qlonglong(-3), qlonglong(70000), qlonglong(1) << 40, 1234.5, 2.25,
                                 QDate(2024, 2, 29), QTime(13, 14, 15),
                                 QDateTime(QDate(2024, 2, 29), QTime(13, 14, 15)),
                                 QStringLiteral("çğ   "), longText, true};
    const QString row = QStringLiteral(
        "cast(-3 as smallint), 70000, cast(1099511627776 as bigint), cast(1234.5 as numeric(18,2)), "
        "cast(2.25 as double precision), date '2024-02-29', time '13:14:15', "
        "timestamp '2024-02-29 13:14:15', cast('çğ' as char(5)), cast('%1' as varchar(300)), true");
    QStringList nulls;
    for (int i = 0; i < values.size(); ++i)
        nulls << QStringLiteral("null");
    Dataset ds(QStringLiteral("ds"));
    ds.setTransaction(&t);
    ds.setSelectSql(QStringLiteral("select %1 from rdb$database union all select %2 from rdb$database "
                                   "union all select %1 from rdb$database")
                        .arg(row.arg(longText), nulls.join(QStringLiteral(", "))));
    ds.open();
    QCOMPARE(ds.rowCount(), 3);
    for (int f = 0; f < values.size(); ++f) {
        QCOMPARE(ds.valueAt(0, f), values[f]);
        QVERIFY(ds.valueAt(1, f).isNull());
        QCOMPARE(ds.valueAt(2, f), values[f]);
    }
}

QTEST_GUILESS_MAIN(DatasetTest)
#include "dataset_test.moc"
