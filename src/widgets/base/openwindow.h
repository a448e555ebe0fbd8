#pragma once
// The open operation every window's unit offers: the window is created anew over the window
// in front, held in the unit's program-wide reference, shown modally and destroyed when it
// closes; the QPointer empties the reference when the window goes.

#include <QApplication>
#include <QDialog>
#include <QPointer>

namespace openwindow {

// The main window, once the login has made it: the owner of windows opened while no other
// window is active (offscreen, or from a timer).
inline QPointer<QWidget> &mainWindow()
{
    static QPointer<QWidget> window;
    return window;
}

inline QWidget *owner()
{
    if (QWidget *modal = QApplication::activeModalWidget())
        return modal;
    if (QWidget *active = QApplication::activeWindow())
        return active;
    return mainWindow().data();
}

} // namespace openwindow

// `args` go to the window's constructor after its parent: what the opener tells this one window.
template <class W, class... Args> void openWindow(QPointer<W> &ref, Args &&...args)
{
    static_assert(std::is_base_of_v<QDialog, W>, "windows opened modally are dialogs");
    auto *window = new W(openwindow::owner(), std::forward<Args>(args)...);
    window->setAttribute(Qt::WA_DeleteOnClose);
    ref = window;
    // exec() deletes a WA_DeleteOnClose dialog before it returns.
    window->exec();
}
