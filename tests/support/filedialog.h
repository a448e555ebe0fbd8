#pragma once
// Answers the next modal file dialog the code under test opens, and records how it was set up.

#include <QString>
#include <QStringList>

#include <memory>

namespace testsupport {

struct FileDialogRecord
{
    bool shown = false;
    QStringList nameFilters;
    QString defaultSuffix;
    bool confirmsOverwrite = true;
    bool native = true;  // the desktop's dialog rather than Qt's own
    QString directory;   // where it started
    QString selectedName; // the name offered in its name box
};

// Chooses `path` in the next file dialog (an empty path cancels it). A dialog that never
// comes leaves `shown` false after `timeoutMs`.
std::shared_ptr<FileDialogRecord> answerNextFileDialog(const QString &path, int timeoutMs = 5000);

} // namespace testsupport
