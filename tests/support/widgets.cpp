/*
 * Looks up a control by object name and type, and ends the run through qFatal when there is none,
 * so callers use the result without a null check.
 */
#include "widgets.h"

#include <QtGlobal>

namespace testsupport {

QWidget *requireChild(const QWidget *window, const char *name, const QMetaObject &type)
{
    if (!window)
        qFatal("no window to look for %s \"%s\" in", type.className(), name);
    // Several widgets may share a name: those of another class are passed over, and the cast check
    // here is what makes the static_cast in child() valid.
    for (QWidget *w : window->findChildren<QWidget *>(QLatin1String(name))) {
        if (type.cast(w))
            return w;
    }
    const QObject *other = window->findChild<QObject *>(QLatin1String(name));
    qFatal("no %s \"%s\" in %s \"%s\"%s", type.className(), name, window->metaObject()->className(),
           qPrintable(window->objectName()),
           other ? qPrintable(QStringLiteral(" (there is a %1 of that name)")
                                  .arg(QLatin1String(other->metaObject()->className())))
                 : "");
    return nullptr;
}

void click(const QWidget *window, const char *button)
{
    child<QAbstractButton>(window, button)->click();
}

} // namespace testsupport
