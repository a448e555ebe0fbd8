/*
 * Answers message boxes in two ways and compares what they showed. answerNextMessageBox() appends
 * to one static queue, which timed polls serve from the front, one entry per box, filling the
 * record its caller shares. BoxAnswerer instead polls on its own repeating timer and collects
 * texts. boxMismatch() describes how a record differs from expectations, and returns an empty
 * string when nothing does.
 */
#include "messagebox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QTimer>

#include <deque>

namespace testsupport {

namespace {

struct Pending
{
    QMessageBox::StandardButton button;
    std::shared_ptr<MessageBoxRecord> record;
    QDeadlineTimer deadline;
};

std::deque<Pending> &queue()
{
    static std::deque<Pending> q;
    return q;
}

void answerBox(QMessageBox *box, QMessageBox::StandardButton button, MessageBoxRecord &r)
{
    r.caption = box->windowTitle();
    r.text = box->text();
    r.icon = box->icon();
    if (QAbstractButton *b = box->button(button)) {
        r.answered = true;
        b->click();
        return;
    }
    // Closed all the same, so that a test expecting another box fails instead of hanging.
    const bool positive = button == QMessageBox::Ok || button == QMessageBox::Yes
                          || button == QMessageBox::YesToAll || button == QMessageBox::Save
                          || button == QMessageBox::Open || button == QMessageBox::Apply;
    if (positive)
        box->accept();
    else
        box->reject();
}

void poll()
{
    auto &q = queue();
    if (q.empty())
        return;
    Pending &p = q.front();
    QWidget *w = QApplication::activeModalWidget();
    // Only a message box is taken: a file dialog or an editing window waits for its own helper.
    if (auto *box = qobject_cast<QMessageBox *>(w)) {
        // Copied because pop_front() destroys the entry `p` refers to, and popped before the click
        // so that code run by the click finds the next answer in front.
        Pending done = p;
        q.pop_front();
        done.record->shown = true;
        answerBox(box, done.button, *done.record);
    } else if (p.deadline.hasExpired()) {
        q.pop_front();
    }
    // Time runs from queueing, not from reaching the front: an entry that expired while waiting
    // gets its one look without the 10 ms delay.
    if (!q.empty())
        QTimer::singleShot(q.front().deadline.hasExpired() ? 0 : 10, qApp, poll);
}

} // namespace

std::shared_ptr<MessageBoxRecord> answerNextMessageBox(QMessageBox::StandardButton button,
                                                       int timeoutMs)
{
    auto record = std::make_shared<MessageBoxRecord>();
    // Taken before the push makes the queue non-empty; only an entry put into an empty queue
    // starts the polling.
    const bool idle = queue().empty();
    queue().push_back({button, record, QDeadlineTimer(timeoutMs)});
    if (idle)
        QTimer::singleShot(0, qApp, poll);
    return record;
}

} // namespace testsupport

namespace testsupport {

BoxAnswerer::BoxAnswerer() : m_timer(std::make_unique<QTimer>())
{
    // The lambda uses `this`, which is sound because the timer is a member and its destruction
    // ends the connection.
    QObject::connect(m_timer.get(), &QTimer::timeout, [this] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        texts << box->text();
        // Yes/No is answered No, and a box with neither OK nor No, such as Retry/Cancel, is
        // rejected.
        QAbstractButton *answer = box->button(QMessageBox::Ok);
        if (!answer)
            answer = box->button(QMessageBox::No);
        answer ? answer->click() : box->reject();
    });
    m_timer->start(5);
}

BoxAnswerer::~BoxAnswerer() = default;

QString boxMismatch(const MessageBoxRecord &r, const QString &caption, const QString &text,
                    std::optional<QMessageBox::Icon> icon)
{
    if (!r.shown)
        return QStringLiteral("no message box was shown (expected \"%1\")").arg(caption);
    QStringList wrong;
    if (r.caption != caption)
        wrong << QStringLiteral("caption \"%1\", expected \"%2\"").arg(r.caption, caption);
    if (icon && r.icon != *icon)
        wrong << QStringLiteral("icon %1, expected %2").arg(int(r.icon)).arg(int(*icon));
    // A null `text` skips this check, while an empty non-null one demands an empty text.
    if (!text.isNull() && r.text != text)
        wrong << QStringLiteral("text \"%1\", expected \"%2\"").arg(r.text, text);
    return wrong.join(QStringLiteral("; "));
}

} // namespace testsupport
