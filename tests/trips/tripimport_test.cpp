// Trips from a ticket file on a fresh installation: small files made here, checked and stored
// by the import engine, the result read back through a second connection.

#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include "data/datamodules.h"
#include "data/unitofwork.h"
#include "import/tripimport.h"
#include "support/program.h"
#include "xls/cell.h"
#include "xls/sheet.h"
#include "xls/workbook.h"
#include "xls/xlsxwriter.h"
#include "support/tempinstallation.h"

using import::TripImport;

namespace {

// The trip columns in the bulk entry's order.
const QStringList kFields = {QStringLiteral("TARIH"),  QStringLiteral("EVRAKNO"),  QStringLiteral("SAAT"),
                             QStringLiteral("SEMT"),   QStringLiteral("MAHALLE"),  QStringLiteral("CADDE"),
                             QStringLiteral("SOKAK"),  QStringLiteral("CINSI"),    QStringLiteral("SERINO"),
                             QStringLiteral("PLAKA"),  QStringLiteral("PLENT"),    QStringLiteral("EKIP_BASI"),
                             QStringLiteral("SEVK"),   QStringLiteral("TONAJ"),    QStringLiteral("PRIM")};

// The arguments stand in the order of the three binary digits in files_data: add, leave out,
// duplicates. With all three false a file with bad values or missing lookups is refused.
TripImport::Choices choices(bool add, bool leaveOut, bool duplicates)
{
    TripImport::Choices c;
    c.addMissingLookups = add;
    c.leaveOutBadRows = leaveOut;
    c.includeDuplicates = duplicates;
    return c;
}

// "row kind" per problem, kinds as letters: L lookup value missing, V value, D document number.
QStringList problemKeys(const TripImport &imp)
{
    // The list keeps the engine's own order of problems, so the tests compare order as well as
    // content.
    QStringList out;
    for (const TripImport::Problem &p : imp.problems()) {
        // Any kind other than the two named comes out as 'D', so a kind added to the enum would
        // show up here as a document number problem.
        const char kind = p.kind == TripImport::Problem::Kind::MissingLookup ? 'L'
                          : p.kind == TripImport::Problem::Kind::Value       ? 'V'
                                                                             : 'D';
        // Row 1 is the header row, so the first data row is 2: a bad date there gives "V2 TARIH".
        // The column name is filled in last, after the numbered places for letter and row are
        // gone.
        out << QStringLiteral("%1%2 %3").arg(QLatin1Char(kind)).arg(p.row).arg(p.column);
    }
    return out;
}

} // namespace

// Each private slot is a test, fed row by row from the slot of the same name ending in _data.
// m_program runs the program on its own database; the tests let TripImport store through the
// program's data module and read the outcome back through m_program. initTestCase prepares the
// schema and the lookup values once, init brings the tables back to one stored trip before each
// test row.
class TestTripImport : public QObject
{
    Q_OBJECT

    testsupport::ProgramFixture m_program;
    // Holds the files the tests make and removes them with the test object, so workbooks written
    // while a data table is built are still there when its rows run.
    QTemporaryDir m_dir;
    // Counts across writeFile and writeWorkbook, so no two files share a name and an engine that
    // still has an earlier file open does not see it replaced.
    int m_files = 0;

    // Writes the bytes as they are, with no conversion of encoding or line ends, so a test decides
    // both. Gives an empty path if the file cannot be opened.
    QString writeFile(const QByteArray &bytes, const char *suffix = "csv")
    {
        const QString path = m_dir.filePath(QStringLiteral("f%1.%2").arg(++m_files).arg(QLatin1String(suffix)));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return QString();
        // The QFile closes and flushes as the function returns, so the caller can open the path at
        // once.
        f.write(bytes);
        return path;
    }

    int count(const QString &sql) { return m_program.count(sql); }

    // Rows of cells as a workbook: QDate, QTime and QDateTime become numbers in a date or time
    // format, as spreadsheets keep them; an invalid cell is left empty.
    QString writeWorkbook(const QList<QVariantList> &rows, import::FileKind kind)
    {
        const bool xls = kind == import::FileKind::Xls;
        const QString path = m_dir.filePath(QStringLiteral("w%1.%2").arg(++m_files).arg(xls ? "xls" : "xlsx"));
        // The two formats are built differently: the .xls book is filled by row and column index
        // and saved at the end, the .xlsx writer gets its path first and its rows in order.
        if (xls) {
            xls::Workbook book;
            xls::Sheet &sheet = book.addSheet(QStringLiteral("Seferler"));
            for (int r = 0; r < rows.size(); ++r)
                for (int c = 0; c < rows[r].size(); ++c)
                    if (rows[r][c].isValid())
                        sheet.write(r, c, xls::Cell::fromVariant(rows[r][c]));
            // An empty path reports a failed save, as in writeFile.
            return book.save(path) ? path : QString();
        }
        xlsx::Writer book(path);
        // The format is what makes a number a date or a time: the same serial in a plain number
        // cell is refused by the check, as the faulty table in workbooks_data shows.
        const xlsx::FormatId date = book.format({.numberFormat = "dd.mm.yyyy"});
        const xlsx::FormatId time = book.format({.numberFormat = "hh:mm:ss"});
        const xlsx::FormatId dateTime = book.format({.numberFormat = "dd.mm.yyyy hh:mm"});
        // Day 0 of spreadsheet serials. Counting from 30 December 1899 rather than from 1 January
        // 1900 allows for the 29 February 1900 that spreadsheets count although it did not exist.
        // 5 December 2026 becomes 46361.
        const QDate epoch(1899, 12, 30);
        book.startSheet(QStringLiteral("Seferler"));
        for (const QVariantList &row : rows) {
            // A blank row is started and ended too, so the rows after it keep their numbers. In
            // the .xls branch the index r does the same.
            book.startRow();
            for (int c = 0; c < row.size(); ++c) {
                const QVariant &v = row[c];
                // A cell of a type not listed is dropped without a word, an int among them, so
                // numbers in the tables must be doubles: 1.0, not 1.
                switch (v.typeId()) {
                case QMetaType::QDate: book.number(c, double(epoch.daysTo(v.toDate())), date); break;
                // A time is a fraction of a day: 08:15 is 29,700,000 ms of 86,400,000, so 0.34375.
                case QMetaType::QTime: book.number(c, v.toTime().msecsSinceStartOfDay() / 86400000.0, time); break;
                case QMetaType::QDateTime:
                    // Whole days plus the fraction of the day: 6 December 2026 23:59 gives 46362 +
                    // 0.9993. Reading it back must cut the fraction, since rounding would land on
                    // the 7th.
                    book.number(c, double(epoch.daysTo(v.toDateTime().date()))
                                       + v.toDateTime().time().msecsSinceStartOfDay() / 86400000.0,
                                dateTime);
                    break;
                case QMetaType::Double: book.number(c, v.toDouble()); break;
                case QMetaType::QString: book.text(c, v.toString()); break;
                default: break;
                }
            }
            book.endRow();
        }
        // Closed before the path is handed out, so the reader finds a complete file.
        book.close();
        return path;
    }

    // The file opened and checked; the engine is left for storing.
    std::unique_ptr<TripImport> checked(const QByteArray &csv)
    {
        // QVERIFY returns without a value and so cannot be used in a function that gives back a
        // pointer. Failures are logged and become nullptr instead, and each caller verifies the
        // pointer first.
        auto imp = std::make_unique<TripImport>(kFields);
        QString error;
        if (!imp->openFile(writeFile(csv), &error)) {
            qWarning() << error;
            return nullptr;
        }
        // Done means that the file was read to its end, not that it is free of problems: a file of
        // bad values still passes here, and its problems are then read from the engine.
        if (imp->check({}, &error) != TripImport::Outcome::Done) {
            qWarning() << error;
            return nullptr;
        }
        return imp;
    }

private slots:
    // The steps depend on their order: test mode before the program starts, the program before any
    // statement, and the trigger before the data module's database is opened.
    void initTestCase()
    {
        // Moves the standard paths to test locations, so that the settings file cleared in init is
        // not the user's own.
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_dir.isValid());
        QVERIFY2(m_program.start(), qPrintable(m_program.errorString()));
        // Empties the lookup tables, so the values inserted next are the only ones known and a
        // missing lookup in a test is missing for certain.
        for (const char *const table : testsupport::ProgramFixture::lookupTables)
            m_program.execute(QStringLiteral("delete from %1").arg(QLatin1String(table)));
        // The table name is used twice below, for the table and for its generator: semt takes its
        // ids from gen_semt_id.
        const std::pair<const char *, const char *> values[] = {
            {"semt", "Kadıköy"}, {"semt", "Üsküdar"}, {"cinsi", "C30"}, {"plaka", "34 ABC 12"},
            {"plent", "Merkez"}, {"formen", "Ali Işık"}};
        for (const auto &[table, value] : values)
            m_program.execute(QStringLiteral("insert into %1 values (gen_id(gen_%1_id, 1), '%2')")
                                  .arg(QLatin1String(table), QString::fromUtf8(value)));
        // A rule of the database that refuses one document number: a store that fails midway.
        m_program.execute(QStringLiteral(
            "alter table sefer add constraint sefer_evrak_red check (evrakno is distinct from 'RED')"));
        // And one that the database refuses only at the commit of the transaction that holds it.
        m_program.execute(QStringLiteral("create exception e_commit_red 'E_COMMIT_RED'"));
        // The exception has to exist before the trigger that names it. The insert of such a trip
        // succeeds, and the query runs when a transaction commits, so the store fails at its very
        // last step.
        m_program.execute(QStringLiteral(
            "create trigger commit_red on transaction commit as begin "
            "if (exists(select 1 from sefer where evrakno = 'COMMIT-RED')) then exception e_commit_red; end"));
        // An attachment takes the database's triggers as it attaches.
        Frm_DataModule->IBDatabase->open(m_program.installation().dataDatabase());
    }

    // Runs before each data row too, not just once per test function. The counts in the tests rest
    // on it: one trip before the import, 1 + stored after it.
    void init()
    {
        // Closed before the rows go, so the program's dataset does not keep showing trips that are
        // no longer in the table.
        Frm_DataModule->Tbl_Sefer->close();
        m_program.execute(QStringLiteral("delete from sefer"));
        // Removes the districts that earlier tests added and keeps the two from initTestCase. The
        // delete does not pass through the program's own dataset, which is why that one is reread
        // below if it is open.
        m_program.execute(QStringLiteral("delete from semt where semt not in ('Kadıköy', 'Üsküdar')"));
        if (Frm_DataModule->Tbl_Semt->isOpen())
            Frm_DataModule->Tbl_Semt->fullReread();
        // The next id drawn is 101, clear of the fixed id 1 given to the trip below. Queries in
        // the tests pick the imported trips with id > 1.
        m_program.execute(QStringLiteral("set generator gen_sefer_id to 100"));
        // The trip stored before the import.
        m_program.execute(QStringLiteral("insert into sefer (id, tarih, evrakno) values (1, '2026-12-01', 'E-100')"));
        // Without this, column mappings remembered in one test could change how the next one reads
        // its headers. The temporary QSettings writes the cleared state out as it is destroyed, at
        // the end of the statement.
        QSettings(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                      + QStringLiteral("/kalvora/import.ini"),
                  QSettings::IniFormat)
            .clear();
    }

    void cleanupTestCase() { m_program.stop(); }

    void cellReading_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("cell");
        QTest::addColumn<bool>("iso");
        QTest::addColumn<QVariant>("expected"); // invalid: a problem

        // An invalid QVariant as the expected value asks for a reason instead of a result.
        const QVariant bad;
        QTest::newRow("tr date") << "TARIH" << QVariant("05.12.2026") << false << QVariant(QDate(2026, 12, 5));
        // Read day first: 5 January, not 1 May.
        QTest::newRow("tr date slashes") << "TARIH" << QVariant("5/1/2026") << false << QVariant(QDate(2026, 1, 5));
        // A date column takes the date part of a longer text and drops the time; the SAAT rows
        // below take the other half of the same kind of text.
        QTest::newRow("iso date with time") << "TARIH" << QVariant("2026-12-05T08:15:00") << false
                                            << QVariant(QDate(2026, 12, 5));
        QTest::newRow("typed date") << "TARIH" << QVariant(QDateTime(QDate(2026, 2, 3), QTime(9, 0))) << false
                                    << QVariant(QDate(2026, 2, 3));
        QTest::newRow("iso short parts") << "TARIH" << QVariant("2026-1-5") << false << QVariant(QDate(2026, 1, 5));
        QTest::newRow("mixed separators") << "TARIH" << QVariant("05.12/2026") << false << bad;
        QTest::newRow("two-digit year") << "TARIH" << QVariant("05.12.26") << false << bad;
        QTest::newRow("no such day") << "TARIH" << QVariant("31.02.2026") << false << bad;
        // Day first, this would be month 31. It is refused rather than swapped, since swapping
        // would let 12/11/2026 mean two things in one file.
        QTest::newRow("month first") << "TARIH" << QVariant("12/31/2026") << false << bad;
        // As a serial this would be 9 December 2025, but a bare number carries no sign that it is
        // a date, so it is a problem and not a guess.
        QTest::newRow("number as date") << "TARIH" << QVariant(46000.0) << false << bad;
        QTest::newRow("time") << "SAAT" << QVariant("8:05") << false << QVariant(QTime(8, 5));
        QTest::newRow("time of date text") << "SAAT" << QVariant("05.12.2026 17:45:10") << false
                                           << QVariant(QTime(17, 45, 10));
        QTest::newRow("time of iso text") << "SAAT" << QVariant("2026-12-05T08:15:30") << false
                                          << QVariant(QTime(8, 15, 30));
        // The dot is taken as a time separator because the column is a time; the text is not read
        // as the number 8.05.
        QTest::newRow("dotted time") << "SAAT" << QVariant("8.05") << false << QVariant(QTime(8, 5));
        // 8:5 could be 08:05 or 08:50, so minutes need both digits.
        QTest::newRow("one-digit minutes") << "SAAT" << QVariant("8:5") << false << bad;
        QTest::newRow("hour 24") << "SAAT" << QVariant("24:00") << false << bad;
        QTest::newRow("tr number") << "PRIM" << QVariant("1.250,50") << false << QVariant(1250.5);
        // The same text in this row and the next, told apart by the number style alone: in the
        // Turkish style the dot groups thousands and gives 1250, in the ISO style it is the
        // decimal point and gives 1.25.
        QTest::newRow("tr thousands") << "TONAJ" << QVariant("1.250") << false << QVariant(1250.0);
        QTest::newRow("iso column same text") << "TONAJ" << QVariant("1.250") << true << QVariant(1.25);
        // Even in the Turkish style this dot is a decimal point: one digit after it cannot be a
        // group of thousands.
        QTest::newRow("iso decimals") << "TONAJ" << QVariant("12.5") << false << QVariant(12.5);
        QTest::newRow("iso signs") << "TONAJ" << QVariant("-12.5") << false << QVariant(-12.5);
        QTest::newRow("plus sign") << "TONAJ" << QVariant("+7") << false << QVariant(7.0);
        QTest::newRow("dot without decimals") << "TONAJ" << QVariant("12.") << false << bad;
        QTest::newRow("typed number") << "TONAJ" << QVariant(7.25) << false << QVariant(7.25);
        QTest::newRow("two commas") << "TONAJ" << QVariant("1,2,3") << false << bad;
        QTest::newRow("letters") << "PRIM" << QVariant("12 TL") << false << bad;
        QTest::newRow("beyond column") << "PRIM" << QVariant("1e17") << false << bad;
        // A spreadsheet often holds document numbers as numbers. They must become plain digits,
        // without a decimal part, or they would not match the same number typed as text.
        QTest::newRow("number kept as text") << "EVRAKNO" << QVariant(123456.0) << false << QVariant("123456");
        QTest::newRow("text trimmed") << "SEVK" << QVariant("  S-1 ") << false << QVariant("S-1");
        // This row and the next mark the edge: 20 characters fit the column, 21 are a problem. The
        // text is not cut to fit.
        QTest::newRow("text too long") << "PLAKA" << QVariant(QString(21, u'A')) << false << bad;
        QTest::newRow("text at width") << "PLAKA" << QVariant(QString(20, u'A')) << false
                                       << QVariant(QString(20, u'A'));
        // A character that the code page lacks is a problem rather than a silent question mark in
        // the database; the Turkish letters in the next row must pass.
        QTest::newRow("not in code page") << "SEVK" << QVariant(QStringLiteral("Sevk \u4e2d")) << false << bad;
        QTest::newRow("turkish letters") << "SEVK" << QVariant(QStringLiteral("ĞÜŞİÖÇ ğüşıöç")) << false
                                         << QVariant(QStringLiteral("ĞÜŞİÖÇ ğüşıöç"));
    }

    void cellReading()
    {
        QFETCH(QString, field);
        QFETCH(QVariant, cell);
        QFETCH(bool, iso);
        QFETCH(QVariant, expected);
        // No file is opened; the engine is needed only for its column descriptions, which are
        // looked up by the position of the field in kFields.
        const TripImport imp(kFields);
        const import::TargetColumn &column = imp.columns().at(kFields.indexOf(field));
        QString reason;
        const QVariant got = import::convertCell(column, cell, iso ? import::NumberStyle::Iso
                                                                   : import::NumberStyle::Turkish, &reason);
        // The reason, not the value, tells success from failure: it must be filled for a bad cell
        // and stay empty for a good one. If a bad cell passes, the message shows what it was read
        // as.
        if (!expected.isValid()) {
            QVERIFY2(!reason.isEmpty(), qPrintable(got.toString()));
            return;
        }
        QVERIFY2(reason.isEmpty(), qPrintable(reason));
        QCOMPARE(got, expected);
    }

    void headerGuess_data()
    {
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("field");
        // Outside Turkish rules the lower case of İ is an i with a combining dot, so a plain
        // comparison without regard to case would miss TARIH.
        QTest::newRow("upper dotted I") << "TARİH" << "TARIH";
        QTest::newRow("bulk entry caption") << "Ekip Başı (Şoför)" << "EKIP_BASI";
        QTest::newRow("driver tr upper") << "ŞOFÖR" << "EKIP_BASI";
        QTest::newRow("waybill tr") << "İrsaliye No" << "EVRAKNO";
        QTest::newRow("english") << "Ticket Number" << "EVRAKNO";
        QTest::newRow("english plate") << "Plate" << "PLAKA";
        QTest::newRow("premium caption") << "Prim Miktarı" << "PRIM";
        // A header that fits no trip column gives an empty name, not the nearest match.
        QTest::newRow("unknown") << "Müşteri" << "";
    }

    void headerGuess()
    {
        QFETCH(QString, header);
        QFETCH(QString, field);
        QCOMPARE(import::guessField(header), field);
    }

    // Whole files: what the check finds, and what storing with the default choices (or the
    // choices given) leaves in the database.
    void files_data()
    {
        QTest::addColumn<QByteArray>("csv");
        QTest::addColumn<QStringList>("problems");
        QTest::addColumn<int>("addLeaveDup"); // choices as three binary digits
        // Counts the trips the import adds, without the one that init stores.
        QTest::addColumn<int>("stored");      // -1: refused
        // Has to give a single value. list() joins the rows into one text, and the inner select
        // with its order by fixes their sequence.
        QTest::addColumn<QString>("query");   // checked after storing
        QTest::addColumn<QString>("expected");

        // The row of bare semicolons is neither a problem nor a trip. KADIKÖY finds the stored
        // Kadıköy and the trip takes the table's spelling. The empty premium is stored as null,
        // which coalesce shows as -1.
        QTest::newRow("turkish semicolons")
            << QByteArray("Tarih;Saat;Evrak No;Semt;Tonaj;Prim Miktarı\r\n"
                          "05.12.2026;08:15;A1;Kadıköy;12,5;1.250,00\r\n"
                          ";;;;;\r\n"
                          "06.12.2026;17:40;A2;KADIKÖY;7;\r\n")
            << QStringList() << 0 << 2
            << "select list(evrakno || ':' || tarih || ':' || saat || ':' || semt || ':' || tonaj || ':' || "
               "coalesce(prim, -1), '|') from (select * from sefer where id > 1 order by evrakno)"
            << "A1:2026-12-05:08:15:00.0000:Kadıköy:12.5000:1250.00|A2:2026-12-06:17:40:00.0000:Kadıköy:7.0000:-1.00";
        // 12.340 must end as 12.34 and not as 12340, which the Turkish style would make of it. The
        // quotes around Üsküdar are not part of the value, and an empty district is no problem.
        QTest::newRow("english commas iso numbers")
            << QByteArray("Date,Time,Ticket No,District,Quantity\n"
                          "2026-12-05,08:15:30,B1,\"Üsküdar\",12.340\n"
                          "2026-12-05,09:00,B2,,7.5\n")
            << QStringList() << 0 << 2
            << "select list(evrakno || ':' || tonaj, '|') from (select * from sefer where id > 1 order by evrakno)"
            << "B1:12.3400|B2:7.5000";
        // One fault per row, the last row good. With no choice made a single bad row is enough to
        // refuse the whole file, so row 6 is not stored either. An empty date counts as a bad
        // value.
        QTest::newRow("bad values refused")
            << QByteArray("Tarih;Saat;Plaka;Tonaj\n"
                          "31.02.2026;08:00;34 ABC 12;1\n"
                          "01.12.2026;25:00;34 ABC 12;2\n"
                          "01.12.2026;08:00;34 ABC 12;x\n"
                          ";08:00;34 ABC 12;3\n"
                          "02.12.2026;08:00;34 ABC 12;4\n")
            << QStringList{"V2 TARIH", "V3 SAAT", "V4 TONAJ", "V5 TARIH"} << 0 << -1 << QString() << QString();
        QTest::newRow("bad values left out")
            << QByteArray("Tarih;Saat;Plaka;Tonaj\n"
                          "31.02.2026;08:00;34 ABC 12;1\n"
                          "02.12.2026;08:00;34 ABC 12;4\n")
            << QStringList{"V2 TARIH"} << 0b010 << 1
            << "select list(tonaj) from sefer where id > 1" << "4.0000";
        // Row 3 needs the new district too, but its quantity is bad, so the missing value is
        // reported at row 4, the first row that could be stored. Row 5 differs only in letter case
        // and is not reported again. Lookups come before values, hence L4 ahead of V3.
        QTest::newRow("missing lookups listed first, refused")
            << QByteArray("Tarih;Semt;Tonaj\n"
                          "01.12.2026;Kadıköy;1\n"
                          "01.12.2026;Yeni Semt;x\n"
                          "02.12.2026;Yeni Semt;2\n"
                          "03.12.2026;yeni semt;3\n")
            << QStringList{"L4 SEMT", "V3 TONAJ"} << 0 << -1 << QString() << QString();
        // Two spellings make one new value, in the spelling met first, and both trips are stored
        // with it. rdb$database has exactly one row, so the outer select gives one line.
        QTest::newRow("missing lookups added")
            << QByteArray("Tarih;Semt;Tonaj\n"
                          "02.12.2026;Yeni Semt;2\n"
                          "03.12.2026;yeni semt;3\n")
            << QStringList{"L2 SEMT"} << 0b100 << 2
            << "select (select count(*) from semt where semt = 'Yeni Semt') || ':' || "
               "(select list(distinct semt) from sefer where id > 1) from rdb$database"
            << "1:Yeni Semt";
        // Leaving out drops the trip that needs the value, and the value itself is not added.
        QTest::newRow("missing lookups left out")
            << QByteArray("Tarih;Semt\n"
                          "02.12.2026;Yeni Semt\n"
                          "03.12.2026;Kadıköy\n")
            << QStringList{"L2 SEMT"} << 0b010 << 1
            << "select (select count(*) from semt where semt = 'Yeni Semt') || ':' || "
               "(select list(semt) from sefer where id > 1) from rdb$database"
            << "0:Kadıköy";
        // A duplicate is the same number on the same date. Row 2 repeats the stored trip, row 3
        // has another date and passes, row 5 repeats row 4 within the file. Duplicates alone do
        // not refuse the file; they are skipped, leaving 2.
        QTest::newRow("document numbers met before skipped")
            << QByteArray("Tarih;Evrak No\n"
                          "01.12.2026;E-100\n"
                          "02.12.2026;E-100\n"
                          "02.12.2026;A5\n"
                          "02.12.2026;A5\n")
            << QStringList{"D2 EVRAKNO", "D5 EVRAKNO"} << 0 << 2
            << "select list(evrakno || '@' || tarih, '|') from (select * from sefer where id > 1 order by tarih, id)"
            << "E-100@2026-12-02|A5@2026-12-02";
        // The duplicates are still listed as problems, but all three rows are stored. E-100 is
        // then there twice: the trip from init and the imported one.
        QTest::newRow("document numbers met before stored on request")
            << QByteArray("Tarih;Evrak No\n"
                          "01.12.2026;E-100\n"
                          "02.12.2026;A5\n"
                          "02.12.2026;A5\n")
            << QStringList{"D2 EVRAKNO", "D4 EVRAKNO"} << 0b001 << 3
            << "select count(*) from sefer where evrakno = 'E-100'" << "2";
        // Row 2 is left out for its quantity, so row 3 with the same date and number is the first
        // to use A7 and must not be listed as a duplicate.
        QTest::newRow("a bad row does not claim its number")
            << QByteArray("Tarih;Evrak No;Tonaj\n"
                          "02.12.2026;A7;x\n"
                          "02.12.2026;A7;1\n")
            << QStringList{"V2 TONAJ"} << 0b010 << 1
            << "select list(evrakno || ':' || tonaj) from sefer where id > 1" << "A7:1.0000";
    }

    void files()
    {
        QFETCH(QByteArray, csv);
        QFETCH(QStringList, problems);
        QFETCH(int, addLeaveDup);
        QFETCH(int, stored);
        QFETCH(QString, query);
        QFETCH(QString, expected);

        const std::unique_ptr<TripImport> imp = checked(csv);
        QVERIFY(imp);
        QStringList found = problemKeys(*imp);
        // Only the columns named: the reasons are for the clerk.
        QCOMPARE(found, problems);

        // Unpacks the digits: 0b010 becomes choices(false, true, false), bad rows left out and
        // nothing else.
        const TripImport::Choices c = choices(addLeaveDup & 0b100, addLeaveDup & 0b010, addLeaveDup & 0b001);
        TripImport::Stored result;
        QString error;
        const TripImport::Outcome outcome = imp->store(c, {}, &result, &error);
        // refusal must give a text for the same choices that make store fail, so a caller can
        // learn of the refusal before storing. Only the trip from init may remain.
        if (stored < 0) {
            QVERIFY(!imp->refusal(c).isEmpty());
            QCOMPARE(outcome, TripImport::Outcome::Failed);
            QCOMPARE(count(QStringLiteral("select count(*) from sefer")), 1);
            return;
        }
        QVERIFY2(outcome == TripImport::Outcome::Done, qPrintable(error));
        QCOMPARE(result.rows, qint64(stored));
        // Counted through the test's own connection, which sees committed rows only, so this also
        // shows that the store has committed.
        QCOMPARE(count(QStringLiteral("select count(*) from sefer")), 1 + stored);
        QCOMPARE(m_program.query(query).toString(), expected);
        // The program's edit transaction must hold no pending work after an import, or a later
        // commit or rollback there would take the import's leftovers with it.
        QVERIFY(!Frm_DataModule->Tr_Edit->hasWork());
    }

    // Spreadsheets through the engine: dates and times are numbers formatted as such, document
    // numbers may be numbers, cells may be empty; each table is written as .xlsx and as .xls.
    void workbooks_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("problems");
        QTest::addColumn<int>("stored"); // by default choices; -1: refused
        QTest::addColumn<QString>("expected");

        const QVariant empty;
        // The second row holds typed cells, the third is blank, the fourth has a date with a time
        // in the date column, and the last is all text in Turkish notation: "3,5" is 3.5 and
        // "1.250" is 1250.
        const QList<QVariantList> typed{
            {"Tarih", "Saat", "Evrak No", "Semt", "Tonaj", "Prim"},
            {QDate(2026, 12, 5), QTime(8, 15), 123456.0, "Kadıköy", 12.5, empty},
            {empty, empty, empty, empty, empty, empty},
            {QDateTime(QDate(2026, 12, 6), QTime(23, 59)), QTime(17, 40, 30), "A2", empty, 7.0, 1250.0},
            {"07.12.2026", "06:05", "A3", "ÜSKÜDAR", "3,5", "1.250"},
        };
        // Each row has one fault, so each key in the expected list points to one row. The lookup
        // at row 5 leads the list, the others follow in row order.
        const QList<QVariantList> faulty{
            {"Tarih", "Saat", "Evrak No", "Semt", "Tonaj"},
            {46000.0, QTime(8, 0), "B1", "Kadıköy", 1.0},       // a serial without a date format
            {QDate(2026, 12, 5), "25:00", "B2", "Kadıköy", 1.0},  // no such hour
            {QDate(2026, 12, 5), QTime(8, 0), "B3", "Kadıköy", "x"},
            {QDate(2026, 12, 5), QTime(8, 0), "B4", "Moda", 2.0},
            {QDate(2026, 12, 1), QTime(8, 0), "E-100", "Kadıköy", 3.0}, // stored before
            {empty, QTime(8, 0), "B6", "Kadıköy", 4.0},
        };
        // Both formats share one expected result, so a difference between the two readers shows as
        // a failure in one of the twin rows.
        for (const auto &[kind, suffix] : {std::pair(import::FileKind::Xlsx, "xlsx"), std::pair(import::FileKind::Xls, "xls")}) {
            QTest::addRow("typed cells %s", suffix)
                << writeWorkbook(typed, kind) << QStringList() << 3
                << "123456:2026-12-05:08:15:00.0000:Kadıköy:12.5000:-1.00|"
                   "A2:2026-12-06:17:40:30.0000:-:7.0000:1250.00|A3:2026-12-07:06:05:00.0000:Üsküdar:3.5000:1250.00";
            QTest::addRow("faulty cells %s", suffix)
                << writeWorkbook(faulty, kind)
                << QStringList{"L5 SEMT", "V2 TARIH", "V3 SAAT", "V4 TONAJ", "D6 EVRAKNO", "V7 TARIH"} << -1 << QString();
        }
    }

    void workbooks()
    {
        QFETCH(QString, path);
        QFETCH(QStringList, problems);
        QFETCH(int, stored);
        QFETCH(QString, expected);

        TripImport imp(kFields);
        QString error;
        QVERIFY2(imp.openFile(path, &error), qPrintable(error));
        QCOMPARE(imp.check({}, &error), TripImport::Outcome::Done);
        QCOMPARE(problemKeys(imp), problems);
        TripImport::Stored result;
        // The empty braces are the engine's default choices; with these the faulty table has to be
        // refused and the typed one stored.
        const TripImport::Outcome outcome = imp.store({}, {}, &result, &error);
        if (stored < 0) {
            QCOMPARE(outcome, TripImport::Outcome::Failed);
            QCOMPARE(count(QStringLiteral("select count(*) from sefer")), 1);
            return;
        }
        QVERIFY2(outcome == TripImport::Outcome::Done, qPrintable(error));
        QCOMPARE(result.rows, qint64(stored));
        // Joining text with null gives null, and list() leaves nulls out, so without coalesce a
        // trip with an empty district or premium would vanish from the result instead of failing
        // the comparison clearly.
        QCOMPARE(m_program.query(QStringLiteral(
                                     "select list(evrakno || ':' || tarih || ':' || saat || ':' || "
                                     "coalesce(semt, '-') || ':' || coalesce(tonaj, -1) || ':' || coalesce(prim, -1), "
                                     "'|') from (select * from sefer where id > 1 order by evrakno)"))
                     .toString(),
                 expected);
    }

    // Storing that fails midway, fails at its commit or is cancelled leaves nothing: neither
    // trips nor the lookup values added for them; the lookup list a window shows stays as stored.
    void nothingStoredOnFailureOrCancel_data()
    {
        QTest::addColumn<QByteArray>("secondRow");
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<QString>("error");
        // The database names the broken constraint in upper case, as it keeps names written
        // without quotes.
        QTest::newRow("refused row") << QByteArray("RED") << false << "SEFER_EVRAK_RED";
        // Refused by the database only when the trips are committed.
        QTest::newRow("refused at commit") << QByteArray("COMMIT-RED") << false << "E_COMMIT_RED";
        // The empty text is not compared: a cancelled store is judged by its outcome alone.
        QTest::newRow("cancelled") << QByteArray("A2") << true << "";
    }

    void nothingStoredOnFailureOrCancel()
    {
        QFETCH(QByteArray, secondRow);
        QFETCH(bool, cancel);
        QFETCH(QString, error);
        // The first row needs a new district and is good in itself, so by the time the second row
        // fails there is both a lookup value and a trip to take back.
        const QByteArray csv("Tarih;Evrak No;Semt\n"
                             "02.12.2026;A1;Yeni Semt\n"
                             "02.12.2026;" + secondRow + ";Kadıköy\n"
                             "02.12.2026;A3;Kadıköy\n");
        Dataset *semt = Frm_DataModule->Tbl_Semt;
        // Opened before the import, as a window would have it, so the test can tell whether a
        // value that was rolled back is left in the list.
        semt->open();
        const int listed = semt->rowCount();
        const auto imp = checked(csv);
        QVERIFY(imp);
        TripImport::Stored result;
        QString message;
        int calls = 0;
        // Asks to stop on the first call already: calls becomes 1, and 1 < 1 is false. Counting
        // also lets the test see that the callback was reached at all.
        const auto cancelAtEnd = [&](qint64, qint64) { return ++calls < 1; };
        const TripImport::Outcome outcome = imp->store(choices(true, false, false),
                                                       cancel ? TripImport::Progress(cancelAtEnd) : nullptr,
                                                       &result, &message);
        if (cancel) {
            QCOMPARE(outcome, TripImport::Outcome::Cancelled);
            QVERIFY(calls > 0);
        } else {
            QCOMPARE(outcome, TripImport::Outcome::Failed);
            QVERIFY2(message.contains(error), qPrintable(message));
        }
        // The counts go back to zero with the rollback; they tell what is stored, not what was
        // tried.
        QCOMPARE(result.rows, qint64(0));
        QCOMPARE(result.lookupValues, qint64(0));
        QCOMPARE(count(QStringLiteral("select count(*) from sefer")), 1);
        QCOMPARE(count(QStringLiteral("select count(*) from semt where semt = 'Yeni Semt'")), 0);
        // Inactive, not just without work: a transaction left open would keep its view of the data
        // and could hold locks.
        QVERIFY(!Frm_DataModule->Tr_Edit->isActive());
        QVERIFY(!Frm_DataModule->Tr_Tanim->isActive());
        QCOMPARE(semt->rowCount(), listed);
        QVERIFY(!semt->locate(QStringLiteral("SEMT"), QStringLiteral("Yeni Semt")));

        // Storing again after the failure still adds the value it needs.
        if (!cancel) {
            // The same file with an acceptable second number, through a new engine. If the failed
            // store had left the district in a list as known, it would not be added now and the
            // trip would refer to a missing value.
            const auto again = checked(QByteArray(csv).replace(secondRow, "A2"));
            QVERIFY(again);
            QVERIFY2(again->store(choices(true, false, false), {}, &result, &message) == TripImport::Outcome::Done,
                     qPrintable(message));
            QCOMPARE(count(QStringLiteral("select count(*) from semt where semt = 'Yeni Semt'")), 1);
            QCOMPARE(count(QStringLiteral("select count(*) from sefer where semt = 'Yeni Semt'")), 1);
            // The list the windows share shows the value stored with the trips.
            QVERIFY(semt->locate(QStringLiteral("SEMT"), QStringLiteral("Yeni Semt")));
        }
    }

    // Two clerks on one server: while A imports (checked, not yet stored), B stores the same
    // lookup value in another letter case, then a trip with a date and document number of A's
    // file. A stores the value once, as B spelled it; then A is refused whole with the number
    // named, B's trip stays, and A holds no transaction open after storing, failing or cancelling.
    void twoClerksOnTheServer()
    {
        // Two separate writers need a real server, so without one the test is skipped and not
        // failed.
        if (!testsupport::serverAvailable())
            QSKIP("no Firebird server (KALVORA_TEST_FB_HOST, KALVORA_TEST_FB_PASSWORD)");
        // The global data module is kept here and put back after the block, so that later tests
        // work on the embedded database again. The inner block ends the server fixture's life
        // before that.
        TFrm_DataModule *const embedded = Frm_DataModule;
        {
            testsupport::ProgramFixture server;
            QVERIFY2(server.start(testsupport::TempInstallation::Mode::Server), qPrintable(server.errorString()));
            server.execute(QStringLiteral("insert into semt values (gen_id(gen_semt_id, 1), 'Kadıköy')"));
            // Counts the writing transactions of other connections. The query's own connection is
            // excluded, and read-only transactions do not count, since the program may keep one
            // open for reading.
            const auto openWork = [&] {
                return server.count(QStringLiteral("select count(*) from mon$transactions "
                                                   "where mon$attachment_id <> current_connection "
                                                   "and mon$read_only = 0"));
            };
            const auto checkedFile = [&](const QByteArray &csv) {
                auto imp = std::make_unique<TripImport>(kFields);
                QString error;
                if (!imp->openFile(writeFile(csv), &error) || imp->check({}, &error) != TripImport::Outcome::Done) {
                    qWarning() << error;
                    // Spelled out because a lambda without a declared return type needs the same
                    // type in each return; nullptr would not compile here.
                    return std::unique_ptr<TripImport>();
                }
                return imp;
            };
            TripImport::Stored result;
            QString error;

            // Checked before B's insert, so A's engine still believes the district to be missing
            // when it stores.
            const auto values = checkedFile("Tarih;Evrak No;Semt\n03.12.2026;V1;Yeni Semt\n");
            QVERIFY(values);
            server.execute(QStringLiteral("insert into semt values (gen_id(gen_semt_id, 1), 'YENİ SEMT')"));
            QVERIFY2(values->store(choices(true, false, false), {}, &result, &error) == TripImport::Outcome::Done,
                     qPrintable(error));
            // A was allowed to add the value but found it there at the time of storing, so nothing
            // was added.
            QCOMPARE(result.lookupValues, qint64(0));
            QCOMPARE(server.query(QStringLiteral("select list(semt, '|') from semt where id > 1")).toString(),
                     QStringLiteral("YENİ SEMT"));
            // The trip carries B's spelling, not the one in A's file, so trips and lookup table
            // agree.
            QCOMPARE(server.query(QStringLiteral("select semt from sefer where evrakno = 'V1'")).toString(),
                     QStringLiteral("YENİ SEMT"));
            QCOMPARE(openWork(), 0);

            // Only the middle row will collide, and it also needs a new district. A good row
            // before it and one after it show that the file is refused whole.
            const QByteArray csv("Tarih;Evrak No;Semt\n"
                                 "04.12.2026;B1;Kadıköy\n"
                                 "04.12.2026;B2;Yeni Semt 2\n"
                                 "05.12.2026;B3;Kadıköy\n");
            const auto trips = checkedFile(csv);
            QVERIFY(trips);
            // The note 'B' in sevk marks this trip as B's. A's file has no such column, so a trip
            // from A would be listed as B2:- below.
            server.execute(QStringLiteral("insert into sefer (id, tarih, evrakno, sevk) "
                                          "values (gen_id(gen_sefer_id, 1), '2026-12-04', 'B2', 'B')"));
            // A duplicate known at the check is skipped, but one that appears between check and
            // store fails the import: the clerk has not seen it in the list of problems.
            QCOMPARE(trips->store(choices(true, false, false), {}, &result, &error), TripImport::Outcome::Failed);
            QVERIFY2(error.contains(QLatin1String("04.12.2026")) && error.contains(QLatin1String("B2")),
                     qPrintable(error));
            QCOMPARE(result.rows, qint64(0));
            // The date limit keeps out V1 of 3 December, which the first part of this test stored.
            QCOMPARE(server.query(QStringLiteral("select list(evrakno || ':' || coalesce(sevk, '-'), '|') "
                                                 "from sefer where tarih >= '2026-12-04'"))
                         .toString(),
                     QStringLiteral("B2:B"));
            QCOMPARE(server.count(QStringLiteral("select count(*) from semt where semt = 'Yeni Semt 2'")), 0);
            QCOMPARE(openWork(), 0);
            // Checked again, B's trip is a number met before and is left out.
            const auto again = checkedFile(csv);
            QVERIFY(again);
            QCOMPARE(again->duplicateRows(), qint64(1));

            int calls = 0;
            // Cancels at the first progress report. The one trip counted afterwards is B's.
            QCOMPARE(again->store(choices(true, false, false), [&](qint64, qint64) { return ++calls < 1; }, &result,
                                  &error),
                     TripImport::Outcome::Cancelled);
            QCOMPARE(server.count(QStringLiteral("select count(*) from sefer where tarih >= '2026-12-04'")), 1);
            QCOMPARE(openWork(), 0);
            server.stop();
        }
        Frm_DataModule = embedded;
    }

    void mappingRememberedPerHeaderRow()
    {
        const QByteArray csv("Gün;No;Kamyon\n05.12.2026;A1;34 ABC 12\n");
        const QString path = writeFile(csv);
        QString error;
        {
            // The block ends this engine before the next one opens a file, so the mapping can
            // reach it only through what rememberMapping has saved.
            TripImport imp(kFields);
            QVERIFY2(imp.openFile(path, &error), qPrintable(error));
            // Nothing in these headers names a trip column.
            QCOMPARE(imp.mapping(), QList<int>(kFields.size(), -1));
            // The first number is the field's position in kFields, the second the column in the
            // file, both from 0; -1 stands for a field without a column.
            imp.setMapping(kFields.indexOf(QStringLiteral("TARIH")), 0);
            imp.setMapping(kFields.indexOf(QStringLiteral("EVRAKNO")), 1);
            imp.setMapping(kFields.indexOf(QStringLiteral("PLAKA")), 2);
            imp.rememberMapping();
        }
        TripImport again(kFields);
        // Another file, other data and other letter case, but the same headers: the mapping
        // belongs to the header row, not to the path.
        QVERIFY2(again.openFile(writeFile(QByteArray("GÜN;no;KAMYON\n06.12.2026;A2;34 ABC 12\n")), &error),
                 qPrintable(error));
        QCOMPARE(again.mapping().at(kFields.indexOf(QStringLiteral("TARIH"))), 0);
        QCOMPARE(again.mapping().at(kFields.indexOf(QStringLiteral("EVRAKNO"))), 1);
        QCOMPARE(again.mapping().at(kFields.indexOf(QStringLiteral("PLAKA"))), 2);
        // Another layout starts from the header names again.
        TripImport other(kFields);
        // One more column makes this a different header row, so nothing remembered applies: Tarih
        // is guessed at column 3, and Kamyon, mapped by hand before, is unknown again.
        QVERIFY2(other.openFile(writeFile(QByteArray("Gün;No;Kamyon;Tarih\n1;2;3;05.12.2026\n")), &error),
                 qPrintable(error));
        QCOMPARE(other.mapping().at(kFields.indexOf(QStringLiteral("TARIH"))), 3);
        QCOMPARE(other.mapping().at(kFields.indexOf(QStringLiteral("PLAKA"))), -1);
    }

    void windows1254File()
    {
        QByteArray csv("Tarih;Semt;Sevk\n05.12.2026;Üsküdar;Şişli çıkış\n");
        // In this code page each Turkish letter is a single byte; ş is 0xFE, which cannot occur in
        // UTF-8, so the bytes themselves rule out the other encoding.
        const QByteArray bytes = QStringEncoder("windows-1254").encode(QString::fromUtf8(csv));
        TripImport imp(kFields);
        QString error;
        QVERIFY2(imp.openFile(writeFile(bytes), &error), qPrintable(error));
        QCOMPARE(imp.csvOptions().encoding, import::TextEncoding::Windows1254);
        QCOMPARE(imp.check({}, &error), TripImport::Outcome::Done);
        // Üsküdar matches its lookup value only if it was decoded correctly, so an empty list also
        // confirms the encoding.
        QVERIFY2(imp.problems().empty(), qPrintable(problemKeys(imp).join(u',')));
        TripImport::Stored result;
        QCOMPARE(imp.store({}, {}, &result, &error), TripImport::Outcome::Done);
        QCOMPARE(m_program.query(QStringLiteral("select sevk from sefer where id > 1")).toString(),
                 QStringLiteral("Şişli çıkış"));
    }

    void unreadableFile()
    {
        // One engine is asked twice: first for a name that was never written, then for 12 bytes
        // that start with the zip signature of an .xlsx file but have no archive behind it.
        TripImport imp(kFields);
        QString error;
        QVERIFY(!imp.openFile(m_dir.filePath(QStringLiteral("yok.csv")), &error));
        QVERIFY(!error.isEmpty());
        // A spreadsheet in name only: a clear message, nothing to check or store.
        QVERIFY(!imp.openFile(writeFile(QByteArray("PK\x03\x04 kırık", 12), "xlsx"), &error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(count(QStringLiteral("select count(*) from sefer")), 1);
    }
};

// The class with Q_OBJECT is defined in this source file, so its generated code has to be included
// below, or the test would not link.
QTEST_MAIN(TestTripImport)
#include "tripimport_test.moc"
