#pragma once
// Every event handler runs inside this guard: an exception must never cross Qt's event loop,
// and an error stops only the action at hand, shown in the general error box while the
// window stays as it was.

#include <QPointer>
#include <QString>
#include <QWidget>

#include <exception>
#include <type_traits>
#include <utility>

#include "data/fb.h"
#include "widgets/base/messages.h"

// Said under the server's own text when the link to the server was lost.
inline QString linkLostNote()
{
    return QStringLiteral("Sunucu ile bağlantı koptu: kaydedilmemiş değişiklikler saklanmadı. "
                          "Bir sonraki işlemde sunucuya yeniden bağlanılır; açık penceredeki "
                          "değişiklikleri iptal edip yeniden girin.");
}

template <class F> void runGuarded(QWidget *window, F &&handler)
{
    try {
        // A link lost since the last action is made again before this one.
        fb::relinkLostConnections();
        std::forward<F>(handler)();
    } catch (const fb::Error &e) {
        messages::errorBox(window, fb::isLinkLost(e) ? e.message() + QLatin1Char('\n') + linkLostNote() : e.message());
    } catch (const std::exception &e) {
        messages::errorBox(window, fb::messageOf(e));
    }
}

// Calls the handler with the arguments when it takes them, else without. A template of its
// own so that the branch not taken is never compiled (clang checks it in a nested lambda).
template <class F, class... A> void callWithArgsIfTaken(const F &handler, A &&...args)
{
    if constexpr (std::is_invocable_v<const F &, A...>)
        handler(std::forward<A>(args)...);
    else
        handler();
}

// A functor for connect(): the handler gets the signal's arguments when it takes them.
template <class F> auto guarded(QWidget *window, F handler)
{
    return [window = QPointer<QWidget>(window), handler = std::move(handler)](auto &&...args) {
        runGuarded(window.data(), [&] { callWithArgsIfTaken(handler, std::forward<decltype(args)>(args)...); });
    };
}
