// The .xls writer fed any cells (texts of any characters and length, any number, dates and
// times of any day, any place on a sheet, sheets of any name): it writes a workbook that an
// independent reader (freexl) reads back cell for cell, or refuses with its own error.

#include <QDate>
#include <QDir>
#include <QMap>
#include <QTemporaryDir>

#include <freexl.h>

#include <cmath>
#include <vector>

#include "fuzz.h"
#include "xls/error.h"
#include "xls/limits.h"
#include "xls/workbook.h"
#include "xls/xlsreader.h"

namespace {

QString scratch()
{
    static QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm/kalvora-fuzz-XXXXXX")
                                                                       : QDir::tempPath() + QStringLiteral("/kalvora-fuzz-XXXXXX"));
    return dir.filePath(QStringLiteral("book.xls"));
}

// Characters a cell may hold: any of the basic plane but lone surrogate halves and NUL,
// which no text of the program carries and no reader keeps.
QString text(fuzz::Input &in, int length)
{
    QString s;
    for (int i = 0; i < length && !in.empty(); ++i) {
        char16_t c = in.take<char16_t>();
        if (c == 0 || (c >= 0xD800 && c <= 0xDFFF))
            c = u'x';
        s += QChar(c);
    }
    return s;
}

struct Expected
{
    int type;
    QString text;
    double number = 0;
};

using Place = std::pair<int, int>;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::Input in(data, size);
    xls::Workbook book;
    std::vector<xls::Sheet *> sheets{&book.addSheet(QStringLiteral("Seferler"))};
    std::vector<QMap<Place, Expected>> expected(1);
    for (int op = 0; op < 300 && !in.empty(); ++op) {
        const int kind = in.take<uint8_t>() % 8;
        const size_t s = in.take<uint8_t>() % sheets.size();
        xls::Sheet &sheet = *sheets[s];
        const int row = in.take<uint16_t>();
        const int column = in.take<uint8_t>();
        const Place place{row, column};
        switch (kind) {
        case 0: {
            int length = in.take<uint8_t>();
            if (length == 255)
                length = in.take<uint16_t>() % 40000;
            const QString t = text(in, length);
            try {
                sheet.writeText(row, column, t);
                FUZZ_CHECK(t.size() <= xls::MaxTextLength, "accepted %lld characters", qlonglong(t.size()));
                expected[s][place] = t.isEmpty() ? Expected{FREEXL_CELL_NULL, {}} : Expected{FREEXL_CELL_SST_TEXT, t};
            } catch (const xls::Error &) {
                FUZZ_CHECK(t.size() > xls::MaxTextLength, "refused %lld characters", qlonglong(t.size()));
            }
            break;
        }
        case 1: {
            const double v = in.take<double>();
            sheet.writeNumber(row, column, v);
            expected[s][place] = std::isfinite(v) ? Expected{FREEXL_CELL_DOUBLE, {}, v} : Expected{FREEXL_CELL_NULL, {}};
            break;
        }
        case 2:
        case 4: {
            // Any day from 1800 to 2099, and for a date-time a time of day in whole seconds.
            // (freexl reads serials as dates without the Gregorian century rule, so from
            // March 2100 on its dates run a day early per century year: not a writer's fault.)
            const QDate date = QDate(1800, 1, 1).addDays(in.take<uint32_t>() % 109572);
            const QTime time = QTime(0, 0).addSecs(int(in.take<uint32_t>() % 86400));
            if (kind == 2) {
                sheet.writeDate(row, column, date);
                expected[s][place] = date < QDate(1900, 1, 1)
                                         ? Expected{FREEXL_CELL_SST_TEXT, date.toString(QStringLiteral("dd.MM.yyyy"))}
                                         : Expected{FREEXL_CELL_DATE, date.toString(QStringLiteral("yyyy-MM-dd"))};
            } else {
                const QDateTime at(date, time);
                sheet.writeDateTime(row, column, at);
                expected[s][place] =
                    date < QDate(1900, 1, 1)
                        ? Expected{FREEXL_CELL_SST_TEXT, at.toString(QStringLiteral("dd.MM.yyyy HH:mm"))}
                        : Expected{FREEXL_CELL_DATETIME, at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))};
            }
            break;
        }
        case 3: {
            const QTime time = QTime(0, 0).addSecs(int(in.take<uint32_t>() % 86400));
            sheet.writeTime(row, column, time);
            expected[s][place] = Expected{FREEXL_CELL_TIME, time.toString(QStringLiteral("HH:mm:ss"))};
            break;
        }
        case 5:
            // Without a style an empty cell writes nothing: what was there stays.
            sheet.writeBlank(row, column);
            break;
        case 6: {
            const QString name = text(in, in.take<uint8_t>() % 40);
            try {
                xls::Sheet &added = book.addSheet(name);
                FUZZ_CHECK(added.name().size() <= 31 && !added.name().isEmpty(), "sheet name %s",
                           qPrintable(added.name()));
                for (QChar c : QStringLiteral("[]:*?/\\"))
                    FUZZ_CHECK(!added.name().contains(c), "sheet name %s", qPrintable(added.name()));
                sheets.push_back(&added);
                expected.emplace_back();
            } catch (const xls::Error &) {
            }
            break;
        }
        case 7: {
            // Past the last row or column.
            bool refused = false;
            try {
                sheet.writeNumber(xls::MaxRows + row, column, 1);
            } catch (const xls::Error &) {
                refused = true;
            }
            FUZZ_CHECK(refused, "wrote past the last row");
            break;
        }
        }
    }

    const QString path = scratch();
    try {
        FUZZ_CHECK(book.save(path), "save cancelled");
    } catch (const xls::Error &e) {
        FUZZ_CHECK(false, "save failed: %s", qPrintable(e.message()));
    }
    XlsReader reader(path);
    FUZZ_CHECK(reader.isOpen(), "freexl cannot open the workbook (error %d)", reader.openError());
    FUZZ_CHECK(reader.sheetCount() == int(sheets.size()), "%d sheets read, %d written", reader.sheetCount(),
               int(sheets.size()));
    for (size_t s = 0; s < sheets.size(); ++s) {
        FUZZ_CHECK(reader.sheetName(int(s)) == sheets[s]->name(), "sheet name %s read as %s",
                   qPrintable(sheets[s]->name()), qPrintable(reader.sheetName(int(s))));
        for (auto it = expected[s].constBegin(); it != expected[s].constEnd(); ++it) {
            const ReadCell got = reader.cell(int(s), unsigned(it.key().first), unsigned(it.key().second));
            const Expected &want = it.value();
            if (want.type == FREEXL_CELL_DOUBLE) {
                FUZZ_CHECK((got.type == FREEXL_CELL_DOUBLE || got.type == FREEXL_CELL_INT)
                               && got.text.toDouble() == want.number,
                           "row %d column %d: %.17g read as %s", it.key().first, it.key().second, want.number,
                           qPrintable(got.text));
            } else {
                FUZZ_CHECK(got.type == want.type && got.text == want.text, "row %d column %d: %s (type %d) read as %s (type %d)",
                           it.key().first, it.key().second, qPrintable(want.text), want.type, qPrintable(got.text),
                           got.type);
            }
        }
    }
    return 0;
}
