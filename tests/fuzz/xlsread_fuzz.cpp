// The .xls reader (freexl underneath) fed any file: it ends in rows or a Turkish message, never
// a crash.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "fuzz.h"
#include "import/limits.h"
#include "import/tablereader.h"

// Each input becomes a file on disk, because openTable takes a path; a refusal must explain
// itself, and rows that do come out must keep the reader's limits.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Static, so that one directory serves the whole run and the same file is overwritten each
    // time; /dev/shm keeps that in memory.
    static QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm/kalvora-fuzz-XXXXXX")
                                                                       : QDir::tempPath() + QStringLiteral("/kalvora-fuzz-XXXXXX"));
    const QString path = dir.filePath(QStringLiteral("tickets.xls"));
    {
        // The inner scope closes the file, flushing it, before the reader opens it.
        QFile f(path);
        FUZZ_CHECK(f.open(QIODevice::WriteOnly | QIODevice::Truncate)
                       && f.write(reinterpret_cast<const char *>(data), qint64(size)) == qint64(size),
                   "cannot write");
    }
    QString error;
    auto reader = import::openTable(path, import::FileKind::Xls, nullptr, &error);
    if (!reader) {
        FUZZ_CHECK(!error.isEmpty(), "refused without a message");
        return 0;
    }
    import::Row row;
    while (reader->next(&row)) {
        // Trailing empty cells must have been cut off.
        FUZZ_CHECK(!row.isEmpty() && row.size() <= import::kMaxColumns && row.last().isValid(), "%lld cells",
                   qlonglong(row.size()));
        FUZZ_CHECK(reader->rowNumber() >= 1 && reader->rowNumber() <= reader->progressTotal(), "row %lld",
                   qlonglong(reader->rowNumber()));
    }
    return 0;
}
