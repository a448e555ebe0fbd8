/*
 * Builds a grid in memory, exports it to a temporary .xls workbook and reads that workbook back,
 * so the checks rest on the content of the file. Data runs from a VariantModel through a GridView,
 * which filters, sorts and totals it, into gridexport::writeGrid, and comes back through XlsReader
 * as typed cells. Row 0 holds the captions, the rows that pass the filter follow, and a footer row
 * closes the sheet if the view shows one. The name and dialog helpers are checked on plain
 * strings, and a target that cannot be created must end in an xls::Error.
 */
#include <QDate>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTime>

#include <freexl.h>

#include "data/formats.h"
#include "widgets/grid/gridsheet.h"
#include "widgets/output/gridexport.h"
#include "widgets/grid/gridview.h"
#include "widgets/testmodels.h"
#include "xls/error.h"
#include "xls/xlsreader.h"

// What a grid shows goes to the workbook: visible columns in screen order, the rows after the
// filter in the view's order, each cell in its own type, then the footer.
class GridExportTest : public QObject
{
    Q_OBJECT
private slots:
    void namesAndFilters_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("written");
        QTest::newRow("other extension") << "/tmp/x/sefer.txt" << "/tmp/x/sefer.xls";
        QTest::newRow("no extension") << "/tmp/x/sefer" << "/tmp/x/sefer.xls";
        QTest::newRow("already xls") << "/tmp/x/rapor.xls" << "/tmp/x/rapor.xls";
        // The dot in "a.b" belongs to the folder: cutting at the last dot of the whole path would
        // give "/tmp/a.xls".
        QTest::newRow("dots in folder") << "/tmp/a.b/rapor" << "/tmp/a.b/rapor.xls";
    }
    void namesAndFilters()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, written);
        QCOMPARE(gridexport::withXlsExtension(chosen), written);
        // The dialog filter is the part before the bar, returned as it stands, with or without a
        // space before the parenthesis.
        QCOMPARE(gridexport::dialogFilter(QStringLiteral("Microsoft Excel Belgesi (*.xls)|*.xls")),
                 QStringLiteral("Microsoft Excel Belgesi (*.xls)"));
        QCOMPARE(gridexport::dialogFilter(QStringLiteral("Microsoft Excel Belgesi(*.xls)|*.xls")),
                 QStringLiteral("Microsoft Excel Belgesi(*.xls)"));
    }

    void writesWhatTheViewShows()
    {
        // The TONAJ column holds a pointer to quantity and the view reads model, so both are
        // declared before view and destroyed after it.
        NumberDefinition quantity(QStringLiteral("miktar"), 2);
        VariantModel model(4, {
            {QStringLiteral("İstanbul"), QDate(2024, 3, 1), QTime(9, 5), 12.5},
            {QStringLiteral("Ankara"), QDate(2024, 3, 2), QTime(10, 0), 7.25},
            {QStringLiteral("İzmir"), QDate(2024, 3, 3), QTime(11, 30), 1.0},
            {QStringLiteral("istanbul"), QVariant(), QVariant(), QVariant()},
        });
        GridView view;
        QList<ColumnSpec> cols;
        cols << ColumnSpec{.name = "SEMT", .caption = "Semt", .sourceColumn = 0, .band = Band::Middle, .width = 120};
        cols << ColumnSpec{.name = "TARIH", .caption = "Tarih", .sourceColumn = 1, .kind = ColumnKind::Date,
                           .band = Band::Left, .summary = Summary::Count};
        cols << ColumnSpec{.name = "SAAT", .caption = "Saat", .sourceColumn = 2, .kind = ColumnKind::Time,
                           .visible = false};
        cols << ColumnSpec{.name = "TONAJ", .caption = "Tonaj", .sourceColumn = 3, .kind = ColumnKind::Number,
                           .band = Band::Right, .summary = Summary::Sum, .numberDefinition = &quantity};
        view.setColumns(cols);
        view.setModel(&model);
        view.setFooterVisible(true);
        view.setFilter(view.column("SEMT"), FilterCondition{FilterCondition::Contains, QStringLiteral("i")});
        view.sortBy(view.column("TONAJ"), Qt::DescendingOrder);

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("sefer.xls"));
        QVERIFY(gridexport::writeGrid(&view, path, nullptr));
        XlsReader book(path);
        QVERIFY(book.isOpen());
        // Screen order: left band, middle, right; the hidden column is not written.
        QCOMPARE(book.cell(0, 0, 0).text, QStringLiteral("Tarih"));
        QCOMPARE(book.cell(0, 0, 1).text, QStringLiteral("Semt"));
        QCOMPARE(book.cell(0, 0, 2).text, QStringLiteral("Tonaj"));
        // dimensions gives rows first and columns second: four columns are defined, and hiding
        // SAAT leaves three.
        QCOMPARE(book.dimensions(0).second, 3u);
        // "i" matches İstanbul, İzmir and istanbul (Turkish folding), not Ankara; by tonnage
        // descending with the empty tonnage last.
        QCOMPARE(book.cell(0, 1, 1).text, QStringLiteral("İstanbul"));
        // A date or number written as text would still read well, so the cell types are checked
        // apart from the contents.
        QCOMPARE(book.cell(0, 1, 0).type, FREEXL_CELL_DATE);
        QCOMPARE(book.cell(0, 1, 2).type, FREEXL_CELL_DOUBLE);
        QCOMPARE(book.cell(0, 1, 2).text.toDouble(), 12.5);
        QCOMPARE(book.cell(0, 2, 1).text, QStringLiteral("İzmir"));
        QCOMPARE(book.cell(0, 3, 1).text, QStringLiteral("istanbul"));
        QCOMPARE(book.cell(0, 3, 0).type, FREEXL_CELL_NULL);
        // Footer: the count under the date, the sum under the tonnage, over the filtered rows.
        QCOMPARE(book.cell(0, 4, 0).text.toDouble(), 3.0);
        // 12.5 + 1.0 and an empty tonnage make 13.5; Ankara's 7.25 is filtered out. The count of 3
        // includes the row without a date, so Count counts rows, not filled cells.
        QCOMPARE(book.cell(0, 4, 2).text.toDouble(), 13.5);
        // One header, three data rows and one footer.
        QCOMPARE(book.dimensions(0).first, 5u);
    }

    void emptyGridStillWritesHeaderAndFooter()
    {
        VariantModel model(1, {});
        GridView view;
        view.setColumns({ColumnSpec{.name = "A", .caption = "Evrak No", .sourceColumn = 0,
                                    .summary = Summary::Count}});
        view.setModel(&model);
        view.setFooterVisible(true);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("bos.xls"));
        QVERIFY(gridexport::writeGrid(&view, path, nullptr));
        XlsReader book(path);
        QCOMPARE(book.cell(0, 0, 0).text, QStringLiteral("Evrak No"));
        // With no data rows the footer moves up to row 1, and its count is a written 0, not an
        // empty cell.
        QCOMPARE(book.cell(0, 1, 0).text.toDouble(), 0.0);
        // Without a footer on screen, the file has none either.
        view.setFooterVisible(false);
        const QString plain = dir.filePath(QStringLiteral("duz.xls"));
        QVERIFY(gridexport::writeGrid(&view, plain, nullptr));
        QCOMPARE(XlsReader(plain).dimensions(0).first, 1u);
    }

    void targetThatCannotBeCreated()
    {
        VariantModel model(1, {{QStringLiteral("x")}});
        GridView view;
        view.setColumns({ColumnSpec{.name = "A", .caption = "A", .sourceColumn = 0}});
        view.setModel(&model);
        try {
            // writeGrid reports this failure by throwing, so reaching QFAIL means the call came
            // back normally.
            gridexport::writeGrid(&view, QStringLiteral("/nonexistent-folder/a.xls"), nullptr);
            QFAIL("wrote into a folder that does not exist");
        } catch (const xls::Error &e) {
            // The message is compared word for word, so a change of its wording has to be made
            // here too.
            QCOMPARE(e.message(), QStringLiteral("Export edilecek dosya oluşturulamıyor"));
        }
    }
};

// The Q_OBJECT class is defined in a .cpp, so the moc output has to be included after it.
QTEST_MAIN(GridExportTest)
#include "gridexport_test.moc"
