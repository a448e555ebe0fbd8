/*
 * Reads and switches the Caps Lock over a short-lived X connection, opened for one call and closed
 * when it returns.
 */
#include "capslock.h"

#include <QGuiApplication>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace capslock {

namespace {

// A display connection of our own: Qt's may not be X11 at all (offscreen, Wayland).
struct Display
{
    ::Display *d = nullptr;
    // On other platforms d stays null, and both public functions then return false.
    Display()
    {
        if (QGuiApplication::platformName() == QLatin1String("xcb"))
            d = XOpenDisplay(nullptr);
    }
    ~Display()
    {
        if (d)
            XCloseDisplay(d);
    }
};

bool lockOn(::Display *d)
{
    XkbStateRec state;
    if (XkbGetState(d, XkbUseCoreKbd, &state) != Success)
        return false;
    // Only locked modifiers count here, not one that is merely held down.
    return state.locked_mods & LockMask;
}

} // namespace

bool isOn()
{
    Display x;
    return x.d && lockOn(x.d);
}

bool switchOn()
{
    Display x;
    if (!x.d)
        return false;
    // The key toggles the lock, so pressing it now would switch it off.
    if (lockOn(x.d))
        return true;
    int event, error, major, minor;
    if (!XTestQueryExtension(x.d, &event, &error, &major, &minor))
        return false;
    const KeyCode key = XKeysymToKeycode(x.d, XK_Caps_Lock);
    if (!key)
        return false;
    XTestFakeKeyEvent(x.d, key, True, CurrentTime);
    XTestFakeKeyEvent(x.d, key, False, CurrentTime);
    // Waits until the server has handled both key events; otherwise the state read next could
    // still be the old one.
    XSync(x.d, False);
    return lockOn(x.d);
}

} // namespace capslock
