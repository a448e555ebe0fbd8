// The program ends on SIGTERM and SIGINT as its main window's close box ends it, whatever
// window or message box is open, and its connections close the program's way: work posted
// and left pending is committed, an editing window still open cancels its own.
//
// Each case runs the program in a process of its own and signals it. The login case runs the
// program's executable itself; the others run the same start (app::run) with a driver that
// logs in through the windows' object names and opens the window of the case, since the
// executable takes no input but a person's.

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTranslator>

#include <csignal>
#include <cstdio>
#include <functional>

#include "app/ana_form.h"
#include "app/app.h"
#include "app/giris.h"
#include "data/datamodules.h"
#include "data/settings.h"
#include "support/drive.h"
#include "support/login.h"
#include "support/tempinstallation.h"
#include "trips/sefer.h"

using testsupport::TempInstallation;
using testsupport::whenModal;

namespace {

// ---------------------------------------------------------------------------------------------
// The program side: main()'s start plus a driver.

void whenTrue(const std::function<bool()> &ready, const std::function<void()> &then)
{
    auto *poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, qApp, [poll, ready, then] {
        if (!ready())
            return;
        poll->stop();
        poll->deleteLater();
        then();
    });
    poll->start(20);
}

// The driven program waits as long as the test that drives it.
constexpr int kStartWait = 600000;

void announceReady()
{
    std::printf("READY\n");
    std::fflush(stdout);
}

void logIn(const std::function<void()> &then)
{
    whenModal<TFrm_Giris>([then](TFrm_Giris *giris) {
        testsupport::fillLogin(giris);
        whenTrue([] { return Frm_Ana_Form && Frm_Ana_Form->isVisible() && !QApplication::activeModalWidget(); },
                 then);
        giris->findChild<QPushButton *>(QStringLiteral("cxButton1"))->click();
    }, kStartWait);
}

// Clicks from a fresh event so that the modal loop it opens does not hold the driver.
void clickLater(const std::function<QAbstractButton *()> &button)
{
    QTimer::singleShot(0, qApp, [button] { button()->click(); });
}

void triggerLater(const char *action)
{
    QTimer::singleShot(0, qApp, [action] {
        Frm_Ana_Form->findChild<QAction *>(QLatin1String(action))->trigger();
    });
}

void drive(const QString &scenario)
{
    const auto readyWhenBox = [] { whenModal<QMessageBox>([](QMessageBox *) { announceReady(); }, kStartWait); };
    if (scenario == QLatin1String("loginBox")) {
        readyWhenBox();
    } else if (scenario == QLatin1String("pending")) {
        // A trip posted and left pending: the close path commits it.
        logIn([] {
            Dataset *sefer = Frm_DataModule->Tbl_Sefer;
            sefer->open();
            sefer->insert();
            sefer->setValue(QStringLiteral("EVRAKNO"), QStringLiteral("BEKLEYEN-1"));
            sefer->post();
            announceReady();
        });
    } else if (scenario == QLatin1String("tripForm")) {
        logIn([] {
            whenModal<TFrm_Sefer>([](TFrm_Sefer *form) {
                form->findChild<QLineEdit *>(QStringLiteral("cxDBTextEdit1"))->setText(QStringLiteral("FORMDA-1"));
                announceReady();
            }, kStartWait);
            clickLater([] { return Frm_Ana_Form->findChild<QAbstractButton *>(QStringLiteral("cxButton1")); });
        });
    } else if (scenario == QLatin1String("exitQuestion")) {
        logIn([=] {
            readyWhenBox();
            triggerLater("actCikis");
        });
    } else if (scenario == QLatin1String("lookupQuestion")) {
        // A question box over a lookup window over the main window, with a new value posted.
        logIn([=] {
            whenTrue([] { return QApplication::activeModalWidget()
                                 && QApplication::activeModalWidget()->objectName() == QLatin1String("Frm_Cinsi"); },
                     [=] {
                         QWidget *form = QApplication::activeModalWidget();
                         form->findChild<QAbstractButton *>(QStringLiteral("cxButton3"))->click();
                         Dataset *cinsi = Frm_DataModule->Tbl_Cinsi;
                         cinsi->setValue(QStringLiteral("CINSI"), QStringLiteral("YENİ-DEĞER"));
                         cinsi->post();
                         readyWhenBox();
                         clickLater([form] { return form->findChild<QAbstractButton *>(QStringLiteral("cxButton4")); });
                     });
            triggerLater("actCinsi");
        });
    }
}

int runProgram(int argc, char **argv)
{
    // As main() does.
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Nivra Kalvora 1.0.2"));
    QApplication::setApplicationDisplayName(QString());
    QTranslator qtTexts;
    if (qtTexts.load(QLocale(QLocale::Turkish, QLocale::Turkey), QStringLiteral("qtbase"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTexts);

    settings::setProgramDir(QString::fromLocal8Bit(argv[2]));
    drive(QString::fromLatin1(argv[3]));
    return app::run(application);
}

// ---------------------------------------------------------------------------------------------
// The test side.

struct Ended
{
    bool ready = false;
    bool finished = false;
    QProcess::ExitStatus status = QProcess::CrashExit;
    int code = -1;
    QString output;
};

// Starts the process, waits for it to say READY (or, with no driver, until it has the
// company database open and a moment more), signals it and waits for it to end.
Ended signalWhenReady(QProcess &p, int signo, const QString &watchFile = {})
{
    Ended e;
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.start();
    if (!p.waitForStarted(10000))
        return e;
    QDeadlineTimer deadline(30000);
    while (!deadline.hasExpired() && p.state() == QProcess::Running) {
        if (watchFile.isEmpty()) {
            p.waitForReadyRead(100);
            e.output += QString::fromLocal8Bit(p.readAllStandardOutput());
            if (e.output.contains(QLatin1String("READY"))) {
                e.ready = true;
                break;
            }
        } else {
            const QDir fds(QStringLiteral("/proc/%1/fd").arg(p.processId()));
            for (const QFileInfo &fd : fds.entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
                if (fd.symLinkTarget() == watchFile)
                    e.ready = true;
            if (e.ready) {
                QTest::qWait(300); // the rest of the showing steps
                break;
            }
            QTest::qWait(50);
        }
    }
    if (e.ready)
        ::kill(pid_t(p.processId()), signo);
    // The program gives its close path five seconds before it ends on its own.
    e.finished = p.waitForFinished(15000);
    if (!e.finished) {
        p.kill();
        p.waitForFinished(5000);
    }
    e.status = p.exitStatus();
    e.code = p.exitCode();
    e.output += QString::fromLocal8Bit(p.readAllStandardOutput() + p.readAllStandardError());
    return e;
}

QProcessEnvironment programEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

QVariant scalar(const TempInstallation &inst, const QString &sql)
{
    auto c = inst.openData();
    return testsupport::queryValue(c.get(), sql);
}

} // namespace

class SignalsTest : public QObject
{
    Q_OBJECT

private slots:
    // The program's own executable, at the login window (the engine is loaded by then).
    void executableAtLogin_data()
    {
        QTest::addColumn<int>("signo");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
    }
    void executableAtLogin()
    {
        QFETCH(int, signo);
        TempInstallation inst;
        QVERIFY2(inst.isValid(), qPrintable(inst.errorString()));
        const QString program = inst.programDir() + QStringLiteral("/kalvora");
        QVERIFY(QFile::copy(QStringLiteral(KALVORA_PROGRAM), program));
        QVERIFY(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

        QProcess p;
        p.setProgram(program);
        p.setProcessEnvironment(programEnvironment());
        const Ended e = signalWhenReady(p, signo, QFileInfo(inst.companyDatabase()).canonicalFilePath());
        QVERIFY2(e.ready, qPrintable(e.output));
        QVERIFY2(e.finished && e.status == QProcess::NormalExit && e.code == 0,
                 qPrintable(QStringLiteral("exit %1: %2").arg(e.code).arg(e.output)));
        QVERIFY(!QFile::exists(settings::settingsPath(QStringLiteral("Acilis.ini"))));
    }

    void windows_data()
    {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<int>("signo");
        QTest::addColumn<QString>("storedTrip"); // EVRAKNO that must be in SEFER, or empty
        QTest::addColumn<QString>("absentTrip"); // EVRAKNO that must not be

        QTest::newRow("error box over the login") << "loginBox" << int(SIGTERM) << "" << "";
        QTest::newRow("main window, pending work") << "pending" << int(SIGTERM) << "" << "BEKLEYEN-1";
        QTest::newRow("main window, SIGINT") << "pending" << int(SIGINT) << "" << "BEKLEYEN-1";
        QTest::newRow("trip form") << "tripForm" << int(SIGTERM) << "" << "FORMDA-1";
        QTest::newRow("exit question") << "exitQuestion" << int(SIGTERM) << "" << "";
        QTest::newRow("question over a lookup window") << "lookupQuestion" << int(SIGTERM) << "" << "";
    }
    void windows()
    {
        QFETCH(QString, scenario);
        QFETCH(int, signo);
        QFETCH(QString, storedTrip);
        QFETCH(QString, absentTrip);

        TempInstallation inst;
        QVERIFY2(inst.isValid(), qPrintable(inst.errorString()));
        if (scenario == QLatin1String("loginBox")) {
            QFile ini(inst.installation().settingsFile);
            QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ini.write("[DB_YOL]\r\nVeri Tabani Yol=" + QFile::encodeName(inst.path()) + "/yok\r\n");
        }
        const qlonglong cinsiBefore = scalar(inst, QStringLiteral("select count(*) from cinsi")).toLongLong();

        QProcess p;
        p.setProgram(QCoreApplication::applicationFilePath());
        p.setArguments({QStringLiteral("--program"), inst.programDir(), scenario});
        p.setProcessEnvironment(programEnvironment());
        const Ended e = signalWhenReady(p, signo);
        QVERIFY2(e.ready, qPrintable(e.output));
        QVERIFY2(e.finished && e.status == QProcess::NormalExit && e.code == 0,
                 qPrintable(QStringLiteral("exit %1: %2").arg(e.code).arg(e.output)));

        if (!storedTrip.isEmpty())
            QCOMPARE(scalar(inst, QStringLiteral("select count(*) from sefer where EVRAKNO = '%1'").arg(storedTrip))
                         .toLongLong(),
                     1);
        if (!absentTrip.isEmpty())
            QCOMPARE(scalar(inst, QStringLiteral("select count(*) from sefer where EVRAKNO = '%1'").arg(absentTrip))
                         .toLongLong(),
                     0);
        QCOMPARE(scalar(inst, QStringLiteral("select count(*) from cinsi")).toLongLong(), cinsiBefore);
    }
};

int main(int argc, char **argv)
{
    if (argc >= 4 && qstrcmp(argv[1], "--program") == 0)
        return runProgram(argc, argv);
    QApplication app(argc, argv);
    SignalsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "signals_test.moc"
