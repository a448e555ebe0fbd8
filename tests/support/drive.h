#pragma once
// Runs `act` on the modal window an open operation shows; whatever `act` left open is closed
// (which cancels, for the editing windows) so that a test never hangs.

#include <QApplication>
#include <QPointer>
#include <QTimer>

#include <functional>

namespace testsupport {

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

} // namespace testsupport
