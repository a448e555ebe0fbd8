#pragma once

#include <QString>

namespace errortext {

// The text the general error box shows for an error message: the message itself, ending
// with a full stop unless its last character sorts at or before '.'.
QString forErrorBox(const QString &message);

} // namespace errortext
