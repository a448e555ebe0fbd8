/*
 * Starts the setup tool as a child process, hands it all its input at once, and collects its exit
 * code and output after it ends.
 */
#include "setuptool.h"

#include <QProcess>

namespace testsupport {

QProcessEnvironment withoutSecretStore(QProcessEnvironment env)
{
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent"));
    return env;
}

ToolRun runSetupTool(const QStringList &args, const QByteArray &input, const QProcessEnvironment &env,
                     bool mergeOutput)
{
    QProcess p;
    p.setProcessEnvironment(env);
    if (mergeOutput)
        p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral(KALVORA_SETUP_TOOL), args);
    if (!p.waitForStarted())
        return {-1, QString(), QStringLiteral("cannot start %1: %2").arg(QStringLiteral(KALVORA_SETUP_TOOL), p.errorString())};
    p.write(input);
    // Closing the channel gives the tool end-of-file, so a read past the input returns instead of
    // waiting out the time limit.
    p.closeWriteChannel();
    if (!p.waitForFinished(120000)) {
        // The second wait collects the killed process, whose exit status is then not NormalExit
        // and becomes -1 below.
        p.kill();
        p.waitForFinished();
    }
    ToolRun r;
    r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

} // namespace testsupport
