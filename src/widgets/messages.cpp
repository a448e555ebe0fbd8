/*
 * Shows the program's message boxes, each of which blocks until it is answered. The public
 * functions differ in caption, icon and buttons and go through show, which picks the owner window
 * and the default button. Questions come back as a bool, true for Yes.
 */
#include "messages.h"

#include <QApplication>
#include <QWidget>

#include "data/errortext.h"

namespace messages {

namespace {

// Without a parent, an open modal window comes before the active window, so the box lies over the
// dialog in use. The result is null when there is neither.
QWidget *ownerOf(QWidget *parent)
{
    if (parent)
        return parent;
    if (QWidget *modal = QApplication::activeModalWidget())
        return modal;
    return QApplication::activeWindow();
}

QMessageBox::StandardButton show(QWidget *parent, const QString &caption, const QString &text,
                                 QMessageBox::Icon icon, QMessageBox::StandardButtons buttons)
{
    QMessageBox box(icon, caption, text, buttons, ownerOf(parent));
    box.setObjectName(QStringLiteral("messageBox"));
    // Enter therefore answers a question with Yes.
    if (buttons & QMessageBox::Yes)
        box.setDefaultButton(QMessageBox::Yes);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

} // namespace

QString programTitle()
{
    return QCoreApplication::applicationName();
}

void uyari(QWidget *parent, const QString &text, QMessageBox::Icon icon)
{
    show(parent, QStringLiteral("Uyarı"), text, icon, QMessageBox::Ok);
}

void bilgi(QWidget *parent, const QString &text)
{
    show(parent, QStringLiteral("Bilgi"), text, QMessageBox::Information, QMessageBox::Ok);
}

bool bilgiSor(QWidget *parent, const QString &text, QMessageBox::Icon icon)
{
    // Escape on a Yes/No box counts as No in Qt, so dismissing the question gives false.
    return show(parent, QStringLiteral("Bilgi"), text, icon, QMessageBox::Yes | QMessageBox::No)
           == QMessageBox::Yes;
}

bool dikkat(QWidget *parent, const QString &text)
{
    return show(parent, QStringLiteral("Dikkat"), text, QMessageBox::Warning,
                QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

bool onay(QWidget *parent, const QString &text)
{
    return show(parent, QStringLiteral("Onay"), text, QMessageBox::Information,
                QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void plain(QWidget *parent, const QString &text)
{
    show(parent, programTitle(), text, QMessageBox::NoIcon, QMessageBox::Ok);
}

void errorBox(QWidget *parent, const QString &message)
{
    // The message passes through forErrorBox first, so the text shown can differ from the one
    // given.
    show(parent, programTitle(), errortext::forErrorBox(message), QMessageBox::Critical,
         QMessageBox::Ok);
}

} // namespace messages
