/*
 * Sizes and places windows against the available area of their screen. A Fit object, owned by the
 * window, fits it once on construction, then watches its events and fits again when the frame
 * margins differ from those last used.
 */
#include "widgets/base/workarea.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMargins>
#include <QObject>
#include <QScreen>
#include <QWidget>

namespace workarea {

namespace {

QMargins frameMargins(const QWidget *w)
{
    const QRect frame = w->frameGeometry(), inside = w->geometry();
    return QMargins(inside.left() - frame.left(), inside.top() - frame.top(), frame.right() - inside.right(),
                    frame.bottom() - inside.bottom());
}

// Lives as a child of the window it fits; refits when the frame around the window changes.
class Fit : public QObject
{
public:
    Fit(QWidget *window, Sizing sizing) : QObject(window), m_window(window), m_sizing(sizing)
    {
        setObjectName(QStringLiteral("workAreaFit"));
        window->installEventFilter(this);
        fit();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window
            && (event->type() == QEvent::Move || event->type() == QEvent::Resize || event->type() == QEvent::Show)
            && m_window->isVisible() && frameMargins(m_window) != m_fittedMargins)
            fit();
        return false;
    }

private:
    void fit()
    {
        const QScreen *screen = m_window->screen() ? m_window->screen() : QGuiApplication::primaryScreen();
        if (!screen)
            return;
        const QRect work = screen->availableGeometry();
        // Recorded before resizing and moving, because both send events back through
        // eventFilter(); with equal margins there, fit() is not entered again.
        m_fittedMargins = frameMargins(m_window);
        // With a work area 1920 wide and side borders of 8 each, the inside becomes 1920 + 1 - 16
        // = 1905.
        const QSize inside(work.width() + 1 - m_fittedMargins.left() - m_fittedMargins.right(),
                           work.height() + 1 - m_fittedMargins.top() - m_fittedMargins.bottom());
        if (m_sizing == Sizing::Fixed)
            m_window->setFixedSize(inside);
        else
            m_window->resize(inside);
        // move() places the frame, not the inside.
        m_window->move(work.topLeft());
    }

    QWidget *m_window;
    Sizing m_sizing;
    QMargins m_fittedMargins;
};

} // namespace

void fitFrame(QWidget *window, Sizing sizing)
{
    new Fit(window, sizing);
}

// Uses the window's present size, so it must have its final size before the call.
void centre(QWidget *window)
{
    const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (screen)
        window->move(screen->availableGeometry().center() - window->rect().center());
}

} // namespace workarea
