#pragma once
// The one save dialog of every export (.xls, .xlsx, PDF, PNG): it starts in the folder where
// the user last saved that kind of file (the documents folder the first time), speaks Turkish
// throughout, and asks before replacing a file, about the name that will really be written.

#include <QString>

#include <functional>

class QFileInfo;
class QWidget;

namespace savedialog {

struct Request
{
    QString objectName;    // the dialog's name, e.g. "SaveDialog1"
    QString kind;          // the last folder is remembered per kind: "xls", "xlsx", "pdf", ...
    QString filter;        // in the form the file dialog takes: "PDF Belgesi (*.pdf)"
    QString defaultSuffix; // added to a name typed without one
    QString suggestedName; // offered in the name box; may be empty
    // The name that will be written for the chosen one (e.g. its extension replaced);
    // unchanged when not set.
    std::function<QString(const QString &)> writtenName;
};

// The chosen file's name as it will be written; empty when the user cancels. A file of that
// name that exists already is replaced only after the user says so; otherwise the dialog
// comes back to choose another.
QString ask(QWidget *parent, const Request &request);

// What the dialog's file list shows in a column (1 size, 2 kind, 3 date) in the program's own
// words and forms; the system locale's ("Folder", "18 Dec") otherwise show through, as Qt's
// Turkish texts leave the kinds out. Null for a column shown as it is.
QString fileListText(const QFileInfo &info, int column);
// Where the dialog for this kind of file starts.
QString startFolder(const QString &kind);
// The question asked before `path` is replaced: true when answered Yes.
bool confirmReplace(QWidget *parent, const QString &path);

} // namespace savedialog
