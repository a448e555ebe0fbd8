#pragma once
// Acting on the modal windows the code under test opens.

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

namespace testsupport {

// Runs `act` on the modal window an open operation shows; whatever `act` left open is closed
// (which cancels, for the editing windows) so that a test never hangs.
template <class W> bool drive(const std::function<void()> &open, const std::function<void(W *)> &act)
{
    bool ran = false;
    QTimer::singleShot(0, [&] {
        QPointer<W> w = qobject_cast<W *>(QApplication::activeModalWidget());
        if (!w)
            return;
        ran = true;
        act(w);
        if (w)
            w->close();
    });
    open();
    return ran;
}

struct ModalWait
{
    bool ran = false;  // `act` was run
    bool stop = false; // set by the test: a window opened later is not the one waited for
};

std::shared_ptr<ModalWait> whenModalWidget(const QMetaObject &type, std::function<void(QWidget *)> act,
                                           int timeoutMs);

// Runs `act` on the next modal window of class W once it is the active one (a nested window may
// take a moment to come up, the start of the program longer); gives up after `timeoutMs`.
template <class W>
std::shared_ptr<ModalWait> whenModal(std::function<void(W *)> act, int timeoutMs = 5000)
{
    return whenModalWidget(
        W::staticMetaObject, [act = std::move(act)](QWidget *w) { act(static_cast<W *>(w)); }, timeoutMs);
}

} // namespace testsupport
