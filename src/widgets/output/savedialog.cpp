/*
 * Asks for the name an export will write to. ask() opens a dialog in the folder stored for the
 * request's kind, passes the choice through writtenName and returns once that file is new or its
 * replacement is confirmed; a refusal opens the dialog again. The folder is stored on that
 * success, in an ini file that startFolder reads next time. While the dialog is open, a delegate
 * replaces texts in its file list with those of fileListText.
 */
#include "widgets/output/savedialog.h"

#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QSettings>
#include <QStandardPaths>
#include <QStyledItemDelegate>
#include <QTreeView>

#include "data/formats.h"
#include "widgets/base/messages.h"

namespace savedialog {

namespace {

// Per user, not per installation: the folders are the user's own.
QSettings folders()
{
    // QSettings cannot be copied, so it has to be built in the return statement itself.
    return QSettings(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                         + QStringLiteral("/kalvora/folders.ini"),
                     QSettings::IniFormat);
}

QString documentsFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return !documents.isEmpty() && QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

// The dialog's file list in the program's words and forms.
class TurkishFileList : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        // The base class fills in the text first; called later, it would overwrite the one set
        // below.
        QStyledItemDelegate::initStyleOption(option, index);
        if (const auto *model = qobject_cast<const QFileSystemModel *>(index.model())) {
            const QString text = fileListText(model->fileInfo(index), index.column());
            // Null means that Qt's own text stays, as for the name column or the size of a folder.
            if (!text.isNull())
                option->text = text;
        }
    }
};

void rememberFolder(const QString &kind, const QString &path)
{
    QSettings s = folders();
    s.setValue(QStringLiteral("SaveFolders/") + kind, QFileInfo(path).absolutePath());
}

} // namespace

QString fileListText(const QFileInfo &info, int column)
{
    switch (column) {
    case 1:
        return info.isFile() ? formats::locale().formattedDataSize(info.size()) : QString();
    case 2:
        if (info.isDir())
            return QStringLiteral("Klasör");
        // "liste.pdf" shows as "pdf Dosyası", and a name without a suffix as plain "Dosya".
        return info.suffix().isEmpty() ? QStringLiteral("Dosya") : info.suffix() + QStringLiteral(" Dosyası");
    case 3:
        return formats::date(info.lastModified().date()) + QLatin1Char(' ')
               + formats::time(info.lastModified().time(), false);
    default:
        return QString();
    }
}

QString startFolder(const QString &kind)
{
    const QString last = folders().value(QStringLiteral("SaveFolders/") + kind).toString();
    // A stored folder may have been deleted or be on a drive that is gone, so it is checked before
    // use.
    return !last.isEmpty() && QFileInfo(last).isDir() ? last : documentsFolder();
}

bool confirmReplace(QWidget *parent, const QString &path)
{
    return messages::dikkat(parent, QStringLiteral("\"%1\" dosyası zaten var.\nDeğiştirmek istiyor musunuz?")
                                        .arg(QDir::toNativeSeparators(path)));
}

QString ask(QWidget *parent, const Request &r)
{
    QString folder = startFolder(r.kind);
    QString name = r.suggestedName;
    for (;;) {
        QFileDialog dialog(parent);
        dialog.setObjectName(r.objectName);
        // Qt's own dialog, translated with the program; a desktop's dialog may speak another
        // language and would ask about the name typed rather than the one written.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        // Qt would ask about the name typed, such as "liste.csv", when "liste.xls" is what gets
        // written; confirmReplace asks about the latter.
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(r.defaultSuffix);
        dialog.setNameFilter(r.filter);
        dialog.setDirectory(folder);
        // Looks up the detail list by the object name Qt gives it; if there is none, the dialog
        // works on with Qt's texts. The list is the delegate's parent because setItemDelegate does
        // not take ownership.
        if (auto *list = dialog.findChild<QTreeView *>(QStringLiteral("treeView")))
            list->setItemDelegate(new TurkishFileList(list));
        if (!name.isEmpty())
            dialog.selectFile(name);
        // Cancelling returns an empty name and leaves the stored folder as it was.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return {};
        const QString chosen = dialog.selectedFiles().constFirst();
        const QString written = r.writtenName ? r.writtenName(chosen) : chosen;
        // The question comes up just for a file that exists, and a new name is accepted at once.
        if (!QFileInfo::exists(written) || confirmReplace(parent, written)) {
            rememberFolder(r.kind, written);
            return written;
        }
        // Not to be replaced: the dialog again, where it was, with the name it would write.
        folder = QFileInfo(written).absolutePath();
        name = QFileInfo(written).fileName();
    }
}

} // namespace savedialog
