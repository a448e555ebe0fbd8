// Every workbook written here is read back by freexl, a reader that shares no code with the
// writer; the raw record checks read the container through libgsf's own OLE2 reader.

#include "xlsreader.h"

#include "support/filesizelimit.h"
#include "xls/error.h"
#include "xls/tablewriter.h"
#include "xls/workbook.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <freexl.h>

#include <array>
#include <functional>
#include <map>

using Action = std::function<void(xls::Workbook &)>;
// Registers the function type with QVariant, which lets limitsRefused carry a lambda in a test
// data column and take it out again with QFETCH.
Q_DECLARE_METATYPE(Action)

namespace {

// Letters such as ğ, ş, ı and İ lie outside Latin-1, so text containing this string cannot be
// stored at one byte per character.
const QString Turkish = QStringLiteral("ğüşıİöçĞÜŞÖÇ");

// These builders state the cell type as well as the value. Text is expected as a shared string
// table entry, not as text held in the cell.
ReadCell text(const QString &s) { return {FREEXL_CELL_SST_TEXT, s}; }
ReadCell integer(int n) { return {FREEXL_CELL_INT, QString::number(n)}; }
// Seventeen significant digits tell any two doubles apart. XlsReader::cell formats with the same
// call, so the texts match exactly when the numbers do.
ReadCell real(double d) { return {FREEXL_CELL_DOUBLE, QString::number(d, 'g', 17)}; }
ReadCell date(const char *s) { return {FREEXL_CELL_DATE, s}; }
ReadCell time(const char *s) { return {FREEXL_CELL_TIME, s}; }
ReadCell dateTime(const char *s) { return {FREEXL_CELL_DATETIME, s}; }
ReadCell null() { return {FREEXL_CELL_NULL, {}}; }

// A file that is missing or cannot be opened gives an empty string, which differs from the old
// content that the interrupted save test looks for.
QString fileText(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// QVERIFY returns from this helper only: the failure is recorded, but the calling test function
// carries on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Strings of many lengths, compressed and UTF-16, some longer than a whole record, so that
// every way of meeting a record boundary occurs.
QStringList manyStrings()
{
    QStringList out;
    for (int i = 0; i < 3000; ++i) {
        // 37 and 700 share no factor, so each run of 700 strings takes every length from 1 to 700
        // once: i = 0 gives 1, i = 1 gives 38, i = 19 gives 4.
        const int length = 1 + (i * 37) % 700;
        QString s;
        s.reserve(length);
        for (int k = 0; k < length; ++k)
            s += i % 2 ? Turkish[(i + k) % Turkish.size()] : QChar('a' + (i + k) % 26);
        // The number in front makes each string distinct. Otherwise equal strings would share one
        // table entry, and the table could not be compared with this list one to one.
        out << QString::number(i) + s;
    }
    // Each of the two long strings exceeds the 8,224 bytes of one record: 8,300 at one byte each,
    // and 4,200 at two bytes each, which is 8,400. The short one after them shows that decoding is
    // still in step.
    out << QString(8300, QChar('c')) << QString(4200, QChar(u'ğ')) << "son";
    return out;
}

} // namespace

// Tests write into one temporary folder, each under its own file name, and read the result back.
// Only typed.xls is shared: initTestCase saves it once, and typedCells opens it for each data row.
class TestXls : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_typed;

    // One cell to write and what a reader must find in its place. The position in the list matters
    // too, as it becomes the row number in the sheet.
    struct Typed
    {
        const char *name;
        xls::Cell cell;
        ReadCell expected;
    };

    // Styles are registered with the workbook passed in, so the list is built anew for each
    // workbook. Both callers must get the same order, because the row number is all that links a
    // written cell to its expectation.
    std::vector<Typed> typedCases(xls::Workbook &book)
    {
        const xls::StyleId bold = book.style({.bold = true});
        const xls::StyleId money = book.style({.numberFormat = "#,##0.00", .bold = true});
        // A date in this format is a plain number that only its number format marks as a date, so
        // a style put on a date has to bring a date format along.
        const xls::StyleId boldDate = book.style({.numberFormat = xls::DateFormat, .bold = true});
        // RK is the compact number form with 30 bits for a signed integer. 536870911 is 2^29 - 1
        // and still fits; one more has to come back as a double. 1 March 1900 is the first day
        // after the 29 February 1900 that Excel counts although it never existed. Null, invalid
        // and empty values must all read back as empty cells.
        return {
            {"Turkish text", Turkish, text(Turkish)},
            {"Latin-1 text", QStringLiteral("çöü Ankara"), text(QStringLiteral("çöü Ankara"))},
            {"bold text", xls::Cell("Toplam", bold), text("Toplam")},
            {"integer", 42, integer(42)},
            {"negative integer", -7, integer(-7)},
            {"largest RK integer", 536870911, integer(536870911)},
            {"beyond RK integers", 536870912.0, real(536870912.0)},
            {"hundredths", 12.34, real(12.34)},
            {"tenth", 0.1, real(0.1)},
            {"negative half", -0.5, real(-0.5)},
            {"large", 3e15 + 1, real(3e15 + 1)},
            {"formatted bold number", xls::Cell(1234.5, money), real(1234.5)},
            {"date", QDate(2024, 5, 17), date("2024-05-17")},
            {"bold date", xls::Cell(QDate(2023, 12, 31), boldDate), date("2023-12-31")},
            {"first of March 1900", QDate(1900, 3, 1), date("1900-03-01")},
            {"time", QTime(14, 30), time("14:30:00")},
            {"midnight", QTime(0, 0), time("00:00:00")},
            {"date and time", QDateTime(QDate(2024, 2, 29), QTime(8, 5)),
             dateTime("2024-02-29 08:05:00")},
            {"date from variant", xls::Cell::fromVariant(QVariant(QDate(2020, 1, 2))),
             date("2020-01-02")},
            {"number from variant", xls::Cell::fromVariant(QVariant(qlonglong(77))), integer(77)},
            {"null variant", xls::Cell::fromVariant(QVariant()), null()},
            {"invalid date", QDate(), null()},
            {"empty text", QString(), null()},
            {"styled empty cell", xls::Cell().withStyle(bold), null()},
        };
    }

private slots:
    // Runs once before the tests. Each case goes to column 1, in the row given by its place in the
    // list.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_typed = m_dir.filePath("typed.xls");
        xls::Workbook book;
        xls::Sheet &sheet = book.addSheet(QStringLiteral("Sefer ") + Turkish);
        int row = 0;
        for (const Typed &c : typedCases(book))
            sheet.write(row++, 1, c.cell);
        QVERIFY(book.save(m_typed));
    }

    void typedCells_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<ReadCell>("expected");
        // This workbook is never saved. It only supplies the styles that typedCases needs, while
        // names and expectations are taken from the list.
        xls::Workbook scratch;
        int row = 0;
        for (const Typed &c : typedCases(scratch)) {
            QTest::newRow(c.name) << row << c.expected;
            ++row;
        }
    }

    void typedCells()
    {
        QFETCH(int, row);
        QFETCH(ReadCell, expected);
        XlsReader book(m_typed);
        QVERIFY2(book.isOpen(), qPrintable(QString::number(book.openError())));
        QCOMPARE(book.sheetCount(), 1);
        QCOMPARE(book.sheetName(0), QStringLiteral("Sefer ") + Turkish);
        QCOMPARE(book.cell(0, row, 1), expected);
    }

    // A pivot writes headings, data and totals in whatever order it walks them.
    void cellsInAnyOrder()
    {
        const QString path = m_dir.filePath("pivot.xls");
        xls::Workbook book;
        xls::Sheet &sheet = book.addSheet("Pivot");
        sheet.writeNumber(3, 3, 99);   // grand total first
        sheet.writeText(0, 2, "Şubat");
        sheet.writeText(0, 1, "Ocak");
        sheet.writeText(2, 0, "34 AB 12");
        sheet.writeText(1, 0, "06 CD 34");
        sheet.writeNumber(1, 1, 10);
        sheet.writeNumber(2, 2, 20);
        sheet.writeNumber(1, 1, 11);   // replaces the 10
        sheet.writeText(3, 0, "Toplam");
        QVERIFY(book.save(path));

        XlsReader read(path);
        QVERIFY2(read.isOpen(), qPrintable(QString::number(read.openError())));
        // The size is one past the highest row and column used: the total at (3, 3) gives 4 by 4.
        QCOMPARE(read.dimensions(0), std::make_pair(4u, 4u));
        // Positions that were never written read as null, and (1, 1) must hold the later 11.
        const std::vector<std::vector<ReadCell>> expected = {
            {null(), text("Ocak"), text("Şubat"), null()},
            {text("06 CD 34"), integer(11), null(), null()},
            {text("34 AB 12"), null(), integer(20), null()},
            {text("Toplam"), null(), null(), integer(99)},
        };
        for (unsigned r = 0; r < 4; ++r)
            for (unsigned c = 0; c < 4; ++c)
                QCOMPARE(read.cell(0, r, c), expected[r][c]);
    }

    void continuationSheets_data()
    {
        QTest::addColumn<int>("rows");
        // Rows expected on each sheet, counting the header and, on the last sheet, the footer.
        QTest::addColumn<QList<unsigned>>("sheetRows");
        // header + 65,535 rows fill a sheet; the next sheet starts with the header again
        QTest::newRow("one sheet and its footer") << 65534 << QList<unsigned>{65536};
        // 65,535 rows and the header fill all 65,536 rows, so the footer moves on to a sheet with
        // its own header: two rows.
        QTest::newRow("footer alone on a new sheet") << 65535 << QList<unsigned>{65536, 2};
        // The first sheet takes 65,535 rows. The second holds a header, the remaining two rows and
        // the footer, which makes four.
        QTest::newRow("two rows beyond a sheet") << 65537 << QList<unsigned>{65536, 4};
    }

    void continuationSheets()
    {
        QFETCH(int, rows);
        QFETCH(QList<unsigned>, sheetRows);
        const QString path = m_dir.filePath("table.xls");
        constexpr int Columns = 12; // enough cells for a sheet's records to outgrow memory
        {
            xls::Workbook book;
            QList<xls::Column> columns{{"Sıra", 40}, {"Evrak No", 90}, {"Tarih", 80}};
            for (int c = 3; c < Columns; ++c)
                columns.append({QString("Tonaj %1").arg(c), 60});
            xls::TableWriter table(book, "Seferler", columns);
            // One row buffer serves the whole loop; every cell in it is overwritten before it is
            // added again.
            QList<xls::Cell> row(Columns);
            for (int i = 1; i <= rows; ++i) {
                row[0] = i;
                row[1] = QString("E-%1").arg(i);
                row[2] = QDate(2024, 1, 1).addDays(i % 366);
                for (int c = 3; c < Columns; ++c)
                    row[c] = double(i) * c;
                table.addRow(row);
            }
            // The footer must be in place before the workbook is saved. It may have fewer cells
            // than the table has columns, and it does not count towards rowCount.
            table.finish({"Toplam", double(rows)});
            QCOMPARE(table.rowCount(), qint64(rows));
            QVERIFY(book.save(path));
        }

        XlsReader read(path);
        QVERIFY2(read.isOpen(), qPrintable(QString::number(read.openError())));
        QCOMPARE(read.sheetCount(), sheetRows.size());
        // Runs on from sheet to sheet without a reset, so a row lost or repeated where one sheet
        // ends and the next begins shows up as a wrong number.
        int next = 1;
        for (int s = 0; s < read.sheetCount(); ++s) {
            QCOMPARE(read.sheetName(s), s == 0 ? QString("Seferler") : QString("Seferler (%1)").arg(s + 1));
            QCOMPARE(read.dimensions(s), std::make_pair(sheetRows[s], unsigned(Columns)));
            QCOMPARE(read.cell(s, 0, 0), text("Sıra"));
            QCOMPARE(read.cell(s, 0, 11), text("Tonaj 11"));
            const bool last = s == read.sheetCount() - 1;
            // Index just past the last data row. Only the last sheet gives up a row to the footer;
            // if the footer stands alone, this is 1 and the loop below does not run.
            const unsigned dataEnd = sheetRows[s] - (last ? 1 : 0);
            for (unsigned r = 1; r < dataEnd; ++r, ++next) {
                if (read.cell(s, r, 0) != integer(next))
                    QFAIL(qPrintable(QString("sheet %1 row %2 holds %3, expected %4")
                                         .arg(s).arg(r).arg(read.cell(s, r, 0).text).arg(next)));
            }
            if (dataEnd > 1) {
                // The loop has already stepped past the sheet's last row. With 65,537 rows, next
                // is 65536 after the first sheet, so the row checked is 65535.
                const int i = next - 1;
                QCOMPARE(read.cell(s, dataEnd - 1, 1), text(QString("E-%1").arg(i)));
                QCOMPARE(read.cell(s, dataEnd - 1, 2).text,
                         QDate(2024, 1, 1).addDays(i % 366).toString(Qt::ISODate));
                // The value was written as a double, but a whole number that fits the compact form
                // is read back as an integer.
                QCOMPARE(read.cell(s, dataEnd - 1, 11), integer(i * 11));
            }
        }
        // Together with the check on each row, this proves that every row was found exactly once.
        QCOMPARE(next, rows + 1);
        const int s = read.sheetCount() - 1;
        QCOMPARE(read.cell(s, sheetRows.last() - 1, 0), text("Toplam"));
        QCOMPARE(read.cell(s, sheetRows.last() - 1, 1), integer(rows));
    }

    // The shared string table outgrows one record many times over; strings cross record
    // boundaries compressed and as UTF-16.
    void sharedStringsOverManyRecords()
    {
        const QString path = m_dir.filePath("strings.xls");
        const QStringList strings = manyStrings();
        {
            xls::Workbook book;
            xls::Sheet &sheet = book.addSheet("Metin");
            for (int i = 0; i < strings.size(); ++i)
                sheet.writeText(i, 0, strings[i]);
            // The second column repeats the same strings in reverse. The table must still hold
            // each one once, in the order of first use, for the comparison with the list below to
            // succeed.
            for (int i = 0; i < strings.size(); ++i)
                sheet.writeText(i, 1, strings[strings.size() - 1 - i]); // shared again
            QVERIFY(book.save(path));
        }

        const QByteArray stream = workbookStream(path);
        QVERIFY(!stream.isEmpty());
        QCOMPARE(sharedStrings(stream), strings);

        XlsReader read(path);
        QVERIFY2(read.isOpen(), qPrintable(QString::number(read.openError())));
        for (int i = 0; i < strings.size(); ++i) {
            const QString &back = strings[strings.size() - 1 - i];
            if (read.cell(0, i, 0) != text(strings[i]) || read.cell(0, i, 1) != text(back))
                QFAIL(qPrintable(QString("string %1 of length %2 came back wrong").arg(i).arg(strings[i].size())));
        }

        // The index of every n-th string must point at that string's start inside an SST or
        // CONTINUE record, or Excel looks strings up in the wrong place.
        int continues = 0;
        for (const RawRecord &r : records(stream)) {
            // 8,224 bytes is the most that one record of this format may hold after its header.
            QVERIFY2(r.data.size() <= 8224, qPrintable(QString::number(r.type, 16)));
            continues += r.type == 0x003C;
            if (r.type != 0x00FF)
                continue;
            // The index record starts with the number of strings per entry. Entries of 8 bytes
            // follow, and a last, partly filled group needs one too, hence the rounding up: 3,003
            // strings in groups of 8 would take 376.
            const int perBucket = qFromLittleEndian<quint16>(r.data.constData());
            QCOMPARE((r.data.size() - 2) / 8, (strings.size() + perBucket - 1) / perBucket);
            for (int b = 0; 2 + 8 * b < r.data.size(); ++b) {
                const char *e = r.data.constData() + 2 + 8 * b;
                const quint32 at = qFromLittleEndian<quint32>(e);
                const quint16 inRecord = qFromLittleEndian<quint16>(e + 4);
                // An entry gives the string's position in the whole stream and its distance from
                // the start of its record, header included. Subtracting one from the other lands
                // on the record's type field.
                const quint16 recordType = qFromLittleEndian<quint16>(stream.constData() + at - inRecord);
                QVERIFY(recordType == 0x00FC || recordType == 0x003C);
                const QString &expected = strings[b * perBucket];
                QCOMPARE(qFromLittleEndian<quint16>(stream.constData() + at), quint16(expected.size()));
                // A string starts with a two-byte length and a flags byte, whose lowest bit means
                // two bytes per character. The first character is therefore at offset 3 in either
                // form.
                const bool wide = stream[at + 2] & 1;
                const QString start = wide ? QString::fromUtf16(reinterpret_cast<const char16_t *>(stream.constData() + at + 3), 1)
                                           : QString(QLatin1Char(stream[at + 3]));
                QCOMPARE(start, expected.left(1));
            }
        }
        // Makes sure that the strings really spread over many records, as otherwise few boundaries
        // would have been tested.
        QVERIFY(continues > 100);
    }

    // Widths arrive in the grid's pixels; Excel's own default column is 64 pixels, stored as
    // 2,340 units of 1/256 character.
    void columnWidthsInCharacterUnits()
    {
        const QString path = m_dir.filePath("widths.xls");
        xls::Workbook book;
        xls::TableWriter table(book, "Genişlik", {{"A", 64}, {"B", 128}, {"C", 64}});
        // No rows are added; the header alone is enough for the column widths to be written.
        table.finish();
        QVERIFY(book.save(path));
        // One record describes a range of columns by its first, its last and their common width,
        // so the width is spread over each column in the range.
        std::map<int, int> widths;
        for (const RawRecord &r : records(workbookStream(path)))
            if (r.type == 0x007D)
                for (int c = qFromLittleEndian<quint16>(r.data.constData());
                     c <= qFromLittleEndian<quint16>(r.data.constData() + 2); ++c)
                    widths[c] = qFromLittleEndian<quint16>(r.data.constData() + 4);
        QCOMPARE(widths.size(), size_t(3));
        // The tolerance allows for rounding: 64 pixels should give about 2,340 units, and 128
        // pixels about 4,680.
        QVERIFY(qAbs(widths[0] - 2340) <= 2);
        QVERIFY(qAbs(widths[1] - 2 * 2340) <= 4);
        QCOMPARE(widths[2], widths[0]);
    }

    // A pivot's headings: merged ranges (more than one record holds), centred and right-aligned
    // cells, rows and columns kept in view; the values stay readable to freexl.
    void mergedAlignedAndFrozen()
    {
        const QString path = m_dir.filePath("merged.xls");
        xls::Workbook book;
        xls::Sheet &sheet = book.addSheet("Özet");
        const xls::StyleId centred = book.style({.bold = true, .align = xls::HAlign::Center});
        const xls::StyleId right = book.style({.numberFormat = "#,##0", .align = xls::HAlign::Right});
        const xls::StyleId top = book.style({.valign = xls::VAlign::Top});
        sheet.writeText(3, 0, "Ahmet", top);
        sheet.writeText(0, 2, "Kum", centred);
        sheet.writeNumber(1, 2, 1234, right);
        sheet.mergeCells(0, 2, 0, 4);
        sheet.mergeCells(5, 0, 3, 0); // given bottom-up
        // A range of one cell must leave no entry behind, which the count of ranges below relies
        // on.
        sheet.mergeCells(7, 7, 7, 7); // one cell: nothing to merge
        // At 8 bytes a range, a record of 8,224 bytes has room for at most 1,027, so these 1,100
        // force a second one.
        for (int i = 0; i < 1100; ++i)
            sheet.mergeCells(10 + i, 0, 10 + i, 1);
        sheet.freezePanes(2, 1);
        QVERIFY(book.save(path));

        XlsReader reader(path);
        QVERIFY(reader.isOpen());
        QCOMPARE(reader.cell(0, 0, 2), text("Kum"));
        QCOMPARE(reader.cell(0, 1, 2), integer(1234));

        QList<std::array<int, 4>> ranges;
        QList<quint8> alignments;
        int panes = 0;
        for (const RawRecord &r : records(workbookStream(path))) {
            // Reads a 16-bit field at a byte offset in the current record's data.
            const auto at = [&](int offset) { return int(qFromLittleEndian<quint16>(r.data.constData() + offset)); };
            if (r.type == 0x00E5) {
                // The record holds a count and then 8 bytes per range: first row, last row, first
                // column, last column. mergeCells takes them in another order, row and column of
                // one corner and then of the other.
                QCOMPARE(r.data.size(), 2 + 8 * at(0));
                for (int i = 0; i < at(0); ++i)
                    ranges.append({at(2 + 8 * i), at(4 + 8 * i), at(6 + 8 * i), at(8 + 8 * i)});
            } else if (r.type == 0x00E0) {
                // Byte 6 of a cell format holds the horizontal alignment in its low three bits and
                // the vertical one from bit 4 up.
                alignments << quint8(r.data[6]);
            } else if (r.type == 0x0041) {
                ++panes;
                QCOMPARE(at(0), 1); // columns
                QCOMPARE(at(2), 2); // rows
                QCOMPARE(int(quint8(r.data[8])), 0); // the lower right pane scrolls
            }
        }
        QCOMPARE(panes, 1);
        // Two heading ranges and the 1,100 from the loop; the single cell is left out.
        QCOMPARE(ranges.size(), 1102);
        QCOMPARE(ranges[0], (std::array<int, 4>{0, 0, 2, 4}));
        // The rows given as 5 to 3 are stored in ascending order.
        QCOMPARE(ranges[1], (std::array<int, 4>{3, 5, 0, 0}));
        QCOMPARE(ranges.last(), (std::array<int, 4>{1109, 1109, 0, 1}));
        // Bottom aligned but where asked for the top; the cell styles add centre (2) and right (3).
        QVERIFY(alignments.contains(quint8(0x22)));
        // 0x23 is bottom (2) in the upper digit and right (3) in the lower one.
        QVERIFY(alignments.contains(quint8(0x23)));
        // 0x00 is top with no horizontal alignment set, the style of the "Ahmet" cell.
        QVERIFY(alignments.contains(quint8(0x00)));
        QCOMPARE(reader.cell(0, 3, 0), text("Ahmet"));
    }

    // Most actions go just past a limit, and the second column is the text that the error message
    // must contain. Thousands are separated by a dot there, as is usual in Turkish.
    void limitsRefused_data()
    {
        QTest::addColumn<Action>("action");
        QTest::addColumn<QString>("limit");
        QTest::newRow("text longer than a cell holds") << Action([](xls::Workbook &b) {
            b.addSheet("A").writeText(0, 0, QString(32768, 'a'));
        }) << "32.767";
        QTest::newRow("long text in a table row") << Action([](xls::Workbook &b) {
            xls::TableWriter t(b, "A", {{"Not"}});
            t.addRow({QString(40000, QChar(u'ğ'))});
        }) << "32.767";
        QTest::newRow("257 table columns") << Action([](xls::Workbook &b) {
            xls::TableWriter(b, "A", QList<xls::Column>(257, {"Sütun"}));
        }) << "256";
        // Indexes start at 0, so column 256 is the 257th; likewise row 65536 below is the
        // 65,537th.
        QTest::newRow("column 257 of a sheet") << Action([](xls::Workbook &b) {
            b.addSheet("A").writeNumber(0, 256, 1);
        }) << "256";
        QTest::newRow("row 65,537 of a sheet") << Action([](xls::Workbook &b) {
            b.addSheet("A").writeDate(65536, 0, QDate(2024, 1, 1));
        }) << "65.536";
        QTest::newRow("more cells than table columns") << Action([](xls::Workbook &b) {
            xls::TableWriter t(b, "A", {{"Bir"}, {"İki"}});
            t.addRow({1, 2, 3});
        }) << "2 sütun";
    }

    void limitsRefused()
    {
        QFETCH(Action, action);
        QFETCH(QString, limit);
        xls::Workbook book;
        // Only xls::Error counts as a refusal. Any other exception leaves the test function and
        // fails the test.
        try {
            action(book);
            QFAIL("the limit was not enforced");
        } catch (const xls::Error &e) {
            QVERIFY2(e.message().contains(limit), qPrintable(e.message()));
        }
        // What was refused is not half in the workbook: it still saves and reads.
        const QString path = m_dir.filePath("after-refusal.xls");
        QVERIFY(book.save(path));
        XlsReader read(path);
        QVERIFY2(read.isOpen(), qPrintable(QString::number(read.openError())));
        QCOMPARE(read.cell(0, 0, 0).text.size() <= 32767, true);
    }

    void acceptsLimitsExactly()
    {
        const QString path = m_dir.filePath("limits.xls");
        xls::Workbook book;
        xls::Sheet &sheet = book.addSheet("Sınır");
        // 255 and 65535 are the last valid column and row. The two cells lie in opposite corners,
        // which stretches the sheet to its full size.
        sheet.writeText(0, 255, "son sütun");
        sheet.writeNumber(65535, 0, 1);
        QVERIFY(book.save(path));
        XlsReader read(path);
        QVERIFY2(read.isOpen(), qPrintable(QString::number(read.openError())));
        QCOMPARE(read.dimensions(0), std::make_pair(65536u, 256u));
        QCOMPARE(read.cell(0, 0, 255), text("son sütun"));
        QCOMPARE(read.cell(0, 65535, 0), integer(1));

        // freexl 1.0.6 misreads (or refuses, at random) strings that run through more than
        // two records; the longest texts are decoded from the records themselves.
        const QString longest = m_dir.filePath("longest.xls");
        // At two bytes a character, the first text takes 65,534 bytes and spreads over about eight
        // records; the second, at one byte each, needs about four.
        const QStringList texts{QString(32767, QChar(u'ı')), QString(32767, QChar('i'))};
        xls::Workbook longBook;
        longBook.addSheet("Uzun").writeText(0, 0, texts[0]);
        longBook.sheet(0).writeText(1, 0, texts[1]);
        QVERIFY(longBook.save(longest));
        QCOMPARE(sharedStrings(workbookStream(longest)), texts);
    }

    void targetCannotBeCreated_data()
    {
        QTest::addColumn<QString>("target");
        // Creates what the second and third targets run into: a plain file where a folder is
        // needed, and a folder with the name of the target itself.
        writeFile(m_dir.filePath("plain-file"), "x");
        QDir(m_dir.path()).mkdir("a-folder");
        QTest::newRow("missing folder") << m_dir.filePath("yok/rapor.xls");
        QTest::newRow("folder is a file") << m_dir.filePath("plain-file/rapor.xls");
        QTest::newRow("target is a folder") << m_dir.filePath("a-folder");
    }

    void targetCannotBeCreated()
    {
        QFETCH(QString, target);
        xls::Workbook book;
        book.addSheet("A").writeText(0, 0, "x");
        // An uncreatable target is reported by an exception with a fixed message, unlike a
        // cancelled save, which returns false.
        try {
            book.save(target);
            QFAIL("saved to a target that cannot be created");
        } catch (const xls::Error &e) {
            QCOMPARE(e.message(), QStringLiteral("Export edilecek dosya oluşturulamıyor"));
        }
    }

    void interruptedSaveKeepsOldFile_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("cancelled at once") << "cancel-first";
        QTest::newRow("cancelled midway") << "cancel-later";
        QTest::newRow("progress hook throws") << "throw";
        QTest::newRow("disk full") << "file-size-limit";
    }

    void interruptedSaveKeepsOldFile()
    {
        QFETCH(QString, how);
        // Has its own folder, because the test lists everything in it afterwards.
        QTemporaryDir dir;
        const QString target = dir.filePath("rapor.xls");
        writeFile(target, "eski rapor");

        xls::Workbook book;
        xls::Sheet &sheet = book.addSheet("Seferler");
        // The workbook must be large enough to pass the file size limit and to bring at least
        // three progress calls; otherwise the save would finish undisturbed.
        for (int r = 0; r < 60000; ++r) {
            sheet.writeText(r, 0, QString("Sefer %1 ").arg(r) + Turkish);
            sheet.writeNumber(r, 1, r * 0.37);
            sheet.writeDate(r, 2, QDate(2024, 1, 1).addDays(r % 300));
        }

        int calls = 0;
        // Returning true lets the save go on and false cancels it. The exception comes at the
        // second call and the late cancel at the third, when the save is already under way.
        auto progress = [&](qint64, qint64) {
            ++calls;
            if (how == "throw" && calls == 2)
                throw std::runtime_error("stop");
            return !(how == "cancel-first" || (how == "cancel-later" && calls == 3));
        };

        if (how == "file-size-limit") {
            // A real write failure: the kernel refuses to grow any file past 256 KiB.
            QString message;
            {
                // The limit lasts as long as this object. The inner scope ends it before the
                // message is compared and the workbook is saved again.
                testsupport::FileSizeLimit full(256 * 1024);
                QVERIFY(full.isSet());
                try {
                    book.save(target);
                } catch (const xls::Error &e) {
                    message = e.message();
                }
            }
            QCOMPARE(message, QStringLiteral("XLS dosyayı kaydederken hata"));
        } else if (how == "throw") {
            // The hook's own exception must come through save unchanged, not turned into an
            // xls::Error.
            QVERIFY_THROWS_EXCEPTION(std::runtime_error, book.save(target, progress));
        } else {
            QCOMPARE(book.save(target, progress), false);
        }

        QCOMPARE(fileText(target), QString("eski rapor"));
        // Hidden and system files are listed too, so a temporary file left behind by the broken
        // save would be found.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
                 QStringList{"rapor.xls"});

        // The same workbook still saves once nothing stands in the way.
        QVERIFY(book.save(target));
        XlsReader read(target);
        QVERIFY2(read.isOpen(), qPrintable(QString::number(read.openError())));
        QCOMPARE(read.cell(0, 59999, 0), text("Sefer 59999 " + Turkish));
    }

    void progressReachesTotal()
    {
        const QString path = m_dir.filePath("progress.xls");
        xls::Workbook book;
        xls::Sheet &sheet = book.addSheet("A");
        // Adding thirds gives many values that do not fit the compact number form, which makes the
        // stream larger.
        for (int r = 0; r < 50000; ++r)
            for (int c = 0; c < 4; ++c)
                sheet.writeNumber(r, c, r + c / 3.0);
        QList<qint64> done;
        qint64 total = -1;
        QVERIFY(book.save(path, [&](qint64 d, qint64 t) {
            done << d;
            total = t;
            return true;
        }));
        // More than two calls means that progress was also reported between start and end.
        QVERIFY(done.size() > 2);
        QCOMPARE(done.first(), 0);
        QVERIFY(std::is_sorted(done.begin(), done.end()));
        QCOMPARE(done.last(), total);
        // The total counts the bytes of the workbook stream, not the size of the file with the
        // container around it.
        QCOMPARE(qint64(workbookStream(path).size()), total);
    }
};

QTEST_GUILESS_MAIN(TestXls)
#include "tst_xls.moc"
