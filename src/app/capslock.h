#pragma once
// Caps Lock on at start: where the platform lets a program change the keyboard's lock state
// (X11, through a synthetic key press), the lock is switched on if it is off; elsewhere the
// step is skipped. The lock stays on after the program ends.

namespace capslock {
// True when the lock is on after the call; false where the state cannot be read or changed.
bool switchOn();
// The lock's state where it can be read; false elsewhere.
bool isOn();
} // namespace capslock
