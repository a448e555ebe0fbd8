/*
 * Polls from zero-delay and 10 ms timers for an active modal widget of a given type and hands it
 * to a callback once, sharing a small state object with the caller.
 */
#include "drive.h"

#include <QDeadlineTimer>

namespace testsupport {

namespace {

struct Waiting
{
    const QMetaObject *type;
    std::function<void(QWidget *)> act;
    QDeadlineTimer deadline;
    std::shared_ptr<ModalWait> state;
};

void poll(const std::shared_ptr<Waiting> &w)
{
    if (w->state->stop)
        return;
    if (QWidget *modal = QApplication::activeModalWidget(); modal && w->type->cast(modal)) {
        w->state->ran = true;
        w->act(modal);
        return;
    }
    // Tested only after looking for the window, so even a timeout of 0 gets one look.
    if (!w->deadline.hasExpired())
        QTimer::singleShot(10, qApp, [w] { poll(w); });
}

} // namespace

std::shared_ptr<ModalWait> whenModalWidget(const QMetaObject &type, std::function<void(QWidget *)> act,
                                           int timeoutMs)
{
    auto w = std::make_shared<Waiting>(
        Waiting{&type, std::move(act), QDeadlineTimer(timeoutMs), std::make_shared<ModalWait>()});
    QTimer::singleShot(0, qApp, [w] { poll(w); });
    return w->state;
}

} // namespace testsupport
