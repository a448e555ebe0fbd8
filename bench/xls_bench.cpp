// .xls export against the cheapest possible export of the same cells: CSV through a plain
// buffered stream. Both get the same trip-like rows, already in memory.

#include "bench.h"

#include "xls/tablewriter.h"
#include "xls/workbook.h"

#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QStringList>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTime>

#include <vector>

namespace {

// One row of the benchmark, kept in native types so that formatting dates, times and numbers falls
// inside both timings. makeTrips fills it by position, so a member moved here must move in its
// initializer too: swapping two of the strings would still compile.
struct Trip
{
    QDate date;
    QTime time;
    QString document, plate, driver, district, neighbourhood, avenue, street, kind, plant, shift;
    double tonnage;
    int quantity;
    double premium;
};

// Every value is computed from the row index, so runs are repeatable. For i = 1000 the date is 300
// days after 1 January 2024, the time is 06:00 plus 97000 % 57600 = 39400 seconds, which is
// 16:56:40, the document is EV-101000 and the tonnage is 8 + 150 / 10 = 23.
std::vector<Trip> makeTrips(int count)
{
    const QStringList plates{"34 ABC 12", "06 ŞĞÜ 34", "35 KL 901", "16 M 4411", "41 ZT 07"};
    const QStringList drivers{"Ahmet Yılmaz", "Ayşe Öztürk", "Mehmet Çelik", "İsmail Güneş",
                              "Gülşen Kılıç", "Ömer Şahin"};
    const QStringList districts{"Kadıköy", "Üsküdar", "Çankaya", "Şişli", "Ilgaz", "İzmit"};
    const QStringList kinds{"Beton C25", "Beton C30", "Şap", "Grobeton"};
    const QStringList plants{"Plent 1", "Plent 2", "Gebze Plenti"};
    std::vector<Trip> trips;
    trips.reserve(count);
    for (int i = 0; i < count; ++i) {
        trips.push_back({QDate(2024, 1, 1).addDays(i % 700),
                         QTime(6, 0).addSecs((i * 97) % 57600),
                         QStringLiteral("EV-%1").arg(100000 + i),
                         plates[i % plates.size()],
                         drivers[(i / 3) % drivers.size()],
                         districts[i % districts.size()],
                         QStringLiteral("Mahalle %1").arg(i % 120),
                         QStringLiteral("Cadde %1").arg(i % 300),
                         QStringLiteral("Sokak %1").arg(i % 2000),
                         kinds[i % kinds.size()],
                         plants[i % plants.size()],
                         i % 4 ? QStringLiteral("Gündüz") : QStringLiteral("Gece"),
                         8 + (i % 170) / 10.0,
                         1 + i % 9,
                         (i % 1000) * 1.75});
    }
    return trips;
}

void writeXls(const std::vector<Trip> &trips, const QString &path)
{
    xls::Workbook book;
    const QList<xls::Column> columns{
        {"Tarih", 80},  {"Saat", 50},   {"Evrak No", 90}, {"Plaka", 90},  {"Şoför", 120},
        {"Semt", 90},   {"Mahalle", 90}, {"Cadde", 90},    {"Sokak", 90},  {"Cinsi", 90},
        {"Tonaj", 60},  {"Miktar", 50}, {"Prim", 70},     {"Plent", 90},  {"Gece/Gündüz", 80}};
    xls::TableWriter table(book, "Seferler", columns);
    // One row buffer serves the whole loop. That works because the loop assigns all fifteen cells;
    // a cell skipped there would keep the previous trip's value.
    QList<xls::Cell> row(columns.size());
    double tonnage = 0;
    for (const Trip &t : trips) {
        row[0] = t.date;
        row[1] = t.time;
        row[2] = t.document;
        row[3] = t.plate;
        row[4] = t.driver;
        row[5] = t.district;
        row[6] = t.neighbourhood;
        row[7] = t.avenue;
        row[8] = t.street;
        row[9] = t.kind;
        row[10] = t.tonnage;
        row[11] = t.quantity;
        row[12] = t.premium;
        row[13] = t.plant;
        row[14] = t.shift;
        table.addRow(row);
        tonnage += t.tonnage;
    }
    // The label sits in cell 0 and nine empty cells follow, which puts the sum at index 10, under
    // Tonaj. A column inserted before Tonaj needs one more empty cell here.
    table.finish({"Toplam", {}, {}, {}, {}, {}, {}, {}, {}, {}, tonnage});
    book.save(path);
}

void writeCsv(const std::vector<Trip> &trips, const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    // Declared after the file, so it is destroyed first and flushes its buffer while the file is
    // still open.
    QTextStream out(&file);
    // Numbers get a decimal point whatever the machine's locale. The default six significant
    // digits are just enough for the largest premium, 999 * 1.75 = 1748.25.
    const QLocale c = QLocale::c();
    out << "Tarih;Saat;Evrak No;Plaka;Şoför;Semt;Mahalle;Cadde;Sokak;Cinsi;Tonaj;Miktar;Prim;"
           "Plent;Gece/Gündüz\n";
    for (const Trip &t : trips) {
        out << t.date.toString(QStringLiteral("dd.MM.yyyy")) << ';'
            << t.time.toString(QStringLiteral("HH:mm")) << ';' << t.document << ';' << t.plate << ';'
            << t.driver << ';' << t.district << ';' << t.neighbourhood << ';' << t.avenue << ';'
            << t.street << ';' << t.kind << ';' << c.toString(t.tonnage) << ';' << t.quantity << ';'
            << c.toString(t.premium) << ';' << t.plant << ';' << t.shift << '\n';
    }
}

static bench::Register r("xls write / csv write, 65535x15", [] {
    constexpr int Rows = 65535;
    // Built once, outside the timed lambdas, so that making the rows counts towards neither
    // writer.
    const std::vector<Trip> trips = makeTrips(Rows);
    QTemporaryDir dir;
    const QString xlsPath = dir.filePath("seferler.xls");
    const QString csvPath = dir.filePath("seferler.csv");
    const double xls = bench::medianSeconds(3, [&] { writeXls(trips, xlsPath); });
    const double csv = bench::medianSeconds(3, [&] { writeCsv(trips, csvPath); });
    bench::report("xls write / csv write, 65535x15", xls / csv, 2);
    bench::info("xls write, rows per second", Rows / xls, " rows/s");
});

} // namespace
