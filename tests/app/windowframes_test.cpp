// Under a real window manager, which adds a title bar and borders only once a window is shown,
// the main window, the trip list and the report windows stand with their whole frame on the
// desktop's work area, one pixel wider and taller than it.

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include <functional>
#include <memory>

#include "app/ana_form.h"
#include "data/datamodules.h"
#include "data/formats.h"
#include "reports/aylikrapor.h"
#include "reports/faaliyet.h"
#include "support/drive.h"
#include "support/program.h"
#include "trips/seferler.h"

class WindowFramesTest : public QObject
{
    Q_OBJECT

    testsupport::ProgramFixture m_program;

    static QRect expectedFrame()
    {
        const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
        return QRect(work.topLeft(), QSize(work.width() + 1, work.height() + 1));
    }

    // The window manager framed the window (a title bar above the inside), and the frame
    // covers the work area as the window's own code placed it.
    static void checkFrame(QWidget *w)
    {
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QTRY_VERIFY_WITH_TIMEOUT(w->geometry().top() > w->frameGeometry().top(), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(w->frameGeometry(), expectedFrame(), 5000);
        // Settled: nothing moves it afterwards.
        QTest::qWait(200);
        QCOMPARE(w->frameGeometry(), expectedFrame());
    }

private slots:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X server with a window manager (scripts/with-window-manager)");
        QVERIFY2(m_program.start(), qPrintable(m_program.errorString()));
        QLocale::setDefault(formats::locale());
    }

    void cleanupTestCase()
    {
        m_program.stop();
    }

    void mainWindow()
    {
        TFrm_Ana_Form w;
        w.show();
        checkFrame(&w);
    }

    void modalWindows_data()
    {
        QTest::addColumn<std::function<void()>>("open");
        QTest::newRow("Sefer Listesi") << std::function<void()>(openSeferler);
        QTest::newRow("Aylık Prim Raporu") << std::function<void()>(openAylikRapor);
        QTest::newRow("Faaliyet Raporu") << std::function<void()>(openFaaliyet);
    }
    void modalWindows()
    {
        QFETCH(std::function<void()>, open);
        QVERIFY(testsupport::drive<QDialog>(open, [](QDialog *w) { checkFrame(w); }));
    }
};

QTEST_MAIN(WindowFramesTest)
#include "windowframes_test.moc"
