#include "tablereader.h"

#include "csvreader.h"
#include "xlsreader.h"
#include "xlsxreader.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <array>

namespace import {

namespace {

constexpr qint64 kHeadBytes = 64 * 1024;

QByteArray head(const QString &path, qint64 bytes)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.read(bytes) : QByteArray();
}

} // namespace

FileKind detectKind(const QString &path)
{
    const QByteArray start = head(path, 4096);
    if (start.startsWith("PK\x03\x04"))
        return FileKind::Xlsx;
    if (start.startsWith(QByteArray::fromHex("D0CF11E0A1B11AE1")))
        return FileKind::Xls;
    // Plant software often names a text export ".xls": text is read as CSV whatever its name.
    if (!start.isEmpty() && !start.contains('\0'))
        return FileKind::Csv;
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("xlsx"))
        return FileKind::Xlsx;
    if (suffix == QLatin1String("xls"))
        return FileKind::Xls;
    return FileKind::Csv;
}

CsvOptions detectCsv(const QByteArray &head)
{
    CsvOptions options;
    QByteArrayView text(head);
    if (text.startsWith("\xEF\xBB\xBF")) {
        options.bom = true;
        text = text.sliced(3);
    } else {
        // Stateful, so that a character cut by the end of the head is no error.
        QStringDecoder utf8(QStringDecoder::Utf8);
        const QString decoded = utf8.decode(text);
        if (utf8.hasError())
            options.encoding = TextEncoding::Windows1254;
    }

    // The delimiter that cuts the first records (outside quotes) into the same number of
    // cells; failing that, the one found in most records.
    constexpr std::array<char, 3> candidates{';', ',', '\t'};
    constexpr int kRecords = 50;
    std::vector<std::array<int, 3>> counts;
    std::array<int, 3> current{};
    bool inQuotes = false;
    bool complete = false; // the head ends with a line end
    for (qsizetype i = 0; i < text.size() && int(counts.size()) < kRecords; ++i) {
        const char c = text[i];
        complete = false;
        if (c == '"') {
            inQuotes = !inQuotes;
        } else if (inQuotes) {
            continue;
        } else if (c == '\n' || c == '\r') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            counts.push_back(current);
            current = {};
            complete = true;
        } else {
            for (size_t k = 0; k < candidates.size(); ++k)
                current[k] += c == candidates[k];
        }
    }
    // A last record cut short by the end of the head would spoil the count.
    if (!complete && (counts.empty() || head.size() < kHeadBytes))
        counts.push_back(current);
    // Blank lines say nothing.
    std::erase_if(counts, [](const std::array<int, 3> &c) { return c == std::array<int, 3>{}; });

    int best = -1;
    std::pair<int, int> bestScore{0, 0};
    for (size_t k = 0; k < candidates.size(); ++k) {
        int found = 0;
        bool same = !counts.empty();
        for (const auto &c : counts) {
            found += c[k] > 0;
            same = same && c[k] == counts.front()[k];
        }
        if (found == 0)
            continue;
        const std::pair<int, int> score = same ? std::pair{1, counts.front()[k]} : std::pair{0, found};
        if (score > bestScore) {
            bestScore = score;
            best = int(k);
        }
    }
    if (best >= 0)
        options.delimiter = QLatin1Char(candidates[size_t(best)]);
    return options;
}

std::unique_ptr<TableReader> openTable(const QString &path, FileKind kind, const CsvOptions *csv, QString *error)
{
    switch (kind) {
    case FileKind::Csv: {
        if (!QFile::exists(path)) {
            *error = QStringLiteral("Dosya bulunamadı: %1").arg(path);
            return nullptr;
        }
        const CsvOptions options = csv ? *csv : detectCsv(head(path, kHeadBytes));
        auto reader = std::make_unique<CsvReader>(path, options);
        if (!reader->open()) {
            *error = reader->error();
            return nullptr;
        }
        return reader;
    }
    case FileKind::Xlsx:
        return openXlsx(path, error);
    case FileKind::Xls:
        return openXls(path, error);
    }
    return nullptr;
}

} // namespace import
