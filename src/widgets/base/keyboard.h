#pragma once
// The modifier keys held down at this moment, read from the keyboard itself rather than from
// the last input event, so that a key held while a window opens or closes counts. Tests put a
// fixed answer in its place.

#include <Qt>

#include <functional>

namespace keyboard {

Qt::KeyboardModifiers liveModifiers();
// An empty function restores the keyboard's own answer.
void setLiveModifiersSource(std::function<Qt::KeyboardModifiers()> source);

} // namespace keyboard
