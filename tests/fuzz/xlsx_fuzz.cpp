// The .xlsx reader fed any file, or any sheet XML inside an otherwise sound workbook (with
// shared strings and date formats): it ends in rows or a Turkish message, never a crash, and
// keeps its bounds.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "fuzz.h"
#include "import/limits.h"
#include "import/tablereader.h"
#include "import/zipmaker.h"

namespace {

// Gives the path that each run overwrites. The directory is static, made on the first call and
// removed at exit, and lies in memory where /dev/shm exists.
QString scratch()
{
    static QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm/kalvora-fuzz-XXXXXX")
                                                                       : QDir::tempPath() + QStringLiteral("/kalvora-fuzz-XXXXXX"));
    return dir.filePath(QStringLiteral("tickets.xlsx"));
}

// Wraps the sheet XML in fixed parts that fit each other, so that mutations reach the sheet parser
// instead of failing at the zip. A sheet can use shared strings 0 and 1, the second split over two
// runs, and cell styles 0 to 3, where style 3 is the custom date-time format.
QByteArray workbook(const QByteArray &sheet)
{
    // Ends in a slash so that part types can be appended; the r: namespace is the same address
    // without it, hence chopped(1) below.
    const QByteArray rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    const QByteArray pkg = "http://schemas.openxmlformats.org/package/2006/relationships";
    const QByteArray main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    return zip({
        {"_rels/.rels", "<Relationships xmlns=\"" + pkg + "\"><Relationship Id=\"rId1\" Type=\"" + rel
                            + "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
        {"xl/workbook.xml", "<workbook xmlns=\"" + main + "\" xmlns:r=\"" + rel.chopped(1)
                                + "\"><sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels",
         "<Relationships xmlns=\"" + pkg + "\"><Relationship Id=\"rId1\" Type=\"" + rel
             + "worksheet\" Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"rId2\" Type=\"" + rel
             + "sharedStrings\" Target=\"sharedStrings.xml\"/><Relationship Id=\"rId3\" Type=\"" + rel
             + "styles\" Target=\"styles.xml\"/></Relationships>"},
        {"xl/sharedStrings.xml", "<sst xmlns=\"" + main + "\"><si><t>Tarih</t></si><si><r><t>Ş</t></r><r><t>oför</t></r></si></sst>"},
        {"xl/styles.xml", "<styleSheet xmlns=\"" + main + "\"><numFmts><numFmt numFmtId=\"164\" formatCode=\"dd.mm.yyyy hh:mm\"/>"
                              "</numFmts><cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/><xf numFmtId=\"20\"/><xf numFmtId=\"164\"/>"
                              "</cellXfs></styleSheet>"},
        {"xl/worksheets/sheet1.xml", sheet},
    });
}

} // namespace

// The first byte selects the mode and the remainder is the payload: an odd byte wraps it as a
// sheet, an even one writes it as the whole file.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Without a first byte there is no mode to read, and size - 1 would wrap around.
    if (size == 0)
        return 0;
    const QByteArray rest(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
    const QString path = scratch();
    {
        QFile f(path);
        const QByteArray bytes = data[0] & 1 ? workbook(rest) : rest;
        FUZZ_CHECK(f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size(), "cannot write");
    }
    QString error;
    auto reader = import::openTable(path, import::FileKind::Xlsx, nullptr, &error);
    if (!reader) {
        FUZZ_CHECK(!error.isEmpty(), "refused without a message");
        return 0;
    }
    import::Row row;
    qint64 rows = 0;
    while (reader->next(&row)) {
        // An empty row must be skipped by the reader, not handed out.
        FUZZ_CHECK(!row.isEmpty() && row.size() <= import::kMaxColumns, "%lld cells", qlonglong(row.size()));
        FUZZ_CHECK(row.last().isValid(), "a row ending in an empty cell");
        for (const QVariant &cell : row) {
            const int type = cell.typeId();
            // UnknownType is an invalid QVariant, the mark of a gap between filled cells.
            FUZZ_CHECK(type == QMetaType::UnknownType || type == QMetaType::QString || type == QMetaType::Double
                           || type == QMetaType::QDate || type == QMetaType::QTime || type == QMetaType::QDateTime,
                       "a cell of type %s", cell.typeName());
            // Empty text must arrive as an invalid cell, so that callers have one kind of empty to
            // test for.
            FUZZ_CHECK(type != QMetaType::QString || !cell.toString().isEmpty(), "an empty text cell");
        }
        // Measured against the fuzz input, not the zip built from it: 10 bytes allow at most 41
        // rows. It catches a reader that makes rows up or never ends.
        FUZZ_CHECK(++rows <= qint64(size) * 4 + 1, "more rows than the file can hold");
    }
    // The call that returns false must also clear the row, so no stale cells remain.
    FUZZ_CHECK(row.isEmpty(), "a row given at the end");
    return 0;
}
