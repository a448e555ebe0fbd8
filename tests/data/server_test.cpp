#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "data/dataset.h"
#include "data/fb.h"
#include "dbfixture.h"

// Two copies of the program on one database through a server: each sees only the other's
// committed work, and a write that meets an uncommitted change fails at once.
class ServerTest : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_file;
    fb::Credentials m_account;

private slots:
    void initTestCase()
    {
        const QString host = qEnvironmentVariable("KALVORA_TEST_FB_HOST");
        if (host.isEmpty())
            QSKIP("no test server (./test starts one)");
        m_account.user = QStringLiteral("SYSDBA");
        m_account.password = qEnvironmentVariable("KALVORA_TEST_FB_PASSWORD");
        // The server runs as its own user and must write the folder.
        QFile::setPermissions(m_dir.path(), QFileDevice::Permissions(0x7777));
        m_file = host + QLatin1Char(':') + m_dir.filePath(QStringLiteral("DATA.FDB"));
        fb::Connection c;
        c.setCredentials(m_account);
        c.create(m_file);
        c.runScript(schemaScript(QStringLiteral("data.sql")), schemaDir());
        c.executeImmediate(QStringLiteral("insert into cinsi values (1, 'Kum')"));
        c.executeImmediate(QStringLiteral("set generator gen_cinsi_id to 1"));
        c.close();
    }

    void twoConnections()
    {
        fb::Connection a, b;
        a.setCredentials(m_account);
        b.setCredentials(m_account);
        a.open(m_file);
        b.open(m_file);
        fb::Transaction ta(&a), tb(&b);
        Dataset da(QStringLiteral("a")), db(QStringLiteral("b"));
        for (auto [ds, t] : {std::pair{&da, &ta}, std::pair{&db, &tb}}) {
            configureCinsi(*ds, t);
            ds->open();
        }
        // An uncommitted change holds the row: the other's write fails at once with the
        // server's own text.
        da.setValue(QStringLiteral("CINSI"), QStringLiteral("Çakıl"));
        da.post();
        db.setValue(QStringLiteral("CINSI"), QStringLiteral("Taş"));
        try {
            db.post();
            QFAIL("the conflicting write went through");
        } catch (const fb::Error &e) {
            QVERIFY2(e.message().contains(QStringLiteral("concurrent")), qPrintable(e.message()));
            QCOMPARE(e.code(), 335544336L);
        }
        db.cancel();
        // Uncommitted work is not seen by the other...
        da.insert();
        da.setValue(QStringLiteral("CINSI"), QStringLiteral("Mıcır"));
        da.post();
        db.fullReread();
        QCOMPARE(db.rowCount(), 1);
        QCOMPARE(db.value(QStringLiteral("CINSI")).toString(), QStringLiteral("Kum"));
        // ...committed work is.
        ta.commit();
        db.fullReread();
        QCOMPARE(db.rowCount(), 2);
        QVERIFY(db.locate(QStringLiteral("CINSI"), QStringLiteral("Mıcır")));
        QVERIFY(db.locate(QStringLiteral("CINSI"), QStringLiteral("Çakıl")));
        a.close();
        b.close();
    }

    void wrongPasswordGivesServerText()
    {
        fb::Connection c;
        c.setCredentials({QStringLiteral("SYSDBA"), QStringLiteral("yanlis-sifre")});
        QVERIFY_THROWS_EXCEPTION(fb::Error, c.open(m_file));
        QVERIFY(!c.isOpen());
    }
};

QTEST_GUILESS_MAIN(ServerTest)
#include "server_test.moc"
