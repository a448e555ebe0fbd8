#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "app/capslock.h"
#include "app/capslockhint.h"

namespace {

// A press and release of the Caps Lock key, as the keyboard sends them.
void pressCapsLock()
{
    Display *d = XOpenDisplay(nullptr);
    const KeyCode key = XKeysymToKeycode(d, XK_Caps_Lock);
    XTestFakeKeyEvent(d, key, True, CurrentTime);
    XTestFakeKeyEvent(d, key, False, CurrentTime);
    XSync(d, False);
    XCloseDisplay(d);
}

} // namespace

// Runs on a real X server (Xvfb), where the keyboard's lock state is real.
class CapsLockTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X server");
    }

    // Starting with the lock off turns it on; with it on, nothing changes.
    void switchesOnOnlyWhenOff()
    {
        if (capslock::isOn())
            pressCapsLock();
        QVERIFY(!capslock::isOn());
        QVERIFY(capslock::switchOn());
        QVERIFY(capslock::isOn());
        QVERIFY(capslock::switchOn()); // already on: left on, not toggled off
        QVERIFY(capslock::isOn());
    }

    // The hint reads the keyboard's own state: shown at a watched editor while the lock is
    // on, gone when the lock goes off or the focus leaves.
    void hintFollowsTheKeyboard()
    {
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *watched = new QLineEdit(&window);
        auto *other = new QLineEdit(&window);
        layout->addWidget(watched);
        layout->addWidget(other);
        auto *hint = new CapsLockHint(&window, {watched});
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        if (!capslock::isOn())
            pressCapsLock();
        QVERIFY(capslock::isOn());
        watched->setFocus();
        QTRY_VERIFY(hint->isVisible());
        other->setFocus();
        QVERIFY(!hint->isVisible());
        watched->setFocus();
        QVERIFY(hint->isVisible());
        pressCapsLock();
        QVERIFY(!capslock::isOn());
        QTest::keyClick(watched, Qt::Key_CapsLock); // what the editor receives from that key
        QVERIFY(!hint->isVisible());
    }
};

QTEST_MAIN(CapsLockTest)
#include "capslock_test.moc"
