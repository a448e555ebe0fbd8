#pragma once
// The main window, the trip list and the report windows cover the desktop's work area (the
// screen less the task bar): their frame, title bar included, stands at its top-left corner
// and is one pixel wider and taller than it (right - left + 1, bottom - top + 1, the desktop
// counting its right and bottom edges inclusive).

class QWidget;

namespace workarea {

enum class Sizing { Fixed, Resizable };

// Fits the window's frame now and again whenever the window manager changes the frame around
// it: it adds its title bar and borders only once the window is shown, and sizing only the
// inside would leave the bottom of the window (a footer, a horizontal scroll bar, the last
// rows) below the screen. A window the user moves afterwards stays where it is put. Fixed
// windows cannot be resized; resizable ones get the size as their starting size.
void fitFrame(QWidget *window, Sizing sizing);

// Places the window in the middle of its screen's work area (the login, the definitions).
void centre(QWidget *window);

} // namespace workarea
