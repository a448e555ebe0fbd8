/*
 * Answers from a replaceable function when one is set, otherwise from Qt's query of the keyboard.
 */
#include "widgets/base/keyboard.h"

#include <QGuiApplication>

namespace keyboard {

namespace {
std::function<Qt::KeyboardModifiers()> &source()
{
    // Created on first use and shared by the reader and the setter.
    static std::function<Qt::KeyboardModifiers()> s;
    return s;
}
} // namespace

Qt::KeyboardModifiers liveModifiers()
{
    if (source())
        return source()();
    return QGuiApplication::queryKeyboardModifiers();
}

void setLiveModifiersSource(std::function<Qt::KeyboardModifiers()> s)
{
    source() = std::move(s);
}

} // namespace keyboard
