/*
 * Shows a small label under the focused editor while Caps Lock is on. Event filters on the owner
 * and its editors notice focus, activation, movement and the lock key, and each time refresh()
 * decides anew whether to show the label and where.
 */
#include "app/capslockhint.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QToolTip>

#include "app/capslock.h"

CapsLockHint::CapsLockHint(QWidget *owner, const QList<QWidget *> &editors)
    : QLabel(owner, Qt::ToolTip | Qt::BypassGraphicsProxyWidget), m_owner(owner), m_lockOn(capslock::isOn)
{
    setObjectName(QStringLiteral("capsLockHint"));
    setText(hintText());
    // Showing the label must not activate it: the owner would stop being the active window, and
    // refresh() would hide the label again.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setForegroundRole(QPalette::ToolTipText);
    setBackgroundRole(QPalette::ToolTipBase);
    setPalette(QToolTip::palette());
    setFont(QToolTip::font());
    setAutoFillBackground(true);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setMargin(3);
    setTextFormat(Qt::PlainText);
    // Comes after the text, font, frame and margin, which all decide the size.
    adjustSize();

    owner->installEventFilter(this);
    for (QWidget *e : editors) {
        m_editors << e;
        e->installEventFilter(this);
    }
}

QString CapsLockHint::hintText()
{
    return QStringLiteral("Caps Lock açık");
}

// The function must be callable, since refresh() calls it without a test. The label is brought up
// to date at once.
void CapsLockHint::setLockSource(std::function<bool()> lockOn)
{
    m_lockOn = std::move(lockOn);
    refresh();
}

bool CapsLockHint::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::FocusIn:
    case QEvent::FocusOut:
    case QEvent::Hide:
    case QEvent::Move:
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
        refresh();
        break;
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        // The lock changes with its key; other keys leave it as it was.
        if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_CapsLock)
            refresh();
        break;
    default:
        break;
    }
    // The event is only observed, so the watched widget still gets it.
    return QLabel::eventFilter(watched, event);
}

void CapsLockHint::refresh()
{
    QWidget *editor = nullptr;
    for (const QPointer<QWidget> &e : m_editors)
        if (e && e->hasFocus())
            editor = e;
    // The lock is asked last because the default source opens an X connection at each call;
    // without a focused editor in an active window it is not needed.
    if (!editor || !m_owner || !m_owner->isVisible() || !m_owner->isActiveWindow() || !m_lockOn()) {
        hide();
        return;
    }
    // Under the editor's left edge, where a tooltip of the editor would stand.
    move(editor->mapToGlobal(QPoint(0, editor->height() + 2)));
    show();
    raise();
}
