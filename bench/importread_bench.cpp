// Reading a plant's ticket export: 100,000 trip-like rows of CSV and of .xlsx read row by row,
// in seconds, and the peak memory the reading adds (the file must not be held whole).

#include "bench.h"

#include "import/tablereader.h"
#include "xls/xlsxwriter.h"

#include <QDate>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QTextStream>

#include <malloc.h>

#include <cstdio>
#include <string>

namespace {

// Generates a ticket table as CSV and as .xlsx, then reads each through the same reader interface
// for speed and for memory. The two measurements are separate passes, so sampling the heap does
// not slow the timed one. The rows are computed from their index, without any randomness, so every
// run reads the same content. The number of cells read is compared with the number written, which
// shows up a reader that stops early.
constexpr int kRows = 100000;

// Names with letters outside ASCII, so the reader has to decode multi-byte text. Lists of five and
// six repeat as a pair only after 30 rows.
const QStringList kDrivers{"Ahmet Yılmaz", "Ayşe Öztürk", "Mehmet Çelik", "İsmail Güneş", "Gülşen Kılıç"};
const QStringList kDistricts{"Kadıköy", "Üsküdar", "Çankaya", "Şişli", "Ilgaz", "İzmit"};
const QStringList kHeader{"Tarih", "Saat", "Evrak No", "Plaka", "Şoför", "Semt", "Mahalle", "Cadde",
                          "Sokak", "Cinsi", "Tonaj", "Miktar", "Prim", "Plent", "Gece/Gündüz"};

// The street is quoted because it contains a comma. The tonnage is put together from two integers
// with a decimal comma: for i = 123 it is 8 + 12, then 3, giving "20,3". This works because 170 is
// a multiple of 10, so i % 10 is also the last digit of i % 170.
void writeCsv(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    QTextStream out(&file);
    out << kHeader.join(u';') << '\n';
    for (int i = 0; i < kRows; ++i)
        out << QDate(2024, 1, 1).addDays(i % 700).toString(u"dd.MM.yyyy") << ';'
            << QTime(6, 0).addSecs((i * 97) % 57600).toString(u"HH:mm") << ";EV-" << 100000 + i << ";34 ABC "
            << i % 100 << ';' << kDrivers[i % kDrivers.size()] << ';' << kDistricts[i % kDistricts.size()]
            << ";Mahalle " << i % 120 << ";\"Cadde " << i % 300 << ", No: 5\";Sokak " << i % 2000
            << ";Beton C30;" << 8 + (i % 170) / 10 << ',' << i % 10 << ';' << 1 + i % 9 << ';' << (i % 1000) * 2
            << ",75;Plent 1;" << (i % 4 ? "Gündüz" : "Gece") << '\n';
}

void writeXlsx(const QString &path)
{
    xlsx::Writer book(path);
    const xlsx::FormatId date = book.format({.numberFormat = "dd.mm.yyyy"});
    const xlsx::FormatId time = book.format({.numberFormat = "hh:mm"});
    book.startSheet("Seferler");
    book.startRow();
    for (int c = 0; c < kHeader.size(); ++c)
        book.text(c, kHeader[c]);
    book.endRow();
    // Spreadsheet dates are numbers of days counted from 30 December 1899, so 1 January 2024 is
    // 45292; the cell format turns the number into a date.
    const double day0 = QDate(1899, 12, 30).daysTo(QDate(2024, 1, 1));
    for (int i = 0; i < kRows; ++i) {
        book.startRow();
        book.number(0, day0 + i % 700, date);
        // A time is a fraction of a day. The integer division by 60 and the multiplication cut it
        // to whole minutes, as the CSV shows it: row 1 is 21,697 s, cut to 21,660, which is 06:01
        // or about 0.2507.
        book.number(1, ((6 * 3600 + (i * 97) % 57600) / 60 * 60) / 86400.0, time);
        book.text(2, QStringLiteral("EV-%1").arg(100000 + i));
        book.text(3, QStringLiteral("34 ABC %1").arg(i % 100));
        book.text(4, kDrivers[i % kDrivers.size()]);
        book.text(5, kDistricts[i % kDistricts.size()]);
        book.text(6, QStringLiteral("Mahalle %1").arg(i % 120));
        book.text(7, QStringLiteral("Cadde %1, No: 5").arg(i % 300));
        book.text(8, QStringLiteral("Sokak %1").arg(i % 2000));
        book.text(9, u"Beton C30");
        // Dividing by 10.0 keeps the tenths, so row 123 holds 20.3 as in the CSV.
        book.number(10, 8 + (i % 170) / 10.0);
        book.number(11, 1 + i % 9);
        book.number(12, (i % 1000) * 2.75);
        book.text(13, u"Plent 1");
        book.text(14, i % 4 ? u"Gündüz" : u"Gece");
        book.endRow();
    }
    book.close();
}

// Bytes the heap hands out now, small blocks and mapped ones alike.
qint64 heapInUse()
{
    // glibc counts blocks it has mapped separately apart from those in its arenas, so both are
    // added; a large buffer would otherwise go unseen.
    const struct mallinfo2 m = mallinfo2();
    return qint64(m.uordblks + m.hblkhd);
}

// Reads every row; *peak (when given) gets the most heap the reading held at once beyond what
// was in use before it, sampled every 256 rows.
qint64 readAll(const QString &path, import::FileKind kind, qint64 *peak = nullptr)
{
    // The heap is looked at only when a peak is wanted, so the timed passes do not pay for it.
    const qint64 start = peak ? heapInUse() : 0;
    QString error;
    auto reader = import::openTable(path, kind, nullptr, &error);
    if (!reader) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return -1;
    }
    import::Row row;
    qint64 cells = 0;
    qint64 rows = 0;
    while (reader->next(&row)) {
        cells += row.size();
        // rows advances only when peak is given, because of the short-circuit. The largest sample
        // is kept, so the caller must set *peak to 0 first.
        if (peak && ++rows % 256 == 0)
            *peak = qMax(*peak, heapInUse() - start);
    }
    // An error in the middle of the file also ends the loop. It is printed, and the cells read so
    // far are returned, so the caller's count no longer matches.
    if (!reader->error().isEmpty())
        std::fprintf(stderr, "%s\n", qPrintable(reader->error()));
    return cells;
}

void figure(const char *name, const QString &path, import::FileKind kind, double goalSeconds)
{
    qint64 cells = 0;
    const double seconds = bench::medianSeconds(3, [&] { cells = readAll(path, kind); });
    // The heading row counts too: 100,001 rows of 15 cells make 1,500,015. A mismatch, including
    // the -1 of a file that did not open, is only printed; the figures are still reported.
    if (cells != qint64(kRows + 1) * kHeader.size())
        std::fprintf(stderr, "%s: %lld cells read\n", name, qlonglong(cells));
    bench::report(std::string("import.read_") + name + " 100k rows, seconds", seconds, goalSeconds, " s");
    qint64 peak = 0;
    readAll(path, kind, &peak);
    // The limit is a fixed 4 MB, not a share of the file, since a reader that goes row by row
    // should not need more for a longer file.
    bench::report(std::string("import.read_") + name + " 100k rows, peak heap held while reading", peak / 1048576.0, 4,
                  " MB");
}

bench::Register r("import.read", [] {
    QTemporaryDir dir;
    const QString csv = dir.filePath("seferler.csv");
    const QString xlsx = dir.filePath("seferler.xlsx");
    writeCsv(csv);
    writeXlsx(xlsx);
    // The sizes are printed as the measure against which to read the peak figures.
    bench::info("import.read_csv file size", QFile(csv).size() / 1048576.0, " MB");
    bench::info("import.read_xlsx file size", QFile(xlsx).size() / 1048576.0, " MB");
    figure("csv", csv, import::FileKind::Csv, 1);
    figure("xlsx", xlsx, import::FileKind::Xlsx, 2);
});

} // namespace
