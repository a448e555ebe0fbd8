#include "reports/reportwindow.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>

#include "widgets/editors.h"
#include "widgets/gridview.h"
#include "widgets/guard.h"

ReportWindow::ReportWindow(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    fitFrameToWorkArea();
    // The window sees every key before the control that has the focus.
    qApp->installEventFilter(this);
}

ReportWindow::~ReportWindow()
{
    qApp->removeEventFilter(this);
}

// The frame, title bar included, covers the work area and one pixel more each way (its right
// and bottom edges are inclusive, as the desktop counts them). Sizing only the inside would
// push the bottom of the window, its horizontal scroll bar and last rows, below the screen
// once a window manager adds its title bar, which it does only after the window is shown.
void ReportWindow::fitFrameToWorkArea()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect work = screen->availableGeometry();
    const QSize frame = frameGeometry().size() - size();
    const QSize inside(work.width() + 1 - frame.width(), work.height() + 1 - frame.height());
    if (size() != inside)
        setFixedSize(inside);
    if (frameGeometry().topLeft() != work.topLeft())
        move(work.topLeft());
}

void ReportWindow::moveEvent(QMoveEvent *event)
{
    QDialog::moveEvent(event);
    // The window manager moves the window when it frames it; a few refits at most, in case it
    // keeps a place of its own.
    if (isVisible() && m_refits < 3) {
        ++m_refits;
        fitFrameToWorkArea();
    }
}

void ReportWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        runGuarded(this, [this] { FormShow(); });
    }
}

void ReportWindow::done(int r)
{
    if (!m_closed) {
        m_closed = true;
        runGuarded(this, [this] { FormClose(); });
    }
    QDialog::done(r);
}

bool ReportWindow::commitTypedText()
{
    auto *editor = qobject_cast<ValueLineEdit *>(focusWidget());
    return !editor || editor->commit();
}

bool ReportWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        auto *widget = qobject_cast<QWidget *>(watched);
        if (widget && widget->window() == this && isVisible()) {
            // Escape in a filter cell cancels that typing; with no edit open it closes the window.
            if (!GridView::cancelEditAt(widget))
                close();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
