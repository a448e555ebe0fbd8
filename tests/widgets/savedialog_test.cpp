// The save dialog of every export: where it starts, what it remembers, and the question
// before a file is replaced, asked about the name that will really be written.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QTranslator>

#include "data/formats.h"
#include "support/filedialog.h"
#include "support/messagebox.h"
#include "widgets/output/gridexport.h"
#include "widgets/output/savedialog.h"

using testsupport::answerNextFileDialog;
using testsupport::answerNextMessageBox;

namespace {

savedialog::Request xlsRequest()
{
    savedialog::Request r;
    r.objectName = QStringLiteral("SaveDialog1");
    r.kind = QStringLiteral("xls");
    r.filter = QStringLiteral("Microsoft Excel Belgesi (*.xls)");
    r.defaultSuffix = QStringLiteral("xls");
    r.writtenName = gridexport::withXlsExtension;
    return r;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class SaveDialogTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;
    QString m_documents;
    QTemporaryDir m_out;

private slots:
    void initTestCase()
    {
        // A home of the test's own: its documents folder, and the remembered folders under
        // its configuration.
        qputenv("HOME", QFile::encodeName(m_home.path()));
        qunsetenv("XDG_CONFIG_HOME");
        QStandardPaths::setTestModeEnabled(true);
        m_documents = m_home.path() + QStringLiteral("/Documents");
        QVERIFY(QDir().mkpath(m_documents));
    }

    // The documents folder first; then, per kind of file, where the last one was saved.
    void startsInDocumentsThenRemembersPerKind()
    {
        auto first = answerNextFileDialog(QString());
        QCOMPARE(savedialog::ask(nullptr, xlsRequest()), QString());
        QVERIFY(first->shown);
        QCOMPARE(first->directory, m_documents);
        QVERIFY(!first->native);

        const QString folder = m_out.filePath(QStringLiteral("raporlar"));
        QVERIFY(QDir().mkpath(folder));
        answerNextFileDialog(folder + QStringLiteral("/ocak.txt"));
        QCOMPARE(savedialog::ask(nullptr, xlsRequest()), folder + QStringLiteral("/ocak.xls"));

        auto again = answerNextFileDialog(QString());
        savedialog::ask(nullptr, xlsRequest());
        QCOMPARE(again->directory, folder);
        savedialog::Request pdf = xlsRequest();
        pdf.kind = QStringLiteral("pdf");
        auto other = answerNextFileDialog(QString());
        savedialog::ask(nullptr, pdf);
        QCOMPARE(other->directory, m_documents);
        // A remembered folder that is gone: the documents folder again.
        QVERIFY(QDir(folder).removeRecursively());
        auto gone = answerNextFileDialog(QString());
        savedialog::ask(nullptr, xlsRequest());
        QCOMPARE(gone->directory, m_documents);
    }

    // "x.xlsx" chosen in the .xls dialog writes x.xls: the question names that file, and No
    // brings the dialog back with it instead of replacing anything.
    void asksBeforeReplacingTheFileWritten_data()
    {
        QTest::addColumn<QMessageBox::StandardButton>("answer");
        QTest::newRow("Yes replaces") << QMessageBox::Yes;
        QTest::newRow("No asks again") << QMessageBox::No;
    }
    void asksBeforeReplacingTheFileWritten()
    {
        QFETCH(QMessageBox::StandardButton, answer);
        const QString existing = m_out.filePath(QStringLiteral("x.xls"));
        writeFile(existing, "eski");
        answerNextFileDialog(m_out.filePath(QStringLiteral("x.xlsx")));
        auto question = answerNextMessageBox(answer);
        std::shared_ptr<testsupport::FileDialogRecord> second;
        if (answer == QMessageBox::No)
            second = answerNextFileDialog(QString());
        const QString got = savedialog::ask(nullptr, xlsRequest());
        CHECK_BOX(question, QStringLiteral("Dikkat"));
        QVERIFY2(question->text.contains(QStringLiteral("\"") + existing + QStringLiteral("\"")), qPrintable(question->text));
        if (answer == QMessageBox::Yes) {
            QCOMPARE(got, existing);
        } else {
            QVERIFY(second->shown);
            QCOMPARE(second->selectedName, QStringLiteral("x.xls"));
            QCOMPARE(got, QString());
        }
        QCOMPARE(readFile(existing), QByteArray("eski"));
        QVERIFY(QFile::remove(existing));
    }

    void newFileIsNotQuestioned()
    {
        // Any question box is seen as it shows (and answered, so that nothing waits on it).
        struct BoxWatch : QObject
        {
            bool seen = false;
            bool eventFilter(QObject *o, QEvent *e) override
            {
                if (auto *box = qobject_cast<QMessageBox *>(o); box && e->type() == QEvent::Show) {
                    seen = true;
                    QTimer::singleShot(0, box, [box] { box->done(QMessageBox::Yes); });
                }
                return false;
            }
        } watch;
        qApp->installEventFilter(&watch);
        answerNextFileDialog(m_out.filePath(QStringLiteral("yeni.xls")));
        QCOMPARE(savedialog::ask(nullptr, xlsRequest()), m_out.filePath(QStringLiteral("yeni.xls")));
        qApp->removeEventFilter(&watch);
        QVERIFY(!watch.seen);
    }

    // The file list in the program's words and forms, not the system locale's.
    void fileListSpeaksTurkish()
    {
        const QString file = m_out.filePath(QStringLiteral("sefer.xls"));
        writeFile(file, QByteArray(1536, 'x'));
        const QDateTime when(QDate(2026, 12, 18), QTime(14, 5));
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(when, QFileDevice::FileModificationTime));
        f.close();
        const QFileInfo info(file);
        QCOMPARE(savedialog::fileListText(QFileInfo(m_out.path()), 2), QStringLiteral("Klasör"));
        QCOMPARE(savedialog::fileListText(info, 2), QStringLiteral("xls Dosyası"));
        QCOMPARE(savedialog::fileListText(info, 3), QStringLiteral("18.12.2026 14:05"));
        QCOMPARE(savedialog::fileListText(info, 1), QStringLiteral("1,50 KiB"));
        QVERIFY(savedialog::fileListText(info, 0).isNull());
    }
};

QTEST_MAIN(SaveDialogTest)
#include "savedialog_test.moc"
