#pragma once
// "Caps Lock açık" at an editor, tooltip-style, while the lock is on and one of the watched
// editors has the focus: user names and passwords are compared exactly, and the main window
// leaves the lock on after the program ends, so a second login would otherwise fail with
// nothing saying why. The hint is a small window of its own over its owner: the owner's layout
// and texts stay as they are.

#include <QLabel>
#include <QList>
#include <QPointer>

#include <functional>

class CapsLockHint : public QLabel
{
    Q_OBJECT
public:
    // The hint belongs to `owner` (a window) and watches `editors`, children of it.
    CapsLockHint(QWidget *owner, const QList<QWidget *> &editors);

    static QString hintText(); // "Caps Lock açık"
    // Where the lock's state comes from (the keyboard's, by default).
    void setLockSource(std::function<bool()> lockOn);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();

    QPointer<QWidget> m_owner;
    QList<QPointer<QWidget>> m_editors;
    std::function<bool()> m_lockOn;
};
