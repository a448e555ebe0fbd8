#include "data/secrets.h"

#include <QElapsedTimer>
#include <QtTest>

// The store is only touched inside the private D-Bus session with an unlocked keyring that
// ./test starts: anywhere else a real keyring could prompt for a password and hang.
static bool privateKeyringRunning()
{
    return qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS") &&
           qEnvironmentVariable("KALVORA_TEST_KEYRING") == "1";
}

static bool noStoreAtAll()
{
    return qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS") == "unix:path=/nonexistent";
}

class SecretsTest : public QObject
{
    Q_OBJECT
private slots:
    void roundTrip()
    {
        if (!privateKeyringRunning())
            QSKIP("needs the private keyring session that ./test starts "
                  "(DBUS_SESSION_BUS_ADDRESS set and KALVORA_TEST_KEYRING=1)");
        using secrets::Entry;
        QVERIFY(secrets::available());
        QVERIFY(secrets::remove(Entry::DatabasePassword));
        QVERIFY(secrets::remove(Entry::LoginPassword));
        QCOMPARE(secrets::read(Entry::DatabasePassword), std::nullopt);
        QVERIFY(secrets::remove(Entry::DatabasePassword)); // nothing left to remove

        QVERIFY(secrets::write(Entry::DatabasePassword, "masterkey Şğ"));
        QCOMPARE(secrets::read(Entry::DatabasePassword), QString("masterkey Şğ"));
        QCOMPARE(secrets::read(Entry::LoginPassword), std::nullopt);

        QVERIFY(secrets::write(Entry::LoginPassword, "giriş"));
        QVERIFY(secrets::write(Entry::DatabasePassword, "yeni"));
        QCOMPARE(secrets::read(Entry::DatabasePassword), QString("yeni"));
        QCOMPARE(secrets::read(Entry::LoginPassword), QString("giriş"));

        QVERIFY(secrets::write(Entry::LoginPassword, ""));
        QCOMPARE(secrets::read(Entry::LoginPassword), QString(""));

        QVERIFY(secrets::remove(Entry::DatabasePassword));
        QCOMPARE(secrets::read(Entry::DatabasePassword), std::nullopt);
        QCOMPARE(secrets::read(Entry::LoginPassword), QString(""));
        QVERIFY(secrets::remove(Entry::LoginPassword));
    }

    void noStore()
    {
        if (!noStoreAtAll())
            QSKIP("run with DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent to check the "
                  "behaviour without any secret store");
        QElapsedTimer timer;
        timer.start();
        QVERIFY(!secrets::available());
        QCOMPARE(secrets::read(secrets::Entry::DatabasePassword), std::nullopt);
        QVERIFY(!secrets::write(secrets::Entry::LoginPassword, "x"));
        QVERIFY(!secrets::remove(secrets::Entry::LoginPassword));
        // Failing must not mean waiting for the timeout.
        QVERIFY2(timer.elapsed() < 4000, "the store's absence was not noticed quickly");
    }
};

QTEST_GUILESS_MAIN(SecretsTest)
#include "secrets_test.moc"
