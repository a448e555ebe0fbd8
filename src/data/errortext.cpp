/*
 * Cuts trailing white space before looking at the last character: "Hata " becomes "Hata.", and
 * blank text becomes empty.
 */
#include "data/errortext.h"

namespace errortext {

QString forErrorBox(const QString &message)
{
    qsizetype end = message.size();
    while (end > 0 && message.at(end - 1).isSpace())
        --end;
    QString text = message.left(end);
    if (!text.isEmpty() && text.back().unicode() > u'.')
        text += QLatin1Char('.');
    return text;
}

} // namespace errortext
