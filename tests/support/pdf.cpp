/*
 * Runs the external pdftotext and returns its standard output, whole or cut into pages at the form
 * feeds.
 */
#include "pdf.h"

#include <QProcess>

namespace testsupport {

QString pdfText(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        qWarning("pdftotext %s: %s %s", qPrintable(path), qPrintable(p.errorString()),
                 p.readAllStandardError().constData());
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

QStringList pdfPages(const QString &path)
{
    const QString text = pdfText(path);
    if (text.isEmpty())
        return {};
    // pdftotext ends each page with a form feed, so "A\fB\f" splits into "A", "B" and an empty
    // tail, which is dropped below.
    QStringList pages = text.split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

} // namespace testsupport
