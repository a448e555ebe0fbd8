#pragma once
// Answers modal message boxes the code under test opens, and records what they said.

#include <QMessageBox>
#include <QString>
#include <QStringList>

class QTimer;

#include <memory>
#include <optional>

namespace testsupport {

struct MessageBoxRecord
{
    bool shown = false;  // a box was answered
    QString caption;     // window title
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    bool answered = false; // the requested button existed and was pressed
};

// Answers the next modal message box (other modal windows are left alone) with `button` once it is shown, from the event loop of the box
// itself. Several calls queue up and answer the boxes in order. The record fills in when the
// box is answered; a box that never comes leaves `shown` false after `timeoutMs`.
std::shared_ptr<MessageBoxRecord> answerNextMessageBox(QMessageBox::StandardButton button,
                                                       int timeoutMs = 5000);

// Answers every message box that opens while it lives (OK, else No, else closes it), and keeps
// their texts in order.
class BoxAnswerer
{
public:
    BoxAnswerer();
    ~BoxAnswerer();
    BoxAnswerer(const BoxAnswerer &) = delete;
    BoxAnswerer &operator=(const BoxAnswerer &) = delete;

    QStringList texts;

private:
    std::unique_ptr<QTimer> m_timer;
};

// What differs between the answered box and the one expected (empty when none does); a null
// `text` or no `icon` leaves that part unchecked. Used through CHECK_BOX.
QString boxMismatch(const MessageBoxRecord &r, const QString &caption, const QString &text = QString(),
                    std::optional<QMessageBox::Icon> icon = std::nullopt);

} // namespace testsupport

// Checks the box `record` answered: shown, with this caption, and the text and icon if given.
#define CHECK_BOX(record, ...)                                                                    \
    do {                                                                                          \
        const QString boxMismatch_ = testsupport::boxMismatch(*(record), __VA_ARGS__);             \
        QVERIFY2(boxMismatch_.isEmpty(), qPrintable(boxMismatch_));                               \
    } while (false)
