#include "reports/reportwindow.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>

#include "widgets/editors.h"
#include "widgets/guard.h"

ReportWindow::ReportWindow(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    // The work area's right and bottom edges are inclusive here, as the desktop counts them.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect work = screen->availableGeometry();
        move(work.topLeft());
        setFixedSize(work.width() + 1, work.height() + 1);
    }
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
            close();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
