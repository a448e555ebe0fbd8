#include <QGuiApplication>
#include <QTest>

#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "app/capslock.h"

// Runs on a real X server (Xvfb): starting with the lock off turns it on; with it on,
// nothing changes.
class CapsLockTest : public QObject
{
    Q_OBJECT
private slots:
    void switchesOnOnlyWhenOff()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X server");
        if (capslock::isOn()) {
            Display *d = XOpenDisplay(nullptr);
            const KeyCode key = XKeysymToKeycode(d, XK_Caps_Lock);
            XTestFakeKeyEvent(d, key, True, CurrentTime);
            XTestFakeKeyEvent(d, key, False, CurrentTime);
            XSync(d, False);
            XCloseDisplay(d);
        }
        QVERIFY(!capslock::isOn());
        QVERIFY(capslock::switchOn());
        QVERIFY(capslock::isOn());
        QVERIFY(capslock::switchOn()); // already on: left on, not toggled off
        QVERIFY(capslock::isOn());
    }
};

QTEST_MAIN(CapsLockTest)
#include "capslock_test.moc"
