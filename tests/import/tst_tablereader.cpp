// The ticket-file readers: small files made here, read back row by row, cell by cell, and
// hostile files that must end in a message, not a crash or a machine out of memory.

#include <QDate>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include "import/tablereader.h"
#include "import/xlsxreader.h"
#include "import/zipmaker.h"
#include "xls/sheet.h"
#include "xls/workbook.h"
#include "xls/xlsxwriter.h"

using import::CsvOptions;
using import::FileKind;
using import::Row;
using import::TextEncoding;

// A row as the tests spell it: its row number, then each cell, texts as they are, empty cells
// as "", others tagged with their type.
using Rows = QList<QStringList>;

// Test data columns hold their values through Qt's meta-type system, where this makes FileKind
// known.
Q_DECLARE_METATYPE(import::FileKind)

namespace {

// Turns a cell into text whose prefix gives its type, so that comparing strings also compares
// types: the number 2 shows as "n:2" and the text 2 as "2". An invalid cell and an empty text both
// show as "", so this cannot tell them apart.
QString show(const QVariant &cell)
{
    switch (cell.typeId()) {
    case QMetaType::UnknownType: return {};
    case QMetaType::QString: return cell.toString();
    // Fifteen significant digits hide the last-bit noise of a double, so 12.5 shows as "n:12.5".
    case QMetaType::Double: return QStringLiteral("n:") + QString::number(cell.toDouble(), 'g', 15);
    case QMetaType::QDate: return QStringLiteral("d:") + cell.toDate().toString(Qt::ISODate);
    case QMetaType::QTime: return QStringLiteral("t:") + cell.toTime().toString(QStringLiteral("HH:mm:ss"));
    case QMetaType::QDateTime:
        return QStringLiteral("dt:") + cell.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // A type the readers should not give shows up with its name and so fails the comparison with a
    // readable value.
    default: return QStringLiteral("?%1:%2").arg(cell.typeName(), cell.toString());
    }
}

// The outcome of one file. An error with opened false is a refusal by openTable; with opened true
// it arose while reading, and rows holds what came before it.
struct Read
{
    Rows rows;
    QString error;
    bool opened = false;
};

// Opens the file and drains the reader into comparable text. A null csv leaves the choice of
// delimiter and encoding to detection.
Read readAll(const QString &path, FileKind kind, const CsvOptions *csv = nullptr)
{
    Read out;
    QString error;
    auto reader = import::openTable(path, kind, csv, &error);
    if (!reader) {
        out.error = error;
        return out;
    }
    out.opened = true;
    Row row;
    while (reader->next(&row)) {
        // The row number leads, so a reader that skips blank rows but loses count fails the
        // comparison even when the cells are right.
        QStringList shown{QString::number(reader->rowNumber())};
        for (const QVariant &cell : row)
            shown << show(cell);
        out.rows << shown;
    }
    // next() returns false both at the end and on a fault; only error() tells which, so it is read
    // after the loop.
    out.error = reader->error();
    return out;
}

const char *const kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const char *const kRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// Wraps row elements in a worksheet. The rows go in unescaped and unchecked, which lets the
// hostile cases pass broken XML through here.
QByteArray sheetXml(const QByteArray &rows)
{
    return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet xmlns=\"") + kMain
           + "\"><sheetData>" + rows + "</sheetData></worksheet>";
}

// The parts of a workbook with one sheet; empty strings or styles leave those parts out.
QList<Member> workbook(const QByteArray &sheet, const QByteArray &strings = {}, const QByteArray &styles = {},
                       const QByteArray &workbookPr = {})
{
    // Ends in a slash, ready for the name of a part type to be appended.
    const QByteArray relType = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    QByteArray rels = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                      "<Relationship Id=\"rId1\" Type=\"" + relType + "worksheet\" Target=\"worksheets/sheet1.xml\"/>";
    // The relationship and the part itself depend on the same test, here and further down, so the
    // workbook never points at a table that was left out.
    if (!strings.isEmpty())
        rels += "<Relationship Id=\"rId2\" Type=\"" + relType + "sharedStrings\" Target=\"sharedStrings.xml\"/>";
    // This target is absolute while the others are relative to xl/, so both ways of writing a path
    // are exercised.
    if (!styles.isEmpty())
        rels += "<Relationship Id=\"rId3\" Type=\"" + relType + "styles\" Target=\"/xl/styles.xml\"/>";
    rels += "</Relationships>";
    // The workbook lists a second sheet whose rId9 has no entry in the relationships. Reading
    // still has to work, since the cases expect rows from the first sheet alone.
    QList<Member> parts{
        {"_rels/.rels", "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                        "<Relationship Id=\"rId1\" Type=\"" + relType + "officeDocument\" Target=\"xl/workbook.xml\"/>"
                        "</Relationships>"},
        {"xl/workbook.xml", QByteArray("<workbook xmlns=\"") + kMain + "\" xmlns:r=\"" + kRel + "\">" + workbookPr
                                + "<sheets><sheet name=\"Fişler\" sheetId=\"1\" r:id=\"rId1\"/>"
                                  "<sheet name=\"İkinci\" sheetId=\"2\" r:id=\"rId9\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels", rels},
        {"xl/worksheets/sheet1.xml", sheet},
    };
    if (!strings.isEmpty())
        parts << Member{"xl/sharedStrings.xml", QByteArray("<sst xmlns=\"") + kMain + "\">" + strings + "</sst>"};
    if (!styles.isEmpty())
        parts << Member{"xl/styles.xml", QByteArray("<styleSheet xmlns=\"") + kMain + "\">" + styles + "</styleSheet>"};
    return parts;
}

// Takes the list by value, so the caller's parts stay whole. A name that matches nothing changes
// nothing, and the case would then test an intact workbook.
QList<Member> without(QList<Member> parts, const QString &name)
{
    parts.removeIf([&](const Member &m) { return m.name == name; });
    return parts;
}

// Swaps the content of a part but keeps its place in the list; as with without(), a misspelt name
// goes unnoticed.
QList<Member> replaced(QList<Member> parts, const QString &name, const QByteArray &data)
{
    for (Member &m : parts)
        if (m.name == name)
            m.data = data;
    return parts;
}

// Cell styles 0 General, 1 built-in date (14), 2 built-in time (20), 3 custom date-time,
// 4 custom "0.00", 5 custom time in quotes-and-escapes company, 6 elapsed hours.
const QByteArray kStyles = "<numFmts count=\"4\"><numFmt numFmtId=\"164\" formatCode=\"dd\\.mm\\.yyyy\\ hh:mm\"/>"
                           "<numFmt numFmtId=\"165\" formatCode=\"&quot;Saat&quot;\\ 0.00\"/>"
                           "<numFmt numFmtId=\"166\" formatCode=\"[$-41F]h:mm;@\"/>"
                           "<numFmt numFmtId=\"167\" formatCode=\"[h]:mm\"/></numFmts>"
                           "<cellStyleXfs count=\"1\"><xf numFmtId=\"14\"/></cellStyleXfs>"
                           "<cellXfs count=\"7\"><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/><xf numFmtId=\"20\"/>"
                           "<xf numFmtId=\"164\"/><xf numFmtId=\"165\"/><xf numFmtId=\"166\"/><xf numFmtId=\"167\"/></cellXfs>";

// Days since 30 December 1899, which is the serial in the 1900 system from 1 March 1900 on: that
// day gives 61, and 29 February 2024 gives 45351. Earlier dates come out one too high, 1 January
// 1900 as 2 instead of 1, because the system counts a 29 February 1900 that never was.
double serial(const QDate &date)
{
    return double(QDate(1899, 12, 30).daysTo(date));
}

// encode() hands back an object that converts when it becomes a QByteArray, which happens in the
// return, while the encoder still exists.
QByteArray win1254(const QString &s)
{
    QStringEncoder e("windows-1254");
    return e.encode(s);
}

} // namespace

// Qt Test calls each private slot by name and runs it once for each row its _data partner adds.
// The _data functions hold the inputs and expected results, the partners the checks. Files go into
// one temporary directory that lives as long as the test object, so a workbook made in a _data
// function is still there when its test runs.
class TableReaderTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // Writes a file and returns its path; the same name overwrites the earlier one. The file is
    // closed on return, so a reader sees all the bytes.
    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        // qFatal, because QVERIFY returns without a value and cannot be used in a function that
        // returns one.
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

private slots:
    void csvRows_data();
    void csvRows();
    void csvDetection_data();
    void csvDetection();
    void csvHostile_data();
    void csvHostile();
    void csvStreams();
    void kinds_data();
    void kinds();
    void workbookRows_data();
    void workbookRows();
    void serials_data();
    void serials();
    void formats_data();
    void formats();
    void hostile_data();
    void hostile();
};

// Expected rows start with the row number, and the cells are plain text: CSV values such as
// 01.02.2024 and 2,5 stay strings and are not turned into dates or numbers.
void TableReaderTest::csvRows_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Rows>("rows");

    // Read with the detected options, so that each case also checks what detection chose.
    QTest::newRow("quoted fields, CRLF")
        << QByteArray("Tarih;Evrak No;Semt\r\n\"01.02.2024\";\"A;1\";\"Kadık\"\"öy\"\r\n02.02.2024;\"çok\r\nsatır\";x\r\n")
        << Rows{{"1", "Tarih", "Evrak No", "Semt"},
                {"2", "01.02.2024", "A;1", "Kadık\"öy"},
                {"3", "02.02.2024", "çok\r\nsatır", "x"}};
    // The quoted 2,5 must not be split at its comma, the empty field in 4,,6 must keep its place,
    // and the last record must come out without a line end to close it.
    QTest::newRow("LF, comma, no final line end")
        << QByteArray("a,b,c\n1,\"2,5\",3\n4,,6") << Rows{{"1", "a", "b", "c"}, {"2", "1", "2,5", "3"}, {"3", "4", "", "6"}};
    // A lone CR ends a record too, and the one at the end of the file must not add an empty row.
    QTest::newRow("CR only, tab") << QByteArray("a\tb\r1\t2\r") << Rows{{"1", "a", "b"}, {"2", "1", "2"}};
    // The mark has to be dropped; left in, it would stick to the first heading and keep it from
    // matching "Şoför".
    QTest::newRow("UTF-8 byte-order mark") << QByteArray("\xEF\xBB\xBFŞoför;Plaka\nİsmail;34 ABC 12\n")
                                           << Rows{{"1", "Şoför", "Plaka"}, {"2", "İsmail", "34 ABC 12"}};
    // The same letters in a single-byte encoding, which are not valid UTF-8 and so must be
    // recognised as the Turkish code page.
    QTest::newRow("Windows-1254") << win1254(u"Şoför;Semt\r\nIşık Güneş;Çağlayan\r\n"_qs)
                                  << Rows{{"1", "Şoför", "Semt"}, {"2", "Işık Güneş", "Çağlayan"}};
    // Blank lines and rows of empty cells carry nothing, but the rows after them keep the
    // numbers the clerk sees in a spreadsheet program.
    QTest::newRow("blank lines skipped, numbering kept")
        << QByteArray("a;b\n\n;\n1;2\n\n") << Rows{{"1", "a", "b"}, {"4", "1", "2"}};
    // A quoted line break makes one record of two lines: rows count records, not lines.
    QTest::newRow("rows count records")
        << QByteArray("a;\"x\ny\";c\n1;2;3\n") << Rows{{"1", "a", "x\ny", "c"}, {"2", "1", "2", "3"}};
    // Spreadsheet programs keep a stray quote in an unquoted field, and text after a closing
    // quote, as written.
    QTest::newRow("stray quotes kept") << QByteArray("5\" boru;\"a\"b;\"\"\n")
                                       << Rows{{"1", "5\" boru", "ab", ""}};
    // No bytes at all is a valid file with no rows, not an error, unlike an empty workbook.
    QTest::newRow("empty file") << QByteArray() << Rows{};
}

// Opening is checked before the rows, so that a refusal reports its message instead of a puzzling
// difference in the lists.
void TableReaderTest::csvRows()
{
    QFETCH(QByteArray, bytes);
    QFETCH(Rows, rows);
    const Read got = readAll(write("rows.csv", bytes), FileKind::Csv);
    QVERIFY2(got.opened, qPrintable(got.error));
    QCOMPARE(got.error, QString());
    QCOMPARE(got.rows, rows);
}

// Each case is the start of a file with the delimiter, encoding and mark that detection must
// conclude from it.
void TableReaderTest::csvDetection_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<QChar>("delimiter");
    QTest::addColumn<TextEncoding>("encoding");
    QTest::addColumn<bool>("bom");

    const QChar semicolon(';'), comma(','), tab('\t');
    // Every line has two semicolons, while the commas number 0, 2 and 1: the decimal commas must
    // not win.
    QTest::newRow("semicolon, decimal commas")
        << QByteArray("Tarih;Tonaj;Prim\n01.02.2024;12,5;100,25\n02.02.2024;8,75;90\n") << semicolon << TextEncoding::Utf8
        << false;
    // The three data fields need two commas in each line; the semicolons stand only inside quotes
    // and must not count.
    QTest::newRow("comma, quoted semicolons")
        << QByteArray("date,plate,note\n2024-02-01,34 A 1,\"a;b;c\"\n2024-02-02,06 B 2,x\n") << comma
        << TextEncoding::Utf8 << false;
    // The one decimal comma must not outweigh two tabs a line.
    QTest::newRow("tab") << QByteArray("a\tb\tc\n1\t2,5\t3\n") << tab << TextEncoding::Utf8 << false;
    // With no delimiter to be found, the answer is a semicolon.
    QTest::newRow("one column") << QByteArray("Plaka\n34 A 1\n") << semicolon << TextEncoding::Utf8 << false;
    // The literal is split because a hex escape takes in as many hex digits as follow: "\xBFa"
    // would read the letter a as part of the escape.
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF" "a,b\n1,2\n") << comma << TextEncoding::Utf8 << true;
    QTest::newRow("Windows-1254") << win1254(u"Şoför;Semt\nIşık;Çağlayan\n"_qs) << semicolon
                                  << TextEncoding::Windows1254 << false;
    // The head ends in the middle of a two-byte letter: still UTF-8.
    QTest::newRow("UTF-8 cut by the head") << QByteArray("a;b\nŞ;\xC3") << semicolon << TextEncoding::Utf8 << false;
}

// detectCsv works on bytes alone, so no file is needed here.
void TableReaderTest::csvDetection()
{
    QFETCH(QByteArray, head);
    QFETCH(QChar, delimiter);
    QFETCH(TextEncoding, encoding);
    QFETCH(bool, bom);
    const CsvOptions got = import::detectCsv(head);
    QCOMPARE(got.delimiter, delimiter);
    QCOMPARE(got.encoding, encoding);
    QCOMPARE(got.bom, bom);
}

// The message fragments name the row at fault, and rowsBefore counts the good rows handed out
// ahead of it, so a fault in row 3 goes with 2.
void TableReaderTest::csvHostile_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("encoding"); // -1: detected
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("rowsBefore");

    // The quoted field starts in row 3 and runs to ten times the limit, so the reader has to stop
    // in the middle of it.
    QTest::newRow("10 MB field") << QByteArray("a;b\n1;2\n3;\"") + QByteArray(10 << 20, 'x') + "\"\n" << -1
                                 << "3. satırda 1 MB'tan uzun bir alan var" << 2;
    // The open quote takes in the rest of the file, including what looks like row 3. The message
    // names row 2, where the quote was opened, not the place where the file ended.
    QTest::newRow("unclosed quote") << QByteArray("a;b\n1;\"2\n3;4\n") << -1
                                    << "2. satırda açılan tırnak dosyanın sonuna kadar kapanmıyor" << 1;
    // The length is given because the data contains a zero byte, at which a plain literal would be
    // cut short: two lines of 4 bytes and then 4 binary ones make 12.
    QTest::newRow("binary") << QByteArray("a;b\n1;2\n\x01\x02\0\x03", 12) << int(TextEncoding::Windows1254)
                            << "3. satırda metin olmayan (ikili) veri var" << 2;
    // The clerk chose UTF-8 for a Windows-1254 file: refused, not read as replacement marks.
    QTest::newRow("wrong encoding") << QByteArray("a;b\n") + win1254(u"Işık;Çağlayan\n"_qs) << int(TextEncoding::Utf8)
                                    << "2. satır UTF-8 olarak okunamıyor" << 1;
    // 20000 semicolons make 20001 fields, past the limit of 16384, though none of them holds a
    // character.
    QTest::newRow("too many columns") << QByteArray("a\n") + QByteArray(20000, ';') + "\n" << -1
                                      << "2. satırda 16384 sütundan fazlası var" << 1;
}

// All these files open; the fault has to surface from next(), after the rows before it. Options
// are passed explicitly so that a case can overrule the detected encoding.
void TableReaderTest::csvHostile()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, encoding);
    QFETCH(QString, message);
    QFETCH(int, rowsBefore);
    const QString path = write("hostile.csv", bytes);
    // Detection gets only the first 64 KB, so for the 10 MB field it sees a quoted field that does
    // not end.
    CsvOptions options = import::detectCsv(bytes.left(64 * 1024));
    if (encoding >= 0)
        options.encoding = TextEncoding(encoding);
    QString error;
    auto reader = import::openTable(path, FileKind::Csv, &options, &error);
    QVERIFY2(reader, qPrintable(error));
    Row row;
    int rows = 0;
    while (reader->next(&row))
        ++rows;
    QVERIFY2(reader->error().contains(message), qPrintable(reader->error()));
    QCOMPARE(rows, rowsBefore);
    // next() fills the row as it parses, so on a fault it has to clear what it had gathered;
    // otherwise a caller could take half a record for a whole one.
    QVERIFY2(row.isEmpty(), "the cells read before the fault are no row");
    // Refused while reading, not after taking in the whole file.
    if (bytes.size() > (4 << 20))
        QVERIFY2(reader->progress() < (2 << 20), qPrintable(QString::number(reader->progress())));
    // A fault is final: another call must not resume behind the damage.
    QVERIFY(!reader->next(&row));
}

// A file read as it goes: the first row comes before most of the file is read, and the
// progress ends at the file's size.
void TableReaderTest::csvStreams()
{
    QByteArray bytes = "Evrak No;Tonaj\n";
    // The tonnage cycles from 0,5 to 39,5, which makes the last row predictable: 99999 % 40 is 39.
    for (int i = 0; i < 100000; ++i)
        bytes += "EV-" + QByteArray::number(i) + ";" + QByteArray::number(i % 40) + ",5\n";
    const QString path = write("big.csv", bytes);
    QString error;
    auto reader = import::openTable(path, FileKind::Csv, nullptr, &error);
    QVERIFY2(reader, qPrintable(error));
    // For a CSV file progress is counted in bytes, so the total is the file size.
    QCOMPARE(reader->progressTotal(), bytes.size());
    Row row;
    QVERIFY(reader->next(&row));
    // Above zero shows that progress is already reported after one row; below half shows that the
    // file was not taken in whole first.
    QVERIFY(reader->progress() > 0 && reader->progress() < bytes.size() / 2);
    // Starts at 1 for the heading read above.
    qint64 rows = 1, last = 0;
    Row lastRow;
    while (reader->next(&row)) {
        ++rows;
        // A copy, because the same row object is passed again to the call that ends the loop.
        lastRow = row;
        // Progress may stand still, since several rows can come from one block, but it must not go
        // back.
        QVERIFY(reader->progress() >= last);
        last = reader->progress();
    }
    QCOMPARE(reader->error(), QString());
    // 100000 data rows and the heading.
    QCOMPARE(rows, 100001);
    QCOMPARE(reader->rowNumber(), 100001);
    QCOMPARE(lastRow, (Row{QStringLiteral("EV-99999"), QStringLiteral("39,5")}));
    QCOMPARE(reader->progress(), bytes.size());
}

// Shows the order of the evidence: a known signature or readable text overrides the extension, and
// the extension decides only when the content says nothing.
void TableReaderTest::kinds_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<FileKind>("kind");

    // A .xlsx file is a zip archive, and the PK signature outweighs the .csv name.
    QTest::newRow("zip named .csv") << "a.csv" << QByteArray("PK\x03\x04rest") << FileKind::Xlsx;
    // The eight bytes of the OLE2 signature, the container of old .xls files, followed by two
    // more.
    QTest::newRow("OLE2 named .txt") << "a.txt" << QByteArray::fromHex("D0CF11E0A1B11AE10000") << FileKind::Xls;
    // Plant software often writes its text export under an .xls name.
    QTest::newRow("text named .xls") << "a.xls" << QByteArray("Tarih\tPlaka\n") << FileKind::Csv;
    // Neither signature nor text, so the name is believed and the reader for that kind gets to
    // give the error message. The length 3 keeps the zero byte in the data.
    QTest::newRow("garbage named .xlsx") << "b.xlsx" << QByteArray("\x01\0\x02", 3) << FileKind::Xlsx;
    // An empty file has nothing to judge by either, so again the name counts.
    QTest::newRow("empty .xls") << "c.xls" << QByteArray() << FileKind::Xls;
    // With no help from content or extension the answer is CSV.
    QTest::newRow("garbage without a name") << "d" << QByteArray("\x01\0\x02", 3) << FileKind::Csv;
}

void TableReaderTest::kinds()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(FileKind, kind);
    QCOMPARE(import::detectKind(write(name, bytes)), kind);
}

// Workbooks made by the program's own writers and by hand, read back cell by cell.
void TableReaderTest::workbookRows_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<FileKind>("kind");
    QTest::addColumn<Rows>("rows");

    // A leap day, which a slip of one day in the calendar conversion would turn into another
    // month.
    const QDate day(2024, 2, 29);
    const QTime time(8, 30, 15);
    {
        const QString path = m_dir.filePath("writer.xlsx");
        xlsx::Writer book(path);
        // The readers know a date only by its number format, as the cell itself holds a plain
        // number. These formats are therefore what makes the cells below come back as date, time,
        // date-time and number.
        const auto date = book.format({.numberFormat = "dd.mm.yyyy"});
        const auto clock = book.format({.numberFormat = "hh:mm:ss"});
        const auto both = book.format({.numberFormat = "dd.mm.yyyy hh:mm"});
        const auto money = book.format({.numberFormat = "#,##0.00"});
        book.startSheet("Seferler");
        book.startRow();
        for (int c = 0; c < 5; ++c)
            book.text(c, QStringList{"Tarih", "Saat", "Şoför", "Tonaj", "Zaman"}[c]);
        book.endRow();
        book.startRow();
        book.number(0, serial(day), date);
        // A time is stored as a fraction of a day: 08:30:15 is 30615000 ms out of 86400000, about
        // 0.354. It does not fit a double exactly, so the reader has to round back to the second.
        book.number(1, time.msecsSinceStartOfDay() / 86400000.0, clock);
        book.text(2, u"İsmail Işık"_qs);
        book.number(3, 12.5, money);
        // 0.75 of a day is 18:00.
        book.number(4, serial(day) + 0.75, both);
        book.endRow();
        book.startRow();
        // Only the third cell is written, so the row reads back with two empty cells before it and
        // none after it.
        book.text(2, u"çğıöşü"_qs);
        book.endRow();
        // The book is finished here, as the path is all that the test gets.
        book.close();
        QTest::newRow("xlsx writer") << path << FileKind::Xlsx
                                     << Rows{{"1", "Tarih", "Saat", "Şoför", "Tonaj", "Zaman"},
                                             {"2", "d:2024-02-29", "t:08:30:15", "İsmail Işık", "n:12.5", "dt:2024-02-29 18:00:00"},
                                             {"3", "", "", "çğıöşü"}};
    }
    {
        // Shared strings with rich-text runs and a phonetic reading that is not the text; a
        // formula's cached results; gaps in rows and columns; cells without a reference;
        // booleans, errors, ISO dates; built-in and custom formats.
        const QByteArray strings = "<si><t>Evrak No</t></si><si><r><t>Kadı</t></r><r><rPr><b/></rPr><t>köy</t></r>"
                                   "<rPh sb=\"0\" eb=\"1\"><t>xx</t></rPh></si><si><t xml:space=\"preserve\"> EV 1 </t></si><si/>";
        // In row 1 the last cell has no reference, so it follows B1 as C1; its text is the empty
        // entry 3, and the row ends after two cells. Row 7 holds only that empty text and
        // vanishes. In row 5, style 4 has "Saat" in quotes and stays a number, while style 6 shows
        // elapsed hours: 1.5 days keeps only its time of day, 12:00. A6 has a style but no value
        // and counts as empty.
        const QByteArray rows =
            "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c><c t=\"s\"><v>3</v></c></row>"
            "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>2</v></c><c r=\"C2\"><f>1+1</f><v>2</v></c>"
            "<c r=\"D2\" t=\"str\"><f>A2&amp;\"x\"</f><v>EV 1x</v></c><c r=\"E2\" t=\"b\"><v>1</v></c>"
            "<c r=\"F2\" t=\"e\"><v>#DIV/0!</v></c></row>"
            "<row r=\"5\"><c r=\"A5\" s=\"1\"><v>45351</v></c><c s=\"2\"><v>0.5</v></c><c s=\"3\"><v>45351.25</v></c>"
            "<c s=\"4\"><v>3.5</v></c><c s=\"5\"><v>0.75</v></c><c s=\"6\"><v>1.5</v></c></row>"
            "<row r=\"6\"><c r=\"A6\" s=\"1\"/><c r=\"B6\" t=\"inlineStr\"><is><t>satır içi</t></is></c></row>"
            "<row r=\"7\"><c r=\"A7\" t=\"s\"><v>3</v></c></row>"
            "<row r=\"8\"><c r=\"A8\" t=\"d\"><v>2024-03-01</v></c><c r=\"B8\" t=\"d\"><v>2024-03-01T07:45:00</v></c>"
            "<c r=\"C8\" t=\"d\"><v>07:45:00</v></c></row>"
            "<row><c r=\"AB9\"><v>-1E3</v></c></row>";
        const QString path = m_dir.filePath("hand.xlsx");
        QFile f(path);
        // QVERIFY also works in a _data function: it ends the function and marks the test as
        // failed.
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(zip(workbook(sheetXml(rows), strings, kStyles))) > 0);
        f.close();
        // The last row has no number and follows row 8, so it is 9. Column AB is index 27 counted
        // from 0, which puts 27 empty cells before the value, and -1E3 must parse as -1000.
        QStringList wide{"9"};
        for (int c = 0; c < 27; ++c)
            wide << "";
        wide << "n:-1000";
        QTest::newRow("xlsx by hand") << path << FileKind::Xlsx
                                      << Rows{{"1", "Evrak No", "Kadıköy"},
                                              {"2", " EV 1 ", "", "n:2", "EV 1x", "n:1", "#DIV/0!"},
                                              {"5", "d:2024-02-29", "t:12:00:00", "dt:2024-02-29 06:00:00", "n:3.5",
                                               "t:18:00:00", "t:12:00:00"},
                                              {"6", "", "satır içi"},
                                              {"8", "d:2024-03-01", "dt:2024-03-01 07:45:00", "t:07:45:00"},
                                              wide};
    }
    {
        // A shared-string table past a thousand entries, its texts used in turns with others
        // far apart in it: every cell keeps its own text.
        QByteArray strings;
        for (int i = 0; i < 2100; ++i)
            strings += "<si><t>m" + QByteArray::number(i) + "</t></si>";
        QByteArray cells;
        // The indexes jump by 1024 and 2048 entries and come back to 0 and 2048, so a text must be
        // found again after others have been fetched in between.
        const QList<int> indexes{0, 1024, 1, 2048, 1025, 0, 2048};
        for (int index : indexes)
            cells += "<c t=\"s\"><v>" + QByteArray::number(index) + "</v></c>";
        const QString path = m_dir.filePath("strings.xlsx");
        QFile f(path);
        // The cells are written in two identical rows, so the second row asks for each text once
        // more after the whole sequence has run.
        QVERIFY(f.open(QIODevice::WriteOnly)
                && f.write(zip(workbook(sheetXml("<row r=\"1\">" + cells + "</row><row r=\"2\">" + cells + "</row>"),
                                        strings))) > 0);
        f.close();
        const QStringList texts{"m0", "m1024", "m1", "m2048", "m1025", "m0", "m2048"};
        QTest::newRow("xlsx many shared strings") << path << FileKind::Xlsx << Rows{QStringList{"1"} + texts, QStringList{"2"} + texts};
    }
    {
        const QString path = m_dir.filePath("1904.xlsx");
        QFile f(path);
        // In the 1904 system serial 0 is 1 January 1904, a valid day. It runs 1462 days behind the
        // 1900 system: 43890 here is the same 1 March 2024 that is 45352 there, and .5 is noon.
        QVERIFY(f.open(QIODevice::WriteOnly)
                && f.write(zip(workbook(sheetXml("<row r=\"1\"><c r=\"A1\" s=\"1\"><v>0</v></c><c s=\"3\"><v>43890.5</v></c></row>"),
                                        {}, kStyles, "<workbookPr date1904=\"1\"/>"))) > 0);
        f.close();
        QTest::newRow("xlsx 1904 dates") << path << FileKind::Xlsx << Rows{{"1", "d:1904-01-01", "dt:2024-03-01 12:00:00"}};
    }
    {
        const QString path = m_dir.filePath("writer.xls");
        xls::Workbook book;
        // This writer counts rows and columns from 0, while the reader's row numbers start at 1:
        // writeDate(1, 0, ...) lands in row "2".
        xls::Sheet &sheet = book.addSheet("Seferler");
        sheet.writeText(0, 0, "Tarih");
        sheet.writeText(0, 1, "Şoför");
        sheet.writeDate(1, 0, day);
        sheet.writeText(1, 1, u"Gülşen Kılıç"_qs);
        sheet.writeTime(1, 2, time);
        sheet.writeNumber(1, 3, 12.25);
        sheet.writeDateTime(1, 4, QDateTime(day, QTime(23, 59, 59)));
        // Row index 2 is left out, so the reader must go from row 2 to row 4 without an empty row
        // between them.
        sheet.writeNumber(3, 1, 7);
        // A second sheet, whose text must not turn up in the rows: only the first sheet is read.
        book.addSheet("Özet").writeText(0, 0, "başka sayfa");
        QVERIFY(book.save(path));
        QTest::newRow("xls writer") << path << FileKind::Xls
                                    << Rows{{"1", "Tarih", "Şoför"},
                                            {"2", "d:2024-02-29", "Gülşen Kılıç", "t:08:30:15", "n:12.25", "dt:2024-02-29 23:59:59"},
                                            {"4", "", "n:7"}};
    }
}

// The files were made by the _data function. Detection is checked on each as well, so a real
// workbook must be recognised before it is read.
void TableReaderTest::workbookRows()
{
    QFETCH(QString, path);
    QFETCH(FileKind, kind);
    QFETCH(Rows, rows);
    QCOMPARE(import::detectKind(path), kind);
    const Read got = readAll(path, kind);
    QVERIFY2(got.opened, qPrintable(got.error));
    QCOMPARE(got.error, QString());
    QCOMPARE(got.rows, rows);
}

// Serial numbers in both date systems, around the 1900 system's invented 29 February and the
// rounding of a time that is a hair short of a whole second.
void TableReaderTest::serials_data()
{
    QTest::addColumn<double>("serial");
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("date1904");
    QTest::addColumn<QString>("shown");

    using K = import::xlsx::DateKind;
    QTest::newRow("1 is 1 January 1900") << 1.0 << int(K::Date) << false << "d:1900-01-01";
    QTest::newRow("59 is 28 February 1900") << 59.0 << int(K::Date) << false << "d:1900-02-28";
    // Serial 60 is the 29 February 1900 that did not exist. Days below it and above it need
    // different offsets, which is why 59 and 61 are tested next to it.
    QTest::newRow("60 is no day") << 60.0 << int(K::Date) << false << "n:60";
    QTest::newRow("61 is 1 March 1900") << 61.0 << int(K::Date) << false << "d:1900-03-01";
    // Counting starts at 0 in this system, so 1 is the second day of 1904.
    QTest::newRow("1904 system") << 1.0 << int(K::Date) << true << "d:1904-01-02";
    // The missing 0.00000001 of a day is under a millisecond. Rounding must carry into the date,
    // giving midnight of 1 March and not 24:00 or 23:59:59 on 29 February.
    QTest::newRow("a hair before midnight") << 45351.99999999 << int(K::DateTime) << false << "dt:2024-03-01 00:00:00";
    // 59.9996 seconds must round up and carry into the minute: 08:29:59.9996 becomes 08:30:00.
    QTest::newRow("a hair before a second") << (8 * 3600 + 29 * 60 + 59.9996) / 86400.0 << int(K::Time) << false << "t:08:30:00";
    // A time format on a full date-time value shows only the fraction; the day is dropped.
    QTest::newRow("time of a date-time value") << 45351.75 << int(K::Time) << false << "t:18:00:00";
    QTest::newRow("negative") << -1.0 << int(K::Date) << false << "n:-1";
    // 2958465 is 31 December 9999, the last day a spreadsheet can show, so this is the first value
    // beyond it.
    QTest::newRow("past 9999") << 2958466.0 << int(K::Date) << false << "n:2958466";
    // Without a date format the same kind of number stays a number, however much it looks like a
    // recent day.
    QTest::newRow("not a date format") << 45351.0 << int(K::None) << false << "n:45351";
}

// The date kind travels as an int, so that the enum needs no meta-type, and is cast back here.
void TableReaderTest::serials()
{
    QFETCH(double, serial);
    QFETCH(int, kind);
    QFETCH(bool, date1904);
    QFETCH(QString, shown);
    QCOMPARE(show(import::xlsx::fromSerial(serial, import::xlsx::DateKind(kind), date1904)), shown);
}

// Built-in formats are known by their number and need no code, so those cases leave it empty. From
// 164 on, formats are custom and the code decides.
void TableReaderTest::formats_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("kind");

    using K = import::xlsx::DateKind;
    QTest::newRow("built-in date") << 14 << "" << int(K::Date);
    QTest::newRow("built-in d-mmm") << 16 << "" << int(K::Date);
    QTest::newRow("built-in time") << 21 << "" << int(K::Time);
    QTest::newRow("built-in elapsed") << 46 << "" << int(K::Time);
    QTest::newRow("built-in date-time") << 22 << "" << int(K::DateTime);
    QTest::newRow("built-in number") << 4 << "" << int(K::None);
    QTest::newRow("Turkish date") << 164 << "dd\\.mm\\.yyyy;@" << int(K::Date);
    // The letter m is ambiguous: beside seconds it means minutes, while alone, as in the next
    // case, it means the month.
    QTest::newRow("minutes and seconds") << 164 << "mm:ss" << int(K::Time);
    QTest::newRow("month name") << 164 << "mmmm" << int(K::Date);
    // The brackets hold a locale and a colour. The d in [Red] must not count as a day; only the
    // letters outside make this a date-time.
    QTest::newRow("locale and colour") << 164 << "[$-41F][Red]d mmmm yyyy hh:mm" << int(K::DateTime);
    // A bracket that does count: [h] is elapsed hours, so brackets cannot simply be thrown away.
    QTest::newRow("elapsed hours") << 164 << "[h]:mm" << int(K::Time);
    // Quoted text is only shown, so the d, y and s in "days" say nothing about the value.
    QTest::newRow("letters in quotes") << 164 << "\"days\" 0" << int(K::None);
    // A backslash makes the next character plain text, so this h is a unit and not hours.
    QTest::newRow("escaped letters") << 164 << "0\\h" << int(K::None);
    QTest::newRow("colour only") << 164 << "[Red]#,##0.00" << int(K::None);
    // Sections are separated by semicolons and the first one decides the kind.
    QTest::newRow("date in a later section only") << 164 << "0.00;dd.mm.yyyy" << int(K::None);
    QTest::newRow("General") << 164 << "General" << int(K::None);
}

void TableReaderTest::formats()
{
    QFETCH(int, id);
    QFETCH(QString, code);
    QFETCH(int, kind);
    QCOMPARE(int(import::xlsx::formatKind(id, code)), kind);
}

// Broken and malicious workbooks: a Turkish message (on opening or while reading, after the
// rows before the damage), never a crash or a machine out of memory.
void TableReaderTest::hostile_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<FileKind>("kind");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("rowsBefore"); // -1: refused on opening

    // A small intact workbook, made so that the next case differs from a good file only by the
    // cut.
    const QByteArray good = zip(workbook(sheetXml("<row r=\"1\"><c t=\"inlineStr\"><is><t>a</t></is></c></row>"
                                                  "<row r=\"2\"><c><v>1</v></c></row>")));
    const QString notXlsx = "bir .xlsx dosyası değil ya da bozuk";
    // A zip archive keeps its directory at the end, so the first half has lost the list of its
    // parts.
    QTest::newRow("truncated zip") << good.left(good.size() / 2) << FileKind::Xlsx << notXlsx << -1;
    QTest::newRow("garbage as xlsx") << QByteArray(3000, '\x9c') << FileKind::Xlsx << notXlsx << -1;
    QTest::newRow("empty xlsx") << QByteArray() << FileKind::Xlsx << notXlsx << -1;
    {
        // 200 MB of blanks in a sheet of a few hundred kilobytes.
        QList<Member> bomb = workbook(QByteArray(200 << 20, ' '));
        QTest::newRow("zip bomb") << zip(bomb) << FileKind::Xlsx << "bölümü açıldığında 200 MB'a çıkıyor" << -1;
    }
    {
        QByteArray strings;
        const QByteArray entry = "<si><t>" + QByteArray(1000, 'x') + "</t></si>";
        // 34816 entries of 1000 letters are some 35 million characters, though they compress to
        // very little. The sheet has no rows, so the refusal comes from loading the table, before
        // any cell is read.
        for (int i = 0; i < 34 * 1024; ++i)
            strings += entry;
        QTest::newRow("huge shared-string table") << zip(workbook(sheetXml({}), strings)) << FileKind::Xlsx
                                                  << "metin tablosu çok büyük" << -1;
    }
    // The workbook and its relationships still point to the part; the message has to name what is
    // absent.
    QTest::newRow("missing sheet") << zip(without(workbook(sheetXml({})), "xl/worksheets/sheet1.xml")) << FileKind::Xlsx
                                   << "“xl/worksheets/sheet1.xml” bölümü yok" << -1;
    QTest::newRow("missing workbook") << zip(without(workbook(sheetXml({})), "xl/workbook.xml")) << FileKind::Xlsx
                                      << "“xl/workbook.xml” bölümü yok" << -1;
    // Well-formed XML that lists no sheet, so this is a workbook without content and not a broken
    // one.
    QTest::newRow("no sheets") << zip(replaced(workbook(sheetXml({})), "xl/workbook.xml", "<workbook/>"))
                               << FileKind::Xlsx << "okunacak bir sayfa yok" << -1;
    // Styles are read on opening, so damage there refuses the file even though no cell uses a
    // style.
    QTest::newRow("broken styles") << zip(workbook(sheetXml({}), {}, "<numFmts><<")) << FileKind::Xlsx
                                   << "“xl/styles.xml” bölümü bozuk" << -1;
    {
        QByteArray cut = sheetXml("<row r=\"1\"><c><v>1</v></c></row><row r=\"2\"><c><v>2</v></c></row>");
        // The searched text includes the end of sheetData, so it matches the second row only. The
        // sheet stops right after the value 2: row 1 is complete and is delivered, row 2 is not.
        cut.truncate(cut.indexOf("</v></c></row></sheetData>"));
        QTest::newRow("sheet cut off") << zip(workbook(cut)) << FileKind::Xlsx << "1. satırından sonrası okunamıyor" << 1;
    }
    // The closing tag x does not match the open c. Row 1 was complete before the parser met the
    // error, so it still counts.
    QTest::newRow("garbage in the sheet")
        << zip(workbook(sheetXml("<row r=\"1\"><c><v>1</v></c></row><row r=\"2\"><c><v>2</v></x></row>"))) << FileKind::Xlsx
        << "1. satırından sonrası bozuk" << 1;
    // The table has one entry, so index 7 points past it. It must not be read as an empty cell,
    // which would lose data silently.
    QTest::newRow("string past the table")
        << zip(workbook(sheetXml("<row r=\"3\"><c t=\"s\"><v>7</v></c></row>"), "<si><t>a</t></si>")) << FileKind::Xlsx
        << "3. satırı dosyanın metin tablosunda olmayan" << 0;
    // ZZZ is column 18278, beyond the 16384 that a sheet can have. A reader that trusted the
    // reference would fill the row with that many empty cells first.
    QTest::newRow("column past the last")
        << zip(workbook(sheetXml("<row r=\"4\"><c r=\"ZZZ4\"><v>1</v></c></row>"))) << FileKind::Xlsx
        << "4. satırında 16384 sütundan fazlası" << 0;
    const QString notXls = "Excel 97-2003 (.xls) dosyası değil ya da bozuk";
    // The signature is right and only what follows is junk, so the failure has to come from the
    // .xls reader and not from telling the kinds apart.
    QTest::newRow("garbage as xls") << QByteArray::fromHex("D0CF11E0A1B11AE1") + QByteArray(5000, '\x55') << FileKind::Xls
                                    << notXls << -1;
    QTest::newRow("empty xls") << QByteArray() << FileKind::Xls << notXls << -1;
}

// The message is checked first, so that a failure prints what the reader said instead of a bare
// difference in counts.
void TableReaderTest::hostile()
{
    QFETCH(QByteArray, bytes);
    QFETCH(FileKind, kind);
    QFETCH(QString, message);
    QFETCH(int, rowsBefore);
    const QString path = write(kind == FileKind::Xls ? "hostile.xls" : "hostile.xlsx", bytes);
    const Read got = readAll(path, kind);
    QVERIFY2(got.error.contains(message), qPrintable(got.error));
    // A refusal is written as -1, so anything from 0 up means that the file opened and failed
    // later.
    QCOMPARE(got.opened, rowsBefore >= 0);
    // qMax turns the -1 of a refused file into the 0 rows it must have given.
    QCOMPARE(got.rows.size(), qMax(rowsBefore, 0));
}

// Runs without a GUI application, so the tests need no display.
QTEST_GUILESS_MAIN(TableReaderTest)
#include "tst_tablereader.moc"
