// The CSV reader fed any bytes (it ends in rows or a message, never a crash, and keeps its
// bounds), and fed cells of any letters, delimiters, quotes and line breaks written as RFC 4180
// text in either encoding: it reads back exactly the cells written.

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <array>

#include "fuzz.h"
#include "import/limits.h"
#include "import/tablereader.h"

namespace {

// Runs each fuzz input through one of two checks on the CSV reader, chosen by the top bit of the
// input's first byte. With the bit clear, rawBytes stores the remaining bytes as a file and reads
// it to its end, checking bounds on the way. With it set, roundTrip builds cells from the bytes,
// writes them as CSV and compares what the reader returns. Both use one scratch file per process,
// which save truncates for each input.
QString scratch()
{
    static QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm/kalvora-fuzz-XXXXXX")
                                                                       : QDir::tempPath() + QStringLiteral("/kalvora-fuzz-XXXXXX"));
    return dir.filePath(QStringLiteral("tickets.csv"));
}

void save(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    FUZZ_CHECK(f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size(), "cannot write %s",
               qPrintable(path));
}

using Rows = QList<QStringList>;

void rawBytes(const QByteArray &bytes)
{
    const QString path = scratch();
    save(path, bytes);
    QString error;
    auto reader = import::openTable(path, import::FileKind::Csv, nullptr, &error);
    FUZZ_CHECK(reader, "not opened: %s", qPrintable(error));
    import::Row row;
    // Starting from 0 makes the first row number at least 1; later ones may skip but not repeat or
    // fall.
    qint64 last = 0;
    while (reader->next(&row)) {
        FUZZ_CHECK(!row.isEmpty() && row.size() <= import::kMaxColumns, "%lld cells", qlonglong(row.size()));
        FUZZ_CHECK(reader->rowNumber() > last, "row %lld after %lld", qlonglong(reader->rowNumber()), qlonglong(last));
        FUZZ_CHECK(reader->progress() <= reader->progressTotal(), "progress past the end");
        last = reader->rowNumber();
    }
    // A false return from next must leave the row empty, even if an earlier call filled it. The
    // reader's error is not checked, as stopping with a message is allowed here.
    FUZZ_CHECK(row.isEmpty(), "a row given at the end");
}

void roundTrip(fuzz::Input &in, quint8 flags)
{
    // One byte picks the whole format: 0x90 is 144, so 144 % 3 = 0 gives a semicolon, 36 % 3 = 0
    // gives CR LF, and bit 0x10 gives Windows-1254, which rules out a byte-order mark.
    const char delimiter = ";,\t"[flags % 3];
    const char *const lineEnd = std::array{"\r\n", "\n", "\r"}[(flags >> 2) % 3];
    const bool win1254 = flags & 0x10;
    const bool bom = !win1254 && (flags & 0x20);
    const QString letters = QStringLiteral("aZ 0ŞşİıĞğÜüÖöÇç\"\r\n.-") + QChar(delimiter);

    QString text;
    Rows expected;
    QList<qint64> numbers;
    qint64 record = 0;
    // The input is tested only between records; one that runs dry midway is finished from zeros,
    // as 'a' for letters still due and then empty cells.
    for (int r = 0; r < 40 && !in.empty(); ++r) {
        const int cells = 1 + in.take<quint8>() % 6;
        QStringList row;
        bool any = false;
        for (int c = 0; c < cells; ++c) {
            const int length = in.take<quint8>() % 12;
            QString cell;
            for (int i = 0; i < length; ++i)
                cell += letters[in.take<quint8>() % letters.size()];
            // The last operand takes a byte only when no character forces quotes, so plain cells
            // are written both ways.
            const bool quote = cell.contains(QChar(delimiter)) || cell.contains(u'"') || cell.contains(u'\r')
                               || cell.contains(u'\n') || (in.take<quint8>() & 1);
            if (c)
                text += QChar(delimiter);
            text += quote ? u'"' + QString(cell).replace(u"\""_qs, u"\"\""_qs) + u'"' : cell;
            row << cell;
            any = any || !cell.isEmpty();
        }
        ++record;
        // A record of only empty cells is not expected back but still counts: with text in records
        // 1 and 3 alone, numbers holds 1 and 3.
        if (any) {
            expected << row;
            numbers << record;
        }
        if (r + 1 < 40 && !in.empty())
            text += QLatin1String(lineEnd);
        else if (flags & 0x40)
            text += QLatin1String(lineEnd);
    }
    QByteArray bytes = win1254 ? QByteArray(QStringEncoder("windows-1254").encode(text)) : text.toUtf8();
    if (bom)
        bytes.prepend("\xEF\xBB\xBF");
    const QString path = scratch();
    save(path, bytes);

    const import::CsvOptions detected = import::detectCsv(bytes);
    // Pure ASCII text has the same bytes in both encodings, so only other letters can tell them
    // apart.
    if (std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() > 0x7F; }))
        FUZZ_CHECK((detected.encoding == import::TextEncoding::Windows1254) == win1254, "encoding not detected");
    FUZZ_CHECK(detected.bom == bom, "byte-order mark not detected");

    import::CsvOptions options;
    options.delimiter = QLatin1Char(delimiter);
    options.encoding = win1254 ? import::TextEncoding::Windows1254 : import::TextEncoding::Utf8;
    options.bom = bom;
    QString error;
    auto reader = import::openTable(path, import::FileKind::Csv, &options, &error);
    FUZZ_CHECK(reader, "not opened: %s", qPrintable(error));
    import::Row row;
    for (qsizetype i = 0; i < expected.size(); ++i) {
        FUZZ_CHECK(reader->next(&row), "row %lld missing: %s", qlonglong(i + 1), qPrintable(reader->error()));
        FUZZ_CHECK(reader->rowNumber() == numbers[i], "row %lld numbered %lld", qlonglong(numbers[i]),
                   qlonglong(reader->rowNumber()));
        // An invalid variant stands for an empty cell and compares equal to the empty string
        // written.
        QStringList got;
        for (const QVariant &cell : row)
            got << (cell.isValid() ? cell.toString() : QString());
        FUZZ_CHECK(got == expected[i], "row %lld: [%s] read as [%s]", qlonglong(numbers[i]),
                   qPrintable(expected[i].join(u'|')), qPrintable(got.join(u'|')));
        for (const QVariant &cell : row)
            FUZZ_CHECK(!cell.isValid() || !cell.toString().isEmpty(), "an empty text cell");
    }
    FUZZ_CHECK(!reader->next(&row), "a row more than written");
    FUZZ_CHECK(reader->error().isEmpty(), "error: %s", qPrintable(reader->error()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::Input in(data, size);
    const quint8 flags = in.take<quint8>();
    if (flags & 0x80) {
        roundTrip(in, flags);
    } else {
        size_t n = 0;
        const uint8_t *rest = in.bytes(size, &n);
        rawBytes(QByteArray(reinterpret_cast<const char *>(rest), qsizetype(n)));
    }
    return 0;
}
