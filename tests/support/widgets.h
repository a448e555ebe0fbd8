#pragma once
// Finding a window's controls by their object names. A name that is missing ends the run with
// the name and the window in the message: every later step would act on nothing.

#include <QAbstractButton>
#include <QWidget>

namespace testsupport {

QWidget *requireChild(const QWidget *window, const char *name, const QMetaObject &type);

template <class T = QWidget> T *child(const QWidget *window, const char *name)
{
    return static_cast<T *>(requireChild(window, name, T::staticMetaObject));
}

// Clicks the button named `button` in `window`.
void click(const QWidget *window, const char *button);

} // namespace testsupport
