#pragma once
// Running the `kalvora-setup` tool as a person runs it from a shell.

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace testsupport {

struct ToolRun
{
    int status = -1; // the exit code; -1 when it crashed or did not end in time
    QString out;     // standard output (and error too, when asked to merge them)
    QString err;
};

// This environment without a session bus: the tool's secret-store lookup fails at once instead
// of reaching the user's own store.
QProcessEnvironment withoutSecretStore(QProcessEnvironment env = QProcessEnvironment::systemEnvironment());

// Runs the tool with `args`, `input` on its standard input; a run that does not end in two
// minutes is killed.
ToolRun runSetupTool(const QStringList &args, const QByteArray &input = {},
                     const QProcessEnvironment &env = withoutSecretStore(), bool mergeOutput = false);

} // namespace testsupport
