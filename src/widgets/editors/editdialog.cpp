#include "widgets/editors/editdialog.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QShortcut>

#include <utility>

#include "data/fieldlink.h"
#include "widgets/editors/editors.h"
#include "widgets/base/messages.h"
#include "widgets/base/guard.h"

namespace {

bool insideItemView(const QWidget *w)
{
    for (; w; w = w->parentWidget())
        if (qobject_cast<const QAbstractItemView *>(w))
            return true;
    return false;
}

// Widgets that keep typed text in an editor of their own, as a grid keeps it in its open cell
// editor, offer two invokables: bool commitOpenEditor() and void discardOpenEditor().
QList<QWidget *> typedTextHolders(const QWidget *window)
{
    QList<QWidget *> holders;
    for (QWidget *w : window->findChildren<QWidget *>())
        if (w->metaObject()->indexOfMethod("commitOpenEditor()") >= 0)
            holders << w;
    return holders;
}

} // namespace

EditDialog::EditDialog(UnitOfWork work, QWidget *parent, Qt::WindowFlags flags)
    : QDialog(parent, flags), m_work(std::move(work))
{
}

EditDialog::~EditDialog()
{
    setEnterAsTab(false);
    // Grids react to focus changes: an open cell editor goes while its grid is still whole.
    dropTypedText();
}

bool EditDialog::takeTypedText()
{
    for (QWidget *holder : typedTextHolders(this)) {
        bool taken = true;
        QMetaObject::invokeMethod(holder, "commitOpenEditor", Qt::DirectConnection,
                                  Q_RETURN_ARG(bool, taken));
        if (!taken)
            return false;
    }
    auto *editor = qobject_cast<ValueLineEdit *>(focusWidget());
    if (editor && !insideItemView(editor) && !editor->commit())
        return false;
    // Refused text that the focus has left since (a button that takes the focus was clicked
    // as the message came) still stands in the way: its editor says so again and takes the
    // focus back.
    for (ValueLineEdit *refused : findChildren<ValueLineEdit *>())
        if (refused != editor && refused->holdsRefusedText() && !insideItemView(refused))
            return refused->commit();
    return true;
}

void EditDialog::dropTypedText()
{
    for (QWidget *holder : typedTextHolders(this))
        QMetaObject::invokeMethod(holder, "discardOpenEditor", Qt::DirectConnection);
    for (ValueLineEdit *refused : findChildren<ValueLineEdit *>())
        if (refused->holdsRefusedText())
            refused->revert();
}

bool EditDialog::save(UnitOfWork::Reread how)
{
    if (!takeTypedText())
        return false;
    try {
        m_work.save(how);
    } catch (const RereadFailed &e) {
        // Stored all the same: the window goes on as after a save.
        messages::errorBox(this, e.message());
    }
    return true;
}

void EditDialog::cancel(UnitOfWork::Reread how)
{
    dropTypedText();
    m_work.cancel(how);
}

void EditDialog::leave(int result)
{
    m_leaving = true;
    done(result);
}

void EditDialog::closeRequested()
{
    cancel();
    leave(QDialog::Rejected);
}

void EditDialog::done(int result)
{
    if (!m_leaving) {
        runGuarded(this, [this] { closeRequested(); });
        return;
    }
    if (!m_closed) {
        m_closed = true;
        runGuarded(this, [this] { closing(); });
        unbindEditors();
    }
    QDialog::done(result);
}

// The work has ended: text still in an editor, taken when the editor loses the focus as the
// window goes, must not reach the row any more, nor be refused with a box after a cancel.
void EditDialog::unbindEditors()
{
    dropTypedText();
    qDeleteAll(findChildren<FieldLink *>());
    for (ValueLineEdit *editor : findChildren<ValueLineEdit *>())
        editor->setReportsErrors(false);
}

// The window manager's close box (shown by some even where the window asks for none): one of
// the window's ways out, or nothing; should that fail, the window stays open with the error shown.
void EditDialog::closeEvent(QCloseEvent *event)
{
    if (!m_closed)
        runGuarded(this, [this] { closeRequested(); });
    if (!m_closed) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void EditDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void EditDialog::setEnterAsTab(bool on)
{
    if (on == m_enterAsTab)
        return;
    m_enterAsTab = on;
    // Whichever control has the focus, Enter must reach the window first.
    if (on)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

bool EditDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (m_enterAsTab && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        auto *widget = qobject_cast<QWidget *>(watched);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && widget &&
            widget->window() == this &&
            !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            // Tab itself rather than a focus move: a grid's cell editor takes Tab to the next cell.
            QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
            QCoreApplication::sendEvent(widget, &tab);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void EditDialog::addSaveShortcut(QAbstractButton *button)
{
    addButtonShortcut(button, QKeySequence(Qt::CTRL | Qt::Key_S));
}

void EditDialog::addButtonShortcut(QAbstractButton *button, const QKeySequence &key)
{
    auto *shortcut = new QShortcut(key, this);
    connect(shortcut, &QShortcut::activated, button, &QAbstractButton::click);
    button->setToolTip(
        QStringLiteral("%1 (%2)").arg(button->text(), key.toString(QKeySequence::NativeText)));
}
