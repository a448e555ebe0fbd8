// The settings files (Db_Ayar.ini, Acilis.ini) as anyone may have edited them: whatever they
// hold is read without harm, and login entries written over them read back as written (the
// format keeps no line breaks and, like Windows' own INI files, no blanks around a value).

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>

#include "data/settings.h"
#include "fuzz.h"

namespace {

QTemporaryDir *folder()
{
    // In memory where there is such a place: the target writes two files per input.
    static QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm/kalvora-fuzz-XXXXXX")
                                                                       : QDir::tempPath() + QStringLiteral("/kalvora-fuzz-XXXXXX"));
    return &dir;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    FUZZ_CHECK(f.open(QIODevice::WriteOnly | QIODevice::Truncate), "cannot write %s", qPrintable(path));
    f.write(bytes);
}

// What a value becomes in the file: line breaks turn into blanks, and the blanks and tabs
// around it go. Only those: the INI reader keeps a form feed or vertical tab that
// QString::trimmed() would strip.
QString expectedBack(const QString &written)
{
    QString s = written;
    s.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && blank(s.at(begin)))
        ++begin;
    while (end > begin && blank(s.at(end - 1)))
        --end;
    return s.mid(begin, end - begin);
}

bool storable(const QString &s)
{
    QStringEncoder encoder("windows-1254", QStringConverter::Flag::Stateless);
    const QByteArray ignored = encoder.encode(s); // the conversion runs here
    Q_UNUSED(ignored);
    return !encoder.hasError() && !s.contains(QChar(0));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    static int argc = 1;
    static char name[] = "fuzz_ini";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    QDir().mkpath(folder()->filePath(QStringLiteral("Ayarlar")));
    settings::setProgramDir(folder()->path());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray file(reinterpret_cast<const char *>(data), qsizetype(size));
    writeFile(settings::settingsPath(QStringLiteral("Db_Ayar.ini")), file);
    writeFile(settings::settingsPath(QStringLiteral("Acilis.ini")), file);
    (void)settings::databaseFolder();
    FUZZ_CHECK(!settings::databaseUser().isEmpty(), "no database user");
    const settings::LoginEntries read = settings::readLoginEntries();

    // Entries typed at a login: the text after the first NUL byte, split at SOH bytes.
    settings::LoginEntries typed;
    const qsizetype nul = file.indexOf('\0');
    if (nul >= 0) {
        const QList<QByteArray> parts = file.mid(nul + 1).split('\1');
        typed.animsa = QString::fromUtf8(parts.value(0));
        typed.firma = QString::fromUtf8(parts.value(1));
        typed.kullanici = QString::fromUtf8(parts.value(2));
    } else {
        typed = read;
    }
    try {
        settings::writeLoginEntries(typed);
    } catch (const std::exception &e) {
        FUZZ_CHECK(false, "writing failed: %s", e.what());
    }
    const settings::LoginEntries back = settings::readLoginEntries();
    const std::pair<QString, QString> fields[] = {
        {typed.animsa, back.animsa}, {typed.firma, back.firma}, {typed.kullanici, back.kullanici}};
    for (const auto &[written, reread] : fields) {
        if (storable(written))
            FUZZ_CHECK(reread == expectedBack(written), "wrote [%s], read back [%s]", qPrintable(written),
                       qPrintable(reread));
    }
    return 0;
}
