#pragma once
// Ending on SIGTERM, SIGINT and SIGHUP (a desktop logout, a shutdown, kill, Ctrl+C) the way
// the main window's close box ends the program: every modal window closed through its own
// close path, then the main window (or the login window, cancelled), so that app::run commits
// and closes the connections as at any other end.
//
// The embedded Firebird engine installs handlers of its own for SIGINT and SIGTERM when it
// first attaches a database, and they would shut the engine down under the program's feet;
// the program's handlers are put back after every attach (fb::setAttachHook).

namespace termination {

// Installs the handlers and the self-pipe they write to; needs a QApplication. Idempotent.
void install();

// Puts the program's handlers back where someone replaced them; cheap, async-signal-safe.
void reassert();

// True once a signal asked the program to end.
bool requested();

} // namespace termination
