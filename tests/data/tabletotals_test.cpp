// The totals of the trip table as the trip transaction sees them, counted in key slices by the
// database while the dataset writes rows on both sides of the slice under way.

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

#include <random>

#include "data/datamodules.h"
#include "data/dataset.h"
#include "data/tabletotals.h"
#include "dbfixture.h"

namespace {

struct Figures
{
    qint64 count;
    double tonaj, prim;
};

// What a statement of the transaction itself counts.
Figures counted(fb::Transaction *t)
{
    fb::Statement s(t->connection(), QStringLiteral("select count(*), sum(tonaj), sum(prim) from sefer"),
                    fb::Statement::Parameters::Named, t);
    s.openCursor(t);
    s.fetch();
    const Figures f{s.value(0).toLongLong(), s.value(1).toDouble(), s.value(2).toDouble()};
    s.closeCursor();
    return f;
}

} // namespace

class TableTotalsTest : public QObject
{
    Q_OBJECT
private slots:
    void followEveryWriteWhileAndAfterCounting();
};

void TableTotalsTest::followEveryWriteWhileAndAfterCounting()
{
    FreshDatabase db(QStringLiteral("data.sql"));
    TFrm_DataModule m;
    m.IBDatabase->open(db.file);
    // 300 trips with keys 10, 20, ..., 3000: counting in slices of 200 keys takes sixteen turns.
    m.IBDatabase->executeImmediate(QStringLiteral(
        "execute block as declare i integer = 0; begin while (i < 300) do begin i = i + 1; "
        "insert into sefer (id, tonaj, prim) values (:i * 10, :i * 0.25, :i * 1.5); end end"));
    m.IBDatabase->executeImmediate(QStringLiteral("set generator gen_sefer_id to 3000"));
    Dataset *ds = m.Tbl_Sefer;
    ds->setInitialFetch(60);
    ds->open();
    TableTotals totals(ds, QStringLiteral("SEFER"), {QStringLiteral("TONAJ"), QStringLiteral("PRIM")});
    totals.setSliceKeys(200);
    QVERIFY(!totals.count()); // counting starts

    const QString tonaj = QStringLiteral("TONAJ"), prim = QStringLiteral("PRIM");
    std::mt19937 random(7);
    int writesWhileCounting = 0;
    for (int step = 0; !totals.isComplete(); ++step) {
        QCoreApplication::processEvents(); // a slice
        if (totals.isComplete())
            break;
        ++writesWhileCounting;
        switch (step % 3) {
        case 0: // a new trip: beyond every slice's keys until the last
            ds->insert();
            ds->setValue(tonaj, step * 0.5);
            ds->post();
            break;
        case 1: // a changed trip, on whichever side of the slice it lies
            ds->setCurrentRow(int(random() % unsigned(ds->rowCount())));
            ds->setValue(tonaj, 100.0 + step);
            ds->setValue(prim, QVariant());
            ds->post();
            break;
        default:
            ds->setCurrentRow(int(random() % unsigned(ds->rowCount())));
            ds->remove();
            break;
        }
    }
    QVERIFY2(writesWhileCounting >= 10, qPrintable(QString::number(writesWhileCounting)));
    Figures truth = counted(m.Tr_Edit);
    QCOMPARE(*totals.count(), truth.count);
    QCOMPARE(*totals.sum(tonaj), truth.tonaj);
    QCOMPARE(*totals.sum(prim), truth.prim);

    // Once counted, writes are followed and the row being typed counts as typed.
    QSignalSpy changed(&totals, &TableTotals::changed);
    ds->insert();
    ds->setValue(tonaj, 7.25);
    QCOMPARE(*totals.count(), truth.count + 1);
    QCOMPARE(*totals.sum(tonaj), truth.tonaj + 7.25);
    ds->post();
    QCOMPARE(changed.count(), 1);
    ds->setValue(prim, 1000.5);
    QCOMPARE(*totals.sum(prim), truth.prim + 1000.5);
    ds->setCurrentRow(0); // posts
    ds->remove();
    truth = counted(m.Tr_Edit);
    QCOMPARE(*totals.count(), truth.count);
    QCOMPARE(*totals.sum(tonaj), truth.tonaj);
    QCOMPARE(*totals.sum(prim), truth.prim);

    // A rollback undoes every write: the figures are counted again, as committed.
    m.Tr_Edit->rollback();
    QVERIFY(!totals.count());
    totals.complete();
    QCOMPARE(*totals.count(), qint64(300));
    QCOMPARE(*totals.sum(tonaj), 300 * 301 / 2 * 0.25);
    QCOMPARE(*totals.sum(prim), 300 * 301 / 2 * 1.5);
}

QTEST_GUILESS_MAIN(TableTotalsTest)
#include "tabletotals_test.moc"
