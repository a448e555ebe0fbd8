// The grid on screen: bands, in-place editing, row indicator, empty text, column chooser,
// header filter drop-down and per-cell styles.

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QScrollBar>
#include <QSet>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "support/messagebox.h"
#include "widgets/editors/editors.h"
#include "widgets/grid/grid.h"
#include "widgets/grid/gridheader.h"
#include "widgets/grid/gridmodel.h"
#include "widgets/grid/gridtable.h"
#include "testmodels.h"

using testsupport::BoxAnswerer;

namespace {

// Columns: 0 KOD, 1 AD, 2 ADRES, 3 NOT, 4 TUTAR.
QList<QVariantList> fiveRows()
{
    QList<QVariantList> rows;
    // The names are out of alphabetical order and hold Turkish letters on purpose. Sorted they
    // must read cadde, çarşı, dere, ılgaz, sokak, whereas plain code point order would put çarşı
    // and ılgaz after sokak. The sorting and header filter tests count on the Turkish order.
    const char *names[] = {"dere", "cadde", "sokak", "çarşı", "ılgaz"};
    // Row i carries the code K<i> and the number i * 10, so a value seen on screen tells its
    // source row: "K1" and 10 both belong to row 1. Several tests have these values written into
    // their expectations.
    for (int i = 0; i < 5; ++i)
        rows << QVariantList{QStringLiteral("K%1").arg(i), QString::fromUtf8(names[i]),
                             QStringLiteral("Adres %1").arg(i), QString(), double(i * 10)};
    return rows;
}

// Given out of screen order on purpose: the screen order is band, then position.
QList<ColumnSpec> bandedColumns()
{
    // A column's place in this list is its index in the view, separate from both sourceColumn and
    // the screen order: 0 Not, 1 Kod, 2 Ad, 3 Tutar, 4 Adres. Tests pass these numbers to
    // isColumnHidden() and the headers, so reordering the entries breaks them. The three 300 pixel
    // columns share the middle band, which makes it overflow a 600 pixel window.
    return {
        {.name = "Grid_Not", .caption = "Not", .sourceColumn = 3, .position = 2, .width = 300},
        {.name = "Grid_Kod", .caption = "Kod", .sourceColumn = 0, .band = Band::Left, .width = 60},
        {.name = "Grid_Ad", .caption = "Ad", .sourceColumn = 1, .position = 0, .width = 300},
        {.name = "Grid_Tutar", .caption = "Tutar", .sourceColumn = 4, .kind = ColumnKind::PlainNumber,
         .band = Band::Right, .width = 80},
        {.name = "Grid_Adres", .caption = "Adres", .sourceColumn = 2, .position = 1, .width = 300},
    };
}

// A shown window with a banded grid, its filter row and a second focus target, built anew for each
// test. The widgets are children of `window` and go with it. `model` is the last member and so is
// destroyed first, while the grid is still alive, which means the view has to bear losing its
// model.
struct Window
{
    QWidget window;
    Grid *grid;
    QLineEdit *elsewhere;
    VariantModel model{5, fiveRows()};

    explicit Window(bool editable)
    {
        auto *layout = new QVBoxLayout(&window);
        grid = new Grid(&window);
        grid->setObjectName("cxGrid1");
        grid->view()->setObjectName("cxGridDBBandedTableView1");
        elsewhere = new QLineEdit(&window);
        layout->addWidget(grid);
        layout->addWidget(elsewhere);
        view()->setColumns(bandedColumns());
        view()->setModel(&model);
        view()->setEditable(editable);
        view()->setFilterRowVisible(true);
        window.resize(600, 300);
        window.show();
        // Key and focus tests need the window to be active. Activation can lag behind this call,
        // so tests that depend on it also wait with qWaitForWindowActive().
        QApplication::setActiveWindow(&window);
    }
    GridView *view() const { return grid->view(); }
    QTableView *table(Band b) const { return view()->bandView(b); }
    // The middle table answers for the whole grid: its current index is expected to follow even
    // when the focus is in the left or right band. Its column is a view index, which is why
    // currentName() can look it up in columns().
    QModelIndex current() const { return table(Band::Middle)->currentIndex(); }
    QString currentName() const { return view()->columns()[current().column()]->name(); }
    // Asks the bands in screen order and returns the first open editor, or null when none is open.
    // Moving to another cell can replace the editor, so tests call this again after a move instead
    // of keeping the old pointer.
    QWidget *editor() const
    {
        for (Band b : {Band::Left, Band::Middle, Band::Right})
            if (QWidget *e = static_cast<GridTable *>(table(b))->openEditor())
                return e;
        return nullptr;
    }
    // `row` is a source row, not a view row, so the call means the same record under any sort. The
    // band's table takes the focus before the row and column are set, and the event loop then runs
    // so that work queued by the move is done. In an editable window the tests expect the cell's
    // editor to be open on return.
    void focusCell(int row, const QString &column)
    {
        GridColumn *c = view()->column(column);
        table(c->band())->setFocus();
        view()->setCurrentSourceRow(row);
        view()->setCurrentColumn(c);
        QApplication::processEvents();
    }
};

} // namespace

// An editor that tells its validity the way the data-aware editors can.
class DigitsEdit : public QLineEdit
{
    Q_OBJECT
public:
    using QLineEdit::QLineEdit;
    // Q_INVOKABLE puts the method in the meta-object, so the grid can call it by name without
    // knowing this class.
    Q_INVOKABLE bool isInputValid() const
    {
        const QString t = text();
        // all_of() is true for an empty range, so an empty text counts as valid; "12" passes and
        // "12x" does not.
        return std::all_of(t.begin(), t.end(), [](QChar c) { return c.isDigit(); });
    }
};

// QTest runs each private slot as a test of its own. Each one builds its own Window, so edits,
// sorting and filters do not carry over and the slots may be reordered freely.
class TestGridView : public QObject
{
    Q_OBJECT

private slots:
    // The highlighted row and the current row (row indicator, focus frame, what the window's
    // commands act on) are one row after every action a clerk may take, on a read-only grid
    // sorted by a right-band number as the trip list is by "Tonaj".
    void selectionIsTheCurrentRow()
    {
        Window w(false);
        QList<QVariantList> rows;
        // 7 shares no factor with 300, so the (i * 7) % 300 names are all different. The numbers
        // repeat: (i * 37) % 101 gives 0, 37, 74, 10 and so on, and over 300 rows each value turns
        // up two or three times, so the sort has ties. The codes are padded to three digits so
        // that their text order is also their numeric order.
        for (int i = 0; i < 300; ++i)
            rows << QVariantList{QStringLiteral("K%1").arg(i, 3, 10, QChar('0')),
                                 QStringLiteral("ad %1").arg((i * 7) % 300), QStringLiteral("Adres"),
                                 QString(), double((i * 37) % 101)};
        w.model.replaceAll(rows);
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        GridView *view = w.view();
        GridModel *m = view->gridModel();
        // From here on view rows and source rows differ. Steps click and compare view rows, while
        // deletions go through currentSourceRow().
        view->sortBy(view->column("Grid_Tutar"), Qt::AscendingOrder);
        QTableView *middle = w.table(Band::Middle);
        auto clickRow = [&](QTableView *t, int viewRow) {
            const char *name = t == w.table(Band::Right) ? "Grid_Tutar" : "Grid_Ad";
            const QRect cell = t->visualRect(m->index(viewRow, view->column(name)->index()));
            // Aims two pixels below the top of the cell, not at its centre: for a row cut off by
            // the bottom edge the centre may lie outside the viewport and the click would miss.
            QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, QPoint(cell.center().x(), cell.top() + 2));
        };
        // A click can move the focus to another band, so keys go to the table that holds it at
        // that moment, as they would for a user. The middle table is the fallback when none has
        // it.
        auto focusedTable = [&] {
            for (Band b : {Band::Left, Band::Middle, Band::Right})
                if (w.table(b)->hasFocus())
                    return w.table(b);
            return middle;
        };
        auto key = [&](Qt::Key k, Qt::KeyboardModifiers mods = {}) { QTest::keyClick(focusedTable(), k, mods); };
        // The row under the viewport's bottom pixel, usually one that is only partly visible.
        auto lastShownRow = [&] { return middle->rowAt(middle->viewport()->height() - 1); };

        struct Step
        {
            const char *what;
            std::function<void()> act;
            int expected; // the view row current afterwards; -1: the row `clicked` when set, else any
        };
        int clicked = -1;
        // The steps run in order on one window and build on each other: End and Home move within
        // row 4, so Down must then reach 5, and scrolling must leave row 2 current after the click
        // in the right band. A step added in between changes what the later ones start from.
        const QList<Step> steps = {
            {"click the fifth row", [&] { clickRow(middle, 4); }, 4},
            {"End", [&] { key(Qt::Key_End); }, 4},
            {"Home", [&] { key(Qt::Key_Home); }, 4},
            {"Down", [&] { key(Qt::Key_Down); }, 5},
            {"Page Down", [&] { key(Qt::Key_PageDown); }, -1},
            {"Page Up", [&] { key(Qt::Key_PageUp); }, -1},
            {"Ctrl+End", [&] { key(Qt::Key_End, Qt::ControlModifier); }, 299},
            {"Ctrl+Home", [&] { key(Qt::Key_Home, Qt::ControlModifier); }, 0},
            {"click the half-visible last row", [&] { clickRow(middle, clicked = lastShownRow()); }, -1},
            {"click in the right band", [&] {
                 // Back to the top first, since view row 2 has to be inside the viewport to be
                 // clicked.
                 middle->verticalScrollBar()->setValue(0);
                 clickRow(w.table(Band::Right), 2);
             }, 2},
            {"scroll", [&] { middle->verticalScrollBar()->setValue(40); }, 2},
            {"sort by another column", [&] { view->sortBy(view->column("Grid_Kod"), Qt::DescendingOrder); }, -1},
            {"filter", [&] { view->setFilter(view->column("Grid_Ad"), FilterCondition{FilterCondition::Contains, "1"}); }, -1},
            {"clear the filter", [&] { view->clearFilters(); }, -1},
            // After a delete the row that followed it is current, the one before it at the end.
            {"delete the current row", [&] {
                 // The row that was at 8 moves up into place 7, so the expected number stays the
                 // same although the record is a different one.
                 clickRow(middle, 7);
                 w.model.removeRowAt(view->currentSourceRow());
             }, 7},
            {"delete the last row", [&] {
                 // One row is already gone, so the last of 299 rows is 298. Deleting it leaves 298
                 // rows, and the current row falls back to the new last one, 297.
                 key(Qt::Key_End, Qt::ControlModifier);
                 w.model.removeRowAt(view->currentSourceRow());
             }, 297},
            {"re-read", [&] { w.model.replaceAll(QList<QVariantList>(rows.begin(), rows.begin() + 250)); }, -1},
        };
        for (const Step &s : steps) {
            // Reset before every step, or a row clicked earlier would be taken as the expectation
            // of a later step that has none.
            clicked = -1;
            s.act();
            QApplication::processEvents();
            const QModelIndex cur = middle->selectionModel()->currentIndex();
            QVERIFY2(cur.isValid(), s.what);
            // selectedIndexes() gives one entry per selected cell, so the set reduces them to
            // rows. It must hold the current row and no other; isRowSelected() then makes sure
            // that the row is selected across its full width, not just in one cell.
            QSet<int> selected;
            for (const QModelIndex &i : middle->selectionModel()->selectedIndexes())
                selected << i.row();
            QVERIFY2(selected == QSet<int>{cur.row()}, s.what);
            QVERIFY2(middle->selectionModel()->isRowSelected(cur.row()), s.what);
            QCOMPARE(m->headerData(cur.row(), Qt::Vertical, Qt::DisplayRole).toString(), QStringLiteral("▶"));
            // A fixed number wins, then the clicked row. When both are -1, as for Page Down or the
            // filter, only the agreement of selection, current row and indicator is checked.
            const int expected = s.expected >= 0 ? s.expected : clicked;
            if (expected >= 0)
                QVERIFY2(cur.row() == expected, qPrintable(QStringLiteral("%1: row %2").arg(s.what).arg(cur.row())));
        }
    }

    void namesAndScreenOrder()
    {
        Window w(false);
        QCOMPARE(w.window.findChild<Grid *>("cxGrid1"), w.grid);
        QCOMPARE(w.window.findChild<GridView *>("cxGridDBBandedTableView1"), w.view());
        QCOMPARE(w.view()->findChild<GridColumn *>("Grid_Adres"), w.view()->column("Grid_Adres"));
        QStringList screen, view;
        for (GridColumn *c : w.view()->screenOrder())
            screen << c->name();
        for (GridColumn *c : w.view()->viewOrder())
            view << c->name();
        // Left band first with Kod, then the middle band by position (Ad 0, Adres 1, Not 2), then
        // Tutar on the right. viewOrder() instead keeps the order in which bandedColumns() lists
        // them.
        QCOMPARE(screen, (QStringList{"Grid_Kod", "Grid_Ad", "Grid_Adres", "Grid_Not", "Grid_Tutar"}));
        QCOMPARE(view, (QStringList{"Grid_Not", "Grid_Kod", "Grid_Ad", "Grid_Tutar", "Grid_Adres"}));
        QHeaderView *middle = w.table(Band::Middle)->horizontalHeader();
        // The header is asked by view index: 2 is Ad, 4 is Adres and 0 is Not, so the two checks
        // together say Ad, Adres, Not from left to right.
        QVERIFY(middle->visualIndex(2) < middle->visualIndex(4));
        QVERIFY(middle->visualIndex(4) < middle->visualIndex(0));
        // Each band shows only its own columns.
        QVERIFY(!w.table(Band::Left)->isColumnHidden(1));
        QVERIFY(w.table(Band::Left)->isColumnHidden(2));
        QVERIFY(w.table(Band::Middle)->isColumnHidden(1));
        QVERIFY(!w.table(Band::Right)->isColumnHidden(3));
        QVERIFY(w.table(Band::Right)->isColumnHidden(0));
    }

    void fixedBandsDoNotScrollHorizontally()
    {
        Window w(false);
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        QScrollBar *bar = w.table(Band::Middle)->horizontalScrollBar();
        // The middle columns need 900 pixels in a 600 pixel window. Without a scroll range the
        // comparisons below would hold even if the bands were not fixed.
        QVERIFY(bar->maximum() > 0);
        GridHeader *left = w.view()->header(Band::Left);
        GridHeader *right = w.view()->header(Band::Right);
        GridHeader *middle = w.view()->header(Band::Middle);
        QLineEdit *leftFilter = w.view()->findChild<QLineEdit *>("filter_Grid_Kod");
        QLineEdit *middleFilter = w.view()->findChild<QLineEdit *>("filter_Grid_Ad");
        // Positions are taken before scrolling so that they can be compared afterwards. Section 1
        // is Kod and section 3 is Tutar, the only columns of their bands.
        const int leftX = left->sectionViewportPosition(1);
        const int rightX = right->sectionViewportPosition(3);
        const int leftFilterX = leftFilter->x();
        const int middleFilterX = middleFilter->x();
        const QPoint rightBand = w.table(Band::Right)->mapTo(&w.window, QPoint());

        bar->setValue(bar->maximum());
        QApplication::processEvents();

        QCOMPARE(middle->offset(), bar->maximum());
        QCOMPARE(left->sectionViewportPosition(1), leftX);
        QCOMPARE(right->sectionViewportPosition(3), rightX);
        QCOMPARE(left->offset(), 0);
        QCOMPARE(right->offset(), 0);
        QCOMPARE(w.table(Band::Right)->mapTo(&w.window, QPoint()), rightBand);
        QCOMPARE(leftFilter->x(), leftFilterX);
        // The filter fields of the middle band must travel with their columns, by exactly the
        // scrolled distance, while the left band's field stays where it was.
        QCOMPARE(middleFilter->x(), middleFilterX - bar->maximum());
        // The right band sits against the grid's right edge (before the scroll bar).
        QVERIFY(rightBand.x() + w.table(Band::Right)->width() > w.grid->mapTo(&w.window, QPoint()).x()
                                                                   + w.grid->width() - 40);
    }

    void verticalScrollIsShared()
    {
        // Declared before the window so that it outlives the view that shows it. 200 rows are far
        // more than a 300 pixel high window can show, so a scroll value of 50 is within range.
        VariantModel model(5, {});
        QList<QVariantList> rows;
        for (int i = 0; i < 200; ++i)
            rows << QVariantList{QString::number(i), QString(), QString(), QString(), double(i)};
        model.replaceAll(rows);
        Window w(false);
        w.view()->setModel(&model);
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        w.table(Band::Middle)->verticalScrollBar()->setValue(50);
        QCOMPARE(w.table(Band::Left)->verticalScrollBar()->value(), 50);
        QCOMPARE(w.table(Band::Right)->verticalScrollBar()->value(), 50);
        QCOMPARE(w.table(Band::Left)->rowAt(0), w.table(Band::Middle)->rowAt(0));
    }

    // A row added at the end and edited there: every band shows the same rows, though the
    // band that scrolled laid out the new row before the others did.
    void bandsStayAlignedWhenARowIsAddedAtTheEnd()
    {
        QList<QVariantList> rows;
        for (int i = 0; i < 200; ++i)
            rows << QVariantList{QString::number(i), QString(), QString(), QString(), double(i)};
        Window w(true);
        w.model.replaceAll(rows);
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        w.focusCell(199, "Grid_Kod");
        // Row 200 is one past the last existing row, so this appends. The cell on row 199 was
        // focused first, which already brought the grid to its end.
        w.model.insertRow(200, {QStringLiteral("new"), QString(), QString(), QString(), 0.0});
        w.focusCell(200, "Grid_Kod");
        QApplication::processEvents();
        const int shown = w.table(Band::Left)->verticalScrollBar()->value();
        // If nothing had scrolled, all bands would agree at 0 and the comparison below would prove
        // nothing.
        QVERIFY(shown > 0);
        for (Band b : {Band::Middle, Band::Right})
            QCOMPARE(w.table(b)->verticalScrollBar()->value(), shown);
        QCOMPARE(w.table(Band::Right)->rowAt(0), w.table(Band::Left)->rowAt(0));
    }

    // A narrow column's editor shows its whole value: it grows over the next cell where its
    // band has room, and where it has none (a band of one column) it gives up its button.
    void narrowCellEditorShowsItsWholeValue()
    {
        const struct
        {
            const char *column;
            int width;
            bool buttonKept;
        } cases[] = {{"Grid_Kod", 85, false}, {"Grid_Ad", 60, true}};
        // Kod is alone in the left band, so at 85 pixels its editor has nowhere to grow and must
        // drop the button. Ad is only 60 wide but has Adres beside it in the middle band, so its
        // editor can spread and keep the button.
        for (const auto &c : cases) {
            Window w(true);
            GridColumn *column = w.view()->column(QString::fromLatin1(c.column));
            column->setEditor({[](QWidget *parent) { return new DateEdit(parent); }, {}});
            column->setWidth(c.width);
            QVERIFY(QTest::qWaitForWindowActive(&w.window));
            w.focusCell(0, column->name());
            auto *date = qobject_cast<DateEdit *>(w.editor());
            QVERIFY2(date, c.column);
            date->selectAll();
            QTest::keyClicks(date, QStringLiteral("17122026"));
            QCOMPARE(date->displayText(), QStringLiteral("17.12.2026"));
            // A line edit scrolls its text to keep the caret in view, so the caret at the end is
            // the hardest case: if the value did not fit, its first characters would be pushed out
            // on the left.
            date->setCursorPosition(int(date->displayText().size()));
            // With the caret at the end, the first character is still at the left edge.
            QVERIFY2(date->cursorPositionAt(QPoint(4, date->height() / 2)) == 0, c.column);
            // value(0) gives null when the editor has no action, so a button that was removed and
            // one that is merely hidden both count as not kept.
            QCOMPARE(date->actions().value(0) && date->actions().value(0)->isVisible(), c.buttonKept);
        }
    }

    void enterMovesToNextCellAndWraps()
    {
        Window w(true);
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        w.focusCell(0, "Grid_Kod");
        QVERIFY(w.editor());
        // The typed text must replace "K0", not extend it, so the editor has to open with its
        // content selected.
        QTest::keyClicks(w.editor(), "X9");
        QTest::keyClick(w.editor(), Qt::Key_Return);
        QCOMPARE(w.model.index(0, 0).data().toString(), QStringLiteral("X9"));
        QCOMPARE(w.currentName(), QStringLiteral("Grid_Ad")); // left band to middle band
        // The focus may be on the table itself or in its open editor. An item view's editor is a
        // child of the viewport, so the table is its grandparent.
        QVERIFY(w.table(Band::Middle)->hasFocus() || w.editor()->parentWidget()->parentWidget() == w.table(Band::Middle));
        QCOMPARE(w.editor()->property("text").toString(), QStringLiteral("dere"));

        for (const char *next : {"Grid_Adres", "Grid_Not", "Grid_Tutar"}) {
            QTest::keyClick(w.editor(), Qt::Key_Tab);
            QCOMPARE(w.currentName(), QString::fromLatin1(next));
        }
        // Tutar is the last column on screen, so the move wraps to the first column of the next
        // row. This is the keypad's Enter, which has to act like Return above.
        QTest::keyClick(w.editor(), Qt::Key_Enter);
        QCOMPARE(w.current().row(), 1);
        QCOMPARE(w.currentName(), QStringLiteral("Grid_Kod"));
        QCOMPARE(w.view()->currentSourceRow(), 1);
        QCOMPARE(w.editor()->property("text").toString(), QStringLiteral("K1"));
        // Insert and Ctrl+Delete are the window's business, not the grid's.
        QTest::keyClick(w.table(Band::Left), Qt::Key_Insert);
        QTest::keyClick(w.table(Band::Left), Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(w.model.rowCount(), 5);
    }

    void pendingEditKeptWhenFocusLeaves()
    {
        Window w(true);
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        w.focusCell(2, "Grid_Adres");
        QVERIFY(w.editor());
        auto *line = qobject_cast<QLineEdit *>(w.editor());
        line->selectAll();
        QTest::keyClicks(line, "Yeni");
        w.elsewhere->setFocus();
        QApplication::processEvents();
        QCOMPARE(w.model.index(2, 2).data().toString(), QStringLiteral("Yeni"));
    }

    void gridDeletedWhileEditing()
    {
        // Deleting the grid deletes the open editor, whose focus then leaves while it is half
        // destroyed: nothing may read it as a line edit any more, nor store from it.
        Window w(true);
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        w.focusCell(2, "Grid_Adres");
        auto *line = qobject_cast<QLineEdit *>(w.editor());
        QVERIFY(line);
        QVERIFY(line->hasFocus());
        // Typing changes only the editor, so the model still holds this value when the grid goes.
        // Afterwards w.grid and the view behind it must not be used; the model belongs to the
        // Window and can still be read.
        const QString before = w.model.index(2, 2).data().toString();
        QTest::keyClicks(line, "Yeni");
        delete w.grid;
        QCOMPARE(w.model.index(2, 2).data().toString(), before);
    }

    void invalidInputKeepsEditorUntilEscape()
    {
        Window w(true);
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        w.focusCell(1, "Grid_Tutar");
        auto *line = qobject_cast<QLineEdit *>(w.editor());
        QVERIFY(line);
        QCOMPARE(line->text(), QStringLiteral("10"));
        line->selectAll();
        QTest::keyClicks(line, "12a");
        // In place before the key press, because the box appears while the key is being handled.
        // Its `texts` list collects what the boxes said.
        BoxAnswerer boxes;
        QTest::keyClick(line, Qt::Key_Return);
        QCOMPARE(boxes.texts, QStringList{QStringLiteral(
                                  "Geçersiz giriş. Değişikliklerin iptali için Escape tuşunu kullanın")});
        // Compares the pointer, so the same editor must still be open, not a new one on the same
        // cell.
        QCOMPARE(w.editor(), line);
        QCOMPARE(line->text(), QStringLiteral("12a"));
        QCOMPARE(w.current().row(), 1);
        QCOMPARE(w.model.index(1, 4).data().toDouble(), 10.0);

        // Leaving the grid does not store it either, nor lose it.
        w.elsewhere->setFocus();
        QApplication::processEvents();
        QCOMPARE(w.model.index(1, 4).data().toDouble(), 10.0);
        QCOMPARE(line->text(), QStringLiteral("12a"));

        QApplication::setActiveWindow(&w.window); // the message box took it
        line->setFocus();
        QTest::keyClick(line, Qt::Key_Escape);
        // Escape drops the input and the cell gets a fresh editor with the stored value. The swap
        // need not be finished when keyClick() returns, so the check is repeated until it holds.
        QTRY_VERIFY(w.editor() && w.editor() != line);
        QCOMPARE(w.editor()->property("text").toString(), QStringLiteral("10"));
        QCOMPARE(w.model.index(1, 4).data().toDouble(), 10.0);
    }

    // Editors written elsewhere plug in: the USER property carries the value, validity
    // comes from the column's rule or from the editor's own invokable isInputValid().
    void customEditorPlugsIn()
    {
        Window w(true);
        CellEditor upper;
        upper.create = [](QWidget *parent) { return new QLineEdit(parent); };
        // The cast is sound because `create` above makes nothing but QLineEdits. The rule compares
        // the text with its upper-case form, so "Dere" fails and "DERE" passes.
        upper.valid = [](const QWidget *e) {
            const QString t = static_cast<const QLineEdit *>(e)->text();
            return t == t.toUpper();
        };
        w.view()->column("Grid_Ad")->setEditor(upper);
        // No rule is given here, so validity can come only from the editor's own isInputValid().
        w.view()->column("Grid_Adres")->setEditor({[](QWidget *p) { return new DigitsEdit(p); }, {}});
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        w.focusCell(0, "Grid_Ad");
        auto *line = qobject_cast<QLineEdit *>(w.editor());
        QVERIFY(line);
        QCOMPARE(line->text(), QStringLiteral("dere"));

        BoxAnswerer boxes;
        // "Dere" is refused, so the same editor stays open and `line` can be used again in the
        // second pass. "DERE" is stored and Tab moves on, after which `line` must not be touched.
        for (const char *typed : {"Dere", "DERE"}) {
            QApplication::setActiveWindow(&w.window); // a message box takes it away
            line->setText(typed);
            QTest::keyClick(line, Qt::Key_Tab);
        }
        QCOMPARE(boxes.texts, QStringList{GridDelegate::invalidInputText()});
        QCOMPARE(w.model.index(0, 1).data().toString(), QStringLiteral("DERE"));
        QCOMPARE(w.currentName(), QStringLiteral("Grid_Adres"));

        QApplication::setActiveWindow(&w.window);
        auto *digits = qobject_cast<DigitsEdit *>(w.editor());
        QVERIFY(digits);
        digits->setText("12x");
        QTest::keyClick(digits, Qt::Key_Tab);
        // One box from "Dere" and one from "12x"; the accepted entries add none.
        QCOMPARE(boxes.texts.size(), 2);
        QCOMPARE(w.currentName(), QStringLiteral("Grid_Adres"));
        QApplication::setActiveWindow(&w.window);
        digits->setText("12");
        QTest::keyClick(digits, Qt::Key_Tab);
        QCOMPARE(w.model.index(0, 2).data().toString(), QStringLiteral("12"));
        QCOMPARE(w.currentName(), QStringLiteral("Grid_Not"));
    }

    void rowIndicatorFollowsCurrentRecord()
    {
        Window w(false);
        w.view()->setCurrentSourceRow(2);
        GridModel *m = w.view()->gridModel();
        QCOMPARE(m->headerData(2, Qt::Vertical, Qt::DisplayRole).toString(), QStringLiteral("▶"));
        QCOMPARE(m->headerData(0, Qt::Vertical, Qt::DisplayRole).toString(), QString());
        QVERIFY(w.table(Band::Left)->verticalHeader()->isVisibleTo(&w.window));
        QVERIFY(!w.table(Band::Middle)->verticalHeader()->isVisibleTo(&w.window));

        // The ascending order is cadde, çarşı, dere, ılgaz, sokak, so source row 2 moves from view
        // row 2 to view row 4. The indicator must move with the record, and the source row stays
        // 2.
        w.view()->sortBy(w.view()->column("Grid_Ad"), Qt::AscendingOrder); // sokak is last
        QCOMPARE(m->headerData(4, Qt::Vertical, Qt::DisplayRole).toString(), QStringLiteral("▶"));
        QCOMPARE(m->headerData(2, Qt::Vertical, Qt::DisplayRole).toString(), QString());
        QCOMPARE(w.view()->currentSourceRow(), 2);
    }

    void keyboardMoveAnnouncesCurrentRow()
    {
        Window w(false);
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        w.focusCell(0, "Grid_Ad");
        // Created after focusCell(), so that only the key press is counted and not the moves that
        // set the test up.
        QSignalSpy spy(w.view(), &GridView::currentSourceRowChanged);
        QTest::keyClick(w.table(Band::Middle), Qt::Key_Down);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.first().first().toInt(), 1);
        // Right from the middle band's last column enters the right band.
        w.view()->setCurrentColumn(w.view()->column("Grid_Not"));
        QTest::keyClick(w.table(Band::Middle), Qt::Key_Right);
        QCOMPARE(w.currentName(), QStringLiteral("Grid_Tutar"));
        QVERIFY(w.table(Band::Right)->hasFocus());
        // Typing searches the focused column.
        QTest::keyClicks(w.table(Band::Right), "4");
        QCOMPARE(w.view()->currentSourceRow(), 4);
        QSignalSpy activated(w.view(), &GridView::rowActivated);
        // On a read-only grid Return activates the record, where an editable one would go on to
        // the next cell. The signal carries the source row.
        QTest::keyClick(w.table(Band::Right), Qt::Key_Return);
        QCOMPARE(activated.count(), 1);
        QCOMPARE(activated.first().first().toInt(), 4);
    }

    void emptyGridShowsText()
    {
        Window w(false);
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        QCOMPARE(w.view()->emptyText(), QStringLiteral("<Gösterilecek Bilgi Yok>"));
        QWidget *viewport = w.table(Band::Middle)->viewport();
        // Counts dark pixels in a strip 16 pixels high around the middle of the viewport, over the
        // central half of its width, so that borders at the edges are left out.
        auto darkPixels = [&] {
            const QImage img = viewport->grab().toImage();
            int dark = 0;
            for (int y = img.height() / 2 - 8; y < img.height() / 2 + 8; ++y)
                for (int x = img.width() / 4; x < img.width() * 3 / 4; ++x)
                    dark += qGray(img.pixel(x, y)) < 160;
            return dark;
        };
        w.view()->setFilter(w.view()->column("Grid_Ad"), FilterCondition{FilterCondition::Equals, "yok"});
        QCOMPARE(w.view()->rowCount(), 0);
        const int withText = darkPixels();
        // The same strip without the text must have no dark pixel at all, which shows that those
        // counted before came from the text and not from grid lines or the frame.
        w.view()->setEmptyText(QString());
        QCOMPARE(darkPixels(), 0);
        QVERIFY(withText > 20);
    }

    void columnChooserShowsAndHides()
    {
        Window w(false);
        w.view()->setColumnChooserEnabled(true);
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        QToolButton *button = w.view()->columnChooserButton();
        QVERIFY(button->isVisible());
        QCOMPARE(button->toolTip(), QStringLiteral("Görünür kolonu seçmek için buraya tıklayın"));
        w.view()->column("Grid_Adres")->setVisible(false);
        QTest::mouseClick(button, Qt::LeftButton);
        auto *popup = w.view()->findChild<QWidget *>("columnChooserPopup");
        QVERIFY(popup && popup->isVisible());
        auto *list = popup->findChild<QListWidget *>();
        QStringList captions;
        QList<bool> checked;
        for (int i = 0; i < list->count(); ++i) {
            captions << list->item(i)->text();
            checked << (list->item(i)->checkState() == Qt::Checked);
        }
        // The list follows the order of viewOrder(), not the screen, so item i is the column with
        // view index i. Adres was hidden beforehand and is the one without a check mark.
        QCOMPARE(captions, (QStringList{"Not", "Kod", "Ad", "Tutar", "Adres"}));
        QCOMPARE(checked, (QList<bool>{true, true, true, true, false}));
        // Ticking takes effect at once, while the popup is still open: item 0 hides Not and item 4
        // brings Adres back.
        list->item(0)->setCheckState(Qt::Unchecked);
        list->item(4)->setCheckState(Qt::Checked);
        QVERIFY(!w.view()->column("Grid_Not")->isVisible());
        QVERIFY(w.table(Band::Middle)->isColumnHidden(0));
        QVERIFY(!w.table(Band::Middle)->isColumnHidden(2));
        popup->close();
    }

    void headerFilterDropDown()
    {
        Window w(false);
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        GridHeader *header = w.view()->header(Band::Middle);
        const QRect button = header->filterButtonRect(w.view()->column("Grid_Ad")->index());
        QVERIFY(!button.isNull());
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, button.center());
        auto *popup = w.view()->findChild<QWidget *>("headerFilterPopup");
        QVERIFY(popup && popup->isVisible());
        auto *list = popup->findChild<QListWidget *>();
        // Four fixed entries come first, then the five different names in sorted order, so the
        // values begin at index 4.
        QCOMPARE(list->count(), 4 + 5);
        QCOMPARE(list->item(4)->text(), QStringLiteral("cadde"));
        QCOMPARE(list->item(5)->text(), QStringLiteral("çarşı"));
        QListWidgetItem *sokak = list->findItems("sokak", Qt::MatchExactly).value(0);
        QVERIFY(sokak);
        // Emits the signal directly, so the entry does not have to be scrolled into view and hit
        // with the mouse.
        emit list->itemClicked(sokak);
        QCOMPARE(w.view()->rowCount(), 1);
        QCOMPARE(w.view()->currentSourceRow(), 2);
        // The header click on the button did not sort.
        QVERIFY(w.view()->gridModel()->sort().isEmpty());
    }

    void cellStyleColoursWholeRow()
    {
        Window w(false);
        // The callback is given source rows. It ignores the column, so all cells of row 3 get the
        // same style, and the other rows return nullopt and keep their normal look.
        w.view()->setCellStyle([](int sourceRow, int) -> std::optional<CellStyle> {
            if (sourceRow != 3)
                return std::nullopt;
            return CellStyle{QColor(255, 0, 0), QColor(), true};
        });
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        for (Band b : {Band::Left, Band::Middle, Band::Right}) {
            QTableView *t = w.table(b);
            // Samples close to the cell's top left corner, where text is unlikely to cover the
            // background. The grid is unsorted, so view row 3 is source row 3, and row 2 serves as
            // the unstyled counterpart.
            const int y = t->rowViewportPosition(3) + 3;
            const QImage img = t->viewport()->grab().toImage();
            QCOMPARE(img.pixelColor(2, y), QColor(255, 0, 0));
            const int other = t->rowViewportPosition(2) + 3;
            QVERIFY(img.pixelColor(2, other) != QColor(255, 0, 0));
        }
    }
};

// Both Q_OBJECT classes are defined in this .cpp, so the generated moc code is included at the
// end, where it can see them in full.
QTEST_MAIN(TestGridView)
#include "gridview_test.moc"
