// A grid formats every visible cell through formats::pattern; exports and footers format whole
// columns. The figure compares formatting a million money values with the display pattern to
// the bare conversion of the same values by QString::number, measured in the same run.

#include "bench.h"
#include "data/formats.h"

#include <QString>

#include <vector>

namespace {

std::vector<double> sampleValues()
{
    std::vector<double> values;
    values.reserve(1000000);
    unsigned x = 12345;
    for (int i = 0; i < 1000000; ++i) {
        x = x * 1103515245u + 12345u;
        values.push_back(double(int(x % 200000000u) - 50000000) / 1000.0);
    }
    return values;
}

bench::Register patternFigure("formats.pattern_vs_number", [] {
    const std::vector<double> values = sampleValues();
    const QString pattern = QStringLiteral(",0.000 ;-,0.000 ");
    qsizetype sink = 0;
    const double plain = bench::medianSeconds(3, [&] {
        for (double v : values)
            sink += QString::number(v, 'f', 3).size();
    });
    const double formatted = bench::medianSeconds(3, [&] {
        for (double v : values)
            sink += formats::pattern(v, pattern).size();
    });
    bench::info("formats.pattern_million_cells", formatted, "s");
    bench::report("formats.pattern_vs_number", formatted / plain, 3.0);
    if (sink == 42)
        bench::info("formats.sink", double(sink));
});

} // namespace
