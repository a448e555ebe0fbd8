#pragma once

class QApplication;

namespace app {

// The program's start: the login window, then the event loop only when a login made the
// main window. Returns the program's exit code.
int run(QApplication &application);

} // namespace app
