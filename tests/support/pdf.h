#pragma once
// A PDF's text as `pdftotext -layout` reads it.

#include <QString>
#include <QStringList>

namespace testsupport {

// The whole text; empty (with a warning saying why) when pdftotext could not read the file.
QString pdfText(const QString &path);
// The same, one string per page.
QStringList pdfPages(const QString &path);

} // namespace testsupport
