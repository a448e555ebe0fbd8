#include "data/secrets.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <QProcess>
#include <QtTest>

#include <csignal>
#include <thread>

// The store is only touched inside the private D-Bus session with an unlocked keyring that
// ./test starts: anywhere else a real keyring could prompt for a password and hang.
static bool privateKeyringRunning()
{
    return qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS") &&
           qEnvironmentVariable("KALVORA_TEST_KEYRING") == "1";
}

// Set by the CTest cases that run without a store: "1" none at all or none running on the
// session bus, "hung" one that owns its name but does not answer.
static QString noStoreCase()
{
    return qEnvironmentVariable("KALVORA_TEST_NO_STORE");
}

static bool secretServiceRunning()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    return bus.isConnected() && bus.interface()->isServiceRegistered("org.freedesktop.secrets").value();
}

// Every call fails, and at once: nobody waits for the store's timeout.
static void checkFailsFast()
{
    QElapsedTimer timer;
    timer.start();
    QVERIFY(!secrets::present());
    QVERIFY(!secrets::available());
    QCOMPARE(secrets::read(secrets::Entry::DatabasePassword), std::nullopt);
    QVERIFY(!secrets::write(secrets::Entry::LoginPassword, "x"));
    QVERIFY(!secrets::remove(secrets::Entry::LoginPassword));
    QVERIFY2(timer.elapsed() < 1000, qPrintable(QString("took %1 ms").arg(timer.elapsed())));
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

    // No session bus, or a bus on which no store runs: a store that could be started on the
    // bus is left alone (it would ask for a password nobody sees).
    void noStore()
    {
        if (noStoreCase() != "1")
            QSKIP("run by the CTest cases without a secret store");
        checkFailsFast();
        QVERIFY(!secretServiceRunning());
    }

    // A store that owns its name but does not answer (here: stopped) counts as absent.
    void hungStore()
    {
        if (noStoreCase() != "hung")
            QSKIP("run by the CTest case with a store that does not answer");
        QProcess owner;
        owner.start(QCoreApplication::applicationFilePath(), {"--own-secret-service"});
        QVERIFY(owner.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(secretServiceRunning(), 10000);
        ::kill(pid_t(owner.processId()), SIGSTOP);
        checkFailsFast();
        ::kill(pid_t(owner.processId()), SIGKILL);
        ::kill(pid_t(owner.processId()), SIGCONT);
        owner.waitForFinished();
    }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 2 && qstrcmp(argv[1], "--own-secret-service") == 0) {
        if (!QDBusConnection::sessionBus().registerService("org.freedesktop.secrets"))
            return 1;
        return app.exec();
    }
    SecretsTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "secrets_test.moc"
