// Bulk trip entry on a fresh installation: driven through its object names and keys, checked
// through a second connection.

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTest>

#include <functional>
#include <memory>

#include "data/datamodules.h"
#include "data/datasetmodel.h"
#include "definitions/lookups.h"
#include "support/drive.h"
#include "support/messagebox.h"
#include "support/program.h"
#include "support/widgets.h"
#include "trips/toplusefer.h"
#include "widgets/editors/editors.h"
#include "widgets/columns/gridcolumn.h"
#include "widgets/grid/gridtable.h"
#include "widgets/grid/gridview.h"
#include "widgets/base/messages.h"

using testsupport::answerNextMessageBox;
using testsupport::child;

namespace {

QPushButton *button(QWidget *w, const char *name)
{
    return child<QPushButton>(w, name);
}

// Opens the form through openTopluSefer and runs act on it. The result is false when the drive
// fails, which is why the tests wrap the call in QVERIFY. Each act ends by pressing Kaydet or
// İptal, or by closing the window, since it must bring the window down itself. A QVERIFY or
// QCOMPARE inside act returns from that lambda alone, so the checks after the drive still run.
bool driveToplu(const std::function<void(TFrm_TopluSefer *)> &act)
{
    return testsupport::drive<TFrm_TopluSefer>(openTopluSefer, [&](TFrm_TopluSefer *f) {
        // The window must be active before act runs: without an active window
        // QApplication::focusWidget() is null, and typeIntoCell and key would have nothing to send
        // keys to.
        QApplication::setActiveWindow(f);
        QVERIFY(QTest::qWaitForWindowActive(f));
        act(f);
    });
}

GridView *grid(TFrm_TopluSefer *f)
{
    return f->cxGridDBBandedTableView1;
}

// Column objects are named after the view with the field name appended, so "EVRAKNO" is looked up
// as "cxGridDBBandedTableView1EVRAKNO". Fields are passed in capitals to match.
GridColumn *column(TFrm_TopluSefer *f, const char *field)
{
    return grid(f)->column(QStringLiteral("cxGridDBBandedTableView1") + QLatin1String(field));
}

// The footer under a column once the database has counted the table.
QString footer(TFrm_TopluSefer *f, const char *field)
{
    QString text;
    // The text is assigned inside the condition, so what is returned is the very value that ended
    // the wait. The outcome of the wait is dropped on purpose: after five seconds without a total
    // the empty text goes back, and the caller's comparison fails showing it. Any non-empty text
    // ends the wait, so a test reading after a change relies on the view having dropped the old
    // total.
    static_cast<void>(
        QTest::qWaitFor([&] { return !(text = grid(f)->summaryText(column(f, field))).isEmpty(); }, 5000));
    return text;
}

// Collects one column from top to bottom in view order, as formatted text rather than stored
// values: a premium of 2.5 comes back as "2,50 ", trailing space included.
QStringList rowsOf(TFrm_TopluSefer *f, const char *field)
{
    QStringList out;
    for (int r = 0; r < grid(f)->rowCount(); ++r)
        out << grid(f)->displayText(r, column(f, field));
    return out;
}

// Puts the focus into a cell; the grid opens its editor there.
QWidget *focusCell(TFrm_TopluSefer *f, int viewRow, const char *field)
{
    // A message box before may have taken the activation.
    QApplication::setActiveWindow(f);
    // viewRow counts rows as they appear on screen, while the current row is set by its place in
    // the dataset, hence the conversion through sourceRow.
    GridView *view = grid(f);
    view->setCurrentSourceRow(view->sourceRow(viewRow));
    GridColumn *col = column(f, field);
    view->setCurrentColumn(col);
    // Each band is a table of its own, so the focus has to go to the one that holds the column.
    // Row and column are made current first, because the editor opens on the table's current cell.
    auto *table = static_cast<GridTable *>(view->tableOf(col->index()));
    table->setFocus(Qt::OtherFocusReason);
    // Receiving the focus may already have opened the editor; edit() is called only when it has
    // not. The result is null if no editor opens even then, which windowAndGrid checks for every
    // column.
    if (!table->openEditor())
        table->edit(table->currentIndex());
    return table->openEditor();
}

// Types into the focused cell editor, replacing its text.
void typeIntoCell(const QString &text)
{
    // Works on whatever has the focus, so focusCell or a key that opens an editor must come first.
    // If nothing has it, QVERIFY leaves this helper alone and the calling test goes on.
    QWidget *editor = QApplication::focusWidget();
    QVERIFY(editor);
    if (auto *line = qobject_cast<QLineEdit *>(editor))
        line->selectAll();
    // With the text selected, one Backspace empties the editor, so the new text does not land in
    // the middle of the old value.
    QTest::keyClick(editor, Qt::Key_Backspace);
    QTest::keyClicks(editor, text);
}

// Looks up the focus widget anew on each call, so a key that follows an Enter goes to the editor
// the Enter moved to.
void key(Qt::Key code, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget *w = QApplication::focusWidget();
    QVERIFY(w);
    QTest::keyClick(w, code, modifiers);
}

} // namespace

// One started program serves all tests. They are kept apart by init(), which resets the sefer
// table and its key generator but not the lookup tables, so a value added to a lookup table stays
// there for the tests that run later.
class TestTopluSefer : public QObject
{
    Q_OBJECT

    testsupport::ProgramFixture m_program;

    // Runs outside the form's edit transaction and so sees committed data only. That is how the
    // tests tell a row that is merely posted from one that Kaydet has stored.
    QVariant query(const QString &sql) { return m_program.query(sql); }
    int count(const QString &sql = QStringLiteral("select count(*) from sefer")) { return query(sql).toInt(); }
    // The dataset the form itself works on, with its pending changes; compare count(), which shows
    // what is stored.
    Dataset *sefer() { return Frm_DataModule->Tbl_Sefer; }

    // Takes eight SQL values in the column order below, key first, so the generator is not used.
    // The tests give keys well below 101, the first key the form will draw, so seeded and new rows
    // cannot collide.
    void seed(const QString &values)
    {
        m_program.execute(
            QStringLiteral("insert into sefer (id, tarih, saat, evrakno, tonaj, prim, gece_gunduz, semt) values (%1)")
                .arg(values));
    }

private slots:
    void initTestCase()
    {
        // A failure here makes Qt Test skip every test function, since none can work without the
        // program and its database.
        QVERIFY2(m_program.start(), qPrintable(m_program.errorString()));
        // Dataset errors are turned into message boxes so that a test can wait for them with
        // answerNextMessageBox, as refusedRowKeepsWindowOpen does.
        DatasetModel::setErrorHandler([](const QString &m) { messages::errorBox(nullptr, m); });
        // A rule of the database that refuses one document number.
        m_program.execute(QStringLiteral(
            "alter table sefer add constraint sefer_evrak_red check (evrakno is distinct from 'RED')"));
        // Gives the lookup tables known entries such as 'ILK SEMT', which the copy test stores in
        // a row and keyboardAlone picks from the list.
        m_program.seedLookups(QStringLiteral("ILK %1"));
    }

    // Qt Test calls this before each test function and before each of its data rows.
    void init()
    {
        // The dataset stays loaded after the form has gone, as tests reading sefer()->rowCount()
        // afterwards show, so it is closed before its table is emptied.
        sefer()->close();
        m_program.execute(QStringLiteral("delete from sefer"));
        // The first key drawn afterwards is 101, a number that several tests count on.
        m_program.execute(QStringLiteral("set generator gen_sefer_id to 100"));
    }

    void cleanupTestCase()
    {
        m_program.stop();
    }

    void windowAndGrid()
    {
        // Stored out of key order: the grid shows them by key.
        seed(QStringLiteral("30, '2024-05-03', '08:00', 'C', 3, null, null, null"));
        seed(QStringLiteral("10, '2024-05-01', '08:00', 'A', 1, 2.5, null, null"));
        seed(QStringLiteral("20, '2024-05-02', '08:00', 'B', 2, null, null, null"));
        QVERIFY(driveToplu([&](TFrm_TopluSefer *f) {
            // The global pointer follows the window: it holds the form while it is open and is
            // null once it has closed, which the tests use as proof of closing.
            QCOMPARE(Frm_TopluSefer.data(), f);
            QCOMPARE(f->windowTitle(), QStringLiteral("Toplu Sefer İşlemleri"));
            QVERIFY(!(f->windowFlags() & (Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint |
                                          Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
            // Equal minimum and maximum sizes mean that the window cannot be resized.
            QCOMPARE(f->minimumSize(), f->maximumSize());

            // Buttons: the bar on top left to right, Kaydet and İptal at the bottom right; none
            // takes the focus, and the keys are named.
            const char *top[] = {"cxButton1", "cxButton36", "cxButton4", "cxButton10"};
            const QStringList captions = {"Sefer Ekle", "Kopyala", "Sil", "Tanımlar"};
            QWidget *gridWidget = child(f, "cxGrid1");
            for (int i = 0; i < 4; ++i) {
                QCOMPARE(button(f, top[i])->text(), captions[i]);
                QVERIFY(button(f, top[i])->y() < gridWidget->y());
                if (i > 0)
                    QVERIFY(button(f, top[i - 1])->x() < button(f, top[i])->x());
            }
            QCOMPARE(button(f, "btn_kaydet")->text(), QStringLiteral("Kaydet"));
            QCOMPARE(button(f, "cxButton2")->text(), QStringLiteral("İptal"));
            // The last pixel row of the grid is y + height - 1: a grid at 40 with height 400 ends
            // at 439, and the button has to start below that.
            QVERIFY(button(f, "btn_kaydet")->y() > gridWidget->y() + gridWidget->height() - 1);
            QVERIFY(button(f, "btn_kaydet")->x() < button(f, "cxButton2")->x());
            QVERIFY(button(f, "cxButton2")->geometry().right() > f->width() - 20);
            // A programmatic click() does not move the focus, so the other tests cannot show what
            // a mouse press would do. This check does: with NoFocus a pressed button leaves the
            // cell editor, and the text in it, where they are.
            for (QPushButton *b : f->findChildren<QPushButton *>())
                QCOMPARE(b->focusPolicy(), Qt::NoFocus);
            QCOMPARE(button(f, "cxButton1")->toolTip(), QStringLiteral("Sefer Ekle (Ctrl+N)"));
            QCOMPARE(button(f, "btn_kaydet")->toolTip(), QStringLiteral("Kaydet (Ctrl+S)"));
            QCOMPARE(button(f, "cxButton10")->menu(), f->PopupMenu1);
            QCOMPARE(f->PopupMenu1->objectName(), QStringLiteral("PopupMenu1"));
            QStringList entries;
            for (QAction *a : f->PopupMenu1->actions())
                entries << a->objectName() + QLatin1Char('=') + a->text();
            QCOMPARE(entries, QStringList({"Semt1=Semt", "Mahalle1=Mahalle", "Cadde1=Cadde", "Sokak1=Sokak",
                                           "Cinsi1=Cinsi", "Plaka1=Plaka", "Plent1=Plent",
                                           "EkipBa1=Ekip Başı (Şoför)"}));

            // The grid: bands, places and widths, the key hidden, rows in key order.
            GridView *view = grid(f);
            QCOMPARE(view->objectName(), QStringLiteral("cxGridDBBandedTableView1"));
            QStringList screen;
            // Each entry reads band:caption:width, the band as its enum number. Tarih stands alone
            // in band 0, Tonaj and Prim Miktarı in band 2, and the other twelve in band 1. The
            // hidden key column does not appear in this order.
            for (GridColumn *c : view->screenOrder())
                screen << QStringLiteral("%1:%2:%3").arg(int(c->band())).arg(c->caption()).arg(c->width());
            QCOMPARE(screen, QStringList({"0:Tarih:85", "1:Evrak No:85", "1:Saat:65", "1:Semt:175",
                                          "1:Mahalle:175", "1:Cadde:175", "1:Sokak:175", "1:Cinsi:150",
                                          "1:Seri No:85", "1:Plaka:95", "1:Plent:175",
                                          "1:Ekip Başı (Şoför):150", "1:Sevk:200", "2:Tonaj:85",
                                          "2:Prim Miktarı:85"}));
            QVERIFY(!column(f, "ID")->isVisible());
            QCOMPARE(column(f, "ID")->band(), Band::Left);
            QVERIFY(view->isRowIndicatorVisible());
            QVERIFY(!view->isFilterRowVisible());
            QVERIFY(view->isFooterVisible());
            QVERIFY(view->isEditable());
            QCOMPARE(rowsOf(f, "EVRAKNO"), QStringList({"A", "B", "C"}));
            // A null premium is displayed as a bare 0, while a stored one gets two decimals, a
            // decimal comma and a trailing space.
            QCOMPARE(rowsOf(f, "PRIM"), QStringList({"2,50 ", "0", "0"}));
            // The date column's footer counts rows, here 3; the other two add up, 1 + 2 + 3 = 6
            // for the tonnage, and null premiums add nothing.
            QCOMPARE(footer(f, "TARIH"), QStringLiteral("3"));
            QCOMPARE(footer(f, "TONAJ"), QStringLiteral("6"));
            QCOMPARE(footer(f, "PRIM"), QStringLiteral("2,50 "));

            // Each cell edits with its column's editor; lists are the lookup datasets.
            const struct
            {
                const char *field;
                const char *editor;
                Dataset *list;
            } editors[] = {{"TARIH", "DateEdit", nullptr},
                           {"EVRAKNO", "QLineEdit", nullptr},
                           {"SAAT", "TimeEdit", nullptr},
                           {"SEMT", "LookupEdit", Frm_DataModule->Tbl_Semt},
                           {"MAHALLE", "LookupEdit", Frm_DataModule->Tbl_Mahalle},
                           {"CADDE", "LookupEdit", Frm_DataModule->Tbl_Cadde},
                           {"SOKAK", "LookupEdit", Frm_DataModule->Tbl_Sokak},
                           {"CINSI", "LookupEdit", Frm_DataModule->Tbl_Cinsi},
                           {"SERINO", "QLineEdit", nullptr},
                           {"PLAKA", "LookupEdit", Frm_DataModule->Tbl_Plaka},
                           {"PLENT", "LookupEdit", Frm_DataModule->Tbl_Plent},
                           {"EKIP_BASI", "LookupEdit", Frm_DataModule->Tbl_Formen},
                           {"SEVK", "QLineEdit", nullptr},
                           {"TONAJ", "NumberEdit", nullptr},
                           {"PRIM", "NumberEdit", nullptr}};
            for (const auto &e : editors) {
                QWidget *editor = focusCell(f, 0, e.field);
                QVERIFY2(editor, e.field);
                // Both sides are C strings, which QCOMPARE compares by content. The name is that
                // of the exact class, so a subclass of the expected editor would fail.
                QCOMPARE(editor->metaObject()->className(), e.editor);
                // Compared by address: the editor must list the shared lookup dataset itself, not
                // another one with the same rows.
                if (e.list)
                    QCOMPARE(static_cast<LookupEdit *>(editor)->listDataset(), e.list);
                // The limit of 50 characters is asked of line edits that are not a ValueLineEdit,
                // such as the plain ones for EVRAKNO, SERINO and SEVK.
                if (auto *line = qobject_cast<QLineEdit *>(editor); line && !qobject_cast<ValueLineEdit *>(line))
                    QCOMPARE(line->maxLength(), 50);
            }
            button(f, "cxButton2")->click();
        }));
        QVERIFY(Frm_TopluSefer.isNull());
    }

    // New rows come last, the footer counts them, and İptal (or a close from the window
    // manager, which runs it) takes them all back; their keys stay spent.
    void addedRowsUndone_data()
    {
        QTest::addColumn<bool>("byWindowManager");
        QTest::newRow("İptal") << false;
        QTest::newRow("closed by the window manager") << true;
    }

    void addedRowsUndone()
    {
        QFETCH(bool, byWindowManager);
        seed(QStringLiteral("1, '2024-05-01', '08:00', 'A', 1, null, null, null"));
        seed(QStringLiteral("2, '2024-05-02', '08:00', 'B', 2, null, null, null"));
        QVERIFY(driveToplu([&](TFrm_TopluSefer *f) {
            QCOMPARE(footer(f, "TARIH"), QStringLiteral("2"));
            for (int i = 0; i < 3; ++i)
                button(f, "cxButton1")->click();
            // Two seeded rows plus three new ones; the new ones start at index 2, which is why
            // mid(2) below picks out exactly those.
            QCOMPARE(grid(f)->rowCount(), 5);
            const QString today = QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
            QCOMPARE(rowsOf(f, "TARIH").mid(2), QStringList({today, today, today}));
            QCOMPARE(footer(f, "TARIH"), QStringLiteral("5"));
            QCOMPARE(count(), 2); // uncommitted
            if (byWindowManager)
                f->close();
            else
                button(f, "cxButton2")->click();
        }));
        QVERIFY(Frm_TopluSefer.isNull());
        QCOMPARE(count(), 2);
        // Generators work outside transactions, so undoing the rows does not give their keys back:
        // 100 + 3 = 103. A step of 0 reads the value without drawing a key.
        QCOMPARE(query(QStringLiteral("select gen_id(gen_sefer_id, 0) from rdb$database")).toInt(), 103);
        // If İptal had left inserted rows in the edit transaction, this commit would store them
        // and the count below would exceed 2.
        Frm_DataModule->Tr_Edit->commit(); // nothing is left pending
        QCOMPARE(count(), 2);
        QCOMPARE(sefer()->rowCount(), 2);
    }

    // A new row's document number typed, and Kaydet pressed while its editor still holds it
    // (a pressed button does not take the focus).
    void newRowTypedAndSaved()
    {
        QVERIFY(driveToplu([&](TFrm_TopluSefer *f) {
            button(f, "cxButton1")->click();
            // Adding a row must already have opened its document number editor, so the clerk can
            // type without clicking; no focusCell is used here for that reason.
            QWidget *editor = QApplication::focusWidget();
            QVERIFY(editor);
            QCOMPARE(editor->objectName(), QStringLiteral("editor_cxGridDBBandedTableView1EVRAKNO"));
            QTest::keyClicks(editor, QStringLiteral("E-77"));
            button(f, "btn_kaydet")->click();
        }));
        QVERIFY(Frm_TopluSefer.isNull());
        QCOMPARE(count(QStringLiteral("select count(*) from sefer where evrakno = 'E-77'")), 1);
        // Today's date and time, taken together so that a run across midnight holds too.
        const QDateTime stored(query(QStringLiteral("select tarih from sefer")).toDate(),
                               query(QStringLiteral("select saat from sefer")).toTime());
        QVERIFY2(qAbs(stored.secsTo(QDateTime::currentDateTime())) < 120, qPrintable(stored.toString()));
        // The form has gone by now, yet the shared dataset still stands on the saved row.
        QCOMPARE(sefer()->value(QStringLiteral("EVRAKNO")).toString(), QStringLiteral("E-77"));
    }

    void deletedRowComesBackWithIptal()
    {
        seed(QStringLiteral("1, '2024-05-01', '08:00', 'A', 1, null, null, null"));
        seed(QStringLiteral("2, '2024-05-02', '08:00', 'B', 2, null, null, null"));
        QVERIFY(driveToplu([&](TFrm_TopluSefer *f) {
            focusCell(f, 1, "EVRAKNO");
            // The answer has to be arranged before the click, because the message box is modal and
            // click() does not return until it has been dealt with. The record then tells whether
            // a box came up and what it said.
            auto no = answerNextMessageBox(QMessageBox::No);
            button(f, "cxButton4")->click();
            QVERIFY(no->answered);
            CHECK_BOX(no, QStringLiteral("Dikkat"), QStringLiteral("Seçili kaydı silmek istiyor musunuz ?"), QMessageBox::Warning);
            QCOMPARE(rowsOf(f, "EVRAKNO"), QStringList({"A", "B"}));
            auto yes = answerNextMessageBox(QMessageBox::Yes);
            button(f, "cxButton4")->click();
            QVERIFY(yes->answered);
            QCOMPARE(rowsOf(f, "EVRAKNO"), QStringList({"A"}));
            // Only A's tonnage of 1 is left once B's 2 has been taken out.
            QCOMPARE(footer(f, "TONAJ"), QStringLiteral("1"));
            QCOMPARE(count(), 2); // uncommitted
            button(f, "cxButton2")->click();
        }));
        QCOMPARE(count(QStringLiteral("select count(*) from sefer where evrakno = 'B'")), 1);
        QCOMPARE(sefer()->rowCount(), 2);
    }

    void emptyTableMessages_data()
    {
        QTest::addColumn<QString>("pressed");
        QTest::addColumn<QString>("text");
        QTest::newRow("Kopyala") << "cxButton36" << "Kayıt bulunamadı !";
        QTest::newRow("Sil") << "cxButton4" << "Silinecek kayıt bulunumadı !";
    }

    // With no rows there is nothing to copy or delete: either button must explain that in a box
    // and leave the grid empty, not add a blank row or ask for confirmation.
    void emptyTableMessages()
    {
        QFETCH(QString, pressed);
        QFETCH(QString, text);
        QVERIFY(driveToplu([&](TFrm_TopluSefer *f) {
            auto box = answerNextMessageBox(QMessageBox::Ok);
            f->findChild<QPushButton *>(pressed)->click();
            QVERIFY(box->answered);
            CHECK_BOX(box, QStringLiteral("Bilgi"), text, QMessageBox::Information);
            QCOMPARE(grid(f)->rowCount(), 0);
            button(f, "cxButton2")->click();
        }));
    }

    // The copy holds every value of the row as the grid shows it, shift and premium included,
    // under a new key, last.
    void copiedRowKeepsEverythingButTheKey()
    {
        // The shift value '2' goes through gece_gunduz, for which the grid has no column, so its
        // copy can be checked in the database alone.
        seed(QStringLiteral("7, '2024-05-01', '21:15', 'A', 4.5, 12.5, '2', 'ILK SEMT'"));
        seed(QStringLiteral("8, '2024-05-02', '08:00', 'B', 2, null, null, null"));
        QVERIFY(driveToplu([&](TFrm_TopluSefer *f) {
            focusCell(f, 0, "EVRAKNO");
            typeIntoCell(QStringLiteral("A2")); // still in its editor
            button(f, "cxButton36")->click();
            // The typed text has to reach the original row before the copy is taken, otherwise one
            // of the two would still read "A".
            QCOMPARE(rowsOf(f, "EVRAKNO"), QStringList({"A2", "B", "A2"}));
            // The copy is the current row and has the generator's next key, 100 + 1.
            QCOMPARE(sefer()->value(QStringLiteral("ID")).toInt(), 101);
            QCOMPARE(QApplication::focusWidget()->objectName(),
                     QStringLiteral("editor_cxGridDBBandedTableView1EVRAKNO"));
            QCOMPARE(footer(f, "TARIH"), QStringLiteral("3"));
            // The premium now counts twice: 12.5 + 12.5 = 25.
            QCOMPARE(footer(f, "PRIM"), QStringLiteral("25,00 "));
            button(f, "btn_kaydet")->click();
        }));
        const QString columns = QStringLiteral("tarih, saat, evrakno, tonaj, prim, gece_gunduz, semt");
        // Grouping by everything but the key folds the two rows into one group if they agree in
        // each column; a single difference would give 2. Both %1 are filled by the same argument.
        QCOMPARE(count(QStringLiteral("select count(*) from (select %1 from sefer where id in (7, 101) "
                                      "group by %1)").arg(columns)),
                 1);
        // Rules out the case where the copy is missing, which would also give one group above, or
        // where both rows lost the same values.
        QCOMPARE(count(QStringLiteral("select count(*) from sefer where id = 101 and gece_gunduz = '2' "
                                      "and prim = 12.5 and saat = '21:15'")),
                 1);
    }

    // Count and sums follow every change before anything is saved: a new row, a value typed
    // into it, a copy, a deletion, a change of a stored row.
    void footerFollowsEveryChange()
    {
        seed(QStringLiteral("1, '2024-05-01', '08:00', 'A', 5, 1.5, null, null"));
        seed(QStringLiteral("2, '2024-05-02', '08:00', 'B', 10, 2.5, null, null"));
        seed(QStringLiteral("3, '2024-05-03', '08:00', 'C', 20, null, null, null"));
        QVERIFY(driveToplu([&](TFrm_TopluSefer *f) {
            const auto footers = [&] {
                return QStringList{footer(f, "TARIH"), footer(f, "TONAJ"), footer(f, "PRIM")};
            };
            // 5 + 10 + 20 = 35 for the tonnage and 1.5 + 2.5 = 4 for the premium; the null of row
            // C adds nothing.
            QCOMPARE(footers(), QStringList({"3", "35", "4,00 "}));
            button(f, "cxButton1")->click();
            // The new row raises the count to 4, but its empty tonnage and premium leave the sums
            // alone.
            QCOMPARE(footers(), QStringList({"4", "35", "4,00 "}));
            focusCell(f, 3, "TONAJ");
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("7"));
            key(Qt::Key_Return); // into the row, not yet posted
            QCOMPARE(sefer()->state(), DataState::Edit);
            QCOMPARE(footers(), QStringList({"4", "42", "4,00 "}));
            button(f, "cxButton36")->click();
            // The copy brings another 7, so 42 becomes 49. It also becomes the current row, which
            // makes it the one the deletion below takes out, returning the sum to 42.
            QCOMPARE(footers(), QStringList({"5", "49", "4,00 "}));
            auto yes = answerNextMessageBox(QMessageBox::Yes);
            button(f, "cxButton4")->click();
            QVERIFY(yes->answered);
            QCOMPARE(footers(), QStringList({"4", "42", "4,00 "}));
            focusCell(f, 0, "PRIM");
            typeIntoCell(QStringLiteral("100,25"));
            key(Qt::Key_Return);
            // The first row's premium goes from 1.5 to 100.25, so 4 - 1.5 + 100.25 = 102.75.
            QCOMPARE(footers(), QStringList({"4", "42", "102,75 "}));
            // The stored sum is still 1.5 + 2.5, so the footer's figure has come from the pending
            // changes.
            QCOMPARE(count(QStringLiteral("select sum(prim) from sefer")), 4);
            button(f, "cxButton2")->click();
        }));
    }

    // The database refuses a row at Kaydet: its error shows, the window stays with that row
    // still being edited and the rows posted before it pending; corrected, all are stored.
    void refusedRowKeepsWindowOpen()
    {
        QVERIFY(driveToplu([&](TFrm_TopluSefer *f) {
            button(f, "cxButton1")->click();
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("A1"));
            // Starting a second row posts the first one, so A1 is already in the edit transaction
            // when Kaydet tries to post RED.
            button(f, "cxButton1")->click();
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("RED"));
            auto error = answerNextMessageBox(QMessageBox::Ok);
            button(f, "btn_kaydet")->click();
            QVERIFY(error->answered);
            CHECK_BOX(error, messages::programTitle());
            // Firebird keeps unquoted names in capitals, so the constraint created in lower case
            // is reported this way.
            QVERIFY2(error->text.contains(QStringLiteral("SEFER_EVRAK_RED")), qPrintable(error->text));
            QVERIFY(!Frm_TopluSefer.isNull());
            QCOMPARE(sefer()->state(), DataState::Edit);
            QCOMPARE(sefer()->value(QStringLiteral("EVRAKNO")).toString(), QStringLiteral("RED"));
            QCOMPARE(count(), 0);
            // A pending row is visible only inside its own transaction, so this query runs on
            // Tr_Edit; count() just above cannot see A1 and gives 0.
            fb::Statement pending(Frm_DataModule->IBDatabase,
                                  QStringLiteral("select count(*) from sefer where evrakno = 'A1'"),
                                  fb::Statement::Parameters::Named, Frm_DataModule->Tr_Edit);
            pending.openCursor(Frm_DataModule->Tr_Edit);
            QVERIFY(pending.fetch());
            QCOMPARE(pending.value(0).toInt(), 1);
            pending.closeCursor();

            // Row 1 is the refused one. Correcting it in place and saving again must store A1 as
            // well, without its being entered a second time.
            focusCell(f, 1, "EVRAKNO");
            typeIntoCell(QStringLiteral("B2"));
            button(f, "btn_kaydet")->click();
        }));
        QVERIFY(Frm_TopluSefer.isNull());
        QCOMPARE(count(QStringLiteral("select count(*) from sefer where evrakno in ('A1', 'B2')")), 2);
    }

    // A date or time cell takes only what its mask allows, all of it; anything else is refused
    // with the text the form's editor shows, and stays in the cell until typed over or escaped.
    void maskedCellsRefuseTheRest_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        // The letter and the dash do not fit the time mask, leaving three digits where four are
        // needed. "2599" below fills the mask but would be 25:99, and "31022026" is complete yet
        // names no day of the calendar.
        QTest::newRow("time with a letter, short of a digit") << "SAAT" << "B-003" << "Saat bilgisi çevrilemiyor.";
        QTest::newRow("time past the day") << "SAAT" << "2599" << "Saat bilgisi çevrilemiyor.";
        QTest::newRow("31 February") << "TARIH" << "31022026" << "Tarih bilgisi çevrilemiyor.";
        QTest::newRow("date short of a digit") << "TARIH" << "0105202" << "Tarih bilgisi çevrilemiyor.";
    }

    void maskedCellsRefuseTheRest()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        seed(QStringLiteral("1, '2024-05-01', '08:00', 'A', 1, null, null, null"));
        // Declared outside the drive so the comparisons can run after the window has closed; a
        // failed one inside act would leave before Escape and Kaydet are reached.
        std::shared_ptr<testsupport::MessageBoxRecord> box;
        QString kept, selected;
        QVERIFY(driveToplu([&](TFrm_TopluSefer *f) {
            auto *cell = qobject_cast<QLineEdit *>(focusCell(f, 0, field.toLatin1().constData()));
            QVERIFY(cell);
            typeIntoCell(typed);
            box = answerNextMessageBox(QMessageBox::Ok);
            QTest::keyClick(cell, Qt::Key_Tab);
            // Waits for the box instead of assuming that it is up when the key event returns.
            QTRY_VERIFY(box->shown);
            // The Tab must not have moved on: the refused cell stays current until its text is
            // dealt with.
            QCOMPARE(grid(f)->currentColumn(), column(f, field.toLatin1().constData()));
            kept = cell->displayText();
            selected = cell->selectedText();
            // Escape drops the refused text, so Kaydet can then close the window; the query at the
            // end shows the row with its old date and time.
            QTest::keyClick(cell, Qt::Key_Escape);
            button(f, "btn_kaydet")->click();
        }));
        QCOMPARE(box->text, message);
        // Displayed and selected text being equal means that the whole content is selected, so the
        // next key typed replaces it.
        QCOMPARE(kept, selected);
        QVERIFY(!kept.isEmpty());
        QCOMPARE(count(QStringLiteral("select count(*) from sefer where tarih = '2024-05-01' and saat = '08:00'")), 1);
    }

    // Rows read long ago and changed or deleted by another clerk since: typing over one writes
    // only the cell typed, and only while it holds what the grid read; a delete reaches only
    // a row still as read. Otherwise the clerk is told and the grid shows what is stored.
    void otherClerkMeanwhile_data()
    {
        QTest::addColumn<QString>("other");
        QTest::addColumn<QString>("typed"); // into EVRAKNO of the second row; empty: delete it
        QTest::addColumn<QString>("stored"); // EVRAKNO|TONAJ of the second row after "Kaydet", or "-"
        QTest::addColumn<QString>("told");
        const QString tonaj = QStringLiteral("update sefer set tonaj = 9 where id = 2");
        // The other clerk's tonnage and the typed number both survive as "B2|9". Had the whole row
        // been written back, the old tonnage of 2 would have overwritten the 9.
        QTest::newRow("different columns") << tonaj << "B2" << "B2|9" << "";
        QTest::newRow("same column") << "update sefer set evrakno = 'X' where id = 2" << "B2" << "X|2"
                                     << "değiştirildi";
        QTest::newRow("B deletes") << "delete from sefer where id = 2" << "B2" << "-" << "silindi";
        QTest::newRow("B changes, A deletes") << tonaj << "" << "B|9" << "değiştirildi";
    }

    void otherClerkMeanwhile()
    {
        QFETCH(QString, other);
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QFETCH(QString, told);
        seed(QStringLiteral("1, '2024-05-01', '08:00', 'A', 1, null, null, null"));
        seed(QStringLiteral("2, '2024-05-02', '08:00', 'B', 2, null, null, null"));
        std::shared_ptr<testsupport::MessageBoxRecord> box;
        QStringList shown;
        QVERIFY(driveToplu([&](TFrm_TopluSefer *f) {
            // Executed after the form has opened, so the grid still holds the earlier values when
            // the typing or the deletion starts.
            m_program.execute(other);
            focusCell(f, 1, "EVRAKNO");
            if (typed.isEmpty()) {
                // A deletion brings two boxes from one click: first the question, answered Yes,
                // then the notice about the other clerk. Both answers must be waiting before the
                // click.
                answerNextMessageBox(QMessageBox::Yes);
                if (!told.isEmpty())
                    box = answerNextMessageBox(QMessageBox::Ok);
                button(f, "cxButton4")->click();
            } else {
                typeIntoCell(typed);
                if (!told.isEmpty())
                    box = answerNextMessageBox(QMessageBox::Ok);
                button(f, "btn_kaydet")->click();
            }
            // With nothing to report, Kaydet has already saved and closed the window, so f must
            // not be used any further.
            if (told.isEmpty())
                return;
            QTRY_VERIFY(box->shown);
            QVERIFY(!Frm_TopluSefer.isNull());
            // Read before the second Kaydet, while the window is still there. It shows whether the
            // grid has taken over the stored row: "X|2" must appear as X, and a deleted row must
            // be gone.
            shown = rowsOf(f, "EVRAKNO");
            button(f, "btn_kaydet")->click();
        }));
        if (!told.isEmpty()) {
            QVERIFY2(box->text.contains(told), qPrintable(box->text));
            QCOMPARE(shown, stored == QLatin1String("-") ? QStringList{"A"}
                                                         : QStringList({"A", stored.section('|', 0, 0)}));
        }
        // max() over no rows is null, which coalesce turns into "-", so a deleted row gives a
        // comparable text too. The cast drops decimals, giving "B2|9".
        QCOMPARE(query(QStringLiteral("select coalesce(max(evrakno || '|' || cast(tonaj as integer)), '-') "
                                      "from sefer where id = 2"))
                     .toString(),
                 stored);
    }

    // Trips entered with the keyboard alone: Ctrl+N for a new row, Enter from cell to cell and
    // from a row's last cell to the next row's first, Ctrl+S to save; Escape does nothing.
    void keyboardAlone()
    {
        seed(QStringLiteral("1, '2024-05-01', '08:00', 'A', 1, null, null, null"));
        seed(QStringLiteral("2, '2024-05-02', '08:00', 'B', 2, null, null, null"));
        QVERIFY(driveToplu([&](TFrm_TopluSefer *f) {
            focusCell(f, 0, "PRIM");
            typeIntoCell(QStringLiteral("9"));
            key(Qt::Key_Return);
            // The premium is the last column on screen, so Enter there wraps to the date of the
            // next row and posts the row just left.
            QCOMPARE(grid(f)->currentSourceRow(), grid(f)->sourceRow(1));
            QCOMPARE(grid(f)->currentColumn(), column(f, "TARIH"));
            QCOMPARE(count(QStringLiteral("select count(*) from sefer where prim = 9")), 0); // posted only
            key(Qt::Key_Escape);
            // Escape must not close the window, as it does by default in a QDialog; that would
            // throw away the trips entered so far.
            QVERIFY(f->isVisible());

            key(Qt::Key_N, Qt::ControlModifier);
            QCOMPARE(grid(f)->rowCount(), 3);
            QCOMPARE(QApplication::focusWidget()->objectName(),
                     QStringLiteral("editor_cxGridDBBandedTableView1EVRAKNO"));
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("K1"));
            key(Qt::Key_Return);
            QCOMPARE(grid(f)->currentColumn(), column(f, "SAAT"));
            // The time is accepted as the new row already has it, and the focus goes on to SEMT.
            key(Qt::Key_Return);
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("ILK S")); // SEMT from its list (Turkish folding: "ilk" is not "ILK")
            // Saves with "ILK S" still in the list editor; the last query shows that it was
            // completed to 'ILK SEMT' before being stored.
            key(Qt::Key_S, Qt::ControlModifier);
        }));
        QVERIFY(Frm_TopluSefer.isNull());
        QCOMPARE(count(QStringLiteral("select count(*) from sefer where prim = 9 and id = 1")), 1);
        QCOMPARE(count(QStringLiteral("select count(*) from sefer where evrakno = 'K1' and semt = 'ILK SEMT'")), 1);
    }

    // More trips than the first read brings: a new row goes last, beyond the rows not yet read.
    // The grid must not pull those rows in under the row being typed into (it would vanish from
    // sight), yet they must come when the user scrolls to the end or leaves the new row.
    void newRowBeyondUnreadRows()
    {
        m_program.execute(QStringLiteral(
            "execute block as declare i int = 1; begin while (i <= 5000) do begin "
            "insert into sefer (id, tarih, evrakno) values (:i, '2024-05-01', 'E' || :i); i = i + 1; end end"));
        // The inserted keys run from 1 to 5000, so the generator is moved on and the new row gets
        // 5001, which marks it in the checks below.
        m_program.execute(QStringLiteral("set generator gen_sefer_id to 5000"));
        QVERIFY(driveToplu([&](TFrm_TopluSefer *f) {
            QTest::qWait(20);
            // How many rows the first read brings is left open; the test only needs it to be fewer
            // than 5000 and works from this number.
            const int read = sefer()->rowCount();
            QVERIFY2(read < 5000, "the test needs trips left unread");
            auto *middle = static_cast<GridTable *>(grid(f)->bandView(Band::Middle));
            // True when the rectangle of the current cell touches the visible part of the table.
            // The middle band is asked because the new row's editor opens in EVRAKNO, which is
            // there.
            const auto currentInSight = [&] {
                return middle->visualRect(middle->currentIndex()).intersects(middle->viewport()->rect());
            };

            key(Qt::Key_N, Qt::ControlModifier);
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("YENI"));
            QTest::qWait(20);
            // One row more than before: typing has not triggered a further read. As indexes start
            // at 0, the new row is at index read, directly after the rows loaded so far.
            QCOMPARE(sefer()->rowCount(), read + 1);
            QCOMPARE(grid(f)->currentSourceRow(), read);
            QVERIFY(currentInSight());

            // The user's own scrolling to the end brings more, placed before the new row.
            auto *bar = grid(f)->findChild<QScrollBar *>();
            QVERIFY(bar);
            bar->triggerAction(QAbstractSlider::SliderToMaximum);
            QTest::qWait(20);
            const int scrolled = sefer()->rowCount();
            QVERIFY2(scrolled > read + 1, qPrintable(QString::number(scrolled)));
            // The newly read rows must have gone in ahead of the new one, so its key is still
            // found at the last index.
            QCOMPARE(sefer()->valueAt(scrolled - 1, sefer()->fieldIndex(QStringLiteral("ID"))).toInt(), 5001);
            QVERIFY(sefer()->isEditing()); // still the new row's, with what was typed

            // Leaving the new row for the last row read, in sight: the rows after it come.
            grid(f)->setCurrentSourceRow(scrolled - 2);
            QTest::qWait(20);
            QVERIFY(sefer()->rowCount() > scrolled);
            QCOMPARE(sefer()->valueAt(sefer()->rowCount() - 1, sefer()->fieldIndex(QStringLiteral("ID"))).toInt(), 5001);
            button(f, "btn_kaydet")->click();
        }));
        QCOMPARE(count(QStringLiteral("select count(*) from sefer where id = 5001 and evrakno = 'YENI'")), 1);
        QCOMPARE(count(), 5001);
    }

    // Each "Tanımlar" entry opens its lookup window; a value saved there is in the grid's list
    // at once.
    void definitionsFromTheMenu()
    {
        seed(QStringLiteral("1, '2024-05-01', '08:00', 'A', 1, null, null, null"));
        QVERIFY(driveToplu([&](TFrm_TopluSefer *f) {
            const QStringList classes = {"TFrm_Semt",  "TFrm_Mahelle", "TFrm_Cadde", "TFrm_Sokak",
                                         "TFrm_Cinsi", "TFrm_Plaka",   "TFrm_Plent", "TFrm_Formen"};
            // Menu entries and window classes are matched by position, so a change in the menu's
            // order needs the same change in the list above.
            const QList<QAction *> actions = f->PopupMenu1->actions();
            for (int i = 0; i < actions.size(); ++i) {
                QString opened;
                // A second drive nested in the form's own: triggering the entry opens a dialog,
                // and the inner lambda runs on it.
                QVERIFY(testsupport::drive<QDialog>([&] { actions[i]->trigger(); }, [&](QDialog *d) {
                    opened = QString::fromLatin1(d->metaObject()->className());
                    // Only the first entry, Semt, is taken through adding and saving a value; for
                    // the others the class of the opened window is enough.
                    if (i > 0)
                        return;
                    QApplication::setActiveWindow(d);
                    QVERIFY(QTest::qWaitForWindowActive(d));
                    button(d, "cxButton3")->click(); // Kayıt Ekle
                    // Makes sure that the typing goes to the dialog and not to a cell of the trip
                    // grid behind it.
                    QVERIFY(d->isAncestorOf(QApplication::focusWidget()));
                    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("YENI SEMT"));
                    button(d, "cxButton1")->click(); // Kaydet
                }));
                QCOMPARE(opened, classes[i]);
            }
            auto *semt = qobject_cast<LookupEdit *>(focusCell(f, 0, "SEMT"));
            QVERIFY(semt);
            QStringList listed;
            // Reads the list offered by the open cell editor itself, without reopening the form,
            // so the new entry has to have reached it already.
            for (int r = 0; r < semt->listModel()->rowCount(); ++r)
                listed << semt->listModel()->index(r, 0).data().toString();
            QVERIFY2(listed.contains(QStringLiteral("YENI SEMT")), qPrintable(listed.join(',')));
            button(f, "cxButton2")->click();
        }));
        // The form was left with İptal, yet the entry is stored: the lookup window saves on its
        // own and does not depend on how the trip entry ends.
        QCOMPARE(count(QStringLiteral("select count(*) from semt where semt = 'YENI SEMT'")), 1);
    }
};

// Supplies main() with a QApplication, which widgets need. The moc output is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestTopluSefer)
#include "toplusefer_test.moc"
