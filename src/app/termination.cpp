#include "termination.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

#include "ana_form.h"
#include "data/fb.h"

namespace termination {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
// A close path that has not ended the program by then is stuck (a window refusing to close,
// a server that does not answer): the program ends anyway, as the signal's default would.
constexpr auto kGrace = std::chrono::seconds(5);
constexpr int kStepMs = 50;

int g_pipe[2] = {-1, -1};
std::atomic<int> g_signal{0};

void onSignal(int signo)
{
    const int saved = errno;
    int expected = 0;
    g_signal.compare_exchange_strong(expected, signo);
    const char byte = char(signo);
    // The pipe is non-blocking: a full pipe already holds a wake-up.
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &byte, 1);
    errno = saved;
}

class Terminator : public QObject
{
public:
    explicit Terminator(QObject *parent) : QObject(parent)
    {
        m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &Terminator::drain);
        m_steps.setInterval(kStepMs);
        connect(&m_steps, &QTimer::timeout, this, &Terminator::step);
    }

private:
    void drain()
    {
        char buffer[16];
        while (::read(g_pipe[0], buffer, sizeof buffer) > 0) {
        }
        if (m_steps.isActive())
            return;
        const int signo = g_signal.load();
        std::thread([signo] {
            std::this_thread::sleep_for(kGrace);
            _exit(128 + signo);
        }).detach();
        m_steps.start();
        step();
    }

    // One window at a time, from the top: each closes through its own close path (an editing
    // window cancels, a message box takes its Escape answer) and the handler that opened it
    // finishes before the next one goes. Runs until the program has ended; a login window
    // still to come is closed when it shows.
    void step()
    {
        if (QWidget *popup = QApplication::activePopupWidget()) {
            popup->close();
            return;
        }
        if (QWidget *modal = QApplication::activeModalWidget()) {
            modal->close();
            return;
        }
        if (Frm_Ana_Form)
            Frm_Ana_Form->close();
    }

    QSocketNotifier *m_notifier;
    QTimer m_steps;
};

} // namespace

void reassert()
{
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signo : kSignals)
        sigaction(signo, &action, nullptr);
}

void install()
{
    if (g_pipe[0] >= 0)
        return;
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        g_pipe[0] = g_pipe[1] = -1;
        return;
    }
    new Terminator(qApp);
    fb::setAttachHook(&reassert);
    reassert();
}

bool requested()
{
    return g_signal.load() != 0;
}

} // namespace termination
