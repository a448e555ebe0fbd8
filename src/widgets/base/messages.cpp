#include "widgets/base/messages.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QSpacerItem>
#include <QStyle>
#include <QWidget>

#include <algorithm>

#include "data/errortext.h"

namespace messages {

namespace {

QWidget *ownerOf(QWidget *parent)
{
    if (parent)
        return parent;
    if (QWidget *modal = QApplication::activeModalWidget())
        return modal;
    return QApplication::activeWindow();
}

// The width a title bar needs for the caption in a bold title font, the window's icon and
// three buttons.
int titleBarWidth(const QWidget &box, const QString &caption)
{
    QFont title = box.font();
    title.setBold(true);
    const int button = box.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &box) + 8;
    return QFontMetrics(title).horizontalAdvance(caption) * 5 / 4 + 4 * std::max(button, 28) + 32;
}

QMessageBox::StandardButton show(QWidget *parent, const QString &caption, const QString &text,
                                 QMessageBox::Icon icon, QMessageBox::StandardButtons buttons)
{
    QMessageBox box(icon, caption, text, buttons, ownerOf(parent));
    box.setObjectName(QStringLiteral("messageBox"));
    // A window manager shows the caption in the title bar beside its icon and buttons and
    // elides what does not fit ("U…rı" for "Uyarı" over a short text); Qt leaves room for
    // the caption alone. The box's layout keeps room for both.
    if (auto *grid = qobject_cast<QGridLayout *>(box.layout()))
        grid->addItem(new QSpacerItem(titleBarWidth(box, caption), 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
                      grid->rowCount(), 0, 1, grid->columnCount());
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
    show(parent, programTitle(), errortext::forErrorBox(message), QMessageBox::Critical,
         QMessageBox::Ok);
}

} // namespace messages
