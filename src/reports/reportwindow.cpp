/*
 * Gives report windows their opening and closing steps and their keyboard handling. The first show
 * event runs FormShow and the first done runs FormClose; close() on a visible window arrives at
 * done through QDialog. The key filter sits on the application, so it sees events for other
 * windows as well and must pick out its own.
 */
#include "reports/reportwindow.h"

#include <QApplication>
#include <QKeyEvent>

#include "widgets/editors/editors.h"
#include "widgets/grid/gridview.h"
#include "widgets/base/guard.h"
#include "widgets/base/workarea.h"

ReportWindow::ReportWindow(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    workarea::fitFrame(this, workarea::Sizing::Fixed);
    // The window sees every key before the control that has the focus.
    qApp->installEventFilter(this);
}

ReportWindow::~ReportWindow()
{
    qApp->removeEventFilter(this);
}

void ReportWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_shown) {
        // Set before the call, so a show event arriving while FormShow runs does not start it
        // twice.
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
        // Qt also passes the key through the QWindow, which this cast drops; the window test below
        // drops keys meant for a chart or message box on top.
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
