// Tables leaving the program: a month of trips (1,000 rows) printed to PDF, and a million trips
// written as .xlsx against the cheapest export of the same cells, CSV through a buffered
// stream. Both read the rows of a grid over the trip dataset, as the trip list shows them.

#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <memory>

#include "bench.h"
#include "seed.h"
#include "data/dataset.h"
#include "data/datasetmodel.h"
#include "data/fb.h"
#include "data/formats.h"
#include "widgets/grid/gridview.h"
#include "widgets/output/tableprint.h"
#include "widgets/grid/gridsheet.h"
#include "widgets/output/tablesheet.h"
#include "widgets/output/tablexlsx.h"

namespace {

// The trip list's grid: its fifteen columns in their bands, the footer's count and sums.
// Members go in reverse order: the view before its model, the dataset before its transaction.
struct TripListGrid
{
    fb::Connection connection;
    std::unique_ptr<fb::Transaction> transaction;
    std::unique_ptr<Dataset> dataset;
    std::unique_ptr<DatasetModel> model;
    // The TONAJ column keeps a pointer to this member, so it is declared ahead of the view and, as
    // members are destroyed in reverse, is still there while the view is torn down.
    NumberDefinition quantity{QStringLiteral("miktar_ondalik_format"), 2};
    GridView view;

    explicit TripListGrid(qint64 trips)
    {
        connection.open(bench::databaseWithTrips(trips));
        // Each step builds on the one before: the transaction needs the open connection, the
        // dataset needs the transaction before it opens, and the model wraps the opened dataset.
        // Only raw pointers are passed on; ownership stays with the members here.
        transaction = std::make_unique<fb::Transaction>(&connection);
        dataset = std::make_unique<Dataset>(QStringLiteral("Tbl_Liste"));
        dataset->setTransaction(transaction.get());
        dataset->setSelectSql(QStringLiteral("select * from SEFER order by TARIH"));
        dataset->open();
        model = std::make_unique<DatasetModel>(dataset.get());
        // The database field name doubles as the column's name, which the position lookup below
        // relies on. Captions hold Turkish letters and so are read as UTF-8, while field names are
        // plain Latin-1.
        auto col = [](const char *field, const char *caption, Band band, int width,
                      ColumnKind kind = ColumnKind::Text) {
            return ColumnSpec{.name = QString::fromLatin1(field), .caption = QString::fromUtf8(caption),
                              .field = QString::fromLatin1(field), .kind = kind, .band = band, .width = width};
        };
        // The order of this list is not the screen order, but the indices 1, 3 and 14 used below
        // count along it, so inserting or moving an entry means adjusting them.
        QList<ColumnSpec> columns{
            col("EVRAKNO", "Evrak No", Band::Middle, 85),
            col("TARIH", "Tarih", Band::Left, 85, ColumnKind::Date),
            col("SEMT", "Semt", Band::Middle, 175),
            col("TONAJ", "Tonaj", Band::Right, 85, ColumnKind::Number),
            col("MAHALLE", "Mahalle", Band::Middle, 175),
            col("SOKAK", "Sokak", Band::Middle, 175),
            col("CINSI", "Cinsi", Band::Middle, 150),
            col("SERINO", "Seri No", Band::Middle, 85),
            col("PLAKA", "Plaka", Band::Middle, 95),
            col("CADDE", "Cadde", Band::Middle, 175),
            col("PLENT", "Plent", Band::Middle, 175),
            col("EKIP_BASI", "Ekip Başı (Şoför)", Band::Middle, 150),
            col("SEVK", "Sevk", Band::Middle, 200),
            col("SAAT", "Saat", Band::Middle, 65, ColumnKind::Time),
            col("PRIM", "Prim Miktarı", Band::Right, 85, ColumnKind::PlainNumber),
        };
        // Index 1 is TARIH, 3 is TONAJ and 14 is PRIM.
        columns[1].summary = Summary::Count;
        columns[3].summary = Summary::Sum;
        columns[3].numberDefinition = &quantity;
        columns[14].summary = Summary::Sum;
        columns[14].summaryFormatted = false;
        // Screen order inside the middle band.
        const char *middle[] = {"EVRAKNO", "SAAT", "SEMT", "MAHALLE", "CADDE", "SOKAK", "CINSI",
                                "SERINO", "PLAKA", "PLENT", "EKIP_BASI", "SEVK"};
        // A column's position is its index in the array above: SAAT, fourteenth in the list, gets
        // 1 and so follows EVRAKNO at 0. TARIH, TONAJ and PRIM match no name and pass through
        // unchanged.
        for (ColumnSpec &c : columns)
            for (int i = 0; i < int(std::size(middle)); ++i)
                if (c.name == QLatin1String(middle[i]))
                    c.position = i;
        // The right band numbers its columns from 0 again, with PRIM ahead of TONAJ, the reverse
        // of their order in the list.
        columns[14].position = 0;
        columns[3].position = 1;
        view.setColumns(columns);
        view.setModel(model.get());
        view.setFooterVisible(true);
        view.exportRowCount(); // every row fetched before the clocks run
    }
};

// The same cells as the .xlsx gets, as text separated by semicolons.
void writeCsv(TableSheet &sheet, const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    // Declared after the file, the stream is destroyed first and flushes its buffer while the file
    // is still open.
    QTextStream out(&file);
    // The C locale writes a decimal point whatever the machine's settings, so 12.5 stays 12.5.
    const QLocale c = QLocale::c();
    auto put = [&](const SheetRow &row) {
        for (size_t i = 0; i < row.size(); ++i) {
            if (i > 0)
                out << ';';
            const QVariant &v = row[i].value;
            // An empty variant falls to the default branch and writes an empty string, so the
            // separators still keep later cells in their columns.
            switch (v.typeId()) {
            case QMetaType::QDate:
                out << v.toDate().toString(QStringLiteral("dd.MM.yyyy"));
                break;
            case QMetaType::QTime:
                out << v.toTime().toString(QStringLiteral("HH:mm"));
                break;
            case QMetaType::Double:
                out << c.toString(v.toDouble());
                break;
            default:
                out << v.toString();
            }
        }
        out << '\n';
    };
    put(sheet.headerRow(0));
    // One row object serves the whole loop and is refilled on each pass.
    SheetRow row;
    const int rows = sheet.rowCount();
    for (int r = 0; r < rows; ++r) {
        sheet.row(r, row, false);
        put(row);
    }
    for (int r = 0; r < sheet.footerRowCount(); ++r)
        put(sheet.footerRow(r));
}

bench::Register pdf("print.trip_list_1k_pdf", [] {
    // Built outside the timed lambda, so connecting, querying and fetching do not count towards
    // the result.
    TripListGrid grid(1000);
    QTemporaryDir dir;
    const tableprint::Title title{QStringLiteral("Sefer Listesi"), QStringLiteral("Demo Hazır Beton A.Ş."),
                                  QStringLiteral("01.01.2024 - 31.12.2024")};
    int pages = 0;
    // The sheet adapter is made anew in each run and its cost is included. Every run overwrites
    // the same file, and pages keeps the count from the last one.
    const double seconds = bench::medianSeconds(3, [&] {
        GridSheet sheet(&grid.view);
        pages = tableprint::savePdf(sheet, title, dir.filePath(QStringLiteral("liste.pdf")));
    });
    bench::report("print.trip_list_1k_pdf", seconds, 2, " s");
    bench::info("print.trip_list_1k_pdf pages", pages);
});

bench::Register xlsx("xlsx.trip_list_1m / csv", [] {
    TripListGrid grid(1000000);
    QTemporaryDir dir;
    const QString xlsxPath = dir.filePath(QStringLiteral("seferler.xlsx"));
    const QString csvPath = dir.filePath(QStringLiteral("seferler.csv"));
    // The medians come back in the order of the lambdas: index 0 is the .xlsx, index 1 the CSV.
    // Both build their own GridSheet over the same grid, so that cost falls on each side.
    const std::vector<double> medians = bench::medianSecondsInTurns(
        3, {[&] {
                GridSheet sheet(&grid.view);
                tablexlsx::write(sheet, xlsxPath);
            },
            [&] {
                GridSheet sheet(&grid.view);
                writeCsv(sheet, csvPath);
            }});
    // The figure judged is a ratio without a unit: 6 s for the .xlsx against 2 s for the CSV would
    // give 3, exactly the goal.
    bench::report("xlsx.trip_list_1m / csv", medians[0] / medians[1], 3);
    bench::info("xlsx.trip_list_1m write", medians[0], " s");
    // Megabytes are decimal here, so 50,000,000 bytes show as 50. The size must be read before the
    // temporary directory goes out of scope and removes the file.
    bench::info("xlsx.trip_list_1m file", QFile(xlsxPath).size() / 1e6, " MB");
});

} // namespace
