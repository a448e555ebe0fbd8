#include "messagebox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QLabel>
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

// Message boxes of our own toolkit may be plain dialogs: they are answered by the button
// whose text a standard box would use for `button`, or accepted / rejected.
void answerDialog(QDialog *dialog, QMessageBox::StandardButton button, MessageBoxRecord &r)
{
    r.caption = dialog->windowTitle();
    QStringList texts;
    for (QLabel *label : dialog->findChildren<QLabel *>()) {
        if (!label->text().isEmpty() && label->pixmap().isNull())
            texts << label->text();
    }
    r.text = texts.join(QLatin1Char('\n'));
    if (auto *box = qobject_cast<QMessageBox *>(dialog)) {
        r.text = box->text();
        r.icon = box->icon();
        if (QAbstractButton *b = box->button(button)) {
            r.answered = true;
            b->click();
            return;
        }
    }
    const bool positive = button == QMessageBox::Ok || button == QMessageBox::Yes
                          || button == QMessageBox::YesToAll || button == QMessageBox::Save
                          || button == QMessageBox::Open || button == QMessageBox::Apply;
    if (positive)
        dialog->accept();
    else
        dialog->reject();
}

void poll()
{
    auto &q = queue();
    if (q.empty())
        return;
    Pending &p = q.front();
    QWidget *w = QApplication::activeModalWidget();
    if (w) {
        if (auto *dialog = qobject_cast<QDialog *>(w)) {
            Pending done = p;
            q.pop_front();
            done.record->shown = true;
            answerDialog(dialog, done.button, *done.record);
        }
    } else if (p.deadline.hasExpired()) {
        q.pop_front();
    }
    if (!q.empty())
        QTimer::singleShot(q.front().deadline.hasExpired() ? 0 : 10, qApp, poll);
}

} // namespace

std::shared_ptr<MessageBoxRecord> answerNextMessageBox(QMessageBox::StandardButton button,
                                                       int timeoutMs)
{
    auto record = std::make_shared<MessageBoxRecord>();
    const bool idle = queue().empty();
    queue().push_back({button, record, QDeadlineTimer(timeoutMs)});
    if (idle)
        QTimer::singleShot(0, qApp, poll);
    return record;
}

} // namespace testsupport
