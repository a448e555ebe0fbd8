// startup: from the program's process start to its login window on the screen, with a secret
// store in the session and without one. The program's own executable runs on an X server of
// the benchmark's own (Xvfb); the window counts as shown when the server maps it, and the
// process start is the kernel's record of it (/proc/<pid>/stat), so that wrappers which set
// up a session first (a keyring, a bus) are not counted.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <optional>
#include <sys/select.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "bench.h"
#include "setup/setup.h"

// Last: Xlib's macros (None, Status, Bool) would break the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

constexpr double goalSeconds = 0.5;
constexpr int runs = 5;
const char *const loginCaption = "Nivra Yazılım - Kalvora 1.0.2";

double bootSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_BOOTTIME, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// The process's start, in the same clock, from field 22 of /proc/<pid>/stat.
std::optional<double> processStart(pid_t pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return std::nullopt;
    const QByteArray stat = f.read(4096); // a file of the kernel's: its size reads as 0
    const qsizetype close = stat.lastIndexOf(')'); // the command name may hold blanks
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    if (fields.size() < 20)
        return std::nullopt;
    return fields[19].toDouble() / double(sysconf(_SC_CLK_TCK));
}

// An X server of our own, on a display number it picks itself.
class Xvfb
{
public:
    Xvfb()
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        m_pid = fork();
        if (m_pid == 0) {
            close(fds[0]);
            const QByteArray fd = QByteArray::number(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.constData(), "-nolisten", "tcp", "-screen", "0",
                   "1280x1024x24", static_cast<char *>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        // The server writes its display number and a line end once it listens.
        QByteArray number;
        char c = 0;
        while (!number.endsWith('\n')) {
            const ssize_t n = read(fds[0], &c, 1);
            if (n == 1)
                number += c;
            else if (n == 0 || errno != EINTR)
                break;
        }
        close(fds[0]);
        if (!number.trimmed().isEmpty())
            m_display = QByteArray(":") + number.trimmed();
    }
    ~Xvfb()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }
    QByteArray display() const { return m_display; }

private:
    pid_t m_pid = -1;
    QByteArray m_display;
};

// Watches the X server for the login window being mapped; answers its owner's pid.
class MapWatch
{
public:
    explicit MapWatch(const QByteArray &display) : m_dpy(XOpenDisplay(display.constData()))
    {
        if (!m_dpy)
            return;
        XSelectInput(m_dpy, DefaultRootWindow(m_dpy), SubstructureNotifyMask);
        m_pidAtom = XInternAtom(m_dpy, "_NET_WM_PID", False);
        m_nameAtom = XInternAtom(m_dpy, "_NET_WM_NAME", False);
        m_utf8 = XInternAtom(m_dpy, "UTF8_STRING", False);
        XSync(m_dpy, False);
    }
    ~MapWatch()
    {
        if (m_dpy)
            XCloseDisplay(m_dpy);
    }
    bool isValid() const { return m_dpy != nullptr; }

    struct Shown
    {
        double at;
        pid_t pid;
    };

    std::optional<Shown> waitForLogin(double timeoutSeconds)
    {
        const double until = bootSeconds() + timeoutSeconds;
        while (bootSeconds() < until) {
            while (XPending(m_dpy)) {
                XEvent e;
                XNextEvent(m_dpy, &e);
                if (e.type != MapNotify)
                    continue;
                const double at = bootSeconds();
                if (title(e.xmap.window) == QString::fromUtf8(loginCaption))
                    return Shown{at, pidOf(e.xmap.window)};
            }
            fd_set fds;
            FD_ZERO(&fds);
            FD_SET(ConnectionNumber(m_dpy), &fds);
            timeval tv{0, 20000};
            select(ConnectionNumber(m_dpy) + 1, &fds, nullptr, nullptr, &tv);
        }
        return std::nullopt;
    }

private:
    QByteArray property(Window w, Atom name, Atom type)
    {
        Atom actual = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char *data = nullptr;
        QByteArray out;
        if (XGetWindowProperty(m_dpy, w, name, 0, 1024, False, type, &actual, &format, &count, &after, &data)
                == Success
            && data) {
            const size_t item = format == 32 ? sizeof(long) : size_t(format / 8);
            out = QByteArray(reinterpret_cast<const char *>(data), qsizetype(count * item));
            XFree(data);
        }
        return out;
    }
    QString title(Window w) { return QString::fromUtf8(property(w, m_nameAtom, m_utf8)); }
    pid_t pidOf(Window w)
    {
        const QByteArray p = property(w, m_pidAtom, XA_CARDINAL);
        if (p.size() < int(sizeof(long))) // Xlib hands 32-bit items over as longs
            return -1;
        long pid = 0;
        std::memcpy(&pid, p.constData(), sizeof pid);
        return pid_t(pid);
    }

    Display *m_dpy;
    Atom m_pidAtom = None, m_nameAtom = None, m_utf8 = None;
};

struct Variant
{
    const char *name;
    QStringList wrapper; // run before the program
    QStringList environment;
};

void measure()
{
    QTemporaryDir dir;
    setup::InitOptions o;
    o.dbFolder = dir.filePath(QStringLiteral("db"));
    o.programDir = dir.filePath(QStringLiteral("program"));
    o.companyCode = QStringLiteral("DEMO");
    o.userName = QStringLiteral("admin");
    o.password = QStringLiteral("bench");
    setup::init(o);
    const QString program = o.programDir + QStringLiteral("/kalvora");
    if (!QFile::copy(QStringLiteral(KALVORA_PROGRAM), program)
        || !QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
        std::fprintf(stderr, "startup: cannot copy %s\n", KALVORA_PROGRAM);
        return;
    }

    Xvfb xvfb;
    MapWatch watch(xvfb.display());
    if (xvfb.display().isEmpty() || !watch.isValid()) {
        std::fprintf(stderr, "startup: no X server (Xvfb)\n");
        return;
    }
    const QString home = dir.filePath(QStringLiteral("home"));
    QDir().mkpath(home);
    const Variant variants[] = {
        {"with a secret service", {QStringLiteral(KALVORA_SOURCE_DIR "/scripts/with-keyring")}, {}},
        {"without a secret service, no session bus", {},
         {QStringLiteral("DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent")}},
        // A bus on which a keyring could be started but runs not: left alone, it would wait for
        // a password prompt.
        {"without a secret service, session bus", {QStringLiteral("dbus-run-session"), QStringLiteral("--")},
         {QStringLiteral("HOME=") + home}},
    };
    for (const Variant &v : variants) {
        std::vector<double> seconds;
        for (int i = 0; i < runs; ++i) {
            QProcess p;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(xvfb.display()));
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
            for (const QString &kv : v.environment)
                env.insert(kv.section(QLatin1Char('='), 0, 0), kv.section(QLatin1Char('='), 1));
            p.setProcessEnvironment(env);
            p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            QStringList command = v.wrapper;
            command << program;
            p.setProgram(command.takeFirst());
            p.setArguments(command);
            // A group of its own, so that a wrapper's bus or keyring goes with it.
            p.setChildProcessModifier([] { setpgid(0, 0); });
            p.start();
            const auto shown = watch.waitForLogin(20);
            const auto start = shown && shown->pid > 0 ? processStart(shown->pid) : std::nullopt;
            if (shown && shown->pid > 0)
                kill(shown->pid, SIGTERM);
            if (!p.waitForFinished(20000)) {
                kill(-pid_t(p.processId()), SIGKILL);
                p.waitForFinished();
            }
            if (!start) {
                std::fprintf(stderr, "startup (%s): the login window did not show\n", v.name);
                break;
            }
            seconds.push_back(shown->at - *start);
        }
        if (seconds.empty())
            continue;
        std::sort(seconds.begin(), seconds.end());
        bench::report(std::string("startup: process start to login window shown, ") + v.name,
                      seconds[seconds.size() / 2], goalSeconds, " s");
    }
}

bench::Register reg("startup", measure);

} // namespace
