// The grid's rows: Turkish sort, filters, header filters, footers, and how they follow
// changes of the model underneath.

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QCollator>
#include <QRandomGenerator>
#include <QComboBox>
#include <QLabel>
#include <QTableView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include "data/formats.h"
#include "widgets/grid/gridheader.h"
#include "widgets/grid/gridmodel.h"
#include "widgets/grid/gridview.h"
#include "testmodels.h"

namespace {

// Column 0: a word, column 1: a number, column 2: a date.
QList<QVariantList> rowsOf(const QStringList &words)
{
    // Row i gets the number i + 1 and the date i days after 1 January 2024, so the number tells
    // which source row is shown even where words repeat.
    QList<QVariantList> rows;
    for (int i = 0; i < words.size(); ++i)
        rows << QVariantList{words[i], double(i + 1), QDate(2024, 1, 1).addDays(i)};
    return rows;
}

// Sayi carries a sum footer and Tarih a count. Such footers make the grid load the whole model
// unless a summary provider is set, so the test of fetching on demand turns both off.
QList<ColumnSpec> wordColumns()
{
    ColumnSpec word{.name = QStringLiteral("Kelime"), .caption = QStringLiteral("Kelime")};
    ColumnSpec number{.name = QStringLiteral("Sayi"), .caption = QStringLiteral("Sayı"),
                      .sourceColumn = 1, .kind = ColumnKind::PlainNumber,
                      .summary = Summary::Sum};
    ColumnSpec date{.name = QStringLiteral("Tarih"), .caption = QStringLiteral("Tarih"),
                    .sourceColumn = 2, .kind = ColumnKind::Date, .summary = Summary::Count};
    return {word, number, date};
}

// A grid over rowsOf(words) with the word, number and date columns; the model outlives the grid.
struct WordGrid
{
    // Members are destroyed in reverse order of declaration, so model has to stay above grid.
    VariantModel model;
    GridView grid;
    explicit WordGrid(const QStringList &words) : model(3, rowsOf(words))
    {
        grid.setColumns(wordColumns());
        grid.setModel(&model);
    }
};

// Reads the texts by view row, that is after sort and filter. It works for hidden columns too,
// which designSortAppliesAtOnce relies on.
QStringList shown(GridView &grid, const QString &column)
{
    QStringList out;
    for (int r = 0; r < grid.rowCount(); ++r)
        out << grid.displayText(r, grid.column(column));
    return out;
}

// QTest::keyClicks knows only ASCII.
void typeText(QWidget *w, const QString &text)
{
    // Qt::Key_unknown is enough because a line edit inserts the text of the event. One event goes
    // out per QChar, which suits the Turkish letters, as each is a single UTF-16 unit.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// The list stands in its expected order: ç after c, dotless ı before i, ö after o, ş after s, with
// capitals among small letters. With ş read as s, "şehir" would come before "sokak".
const QStringList kTurkishOrder = {
    QStringLiteral("cadde"), QStringLiteral("çarşı"), QStringLiteral("dere"),
    QStringLiteral("ılgaz"), QStringLiteral("Ilıca"), QStringLiteral("istanbul"),
    QStringLiteral("İzmir"), QStringLiteral("öz"), QStringLiteral("sokak"),
    QStringLiteral("şehir")};

} // namespace

// The tests build a model and a grid, change one of the two and read the result through the grid.
// A source row is a position in the model, a view row a position after filter and sort, and
// sourceRow leads from the second to the first. The tests share no state, so they can run alone or
// in another order.
class TestGridRows : public QObject
{
    Q_OBJECT

private slots:
    void sortsInTurkishOrder()
    {
        QStringList mixed = kTurkishOrder;
        std::reverse(mixed.begin(), mixed.end());
        // The swap leaves the input neither sorted nor exactly reversed, so a sort that merely
        // keeps or flips the rows cannot pass in either direction.
        std::swap(mixed[1], mixed[6]);
        WordGrid words(mixed);
        GridView &grid = words.grid;

        grid.sortBy(grid.column("Kelime"), Qt::AscendingOrder);
        QCOMPARE(shown(grid, "Kelime"), kTurkishOrder);
        grid.sortBy(grid.column("Kelime"), Qt::DescendingOrder);
        QStringList reversed = kTurkishOrder;
        std::reverse(reversed.begin(), reversed.end());
        QCOMPARE(shown(grid, "Kelime"), reversed);
    }

    // Numbers and dates sort by value, not by their text.
    void sortsByValue_data()
    {
        QTest::addColumn<int>("sourceColumn");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QVariantList>("values");
        QTest::addColumn<QStringList>("expected");
        // As text, 10 and 100 would come before 9. The row without a value sorts first, ahead of
        // -2.5, and shows as an empty string.
        QTest::newRow("numbers") << 1 << int(ColumnKind::PlainNumber)
                                 << QVariantList{100.0, 9.0, QVariant(), 10.0, -2.5}
                                 << QStringList{"", "-2,5", "9", "10", "100"};
        // As text, "02.01.2021" would come before "31.12.2020", although it is the later day.
        QTest::newRow("dates") << 2 << int(ColumnKind::Date)
                               << QVariantList{QDate(2021, 1, 2), QDate(2020, 2, 1), QDate(2020, 12, 31)}
                               << QStringList{"01.02.2020", "31.12.2020", "02.01.2021"};
    }
    void sortsByValue()
    {
        QFETCH(int, sourceColumn);
        QFETCH(int, kind);
        QFETCH(QVariantList, values);
        QFETCH(QStringList, expected);
        QList<QVariantList> rows;
        for (const QVariant &v : values) {
            // Just the tested field is filled, so the order cannot come from another column.
            QVariantList row{QString(), QVariant(), QVariant()};
            row[sourceColumn] = v;
            rows << row;
        }
        VariantModel model(3, rows);
        GridView grid;
        grid.setColumns({ColumnSpec{.name = "V", .sourceColumn = sourceColumn,
                                    .kind = ColumnKind(kind)}});
        grid.setModel(&model);
        grid.sortBy(grid.column("V"), Qt::AscendingOrder);
        QCOMPARE(shown(grid, "V"), expected);
    }

    // Equal keys keep the model's order, ascending and descending alike.
    void sortIsStable()
    {
        WordGrid words({"b", "a", "b", "a", "b"});
        GridView &grid = words.grid;
        grid.sortBy(grid.column("Kelime"), Qt::AscendingOrder);
        // Sayi shows the source rows: "a" stands in rows 2 and 4, "b" in rows 1, 3 and 5.
        QCOMPARE(shown(grid, "Sayi"), (QStringList{"2", "4", "1", "3", "5"}));
        grid.sortBy(grid.column("Kelime"), Qt::DescendingOrder);
        // Flipping the ascending result would give 5, 3, 1, 4, 2. Descending has to turn the
        // comparison round and still leave ties in model order.
        QCOMPARE(shown(grid, "Sayi"), (QStringList{"1", "3", "5", "2", "4"}));
    }

    void headerClickSortsThenReverses()
    {
        WordGrid words({"şehir", "cadde", "çarşı"});
        GridView &grid = words.grid;
        GridHeader *header = grid.header(Band::Middle);
        // Emitting the signal takes the place of a mouse click, so the grid need not be shown.
        // Section 0 is Kelime, and a second click on the same section turns the order round.
        emit header->sectionClicked(0);
        QCOMPARE(shown(grid, "Kelime"), (QStringList{"cadde", "çarşı", "şehir"}));
        emit header->sectionClicked(0);
        QCOMPARE(shown(grid, "Kelime"), (QStringList{"şehir", "çarşı", "cadde"}));
    }

    // New and edited rows land in their sorted place, and the current row stays on its
    // record while it moves.
    void sortKeptWhenRowsChange()
    {
        WordGrid words({"dere", "cadde", "sokak"});
        GridView &grid = words.grid;
        VariantModel &model = words.model;
        grid.sortBy(grid.column("Kelime"), Qt::AscendingOrder);
        grid.setCurrentSourceRow(2); // sokak
        // The spy starts after the current row is set, so it counts just the changes that follow.
        QSignalSpy current(&grid, &GridView::currentSourceRowChanged);

        // The new row goes in behind sokak in the model, so sokak keeps source row 2 although it
        // moves down on screen.
        model.insertRow(3, {QStringLiteral("çarşı"), 4.0, QDate()});
        QCOMPARE(shown(grid, "Kelime"), (QStringList{"cadde", "çarşı", "dere", "sokak"}));

        model.insertRow(0, {QStringLiteral("ılgaz"), 5.0, QDate()});
        QCOMPARE(shown(grid, "Kelime"), (QStringList{"cadde", "çarşı", "dere", "ılgaz", "sokak"}));
        QCOMPARE(grid.currentSourceRow(), 3); // sokak moved down in the source
        // One signal for two inserts: the first left sokak at source row 2, the second moved it to
        // 3.
        QCOMPARE(current.count(), 1);

        // Source row 3 is the current record. Its new word takes it from the last view row to the
        // first, while its source row stays 3.
        model.setData(model.index(3, 0), QStringLiteral("ahır"), Qt::EditRole);
        QCOMPARE(shown(grid, "Kelime"), (QStringList{"ahır", "cadde", "çarşı", "dere", "ılgaz"}));
        QCOMPARE(grid.currentSourceRow(), 3);
        // The band view has a current index of its own, which must move along, or the view would
        // mark another record than currentSourceRow names.
        QCOMPARE(grid.displayText(grid.bandView(Band::Middle)->currentIndex().row(),
                                  grid.column("Kelime")),
                 QStringLiteral("ahır"));

        // Taking out source row 1 shifts ahır from source row 3 to 2 but leaves it first on
        // screen, where the view's current index must stay.
        model.removeRowAt(1); // dere
        QCOMPARE(shown(grid, "Kelime"), (QStringList{"ahır", "cadde", "çarşı", "ılgaz"}));
        QCOMPARE(grid.displayText(grid.bandView(Band::Middle)->currentIndex().row(),
                                  grid.column("Kelime")),
                 QStringLiteral("ahır"));
    }

    // Whatever the model does, the rows shown are those a full re-sort and re-filter give.
    void followsRandomChangesLikeAFullRebuild()
    {
        // Twelve words for forty rows at the start make ties frequent, so the second sort key and
        // the model's own order are tested too.
        const QStringList words = {"cadde", "çarşı", "dere", "ılgaz", "Ilıca", "istanbul",
                                   "İzmir", "öz", "sokak", "şehir", "Adana", ""};
        // The fixed seed repeats the same changes on the next run, so a failing step can be found
        // again.
        QRandomGenerator rng(7);
        auto randomRow = [&] {
            return QVariantList{words[rng.bounded(int(words.size()))], double(rng.bounded(100)),
                                QDate(2024, 1, 1)};
        };
        QList<QVariantList> start;
        for (int i = 0; i < 40; ++i)
            start << randomRow();
        VariantModel model(3, start);
        GridView grid;
        grid.setColumns(wordColumns());
        grid.setModel(&model);
        grid.sortBy(grid.column("Kelime"), Qt::DescendingOrder);
        // The last argument adds Sayi as a second key behind Kelime instead of replacing it.
        grid.sortBy(grid.column("Sayi"), Qt::AscendingOrder, true);
        grid.setFilter(grid.column("Kelime"), FilterCondition{FilterCondition::Contains, "A"});

        const QCollator collator(QLocale(QLocale::Turkish, QLocale::Turkey));
        for (int step = 0; step < 300; ++step) {
            const int n = model.rowCount();
            // Steps 1, 11, 21 and so on take the large batch. The others draw a number from 0 to
            // 5, and 5 falls to the default case.
            switch (step % 10 == 1 ? 1 : rng.bounded(6)) {
            case 0:
                // Drawing from n + 1 values makes n possible too, which appends the row.
                model.insertRow(rng.bounded(n + 1), randomRow());
                break;
            case 1:
                if (step % 10 == 1) { // now and then a batch larger than row-by-row handles
                    QList<QVariantList> many;
                    for (int i = 0; i < 40; ++i)
                        many << randomRow();
                    model.insertRows(rng.bounded(n + 1), many);
                } else {
                    model.insertRow(rng.bounded(n + 1), randomRow());
                }
                break;
            case 2:
                // An empty model has no row to draw, here and in the two edits below.
                if (n > 0)
                    model.removeRowAt(rng.bounded(n));
                break;
            case 3:
                if (n > 0)
                    model.setData(model.index(rng.bounded(n), 0),
                                  words[rng.bounded(int(words.size()))], Qt::EditRole);
                break;
            case 4:
                if (n > 0)
                    model.setData(model.index(rng.bounded(n), 1), double(rng.bounded(100)),
                                  Qt::EditRole);
                break;
            default:
                // Two to five rows are replaced. With at least five in the model the start stays
                // in range: for n = 5 and five changed rows, bounded(1) gives 0.
                if (n >= 5) { // several rows changing together
                    QList<QVariantList> changed;
                    for (int i = 2 + rng.bounded(4); i > 0; --i)
                        changed << randomRow();
                    model.replaceRows(rng.bounded(n - int(changed.size()) + 1), changed);
                }
                break;
            }
            // The expected rows are worked out from the model alone: first the source rows whose
            // folded word contains an a, in model order.
            std::vector<int> expected;
            for (int r = 0; r < model.rowCount(); ++r)
                if (FilterCondition::fold(model.index(r, 0).data().toString()).contains(u'a'))
                    expected.push_back(r);
            // A stable sort keeps model order for rows that are equal in both keys, which the grid
            // has to do as well.
            std::stable_sort(expected.begin(), expected.end(), [&](int a, int b) {
                const int c = collator.compare(model.index(a, 0).data().toString(),
                                               model.index(b, 0).data().toString());
                // Descending by word, and ascending by number where the words are equal.
                if (c != 0)
                    return c > 0;
                return model.index(a, 1).data().toDouble() < model.index(b, 1).data().toDouble();
            });
            std::vector<int> actual;
            double sum = 0;
            for (int v = 0; v < grid.rowCount(); ++v) {
                // Source rows are compared instead of texts, which also catches rows with equal
                // words in the wrong order.
                actual.push_back(grid.sourceRow(v));
                sum += model.index(grid.sourceRow(v), 1).data().toDouble();
            }
            QCOMPARE(actual, expected);
            // The footer must equal a fresh sum over the rows shown after this step, with filtered
            // rows left out.
            QCOMPARE(grid.summaryValue(grid.column("Sayi")).toDouble(), sum);
        }
        // If hardly a row passed the filter, the comparisons above would prove little.
        QVERIFY(grid.rowCount() > 5);
    }

    void designSortAppliesAtOnce()
    {
        VariantModel model(3, rowsOf({"sokak", "cadde", "dere"}));
        GridView grid;
        auto cols = wordColumns();
        // sortIndex 0 makes Kelime the first sort key by design, so sortBy is not called. Hiding
        // the column must not stop it from sorting.
        cols[0].sortIndex = 0;
        cols[0].visible = false;
        grid.setColumns(cols);
        grid.setModel(&model);
        QCOMPARE(shown(grid, "Kelime"), (QStringList{"cadde", "dere", "sokak"}));
    }

    // Typing in the filter row folds case the Turkish way on both sides.
    void filterRowIsTurkishCaseInsensitive_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("upper dotted") << "İSTANBUL" << QStringList{"İstanbul"};
        QTest::newRow("lower") << "istanbul" << QStringList{"İstanbul"};
        QTest::newRow("middle") << "stanb" << QStringList{"İstanbul"};
        QTest::newRow("dotless upper") << "ISPA" << QStringList{"Isparta"};
        QTest::newRow("dotless lower") << "ıspa" << QStringList{"Isparta"};
        QTest::newRow("dotted is not dotless") << "ispa" << QStringList{};
        QTest::newRow("common part") << "R" << QStringList{"Isparta", "Ankara"};
    }
    void filterRowIsTurkishCaseInsensitive()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, expected);
        WordGrid words({"İstanbul", "Isparta", "Ankara"});
        GridView &grid = words.grid;
        grid.setFilterRowVisible(true);
        grid.show();
        // The edit in the filter row is named "filter_" followed by the column's name.
        QLineEdit *edit = grid.findChild<QLineEdit *>("filter_Kelime");
        QVERIFY(edit);
        typeText(edit, typed);
        // The filter works as soon as the text is typed, with no Enter and no change of focus.
        QCOMPARE(shown(grid, "Kelime"), expected);
        QVERIFY(grid.filter(grid.column("Kelime")).has_value());
        // Qt keeps textEdited for changes made by the user and does not emit it for clear(), so
        // the test sends it itself.
        edit->clear();
        emit edit->textEdited(QString());
        QCOMPARE(grid.rowCount(), 3);
    }

    void filterRowHintShowsUntilUsed()
    {
        WordGrid words({"a", "b"});
        GridView &grid = words.grid;
        grid.setFilterRowVisible(true);
        grid.resize(400, 200);
        grid.show();
        // A child widget counts as visible once its window is shown, so the window has to be up
        // before the hint is checked.
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        QCOMPARE(grid.filterRowHint()->text(),
                 QStringLiteral("Arama ve filtre tanımlamak için buraya tıklayın."));
        QVERIFY(grid.filterRowHint()->isVisible());
        grid.setFilter(grid.column("Kelime"), FilterCondition{FilterCondition::Equals, "a"});
        QVERIFY(!grid.filterRowHint()->isVisible());
        // A filter set from code appears in the filter row as if it had been typed there.
        QCOMPARE(grid.findChild<QLineEdit *>("filter_Kelime")->text(), QStringLiteral("a"));
        grid.clearFilters();
        QVERIFY(grid.filterRowHint()->isVisible());
        QCOMPARE(grid.rowCount(), 2);

        // A click on the hint opens the cell beneath it, and what is typed there filters that
        // column, whichever column the click fell on.
        QApplication::setActiveWindow(&grid);
        // focusWidget, checked below, names a widget of the active window, so the grid's window
        // has to be active first.
        QVERIFY(QTest::qWaitForWindowActive(&grid));
        QVERIFY(grid.filterRowHint()->geometry().width() > 300); // spans the whole row
        for (const char *name : {"Tarih", "Sayi", "Kelime"}) {
            grid.clearFilters();
            // With the filters cleared and the focus outside the filter row, the hint is back for
            // the next column.
            grid.setFocus();
            QVERIFY2(grid.filterRowHint()->isVisible(), name);
            QLineEdit *cell = grid.findChild<QLineEdit *>(QStringLiteral("filter_") + name);
            // The hint lies over the cells and gets the click, so the centre of the cell is
            // converted to the hint's coordinates.
            const QPoint at = grid.filterRowHint()->mapFromGlobal(cell->mapToGlobal(cell->rect().center()));
            QTest::mouseClick(grid.filterRowHint(), Qt::LeftButton, {}, at);
            QVERIFY2(!grid.filterRowHint()->isVisible(), name);
            QCOMPARE(QApplication::focusWidget(), cell);
            // Whether rows match "2" does not matter, and no word here does; the check is which
            // column gets the filter.
            typeText(cell, QStringLiteral("2"));
            for (GridColumn *c : grid.columns())
                QCOMPARE(grid.filter(c).has_value(), c->name() == QLatin1String(name));
        }
    }

    void headerFilterEntries()
    {
        WordGrid words({"şehir", "", "cadde", "çarşı", "cadde"});
        GridView &grid = words.grid;
        VariantModel &model = words.model;
        GridColumn *word = grid.column("Kelime");
        // Four fixed entries come first, then the distinct words in Turkish order. cadde is listed
        // once for its two rows, and the empty word is left to "(Boş Olanlar)".
        QCOMPARE(grid.headerFilterEntries(word),
                 (QStringList{"(Tümü)", "(Özel...)", "(Boş Olanlar)", "(Boş Olmayanlar)", "cadde",
                              "çarşı", "şehir"}));

        grid.applyHeaderFilterEntry(word, "cadde");
        QCOMPARE(shown(grid, "Sayi"), (QStringList{"3", "5"}));
        // A new entry replaces the one before: "cadde" and blank together would leave no row.
        grid.applyHeaderFilterEntry(word, "(Boş Olanlar)");
        QCOMPARE(shown(grid, "Sayi"), (QStringList{"2"}));
        grid.applyHeaderFilterEntry(word, "(Boş Olmayanlar)");
        QCOMPARE(shown(grid, "Sayi"), (QStringList{"1", "3", "4", "5"}));
        grid.applyHeaderFilterEntry(word, "(Tümü)");
        QCOMPARE(grid.rowCount(), 5);

        // A value edited away leaves the list.
        model.setData(model.index(0, 0), QStringLiteral("dere"), Qt::EditRole);
        // Row 0 alone held şehir, so the list has to reflect the edit and not the values found by
        // the first call.
        QVERIFY(!grid.headerFilterEntries(word).contains("şehir"));
        QVERIFY(grid.headerFilterEntries(word).contains("dere"));
    }

    void headerFilterCustomCondition()
    {
        WordGrid words({"İzmir", "istanbul", "Ilıca", "izmit"});
        GridView &grid = words.grid;
        // The custom entry opens a modal dialog and returns when it closes, so the answers are
        // queued beforehand. The timer fires inside the dialog's own event loop.
        QTimer::singleShot(0, [] {
            auto *dialog = QApplication::activeModalWidget();
            QVERIFY(dialog);
            auto *op = dialog->findChild<QComboBox *>("operator");
            op->setCurrentIndex(op->findText(QStringLiteral("ile başlar")));
            dialog->findChild<QLineEdit *>("value")->setText(QStringLiteral("İZ"));
            // The dialog is known here as a plain QWidget, so its accept slot is called by name.
            QMetaObject::invokeMethod(dialog, "accept");
        });
        grid.applyHeaderFilterEntry(grid.column("Kelime"), "(Özel...)");
        // "İZ" folds to "iz", which begins İzmir and izmit once folded; istanbul begins with "is"
        // and Ilıca with "ıl".
        QCOMPARE(shown(grid, "Kelime"), (QStringList{"İzmir", "izmit"}));
    }

    void footersFollowFilterAndChanges()
    {
        WordGrid words({"a", "b", "a", "c"}); // numbers 1..4
        GridView &grid = words.grid;
        VariantModel &model = words.model;
        GridColumn *sum = grid.column("Sayi");
        GridColumn *count = grid.column("Tarih");
        QCOMPARE(grid.summaryValue(sum).toDouble(), 10.0);
        QCOMPARE(grid.summaryValue(count).toInt(), 4);

        // The two "a" rows hold 1 and 3, which make 4.
        grid.setFilter(grid.column("Kelime"), FilterCondition{FilterCondition::Equals, "a"});
        QCOMPARE(grid.summaryValue(sum).toDouble(), 4.0);
        QCOMPARE(grid.summaryValue(count).toInt(), 2);

        // 10.5 takes the place of 1, so the sum is 10.5 + 3 = 13.5. Adding the new value without
        // taking off the old one would give 14.5.
        model.setData(model.index(0, 1), 10.5, Qt::EditRole);
        QCOMPARE(grid.summaryValue(sum).toDouble(), 13.5);
        QCOMPARE(grid.summaryText(sum), QStringLiteral("13,5"));

        // Both rows go in at the top, so the edited "a" moves to source row 2. The 100 counts and
        // the 1000 does not: 13.5 + 100 = 113.5. The new "a" has no valid date, yet it raises the
        // count to 3.
        model.insertRow(0, {QStringLiteral("a"), 100.0, QDate()});
        model.insertRow(0, {QStringLiteral("b"), 1000.0, QDate()}); // filtered out
        QCOMPARE(grid.summaryValue(sum).toDouble(), 113.5);
        QCOMPARE(grid.summaryValue(count).toInt(), 3);

        // 113.5 - 10.5 = 103, left from the rows with 100 and 3.
        model.removeRowAt(2); // the edited "a"
        QCOMPARE(grid.summaryValue(sum).toDouble(), 103.0);
        QCOMPARE(grid.summaryValue(count).toInt(), 2);

        // An edit that takes a row out of the filter takes it out of the footer too.
        model.setData(model.index(1, 0), QStringLiteral("z"), Qt::EditRole);
        // The 100 leaves with its row, and 3 remains.
        QCOMPARE(grid.summaryValue(sum).toDouble(), 3.0);
        grid.clearFilters();
        // 1000 + 100 + 2 + 3 + 4 = 1109, so rows that came in or changed behind the filter are
        // counted once it is gone.
        QCOMPARE(grid.summaryValue(sum).toDouble(), 1109.0);
        QCOMPARE(grid.summaryText(sum), QStringLiteral("1.109"));
    }

    // A total wider than its column is drawn smaller: cut on the left, a right-aligned
    // "1.020.023.369" would read as "3.369". One that fits keeps the footer's font.
    void footerTotalsFitTheirColumn()
    {
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPointSizeF(9);
        const QString wide = QStringLiteral("1.020.023.369");
        // Three quarters of the text's own width makes sure it does not fit at 9 points, whatever
        // font is found. The product comes first because 3 / 4 is 0 in whole numbers.
        const int width = QFontMetrics(font).horizontalAdvance(wide) * 3 / 4;
        const QFont fitted = GridFooter::fittedFont(font, wide, width);
        QVERIFY(fitted.pointSizeF() < 9);
        // The text is measured again in the returned font, because glyph widths need not shrink
        // exactly in step with the point size.
        QVERIFY(QFontMetricsF(fitted).horizontalAdvance(wide) <= width);
        QCOMPARE(GridFooter::fittedFont(font, QStringLiteral("2"), width).pointSizeF(), 9.0);
    }

    void numberDefinitionChangeRerenders()
    {
        // The column points at money, so a change made here reaches the grid without a call to it,
        // and money has to outlive the grid.
        NumberDefinition money(QStringLiteral("para"), 2);
        VariantModel model(3, {{QString(), 1234.5, QVariant()}, {QString(), 0.25, QVariant()}});
        GridView grid;
        grid.setColumns({ColumnSpec{.name = "Para", .sourceColumn = 1, .kind = ColumnKind::Number,
                                    .summary = Summary::Sum, .numberDefinition = &money}});
        grid.setModel(&model);
        // The filter looks at the shown text "1.234,50", not at the value 1234.5.
        grid.setFilter(grid.column("Para"), FilterCondition{FilterCondition::Contains, "1.234,50"});
        QCOMPARE(grid.rowCount(), 1);
        QCOMPARE(grid.summaryText(grid.column("Para")), QStringLiteral("1.234,50"));
        // Without decimals 1234.5 shows as "1.235", which no longer contains the filter text. A
        // repaint would not be enough: the filter has to run again.
        money.setDecimalPlaces(0);
        // The filter compares what is shown now.
        QCOMPARE(grid.rowCount(), 0);
        grid.clearFilters();
        // The sum is 1234.5 + 0.25 = 1234.75, rounded for display.
        QCOMPARE(grid.summaryText(grid.column("Para")), QStringLiteral("1.235"));
        QCOMPARE(grid.displayText(0, grid.column("Para")), QStringLiteral("1.235"));
        QCOMPARE(grid.gridModel()->data(grid.gridModel()->index(1, 0), Qt::DisplayRole).toString(),
                 QStringLiteral("0"));
    }

    // Sorting, filtering and footers need every row; plain browsing fetches on demand.
    void fetchesOnDemandUntilEveryRowIsNeeded()
    {
        QStringList words;
        // Padding with zeros makes the order by text agree with the order by number, so w24 is the
        // last word.
        for (int i = 0; i < 25; ++i)
            words << QStringLiteral("w%1").arg(i, 2, 10, QLatin1Char('0'));
        // The last argument is the chunk size: 10 rows are there at first, and fetchMore brings up
        // to 10 more.
        VariantModel model(3, rowsOf(words), 10);
        GridView grid;
        auto cols = wordColumns();
        // With these footers off, nothing asks for the rows beyond the first chunk.
        cols[1].summary = Summary::None;
        cols[2].summary = Summary::None;
        grid.setColumns(cols);
        grid.setModel(&model);
        QCOMPARE(grid.rowCount(), 10);
        grid.gridModel()->fetchMore(QModelIndex());
        QCOMPARE(grid.rowCount(), 20);
        // The row that belongs on top may not be loaded yet: here it is w24, the last of 25. The
        // sort therefore has to fetch the rest first.
        grid.sortBy(grid.column("Kelime"), Qt::DescendingOrder);
        QCOMPARE(grid.rowCount(), 25);
        QCOMPARE(grid.displayText(0, grid.column("Kelime")), QStringLiteral("w24"));
    }

    // Footers alone do not hold rows back: the first rows show at once, the rest arrive from
    // the event loop, and the totals are exact (to the digit) once the last row is in.
    void footersCompleteInTheBackground()
    {
        QList<QVariantList> rows;
        // 0.1 has no exact binary form, so adding it 250 times in plain doubles can miss 25 by a
        // small remainder.
        for (int i = 0; i < 250; ++i)
            rows << QVariantList{QStringLiteral("w"), 0.1, QDate(2024, 1, 1)};
        VariantModel model(3, rows, 100);
        GridView grid;
        grid.setColumns(wordColumns());
        // The spy is connected before setModel so that no early progress signal is missed.
        QSignalSpy progress(grid.gridModel(), &GridModel::completionProgress);
        grid.setModel(&model);
        // The event loop has not run since setModel, so the first chunk of 100 is all there is.
        QCOMPARE(grid.rowCount(), 100);
        QVERIFY(!grid.gridModel()->isComplete());
        // QTRY_VERIFY runs the event loop while it waits, which gives the background fetch its
        // turns.
        QTRY_VERIFY(grid.gridModel()->isComplete());
        QCOMPARE(grid.rowCount(), 250);
        QCOMPARE(grid.summaryValue(grid.column("Tarih")).toInt(), 250);
        QCOMPARE(grid.summaryText(grid.column("Sayi")), QStringLiteral("25"));
        QVERIFY(!progress.isEmpty());
        // The second argument of the last progress signal says that loading is complete.
        QCOMPARE(progress.last().at(1).toBool(), true);

        // A sort cannot wait: it takes the rest at once.
        VariantModel more(3, rows, 100);
        // more is destroyed before grid, a case that deletedModelLeavesAnEmptyGrid covers on its
        // own.
        grid.setModel(&more);
        QCOMPARE(grid.rowCount(), 100);
        grid.sortBy(grid.column("Kelime"), Qt::AscendingOrder);
        QCOMPARE(grid.rowCount(), 250);
        QVERIFY(grid.gridModel()->isComplete());
    }

    // Rows fetched in the background reach the views in a few blocks, not chunk by chunk,
    // while the footer already counts them; a change of the model meanwhile announces them
    // first, so the views never see rows out of step with the model.
    void backgroundRowsReachTheViewsInBlocks()
    {
        struct SlowModel : VariantModel
        {
            using VariantModel::VariantModel;
            void fetchMore(const QModelIndex &p) override
            {
                // 2000 rows in chunks of 10 need 199 fetches after the first, so the pauses add up
                // to about 0.4 seconds. Loading then stretches over several turns of the event
                // loop, and the state in between can be checked.
                QThread::msleep(2);
                VariantModel::fetchMore(p);
            }
        };
        QList<QVariantList> rows;
        for (int i = 0; i < 2000; ++i)
            rows << QVariantList{QStringLiteral("w%1").arg(i), 1.0, QDate(2024, 1, 1)};
        SlowModel model(3, rows, 10);
        GridView grid;
        grid.setColumns(wordColumns());
        grid.setModel(&model);
        // Started after setModel, the spy counts the blocks announced while loading goes on, not
        // the first chunk.
        QSignalSpy inserted(grid.gridModel(), &QAbstractItemModel::rowsInserted);
        // The tester listens to the model's signals and fails the test when they disagree with its
        // row counts.
        QAbstractItemModelTester tester(grid.gridModel(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        // After the first slice the footer counts rows the views have not been told of yet.
        QTRY_VERIFY(model.rowCount() > 10);
        QTRY_VERIFY(grid.summaryValue(grid.column("Tarih")).toInt() > grid.rowCount());
        const int counted = grid.summaryValue(grid.column("Tarih")).toInt();
        // The footer keeps up with what the model has loaded, while grid.rowCount() stays with
        // what the views have been told.
        QCOMPARE(counted, model.rowCount());
        // The views can follow a removal if their rows match the model's, so the waiting rows are
        // announced first. Afterwards both counts agree.
        model.removeRowAt(0);
        QCOMPARE(grid.rowCount(), model.rowCount());
        // Without sort or filter the last view row is the last source row, so a shift by one would
        // show here.
        QCOMPARE(grid.displayText(grid.rowCount() - 1, grid.column("Kelime")),
                 model.index(model.rowCount() - 1, 0).data().toString());
        QTRY_VERIFY(grid.gridModel()->isComplete());
        // 2000 rows less the removed one: rows fetched after the removal are neither lost nor
        // taken twice.
        QCOMPARE(grid.rowCount(), 1999);
        QCOMPARE(grid.summaryValue(grid.column("Sayi")).toDouble(), 1999.0);
        // w0 is gone, so view row 1998 holds w1999.
        QCOMPARE(grid.displayText(1998, grid.column("Kelime")), QStringLiteral("w1999"));
        // 199 chunks in fewer than 50 blocks means more than four chunks to a block on average.
        QVERIFY2(inserted.size() < 50, qPrintable(QString::number(inserted.size())));
    }

    // Footers from a provider fetch no row; a filter counts the rows it lets through instead.
    void footersFromAProviderFetchNothing()
    {
        QStringList words;
        for (int i = 0; i < 25; ++i)
            words << QStringLiteral("w%1").arg(i, 2, 10, QLatin1Char('0'));
        VariantModel model(3, rowsOf(words), 10);
        GridView grid;
        grid.setColumns(wordColumns());
        QVariant total; // unknown at first: the footer stays empty
        // total is captured by reference, so the value assigned later is seen when
        // refreshSummaries asks the provider again.
        grid.setSummaryProvider([&](const GridColumn *c) {
            return c->summary() == Summary::Count ? QVariant(1000) : total;
        });
        grid.setModel(&model);
        QCOMPARE(grid.rowCount(), 10);
        // The model has 25 rows and 10 are loaded, so 1000 can have come from the provider alone.
        QCOMPARE(grid.summaryText(grid.column("Tarih")), QStringLiteral("1.000"));
        // An invalid QVariant gives an empty text, so an unknown total is not shown as 0.
        QCOMPARE(grid.summaryText(grid.column("Sayi")), QString());
        total = 12.5;
        QSignalSpy changed(grid.gridModel(), &GridModel::summariesChanged);
        grid.refreshSummaries();
        QCOMPARE(changed.count(), 1);
        QCOMPARE(grid.summaryText(grid.column("Sayi")), QStringLiteral("12,5"));
        // The provider's totals do not follow the filter, so the grid loads the rows and totals
        // the matching ones itself. Thanks to the padding, "w02" does not contain "w2".
        grid.setFilter(grid.column("Kelime"), FilterCondition{FilterCondition::Contains, "w2"});
        QCOMPARE(grid.summaryValue(grid.column("Tarih")).toInt(), 5); // w20 to w24
        // The number is one more than the figure in the word, so w20 to w24 give 21 to 25,
        // together 115.
        QCOMPARE(grid.summaryValue(grid.column("Sayi")).toDouble(), 21.0 + 22 + 23 + 24 + 25);
    }

    void deletedModelLeavesAnEmptyGrid()
    {
        // The model is on the heap so that it can be deleted while the grid still lives.
        auto *model = new VariantModel(3, rowsOf({"a", "b"}));
        GridView grid;
        grid.setColumns(wordColumns());
        grid.setModel(model);
        QCOMPARE(grid.rowCount(), 2);
        delete model;
        QCOMPARE(grid.rowCount(), 0);
        // The sum was 1 + 2 = 3 and must not outlast the rows it came from.
        QCOMPARE(grid.summaryValue(grid.column("Sayi")).toDouble(), 0.0);
    }

    void exportYieldsScreenOrderAndFilteredRows()
    {
        VariantModel model(3, rowsOf({"b", "a", "c"}));
        GridView grid;
        auto cols = wordColumns();
        // The left band puts Tarih before Kelime on screen, although Tarih is defined last.
        cols[2].band = Band::Left;
        cols[1].visible = false;
        grid.setColumns(cols);
        grid.setModel(&model);
        grid.sortBy(grid.column("Kelime"), Qt::AscendingOrder);
        grid.setFilter(grid.column("Kelime"), FilterCondition{FilterCondition::Contains, "b"});
        const auto columns = grid.exportColumns();
        QCOMPARE(columns.size(), 2);
        QCOMPARE(columns[0].caption, QStringLiteral("Tarih"));
        QCOMPARE(columns[1].kind, ColumnKind::Text);
        QList<QVariantList> rows;
        grid.forEachExportRow([&](const QVariantList &v) { rows << v; });
        // The values keep their types, so the date comes as a QDate and not as text. Sayi is
        // hidden and its number is left out.
        QCOMPARE(rows, (QList<QVariantList>{{QDate(2024, 1, 1), QStringLiteral("b")}}));
        // There is one value per exported column: the count of the one filtered row under Tarih,
        // and an invalid QVariant under Kelime, which has no summary.
        QCOMPARE(grid.exportFooter(), (QVariantList{qlonglong(1), QVariant()}));
    }

    void columnsFindTheirFieldByName()
    {
        VariantModel model(3, rowsOf({"a", "b"}));
        // The names have to be in place before the grid is given the model in which it looks up
        // its fields.
        model.setHeaders({"KELIME", "SAYI", "TARIH"});
        GridView grid;
        // "sayi" finds "SAYI", so case does not matter. Turkish folding would not do here, since
        // it turns SAYI into "sayı". The two columns also stand in another order than the model's.
        grid.setColumns({ColumnSpec{.name = "Grid_Tarih", .field = "TARIH", .kind = ColumnKind::Date},
                         ColumnSpec{.name = "Grid_Sayi", .field = "sayi", .kind = ColumnKind::PlainNumber}});
        grid.setModel(&model);
        QCOMPARE(grid.displayText(1, grid.column("Grid_Tarih")), QStringLiteral("02.01.2024"));
        QCOMPARE(grid.displayText(1, grid.column("Grid_Sayi")), QStringLiteral("2"));
    }

    void layoutRoundTrip()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("layout.json");
        VariantModel model(3, rowsOf({"b", "a", "c"}));
        {
            // The first grid is destroyed at the end of this block, so what the second one
            // restores can come from the file alone.
            GridView grid;
            grid.setColumns(wordColumns());
            grid.setModel(&model);
            grid.column("Sayi")->setVisible(false);
            grid.column("Tarih")->setWidth(155);
            grid.column("Tarih")->setBand(Band::Left);
            grid.column("Kelime")->setAlignment(Qt::AlignCenter);
            grid.sortBy(grid.column("Kelime"), Qt::DescendingOrder);
            QVERIFY(grid.saveLayout(path));
        }
        GridView grid;
        grid.setColumns(wordColumns());
        grid.setModel(&model);
        QVERIFY(grid.restoreLayout(path));
        QVERIFY(!grid.column("Sayi")->isVisible());
        QCOMPARE(grid.column("Tarih")->width(), 155);
        QCOMPARE(grid.column("Tarih")->band(), Band::Left);
        QCOMPARE(grid.column("Kelime")->alignment(), Qt::AlignCenter);
        // Section 2 is Tarih in the left band. The bands number their sections alike, in the order
        // given to setColumns, and the middle band hides the same index, as the next check shows.
        QCOMPARE(grid.header(Band::Left)->sectionSize(2), 155);
        QVERIFY(grid.bandView(Band::Middle)->isColumnHidden(2));
        // The saved descending sort takes effect without a call to sortBy.
        QCOMPARE(shown(grid, "Kelime"), (QStringList{"c", "b", "a"}));
        QCOMPARE(grid.screenOrder().first(), grid.column("Tarih"));
    }

    void unreadableLayoutKeepsDesign_data()
    {
        QTest::addColumn<QByteArray>("content");
        // Empty content means that the test writes no file at all.
        QTest::newRow("missing") << QByteArray();
        QTest::newRow("not json") << QByteArray("{\"columns\": [ {\"name\": ");
        QTest::newRow("wrong shape") << QByteArray("[1, 2, 3]");
        // This is valid JSON with a known column, and the band alone is not a known one. visible
        // and width must not be applied either, so the whole layout has to be checked before the
        // grid is changed.
        QTest::newRow("bad band")
            << QByteArray(R"({"columns":[{"name":"Sayi","visible":false,"width":50,"band":"up"}]})");
    }
    void unreadableLayoutKeepsDesign()
    {
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        const QString path = dir.filePath("layout.json");
        if (!content.isEmpty()) {
            // Leaving the block closes the file, which writes out its buffer before restoreLayout
            // reads it.
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        WordGrid words({"b", "a"});
        GridView &grid = words.grid;
        QVERIFY(!grid.restoreLayout(path));
        QVERIFY(grid.column("Sayi")->isVisible());
        // Sayi keeps its design width of 100; 50 would mean that part of the "bad band" layout had
        // been applied.
        QCOMPARE(grid.column("Sayi")->width(), 100);
        QCOMPARE(grid.screenOrder().size(), 3);
    }

    void incrementalSearchByPrefix()
    {
        WordGrid words({"İzmir", "cadde", "ılgaz", "istanbul", "izmit"});
        GridView &grid = words.grid;
        // The search starts at the current row and looks in the current column, so both are set
        // first.
        grid.setCurrentSourceRow(0);
        grid.setCurrentColumn(grid.column("Kelime"));
        grid.incrementalSearch(QStringLiteral("I")); // folds to ı
        QCOMPARE(grid.currentSourceRow(), 2);
        // After a pause longer than the keyboard input interval a new prefix begins. Without it
        // the next letter would make "ıi", which matches no row.
        QTest::qWait(QApplication::keyboardInputInterval() + 50);
        grid.incrementalSearch(QStringLiteral("i"));
        // The search goes on from ılgaz, so it reaches istanbul and not İzmir in row 0.
        QCOMPARE(grid.currentSourceRow(), 3);
        grid.incrementalSearch(QStringLiteral("z")); // "iz", from istanbul on
        // Typed within the interval, z extends the prefix. istanbul no longer fits, and izmit is
        // the next match below it; a search from the top would stop at İzmir.
        QCOMPARE(grid.currentSourceRow(), 4);
    }
};

// Widgets need a QApplication, which QTEST_MAIN creates in a test built with Qt Widgets.
QTEST_MAIN(TestGridRows)
#include "gridrows_test.moc"
