// The import window on a fresh installation, opened from the trip list and worked by keys as a
// clerk would; what it stored is read back through a second connection.

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>
#include <QWindow>

#include <tuple>

#include "data/datamodules.h"
#include "data/queryrecord.h"
#include "support/drive.h"
#include "support/messagebox.h"
#include "support/program.h"
#include "support/widgets.h"
#include "trips/seferaktar.h"
#include "trips/seferler.h"

using testsupport::answerNextMessageBox;
using testsupport::child;

namespace {

void key(Qt::Key code, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget *w = QApplication::focusWidget();
    QVERIFY(w);
    QTest::keyClick(w, code, modifiers);
}

// Tabs to the named control as a clerk would, then presses it with the space bar.
void pressByKeys(QWidget *window, const char *name)
{
    QWidget *target = child<QWidget>(window, name);
    for (int i = 0; i < 60 && QApplication::focusWidget() != target; ++i)
        key(Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), target);
    key(Qt::Key_Space);
}

} // namespace

class TestSeferAktar : public QObject
{
    Q_OBJECT

    testsupport::ProgramFixture m_program;
    QTemporaryDir m_dir;

    int count(const QString &sql) { return m_program.count(sql); }

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY2(m_program.start(), qPrintable(m_program.errorString()));
        m_program.execute(QStringLiteral("insert into semt values (gen_id(gen_semt_id, 1), 'Kadıköy')"));
    }

    void cleanupTestCase() { m_program.stop(); }

    // Ctrl+I in the trip list opens the window; the file is read on Enter, the columns are
    // matched by their headers, "Denetle" lists the value no lookup table holds and refuses
    // the import until the clerk has it added, "Aktar" stores, and the list then shows the
    // imported days.
    void importByKeyboard()
    {
        const QString path = m_dir.filePath(QStringLiteral("plent.csv"));
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("TARİH;SAAT;İrsaliye No;Semt;Miktar\r\n"
                    "03.11.2026;08:10;P-1;Kadıköy;12,5\r\n"
                    "04.11.2026;09:20;P-2;Moda;8\r\n"
                    "04.11.2026;09:40;P-2;Moda;8\r\n");
        }
        bool imported = false;
        QVERIFY(testsupport::drive<TFrm_Seferler>(openSeferler, [&](TFrm_Seferler *list) {
            QApplication::setActiveWindow(list);
            QVERIFY(QTest::qWaitForWindowActive(list));
            auto wait = testsupport::whenModal<TFrm_SeferAktar>([&](TFrm_SeferAktar *w) {
                // A failed check returns early: the window must not stay open behind it.
                const auto closeLeftOpen = qScopeGuard([w = QPointer<TFrm_SeferAktar>(w)] {
                    if (w)
                        w->close();
                });
                // As a window manager does: the new window gets the keys, shortcuts included.
                w->windowHandle()->requestActivate();
                QVERIFY(QTest::qWaitForWindowActive(w->windowHandle()));
                QApplication::setActiveWindow(w);
                QCOMPARE(w->windowTitle(), QStringLiteral("Dosyadan Sefer Aktar"));
                auto *file = child<QLineEdit>(w, "ed_dosya");
                QCOMPARE(QApplication::focusWidget(), file);
                QTest::keyClicks(file, path);
                key(Qt::Key_Return);
                QCOMPARE(child<QComboBox>(w, "cb_tur")->currentText(), QStringLiteral("CSV (metin)"));
                QCOMPARE(child<QComboBox>(w, "cb_ayirici")->currentData().toChar(), QChar(u';'));
                const std::pair<const char *, int> guessed[] = {
                    {"cb_TARIH", 0}, {"cb_SAAT", 1}, {"cb_EVRAKNO", 2}, {"cb_SEMT", 3}, {"cb_TONAJ", 4}, {"cb_PLAKA", -1}};
                for (const auto &[box, column] : guessed)
                    QCOMPARE(child<QComboBox>(w, box)->currentData().toInt(), column);

                auto *aktar = child<QPushButton>(w, "btn_aktar");
                QVERIFY(!aktar->isEnabled());
                pressByKeys(w, "btn_denetle");
                auto *problems = child<QTreeWidget>(w, "tree_sorunlar");
                QCOMPARE(problems->topLevelItemCount(), 2);
                QCOMPARE(problems->topLevelItem(0)->text(0), QStringLiteral("3"));
                QVERIFY(problems->topLevelItem(0)->text(2).contains(QStringLiteral("\"Moda\"")));
                QCOMPARE(problems->topLevelItem(1)->text(0), QStringLiteral("4"));
                QVERIFY(!aktar->isEnabled());

                pressByKeys(w, "chk_tanimekle"); // the missing values go into their table
                QVERIFY(aktar->isEnabled());
                auto box = answerNextMessageBox(QMessageBox::Ok);
                pressByKeys(w, "btn_aktar");
                QVERIFY(box->shown);
                QCOMPARE(box->text, QStringLiteral("2 sefer aktarıldı.\n1 değer tanımlara eklendi."));
                imported = true;
            });
            key(Qt::Key_I, Qt::ControlModifier);
            QVERIFY(wait->ran);
            QVERIFY(imported);
            QCOMPARE(list->Tbl_Sorgu->value(QStringLiteral("ftarih")).toDate(), QDate(2026, 11, 3));
            QCOMPARE(list->Tbl_Sorgu->value(QStringLiteral("etarih")).toDate(), QDate(2026, 11, 4));
            QCOMPARE(list->Tbl_Liste->rowCount(), 2);
        }));
        QCOMPARE(m_program.query(QStringLiteral("select list(evrakno || ':' || semt || ':' || tonaj, '|') from "
                                                "(select * from sefer order by evrakno)"))
                     .toString(),
                 QStringLiteral("P-1:Kadıköy:12.5000|P-2:Moda:8.0000"));
        QCOMPARE(count(QStringLiteral("select count(*) from semt where semt = 'Moda'")), 1);
    }

    // The preview and the problem list get the room the window has: at a usual screen's size
    // and at a small one each shows several rows, and nothing falls off the window.
    void roomForPreviewAndProblems()
    {
        const QString path = m_dir.filePath(QStringLiteral("uzun.csv"));
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("Tarih;Saat;Evrak No;Semt;Tonaj;Prim\r\n");
            for (int i = 1; i <= 40; ++i)
                f.write(QStringLiteral("%1.11.2026;08:%2;R-%3;Kadıköy;x;1,5\r\n")
                            .arg(1 + i % 28)
                            .arg(10 + i)
                            .arg(i)
                            .toUtf8());
        }
        TFrm_SeferAktar w;
        w.openFile(path);
        child<QPushButton>(&w, "btn_denetle")->click();
        auto *preview = child<QTableWidget>(&w, "tbl_onizleme");
        auto *problems = child<QTreeWidget>(&w, "tree_sorunlar");
        QCOMPARE(preview->rowCount(), 40);
        QCOMPARE(problems->topLevelItemCount(), 40);
        const std::tuple<QSize, int, int> sizes[] = {{QSize(1400, 860), 10, 8}, {QSize(1024, 680), 8, 4}};
        for (const auto &[size, previewRows, problemRows] : sizes) {
            w.resize(size);
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            QTRY_COMPARE(w.size(), size);
            const int shownRows = preview->viewport()->height() / preview->rowHeight(0);
            const int shownProblems =
                problems->viewport()->height() / problems->visualItemRect(problems->topLevelItem(0)).height();
            const QString shown = QStringLiteral("%1 preview rows, %2 problems at %3x%4")
                                      .arg(shownRows)
                                      .arg(shownProblems)
                                      .arg(size.width())
                                      .arg(size.height());
            QVERIFY2(shownRows >= previewRows && shownProblems >= problemRows, qPrintable(shown));
            for (const char *name : {"btn_aktar", "btn_iptal", "chk_mukerrer", "lbl_ozet", "cb_PRIM"}) {
                const QWidget *c = child<QWidget>(&w, name);
                QVERIFY2(w.rect().contains(QRect(c->mapTo(&w, QPoint(0, 0)), c->size())), name);
            }
            // The summary has the width of its line, not a narrow column of words.
            const QWidget *summary = child<QWidget>(&w, "lbl_ozet");
            QVERIFY(summary->height() <= 3 * summary->fontMetrics().lineSpacing());
        }
        w.close();
    }
};

QTEST_MAIN(TestSeferAktar)
#include "seferaktar_test.moc"
