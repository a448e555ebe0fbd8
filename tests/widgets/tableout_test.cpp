/*
 * Checks what a table looks like once it has left the screen: as a PDF, as an .xls or .xlsx file,
 * and as a chart. The export tests fill a model, show it through a configured view or pivot, wrap
 * that in a sheet object and hand the sheet to the writers, which put their files into a temporary
 * folder. The files are then read back by outside tools, pdfinfo and a Python script using
 * openpyxl, or by the .xls reader, and compared as text or JSON. The chart tests take their panels
 * from a grid or build them by hand, then drive the chart window with clicks and pointer moves.
 */
#include <QAction>
#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QDate>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QListWidget>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProcess>
#include <QShortcut>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <QValueAxis>

#include <freexl.h>

#include "data/formats.h"
#include "support/pdf.h"
#include "widgets/charts/chartwindow.h"
#include "widgets/commands/tablecommands.h"
#include "widgets/grid/gridsheet.h"
#include "widgets/grid/gridview.h"
#include "widgets/output/gridexport.h"
#include "widgets/output/tableprint.h"
#include "widgets/output/tablesheet.h"
#include "widgets/output/tablexlsx.h"
#include "widgets/pivot/pivotsheet.h"
#include "widgets/testmodels.h"
#include "xls/xlsreader.h"

using testsupport::pdfPages;

namespace {

// "842 x 595" for a landscape A4 page.
QString pdfPageSize(const QString &path)
{
    // If pdfinfo can't be started or prints nothing, the output stays empty, the pattern finds no
    // match and the function returns an empty string. The caller's comparison with a size such as
    // "595 x 842" then fails, so a missing tool shows up as a failed test and not as a crash.
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {path});
    p.waitForFinished(30000);
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    static const QRegularExpression size(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+)"));
    const auto m = size.match(out);
    // Rounded because A4 is about 595.28 by 841.89 points: both sides become whole numbers, "595 x
    // 842", whatever decimals pdfinfo prints.
    return m.hasMatch() ? QStringLiteral("%1 x %2").arg(qRound(m.captured(1).toDouble())).arg(qRound(m.captured(2).toDouble()))
                        : QString();
}

// Every sheet of an .xlsx as openpyxl reads it: per cell its value, Python type, number
// format, bold and fill colour; and the merged ranges.
QJsonObject readXlsx(const QString &path)
{
    // Prints a single JSON object. Dates go through isoformat because json can't serialise them,
    // and the Python type name is kept beside the value so that a test can tell a real date or
    // number from a text that looks like one. A fill counts only when it is solid and its colour
    // is a plain string; otherwise it is "". The merged ranges are sorted as strings, so "A2:A3"
    // comes before "B1:D1", and an unfrozen sheet gives "".
    static const char *script = R"PY(
import json, sys, openpyxl
book = openpyxl.load_workbook(sys.argv[1])
out = {"sheets": []}
for ws in book.worksheets:
    rows = []
    for row in ws.iter_rows():
        cells = []
        for c in row:
            fill = c.fill.fgColor.rgb if c.fill is not None and c.fill.fill_type == "solid" else ""
            v = c.value
            cells.append({"v": v.isoformat() if hasattr(v, "isoformat") else v,
                          "t": type(v).__name__, "f": c.number_format,
                          "b": bool(c.font.b), "fill": fill if isinstance(fill, str) else ""})
        rows.append(cells)
    out["sheets"].append({"title": ws.title, "rows": rows,
                          "merged": sorted(str(r) for r in ws.merged_cells.ranges),
                          "frozen": ws.freeze_panes or ""})
print(json.dumps(out))
)PY";
    QProcess p;
    // The system interpreter, where the distribution installs openpyxl.
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(script), path});
    // A failed run is logged with Python's own error text and gives an empty object. Lookups in it
    // find nothing, so the size check or first cell comparison in the caller fails with the reason
    // already in the log.
    if (!p.waitForFinished(120000) || p.exitCode() != 0) {
        qWarning() << p.readAllStandardError();
        return {};
    }
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

// Sheet, row and column count from 0, and row 0 is the first heading row, so Excel's cell B3 is
// (0, 2, 1). A position outside the sheet gives an empty object, whose "v" reads as an empty
// string or 0.0.
QJsonObject cellAt(const QJsonObject &book, int sheet, int row, int column)
{
    // Each step looks one level deeper in the nested JSON; a missing key or index yields an
    // undefined value, which the next step and toObject accept without failing.
    return book[QStringLiteral("sheets")][sheet][QStringLiteral("rows")][row][column].toObject();
}

// A year report's rows: crew chiefs with twelve months and the year's total, and the total
// row the report marks.
QList<QVariantList> yearRows()
{
    // Each row has 14 values: the name, months 1 to 12 and the total. Month m holds base * m, and
    // 1 + 2 + ... + 12 is 78, so the total is base * 78: 7839 for base 100.5, 780 for 10, 8619 for
    // the marker row's 110.5 and 78 for 1.
    QList<QVariantList> rows;
    auto row = [](const QString &name, double base) {
        QVariantList r{name};
        double total = 0;
        for (int m = 1; m <= 12; ++m) {
            r << base * m;
            total += base * m;
        }
        r << total;
        return r;
    };
    // The marker row's base is the sum of the two before it, 100.5 + 10. It stands third and not
    // last, so code that sorts it or leaves it out can't get by with dropping the final row.
    rows << row(QStringLiteral("Şükrü Çığıroğlu"), 100.5) << row(QStringLiteral("İsmail Öztürk"), 10)
         << row(QStringLiteral("---PRIM TOPLAM---"), 110.5) << row(QStringLiteral("Ayşe Güneş"), 1);
    return rows;
}

// Plain UTF-8 bytes, so they have to go through QString::fromUtf8. The array starts at 0 while the
// months count from 1, hence the m - 1 where it is read.
const char *const kMonths[] = {"Ocak", "Şubat", "Mart", "Nisan", "Mayıs", "Haziran",
                               "Temmuz", "Ağustos", "Eylül", "Ekim", "Kasım", "Aralık"};

// Lays out the 14 source columns in their own order: the name fixed on the left, AY1 to AY12 in
// the middle, where the number in the name is also the source column, and the total on the right.
// The model has to outlive its use by the view, and the style callback refers to the view itself,
// so the view must stay where it is.
void configureYearGrid(GridView &view, QAbstractItemModel *model)
{
    QList<ColumnSpec> cols;
    cols << ColumnSpec{.name = "EKIP_BASI", .caption = "Açıklama", .sourceColumn = 0, .band = Band::Left, .width = 210};
    for (int m = 1; m <= 12; ++m)
        cols << ColumnSpec{.name = QStringLiteral("AY%1").arg(m), .caption = QString::fromUtf8(kMonths[m - 1]),
                           .sourceColumn = m, .kind = ColumnKind::PlainNumber, .width = 90};
    cols << ColumnSpec{.name = "TOPLAM", .caption = "Toplam", .sourceColumn = 13, .kind = ColumnKind::NumberPattern,
                       .band = Band::Right, .width = 110, .pattern = "#,##0.00"};
    view.setColumns(cols);
    view.setModel(model);
    // The row handed in is used directly as a row of the model, so the highlight follows the
    // marker row wherever sorting puts it. The column argument is ignored, which colours the whole
    // row; nullopt leaves the other rows in their normal look.
    view.setCellStyle([&view](int sourceRow, int) -> std::optional<CellStyle> {
        const QModelIndex i = view.model()->index(sourceRow, 0);
        if (view.model()->data(i, Qt::EditRole).toString() == QStringLiteral("---PRIM TOPLAM---"))
            return CellStyle{QColor(0xEE, 0x31, 0x24), QColor(Qt::white), true};
        return std::nullopt;
    });
}

// A trip-list-like grid: a fixed date on the left, texts in the middle, amounts on the right
// with the footer's count and sums; one hidden column.
struct TripGrid
{
    // The order of these members matters. The view is given pointers to the model and to the
    // number definition, and members are destroyed in reverse order, so the view goes first and
    // never holds a pointer to something already gone.
    NumberDefinition quantity{QStringLiteral("miktar"), 2};
    VariantModel model;
    GridView view;

    // Expects rows of at least the six values that tripRows makes: date, district, driver, hidden
    // text, premium and tonnage. Tests that need more columns replace both the column list and the
    // model afterwards and keep the visible footer.
    explicit TripGrid(QList<QVariantList> rows) : model(6, std::move(rows))
    {
        QList<ColumnSpec> cols;
        cols << ColumnSpec{.name = "TARIH", .caption = "Tarih", .sourceColumn = 0, .kind = ColumnKind::Date,
                           .band = Band::Left, .width = 85, .summary = Summary::Count};
        cols << ColumnSpec{.name = "SEMT", .caption = "Semt", .sourceColumn = 1, .width = 175};
        cols << ColumnSpec{.name = "EKIP_BASI", .caption = "Ekip Başı (Şoför)", .sourceColumn = 2, .width = 150};
        // Because this column is hidden, an exported sheet has five columns. The premium lands in
        // sheet column 3 and the tonnage in 4, although their source columns are 4 and 5.
        cols << ColumnSpec{.name = "SEVK", .caption = "Sevk", .sourceColumn = 3, .width = 200, .visible = false};
        // With summaryFormatted off the footer shows the plain sum, "19,5" for 12.5 + 7, while the
        // tonnage beside it follows the two decimals of its number definition.
        cols << ColumnSpec{.name = "PRIM", .caption = "Prim Miktarı", .sourceColumn = 4, .kind = ColumnKind::PlainNumber,
                           .band = Band::Right, .width = 85, .summary = Summary::Sum, .summaryFormatted = false};
        cols << ColumnSpec{.name = "TONAJ", .caption = "Tonaj", .sourceColumn = 5, .kind = ColumnKind::Number,
                           .band = Band::Right, .width = 85, .summary = Summary::Sum, .numberDefinition = &quantity};
        view.setColumns(cols);
        view.setModel(&model);
        view.setFooterVisible(true);
    }
};

// Row i can be worked out by hand: the date is 1 March 2024 plus i % 31 days, the district repeats
// after six rows, the premium is 10.5 + i and the tonnage 1.25 * (i + 1). Row 2 is therefore
// 03.03.2024, Şişli, 12.5 and 3.75, and row 31 is back at 01.03.2024. The fourth value begins with
// "gizli" so that a hidden column leaking into the output can be searched for.
QList<QVariantList> tripRows(int n)
{
    static const char *const semtler[] = {"Kadıköy", "Üsküdar", "Şişli", "Çağlayan", "Ilıca", "İzmit"};
    QList<QVariantList> rows;
    for (int i = 0; i < n; ++i)
        rows << QVariantList{QDate(2024, 3, 1).addDays(i % 31), QString::fromUtf8(semtler[i % 6]),
                             QStringLiteral("Şoför %1").arg(i), QStringLiteral("gizli sevk %1").arg(i), 10.5 + i,
                             1.25 * (i + 1)};
    return rows;
}

// The tests search the pages for these fields by name, so the texts can change here alone. The
// range is printed too: it must not contain 05.03.2024, or the count of that date in
// pagesAndOrientation would be wrong.
const tableprint::Title kTitle{QStringLiteral("Sefer Listesi"), QStringLiteral("Öztürk Hazır Beton İnşaat A.Ş."),
                               QStringLiteral("01.03.2024 - 31.03.2024")};

} // namespace

// The class has no data members: the slots build their own grids, windows and temporary folders,
// so one can be run alone by name. A slot ending in _data fills the table for the slot with the
// same name before it, which then runs once for each row of that table.
class TableOutTest : public QObject
{
    Q_OBJECT
private slots:
    // The title block, the columns as shown, a Turkish row, the footer and the page numbers
    // read back from the PDF as text.
    void pdfCarriesTheGridAsShown()
    {
        // Of the three generated rows only the third, Şişli, contains "ş"; Üsküdar has a plain s.
        // The row inserted at the end matches as well and brings letters outside Latin-1 into the
        // PDF.
        TripGrid grid(tripRows(3));
        grid.model.insertRow(3, {QDate(2024, 3, 9), QStringLiteral("Şişli Çağlayan Ğİ"), QStringLiteral("Ömer Çelik"),
                                 QStringLiteral("x"), 7.0, 2.5});
        grid.view.setFilter(grid.view.column("SEMT"), FilterCondition{FilterCondition::Contains, QStringLiteral("ş")});
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("liste.pdf"));
        GridSheet sheet(&grid.view);
        // savePdf returns the number of pages it printed, which is compared here with one and then
        // with the pages actually found in the file.
        QCOMPARE(tableprint::savePdf(sheet, kTitle, path), 1);
        const QStringList pages = pdfPages(path);
        QCOMPARE(pages.size(), 1);
        const QString page = pages.first();
        for (const QString &text : {kTitle.caption, kTitle.company, kTitle.range, QStringLiteral("Ekip Başı (Şoför)"),
                                    QStringLiteral("Şişli Çağlayan Ğİ"), QStringLiteral("Ömer Çelik"),
                                    QStringLiteral("09.03.2024"), QStringLiteral("Sayfa 1 / 1")})
            QVERIFY2(page.contains(text), qPrintable(text + QStringLiteral(" missing in:\n") + page));
        // The filter keeps the two rows with "ş" (Şişli twice); the hidden column and the rest stay out.
        QVERIFY(!page.contains(QStringLiteral("Kadıköy")));
        QVERIFY(!page.contains(QStringLiteral("Sevk")));
        QVERIFY(!page.contains(QStringLiteral("gizli")));
        // Footer: count 2, premium 12.5 + 7 and tonnage 3.75 + 2.5 in the quantity format.
        const QString footer = page.section(QStringLiteral("Ömer Çelik"), 1);
        // What follows the driver of the second kept row is the rest of that row and then the
        // footer. The word boundaries keep the count 2 from matching as the end of a longer
        // number.
        QVERIFY2(footer.contains(QRegularExpression(QStringLiteral("\\b2\\s+19,5\\s+6,25\\b"))), qPrintable(footer));
        // Screen order: the fixed left column, the middle, then the right band.
        const QString header = page.section(QLatin1Char('\n'), 0, 6);
        QVERIFY(header.indexOf(QStringLiteral("Tarih")) < header.indexOf(QStringLiteral("Semt")));
        QVERIFY(header.indexOf(QStringLiteral("Semt")) < header.indexOf(QStringLiteral("Prim Miktarı")));
        QVERIFY(header.indexOf(QStringLiteral("Prim Miktarı")) < header.indexOf(QStringLiteral("Tonaj")));
    }

    // Printed columns hold their widest value, heading and total whole, on any printer's
    // resolution and at the scale a wide list is shrunk to: narrow on screen, long, or bold.
    void printedTextsAreWhole_data()
    {
        // Four resolutions times three column counts give twelve runs. The row names carry both
        // numbers, so a failure says which combination broke.
        QTest::addColumn<int>("resolution");
        QTest::addColumn<int>("extraColumns"); // more columns: the page is shrunk or split
        for (int dpi : {72, 150, 300, 1200})
            for (int extra : {0, 2, 6})
                QTest::addRow("%d dpi, %d more columns", dpi, extra) << dpi << extra;
    }
    void printedTextsAreWhole()
    {
        QFETCH(int, resolution);
        QFETCH(int, extraColumns);
        const QString longSemt = QStringLiteral("Kadıköy Fikirtepe Dumlupınar Mahallesi Şehit Ömer Sokak");
        QList<QVariantList> data = tripRows(6);
        data[2][1] = longSemt;
        // Makes the widest amount and an even bigger total. The other five premiums are 10.5,
        // 11.5, 12.5, 14.5 and 15.5, together 64.5, so the footer has to show 123456789.25 + 64.5,
        // which is the 123.456.853,75 looked for below.
        data[3][4] = 123456789.25;
        for (QVariantList &r : data)
            for (int i = 0; i < extraColumns; ++i)
                r << QStringLiteral("Uzun bir açıklama metni %1 sütun %2").arg(r[2].toString()).arg(i);
        // The fixture's own model has six columns only. It is replaced below by one that also
        // holds the added texts, which the extra column specs read from source column 6 onwards.
        TripGrid grid(data);
        auto *wide = new VariantModel(6 + extraColumns, data, 0, &grid.view);
        // The screen widths of 30 to 60 are far too small for the long district and the big
        // amounts. A print that took its widths from the screen would have to cut them.
        QList<ColumnSpec> cols{
            {.name = "TARIH", .caption = "Tarih", .sourceColumn = 0, .kind = ColumnKind::Date, .band = Band::Left,
             .width = 40, .summary = Summary::Count},
            {.name = "SEMT", .caption = "Semt", .sourceColumn = 1, .width = 60},
            {.name = "EVRAKNO", .caption = "Evrak No", .sourceColumn = 2, .width = 30},
            {.name = "PRIM", .caption = "Prim Miktarı", .sourceColumn = 4, .kind = ColumnKind::NumberPattern,
             .band = Band::Right, .width = 40, .summary = Summary::Sum, .pattern = "#,##0.00"}};
        for (int i = 0; i < extraColumns; ++i)
            cols << ColumnSpec{.name = QStringLiteral("X%1").arg(i), .caption = QStringLiteral("Açıklama %1").arg(i),
                               .sourceColumn = 6 + i, .width = 250};
        grid.view.setColumns(cols);
        grid.view.setModel(wide);
        GridSheet sheet(&grid.view);

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("p.pdf"));
        // The printer is set up by hand, unlike in the other PDF tests, because savePdf is given
        // no resolution and this test is about the resolution.
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setResolution(resolution);
        printer.setOutputFileName(path);
        printer.setPageSize(QPageSize(QPageSize::A4));
        // The order counts here: the plan is made against the printer's resolution and page size,
        // so both are set before it. It decides on an orientation without this test relying on it
        // being applied, so it is set on the printer before painting starts, since the page's
        // shape has to be settled by then.
        const tableprint::Plan plan = tableprint::makePlan(sheet, &printer);
        printer.setPageOrientation(plan.orientation);
        tableprint::paint(sheet, kTitle, &printer, plan);
        const QString text = pdfPages(path).join(QString());
        QVERIFY(!text.isEmpty());
        // U+2026 is the ellipsis that Qt puts in place of text that doesn't fit. None of the
        // test's own texts contain it, so finding one means that something was shortened.
        QVERIFY2(!text.contains(QChar(0x2026)), qPrintable(text));
        for (const QString &whole : {QStringLiteral("Tarih"), QStringLiteral("Evrak No"), QStringLiteral("Prim Miktarı"),
                                     QStringLiteral("06.03.2024"), QStringLiteral("Şoför 5"), longSemt,
                                     QStringLiteral("123.456.789,25"), QStringLiteral("123.456.853,75")})
            QVERIFY2(text.contains(whole), qPrintable(whole + QStringLiteral(" not whole in:\n") + text));
    }

    // Long lists run over pages with the heading on each; wide ones turn the page or split.
    void pagesAndOrientation_data()
    {
        // The expected page size is in points, as pdfPageSize returns it, and pagesAcross is the
        // number of pages one set of rows needs side by side.
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("extraColumns"); // wide text columns added to the middle
        QTest::addColumn<QString>("pageSize");
        QTest::addColumn<int>("pagesAcross");
        QTest::newRow("narrow, many rows") << 150 << 0 << "595 x 842" << 1;
        QTest::newRow("wider than portrait") << 5 << 3 << "842 x 595" << 1;
        // Six added columns of 250 are too many even for a landscape page, so the columns are
        // split over two pages across, and the page count must be a multiple of two.
        QTest::newRow("wider than landscape") << 5 << 6 << "842 x 595" << 2;
    }
    void pagesAndOrientation()
    {
        QFETCH(int, rows);
        QFETCH(int, extraColumns);
        QFETCH(QString, pageSize);
        QFETCH(int, pagesAcross);
        QList<QVariantList> data = tripRows(rows);
        for (QVariantList &r : data)
            for (int i = 0; i < extraColumns; ++i)
                r << QStringLiteral("Uzun bir açıklama metni %1 sütun %2").arg(r[2].toString()).arg(i);
        TripGrid grid(data);
        // Without extra columns the fixture's own columns and model are printed. Otherwise both
        // are replaced together, since the new specs point at source columns that the six-column
        // model doesn't have.
        if (extraColumns > 0) {
            VariantModel *wide = new VariantModel(6 + extraColumns, data, 0, &grid.view);
            QList<ColumnSpec> cols{
                {.name = "TARIH", .caption = "Tarih", .sourceColumn = 0, .kind = ColumnKind::Date, .band = Band::Left, .width = 85},
                {.name = "SEMT", .caption = "Semt", .sourceColumn = 1, .width = 175}};
            for (int i = 0; i < extraColumns; ++i)
                cols << ColumnSpec{.name = QStringLiteral("X%1").arg(i), .caption = QStringLiteral("Açıklama %1").arg(i),
                                   .sourceColumn = 6 + i, .width = 250};
            grid.view.setColumns(cols);
            grid.view.setModel(wide);
        }
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("t.pdf"));
        GridSheet sheet(&grid.view);
        const int pages = tableprint::savePdf(sheet, kTitle, path);
        // pdfinfo reports the size of the first page when no range is asked for, so this checks
        // the orientation chosen for the print as a whole.
        QCOMPARE(pdfPageSize(path), pageSize);
        const QStringList texts = pdfPages(path);
        QCOMPARE(texts.size(), pages);
        // A split print has the same number of pages for each part of the columns, so the total
        // divides evenly by the pages across.
        QCOMPARE(pages % pagesAcross, 0);
        for (int i = 0; i < pages; ++i) {
            // Every page: title block, the heading row with the fixed column, its number.
            QVERIFY2(texts[i].contains(kTitle.company), qPrintable(texts[i]));
            QVERIFY(texts[i].contains(QStringLiteral("Tarih")));
            QVERIFY(texts[i].contains(QStringLiteral("Sayfa %1 / %2").arg(i + 1).arg(pages)));
        }
        // 150 rows have to run over at least three pages down, so the checks of headings and page
        // numbers above really met continued pages.
        if (rows > 100)
            QVERIFY(pages / pagesAcross >= 3);
        // Every row once on each page across: the date of rows 4, 35, 66, ... in the fixed column.
        const QString all = texts.join(QString());
        // The fifth of March is row i when i % 31 is 4, and (rows + 26) / 31 in whole numbers
        // counts those rows. For 150 rows it is 176 / 31 = 5, the rows 4, 35, 66, 97 and 128; for
        // 5 rows it is 31 / 31 = 1. Split over two pages across, the fixed date column is printed
        // twice, which makes 2. A row lost or repeated at a page break would change the count if
        // it carried this date.
        QCOMPARE(all.count(QStringLiteral("05.03.2024")), pagesAcross * ((rows + 26) / 31));
    }

    // The marker row's cells carry the window's highlight into the sheet; numbers, dates and
    // texts keep their types and formats; the footer is written.
    void xlsxIsTypedAndStyled()
    {
        VariantModel model(14, yearRows());
        GridView view;
        configureYearGrid(view, &model);
        // The totals are 8619, 7839, 780 and 78, so sorting moves the marker row from third place
        // to first. That also proves that the file follows the view's order and that the highlight
        // moves with its row.
        view.sortBy(view.column("TOPLAM"), Qt::DescendingOrder);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("yil.xlsx"));
        GridSheet sheet(&view);
        QVERIFY(tablexlsx::write(sheet, path));
        const QJsonObject book = readXlsx(path);
        QCOMPARE(book[QStringLiteral("sheets")].toArray().size(), 1);
        const QJsonArray rows = book[QStringLiteral("sheets")][0][QStringLiteral("rows")].toArray();
        QCOMPARE(rows.size(), 5); // heading and four rows; no footer on this grid
        QCOMPARE(cellAt(book, 0, 0, 0)[QStringLiteral("v")].toString(), QStringLiteral("Açıklama"));
        QVERIFY(cellAt(book, 0, 0, 0)[QStringLiteral("b")].toBool());
        QCOMPARE(cellAt(book, 0, 0, 2)[QStringLiteral("v")].toString(), QStringLiteral("Şubat"));
        QCOMPARE(cellAt(book, 0, 0, 13)[QStringLiteral("v")].toString(), QStringLiteral("Toplam"));
        // Sorted by the total, descending: the marker row first, then Şükrü.
        const QJsonObject marker = cellAt(book, 0, 1, 0);
        QCOMPARE(marker[QStringLiteral("v")].toString(), QStringLiteral("---PRIM TOPLAM---"));
        // openpyxl gives a colour as eight digits with the alpha first, so only the last six are
        // compared.
        QVERIFY(marker[QStringLiteral("fill")].toString().endsWith(QStringLiteral("EE3124")));
        QVERIFY(marker[QStringLiteral("b")].toBool());
        // A month cell of the same row: the highlight has to cover the whole row and not just the
        // name.
        QVERIFY(cellAt(book, 0, 1, 5)[QStringLiteral("fill")].toString().endsWith(QStringLiteral("EE3124")));
        QCOMPARE(cellAt(book, 0, 2, 0)[QStringLiteral("v")].toString(), QStringLiteral("Şükrü Çığıroğlu"));
        QCOMPARE(cellAt(book, 0, 2, 0)[QStringLiteral("fill")].toString(), QString());
        const QJsonObject march = cellAt(book, 0, 2, 3);
        // March is 100.5 * 3 = 301.5. The fraction matters, because openpyxl reads a whole number
        // back as int and the type check would then fail.
        QCOMPARE(march[QStringLiteral("t")].toString(), QStringLiteral("float"));
        QCOMPARE(march[QStringLiteral("v")].toDouble(), 301.5);
        const QJsonObject total = cellAt(book, 0, 2, 13);
        QCOMPARE(total[QStringLiteral("v")].toDouble(), 100.5 * 78);
        QCOMPARE(total[QStringLiteral("f")].toString(), QStringLiteral("#,##0.00"));
        // The frozen cell is the first one that still scrolls: one fixed column and one heading
        // row leave B2.
        QCOMPARE(book[QStringLiteral("sheets")][0][QStringLiteral("frozen")].toString(), QStringLiteral("B2"));
    }

    void xlsxDatesTimesAndFooter()
    {
        TripGrid grid(tripRows(2));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("s.xlsx"));
        GridSheet sheet(&grid.view);
        QVERIFY(tablexlsx::write(sheet, path));
        const QJsonObject book = readXlsx(path);
        const QJsonObject date = cellAt(book, 0, 1, 0);
        // A day must arrive as a real date with a display format and not as text. openpyxl reads
        // it as a datetime at midnight, hence the zero time in the ISO form.
        QCOMPARE(date[QStringLiteral("t")].toString(), QStringLiteral("datetime"));
        QCOMPARE(date[QStringLiteral("v")].toString(), QStringLiteral("2024-03-01T00:00:00"));
        QCOMPARE(date[QStringLiteral("f")].toString(), QStringLiteral("dd.mm.yyyy"));
        QCOMPARE(cellAt(book, 0, 1, 1)[QStringLiteral("v")].toString(), QStringLiteral("Kadıköy"));
        QCOMPARE(cellAt(book, 0, 1, 4)[QStringLiteral("f")].toString(), QStringLiteral("#,##0.00"));
        // Footer: the count under the date, the sums under the amounts.
        QCOMPARE(cellAt(book, 0, 3, 0)[QStringLiteral("v")].toDouble(), 2.0);
        // Row 3 is the footer, after the heading and two rows. The premiums of rows 0 and 1 are
        // 10.5 and 11.5 and stand in sheet column 3, as the hidden column takes no place.
        QCOMPARE(cellAt(book, 0, 3, 3)[QStringLiteral("v")].toDouble(), 10.5 + 11.5);
        QCOMPARE(cellAt(book, 0, 3, 4)[QStringLiteral("v")].toDouble(), 1.25 + 2.5);
        QVERIFY(cellAt(book, 0, 3, 4)[QStringLiteral("b")].toBool());
    }

    // The .xls export and the .xlsx writer read the same sheet of a filtered, sorted grid:
    // the same captions, rows, order and footer, cell by cell; a masked column carries its
    // mask in both (never the stored password), a check column its truth value, an image
    // column nothing.
    void xlsAndXlsxHoldTheSameCells()
    {
        NumberDefinition quantity(QStringLiteral("miktar"), 2);
        // The values are not in the order of the sheet: the date is source column 1 but comes
        // first on screen. The last row has only a district, to show what both writers make of
        // empty values.
        VariantModel model(5, {
            {QStringLiteral("Şişli"), QDate(2024, 3, 2), 7.25, QStringLiteral("gizli1"), QStringLiteral("True")},
            {QStringLiteral("Ankara"), QDate(2024, 3, 1), 99.0, QStringLiteral("gizli2"), QStringLiteral("False")},
            {QStringLiteral("İzmit"), QDate(2024, 3, 3), 12.5, QStringLiteral("gizli3"), QStringLiteral("False")},
            {QStringLiteral("Sivas"), QVariant(), QVariant(), QVariant(), QVariant()},
        });
        GridView view;
        QList<ColumnSpec> cols;
        cols << ColumnSpec{.name = "TARIH", .caption = "Tarih", .sourceColumn = 1, .kind = ColumnKind::Date,
                           .band = Band::Left, .summary = Summary::Count};
        cols << ColumnSpec{.name = "SEMT", .caption = "Semt", .sourceColumn = 0};
        cols << ColumnSpec{.name = "SIFRE", .caption = "Şifre", .sourceColumn = 3, .kind = ColumnKind::Masked};
        cols << ColumnSpec{.name = "ONAY", .caption = "Onay", .sourceColumn = 4, .kind = ColumnKind::Check};
        // This column points at the district texts, so a writer that fell back to the cell's value
        // would put "Şişli" under Resim where nothing belongs.
        cols << ColumnSpec{.name = "RESIM", .caption = "Resim", .sourceColumn = 0, .kind = ColumnKind::Image};
        cols << ColumnSpec{.name = "TONAJ", .caption = "Tonaj", .sourceColumn = 2, .kind = ColumnKind::Number,
                           .band = Band::Right, .summary = Summary::Sum, .numberDefinition = &quantity};
        view.setColumns(cols);
        view.setModel(&model);
        view.setFooterVisible(true);
        view.setFilter(view.column("SEMT"), FilterCondition{FilterCondition::Contains, QStringLiteral("i")});
        view.sortBy(view.column("TONAJ"), Qt::DescendingOrder);

        QTemporaryDir dir;
        const QString xls = dir.filePath(QStringLiteral("s.xls")), xlsx = dir.filePath(QStringLiteral("s.xlsx"));
        QVERIFY(gridexport::writeGrid(&view, xls, nullptr));
        GridSheet sheet(&view);
        QVERIFY(tablexlsx::write(sheet, xlsx));
        XlsReader fromXls(xls);
        const QJsonObject fromXlsx = readXlsx(xlsx);
        const QJsonArray rows = fromXlsx[QStringLiteral("sheets")][0][QStringLiteral("rows")].toArray();

        // Both as text: numbers by value, dates by day, truth values as .xls writes them.
        auto xlsxText = [](const QJsonObject &c) {
            // Uses the Python type noted by readXlsx to choose the form. A datetime is cut to its
            // first ten characters, "2024-03-03", and an empty cell, whose type is NoneType, falls
            // through to the last line, where JSON null reads as an empty string.
            const QString type = c[QStringLiteral("t")].toString();
            if (type == QLatin1String("bool"))
                return c[QStringLiteral("v")].toBool() ? QStringLiteral("True") : QStringLiteral("False");
            if (type == QLatin1String("datetime"))
                return c[QStringLiteral("v")].toString().left(10);
            if (type == QLatin1String("int") || type == QLatin1String("float"))
                return QString::number(c[QStringLiteral("v")].toDouble());
            return c[QStringLiteral("v")].toString();
        };
        auto xlsText = [](const ReadCell &c) {
            // Numbers are parsed and written again so that both sides get the same shortest form,
            // 12.5 for example, whatever digits the reader's text had.
            if (c.type == FREEXL_CELL_INT || c.type == FREEXL_CELL_DOUBLE)
                return QString::number(c.text.toDouble());
            return c.text;
        };
        // "i" keeps Şişli, İzmit and Sivas, not Ankara; header and footer.
        QCOMPARE(rows.size(), 5);
        // The row count of the .xls file: the heading, three kept rows and the footer. Without
        // this check, rows beyond the five compared below would go unnoticed.
        QCOMPARE(int(fromXls.dimensions(0).first), 5);
        QStringList xlsCells, xlsxCells;
        for (int r = 0; r < 5; ++r)
            for (int c = 0; c < 6; ++c) {
                // Both lists grow row by row, so cell (r, c) is entry r * 6 + c. That is where the
                // slices below come from, with row 1 starting at 6.
                xlsCells << xlsText(fromXls.cell(0, unsigned(r), unsigned(c)));
                xlsxCells << xlsxText(rows[r].toArray()[c].toObject());
            }
        // The two files are compared with each other first and with fixed values afterwards, so a
        // mistake that both writers share is still caught.
        QCOMPARE(xlsxCells, xlsCells);
        // What both hold, row by row: sorted by tonnage descending, the empty one last.
        const QString mask(8, QChar(0x25CF));
        // The mask is eight U+25CF dots although the stored texts have six characters, so neither
        // the password nor its length gets into a file. The row without a password has an empty
        // cell and no dots.
        QCOMPARE(xlsCells.mid(0, 6), QStringList({"Tarih", "Semt", "Şifre", "Onay", "Resim", "Tonaj"}));
        QCOMPARE(xlsCells.mid(6, 6), QStringList({"2024-03-03", "İzmit", mask, "False", "", "12.5"}));
        QCOMPARE(xlsCells.mid(12, 6), QStringList({"2024-03-02", "Şişli", mask, "True", "", "7.25"}));
        QCOMPARE(xlsCells.mid(18, 6), QStringList({"", "Sivas", "", "", "", ""}));
        // The count is 3 although Sivas has no date, so it counts the kept rows and not the filled
        // cells. The tonnage is 12.5 + 7.25 = 19.75; the missing one adds nothing and Ankara's 99
        // is filtered out.
        QCOMPARE(xlsCells.mid(24, 6), QStringList({"3", "", "", "", "", "19.75"}));
    }

    // Texts come back as written: XML's reserved characters, blanks at either end, line breaks,
    // a control character (in Excel's _xHHHH_ form), Turkish letters; and a sheet name with
    // characters Excel forbids.
    void xlsxTextsRoundTrip()
    {
        // The hex escape ends at the "s" of "sesi" because that isn't a hex digit; a letter from a
        // to f there would become part of the character code. The last text ends in a character
        // beyond U+FFFF, which a QString holds as two code units and the writer must keep
        // together.
        const QStringList texts = {QStringLiteral("Ağır & <hafif> \"yük\""), QStringLiteral("  baştaki boşluk "),
                                   QStringLiteral("iki\nsatır"), QStringLiteral("zil\x07sesi"), QStringLiteral("ĞÜŞİÖÇğüşıöç €𝄞")};
        QList<QVariantList> rows;
        for (const QString &t : texts)
            rows << QVariantList{t};
        VariantModel model(1, rows);
        GridView view;
        view.setColumns({{.name = "T", .caption = "Metin", .sourceColumn = 0}});
        view.setModel(&model);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("metin.xlsx"));
        GridSheet sheet(&view);
        // Brackets and slashes aren't allowed in an Excel sheet name. Each one becomes an
        // underscore and the rest stays, so "[2024/03]" turns into "_2024_03_".
        QVERIFY(tablexlsx::write(sheet, path, QStringLiteral("Seferler [2024/03]")));
        const QJsonObject book = readXlsx(path);
        QCOMPARE(book[QStringLiteral("sheets")][0][QStringLiteral("title")].toString(), QStringLiteral("Seferler _2024_03_"));
        for (int i = 0; i < texts.size(); ++i) {
            // openpyxl leaves Excel's escape as it stands in the file.
            const QString expected = i == 3 ? QStringLiteral("zil_x0007_sesi") : texts[i];
            QCOMPARE(cellAt(book, 0, i + 1, 0)[QStringLiteral("v")].toString(), expected);
        }
    }

    // Beyond the old format's 65,536 rows, in one sheet.
    void xlsxHoldsMoreThanTheOldRowLimit()
    {
        constexpr int kRows = 70'000;
        TripModel model(kRows);
        GridView view;
        view.setColumns({{.name = "ID", .caption = "No", .sourceColumn = TripModel::Id, .kind = ColumnKind::PlainNumber},
                         {.name = "SEMT", .caption = "Semt", .sourceColumn = TripModel::Semt}});
        view.setModel(&model);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("buyuk.xlsx"));
        GridSheet sheet(&view);
        QVERIFY(tablexlsx::write(sheet, path));
        // Runs a short script of its own instead of readXlsx: only the row count and the last row
        // matter, and read_only mode spares building the full cell objects for 70,000 rows.
        QProcess p;
        // The system interpreter, where the distribution installs openpyxl.
        p.start(QStringLiteral("/usr/bin/python3"),
                {QStringLiteral("-c"),
                 QStringLiteral("import openpyxl,sys; ws=openpyxl.load_workbook(sys.argv[1], read_only=True).active;"
                                "rows=list(ws.iter_rows(values_only=True)); print(len(rows), rows[-1][0], rows[-1][1])"),
                 path});
        QVERIFY(p.waitForFinished(120000));
        const QStringList out = QString::fromUtf8(p.readAllStandardOutput()).trimmed().split(QLatin1Char(' '));
        // One more than kRows because of the heading. The script prints its three values separated
        // by blanks, so the split gives the count, the last row's number and its district, as long
        // as the district has no blank in its name.
        QCOMPARE(out.value(0), QString::number(kRows + 1));
        QCOMPARE(out.value(1), QString::number(kRows));
        QCOMPARE(out.value(2), TripModel::generated(kRows - 1, TripModel::Semt).toString());
    }

    // A sheet with merged headings (a pivot's) keeps the merges; a cancelled write leaves no file.
    void xlsxMergesAndCancel()
    {
        // The smallest sheet that has both kinds of merge, without a pivot behind it. The cell
        // where a merge starts carries the value and the span; the cells under it are marked as
        // covered, from the left or from above, and have no value of their own.
        struct Pivotish : TableSheet
        {
            int columnCount() const override { return 4; }
            SheetColumn column(int) const override { return {}; }
            int fixedColumns() const override { return 1; }
            int headerRowCount() const override { return 1; }
            SheetRow headerRow(int) const override
            {
                SheetRow r(4);
                r[0] = {.value = "Formen", .text = "Formen"};
                r[1] = {.value = "Beton", .text = "Beton", .columnSpan = 3};
                r[2] = {.text = "Beton", .coveredFromLeft = true};
                r[3] = {.text = "Beton", .coveredFromLeft = true};
                return r;
            }
            int rowCount() override { return 3; }
            void row(int r, SheetRow &out, bool) const override
            {
                // The row object belongs to the caller, so it is reset to four empty cells first.
                // Otherwise the span or covered mark of an earlier row could stay in it.
                out.assign(4, {});
                out[0] = r == 0 ? SheetCell{.value = "Ali", .text = "Ali", .rowSpan = 2}
                       : r == 1 ? SheetCell{.text = "Ali", .coveredFromAbove = true}
                                : SheetCell{.value = "Veli", .text = "Veli"};
                // The number tells where it came from: sheet row r and column c give r * 10 + c,
                // so the last cell is 2 * 10 + 3 = 23. In the file it stands one row lower, below
                // the heading.
                for (int c = 1; c < 4; ++c)
                    out[size_t(c)] = {.value = double(r * 10 + c), .text = QString::number(r * 10 + c)};
            }
            bool hasSpans() const override { return true; }
        } sheet;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("p.xlsx"));
        QVERIFY(tablexlsx::write(sheet, path));
        const QJsonObject book = readXlsx(path);
        // "Ali" starts in the first row under the heading, which is Excel's row 2, and spans two
        // rows: A2:A3. "Beton" starts in the second column and spans three: B1:D1.
        QCOMPARE(book[QStringLiteral("sheets")][0][QStringLiteral("merged")].toArray(),
                 QJsonArray({QStringLiteral("A2:A3"), QStringLiteral("B1:D1")}));
        QCOMPARE(cellAt(book, 0, 0, 1)[QStringLiteral("v")].toString(), QStringLiteral("Beton"));
        QCOMPARE(cellAt(book, 0, 3, 3)[QStringLiteral("v")].toDouble(), 23.0);

        const QString cancelled = dir.filePath(QStringLiteral("iptal.xlsx"));
        // The callback's false stops the write. That is reported by a return value of false, and
        // no partly written file may remain.
        QVERIFY(!tablexlsx::write(sheet, cancelled, QStringLiteral("Sayfa"), [](qint64, qint64) { return false; }));
        QVERIFY(!QFile::exists(cancelled));
        // The folder "yok" doesn't exist, so the file can't be created. That is a failure and
        // throws, which lets a caller tell it from a cancelled write.
        QVERIFY_THROWS_EXCEPTION(std::exception, tablexlsx::write(sheet, dir.filePath(QStringLiteral("yok/a.xlsx"))));
    }

    // A pivot on paper and in .xlsx: the kinds over their data fields, the foremen with their
    // addresses and totals, every group open even when the screen has them closed.
    void pivotSheetPrintsAndWrites()
    {
        NumberDefinition quantity(QStringLiteral("miktar"), 2);
        VariantModel model(6, {{"Ali", "Kadıköy, Moda", "Kum", 2, 30.5, 150.25},
                               {"Ali", "Üsküdar, Kuzguncuk", "Beton", 1, 8.0, 30.0},
                               {"Şükrü", "Üsküdar, Kuzguncuk", "Beton", 1, 12.0, 80.0}});
        model.setHeaders({"FORMEN", "ADRES", "CINSI", "SEFER", "TONAJ", "PRIM"});
        PivotTable table;
        table.setFields({
            {.name = "F", .caption = "Formen (Şoför)", .field = "FORMEN", .area = PivotArea::Row},
            {.name = "A", .caption = "Adres", .field = "ADRES", .area = PivotArea::Row},
            {.name = "C", .caption = "Cinsi", .field = "CINSI", .area = PivotArea::Column},
            {.name = "S", .caption = "Sefer", .field = "SEFER", .area = PivotArea::Data, .kind = ColumnKind::NumberPattern,
             .pattern = "#,##0"},
            {.name = "T", .caption = "Tonaj", .field = "TONAJ", .area = PivotArea::Data, .kind = ColumnKind::Number,
             .numberDefinition = &quantity},
            {.name = "P", .caption = "Prim Miktar", .field = "PRIM", .area = PivotArea::Data,
             .kind = ColumnKind::NumberPattern, .pattern = "#,##0.00"},
        });
        table.setGrandTotalCaption(PivotAxis::Rows, QStringLiteral("Alt Toplam"));
        table.setGrandTotalCaption(PivotAxis::Columns, QStringLiteral("Satır Toplam"));
        table.setSourceModel(&model);
        // Closes all groups before the sheet is made. The row count below can only be 6 if the
        // sheet lists Ali's two addresses regardless of what is open on screen.
        table.collapseAll();

        PivotSheet sheet(table);
        // Two columns for the row fields, then three groups, Beton, Kum and the row total, with
        // the three data fields in each: 2 + 3 * 3 = 11.
        QCOMPARE(sheet.columnCount(), 2 + 3 * 3);
        QCOMPARE(sheet.headerRowCount(), 2);
        QCOMPARE(sheet.rowCount(), 6); // Ali's two addresses and total, Şükrü and total, Alt Toplam
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("faaliyet.pdf"));
        const tableprint::Title title{QStringLiteral("Faaliyet Raporu"), kTitle.company,
                                      QStringLiteral("01.03.2023 - 31.03.2023")};
        const int pages = tableprint::savePdf(sheet, title, pdf);
        const QString all = pdfPages(pdf).join(QLatin1Char('\n'));
        for (const QString &text : {title.caption, title.range, QStringLiteral("Cinsi"), QStringLiteral("Formen (Şoför)"),
                                    QStringLiteral("Satır Toplam"), QStringLiteral("Üsküdar, Kuzguncuk"),
                                    QStringLiteral("Şükrü Toplam"), QStringLiteral("Alt Toplam"),
                                    QStringLiteral("Sayfa %1 / %1").arg(pages)})
            QVERIFY2(all.contains(text), qPrintable(text + QStringLiteral(" missing in:\n") + all));
        // Ali's total line: Beton 1 / 8,00 / 30,00, Kum 2 / 30,50 / 150,25, all 3 / 38,50 / 180,25.
        const QString aliTotal = all.section(QStringLiteral("Ali Toplam"), 1).section(QLatin1Char('\n'), 0, 0);
        // Beton comes before Kum although the first record is a Kum one, so the kinds are sorted
        // and not kept in the order they arrive. The last three numbers add the two kinds: 2 + 1,
        // 30.5 + 8 and 150.25 + 30.
        QVERIFY2(aliTotal.contains(QRegularExpression(
                     QStringLiteral("1\\s+8,00\\s+30,00\\s+2\\s+30,50\\s+150,25\\s+3\\s+38,50\\s+180,25"))),
                 qPrintable(aliTotal));

        const QString xlsx = dir.filePath(QStringLiteral("faaliyet.xlsx"));
        QVERIFY(tablexlsx::write(sheet, xlsx));
        const QJsonObject book = readXlsx(xlsx);
        // A1:B1 is "Cinsi" above the two row fields, and A3:A4 is Ali beside his two addresses.
        // A5:B5, A7:B7 and A8:B8 are the totals of Ali, of Şükrü and of everything. C1:E1, F1:H1
        // and I1:K1 each hold a heading over its three data fields.
        QCOMPARE(book[QStringLiteral("sheets")][0][QStringLiteral("merged")].toArray(),
                 QJsonArray({"A1:B1", "A3:A4", "A5:B5", "A7:B7", "A8:B8", "C1:E1", "F1:H1", "I1:K1"}));
        // Two heading rows and two fixed columns leave C3 as the first cell that scrolls.
        QCOMPARE(book[QStringLiteral("sheets")][0][QStringLiteral("frozen")].toString(), QStringLiteral("C3"));
        const QStringList top = {"Cinsi", "Beton", "Kum", "Satır Toplam"};
        // A merged heading has its value in the first cell only. "Cinsi" is in column 0 and the
        // groups start at 2 + 3 * (i - 1), which is 2, 5 and 8.
        for (int i = 0; i < 4; ++i)
            QCOMPARE(cellAt(book, 0, 0, i == 0 ? 0 : 2 + 3 * (i - 1))[QStringLiteral("v")].toString(), top[i]);
        QCOMPARE(cellAt(book, 0, 1, 4)[QStringLiteral("v")].toString(), QStringLiteral("Prim Miktar"));
        QCOMPARE(cellAt(book, 0, 4, 0)[QStringLiteral("v")].toString(), QStringLiteral("Ali Toplam"));
        // Row 4 is Ali's total line, after two heading rows and his two addresses. Column 10 is
        // the last one, the premium over all kinds: 150.25 + 30 = 180.25.
        const QJsonObject prim = cellAt(book, 0, 4, 10);
        QCOMPARE(prim[QStringLiteral("t")].toString(), QStringLiteral("float"));
        QCOMPARE(prim[QStringLiteral("v")].toDouble(), 180.25);
        QCOMPARE(prim[QStringLiteral("f")].toString(), QStringLiteral("#,##0.00"));
        // No sum where nothing falls: Şükrü carried no sand.
        QCOMPARE(cellAt(book, 0, 5, 5)[QStringLiteral("t")].toString(), QStringLiteral("NoneType"));
        // The last row under the trips of the row total: 2 + 1 + 1 = 4 over all three records.
        const QJsonObject grand = cellAt(book, 0, 7, 8);
        QCOMPARE(grand[QStringLiteral("v")].toDouble(), 4.0);
        QVERIFY(grand[QStringLiteral("b")].toBool());
    }

    // The grid's context menu (right click or the menu key) holds what the window attached;
    // Ctrl+P opens the print preview.
    void contextMenuAndPrintKey()
    {
        TripGrid grid(tripRows(3));
        grid.view.resize(800, 300);
        grid.view.show();
        // Shortcuts only fire in the active window, so the test waits for activation before it
        // sends Ctrl+P further down.
        QApplication::setActiveWindow(&grid.view);
        QVERIFY(QTest::qWaitForWindowActive(&grid.view));
        // Made without a parent, so the menu belongs to the caller and the smart pointer frees it.
        // Before anything is attached it is empty, which shows that the three entries below come
        // from attach.
        std::unique_ptr<QMenu> bare(grid.view.makeContextMenu(nullptr));
        QVERIFY(bare->isEmpty());

        tablecommands::attach(&grid.view, &grid.view, [] { return kTitle; });
        std::unique_ptr<QMenu> menu(grid.view.makeContextMenu(nullptr));
        QStringList texts;
        for (QAction *a : menu->actions())
            texts << a->text();
        QCOMPARE(texts, QStringList({tablecommands::printText(), tablecommands::pdfText(), tablecommands::xlsxText()}));

        grid.view.bandView(Band::Middle)->setFocus();
        QString opened;
        // Must be set up before the key press. The preview runs its own event loop inside
        // keyClick, and this timer fires in that loop, notes the dialog's class and closes it.
        // Without it keyClick would not return.
        QTimer::singleShot(0, [&] {
            if (QWidget *w = QApplication::activeModalWidget()) {
                opened = QString::fromLatin1(w->metaObject()->className());
                w->close();
            }
        });
        QTest::keyClick(grid.view.bandView(Band::Middle), Qt::Key_P, Qt::ControlModifier);
        QCOMPARE(opened, QStringLiteral("QPrintPreviewDialog"));

        QWidget *viewport = grid.view.bandView(Band::Middle)->viewport();
        // Sent to the viewport because that is the widget under the pointer in a scrolling view,
        // and it takes both the local and the screen position.
        QContextMenuEvent right(QContextMenuEvent::Mouse, QPoint(20, 20), viewport->mapToGlobal(QPoint(20, 20)));
        QApplication::sendEvent(viewport, &right);
        // The menu is still open after sendEvent has returned, so it is shown without blocking. It
        // has to be closed here, or it would go on holding the input.
        auto *shown = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QVERIFY(shown);
        QCOMPARE(shown->actions().size(), 3);
        shown->close();
    }

    // The chart of a year report: a series per crew chief over the twelve months, the total
    // row left out; only the selected rows when the caller narrows them.
    void chartSeriesFromAYearReport()
    {
        VariantModel model(14, yearRows());
        GridView view;
        configureYearGrid(view, &model);
        QList<GridColumn *> months;
        for (int m = 1; m <= 12; ++m)
            months << view.column(QStringLiteral("AY%1").arg(m));
        // Compares the name as displayed, the same text that the grid's own highlight looks for in
        // the model. rowsAsSeries keeps the rows for which this returns true, so three of the four
        // become series.
        const auto notMarker = [&](int r) {
            return view.displayText(r, view.column("EKIP_BASI")) != QStringLiteral("---PRIM TOPLAM---");
        };
        ChartPanel panel = chartdata::rowsAsSeries(&view, view.column("EKIP_BASI"), months, notMarker);
        QCOMPARE(panel.categories.size(), 12);
        QCOMPARE(panel.categories.first(), QStringLiteral("Ocak"));
        QCOMPARE(panel.categories.last(), QStringLiteral("Aralık"));
        QCOMPARE(panel.series.size(), 3);
        QCOMPARE(panel.series[0].name, QStringLiteral("Şükrü Çığıroğlu"));
        // Values are indexed from 0: entry 2 is March, 100.5 * 3. With the marker row gone, Ayşe
        // moves up to series 2, and her December is 1 * 12.
        QCOMPARE(panel.series[0].values[2], 301.5);
        QCOMPARE(panel.series[2].name, QStringLiteral("Ayşe Güneş"));
        QCOMPARE(panel.series[2].values[11], 12.0);
        // Gives the hover texts two decimals, so 301.5 is shown as "301,50".
        panel.decimals = 2;

        ChartWindow window(ChartData{QStringLiteral("Aylık Prim Raporu"), QStringLiteral("2024"), {panel}});
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.chartViews().size(), 1);
        QChart *chart = window.chartViews().first()->chart();
        auto *bars = qobject_cast<QBarSeries *>(chart->series().value(0));
        QVERIFY(bars);
        QCOMPARE(bars->count(), 3);
        QCOMPARE(bars->barSets()[1]->label(), QStringLiteral("İsmail Öztürk"));
        QCOMPARE(bars->barSets()[1]->at(11), 120.0);
        QCOMPARE(ChartWindow::hoverText(panel, 0, 2), QStringLiteral("Şükrü Çığıroğlu — Mart: 301,50"));
        // The pointer over a bar shows its value.
        {
            QChartView *view = window.chartViews().first();
            QSignalSpy hovered(bars->barSets()[1], &QBarSet::hovered);
            // İsmail's December bar (120), the second of three in its month, halfway up.
            const QPointF at = chart->mapToPosition(QPointF(11, 60), bars);
            const QPoint pixel = view->mapFromScene(at);
            // Two moves, the first two pixels higher, so that the second is a real change of
            // position even if the pointer was already there. The hover is delivered through the
            // event loop, which is why the signal is waited for before the tooltip is read.
            QTest::mouseMove(view->viewport(), pixel - QPoint(0, 2));
            QTest::mouseMove(view->viewport(), pixel);
            QTRY_VERIFY(!hovered.isEmpty());
            QCOMPARE(QToolTip::text(), QStringLiteral("İsmail Öztürk — Aralık: 120,00"));
        }

        // The crew chiefs can be ticked off; the value axis follows what remains.
        QListWidget *list = window.seriesList();
        QVERIFY(list);
        QCOMPARE(list->count(), 3);
        // Unticking removes the set from the chart and doesn't just hide it: İsmail moves up to
        // place 0. The largest value left is his December, 10 * 12 = 120, so the axis must come
        // down from the 1206 that Şükrü's 100.5 * 12 needed.
        list->item(0)->setCheckState(Qt::Unchecked);
        QCOMPARE(bars->count(), 2);
        QCOMPARE(bars->barSets()[0]->label(), QStringLiteral("İsmail Öztürk"));
        auto *axis = qobject_cast<QValueAxis *>(chart->axes(Qt::Vertical).value(0));
        QVERIFY(axis && axis->max() >= 120 && axis->max() < 1206);
        list->item(0)->setCheckState(Qt::Checked);
        // A series ticked again returns to its old place and is not added at the end, so the order
        // in the chart stays that of the tick list.
        QCOMPARE(bars->barSets()[0]->label(), QStringLiteral("Şükrü Çığıroğlu"));
        QVERIFY(axis->max() >= 1206);

        std::unique_ptr<QMenu> menu(window.makeContextMenu(nullptr));
        QCOMPARE(menu->actions().value(0)->text(), ChartWindow::savePngText());
        QTemporaryDir dir;
        const QString png = dir.filePath(QStringLiteral("g.png"));
        QVERIFY(window.savePng(png));
        const QImage picture(png);
        QVERIFY(picture.width() >= window.chartViews().first()->width());
        QVERIFY(picture.width() < window.width()); // the tick list stays out of the picture
    }

    // Categories down the side (long names): hover texts follow the reversed axis.
    void horizontalChartHover()
    {
        ChartPanel panel{.title = QStringLiteral("Sefer"),
                         .categories = {QStringLiteral("Ali"), QStringLiteral("Veli"), QStringLiteral("Ömer")},
                         .series = {{QStringLiteral("Sefer"), {3, 5, 7}}},
                         .horizontal = true};
        // The index counts bars from the bottom, where a horizontal category axis begins. Of three
        // categories, index 0 is the last, Ömer with 7, and index 2 the first, Ali with 3, so the
        // names read from top to bottom in the given order.
        QCOMPARE(ChartWindow::hoverText(panel, 0, 0), QStringLiteral("Ömer — Sefer: 7"));
        QCOMPARE(ChartWindow::hoverText(panel, 0, 2), QStringLiteral("Ali — Sefer: 3"));
        ChartWindow window(ChartData{QStringLiteral("Faaliyet Raporu"), {}, {panel, panel}});
        auto *bars = qobject_cast<QAbstractBarSeries *>(window.chartViews()[0]->chart()->series().value(0));
        // The chart itself holds the values reversed, not only the hover text: the first entry of
        // the set is 7.
        QCOMPARE(bars->barSets()[0]->at(0), 7.0);
    }

    // Three panels side by side with many crew chiefs and sums up to the millions (a year of
    // the demo company): every name gets a line of its own, and the value labels have room to
    // stand apart. With these sums, value steps that followed the plot area recursed until the
    // stack ran out.
    void sideBySidePanelsStayReadable()
    {
        QStringList names;
        QList<double> trips, tons, premium;
        // The values fall evenly from the first name to the last: trips from 5844 to 2344, tonnage
        // from 120,000 to 50,000 and premium from 1,330,000.5 to 630,000.5. The three axes thus
        // need labels of very different widths.
        for (int i = 0; i < 36; ++i) {
            names << QStringLiteral("İbrahim Yıldırım %1").arg(i + 1);
            trips << 5844 - i * 100;
            tons << 120'000 - i * 2000;
            premium << 1'330'000.5 - i * 20000;
        }
        const auto panel = [&](const QString &title, const QList<double> &values, int decimals) {
            return ChartPanel{.title = title, .categories = names, .series = {{title, values}},
                              .decimals = decimals, .horizontal = true};
        };
        ChartWindow window(ChartData{QStringLiteral("Faaliyet Raporu"), QStringLiteral("01.01.2025 - 31.12.2025"),
                                     {panel("Sefer", trips, 0), panel("Tonaj", tons, 2), panel("Prim", premium, 2)}});
        window.resize(1400, 900);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The events still waiting are handled first, so that the plot areas and tick counts read
        // below are those of the finished layout.
        QCoreApplication::processEvents();
        for (QChartView *view : window.chartViews()) {
            QChart *chart = view->chart();
            const QRectF plot = chart->plotArea();
            auto *categories = qobject_cast<QBarCategoryAxis *>(chart->axes(Qt::Vertical).value(0));
            QVERIFY(categories);
            // The plot height shared among the 36 names has to be at least one line of the label
            // font; with less, names would overlap or be left out.
            QVERIFY2(plot.height() / 36 >= QFontMetrics(categories->labelsFont()).height(), qPrintable(chart->title()));
            auto *values = qobject_cast<QValueAxis *>(chart->axes(Qt::Horizontal).value(0));
            QVERIFY(values);
            QVERIFY(values->max() >= 5844 - 35 * 100);
            // Also guards the division below: n ticks have n - 1 gaps, so a single tick would
            // divide by zero.
            QVERIFY(values->tickCount() >= 2);
            // The widest label, as the axis writes it, fits between two ticks.
            const QString widest = formats::locale().toString(values->max(), 'f', 0);
            const double gap = plot.width() / (values->tickCount() - 1);
            QVERIFY2(QFontMetrics(values->labelsFont()).horizontalAdvance(widest) < gap,
                     qPrintable(QStringLiteral("%1: %2 ticks, %3 px apart").arg(chart->title()).arg(values->tickCount()).arg(gap)));
        }
        // Resized through many widths, the window settles each time: the axes do not keep
        // laying the charts out again.
        for (int width = 1600; width >= 700; width -= 37) {
            // Width and height change together, from 1600 by 1033 down to 712 by 737 in 25 steps,
            // with a short wait so that each size is really laid out.
            window.resize(width, 500 + width / 3);
            QTest::qWait(20);
        }
        // One last size and a pause let the pending layout finish. The spies are attached only
        // then, so a change they see in the 300 ms that follow comes from a window that keeps
        // laying itself out with nobody touching it.
        window.resize(1000, 600);
        QTest::qWait(200);
        QList<std::shared_ptr<QSignalSpy>> relaid;
        for (QChartView *view : window.chartViews())
            relaid << std::make_shared<QSignalSpy>(view->chart(), &QChart::plotAreaChanged);
        QTest::qWait(300);
        for (const auto &spy : relaid)
            QCOMPARE(spy->count(), 0);

        // Each panel in a colour of its own.
        const auto colorOf = [&](int panel) {
            return qobject_cast<QAbstractBarSeries *>(window.chartViews()[panel]->chart()->series().value(0))->barSets()[0]->color();
        };
        QVERIFY(colorOf(0) != colorOf(1) && colorOf(1) != colorOf(2));
    }

    void valueTicks_data()
    {
        // The first three columns go in: the largest value, the number of intervals there is room
        // for, and the decimals the values have. The other three are expected back: the end of the
        // axis, the intervals used and the decimals of the labels.
        QTest::addColumn<double>("top");
        QTest::addColumn<int>("room");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<double>("axisMax");
        QTest::addColumn<int>("intervals");
        QTest::addColumn<int>("labelDecimals");
        // Four intervals would need steps of about 3.09 million. The next round step is 5 million,
        // and three of those reach 15 million, so fewer intervals are used than there is room for.
        QTest::newRow("millions") << 12'345'678.0 << 4 << 2 << 15'000'000.0 << 3 << 0;
        // 1000 / 4 = 250 is already a round step, so the axis ends at the value itself with no
        // empty interval on top.
        QTest::newRow("exact step") << 1000.0 << 4 << 0 << 1000.0 << 4 << 0;
        // There is room for ten intervals, but a count has no fractions, so the step can't go
        // below 1 and seven intervals are enough.
        QTest::newRow("count, no fractions") << 7.0 << 10 << 0 << 7.0 << 7 << 0;
        // Steps of 0.25 would reach only 1.0 in four intervals, so the step is 0.5 and three of
        // them end at 1.5. The labels need one decimal although the values have two.
        QTest::newRow("amount under two") << 1.2 << 4 << 2 << 1.5 << 3 << 1;
        // The same room with a top of 1.0: steps of 0.25 fit exactly, and their labels need both
        // decimals.
        QTest::newRow("quarters") << 1.0 << 4 << 2 << 1.0 << 4 << 2;
        // A chart without values still gets an axis from 0 to 1, so its range is never empty.
        QTest::newRow("nothing") << 0.0 << 5 << 0 << 1.0 << 1 << 0;
        // No room is treated as room for one interval, which avoids a division by zero: 95 is
        // rounded up to a single step of 100.
        QTest::newRow("no room") << 95.0 << 0 << 0 << 100.0 << 1 << 0;
    }
    void valueTicks()
    {
        QFETCH(double, top);
        QFETCH(int, room);
        QFETCH(int, decimals);
        const ChartWindow::ValueTicks t = ChartWindow::valueTicks(top, room, decimals);
        QTEST(t.max, "axisMax");
        QTEST(t.intervals, "intervals");
        QTEST(t.decimals, "labelDecimals");
    }

    // A year report's thirty crew chiefs: the chart starts with the chosen one alone, the
    // rest wait in the tick list; every set has a colour of its own and none fades out.
    void manySeriesStartNarrowed()
    {
        // Series s is flat at 10 * (s + 1), from 10 for Ekip 1 to 300 for Ekip 30, so the height
        // of the axis tells which series are being shown.
        QList<ChartSeries> series;
        for (int s = 0; s < 30; ++s)
            series << ChartSeries{QStringLiteral("Ekip %1").arg(s + 1), QList<double>(12, 10.0 * (s + 1))};
        ChartPanel panel{.categories = {"Ocak", "Şubat", "Mart", "Nisan", "Mayıs", "Haziran", "Temmuz", "Ağustos",
                                        "Eylül", "Ekim", "Kasım", "Aralık"},
                         .series = series};
        // The last argument lists the series to start with, counted from 0: 4 is Ekip 5, whose
        // value is 50. The axis below must fit that one and stay under the 300 of the hidden Ekip
        // 30.
        ChartWindow window(ChartData{QStringLiteral("Aylık Sefer Raporu"), QStringLiteral("2025"), {panel}, {4}});
        QChart *chart = window.chartViews().first()->chart();
        auto *bars = qobject_cast<QBarSeries *>(chart->series().value(0));
        QCOMPARE(bars->count(), 1);
        QCOMPARE(bars->barSets()[0]->label(), QStringLiteral("Ekip 5"));
        QVERIFY(chart->legend()->isVisible()); // the one name shows under the chart
        auto *axis = qobject_cast<QValueAxis *>(chart->axes(Qt::Vertical).value(0));
        QVERIFY(axis->max() >= 50 && axis->max() < 300);
        QListWidget *list = window.seriesList();
        QCOMPARE(list->count(), 30);
        QCOMPARE(list->item(4)->checkState(), Qt::Checked);
        QCOMPARE(list->item(0)->checkState(), Qt::Unchecked);
        QCOMPARE(window.allSeriesBox()->checkState(), Qt::PartiallyChecked);

        // "Tümü": all, then none, then all again.
        window.allSeriesBox()->click();
        QCOMPARE(bars->count(), 30);
        QCOMPARE(window.allSeriesBox()->checkState(), Qt::Checked);
        QCOMPARE(chart->legend()->alignment(), Qt::AlignRight); // thirty names as a list
        QVERIFY(axis->max() >= 300);
        // A click on the fully ticked box clears everything, while a click on the partly ticked
        // one, as further down, selects everything. The list items and the box follow each other
        // in both directions.
        window.allSeriesBox()->click();
        QCOMPARE(bars->count(), 0);
        QCOMPARE(list->item(4)->checkState(), Qt::Unchecked);
        QCOMPARE(window.allSeriesBox()->checkState(), Qt::Unchecked);
        list->item(29)->setCheckState(Qt::Checked);
        QCOMPARE(window.allSeriesBox()->checkState(), Qt::PartiallyChecked);
        window.allSeriesBox()->click();
        QCOMPARE(bars->count(), 30);

        // Hovering after the sets came and went: the bars the pointer meets are the ones shown.
        window.allSeriesBox()->click();
        // Leaves Ekip 11 alone, with 110 in each month. A single bar sits in the middle of its
        // month, so the point (2, 55) used below is March at half the bar's height.
        list->item(10)->setCheckState(Qt::Checked);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        {
            QChartView *view = window.chartViews().first();
            const QPoint pixel = view->mapFromScene(chart->mapToPosition(QPointF(2, 55), bars));
            QTest::mouseMove(view->viewport(), pixel - QPoint(0, 2));
            QTest::mouseMove(view->viewport(), pixel);
            // The tooltip names the series shown now and not the first in the list, so the bar
            // under the pointer is matched to its series after sets were removed and added. It is
            // waited for because the hover arrives through the event loop.
            QTRY_COMPARE(QToolTip::text(), QStringLiteral("Ekip 11 — Mart: 110"));
        }
        window.allSeriesBox()->click();
        QCOMPARE(bars->count(), 30);

        // Distinct, saturated colours for all thirty (the default palette runs pale past twenty),
        // and the tick list shows each one's colour.
        QList<QRgb> seen;
        for (int s = 0; s < bars->count(); ++s) {
            const QColor c = bars->barSets()[s]->color();
            // The colour depends on the series' place in the full list, so a series has the same
            // colour whether it is shown alone or among all thirty.
            QCOMPARE(c, ChartWindow::seriesColor(s));
            QVERIFY2(c.lightnessF() < 0.7 && c.hslSaturationF() > 0.3, qPrintable(QStringLiteral("%1: %2").arg(s).arg(c.name())));
            QVERIFY2(!seen.contains(c.rgb()), qPrintable(c.name()));
            seen << c.rgb();
        }
        // Reads the middle pixel of the 12 by 12 icon, away from an edge or frame that might have
        // another colour.
        QCOMPARE(list->item(20)->icon().pixmap(12, 12).toImage().pixel(6, 6), ChartWindow::seriesColor(20).rgb());

        // Without a choice every series shows.
        ChartWindow all(ChartData{QStringLiteral("Aylık Sefer Raporu"), QStringLiteral("2025"), {panel}});
        // Here the list of chosen series is left out altogether, which means all of them and not
        // none.
        QCOMPARE(qobject_cast<QBarSeries *>(all.chartViews().first()->chart()->series().value(0))->count(), 30);
        QCOMPARE(all.allSeriesBox()->checkState(), Qt::Checked);
    }
};

// Supplies main with a QApplication, which the widgets need. The moc file is included below
// because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(TableOutTest)
#include "tableout_test.moc"
