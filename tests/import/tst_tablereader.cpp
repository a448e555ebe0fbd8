// The ticket-file readers: small files made here, read back row by row, cell by cell, and
// hostile files that must end in a message, not a crash or a machine out of memory.

#include <QDate>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include "import/tablereader.h"

using import::CsvOptions;
using import::FileKind;
using import::Row;
using import::TextEncoding;

// A row as the tests spell it: its row number, then each cell, texts as they are, empty cells
// as "", others tagged with their type.
using Rows = QList<QStringList>;

Q_DECLARE_METATYPE(import::FileKind)

namespace {

QString show(const QVariant &cell)
{
    switch (cell.typeId()) {
    case QMetaType::UnknownType: return {};
    case QMetaType::QString: return cell.toString();
    case QMetaType::Double: return QStringLiteral("n:") + QString::number(cell.toDouble(), 'g', 15);
    case QMetaType::QDate: return QStringLiteral("d:") + cell.toDate().toString(Qt::ISODate);
    case QMetaType::QTime: return QStringLiteral("t:") + cell.toTime().toString(QStringLiteral("HH:mm:ss"));
    case QMetaType::QDateTime:
        return QStringLiteral("dt:") + cell.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    default: return QStringLiteral("?%1:%2").arg(cell.typeName(), cell.toString());
    }
}

struct Read
{
    Rows rows;
    QString error;
    bool opened = false;
};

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
        QStringList shown{QString::number(reader->rowNumber())};
        for (const QVariant &cell : row)
            shown << show(cell);
        out.rows << shown;
    }
    out.error = reader->error();
    return out;
}

QByteArray win1254(const QString &s)
{
    QStringEncoder e("windows-1254");
    return e.encode(s);
}

} // namespace

class TableReaderTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile f(path);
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
};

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
    QTest::newRow("LF, comma, no final line end")
        << QByteArray("a,b,c\n1,\"2,5\",3\n4,,6") << Rows{{"1", "a", "b", "c"}, {"2", "1", "2,5", "3"}, {"3", "4", "", "6"}};
    QTest::newRow("CR only, tab") << QByteArray("a\tb\r1\t2\r") << Rows{{"1", "a", "b"}, {"2", "1", "2"}};
    QTest::newRow("UTF-8 byte-order mark") << QByteArray("\xEF\xBB\xBFŞoför;Plaka\nİsmail;34 ABC 12\n")
                                           << Rows{{"1", "Şoför", "Plaka"}, {"2", "İsmail", "34 ABC 12"}};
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
    QTest::newRow("empty file") << QByteArray() << Rows{};
}

void TableReaderTest::csvRows()
{
    QFETCH(QByteArray, bytes);
    QFETCH(Rows, rows);
    const Read got = readAll(write("rows.csv", bytes), FileKind::Csv);
    QVERIFY2(got.opened, qPrintable(got.error));
    QCOMPARE(got.error, QString());
    QCOMPARE(got.rows, rows);
}

void TableReaderTest::csvDetection_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<QChar>("delimiter");
    QTest::addColumn<TextEncoding>("encoding");
    QTest::addColumn<bool>("bom");

    const QChar semicolon(';'), comma(','), tab('\t');
    QTest::newRow("semicolon, decimal commas")
        << QByteArray("Tarih;Tonaj;Prim\n01.02.2024;12,5;100,25\n02.02.2024;8,75;90\n") << semicolon << TextEncoding::Utf8
        << false;
    QTest::newRow("comma, quoted semicolons")
        << QByteArray("date,plate,note\n2024-02-01,34 A 1,\"a;b;c\"\n2024-02-02,06 B 2,x\n") << comma
        << TextEncoding::Utf8 << false;
    QTest::newRow("tab") << QByteArray("a\tb\tc\n1\t2,5\t3\n") << tab << TextEncoding::Utf8 << false;
    QTest::newRow("one column") << QByteArray("Plaka\n34 A 1\n") << semicolon << TextEncoding::Utf8 << false;
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF" "a,b\n1,2\n") << comma << TextEncoding::Utf8 << true;
    QTest::newRow("Windows-1254") << win1254(u"Şoför;Semt\nIşık;Çağlayan\n"_qs) << semicolon
                                  << TextEncoding::Windows1254 << false;
    // The head ends in the middle of a two-byte letter: still UTF-8.
    QTest::newRow("UTF-8 cut by the head") << QByteArray("a;b\nŞ;\xC3") << semicolon << TextEncoding::Utf8 << false;
}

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

void TableReaderTest::csvHostile_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("encoding"); // -1: detected
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("rowsBefore");

    QTest::newRow("10 MB field") << QByteArray("a;b\n1;2\n3;\"") + QByteArray(10 << 20, 'x') + "\"\n" << -1
                                 << "3. satırda 1 MB'tan uzun bir alan var" << 2;
    QTest::newRow("unclosed quote") << QByteArray("a;b\n1;\"2\n3;4\n") << -1
                                    << "2. satırda açılan tırnak dosyanın sonuna kadar kapanmıyor" << 1;
    QTest::newRow("binary") << QByteArray("a;b\n1;2\n\x01\x02\0\x03", 12) << int(TextEncoding::Windows1254)
                            << "3. satırda metin olmayan (ikili) veri var" << 2;
    // The clerk chose UTF-8 for a Windows-1254 file: refused, not read as replacement marks.
    QTest::newRow("wrong encoding") << QByteArray("a;b\n") + win1254(u"Işık;Çağlayan\n"_qs) << int(TextEncoding::Utf8)
                                    << "2. satır UTF-8 olarak okunamıyor" << 1;
    QTest::newRow("too many columns") << QByteArray("a\n") + QByteArray(20000, ';') + "\n" << -1
                                      << "2. satırda 16384 sütundan fazlası var" << 1;
}

void TableReaderTest::csvHostile()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, encoding);
    QFETCH(QString, message);
    QFETCH(int, rowsBefore);
    const QString path = write("hostile.csv", bytes);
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
    // Refused while reading, not after taking in the whole file.
    if (bytes.size() > (4 << 20))
        QVERIFY2(reader->progress() < (2 << 20), qPrintable(QString::number(reader->progress())));
    QVERIFY(!reader->next(&row));
}

// A file read as it goes: the first row comes before most of the file is read, and the
// progress ends at the file's size.
void TableReaderTest::csvStreams()
{
    QByteArray bytes = "Evrak No;Tonaj\n";
    for (int i = 0; i < 100000; ++i)
        bytes += "EV-" + QByteArray::number(i) + ";" + QByteArray::number(i % 40) + ",5\n";
    const QString path = write("big.csv", bytes);
    QString error;
    auto reader = import::openTable(path, FileKind::Csv, nullptr, &error);
    QVERIFY2(reader, qPrintable(error));
    QCOMPARE(reader->progressTotal(), bytes.size());
    Row row;
    QVERIFY(reader->next(&row));
    QVERIFY(reader->progress() > 0 && reader->progress() < bytes.size() / 2);
    qint64 rows = 1, last = 0;
    Row lastRow;
    while (reader->next(&row)) {
        ++rows;
        lastRow = row;
        QVERIFY(reader->progress() >= last);
        last = reader->progress();
    }
    QCOMPARE(reader->error(), QString());
    QCOMPARE(rows, 100001);
    QCOMPARE(reader->rowNumber(), 100001);
    QCOMPARE(lastRow, (Row{QStringLiteral("EV-99999"), QStringLiteral("39,5")}));
    QCOMPARE(reader->progress(), bytes.size());
}

void TableReaderTest::kinds_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<FileKind>("kind");

    QTest::newRow("zip named .csv") << "a.csv" << QByteArray("PK\x03\x04rest") << FileKind::Xlsx;
    QTest::newRow("OLE2 named .txt") << "a.txt" << QByteArray::fromHex("D0CF11E0A1B11AE10000") << FileKind::Xls;
    // Plant software often writes its text export under an .xls name.
    QTest::newRow("text named .xls") << "a.xls" << QByteArray("Tarih\tPlaka\n") << FileKind::Csv;
    QTest::newRow("garbage named .xlsx") << "b.xlsx" << QByteArray("\x01\0\x02", 3) << FileKind::Xlsx;
    QTest::newRow("empty .xls") << "c.xls" << QByteArray() << FileKind::Xls;
    QTest::newRow("garbage without a name") << "d" << QByteArray("\x01\0\x02", 3) << FileKind::Csv;
}

void TableReaderTest::kinds()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(FileKind, kind);
    QCOMPARE(import::detectKind(write(name, bytes)), kind);
}

QTEST_GUILESS_MAIN(TableReaderTest)
#include "tst_tablereader.moc"
