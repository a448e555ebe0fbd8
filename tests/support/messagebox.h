#pragma once
// Answers modal message boxes the code under test opens, and records what they said.

#include <QMessageBox>
#include <QString>

#include <memory>

namespace testsupport {

struct MessageBoxRecord
{
    bool shown = false;  // a box was answered
    QString caption;     // window title
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    bool answered = false; // the requested button existed and was pressed
};

// Answers the next modal box with `button` once it is shown, from the event loop of the box
// itself. Several calls queue up and answer the boxes in order. The record fills in when the
// box is answered; a box that never comes leaves `shown` false after `timeoutMs`.
std::shared_ptr<MessageBoxRecord> answerNextMessageBox(QMessageBox::StandardButton button,
                                                       int timeoutMs = 5000);

} // namespace testsupport
