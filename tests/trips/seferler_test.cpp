// The trip list and its column chooser on a fresh installation: driven through their object
// names, checked through a second connection.

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <freexl.h>

#include <functional>
#include <memory>

#include "data/datamodules.h"
#include "data/datasetmodel.h"
#include "data/formats.h"
#include "data/queryrecord.h"
#include "reports/faaliyet.h"
#include "support/drive.h"
#include "support/messagebox.h"
#include "support/pdf.h"
#include "support/program.h"
#include "support/widgets.h"
#include "trips/kolon_ayarla.h"
#include "trips/sefer.h"
#include "trips/seferler.h"
#include "trips/toplusefer.h"
#include "widgets/editors/editors.h"
#include "widgets/grid/gridmodel.h"
#include "widgets/grid/gridview.h"
#include "widgets/base/keyboard.h"
#include "widgets/base/messages.h"
#include "widgets/commands/tablecommands.h"
#include "xls/xlsreader.h"

using testsupport::answerNextMessageBox;
using testsupport::child;
using testsupport::whenModal;

namespace {

// Drives the trip list window and the windows it opens with clicks and keys, then checks both what
// the grid shows and what the database stores. Each case seeds rows through the fixture's own
// connection, opens the list with driveList(), acts inside its callback and reads the result with
// listed() or a count query. A modal window blocks the click that opens it, so its answer is
// registered before that click and the record it fills in is examined afterwards. The cases share
// one database, one data module and one layout file, which init() puts back to a known state
// before each of them.
const QString kView = QStringLiteral("cxGridDBBandedTableView1");

// Clicked as a clerk clicks: in the active window.
void click(QWidget *w, const char *button)
{
    // A modal form or message box closed just before may have taken the activation with it, so the
    // window is made active again before the button is pressed.
    QApplication::setActiveWindow(w->window());
    testsupport::click(w, button);
}

// Grid columns are found by object name, which is the view's name followed by the field name:
// "EVRAKNO" becomes "cxGridDBBandedTableView1EVRAKNO". The filter cells and the bulk form's
// editors build their names on the same pattern with a prefix.
GridColumn *column(TFrm_Seferler *w, const char *field)
{
    return w->cxGridDBBandedTableView1->column(kView + QLatin1String(field));
}

// The document numbers the grid shows, in its order.
QStringList listed(TFrm_Seferler *w)
{
    // The loop runs over view rows, so the result reflects the sort and the filter row in force.
    // Source rows, which setCurrentSourceRow() takes, are numbered separately and have to be
    // mapped before they are compared with these.
    GridView *view = w->cxGridDBBandedTableView1;
    QStringList out;
    for (int r = 0; r < view->rowCount(); ++r)
        out << view->displayText(r, column(w, "EVRAKNO"));
    return out;
}

// Opens the list, runs the callback while it is open and hands on drive()'s result. QVERIFY
// returns from the function it stands in, so a failed check inside the callback ends the callback
// and not the calling test.
bool driveList(const std::function<void(TFrm_Seferler *)> &act)
{
    return testsupport::drive<TFrm_Seferler>(openSeferler, [&](TFrm_Seferler *w) {
        QApplication::setActiveWindow(w);
        // Shortcuts and focus checks depend on an active window, so the callback does not start
        // before the list has become one.
        QVERIFY(QTest::qWaitForWindowActive(w));
        act(w);
    });
}

// What the trip form showed when the next operation opened it, answered with `button`.
struct FormSeen
{
    // Kept so that a case expecting no form can set stop on it; tripDeletedElsewhere() does this,
    // and without it the wait could answer a form that a later step opens.
    std::shared_ptr<testsupport::ModalWait> wait; // stop it when a form opened later is not this one's
    bool shown = false;
    QString evrakNo;
    bool kaydetEnabled = false;
};

// Call this before the click or key that opens the form. The record is shared between the caller
// and the handler, because the handler runs later, after this function has returned.
std::shared_ptr<FormSeen> answerTripForm(const char *button)
{
    auto seen = std::make_shared<FormSeen>();
    seen->wait = testsupport::whenModal<TFrm_Sefer>([seen, button](TFrm_Sefer *f) {
        seen->shown = true;
        // The fields are read before the button is pressed, since the press is what ends the form.
        seen->evrakNo = child<QLineEdit>(f, "cxDBTextEdit1")->text();
        seen->kaydetEnabled = child<QAbstractButton>(f, "btn_kaydet")->isEnabled();
        // The names belong to the form and are used again in other windows: cxButton2 leaves the
        // trip form without saving here, while in the list it is "Listele". A disabled button
        // ignores click(), so a form opened for viewing has to be answered with cxButton2 and not
        // with btn_kaydet.
        child<QAbstractButton>(f, button)->click();
    });
    return seen;
}

} // namespace

// Test cases for the list. Inside a case the order is seed, open, act, check; expected rows and
// totals come from seedMonth() unless the case adds trips of its own.
class TestSeferler : public QObject
{
    Q_OBJECT

    testsupport::ProgramFixture m_program;
    // Read once for the whole run, so the seeded dates and the expected month bounds are worked
    // out from the same day.
    QDate m_today = QDate::currentDate();

    QVariant query(const QString &sql) { return m_program.query(sql); }
    // A result that does not convert to a number, a null included, comes out as 0, so a check for
    // 0 does not by itself show that the query found its table.
    int count(const QString &sql) { return query(sql).toInt(); }

    // Inserts one trip with a given key. The id goes into the street district as well, so id 3
    // gets 'SEMT 3' and a copied row can be recognised by it. An invalid date is stored as null.
    void seed(int id, const QDate &date, const QString &evrakNo, double tonaj = 1, double prim = 10)
    {
        // The quotes are part of the value here and absent from the template, because null has to
        // reach the statement unquoted.
        const QString tarih = date.isValid() ? QStringLiteral("'%1'").arg(date.toString(Qt::ISODate))
                                             : QStringLiteral("null");
        // Date and document number are filled in by one arg() call, so a percent sign in one of
        // them is not taken for the other's marker. Apostrophes are doubled for the SQL literal:
        // X'1 is sent as X''1. The numbers go through plain markers, which arg() writes in the C
        // locale, so 25.5 keeps its point whatever default locale initTestCase() has set.
        m_program.execute(
            QStringLiteral("insert into sefer (id, tarih, saat, evrakno, semt, tonaj, prim) values "
                           "(%1, %2, '08:30', '%3', 'SEMT %1', %4, %5)")
                .arg(id)
                .arg(tarih, QString(evrakNo).replace(u'\'', QStringLiteral("''")))
                .arg(tonaj)
                .arg(prim));
    }

    // Three trips this month, given out of date order, and one in the month before.
    void seedMonth()
    {
        // Dates are counted from the first of the month: A-1 on the 1st, B-2 on the 2nd, C-3 on
        // the 3rd. In date order they are source rows 0, 1 and 2 with ids 2, 3 and 1. Their
        // tonnage adds up to 1.25 + 4 + 2.5 = 7.75 and their premium to 50 + 25.5 + 100 = 175.5.
        // ESKI lies one day before the month, so the table holds four trips while the list shows
        // three.
        const QDate first(m_today.year(), m_today.month(), 1);
        seed(1, first.addDays(2), QStringLiteral("C-3"), 2.5, 100);
        seed(2, first, QStringLiteral("A-1"), 1.25, 50);
        seed(3, first.addDays(1), QStringLiteral("B-2"), 4, 25.5);
        seed(4, first.addDays(-1), QStringLiteral("ESKI"), 8, 1);
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_program.start(), qPrintable(m_program.errorString()));
        // The expected texts carry decimal commas and dotted dates, so the default locale has to
        // be in place before a window formats anything.
        QLocale::setDefault(formats::locale());
        // Dataset errors are turned into message boxes, which lets a case catch them with
        // answerNextMessageBox() and compare their text.
        DatasetModel::setErrorHandler([](const QString &m) { messages::errorBox(nullptr, m); });
    }

    // Runs before each case and before each data row of a case. The shared dataset is closed first
    // because some cases leave it open and filled, and rows held there would outlive the delete
    // below.
    void init()
    {
        Frm_DataModule->Tbl_Sefer->close();
        m_program.execute(QStringLiteral("delete from sefer"));
        // Trips the tests seed take their keys from below the generator's.
        m_program.execute(QStringLiteral("set generator gen_sefer_id to 1000"));
        // Closing the list stores its layout, so without this a column hidden or a sort chosen in
        // one case would greet the next one.
        QFile::remove(TFrm_Seferler::layoutFile());
        // Replaces the live keyboard state by "nothing held", so a Shift key pressed on the
        // machine during the run does not switch the list to its design layout.
        keyboard::setLiveModifiersSource([] { return Qt::KeyboardModifiers(); });
    }

    void cleanupTestCase()
    {
        // The replacement source is taken out again before the program stops.
        keyboard::setLiveModifiersSource({});
        m_program.stop();
    }

    // Compares the freshly opened list with its design: frame, dates, captions, focus order,
    // columns, formats and footer. It relies on init() having removed the layout file, as a stored
    // layout would change columns and order.
    void windowAsDesigned()
    {
        seedMonth();
        QVERIFY(driveList([&](TFrm_Seferler *w) {
            QCOMPARE(w->objectName(), QStringLiteral("TFrm_Seferler"));
            QCOMPARE(Frm_Seferler.data(), w);
            QCOMPARE(w->windowTitle(), QStringLiteral("Sefer Listesi"));
            const Qt::WindowFlags flags = w->windowFlags();
            QVERIFY(flags & Qt::WindowCloseButtonHint);
            QVERIFY(flags & Qt::WindowMaximizeButtonHint);
            QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
            const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
            // The whole frame, title bar included, covers the work area.
            QCOMPARE(w->frameGeometry().topLeft(), work.topLeft());
            // The expected frame is one pixel wider and higher than the work area: a work area of
            // 1920 by 1040 gives 1921 by 1041.
            QCOMPARE(w->frameGeometry().size(), QSize(work.width() + 1, work.height() + 1));

            // The current month at once, ordered by date.
            const auto [first, last] = TFrm_Seferler::monthOf(m_today);
            QCOMPARE(w->Tbl_Sorgu->value(QStringLiteral("ftarih")).toDate(), first);
            QCOMPARE(w->Tbl_Sorgu->value(QStringLiteral("etarih")).toDate(), last);
            QCOMPARE(child<QLineEdit>(w, "cxDBDateEdit1")->text(), first.toString(QStringLiteral("dd.MM.yyyy")));
            // The trips were inserted as C-3, A-1, B-2, so this order shows sorting by date, and
            // the missing ESKI shows that the month's first day bounds the listing.
            QCOMPARE(listed(w), (QStringList{"A-1", "B-2", "C-3"}));

            const std::pair<const char *, const char *> texts[] = {
                {"cxLabel1", "Tarih :"},         {"cxLabel2", "/"},
                {"cxLabel3", "Evrak No : "},     {"cxButton2", "Listele"},
                {"cxButton5", "Kapat"},          {"cxButton1", "Sefer Ekle"},
                {"cxButton8", "Toplu Sefer Ekle"}, {"cxButton25", "Düzenle"},
                {"cxButton36", "Kopyala"},       {"cxButton3", "İncele"},
                {"cxButton4", "Sil"},            {"cxButton6", "Kayıt Ara"},
                {"cxButton26", "Excel'e Aktar >>"}, {"cxButton7", "Kolon Gizle/Göster"}};
            for (const auto &[name, text] : texts) {
                QWidget *c = child(w, name);
                // Labels and buttons have no common text() in QWidget, so the control's kind
                // decides the cast. A listed name that belonged to another kind of widget would
                // make the second cast invalid.
                const QString shown = qobject_cast<QLabel *>(c) ? static_cast<QLabel *>(c)->text()
                                                                : static_cast<QAbstractButton *>(c)->text();
                QCOMPARE(shown, QString::fromUtf8(text));
            }
            // The button bar, left to right.
            const char *bar[] = {"cxButton1", "cxButton8", "cxButton25", "cxButton36", "cxButton3",
                                 "cxButton4", "cxButton6", "cxButton26", "cxButton7"};
            // Only the order from left to right is compared, not exact positions, so fonts and
            // spacing may differ between machines.
            for (size_t i = 1; i < std::size(bar); ++i)
                QVERIFY(child(w, bar[i - 1])->x() < child(w, bar[i])->x());
            QVERIFY(child(w, "cxButton8")->isEnabled());
            QVERIFY(child<QAbstractButton>(w, "cxButton1")->toolTip().contains(QStringLiteral("Ctrl+N")));
            // Tab passes over the push buttons, which is what lets the next steps reach both date
            // editors directly from the search text.
            for (QPushButton *b : w->findChildren<QPushButton *>())
                QVERIFY2(!(b->focusPolicy() & Qt::TabFocus), qPrintable(b->objectName()));

            // Focus order: search text, first date, last date.
            QCOMPARE(QApplication::focusWidget(), child(w, "ed1"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), child(w, "cxDBDateEdit1"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), child(w, "cxDBDateEdit2"));

            // Bands, places and widths; the chooser's order is the view's.
            GridView *view = w->cxGridDBBandedTableView1;
            // One string per column in the form band:caption:width, so a single comparison covers
            // the order, the band and the width, and a failure names the column that differs.
            QStringList screen;
            for (GridColumn *c : view->screenOrder())
                screen << QStringLiteral("%1:%2:%3").arg(int(c->band())).arg(c->caption()).arg(c->width());
            QCOMPARE(screen, (QStringList{"0:Tarih:85", "1:Evrak No:85", "1:Saat:65", "1:Semt:175",
                                          "1:Mahalle:175", "1:Cadde:175", "1:Sokak:175", "1:Cinsi:150",
                                          "1:Seri No:85", "1:Plaka:95", "1:Plent:175",
                                          "1:Ekip Başı (Şoför):150", "1:Sevk:200",
                                          "2:Prim Miktarı:85", "2:Tonaj:85"}));
            QCOMPARE(view->displayText(0, column(w, "SAAT")), QStringLiteral("08:30"));
            QCOMPARE(view->displayText(0, column(w, "TARIH")), first.toString(QStringLiteral("dd.MM.yyyy")));
            // Footer: the count under the date, the two sums.
            QCOMPARE(view->summaryValue(column(w, "TARIH")).toInt(), 3);
            QCOMPARE(view->summaryValue(column(w, "TONAJ")).toDouble(), 7.75);
            QCOMPARE(view->summaryValue(column(w, "PRIM")).toDouble(), 175.5);
            // Cells and totals in their columns' formats: the count whole, the tonnage as the
            // quantity format shows it, the premium as money, as the trip form shows it.
            NumberDefinition *quantity = Frm_DataModule->miktar_ondalik_format;
            const int places = quantity->decimalPlaces();
            const QString display = quantity->displayFormat(), edit = quantity->editFormat();
            formats::applyQuantityFormat(*quantity, 2);
            // The texts are collected first and compared after the format has been restored. A
            // failing QCOMPARE leaves the function at once and would otherwise hand the changed
            // format to the cases that follow.
            const QStringList shown = {view->displayText(0, column(w, "TONAJ")),
                                       view->displayText(0, column(w, "PRIM")),
                                       view->summaryText(column(w, "TARIH")),
                                       view->summaryText(column(w, "TONAJ")),
                                       view->summaryText(column(w, "PRIM"))};
            quantity->setDecimalPlaces(places);
            quantity->setDisplayFormat(display);
            quantity->setEditFormat(edit);
            // Row 0 is A-1 with 1.25 and 50. The trailing space belongs to the expected text of
            // quantities and money; the count has none.
            QCOMPARE(shown, (QStringList{"1,25 ", "50,00 ", "3", "7,75 ", "175,50 "}));
            QCOMPARE(view->filterRowHint()->text(), QStringLiteral("Arama ve filtre tanımlamak için buraya tıklayın."));
        }));
        // The global pointer has to be empty once the window is closed, as it is how the open list
        // is found.
        QVERIFY(Frm_Seferler.isNull());
    }

    void monthBounds_data()
    {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QDate>("first");
        QTest::addColumn<QDate>("last");
        // Leap and ordinary February differ in their last day, 29 against 28. The other two rows
        // start from a month's last day, which has to come back unchanged as the end, and December
        // must not run over into the next year.
        QTest::newRow("leap February") << QDate(2024, 2, 10) << QDate(2024, 2, 1) << QDate(2024, 2, 29);
        QTest::newRow("February") << QDate(2023, 2, 28) << QDate(2023, 2, 1) << QDate(2023, 2, 28);
        QTest::newRow("December") << QDate(2024, 12, 31) << QDate(2024, 12, 1) << QDate(2024, 12, 31);
    }
    void monthBounds()
    {
        QFETCH(QDate, day);
        QFETCH(QDate, first);
        QFETCH(QDate, last);
        QCOMPARE(TFrm_Seferler::monthOf(day), std::make_pair(first, last));
    }

    // Either date emptied lists every date; Enter in a date editor lists.
    void emptyDateListsEveryDate_data()
    {
        QTest::addColumn<QString>("editor");
        QTest::newRow("first date") << "cxDBDateEdit1";
        QTest::newRow("last date") << "cxDBDateEdit2";
    }
    void emptyDateListsEveryDate()
    {
        QFETCH(QString, editor);
        seedMonth();
        // A trip without a date falls inside no date range, so it can appear only when the date
        // condition is dropped as a whole.
        seed(5, QDate(), QStringLiteral("TARIHSIZ"));
        QVERIFY(driveList([&](TFrm_Seferler *w) {
            auto *date = child<DateEdit>(w, editor.toLatin1().constData());
            date->setFocus();
            // Delete empties the editor and Return lists, so the button is not needed. The other
            // date still holds its value, which shows that one empty date is enough.
            QTest::keyClick(date, Qt::Key_Delete);
            QTest::keyClick(date, Qt::Key_Return);
            // The trip with the null date sorts first, followed by ESKI from the month before.
            QCOMPARE(listed(w), (QStringList{"TARIHSIZ", "ESKI", "A-1", "B-2", "C-3"}));
            // The footer counts rows, not filled dates: TARIHSIZ has none and is still among the
            // five.
            QCOMPARE(w->cxGridDBBandedTableView1->summaryValue(column(w, "TARIH")).toInt(), 5);
        }));
    }

    void copyCancelledOrSaved()
    {
        seedMonth();
        QVERIFY(driveList([&](TFrm_Seferler *w) {
            GridView *view = w->cxGridDBBandedTableView1;
            view->setCurrentSourceRow(1); // B-2
            // First round: the copy is shown filled from B-2 and then abandoned, so neither the
            // list nor the four stored trips may change.
            auto seen = answerTripForm("cxButton2");
            click(w, "cxButton36");
            QVERIFY(seen->shown);
            QCOMPARE(seen->evrakNo, QStringLiteral("B-2"));
            QCOMPARE(listed(w), (QStringList{"A-1", "B-2", "C-3"}));
            QCOMPARE(count(QStringLiteral("select count(*) from sefer")), 4);

            seen = answerTripForm("btn_kaydet");
            click(w, "cxButton36");
            QVERIFY(seen->shown);
            QCOMPARE(listed(w), (QStringList{"A-1", "B-2", "B-2", "C-3"}));
            // currentSourceRow() counts source rows and displayText() takes view rows, so
            // viewRow() translates between them. The current row has to be a B-2 again after the
            // list was read anew.
            QCOMPARE(view->displayText(view->gridModel()->viewRow(view->currentSourceRow()), column(w, "EVRAKNO")),
                     QStringLiteral("B-2"));
            // Compares the copied fields in the database. The district 'SEMT 3' carries the
            // original's id, so two matches mean the original and a copy of that very trip.
            QCOMPARE(count(QStringLiteral("select count(*) from sefer where evrakno = 'B-2' and tonaj = 4 "
                                          "and prim = 25.5 and semt = 'SEMT 3' and saat = '08:30'")),
                     2);
            // A new trip shows only at the next listing.
            auto added = answerTripForm("btn_kaydet");
            // The form that was just closed had the activation, and Ctrl+N reaches the list's
            // shortcut only while the list is the active window.
            QApplication::setActiveWindow(w);
            QTest::keyClick(child(w, "ed1"), Qt::Key_N, Qt::ControlModifier);
            QVERIFY(added->shown);
            // Still the three trips and the copy. "Listele" below brings the fifth, the trip that
            // was stored through Ctrl+N.
            QCOMPARE(listed(w).size(), 4);
            click(w, "cxButton2");
            QCOMPARE(listed(w).size(), 5);
        }));
    }

    // Enter or a double click on a row edits it; the list is read again and keeps the trip.
    void editFromTheKeyboard()
    {
        seedMonth();
        QVERIFY(driveList([&](TFrm_Seferler *w) {
            GridView *view = w->cxGridDBBandedTableView1;
            view->setCurrentSourceRow(2); // C-3
            // The grid shows its bands as separate tables, so the key press has to go to one of
            // them; the middle one holds the document number.
            QTableView *table = view->bandView(Band::Middle);
            table->setFocus();
            auto seen = answerTripForm("btn_kaydet");
            QTest::keyClick(table, Qt::Key_Return);
            QVERIFY(seen->shown);
            QVERIFY(seen->kaydetEnabled);
            QCOMPARE(seen->evrakNo, QStringLiteral("C-3"));
            QCOMPARE(view->displayText(view->gridModel()->viewRow(view->currentSourceRow()), column(w, "EVRAKNO")),
                     QStringLiteral("C-3"));

            seen = answerTripForm("cxButton2");
            click(w, "cxButton3"); // İncele
            QVERIFY(seen->shown);
            QVERIFY(!seen->kaydetEnabled);
            // Viewing opens the form with "Kaydet" disabled. The shared dataset must accept edits
            // again once that form is closed, or the next edit would be turned away.
            QVERIFY(!Frm_DataModule->Tbl_Sefer->refusesEdits());
        }));
    }

    // Checks the refusal first, then the confirmed deletion, then both commands on an empty list.
    // Source row 0 is A-1, which has id 2.
    void deleteAskedFirst()
    {
        seedMonth();
        QVERIFY(driveList([&](TFrm_Seferler *w) {
            GridView *view = w->cxGridDBBandedTableView1;
            view->setCurrentSourceRow(0); // 1.25 t, 50
            auto no = answerNextMessageBox(QMessageBox::No);
            click(w, "cxButton4");
            CHECK_BOX(no, QStringLiteral("Dikkat"), QStringLiteral("Seçili kaydı silmek istiyor musunuz ?"), QMessageBox::Warning);
            // Three listed and four stored, as before the question: "No" leaves both sides alone.
            QCOMPARE(listed(w).size(), 3);
            QCOMPARE(count(QStringLiteral("select count(*) from sefer")), 4);

            auto yes = answerNextMessageBox(QMessageBox::Yes);
            click(w, "cxButton4");
            QVERIFY(yes->shown);
            QCOMPARE(listed(w), (QStringList{"B-2", "C-3"}));
            // The row that followed the deleted one is current, and it is the one highlighted.
            const int current = view->gridModel()->viewRow(view->currentSourceRow());
            QCOMPARE(view->displayText(current, column(w, "EVRAKNO")), QStringLiteral("B-2"));
            // The selection must consist of exactly the current row. Deleting shifts the rows, so
            // a selection left at an old index would highlight another trip than the one the next
            // command acts on.
            QCOMPARE(view->bandView(Band::Middle)->selectionModel()->selectedRows(),
                     QModelIndexList{view->gridModel()->index(current, 0)});
            QCOMPARE(view->summaryValue(column(w, "TARIH")).toInt(), 2);
            // What remains is B-2 and C-3: 4 + 2.5 = 6.5 for the tonnage and 25.5 + 100 = 125.5
            // for the premium.
            QCOMPARE(view->summaryValue(column(w, "TONAJ")).toDouble(), 6.5);
            QCOMPARE(view->summaryValue(column(w, "PRIM")).toDouble(), 125.5);
            // Committed: another connection no longer sees it.
            QCOMPARE(count(QStringLiteral("select count(*) from sefer where id = 2")), 0);
            QCOMPARE(count(QStringLiteral("select count(*) from sefer")), 3);

            // An empty list has nothing to copy or delete.
            child<QLineEdit>(w, "ed1")->setText(QStringLiteral("yok"));
            click(w, "cxButton2");
            auto copy = answerNextMessageBox(QMessageBox::Ok);
            click(w, "cxButton36");
            CHECK_BOX(copy, QStringLiteral("Bilgi"), QStringLiteral("Kayıt bulunamadı !"));
            auto del = answerNextMessageBox(QMessageBox::Ok);
            click(w, "cxButton4");
            CHECK_BOX(del, QStringLiteral("Bilgi"), QStringLiteral("Silinecek kayıt bulunumadı !"), QMessageBox::Information);
        }));
    }

    // The filter row narrows rows and footer at once; "Listele" clears it; "Kayıt Ara" puts the
    // cursor into the document number's filter cell.
    void filterRowAndListele()
    {
        seedMonth();
        QVERIFY(driveList([&](TFrm_Seferler *w) {
            GridView *view = w->cxGridDBBandedTableView1;
            click(w, "cxButton6");
            auto *filter = child<QLineEdit>(w, "filter_cxGridDBBandedTableView1EVRAKNO");
            QCOMPARE(QApplication::focusWidget(), filter);
            // A small letter finds B-2, so the filter row ignores case. The footer follows the
            // filtered rows: one trip, 4 and 25.5.
            QTest::keyClicks(filter, QStringLiteral("b"));
            QCOMPARE(listed(w), (QStringList{"B-2"}));
            QCOMPARE(view->summaryValue(column(w, "TARIH")).toInt(), 1);
            QCOMPARE(view->summaryValue(column(w, "TONAJ")).toDouble(), 4.0);
            QCOMPARE(view->summaryValue(column(w, "PRIM")).toDouble(), 25.5);
            click(w, "cxButton2");
            // "Listele" must empty the cell as well as the condition; text left standing there
            // would claim a filter that the three rows no longer obey.
            QVERIFY(filter->text().isEmpty());
            QCOMPARE(listed(w).size(), 3);
            QCOMPARE(view->summaryValue(column(w, "TONAJ")).toDouble(), 7.75);
        }));
    }

    // A hidden column and a sort survive a reopening; Shift at opening shows the design
    // layout, Shift at closing leaves the file alone, and both together restore the design.
    void layoutFileAndShift()
    {
        seedMonth();
        auto hidden = [](TFrm_Seferler *w) { return !column(w, "SEMT")->isVisible(); };
        auto shift = [](bool held) {
            keyboard::setLiveModifiersSource([held] { return held ? Qt::ShiftModifier : Qt::NoModifier; });
        };
        QVERIFY(driveList([&](TFrm_Seferler *w) {
            // The index follows the view's own column order, the one the chooser shows: Evrak No
            // is 0, Tarih 1, Semt 2. It is not the position on the screen.
            w->cxGridDBBandedTableView1->setColumnVisibleAt(2, false); // Semt
            w->cxGridDBBandedTableView1->sortBy(column(w, "EVRAKNO"), Qt::DescendingOrder);
        }));
        QVERIFY(QFile::exists(TFrm_Seferler::layoutFile()));
        QVERIFY(driveList([&](TFrm_Seferler *w) {
            QVERIFY(hidden(w));
            QCOMPARE(listed(w), (QStringList{"C-3", "B-2", "A-1"}));
        }));
        // Read after the second closing, which stored the layout again, so these are the bytes
        // that the closing with Shift held has to leave untouched.
        const QByteArray stored = [] {
            QFile f(TFrm_Seferler::layoutFile());
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        shift(true);
        QVERIFY(driveList([&](TFrm_Seferler *w) {
            QVERIFY(!hidden(w));
            // The stored descending sort is ignored as well, so the order is by date again.
            QCOMPARE(listed(w), (QStringList{"A-1", "B-2", "C-3"}));
        }));
        QFile f(TFrm_Seferler::layoutFile());
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Compared byte by byte: with Shift held at closing the file must not even be rewritten
        // with equal settings.
        QCOMPARE(f.readAll(), stored);
        f.close();
        shift(false);
        // Without Shift the stored layout applies again, which shows that the opening before it
        // did not discard it.
        QVERIFY(driveList([&](TFrm_Seferler *w) { QVERIFY(hidden(w)); }));
        // Design layout at opening, stored at closing.
        shift(true);
        QVERIFY(driveList([&](TFrm_Seferler *w) {
            QVERIFY(!hidden(w));
            // Shift is released while the list is still open, so the closing stores the design
            // layout shown at that moment. The next opening, without Shift, therefore has Semt
            // visible.
            shift(false);
        }));
        QVERIFY(driveList([&](TFrm_Seferler *w) { QVERIFY(!hidden(w)); }));

        // A file that cannot be read leaves the design layout; one that cannot be written is
        // reported once and the window closes all the same.
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Opening for writing empties the file first, so this fragment is its whole content.
        f.write("{ bozuk");
        f.close();
        QVERIFY(driveList([&](TFrm_Seferler *w) { QVERIFY(!hidden(w)); }));
        QVERIFY(QFile::remove(TFrm_Seferler::layoutFile()));
        // A directory under the file's own name makes writing the layout fail without touching any
        // access rights.
        QVERIFY(QDir().mkpath(TFrm_Seferler::layoutFile()));
        std::shared_ptr<testsupport::MessageBoxRecord> warned, again;
        QVERIFY(driveList([&](TFrm_Seferler *w) {
            // Two answers are registered although one warning is expected. The second exists to
            // catch a repeated warning and is checked after the window has gone, which is why both
            // records are declared outside the callback.
            warned = answerNextMessageBox(QMessageBox::Ok);
            again = answerNextMessageBox(QMessageBox::Ok, 300);
            click(w, "cxButton5");
            QVERIFY(!w->isVisible());
        }));
        CHECK_BOX(warned, QStringLiteral("Uyarı"));
        QVERIFY(warned->text.contains(QStringLiteral("Seferler")));
        // The wait is longer than the 300 given to the second answer, so a late second box would
        // have been noticed by now.
        QTest::qWait(400);
        QVERIFY(!again->shown);
        QVERIFY(Frm_Seferler.isNull());
        // init() clears the layout with QFile::remove(), which does not delete a directory, so
        // this one has to be taken away here.
        QVERIFY(QDir().rmdir(TFrm_Seferler::layoutFile()));
    }

    // Exports the list and reads the workbook back with a separate reader. The chosen name ends in
    // .txt, and the export must end up under .xls with nothing stored under the name that was
    // typed.
    void exportReadBack()
    {
        seedMonth();
        QTemporaryDir dir;
        QVERIFY(driveList([&](TFrm_Seferler *w) {
            bool asked = false;
            whenModal<QFileDialog>([&](QFileDialog *dialog) {
                asked = dialog->objectName() == QLatin1String("SaveDialog1");
                dialog->selectFile(dir.filePath(QStringLiteral("sefer.txt")));
                // accept() is protected in QFileDialog but is a slot, so it is called by name
                // through the meta object.
                QMetaObject::invokeMethod(dialog, "accept");
            });
            click(w, "cxButton26");
            QVERIFY(asked);
        }));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("sefer.txt"))));
        XlsReader book(dir.filePath(QStringLiteral("sefer.xls")));
        QVERIFY(book.isOpen());
        // Columns follow the screen order: 0 is Tarih, 1 Evrak No, 13 Prim Miktarı and 14 Tonaj.
        // Row 0 holds the captions, rows 1 to 3 the trips.
        QCOMPARE(book.cell(0, 0, 0).text, QStringLiteral("Tarih"));
        QCOMPARE(book.cell(0, 0, 1).text, QStringLiteral("Evrak No"));
        QCOMPARE(book.cell(0, 0, 14).text, QStringLiteral("Tonaj"));
        // Dates and amounts have to arrive as typed cells and not as text, so that a spreadsheet
        // can sort and add them.
        QCOMPARE(book.cell(0, 1, 0).type, FREEXL_CELL_DATE);
        QCOMPARE(book.cell(0, 1, 1).text, QStringLiteral("A-1"));
        QCOMPARE(book.cell(0, 3, 1).text, QStringLiteral("C-3"));
        QCOMPARE(book.cell(0, 1, 14).type, FREEXL_CELL_DOUBLE);
        QCOMPARE(book.cell(0, 1, 14).text.toDouble(), 1.25);
        // The footer after the rows: count, and the sums.
        QCOMPARE(book.cell(0, 4, 0).text.toDouble(), 3.0);
        QCOMPARE(book.cell(0, 4, 13).text.toDouble(), 175.5);
        QCOMPARE(book.cell(0, 4, 14).text.toDouble(), 7.75);
        // One caption row, three trips and one footer row make five, so nothing follows the
        // footer.
        QCOMPARE(book.dimensions(0).first, 5u);
    }

    // The chooser works on the live grid: a tick changes the column while the dialog is still
    // open. Columns are listed in the view's order, which differs from the order on the screen.
    void columnChooser()
    {
        seedMonth();
        QVERIFY(driveList([&](TFrm_Seferler *w) {
            GridView *view = w->cxGridDBBandedTableView1;
            // Hidden through the grid's own quick chooser: shown unticked.
            view->setColumnVisibleAt(13, false); // Saat
            QStringList items, ticked;
            bool shown = false;
            whenModal<TFrm_Kolon_Ayarla>([&](TFrm_Kolon_Ayarla *c) {
                shown = true;
                QCOMPARE(c->windowTitle(), QStringLiteral("Kolon Gizle/Göster"));
                QCOMPARE(child<QLabel>(c, "cxLabel1")->text(),
                         QStringLiteral("Göstermek istediğiniz kolonu seçiniz. \nGizlemek için seçimi kaldırınız."));
                auto *list = child<QListWidget>(c, "cxCheckListBox2");
                // Asks the dialog for its own focus widget, which holds even when the window
                // system has not made the dialog active.
                QCOMPARE(c->focusWidget(), list);
                // The state is gathered before the two ticks below are changed, so ticked
                // describes how the dialog opened: 15 columns less the hidden Saat, which makes
                // 14.
                for (int i = 0; i < list->count(); ++i) {
                    items << list->item(i)->text();
                    if (list->item(i)->checkState() == Qt::Checked)
                        ticked << list->item(i)->text();
                }
                list->item(3)->setCheckState(Qt::Unchecked); // Tonaj
                // Checked inside the dialog, before it is closed, to show that the change does not
                // wait for a confirmation.
                QVERIFY(!column(w, "TONAJ")->isVisible());
                list->item(13)->setCheckState(Qt::Checked); // Saat
                child<QAbstractButton>(c, "cxButton2")->click();
            });
            click(w, "cxButton7");
            QVERIFY(shown);
            QVERIFY(Frm_Kolon_Ayarla.isNull());
            QCOMPARE(items, (QStringList{"Evrak No", "Tarih", "Semt", "Tonaj", "Mahalle", "Sokak", "Cinsi",
                                         "Seri No", "Plaka", "Cadde", "Plent", "Ekip Başı (Şoför)", "Sevk",
                                         "Saat", "Prim Miktarı"}));
            QCOMPARE(ticked.size(), 14);
            QVERIFY(!ticked.contains(QStringLiteral("Saat")));
            QVERIFY(column(w, "SAAT")->isVisible());
            // The tonnage's total goes with its column.
            QStringList footer;
            const QVariantList sums = view->exportFooter();
            // Footer values and export columns run in parallel by index, and a column without a
            // total has an invalid value. Tonaj is hidden by now, so its total must be gone from
            // the list and not merely blank.
            const auto cols = view->exportColumns();
            for (int i = 0; i < cols.size(); ++i)
                if (sums[i].isValid())
                    footer << cols[i].caption;
            QCOMPARE(footer, (QStringList{"Tarih", "Prim Miktarı"}));
        }));
    }

    // Another connection deleted the trip after it was listed: nothing opens on another row,
    // nothing else is deleted, and the list shows what is stored now.
    void tripDeletedElsewhere_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("Düzenle") << "cxButton25";
        QTest::newRow("Kopyala") << "cxButton36";
        QTest::newRow("İncele") << "cxButton3";
        QTest::newRow("Sil") << "cxButton4";
    }
    // Each of the four commands meets a trip that is gone. The delete runs after the list was
    // read, so both the list and the shared dataset still hold B-2 in memory, and a command
    // relying on either would act on a row that no longer exists.
    void tripDeletedElsewhere()
    {
        QFETCH(QString, button);
        seedMonth();
        // The shared trip dataset already holds every trip.
        Frm_DataModule->Tbl_Sefer->open();
        Frm_DataModule->Tbl_Sefer->fetchAll();
        QVERIFY(driveList([&](TFrm_Seferler *w) {
            w->cxGridDBBandedTableView1->setCurrentSourceRow(1); // B-2
            m_program.execute(QStringLiteral("delete from sefer where id = 3"));
            // Registered in order to show that no form opens; the answer is there so that one
            // opening by mistake would not block the run.
            auto form = answerTripForm("cxButton2");
            std::shared_ptr<testsupport::MessageBoxRecord> told;
            // "Sil" asks for confirmation before it finds the trip missing and so needs two
            // answers, in that order. The other three commands report it straight away.
            if (button == QLatin1String("cxButton4")) {
                auto yes = answerNextMessageBox(QMessageBox::Yes);
                told = answerNextMessageBox(QMessageBox::Ok);
                click(w, "cxButton4");
                QVERIFY(yes->shown);
                CHECK_BOX(told, messages::programTitle(), QString(), QMessageBox::Critical);
            } else {
                told = answerNextMessageBox(QMessageBox::Ok);
                click(w, button.toLatin1().constData());
                CHECK_BOX(told, QStringLiteral("Bilgi"), QStringLiteral("Kayıt bulunamadı !"));
            }
            QVERIFY(told->shown);
            // Gives a form that opens late the time to appear. After that the wait is stopped, so
            // it cannot answer a form of a later data row.
            QTest::qWait(50);
            form->wait->stop = true;
            QVERIFY(!form->shown);
            QCOMPARE(listed(w), (QStringList{"A-1", "C-3"}));
        }));
        QCOMPARE(count(QStringLiteral("select count(*) from sefer")), 3);
        QVERIFY(!Frm_DataModule->Tbl_Sefer->refusesEdits());
        // A deletion of another row could still be pending in the editing transaction, unseen by
        // the second connection. Committing brings it out, and the count has to stay at three.
        Frm_DataModule->Tr_Edit->commit();
        QCOMPARE(count(QStringLiteral("select count(*) from sefer")), 3);
    }

    // Another clerk changed or deleted the trip after the list read it: "Sil" deletes nothing,
    // says which it was, and the list shows what is stored now; the window stays usable.
    void deleteGuardedAgainstOtherClerks_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("listedAfter");
        QTest::addColumn<QString>("focusedAfter");
        // In the first row the trip still exists with a new premium and has to stay current; in
        // the second it is gone, and an empty name means that the current row is not checked.
        QTest::newRow("changed, then deleted here")
            << "update sefer set prim = 777 where id = 3"
            << "Kayıt siz silmeden önce başka bir kullanıcı tarafından değiştirildi; kayıt silinmedi. "
               "Kaydın şimdiki hâli gösteriliyor."
            << QStringList{"A-1", "B-2", "C-3"} << "B-2";
        QTest::newRow("deleted, then deleted here")
            << "delete from sefer where id = 3"
            << "Kayıt siz silmeden önce başka bir kullanıcı tarafından silinmiş."
            << QStringList{"A-1", "C-3"} << QString();
    }
    // The other clerk's statement runs between the listing and "Sil", so the confirmed deletion is
    // based on a row that no longer matches what is stored.
    void deleteGuardedAgainstOtherClerks()
    {
        QFETCH(QString, meanwhile);
        QFETCH(QString, text);
        QFETCH(QStringList, listedAfter);
        QFETCH(QString, focusedAfter);
        seedMonth();
        QVERIFY(driveList([&](TFrm_Seferler *w) {
            GridView *view = w->cxGridDBBandedTableView1;
            view->setCurrentSourceRow(1); // B-2, prim 25.5
            m_program.execute(meanwhile);
            auto yes = answerNextMessageBox(QMessageBox::Yes);
            auto told = answerNextMessageBox(QMessageBox::Ok);
            click(w, "cxButton4");
            QVERIFY(yes->shown);
            CHECK_BOX(told, messages::programTitle(), text, QMessageBox::Critical);
            QCOMPARE(listed(w), listedAfter);
            // The refused deletion must not leave work open in the list's transaction, where it
            // would hold on to the row or be committed later with something else.
            QVERIFY(!Frm_DataModule->Tr_List->hasWork());
            // The added one is ESKI, stored but outside the listed month: 3 + 1 after the change,
            // 2 + 1 after the deletion.
            QCOMPARE(count(QStringLiteral("select count(*) from sefer")), listedAfter.size() + 1);
            const int current = view->gridModel()->viewRow(view->currentSourceRow());
            if (!focusedAfter.isEmpty()) {
                QCOMPARE(view->displayText(current, column(w, "EVRAKNO")), focusedAfter);
                // The other clerk's premium: 50 + 777 + 100.
                QCOMPARE(view->summaryValue(column(w, "PRIM")).toDouble(), 927.0);
            }

            // Asked again, the trip the list now shows is deleted.
            const QString next = view->displayText(current, column(w, "EVRAKNO"));
            auto again = answerNextMessageBox(QMessageBox::Yes);
            click(w, "cxButton4");
            QVERIFY(again->shown);
            QVERIFY(!listed(w).contains(next));
            QCOMPARE(count(QStringLiteral("select count(*) from sefer where evrakno = '%1'").arg(next)), 0);
            // One trip fewer than at the count above, ESKI still included: the second attempt
            // removed a single row.
            QCOMPARE(count(QStringLiteral("select count(*) from sefer")), listedAfter.size());
        }));
    }

    // A trip another connection added after the shared trip dataset was read opens as it is.
    void tripAddedElsewhere()
    {
        seedMonth();
        Frm_DataModule->Tbl_Sefer->open();
        Frm_DataModule->Tbl_Sefer->fetchAll();
        // Added after fetchAll(), so the shared dataset does not hold this trip when "Düzenle"
        // asks for it, and the form can show it only if it is read from the database.
        seed(9, m_today, QStringLiteral("YENI"));
        QVERIFY(driveList([&](TFrm_Seferler *w) {
            // Where the trip stands depends on today's date among the first three days of the
            // month, so its view row is looked up and then translated to a source row.
            const int row = int(listed(w).indexOf(QStringLiteral("YENI")));
            w->cxGridDBBandedTableView1->setCurrentSourceRow(w->cxGridDBBandedTableView1->sourceRow(row));
            auto seen = answerTripForm("cxButton2");
            click(w, "cxButton25");
            QVERIFY(seen->shown);
            QCOMPARE(seen->evrakNo, QStringLiteral("YENI"));
        }));
    }

    // The bulk entry opens from the list: its "Kaydet" lists the stored trips at once (on the
    // same trip), its "İptal" leaves the list as it was.
    void bulkEntryFromTheList()
    {
        seedMonth();
        QVERIFY(driveList([&](TFrm_Seferler *w) {
            GridView *view = w->cxGridDBBandedTableView1;
            view->setCurrentSourceRow(1); // B-2
            // Registers the handler for the bulk form: it adds a row, types the document number
            // into the editor that received the focus and presses the given button. Call it before
            // the click on cxButton8.
            const auto addOne = [](const char *evrakNo, const char *button) {
                whenModal<TFrm_TopluSefer>([evrakNo, button](TFrm_TopluSefer *f) {
                    QApplication::setActiveWindow(f);
                    QVERIFY(QTest::qWaitForWindowActive(f));
                    child<QAbstractButton>(f, "cxButton1")->click();
                    QWidget *editor = QApplication::focusWidget();
                    QVERIFY(editor);
                    // Adding a row must put the cursor into the document number's editor, since
                    // the typing below goes to whatever has the focus.
                    QCOMPARE(editor->objectName(), QStringLiteral("editor_cxGridDBBandedTableView1EVRAKNO"));
                    QTest::keyClicks(editor, QString::fromUtf8(evrakNo));
                    child<QAbstractButton>(f, button)->click();
                });
            };
            addOne("T-1", "cxButton2"); // İptal
            click(w, "cxButton8");
            QVERIFY(Frm_TopluSefer.isNull());
            QCOMPARE(listed(w), (QStringList{"A-1", "B-2", "C-3"}));
            QCOMPARE(count(QStringLiteral("select count(*) from sefer")), 4);

            addOne("T-2", "btn_kaydet");
            click(w, "cxButton8");
            QVERIFY(Frm_TopluSefer.isNull());
            QCOMPARE(count(QStringLiteral("select count(*) from sefer where evrakno = 'T-2'")), 1);
            QStringList shown = listed(w);
            // Sorted, because the check is about which trips are listed and not about the place
            // the new one takes.
            shown.sort();
            QCOMPARE(shown, (QStringList{"A-1", "B-2", "C-3", "T-2"}));
            QCOMPARE(view->displayText(view->gridModel()->viewRow(view->currentSourceRow()), column(w, "EVRAKNO")),
                     QStringLiteral("B-2"));
        }));
    }

    // The listed rows go to paper and PDF from the grid's context menu, the pages titled with
    // the window's caption and what was listed.
    void printedPagesCarryTheListing()
    {
        seedMonth();
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("liste.pdf"));
        QVERIFY(driveList([&](TFrm_Seferler *w) {
            // The menu is made without a parent, so the caller owns it and the pointer deletes it.
            std::unique_ptr<QMenu> menu(w->cxGridDBBandedTableView1->makeContextMenu(nullptr));
            // Print, PDF, .xlsx, and the import from a ticket file beside them.
            QStringList names;
            for (QAction *a : menu->actions())
                names << a->objectName();
            QCOMPARE(names, (QStringList{"printAction", "pdfAction", "xlsxAction", "importAction"}));
            w->tableCommands()->savePdfTo(pdf);
        }));
        const QString text = testsupport::pdfText(pdf);
        const auto [first, last] = TFrm_Seferler::monthOf(m_today);
        QVERIFY2(text.contains(QStringLiteral("Sefer Listesi")), qPrintable(text));
        // The pages name the listed range, from the first to the last day of the month, in the
        // form 01.MM.yyyy - 30.MM.yyyy.
        QVERIFY2(text.contains(first.toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(" - ") +
                               last.toString(QStringLiteral("dd.MM.yyyy"))),
                 qPrintable(text));
        for (const char *evrakNo : {"A-1", "B-2", "C-3"})
            QVERIFY(text.contains(QString::fromLatin1(evrakNo)));
        QVERIFY(!text.contains(QStringLiteral("ESKI")));
    }

    // A clerk's program idling all day with the trip list and a report open holds back no
    // other computer's garbage: every transaction active before the others went on committing
    // is behind Firebird's oldest snapshot, also after a trip was edited and saved.
    void idleProgramHoldsNoSnapshot()
    {
        // As just after login: what earlier cases left in the module's transactions is gone.
        for (fb::Transaction *t : {Frm_DataModule->Tr_Edit, Frm_DataModule->Tr_Tanim, Frm_DataModule->Tr_Edit1,
                                   Frm_DataModule->Tr_List})
            t->rollback();
        seedMonth();
        // Firebird's monitoring table gives the oldest snapshot as a transaction number. A
        // transaction that keeps a snapshot holds this number back for as long as it stays active.
        const auto oldestSnapshot = [&] { return query(QStringLiteral("select mon$oldest_snapshot from mon$database")).toLongLong(); };
        const auto othersCommit = [&] {
            for (int i = 0; i < 20; ++i)
                m_program.execute(QStringLiteral("update sefer set prim = prim + 1 where id = 4"));
        };
        QVERIFY(driveList([&](TFrm_Seferler *w) {
            QCOMPARE(listed(w).size(), 3);
            QVERIFY(testsupport::drive<TFrm_Faaliyet>(openFaaliyet, [&](TFrm_Faaliyet *report) {
                QApplication::setActiveWindow(report);
                click(report, "cxButton5");
                // The report has to be open and filled; an empty one would say nothing about a
                // transaction left open by reading.
                QVERIFY(report->Tbl_Rapor->isOpen() && !report->Tbl_Rapor->isEmpty());
                const qint64 before = query(QStringLiteral("select mon$next_transaction from mon$database")).toLongLong();
                othersCommit();
                // For example, with the next transaction at 500, the twenty updates carry the
                // counter past it and the oldest snapshot has to rise above 500. A snapshot the
                // program had kept since transaction 480 would hold it at 480 or lower.
                QVERIFY2(oldestSnapshot() > before, qPrintable(QStringLiteral("%1 <= %2").arg(oldestSnapshot()).arg(before)));

                // A trip edited and saved from the list: its work ends with "Kaydet".
                w->cxGridDBBandedTableView1->setCurrentSourceRow(0);
                auto form = answerTripForm("btn_kaydet");
                // The same measurement follows an edit, because saving uses other transactions
                // than listing does and these have to end as well.
                click(w, "cxButton25");
                QVERIFY(form->shown);
                const qint64 afterSave = query(QStringLiteral("select mon$next_transaction from mon$database")).toLongLong();
                othersCommit();
                QVERIFY2(oldestSnapshot() > afterSave, qPrintable(QStringLiteral("%1 <= %2").arg(oldestSnapshot()).arg(afterSave)));
            }));
        }));
    }

    // Escape in a filter cell cancels that typing only; with no edit open it closes the list.
    void escapeCloses()
    {
        seedMonth();
        QVERIFY(driveList([&](TFrm_Seferler *w) {
            click(w, "cxButton6");
            auto *filter = child<QLineEdit>(w, "filter_cxGridDBBandedTableView1EVRAKNO");
            QTest::keyClicks(filter, QStringLiteral("b"));
            QCOMPARE(listed(w), (QStringList{"B-2"}));
            // The first Escape undoes the typing: the text is cleared, the three rows return and
            // the focus leaves the cell while the window stays open.
            QTest::keyClick(filter, Qt::Key_Escape);
            QVERIFY(w->isVisible());
            QVERIFY(filter->text().isEmpty());
            QCOMPARE(listed(w).size(), 3);
            QVERIFY(!filter->hasFocus());
            // Sent to whatever has the focus now, since the filter cell gave it up with the first
            // Escape.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            QVERIFY(!w->isVisible());
        }));
        QVERIFY(driveList([&](TFrm_Seferler *w) {
            // The search text is no open edit, so here a single Escape is enough to close the
            // list.
            QTest::keyClick(child(w, "ed1"), Qt::Key_Escape);
            QVERIFY(!w->isVisible());
        }));
        QVERIFY(Frm_Seferler.isNull());
        // init() removed the file before this case, so its presence shows that closing by Escape
        // stores the layout as well.
        QVERIFY(QFile::exists(TFrm_Seferler::layoutFile()));
    }

    // The document number is matched as text, in either case, folded the same way on both
    // sides: i, İ, ı and I are one letter (which of them a document carries, or a key types
    // with Caps Lock on, decides nothing), the other Turkish letters stay letters of their
    // own, wildcards stand for themselves. A legacy column declared without a character set
    // behaves alike.
    void documentNumberSearch_data()
    {
        QTest::addColumn<bool>("legacyColumn");
        // The order of the rows matters: the second one changes the table for good, so the
        // original column has to be tested before it.
        QTest::newRow("WIN1254 column") << false;
        QTest::newRow("column without character set") << true;
    }
    void documentNumberSearch()
    {
        QFETCH(bool, legacyColumn);
        if (legacyColumn) {
            // Its metadata changes under the module's connection: that one waits meanwhile.
            m_program.module()->IBDatabase->close();
            // Dropping the column discards its values, which costs nothing here because init() has
            // emptied the table and the trips are seeded afterwards.
            m_program.execute(QStringLiteral("alter table sefer drop evrakno"));
            m_program.execute(QStringLiteral("alter table sefer add evrakno varchar(50) character set none"));
            m_program.module()->IBDatabase->open(m_program.installation().dataDatabase());
        }
        // Chosen so that wrong matching shows up: A_1 beside AB1 tells a literal underscore from a
        // wildcard, and FIS-12 beside FİŞ-7 tells S from Ş. The ids run from 1 to 18 and stay
        // below the generator's 1000.
        const QStringList numbers = {"A12",     "120",     "012",      "AB-1",       "ab-2",   "X'1",
                                     "50%",     "A_1",     "AB1",      "ŞİŞE-1",     "şişe-2", "ırmak",
                                     "IRMAK-2", "istanbul", "İSTANBUL-9", "c:\\yol", "FIS-12", "FİŞ-7"};
        for (int i = 0; i < numbers.size(); ++i)
            seed(i + 1, m_today, numbers[i]);
        const QStringList withI = {"ŞİŞE-1", "şişe-2", "ırmak", "IRMAK-2", "istanbul", "İSTANBUL-9", "FIS-12", "FİŞ-7"};
        // Each text is matched anywhere in the number: "12" finds A12, 120, 012 and FIS-12. "fış"
        // finds FİŞ-7, because ı and İ count as one letter, but not FIS-12, whose S is a different
        // letter from ş. For the same reason "sise" finds nothing.
        const struct
        {
            QString typed;
            QStringList found;
        } cases[] = {
            {"12", {"A12", "120", "012", "FIS-12"}},
            {"ab", {"AB-1", "ab-2", "AB1"}},
            {"'", {"X'1"}},
            {"%", {"50%"}},
            {"_", {"A_1"}},
            {"A_1", {"A_1"}},
            {"\\", {"c:\\yol"}},
            {"i", withI},
            {"İ", withI},
            {"ı", withI},
            {"I", withI},
            {"fis", {"FIS-12"}},
            {"FİS", {"FIS-12"}},
            {"fış", {"FİŞ-7"}},
            {"şişe", {"ŞİŞE-1", "şişe-2"}},
            {"ŞIŞE", {"ŞİŞE-1", "şişe-2"}},
            {"sise", {}},
            {"İstanbul", {"istanbul", "İSTANBUL-9"}},
            {"ISTANBUL", {"istanbul", "İSTANBUL-9"}},
            {"irmak", {"ırmak", "IRMAK-2"}},
            {"yok", {}},
        };
        QVERIFY(driveList([&](TFrm_Seferler *w) {
            auto *ed1 = child<QLineEdit>(w, "ed1");
            for (const auto &c : cases) {
                ed1->setFocus();
                ed1->setText(c.typed);
                QTest::keyClick(ed1, Qt::Key_Return);
                QStringList got = listed(w), want = c.found;
                // The trips share one date, so their order among themselves is left open and both
                // lists are sorted before the comparison.
                got.sort();
                want.sort();
                // Compared by hand so that a failure message names the typed text, which a plain
                // comparison inside a loop would not tell.
                QVERIFY2(got == want, qPrintable(c.typed + QStringLiteral(": ") + got.join(u' ')));
            }
            // No text, no condition.
            ed1->clear();
            click(w, "cxButton2");
            // An emptied search brings back all 18 trips, so the condition of the last search does
            // not linger.
            QCOMPARE(listed(w).size(), numbers.size());
        }));
    }
};

// Provides main() with a QApplication and runs the cases. The class is declared in a .cpp file, so
// its generated meta-object code has to be included after it.
QTEST_MAIN(TestSeferler)
#include "seferler_test.moc"
