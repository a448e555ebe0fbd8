#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include "data/dataset.h"
#include "data/fb.h"
#include "dbfixture.h"

// The test server killed as a crash or power cut would, then started again: work committed
// before is there, work posted but not committed is not, a unit of work cut in two is never
// stored in part, and the same connection works again at the next action.
class ServerKillTest : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_file;
    fb::Credentials m_account;

    static void server(const QStringList &args)
    {
        QCOMPARE(QProcess::execute(QStringLiteral(KALVORA_SOURCE_DIR "/scripts/fb-server"), args), 0);
    }

    static void setUp(Dataset &ds, fb::Transaction *t)
    {
        configureCinsi(ds, t, true);
        ds.open();
    }

    static void add(Dataset &ds, const QString &value)
    {
        ds.insert();
        ds.setValue(QStringLiteral("CINSI"), value);
        ds.post();
    }

    // The error an action meets, or an empty text when it went through.
    template <class F> static QString errorOf(F &&action)
    {
        try {
            action();
        } catch (const fb::Error &e) {
            return fb::isLinkLost(e) ? QStringLiteral("link lost: ") + e.message() : e.message();
        }
        return {};
    }

private slots:
    void initTestCase()
    {
        const QString host = qEnvironmentVariable("KALVORA_TEST_FB_HOST");
        if (host.isEmpty())
            QSKIP("no test server (./test starts one)");
        m_account.user = QStringLiteral("SYSDBA");
        m_account.password = qEnvironmentVariable("KALVORA_TEST_FB_PASSWORD");
        QFile::setPermissions(m_dir.path(), QFileDevice::Permissions(0x7777));
        m_file = host + QLatin1Char(':') + m_dir.filePath(QStringLiteral("DATA.FDB"));
        fb::Connection c;
        c.setCredentials(m_account);
        c.create(m_file);
        c.runScript(schemaScript(QStringLiteral("data.sql")), schemaDir());
        c.close();
    }

    void killedAndStartedAgain()
    {
        fb::Connection c;
        c.setCredentials(m_account);
        c.open(m_file);
        fb::Transaction edit(&c), list(&c);
        Dataset form(QStringLiteral("form")), rows(QStringLiteral("rows"));
        setUp(form, &edit);
        setUp(rows, &list);
        add(form, QStringLiteral("önce"));
        edit.commit();
        add(form, QStringLiteral("yarım")); // posted: the first half of a unit of work

        server({QStringLiteral("kill")});
        QVERIFY(errorOf([&] { add(form, QStringLiteral("ikinci yarı")); }).startsWith(QStringLiteral("link lost")));
        form.cancel();

        // While the server is away every action is refused with the reason; giving changes up
        // needs no server.
        fb::relinkLostConnections();
        QVERIFY(c.isOpen());
        QVERIFY(errorOf([&] { rows.fullReread(); }).startsWith(QStringLiteral("link lost")));

        server({QStringLiteral("start"), m_account.password.value()});
        fb::relinkLostConnections();
        // The unit of work that lost its first half cannot be saved; the rest of the program
        // works at once.
        QVERIFY(errorOf([&] { edit.commit(); }).startsWith(QStringLiteral("link lost")));
        QCOMPARE(errorOf([&] { rows.fullReread(); }), QString());
        QCOMPARE(rows.rowCount(), 1);
        QCOMPARE(errorOf([&] { edit.rollback(); }), QString());
        QCOMPARE(errorOf([&] {
                     form.fullReread();
                     add(form, QStringLiteral("sonra"));
                     edit.commit();
                 }),
                 QString());
        c.close();

        fb::Connection check;
        check.setCredentials(m_account);
        check.open(m_file);
        fb::Transaction t(&check);
        Dataset stored(QStringLiteral("stored"));
        setUp(stored, &t);
        stored.fetchAll();
        QStringList values;
        for (int r = 0; r < stored.rowCount(); ++r)
            values << stored.valueAt(r, stored.fieldIndex(QStringLiteral("CINSI"))).toString();
        QCOMPARE(values, (QStringList{QStringLiteral("önce"), QStringLiteral("sonra")}));
        check.close();
    }

    // A list read in part when the link went, whose re-read was refused while the server was
    // away, has no cursor left: reading on (as "last" does) must end at once, not ask for rows
    // for ever; once the server is back a re-read brings every row.
    void partReadListAfterRefusedReread()
    {
        fb::Connection c;
        c.setCredentials(m_account);
        c.open(m_file);
        c.executeImmediate(QStringLiteral("execute block as declare i integer = 0; begin while (i < 5) do begin "
                                          "i = i + 1; insert into semt (ID, SEMT) values (:i, 'semt ' || :i); end end"));
        fb::Transaction list(&c);
        Dataset rows(QStringLiteral("rows"));
        rows.setTransaction(&list);
        rows.setSelectSql(QStringLiteral("select * from semt order by ID"));
        rows.setInitialFetch(2);
        rows.open();
        QVERIFY(rows.canFetchMore());

        server({QStringLiteral("kill")});
        auto restart = qScopeGuard([&] {
            QProcess::execute(QStringLiteral(KALVORA_SOURCE_DIR "/scripts/fb-server"),
                              {QStringLiteral("start"), m_account.password.value()});
        });
        QVERIFY(errorOf([&] { c.executeImmediate(QStringLiteral("update semt set SEMT = SEMT where ID = 0")); })
                    .startsWith(QStringLiteral("link lost")));
        fb::relinkLostConnections(); // the server is away: the link stays lost
        QVERIFY(errorOf([&] { rows.fullReread(); }).startsWith(QStringLiteral("link lost")));
        QVERIFY(!rows.canFetchMore());
        rows.last();
        QCOMPARE(rows.rowCount(), 0);

        restart.dismiss();
        server({QStringLiteral("start"), m_account.password.value()});
        fb::relinkLostConnections();
        QCOMPARE(errorOf([&] {
                     rows.fullReread();
                     rows.last();
                 }),
                 QString());
        QCOMPARE(rows.rowCount(), 5);
        QCOMPARE(rows.value(QStringLiteral("SEMT")).toString(), QStringLiteral("semt 5"));
        c.close();
    }
};

QTEST_GUILESS_MAIN(ServerKillTest)
#include "serverkill_test.moc"
