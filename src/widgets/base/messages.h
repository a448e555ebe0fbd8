#pragma once
// The program's message boxes: its own checks speak through one of four captions, plain
// messages carry the program's title, and every unhandled error goes to the general error box.

#include <QMessageBox>
#include <QString>

class QWidget;

namespace messages {

// The program's title as the task bar shows it.
QString programTitle();

// "Uyarı": a warning, or with QMessageBox::Critical an error the user caused.
void uyari(QWidget *parent, const QString &text, QMessageBox::Icon icon = QMessageBox::Warning);
// "Bilgi": information, OK only.
void bilgi(QWidget *parent, const QString &text);
// The three questions; true when answered Yes.
// "Bilgi", information icon unless another is asked for.
bool bilgiSor(QWidget *parent, const QString &text, QMessageBox::Icon icon = QMessageBox::Information);
bool dikkat(QWidget *parent, const QString &text);   // "Dikkat", warning icon
bool onay(QWidget *parent, const QString &text);     // "Onay", information icon
// A plain message: OK only, captioned with the program's title.
void plain(QWidget *parent, const QString &text);
// The general error box: OK only, error icon, the program's title, the error's own text.
void errorBox(QWidget *parent, const QString &message);

} // namespace messages
