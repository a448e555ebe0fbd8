// The program's own parsers of typed numbers, dates and times, and its number patterns: any
// text is either refused or read as a value that reads back the same once shown.

#include <QString>

#include <cmath>

#include "data/formats.h"
#include "fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::Input in(data, size);
    const double value = in.take<double>();
    const int decimals = in.take<uint8_t>() % 16;
    size_t n = 0;
    const uint8_t *rest = in.bytes(4096, &n);
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(rest), qsizetype(n));

    bool ok = false;
    const QDate date = formats::parseDate(text, &ok);
    FUZZ_CHECK(ok == date.isValid(), "date %s", qPrintable(text));
    if (ok) {
        bool again = false;
        FUZZ_CHECK(formats::parseDate(formats::date(date), &again) == date && again, "date %s", qPrintable(text));
    }
    const QTime time = formats::parseTime(text, &ok);
    FUZZ_CHECK(ok == time.isValid(), "time %s", qPrintable(text));
    if (ok) {
        bool again = false;
        FUZZ_CHECK(formats::parseTime(formats::time(time, true), &again) == time && again, "time %s",
                   qPrintable(text));
    }

    double number = 0;
    if (formats::parseNumber(text, &number)) {
        FUZZ_CHECK(std::isfinite(number), "number %s", qPrintable(text));
        // What the editors show of a number they read reads back as that number, rounded.
        if (std::fabs(number) < 1e15) {
            const QString shown = formats::number(number, decimals);
            double back = 0;
            FUZZ_CHECK(formats::parseNumber(shown, &back), "shown %s of %s", qPrintable(shown), qPrintable(text));
            const double step = std::pow(10.0, -decimals);
            FUZZ_CHECK(std::fabs(back - number) <= step / 2 + std::fabs(number) * 1e-15 + 1e-300,
                       "%s shown as %s read back as %.17g", qPrintable(text), qPrintable(shown), back);
        }
    }

    // A pattern of any text formats any value without harm; the money and quantity forms of
    // a finite value read back as that value, rounded.
    const formats::Pattern pattern(text);
    const QString formatted = pattern.format(value);
    FUZZ_CHECK(formatted.size() < 4096 + 8 * (text.size() + 400), "pattern %s", qPrintable(text));
    FUZZ_CHECK(formats::pattern(value, text) == formatted, "cached pattern %s", qPrintable(text));
    if (std::isfinite(value) && std::fabs(value) < 1e15) {
        const QString money = formats::pattern(value, QStringLiteral(",0.00 ;-,0.00 "));
        double back = 0;
        FUZZ_CHECK(formats::parseNumber(money, &back) && std::fabs(back - value) <= 0.005 + std::fabs(value) * 1e-15,
                   "%.17g shown as %s", value, qPrintable(money));
    }
    return 0;
}
