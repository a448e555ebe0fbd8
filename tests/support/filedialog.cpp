/*
 * Polls by timer until a modal QFileDialog is active, copies its setup into a shared record, then
 * accepts or cancels it. The caller holds the record from the start, with defaults until a dialog
 * is found.
 */
#include "filedialog.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>

namespace testsupport {

namespace {

struct Pending
{
    std::shared_ptr<FileDialogRecord> record;
    QString path;
    QDeadlineTimer deadline;
};

void poll(const std::shared_ptr<Pending> &p)
{
    auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
    if (!dialog) {
        if (!p->deadline.hasExpired())
            QTimer::singleShot(10, qApp, [p] { poll(p); });
        return;
    }
    // Everything is read before answering, since selectFile() below can change the directory and
    // the offered name.
    FileDialogRecord &r = *p->record;
    r.shown = true;
    r.nameFilters = dialog->nameFilters();
    r.defaultSuffix = dialog->defaultSuffix();
    r.confirmsOverwrite = !dialog->testOption(QFileDialog::DontConfirmOverwrite);
    r.native = !dialog->testOption(QFileDialog::DontUseNativeDialog);
    r.directory = dialog->directory().absolutePath();
    if (auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
        r.selectedName = name->text();
    if (p->path.isEmpty()) {
        dialog->reject();
    } else {
        dialog->selectFile(p->path);
        // QFileDialog::accept() is protected, so it is invoked by name as a slot.
        QMetaObject::invokeMethod(dialog, "accept");
    }
}

} // namespace

std::shared_ptr<FileDialogRecord> answerNextFileDialog(const QString &path, int timeoutMs)
{
    auto p = std::make_shared<Pending>(Pending{std::make_shared<FileDialogRecord>(), path, QDeadlineTimer(timeoutMs)});
    QTimer::singleShot(0, qApp, [p] { poll(p); });
    return p->record;
}

} // namespace testsupport
