// The lookup windows and the settings window on a fresh installation's data database, driven
// through their object names and checked through a second connection.

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

#include "data/datamodules.h"
#include "data/formats.h"
#include "data/lookuptables.h"
#include "definitions/lookups.h"
#include "definitions/tanimlar.h"
#include "support/drive.h"
#include "support/messagebox.h"
#include "support/program.h"
#include "support/tempinstallation.h"
#include "support/widgets.h"
#include "widgets/columns/gridcolumn.h"
#include "widgets/grid/gridview.h"

using testsupport::answerNextMessageBox;
using testsupport::click;

namespace {

using testsupport::drive;

// The value the seeded trip holds in each lookup column, so deleting it has to be refused.
const QString used = QStringLiteral("KULLANILAN");
// The value no seeded trip holds, free to be deleted. Its Ş and Ğ also take Turkish letters
// through the SQL text and the dataset.
const QString unused = QStringLiteral("BOŞ DEĞER");

// The texts are written out here rather than taken from the windows' own table, so that a
// typo there fails the test.
struct Window
{
    // Serves as the name of the test row and as the key for lookupByWindowClass(), so it has to
    // match the class name exactly.
    const char *className;
    void (*open)();
    // Names the value column too: rowsWith() puts it in both places of its query.
    QString table;
    // The column of sefer that stores the value's text. It equals the table name except for
    // FORMEN, whose values go into EKIP_BASI.
    QString tripColumn;
    QString title;
    QString columnCaption;
};

// Data rows carry an index into this array. CINSI has to stay first, because the tests that take
// windows[0] also spell out its table and column names in their SQL and dataset calls.
const Window windows[] = {
    {"TFrm_Cinsi", openCinsi, "CINSI", "CINSI", "Cinsi Tanım", "Cinsi"},
    {"TFrm_Semt", openSemt, "SEMT", "SEMT", "Semt Tanım", "Semt"},
    {"TFrm_Mahelle", openMahelle, "MAHALLE", "MAHALLE", "Mahalle Tanım", "Mahalle"},
    {"TFrm_Cadde", openCadde, "CADDE", "CADDE", "Cadde Tanım", "Cadde"},
    {"TFrm_Sokak", openSokak, "SOKAK", "SOKAK", "Sokak Tanım", "Sokak"},
    {"TFrm_Formen", openFormen, "FORMEN", "EKIP_BASI", "FormenTanım (Şoför)", "Formen (Şoför)"},
    {"TFrm_Plaka", openPlaka, "PLAKA", "PLAKA", "Plaka Tanım", "Plaka"},
    {"TFrm_Plent", openPlent, "PLENT", "PLENT", "Plent Tanım", "Plent"},
};

} // namespace

// Each test opens a window through drive(), works it in the lambda, and afterwards checks the
// tables with count() and the module's datasets directly. In the lookup windows cxButton1 saves,
// cxButton2 cancels, cxButton3 adds a row and cxButton4 deletes the current one; the settings
// window uses the first two in the same way. A failed QVERIFY or QCOMPARE inside a lambda leaves
// just that lambda, so results are often copied to outer variables and compared once the window is
// done.
class TestDefinitions : public QObject
{
    Q_OBJECT

private:
    // One installation serves the whole run. Its tables keep what a test stored until init()
    // resets them.
    testsupport::ProgramFixture m_program;

    int count(const QString &sql) { return m_program.count(sql); }
    int rows(const Window &w) { return count(QStringLiteral("select count(*) from %1").arg(w.table)); }
    // The value is placed between quotes as it stands, so it must not contain an apostrophe.
    // Passing both texts to a single arg() call keeps a percent sign in the value from being taken
    // for a placeholder.
    int rowsWith(const Window &w, const QString &value)
    {
        return count(QStringLiteral("select count(*) from %1 where %1 = '%2'").arg(w.table, value));
    }
    // The lookup entry holds a pointer to a member of the data module, applied here to the global
    // module. The entry is dereferenced without a check, so the class name must be a known one.
    Dataset *datasetOf(const Window &w)
    {
        return Frm_DataModule->*(lookupByWindowClass(QLatin1String(w.className))->dataset);
    }
    // Gives one row per window, named after its class so that a failure tells which window it was.
    // Passing the index spares the struct a registration as a meta type.
    void lookupData()
    {
        QTest::addColumn<int>("window");
        for (int i = 0; i < int(std::size(windows)); ++i)
            QTest::newRow(windows[i].className) << i;
    }

private slots:
    void initTestCase()
    {
        // If this fails, Qt Test runs none of the test functions, so they can rely on a started
        // program.
        QVERIFY2(m_program.start(), qPrintable(m_program.errorString()));
    }

    // Every case starts from two values per table, one of them held by a trip, and one
    // settings row; the module's datasets are closed so the windows read them anew.
    void init()
    {
        // Two halves of one statement, extended in step by the loop below so that columns and
        // values stay paired: "insert into sefer (id,CINSI,SEMT,..." and ") values
        // (1,'KULLANILAN','KULLANILAN',...". The closing bracket is added when they are joined.
        QString trip = QStringLiteral("insert into sefer (id");
        QString values = QStringLiteral(") values (1");
        m_program.execute(QStringLiteral("delete from sefer"));
        for (const Window &w : windows) {
            m_program.execute(QStringLiteral("delete from %1").arg(w.table));
            m_program.execute(QStringLiteral("insert into %1 values (1, '%2')").arg(w.table, used));
            m_program.execute(QStringLiteral("insert into %1 values (2, '%2')").arg(w.table, unused));
            // Seeded keys are 1 and 2 while generated ones start above 10, so a test can tell an
            // added row by id > 10.
            m_program.execute(QStringLiteral("set generator gen_%1_id to 10").arg(w.table));
            trip += QLatin1Char(',') + w.tripColumn;
            values += QStringLiteral(",'%1'").arg(used);
        }
        m_program.execute(trip + values + QLatin1Char(')'));
        m_program.execute(QStringLiteral("delete from tanimlar"));
        // Stores 1 for PARA_ONDALIK and 0 for MIKTAR_ONDALIK.
        m_program.execute(QStringLiteral("insert into tanimlar values (1, 1, 0, 0, 0)"));
        for (Dataset *ds : Frm_DataModule->lookupDatasets())
            ds->close();
        Frm_DataModule->Tbl_Tanimlar->close();
        // Opened again at once, since the tests read and reread this dataset themselves, some of
        // them before a window is opened.
        Frm_DataModule->Tbl_Tanimlar->open();
        // 3 differs on purpose from the stored 1: after a save the format must have become 1,
        // after a cancel it must still be 3.
        Frm_DataModule->para_ondalik_format->setDecimalPlaces(3);
        Frm_DataModule->miktar_ondalik_format->setDecimalPlaces(0);
    }

    void windowIdentity_data() { lookupData(); }
    void windowIdentity()
    {
        QFETCH(int, window);
        const Window &w = windows[window];
        QString className, title, caption;
        // Starts at a count no grid can have, so a lambda that stops early cannot pass for a right
        // result.
        int shown = -1;
        QVERIFY(drive<LookupForm>(w.open, [&](LookupForm *f) {
            className = QLatin1String(f->metaObject()->className());
            title = f->windowTitle();
            GridView *view = f->findChild<GridView *>();
            caption = view->column(QStringLiteral("Grid_Aciklama"))->caption();
            shown = view->rowCount();
            // The key column exists in the grid but stays hidden from the user.
            QVERIFY(!view->column(QStringLiteral("Grid_Kodu"))->isVisible());
            click(f, "cxButton2");
        }));
        QCOMPARE(className, QLatin1String(w.className));
        QCOMPARE(title, w.title);
        QCOMPARE(caption, w.columnCaption);
        QCOMPARE(shown, 2);
    }

    void addThenCancelOrSave_data() { lookupData(); }
    void addThenCancelOrSave()
    {
        QFETCH(int, window);
        const Window &w = windows[window];
        QVERIFY(drive<LookupForm>(w.open, [&](LookupForm *f) {
            // The new row counts in the dataset at once. Cancelling must take it out of the
            // dataset as well as keep it from the table, hence the two checks after the window.
            click(f, "cxButton3");
            QCOMPARE(f->dataset()->rowCount(), 3);
            click(f, "cxButton2");
        }));
        QCOMPARE(rows(w), 2);
        QCOMPARE(datasetOf(w)->rowCount(), 2);

        QVERIFY(drive<LookupForm>(w.open, [&](LookupForm *f) {
            click(f, "cxButton3");
            click(f, "cxButton1");
        }));
        QCOMPARE(rows(w), 3);
        // The row was saved without typing anything, so it is stored with a null value and a key
        // from the generator, which init() left at 10.
        QCOMPARE(count(QStringLiteral("select count(*) from %1 where %1 is null and id > 10").arg(w.table)), 1);
        QCOMPARE(datasetOf(w)->rowCount(), 3);
    }

    void deleteThenCancelOrSave_data() { lookupData(); }
    void deleteThenCancelOrSave()
    {
        QFETCH(int, window);
        const Window &w = windows[window];
        // The value column carries the table's name, so the entry's table serves as the field
        // name.
        const QString column = QLatin1String(lookupByWindowClass(QLatin1String(w.className))->table);
        std::shared_ptr<testsupport::MessageBoxRecord> asked;
        QVERIFY(drive<LookupForm>(w.open, [&](LookupForm *f) {
            QVERIFY(f->dataset()->locate(column, unused));
            // The answer is arranged before the click because the box opens and closes within it;
            // the very next line already counts the rows. The shared record stays readable after
            // the window is gone.
            asked = answerNextMessageBox(QMessageBox::Yes);
            click(f, "cxButton4");
            QCOMPARE(f->dataset()->rowCount(), 1);
            click(f, "cxButton2");
        }));
        CHECK_BOX(asked, QStringLiteral("Dikkat"), QStringLiteral("Seçili kaydı silmek istiyor musunuz?"), QMessageBox::Warning);
        // The delete had removed the row from the dataset alone, and cancelling brings it back.
        QCOMPARE(rowsWith(w, unused), 1);

        QVERIFY(drive<LookupForm>(w.open, [&](LookupForm *f) {
            QVERIFY(f->dataset()->locate(column, unused));
            // Declining must leave the row in place and current: the second click on delete works
            // without another locate() and removes the same value.
            answerNextMessageBox(QMessageBox::No);
            click(f, "cxButton4");
            QCOMPARE(f->dataset()->rowCount(), 2);
            answerNextMessageBox(QMessageBox::Yes);
            click(f, "cxButton4");
            click(f, "cxButton1");
        }));
        QCOMPARE(rowsWith(w, unused), 0);
        QCOMPARE(rows(w), 1);
    }

    void deleteInUseRefused_data() { lookupData(); }
    void deleteInUseRefused()
    {
        QFETCH(int, window);
        const Window &w = windows[window];
        const QString column = QLatin1String(lookupByWindowClass(QLatin1String(w.className))->table);
        std::shared_ptr<testsupport::MessageBoxRecord> told;
        QVERIFY(drive<LookupForm>(w.open, [&](LookupForm *f) {
            QVERIFY(f->dataset()->locate(column, used));
            // One answer is enough here, since the refusal comes in place of the question. The
            // save that follows shows that nothing was left marked for deletion.
            told = answerNextMessageBox(QMessageBox::Ok);
            click(f, "cxButton4");
            QCOMPARE(f->dataset()->rowCount(), 2);
            click(f, "cxButton1");
        }));
        QCOMPARE(told->text, QStringLiteral("Kullanımdaki Kayıt Silinemez !"));
        CHECK_BOX(told, QStringLiteral("Bilgi"), QString(), QMessageBox::Information);
        QCOMPARE(rowsWith(w, used), 1);
    }

    // After a delete the row that followed the deleted one on screen is current, in the grid
    // (highlight included) and in the dataset, the one before it at the end; in a grid sorted
    // otherwise than the dataset's key order, neither the first or last row nor the dataset's
    // neighbour.
    void deleteKeepsTheScreenNeighbour()
    {
        const Window &w = windows[0];
        const QString column = QLatin1String(lookupByWindowClass(QLatin1String(w.className))->table);
        QVERIFY(drive<LookupForm>(w.open, [&](LookupForm *f) {
            // All steps run in one window on the same dataset, so the second starts from the rows
            // the first one left.
            Dataset *ds = f->dataset();
            // In key order: the two fixture values, then these.
            for (const char *v : {"A1", "C3", "B2"}) {
                // Each row is posted before the next insert. The key order becomes KULLANILAN, BOŞ
                // DEĞER, A1, C3, B2, which differs from both sort orders used below.
                ds->insert();
                ds->setValue(column, QString::fromLatin1(v));
                ds->post();
            }
            GridView *view = f->findChild<GridView *>();
            QTableView *table = view->bandView(Band::Middle);
            GridColumn *valueColumn = view->column(QStringLiteral("Grid_Aciklama"));
            const struct
            {
                Qt::SortOrder order;
                const char *deleted;
                // The value expected to be current after the delete: the next one on screen, or
                // the previous one where the deleted row was last.
                const char *current;
            } steps[] = {
                // A1 B2 BOŞ DEĞER C3 KULLANILAN on screen; in key order C3 takes B2's place.
                {Qt::AscendingOrder, "B2", "BOŞ DEĞER"},
                // KULLANILAN C3 BOŞ DEĞER A1 on screen; in key order C3 follows A1.
                {Qt::DescendingOrder, "A1", "BOŞ DEĞER"},
            };
            for (const auto &s : steps) {
                // Sorting comes before locate(), so the deleted row's neighbours are those of the
                // order under test.
                view->sortBy(valueColumn, s.order);
                QVERIFY(ds->locate(column, QString::fromUtf8(s.deleted)));
                answerNextMessageBox(QMessageBox::Yes);
                click(f, "cxButton4");
                // Lets grid updates still waiting in the event queue run before current row and
                // selection are compared.
                QApplication::processEvents();
                QCOMPARE(ds->value(column).toString(), QString::fromUtf8(s.current));
                // Dataset and grid must agree on the row, and the checks below require exactly one
                // highlighted row, the current one. A highlight left elsewhere would mislead the
                // user about what the next delete hits.
                QCOMPARE(view->currentSourceRow(), ds->currentRow());
                const QModelIndex cur = table->selectionModel()->currentIndex();
                QCOMPARE(table->selectionModel()->selectedRows().size(), 1);
                QCOMPARE(table->selectionModel()->selectedRows().first().row(), cur.row());
            }
            // Cancelling drops the three added rows together with both deletes.
            click(f, "cxButton2");
        }));
    }

    // Another clerk renamed or deleted the value (committed) after this window read it: the
    // rename or delete here writes nothing, tells so, and the grid shows what is stored.
    void otherClerkMeanwhile_data()
    {
        QTest::addColumn<QString>("other");
        QTest::addColumn<bool>("deleteHere");
        QTest::addColumn<QString>("stored"); // the value's row afterwards, empty: gone
        // A fragment of the expected message, telling a changed row from a deleted one.
        QTest::addColumn<QString>("told");
        // Both statements address the row by key 2, which is the unused value seeded by init().
        const QString rename = QStringLiteral("update cinsi set cinsi = 'B ADI' where id = 2");
        const QString remove = QStringLiteral("delete from cinsi where id = 2");
        QTest::newRow("both rename") << rename << false << "B ADI" << "değiştirildi";
        QTest::newRow("B renames, A deletes") << rename << true << "B ADI" << "değiştirildi";
        QTest::newRow("B deletes, A renames") << remove << false << "" << "silindi";
    }

    void otherClerkMeanwhile()
    {
        QFETCH(QString, other);
        QFETCH(bool, deleteHere);
        QFETCH(QString, stored);
        QFETCH(QString, told);
        const Window &w = windows[0];
        std::shared_ptr<testsupport::MessageBoxRecord> box;
        QString shown;
        int rowsShown = -1;
        QVERIFY(drive<LookupForm>(w.open, [&](LookupForm *f) {
            QVERIFY(f->dataset()->locate(QStringLiteral("CINSI"), unused));
            // Runs after the window has read its rows, so the dataset still holds the old value
            // when the user acts.
            m_program.execute(other);
            if (deleteHere) {
                // Two boxes follow one another, the question and then the notice about the
                // conflict. Both answers are lined up in that order before the click, and the
                // record of the second is kept.
                answerNextMessageBox(QMessageBox::Yes);
                box = answerNextMessageBox(QMessageBox::Ok);
                click(f, "cxButton4");
            } else {
                // The new name stays in the dataset until the save, so the conflict shows up at
                // the save button and no question comes first.
                f->dataset()->setValue(QStringLiteral("CINSI"), QStringLiteral("A ADI"));
                box = answerNextMessageBox(QMessageBox::Ok);
                click(f, "cxButton1");
            }
            // Waits with the event loop running until the notice has been shown, then checks that
            // the failed write did not close the window.
            QTRY_VERIFY(box->shown);
            QVERIFY(f->isVisible());
            rowsShown = f->dataset()->rowCount();
            // Searches by key because the value may have changed. When the row is gone, shown
            // stays empty, matching the empty stored text.
            if (!stored.isEmpty() && f->dataset()->locate(QStringLiteral("ID"), 2))
                shown = f->dataset()->value(QStringLiteral("CINSI")).toString();
            // Saves once more after the conflict: the refused name or delete must not be carried
            // out now, which the counts below confirm.
            click(f, "cxButton1");
        }));
        QVERIFY2(box->text.contains(told), qPrintable(box->text));
        QCOMPARE(rowsShown, stored.isEmpty() ? 1 : 2);
        QCOMPARE(shown, stored);
        QCOMPARE(rowsWith(w, QStringLiteral("A ADI")), 0);
        QCOMPARE(count(QStringLiteral("select count(*) from cinsi where id = 2")), stored.isEmpty() ? 0 : 1);
        // The other clerk's name must stand in the table itself, not just in the grid.
        if (!stored.isEmpty())
            QCOMPARE(rowsWith(w, stored), 1);
    }

    // A trip typed on this computer and not saved yet (opened from its form's "Ekle") holds
    // the value as much as a stored one.
    void deletePendingTripValueRefused()
    {
        const Window &w = windows[0];
        Dataset *sefer = Frm_DataModule->Tbl_Sefer;
        sefer->open();
        sefer->insert();
        sefer->setValue(QStringLiteral("ID"), 999); // the seeded trip holds the generator's first key
        sefer->setValue(w.tripColumn, unused);
        // Posted but not committed: the trip exists within Tr_Edit alone, so a check that looked
        // at committed trips would miss it and allow the delete.
        sefer->post();
        std::shared_ptr<testsupport::MessageBoxRecord> told;
        QVERIFY(drive<LookupForm>(w.open, [&](LookupForm *f) {
            QVERIFY(f->dataset()->locate(QStringLiteral("CINSI"), unused));
            told = answerNextMessageBox(QMessageBox::Ok);
            click(f, "cxButton4");
            click(f, "cxButton1");
        }));
        // Undone before the comparisons, so that a failing one cannot leave the trip pending for
        // the tests that follow.
        Frm_DataModule->Tr_Edit->rollback();
        sefer->close();
        QCOMPARE(told->text, QStringLiteral("Kullanımdaki Kayıt Silinemez !"));
        QCOMPARE(rowsWith(w, unused), 1);
    }

    void renameKeepsTrips_data() { lookupData(); }
    void renameKeepsTrips()
    {
        QFETCH(int, window);
        const Window &w = windows[window];
        const QString column = QLatin1String(lookupByWindowClass(QLatin1String(w.className))->table);
        const QString renamed = QStringLiteral("YENİ ŞIK");
        QVERIFY(drive<LookupForm>(w.open, [&](LookupForm *f) {
            QVERIFY(f->dataset()->locate(column, used));
            GridView *view = f->findChild<GridView *>();
            // After locate() the grid must have followed the dataset, so that the row being
            // renamed is the one highlighted.
            QCOMPARE(f->dataset()->currentRow(), view->currentSourceRow());
            f->dataset()->setValue(column, renamed);
            click(f, "cxButton1");
        }));
        QCOMPARE(rowsWith(w, renamed), 1);
        QCOMPARE(rowsWith(w, used), 0);
        // Trips store the text and not a key, so a rename in the lookup table leaves the old text
        // in existing trips.
        QCOMPARE(count(QStringLiteral("select count(*) from sefer where %1 = '%2'").arg(w.tripColumn, used)), 1);
    }

    // Escape leaves the window open; a close that is not "Kaydet" or "İptal" cancels, so no
    // added row is left posted for a later commit of the shared transaction to store.
    void escapeKeepsOpenCloseCancels_data() { lookupData(); }
    void escapeKeepsOpenCloseCancels()
    {
        QFETCH(int, window);
        const Window &w = windows[window];
        bool openAfterEscape = false;
        QVERIFY(drive<LookupForm>(w.open, [&](LookupForm *f) {
            click(f, "cxButton3");
            QCOMPARE(f->dataset()->rowCount(), 3);
            // Turns null if Escape destroys the window, so the steps after it can tell and do not
            // touch a deleted form.
            QPointer<LookupForm> alive(f);
            // The first Escape goes to the widget with the focus, which may be a cell editor that
            // uses the key itself. The second goes straight to the window.
            if (QWidget *focused = QApplication::focusWidget(); focused && focused->window() == f)
                QTest::keyClick(focused, Qt::Key_Escape);
            if (alive)
                QTest::keyClick(f, Qt::Key_Escape);
            openAfterEscape = alive && f->isVisible();
            if (alive)
                f->close();
        }));
        QVERIFY(openAfterEscape);
        // Checked before the commit: an edit still open would not be part of it and would go
        // unnoticed in the table.
        QVERIFY(datasetOf(w)->state() == DataState::Browse);
        QCOMPARE(datasetOf(w)->rowCount(), 2);
        // Stores whatever was left posted in the lookup transaction. The count is still 2 only if
        // closing really withdrew the added row.
        Frm_DataModule->Tr_Tanim->commit();
        QCOMPARE(rows(w), 2);
    }

    // Text typed into the open cell editor is taken by the buttons that press with the focus
    // still in it (a shortcut or an accessibility tool): "Kayıt Ekle" and "Kaydet" store it,
    // "İptal" drops it, also from the row it was typed into.
    void typedCellTextTakenByButtons_data()
    {
        QTest::addColumn<QString>("button");
        // The number of typed texts expected in the table: both after saving, none after
        // cancelling.
        QTest::addColumn<int>("stored");
        QTest::newRow("Kaydet") << "cxButton1" << 2;
        QTest::newRow("İptal") << "cxButton2" << 0;
    }

    void typedCellTextTakenByButtons()
    {
        QFETCH(QString, button);
        QFETCH(int, stored);
        QVERIFY(drive<LookupForm>(openCinsi, [&](LookupForm *f) {
            GridView *view = f->findChild<GridView *>();
            // Focus and key presses depend on an active window; without one focusWidget() would
            // not return the cell editor.
            QApplication::setActiveWindow(f);
            QVERIFY(QTest::qWaitForWindowActive(f));
            // Adds a row and types into the editor that gets the focus. The last check proves the
            // editor still has it, so the text has not been handed over by a change of focus.
            auto typeIntoNewRow = [&](const QString &text) {
                click(f, "cxButton3");
                QWidget *editor = QApplication::focusWidget();
                QVERIFY(editor && view->isAncestorOf(editor));
                QTest::keyClicks(editor, text);
                QCOMPARE(QApplication::focusWidget(), editor);
            };
            typeIntoNewRow(QStringLiteral("YAZILAN BIR"));
            // Pressing add again with the first text still in its editor has to store that text in
            // the first row. With one text lost, saving would give a count of 1 instead of 2.
            typeIntoNewRow(QStringLiteral("YAZILAN IKI"));
            click(f, button.toLatin1().constData());
        }));
        QVERIFY(Frm_Cinsi.isNull());
        QCOMPARE(count(QStringLiteral("select count(*) from cinsi where cinsi in ('YAZILAN BIR', 'YAZILAN IKI')")),
                 stored);
        // The total catches extra blank rows: 2 seeded plus 2 typed after saving, or just the 2
        // seeded after cancelling.
        QCOMPARE(rows(windows[0]), 2 + stored);
        Dataset *cinsi = Frm_DataModule->Tbl_Cinsi;
        QCOMPARE(cinsi->state(), DataState::Browse);
        QCOMPARE(cinsi->rowCount(), 2 + stored);
    }

    void deleteFromEmptyTable()
    {
        // init() has closed the dataset, so the window opens on the empty table without a reread.
        m_program.execute(QStringLiteral("delete from cinsi"));
        std::shared_ptr<testsupport::MessageBoxRecord> told;
        QVERIFY(drive<LookupForm>(openCinsi, [&](LookupForm *f) {
            told = answerNextMessageBox(QMessageBox::Ok);
            click(f, "cxButton4");
            click(f, "cxButton2");
        }));
        QCOMPARE(told->text, QStringLiteral("Silinecek kayıt bulunamadı !"));
        CHECK_BOX(told, QStringLiteral("Uyarı"), QString(), QMessageBox::Warning);
        QVERIFY(Frm_Cinsi.isNull());
    }

    void settingsSaveAppliesBothFormats()
    {
        QVERIFY(drive<TFrm_Tanimlar>(openTanimlar, [&](TFrm_Tanimlar *f) {
            QCOMPARE(f->windowTitle(), QStringLiteral("Ayarlar"));
            auto *box = f->findChild<QComboBox *>(QStringLiteral("cxDBComboBox2"));
            QCOMPARE(box->currentText(), QStringLiteral("0"));
            // The list runs from "0" to "4", so a position equals the number it stands for: index
            // 2 chooses two decimals.
            box->setCurrentIndex(2);
            click(f, "cxButton1");
        }));
        QCOMPARE(count(QStringLiteral("select miktar_ondalik from tanimlar")), 2);
        // Saving applies both formats from the stored row, although only the quantity was changed
        // here.
        QCOMPARE(Frm_DataModule->miktar_ondalik_format->decimalPlaces(), 2);
        // 3 until now; the stored PARA_ONDALIK is 1
        QCOMPARE(Frm_DataModule->para_ondalik_format->decimalPlaces(), 1);
        QVERIFY(Frm_Tanimlar.isNull());
    }

    // A choice made with the keyboard in the focused box is saved by "Kaydet" pressed without
    // moving the focus.
    void settingsChoiceTakenWithFocusInBox()
    {
        QVERIFY(drive<TFrm_Tanimlar>(openTanimlar, [&](TFrm_Tanimlar *f) {
            auto *box = f->findChild<QComboBox *>(QStringLiteral("cxDBComboBox2"));
            QApplication::setActiveWindow(f);
            box->setFocus();
            // Typing a digit selects the entry that starts with it. Focus stays in the box, so no
            // focus change passes the choice on before the button is pressed.
            QTest::keyClick(box, Qt::Key_3);
            QCOMPARE(QApplication::focusWidget(), box);
            click(f, "cxButton1");
        }));
        QVERIFY(Frm_Tanimlar.isNull());
        QCOMPARE(count(QStringLiteral("select miktar_ondalik from tanimlar")), 3);
        QCOMPARE(Frm_DataModule->miktar_ondalik_format->decimalPlaces(), 3);
    }

    void settingsCancelChangesNothing()
    {
        QVERIFY(drive<TFrm_Tanimlar>(openTanimlar, [&](TFrm_Tanimlar *f) {
            f->findChild<QComboBox *>(QStringLiteral("cxDBComboBox2"))->setCurrentIndex(4);
            click(f, "cxButton2");
        }));
        // The old number must stand in three places: the table, the dataset and the active format.
        // The money format keeps 3 and not the stored 1, since a cancel applies neither.
        QCOMPARE(count(QStringLiteral("select miktar_ondalik from tanimlar")), 0);
        QCOMPARE(Frm_DataModule->Tbl_Tanimlar->value(QStringLiteral("MIKTAR_ONDALIK")).toInt(), 0);
        QCOMPARE(Frm_DataModule->miktar_ondalik_format->decimalPlaces(), 0);
        QCOMPARE(Frm_DataModule->para_ondalik_format->decimalPlaces(), 3);
    }

    void settingsStartsRowWhenEmpty()
    {
        m_program.execute(QStringLiteral("delete from tanimlar"));
        // init() opened the dataset while the row still existed; without a reread the window would
        // find the deleted row.
        Frm_DataModule->Tbl_Tanimlar->fullReread();
        QString shownEmpty;
        QVERIFY(drive<TFrm_Tanimlar>(openTanimlar, [&](TFrm_Tanimlar *f) {
            auto *box = f->findChild<QComboBox *>(QStringLiteral("cxDBComboBox2"));
            shownEmpty = box->currentText();
            box->setCurrentIndex(3);
            click(f, "cxButton1");
        }));
        QCOMPARE(shownEmpty, QString());
        QCOMPARE(count(QStringLiteral("select count(*) from tanimlar")), 1);
        QCOMPARE(count(QStringLiteral("select miktar_ondalik from tanimlar")), 3);
        // The row started by the window must also have been given a key of its own.
        QVERIFY(count(QStringLiteral("select id from tanimlar")) > 0);
        QCOMPARE(Frm_DataModule->miktar_ondalik_format->decimalPlaces(), 3);
    }

    // The same for the settings window: a changed value and a row started in an empty table
    // both go with a close from elsewhere, and Escape closes nothing.
    void settingsEscapeKeepsOpenCloseCancels_data()
    {
        QTest::addColumn<bool>("emptyTable");
        QTest::newRow("stored row changed") << false;
        QTest::newRow("row started") << true;
    }

    void settingsEscapeKeepsOpenCloseCancels()
    {
        QFETCH(bool, emptyTable);
        Dataset *tanimlar = Frm_DataModule->Tbl_Tanimlar;
        if (emptyTable) {
            m_program.execute(QStringLiteral("delete from tanimlar"));
            // Makes the dataset see the empty table, so the choice below starts a new row instead
            // of changing the old one.
            tanimlar->fullReread();
        }
        bool openAfterEscape = false;
        QVERIFY(drive<TFrm_Tanimlar>(openTanimlar, [&](TFrm_Tanimlar *f) {
            f->findChild<QComboBox *>(QStringLiteral("cxDBComboBox2"))->setCurrentIndex(4);
            // Confirms that the choice has opened an edit; without one, the close would have
            // nothing to cancel.
            QVERIFY(tanimlar->isEditing());
            QPointer<TFrm_Tanimlar> alive(f);
            QTest::keyClick(f, Qt::Key_Escape);
            openAfterEscape = alive && f->isVisible();
            if (alive)
                f->close();
        }));
        QVERIFY(openAfterEscape);
        QVERIFY(Frm_Tanimlar.isNull());
        // Reported by QVERIFY first, so the post below matters when that check is altered or
        // removed.
        QVERIFY(tanimlar->state() == DataState::Browse);
        // What a later save elsewhere would do with anything left behind.
        if (tanimlar->isEditing())
            tanimlar->post();
        Frm_DataModule->Tr_Edit1->commit();
        // A row started in the empty table must be gone, and a stored row must still be there,
        // without the chosen 4.
        QCOMPARE(count(QStringLiteral("select count(*) from tanimlar")), emptyTable ? 0 : 1);
        QCOMPARE(count(QStringLiteral("select count(*) from tanimlar where miktar_ondalik = 4")), 0);
        QCOMPARE(Frm_DataModule->miktar_ondalik_format->decimalPlaces(), 0);
    }

    // A stored number of decimals the list does not offer shows an empty box and stays as it
    // is unless the user chooses another.
    void settingsKeepUnlistedValue_data()
    {
        QTest::addColumn<int>("stored");
        QTest::newRow("5") << 5;
        QTest::newRow("6") << 6;
        QTest::newRow("-1") << -1;
    }

    void settingsKeepUnlistedValue()
    {
        QFETCH(int, stored);
        m_program.execute(QStringLiteral("update tanimlar set miktar_ondalik = %1").arg(stored));
        Frm_DataModule->Tbl_Tanimlar->fullReread();
        // Sets a format that matches none of the stored numbers, so a save that applied 5, 6 or -1
        // would be visible.
        formats::applyQuantityFormat(*Frm_DataModule->miktar_ondalik_format, 2);
        const QString display = Frm_DataModule->miktar_ondalik_format->displayFormat();
        // A text the box cannot show, so an empty result proves that the box was really read.
        QString shown = QStringLiteral("?");
        QVERIFY(drive<TFrm_Tanimlar>(openTanimlar, [&](TFrm_Tanimlar *f) {
            shown = f->findChild<QComboBox *>(QStringLiteral("cxDBComboBox2"))->currentText();
            // Showing the unlisted number must not start an edit, or the save below would write
            // the empty choice over it.
            QVERIFY(Frm_DataModule->Tbl_Tanimlar->state() == DataState::Browse);
            click(f, "cxButton1");
        }));
        QCOMPARE(shown, QString());
        QCOMPARE(count(QStringLiteral("select count(*) from tanimlar where miktar_ondalik = %1").arg(stored)), 1);
        QCOMPARE(Frm_DataModule->Tbl_Tanimlar->value(QStringLiteral("MIKTAR_ONDALIK")).toInt(), stored);
        QCOMPARE(Frm_DataModule->miktar_ondalik_format->decimalPlaces(), 2);
        QCOMPARE(Frm_DataModule->miktar_ondalik_format->displayFormat(), display);
    }

    // The windows as a clerk meets them: fixed dialogs, the add/delete buttons at the left and
    // save/cancel at the right, the value column across the grid, the settings box offering
    // "0" to "4".
    void layoutAndRender()
    {
        QVERIFY(drive<LookupForm>(openFormen, [&](LookupForm *f) {
            // Equal minimum and maximum sizes make the window impossible to resize.
            QCOMPARE(f->minimumSize(), f->maximumSize());
            QVERIFY(!(f->windowFlags() & Qt::WindowCloseButtonHint));
            // Gives a button's left edge in window coordinates, whatever it is nested in, or -1 if
            // it does not exist. The comparisons below rule out -1 for all four buttons: the chain
            // 0 <= x3 < x4 covers the left pair, and width / 2 < x1 < x2 the right pair.
            auto x = [&](const char *name) {
                auto *b = f->findChild<QPushButton *>(QLatin1String(name));
                return b ? b->mapTo(f, QPoint(0, 0)).x() : -1;
            };
            QVERIFY(x("cxButton3") >= 0 && x("cxButton3") < x("cxButton4"));
            QVERIFY(x("cxButton4") < f->width() / 2);
            QVERIFY(x("cxButton1") > f->width() / 2 && x("cxButton1") < x("cxButton2"));
            GridView *view = f->findChild<GridView *>();
            GridColumn *value = view->column(QStringLiteral("Grid_Aciklama"));
            QVERIFY(value && value->isVisible());
            // In a grid 400 pixels wide the value column must take at least 300.
            QVERIFY(value->width() >= view->width() * 3 / 4);
            QVERIFY(!view->column(QStringLiteral("Grid_Kodu"))->isVisible());
            click(f, "cxButton2");
        }));
        QVERIFY(drive<TFrm_Tanimlar>(openTanimlar, [&](TFrm_Tanimlar *f) {
            QCOMPARE(f->windowTitle(), QStringLiteral("Ayarlar"));
            QCOMPARE(f->minimumSize(), f->maximumSize());
            auto *heading = f->findChild<QLabel *>(QStringLiteral("Label1"));
            QVERIFY(heading && heading->font().bold());
            QCOMPARE(heading->text(), QStringLiteral("Genel Ayarlar :"));
            auto *box = f->findChild<QComboBox *>(QStringLiteral("cxDBComboBox2"));
            QStringList items;
            for (int i = 0; i < box->count(); ++i)
                items << box->itemText(i);
            // The other settings tests choose by position, so this order is also what makes their
            // index equal the number of decimals.
            QCOMPARE(items, QStringList({"0", "1", "2", "3", "4"}));
            click(f, "cxButton2");
        }));
    }

    void cleanupTestCase()
    {
        m_program.stop();
    }
};

// Creates the full QApplication that the windows, the focus handling and the message boxes need.
QTEST_MAIN(TestDefinitions)
#include "tst_definitions.moc"
