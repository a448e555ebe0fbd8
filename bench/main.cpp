/*
 * Runs the registered figures and prints their results, or serves as a child process that runs one
 * named function. main asks runAsChild first, so a process started with --child ends there and
 * reaches no figure. Otherwise it walks figures() and runs those that the arguments select. A
 * figure that needs a process of its own calls runChild, which starts this same executable again
 * and takes back what it printed.
 */
#include "bench.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <stdexcept>

namespace bench {

// The list is a local static, built on the first call, so static objects in other source files can
// add to it before main, in whatever order they are constructed.
std::vector<Figure> &figures()
{
    static std::vector<Figure> all;
    return all;
}

namespace {

std::map<std::string, std::function<int(const std::vector<std::string> &)>> &children()
{
    static std::map<std::string, std::function<int(const std::vector<std::string> &)>> all;
    return all;
}

} // namespace

Child::Child(std::string name, std::function<int(const std::vector<std::string> &args)> run)
{
    children()[std::move(name)] = std::move(run);
}

// Standard output is collected and returned whole, while standard error goes straight to the
// parent's. The wait has no time limit; a child that cannot start, crashes or exits with a code
// other than 0 ends in an exception.
std::string runChild(const std::string &name, const std::vector<std::string> &args)
{
    QStringList arguments{QStringLiteral("--child"), QString::fromStdString(name)};
    for (const std::string &a : args)
        arguments << QString::fromStdString(a);
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), arguments);
    if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        throw std::runtime_error("the child " + name + " failed");
    return child.readAllStandardOutput().toStdString();
}

// True means the process was a child call and must exit with *status, also when the name is
// unknown (status 2). On false, *status is left as it was.
bool runAsChild(int argc, char **argv, int *status)
{
    if (argc < 3 || std::strcmp(argv[1], "--child") != 0)
        return false;
    const auto it = children().find(argv[2]);
    if (it == children().end()) {
        std::fprintf(stderr, "no child named %s\n", argv[2]);
        *status = 2;
        return true;
    }
    *status = it->second(std::vector<std::string>(argv + 3, argv + argc));
    return true;
}

void report(const std::string &name, double value, double limit, const std::string &unit)
{
    std::printf("%s: %.3g%s (goal <= %g%s)%s\n", name.c_str(), value, unit.c_str(), limit,
                unit.c_str(), value <= limit ? "" : "  MISSED");
    std::fflush(stdout);
}

void info(const std::string &name, double value, const std::string &unit)
{
    std::printf("%s: %.4g%s\n", name.c_str(), value, unit.c_str());
    std::fflush(stdout);
}

// runs must be at least 1. With an even count this is the upper of the two middle times: of 4
// runs, index 2, the third shortest.
double medianSeconds(int runs, const std::function<void()> &f)
{
    std::vector<double> t;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        f();
        t.push_back(timer.nsecsElapsed() / 1e9);
    }
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

std::vector<double> medianSecondsInTurns(int rounds, const std::vector<std::function<void()>> &fs)
{
    std::vector<std::vector<double>> times(fs.size());
    // One run of each function per round, so that a slow spell of the machine falls on all of them
    // rather than on one.
    for (int round = 0; round < rounds; ++round)
        for (size_t i = 0; i < fs.size(); ++i)
            times[i].push_back(medianSeconds(1, fs[i]));
    std::vector<double> medians;
    for (auto &t : times) {
        std::sort(t.begin(), t.end());
        medians.push_back(t[t.size() / 2]);
    }
    return medians;
}

} // namespace bench

int main(int argc, char **argv)
{
    // Window figures need a QApplication; offscreen unless the caller chose a platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The offscreen platform warns about every window it cannot size by hint; the figures are
    // what this executable prints.
    static const QtMessageHandler previous = qInstallMessageHandler(nullptr);
    // A message handler is a plain function pointer, so the lambda can capture nothing; it reaches
    // previous because that is static.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &context, const QString &msg) {
        if (!msg.contains(QLatin1String("propagateSizeHints")))
            previous(type, context, msg);
    });
    QApplication app(argc, argv);
    if (int status = 0; bench::runAsChild(argc, argv, &status))
        return status;
    for (const auto &f : bench::figures()) {
        // An argument matches anywhere in a name: "year" selects "reports.list_year".
        bool wanted = argc < 2;
        for (int i = 1; i < argc; ++i)
            wanted = wanted || f.name.find(argv[i]) != std::string::npos;
        if (wanted)
            f.run();
    }
    return 0;
}
