// The pivot over a small table of trips whose sums are known by hand: its numbers and totals,
// Turkish order, the lines and merged headings as groups expand and collapse, the widget's
// buttons, and the workbook read back cell by cell.

#include <QApplication>
#include <QContextMenuEvent>
#include <QImage>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QtEndian>

#include <array>
#include <memory>

#include <freexl.h>

#include "data/formats.h"
#include "widgets/pivot/pivotexport.h"
#include "widgets/pivot/pivotgrid.h"
#include "widgets/testmodels.h"
#include "xls/xlsreader.h"

namespace {

using Kind = PivotLayout::LineKind;

QList<QVariantList> trips()
{
    // FORMEN, ADRES, CINSI, SEFER, TONAJ, PRIM
    return {
        {"Şükrü", "Moda", "Kum", 2, 30.5, 100.25},
        {"Ali", "Moda", "Beton", 1, 12.5, 50.0},
        {"Ali", "Moda", "Kum", 3, 45.0, 75.5},
        {"Ali", "Acıbadem", "Çakıl", 1, 20.0, 0.0},
        {"İsmail", "Bebek", "Beton", 4, 60.25, 200.0},
        {"Ilgaz", "", "Beton", 1, 10.0, QVariant()},
        {"Çetin", "Bebek", "Kum", 2, 28.0, 80.0},
        {"Ali", "Moda", "Beton", 2, 25.0, 60.0},
    };
}

QList<PivotFieldSpec> fields(NumberDefinition *quantity)
{
    return {
        {.name = "pvFormen", .caption = "Formen (Şoför)", .field = "formen", .area = PivotArea::Row},
        {.name = "pvAdres", .caption = "Adres", .field = "ADRES", .area = PivotArea::Row},
        {.name = "pvCinsi", .caption = "Cinsi", .field = "CINSI", .area = PivotArea::Column},
        {.name = "pvSefer", .caption = "Sefer", .field = "SEFER", .area = PivotArea::Data, .kind = ColumnKind::PlainNumber},
        {.name = "pvTonaj", .caption = "Tonaj", .field = "TONAJ", .area = PivotArea::Data, .kind = ColumnKind::Number,
         .numberDefinition = quantity},
        {.name = "pvPrim", .caption = "Prim Miktar", .field = "PRIM", .area = PivotArea::Data, .kind = ColumnKind::PlainNumber},
    };
}

std::unique_ptr<VariantModel> tripModel(int chunk = 0)
{
    auto m = std::make_unique<VariantModel>(6, trips(), chunk);
    m->setHeaders({"FORMEN", "ADRES", "CINSI", "SEFER", "TONAJ", "PRIM"});
    return m;
}

QStringList childTexts(const PivotTable &t, PivotAxis axis, int node)
{
    QStringList out;
    for (int c : t.children(axis, node))
        out << t.valueText(axis, c);
    return out;
}

// The row lines as "text" for values and "text*" for totals, inner values with their group.
QStringList rowLines(const PivotTable &t, const PivotLayout &l)
{
    QStringList out;
    for (int i = 0; i < l.lineCount(PivotAxis::Rows); ++i) {
        const PivotLayout::Line &line = l.line(PivotAxis::Rows, i);
        QString text = t.valueText(PivotAxis::Rows, line.node);
        if (line.kind == Kind::Value && t.level(PivotAxis::Rows, line.node) == 1)
            text = t.valueText(PivotAxis::Rows, t.parent(PivotAxis::Rows, line.node)) + "/" + text;
        out << (line.kind == Kind::Value ? text : text + "*");
    }
    return out;
}

} // namespace

class PivotTest : public QObject
{
    Q_OBJECT

    NumberDefinition m_quantity{QStringLiteral("miktar"), 0};

private slots:
    void init() { formats::applyQuantityFormat(m_quantity, 2); }

    void sumsAndTotals()
    {
        auto model = tripModel(3); // fetched in chunks, as a dataset does
        PivotTable t;
        t.setFields(fields(&m_quantity));
        t.setSourceModel(model.get());
        QCOMPARE(t.sourceRowCount(), 8);

        // Turkish order on both axes; the empty address is a value of its own.
        QCOMPARE(childTexts(t, PivotAxis::Rows, 0), QStringList({"Ali", "Çetin", "Ilgaz", "İsmail", "Şükrü"}));
        QCOMPARE(childTexts(t, PivotAxis::Columns, 0), QStringList({"Beton", "Çakıl", "Kum"}));
        QCOMPARE(childTexts(t, PivotAxis::Rows, t.findNode(PivotAxis::Rows, {"Ali"})), QStringList({"Acıbadem", "Moda"}));
        QCOMPARE(childTexts(t, PivotAxis::Rows, t.findNode(PivotAxis::Rows, {"Ilgaz"})), QStringList({""}));

        const auto row = [&](const QStringList &path) { return t.findNode(PivotAxis::Rows, path); };
        const auto col = [&](const QString &kind) { return t.findNode(PivotAxis::Columns, kind.isEmpty() ? QStringList() : QStringList{kind}); };
        struct Case
        {
            QStringList row;
            QString column; // empty: the grand total column
            std::optional<double> sefer, tonaj, prim;
        };
        const Case cases[] = {
            {{"Ali", "Moda"}, "Beton", 3, 37.5, 110},       // two source rows in one cell
            {{"Ali", "Moda"}, "", 6, 82.5, 185.5},          // row total
            {{"Ali"}, "Kum", 3, 45, 75.5},                  // group total
            {{"Ali"}, "", 7, 102.5, 185.5},
            {{"Ali", "Acıbadem"}, "Çakıl", 1, 20, 0.0},     // a zero is a number
            {{"Ali", "Acıbadem"}, "Beton", {}, {}, {}},     // no trip: empty
            {{"Ilgaz", ""}, "Beton", 1, 10, {}},            // no premium at all: empty, not 0
            {{}, "Beton", 8, 107.75, 310},                  // column total
            {{}, "Kum", 7, 103.5, 255.75},
            {{}, "", 16, 231.25, 565.75},                   // grand total
        };
        for (const Case &c : cases) {
            const int r = row(c.row);
            const int k = col(c.column);
            QVERIFY2(r >= 0 && k >= 0, qPrintable(c.row.join('/') + " " + c.column));
            const std::optional<double> got[] = {t.cell(r, k, 0), t.cell(r, k, 1), t.cell(r, k, 2)};
            const std::optional<double> want[] = {c.sefer, c.tonaj, c.prim};
            for (int d = 0; d < 3; ++d) {
                QVERIFY2(got[d].has_value() == want[d].has_value(), qPrintable(c.row.join('/') + " " + c.column));
                if (want[d])
                    QCOMPARE(*got[d], *want[d]);
            }
        }
        // Tonnage in the quantity format, following the definition when it changes.
        QCOMPARE(t.cellText(0, 0, 1), QStringLiteral("231,25 "));
        QSignalSpy formatChanged(&t, &PivotTable::formatChanged);
        formats::applyQuantityFormat(m_quantity, 0);
        QVERIFY(formatChanged.count() > 0);
        QCOMPARE(t.cellText(0, 0, 1), QStringLiteral("231 "));
        QCOMPARE(t.cellText(0, 0, 2), QStringLiteral("565,75"));

        // The model changes: the numbers follow.
        model->insertRow(0, {"Ali", "Moda", "Beton", 1, 1.0, 1.0});
        QCOMPARE(*t.cell(row({"Ali", "Moda"}), col("Beton"), 0), 4.0);
        QCOMPARE(*t.cell(0, 0, 2), 566.75);
    }

    void linesAndHeadings()
    {
        auto model = tripModel();
        PivotTable t;
        t.setFields(fields(&m_quantity));
        t.setGrandTotalCaption(PivotAxis::Rows, "Alt Toplam");
        t.setGrandTotalCaption(PivotAxis::Columns, "Satır Toplam");
        t.setSourceModel(model.get());
        const QStringList expanded = {"Ali/Acıbadem", "Ali/Moda", "Ali*", "Çetin/Bebek", "Çetin*", "Ilgaz/", "Ilgaz*",
                                      "İsmail/Bebek", "İsmail*", "Şükrü/Moda", "Şükrü*", "Alt Toplam*"};
        QCOMPARE(rowLines(t, t.layout()), expanded);
        const PivotLayout &l = t.layout();
        QCOMPARE(l.lineCount(PivotAxis::Columns), 4);
        QCOMPARE(l.levels(PivotAxis::Rows), 2);
        QCOMPARE(l.levels(PivotAxis::Columns), 1);

        // A group's name covers its lines in the outer column; its total covers both columns.
        PivotLayout::Heading h = l.heading(PivotAxis::Rows, 1, 0);
        QCOMPARE(h.text, QStringLiteral("Ali"));
        QCOMPARE(std::pair(h.firstLine, h.lastLine), std::pair(0, 1));
        QVERIFY(h.expandable && h.expanded);
        h = l.heading(PivotAxis::Rows, 2, 1);
        QCOMPARE(h.text, QStringLiteral("Ali Toplam"));
        QCOMPARE(std::pair(h.firstLevel, h.lastLevel), std::pair(0, 1));
        QVERIFY(h.total);
        h = l.heading(PivotAxis::Rows, 11, 1);
        QCOMPARE(h.text, QStringLiteral("Alt Toplam"));
        QCOMPARE(std::pair(h.firstLevel, h.lastLevel), std::pair(0, 1));
        QCOMPARE(l.heading(PivotAxis::Columns, 3, 0).text, QStringLiteral("Satır Toplam"));
        QCOMPARE(l.heading(PivotAxis::Columns, 1, 0).text, QStringLiteral("Çakıl"));

        // Collapsed, a group is one line whose name spans the inner column and holds its totals.
        const int ali = t.findNode(PivotAxis::Rows, {"Ali"});
        t.setExpanded(PivotAxis::Rows, ali, false);
        QCOMPARE(rowLines(t, t.layout()).mid(0, 3), QStringList({"Ali", "Çetin/Bebek", "Çetin*"}));
        h = t.layout().heading(PivotAxis::Rows, 0, 1);
        QCOMPARE(h.text, QStringLiteral("Ali"));
        QCOMPARE(std::pair(h.firstLevel, h.lastLevel), std::pair(0, 1));
        QVERIFY(h.expandable && !h.expanded);
        // The export's layout has every group open whatever the screen shows.
        QCOMPARE(rowLines(t, t.expandedLayout()), expanded);

        // A collapsed group stays so when the same values come again; "expand all" opens it.
        model->setData(model->index(0, 3), 5, Qt::EditRole);
        QVERIFY(!t.isExpanded(PivotAxis::Rows, t.findNode(PivotAxis::Rows, {"Ali"})));
        t.expandAll();
        QCOMPARE(rowLines(t, t.layout()), expanded);
        t.setFieldExpanded(t.field("pvFormen"), false);
        QCOMPARE(rowLines(t, t.layout()), QStringList({"Ali", "Çetin", "Ilgaz", "İsmail", "Şükrü", "Alt Toplam*"}));
        // Inner values are no groups.
        QVERIFY(!t.isExpandable(PivotAxis::Rows, t.findNode(PivotAxis::Rows, {"Ali", "Moda"})));
    }

    void emptySource()
    {
        VariantModel model(6, {});
        model.setHeaders({"FORMEN", "ADRES", "CINSI", "SEFER", "TONAJ", "PRIM"});
        PivotTable t;
        t.setFields(fields(&m_quantity));
        t.setSourceModel(&model);
        QCOMPARE(t.layout().lineCount(PivotAxis::Rows), 1);
        QCOMPARE(t.layout().lineCount(PivotAxis::Columns), 1);
        QVERIFY(!t.cell(0, 0, 0));
        QCOMPARE(t.cellText(0, 0, 1), QString());
    }

    void gridButtonsAndMenu()
    {
        auto model = tripModel();
        PivotGrid grid;
        grid.setFields(fields(&m_quantity));
        grid.setSourceModel(model.get());
        grid.resize(900, 400);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        PivotTable *t = grid.table();
        const int ali = t->findNode(PivotAxis::Rows, {"Ali"});

        // Ali's name spans his two addresses on screen.
        const QRect name = grid.headingRect(PivotAxis::Rows, 0, 0);
        QCOMPARE(name.height(), 2 * grid.rowHeight());
        QVERIFY(grid.headingWidth(1) >= grid.fontMetrics().horizontalAdvance("Acıbadem"));

        const QRect button = grid.expandButtonRect(PivotAxis::Rows, 0, 0);
        QVERIFY(!button.isEmpty());
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, button.center());
        QVERIFY(!t->isExpanded(PivotAxis::Rows, ali));
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.expandButtonRect(PivotAxis::Rows, 0, 0).center());
        QVERIFY(t->isExpanded(PivotAxis::Rows, ali));
        // Elsewhere on the name, a click changes nothing and a double click toggles.
        const QPoint text = grid.headingRect(PivotAxis::Rows, 0, 0).center() + QPoint(20, 0);
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, text);
        QVERIFY(t->isExpanded(PivotAxis::Rows, ali));
        QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, text);
        QVERIFY(!t->isExpanded(PivotAxis::Rows, ali));

        // The context menu offers the pivot's commands, and windows may add their own.
        QStringList entries;
        connect(&grid, &PivotGrid::contextMenuAboutToShow, this, [&](QMenu *menu) {
            for (QAction *a : menu->actions())
                if (!a->isSeparator())
                    entries << a->text() + (a->isEnabled() ? "" : " (-)");
            QTimer::singleShot(0, menu, &QMenu::close);
        });
        const QPoint at = grid.headingRect(PivotAxis::Rows, 0, 0).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, grid.viewport()->mapToGlobal(at));
        QApplication::sendEvent(grid.viewport(), &event);
        QCOMPARE(entries, QStringList({"Genişlet", "Daralt (-)", "Tümünü Genişlet", "Tümünü Daralt"}));

        // Every state, scrolled or not, paints cells (a viewport of one colour painted none).
        auto paintsCells = [&grid] {
            const QImage img = grid.viewport()->grab().toImage();
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x)
                    if (img.pixel(x, y) != img.pixel(0, 0))
                        return true;
            return false;
        };
        t->expandAll();
        QVERIFY(paintsCells());
        grid.resize(300, 120);
        grid.verticalScrollBar()->setValue(grid.verticalScrollBar()->maximum());
        grid.horizontalScrollBar()->setValue(grid.horizontalScrollBar()->maximum());
        QVERIFY(paintsCells());
    }

    // The workbook shows what the screen shows with every group open: the kinds over their
    // data fields, the captions, the row headings with totals, numbers as numbers.
    void exportReadBack()
    {
        auto model = tripModel();
        PivotTable t;
        t.setFields(fields(&m_quantity));
        t.setGrandTotalCaption(PivotAxis::Rows, "Alt Toplam");
        t.setGrandTotalCaption(PivotAxis::Columns, "Satır Toplam");
        t.setSourceModel(model.get());
        t.collapseAll(); // the file does not follow the screen's collapsed groups

        QTemporaryDir dir;
        const QString path = dir.filePath("faaliyet.xls");
        QVERIFY(pivotexport::writePivot(t, path, nullptr));
        XlsReader book(path);
        QVERIFY(book.isOpen());
        QCOMPARE(book.dimensions(0), std::pair(14u, 14u));

        const auto text = [&](unsigned r, unsigned c) { return book.cell(0, r, c).text; };
        const auto number = [&](unsigned r, unsigned c) {
            const ReadCell cell = book.cell(0, r, c);
            return cell.type == FREEXL_CELL_INT || cell.type == FREEXL_CELL_DOUBLE ? cell.text.toDouble() : -999.0;
        };
        const QStringList top = {"Cinsi", "", "Beton", "", "", "Çakıl", "", "", "Kum", "", "", "Satır Toplam", "", ""};
        const QStringList captions = {"Formen (Şoför)", "Adres", "Sefer", "Tonaj", "Prim Miktar", "Sefer", "Tonaj",
                                      "Prim Miktar", "Sefer", "Tonaj", "Prim Miktar", "Sefer", "Tonaj", "Prim Miktar"};
        for (unsigned c = 0; c < 14; ++c) {
            QCOMPARE(text(0, c), top[c]);
            QCOMPARE(text(1, c), captions[c]);
        }
        const QStringList names = {"Ali", "", "Ali Toplam", "Çetin", "Çetin Toplam", "Ilgaz", "Ilgaz Toplam", "İsmail",
                                   "İsmail Toplam", "Şükrü", "Şükrü Toplam", "Alt Toplam"};
        const QStringList addresses = {"Acıbadem", "Moda", "", "Bebek", "", "", "", "Bebek", "", "Moda", "", ""};
        for (unsigned i = 0; i < 12; ++i) {
            QCOMPARE(text(2 + i, 0), names[i]);
            QCOMPARE(text(2 + i, 1), addresses[i]);
        }
        // Ali/Acıbadem: only gravel; Ali/Moda: concrete, sand and its row total.
        QCOMPARE(book.cell(0, 2, 2).type, FREEXL_CELL_NULL);
        QCOMPARE(number(2, 5), 1.0);
        QCOMPARE(number(2, 6), 20.0);
        QCOMPARE(number(2, 7), 0.0);
        QCOMPARE(number(3, 2), 3.0);
        QCOMPARE(number(3, 3), 37.5);
        QCOMPARE(number(3, 4), 110.0);
        QCOMPARE(number(3, 11), 6.0);
        QCOMPARE(number(3, 13), 185.5);
        QCOMPARE(number(4, 11), 7.0); // Ali Toplam
        QCOMPARE(book.cell(0, 7, 4).type, FREEXL_CELL_NULL); // Ilgaz: no premium
        QCOMPARE(number(13, 2), 8.0); // Alt Toplam under concrete
        QCOMPARE(number(13, 9), 103.5);
        QCOMPARE(number(13, 11), 16.0);
        QCOMPARE(number(13, 12), 231.25);
        QCOMPARE(number(13, 13), 565.75);

        // Merged as on screen: each kind over its three fields, Ali over his two addresses,
        // each total's title over both heading columns.
        QList<std::array<int, 4>> merged;
        for (const RawRecord &r : records(workbookStream(path)))
            if (r.type == 0x00E5)
                for (int i = 0; i < qFromLittleEndian<quint16>(r.data.constData()); ++i) {
                    const char *p = r.data.constData() + 2 + 8 * i;
                    merged.append({qFromLittleEndian<quint16>(p), qFromLittleEndian<quint16>(p + 2),
                                   qFromLittleEndian<quint16>(p + 4), qFromLittleEndian<quint16>(p + 6)});
                }
        QVERIFY(merged.contains(std::array<int, 4>{0, 0, 2, 4}));
        QVERIFY(merged.contains(std::array<int, 4>{0, 0, 11, 13}));
        QVERIFY(merged.contains(std::array<int, 4>{2, 3, 0, 0}));
        QVERIFY(merged.contains(std::array<int, 4>{4, 4, 0, 1}));
        QVERIFY(merged.contains(std::array<int, 4>{13, 13, 0, 1}));
    }
};

QTEST_MAIN(PivotTest)
#include "pivot_test.moc"
