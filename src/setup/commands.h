#pragma once
// kalvora-setup's commands for installed programs and backups: what each prints and how it
// reads its options. Failures are thrown as setup::Error.

#include <QString>

class QCommandLineParser;

namespace setup {

// Whether the program beside this tool finds an installation in `programDir` only through
// the installation pointer: it is installed in a folder of its own (/usr/bin) that holds no
// "Ayarlar", and `programDir` is another folder.
bool needsPointer(const QString &programDir);
// Refuses, before anything is made, to point away from another installation that the
// pointer of that scope names.
void checkPointerFree(bool system, const QString &programDir);
// Writes the pointer to `programDir` and says so.
void pointAt(bool system, const QString &programDir);

// "use": points the program at an existing installation's program folder.
int useCommand(const QCommandLineParser &p);
// "backup" and "restore".
int backupCommand(const QCommandLineParser &p);
int restoreCommand(const QCommandLineParser &p);

} // namespace setup
