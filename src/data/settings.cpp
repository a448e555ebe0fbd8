/*
 * Finds the program folder and reads and writes the INI files below it. settingsPath() builds on
 * programDir(), which prefers the folder set by setProgramDir(), then an executable's folder that
 * holds "Ayarlar", then the folder named by a pointer file. IniFile loads a file whole into
 * SimpleIni and converts between QString and the file's own encoding; setValue() changes memory
 * only, and save() writes everything back. The login and database functions open a fresh IniFile
 * on each call, so nothing read is kept between calls.
 */
#include "data/settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QStringEncoder>

#include <SimpleIni.h>

#include <stdexcept>
#include <string>

namespace settings {

namespace {

const char *const dbFile = "Db_Ayar.ini";
const char *const loginFile = "Acilis.ini";
const char *const loginSection = "ACILIS";
const char *const pointerName = "kalvora/installation.ini";
const char *const pointerKey = "Installation/ProgramFolder";

QString &programDirOverride()
{
    static QString dir;
    return dir;
}

} // namespace

QString programDir()
{
    // Without an override the folder is worked out anew on each call, which needs a
    // QCoreApplication to exist for applicationDirPath().
    const QString &dir = programDirOverride();
    return dir.isEmpty() ? programDirFor(QCoreApplication::applicationDirPath()) : dir;
}

QString programDirFor(const QString &executableDir)
{
    // The folder layout of a program kept in a folder of its own always wins, so existing
    // installations keep working as they are.
    if (QFileInfo(executableDir + QStringLiteral("/Ayarlar")).isDir())
        return executableDir;
    // With the executable in /usr/bin and a pointer naming /srv/prog, the result is /srv/prog;
    // with no pointer it is /usr/bin.
    const QString pointed = pointedProgramDir();
    return pointed.isEmpty() ? executableDir : pointed;
}

QString userFile(const QString &name)
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/kalvora/")
           + name;
}

QString pointerFile(PointerScope scope)
{
    // value() gives an empty text for a missing index, so a system without a second folder yields
    // "" here, which writePointer() turns into an exception.
    const QStringList folders = QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation);
    // The user's folder comes first, then the system's (XDG_CONFIG_DIRS, /etc/xdg by default).
    const QString folder = scope == PointerScope::User ? folders.value(0) : folders.value(1);
    return folder.isEmpty() ? QString() : folder + QLatin1Char('/') + QLatin1String(pointerName);
}

QString pointedProgramDir()
{
    // locate() searches the folders in order and stops at the first match, so a user's pointer
    // hides the system's even if it names no folder.
    const QString file = QStandardPaths::locate(QStandardPaths::GenericConfigLocation,
                                                QLatin1String(pointerName));
    return file.isEmpty() ? QString() : readPointer(file);
}

QString readPointer(const QString &file)
{
    const QSettings pointer(file, QSettings::IniFormat);
    return pointer.value(QLatin1String(pointerKey)).toString();
}

void writePointer(PointerScope scope, const QString &programDir)
{
    const QString file = pointerFile(scope);
    if (file.isEmpty() || !QDir().mkpath(QFileInfo(file).path()))
        throw std::runtime_error(("cannot create the folder of " + file).toStdString());
    QSettings pointer(file, QSettings::IniFormat);
    pointer.setValue(QLatin1String(pointerKey), programDir);
    // Forces the write now, so that status() can report its failure; left to the destructor, the
    // error would be lost.
    pointer.sync();
    if (pointer.status() != QSettings::NoError)
        throw std::runtime_error(("cannot write " + file).toStdString());
}

void setProgramDir(const QString &dir)
{
    programDirOverride() = dir;
}

QString settingsPath(const QString &name)
{
    return programDir() + QStringLiteral("/Ayarlar/") + name;
}

// Defined here so that the header does not need SimpleIni; the destructor is defaulted below for
// the same reason, since unique_ptr needs the complete type to delete it.
struct IniFile::Store
{
    CSimpleIniA ini;
};

IniFile::IniFile(const QString &path, Start start) : m_path(path), m_store(std::make_unique<Store>())
{
    CSimpleIniA &ini = m_store->ini;
    // These options must be set before loading. Text is taken as bytes, "=" is written without
    // blanks around it, a repeated key keeps one value, and a value that looks like a multi-line
    // block stays plain text.
    ini.SetUnicode(false);
    ini.SetSpaces(false);
    ini.SetMultiKey(false);
    ini.SetMultiLine(false);
    // An empty start never sees a byte-order mark, so such a file is written as Windows-1254.
    if (start == Start::Empty)
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = file.readAll();
    // SimpleIni keeps bytes as they are; a byte-order mark switches it to UTF-8.
    if (ini.LoadData(bytes.constData(), size_t(bytes.size())) < 0)
        ini.Reset();
}

IniFile::~IniFile() = default;

QString IniFile::value(const char *section, const char *key) const
{
    const CSimpleIniA &ini = m_store->ini;
    // The null default tells a missing key from one with an empty value, though both end as an
    // empty text for the caller.
    const char *bytes = ini.GetValue(section, key, nullptr);
    if (!bytes)
        return QString();
    if (ini.IsUnicode())
        return QString::fromUtf8(bytes);
    QStringDecoder decoder("windows-1254");
    return decoder.decode(QByteArrayView(bytes));
}

bool IniFile::setValue(const char *section, const char *key, const QString &text)
{
    CSimpleIniA &ini = m_store->ini;
    QString flat = text;
    // Each character is replaced by itself, so "a\r\nb" becomes "a" and "b" with two blanks
    // between them.
    flat.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    QByteArray bytes;
    if (ini.IsUnicode()) {
        bytes = flat.toUtf8();
    } else {
        QStringEncoder encoder("windows-1254");
        bytes = encoder.encode(flat);
        // Checked before SetValue, so a refused text leaves the earlier value in place.
        if (encoder.hasError())
            return false;
    }
    return ini.SetValue(section, key, bytes.constData()) >= 0;
}

QString IniFile::save() const
{
    const CSimpleIniA &ini = m_store->ini;
    std::string lf;
    // The second argument writes the byte-order mark back for a UTF-8 file; without it the next
    // load would read the text as Windows-1254.
    if (ini.Save(lf, ini.IsUnicode()) < 0)
        return QStringLiteral("the settings could not be put together");
    // SimpleIni separates sections by two empty lines; one is what people write by hand.
    QByteArray crlf;
    crlf.reserve(qsizetype(lf.size() + lf.size() / 8));
    int newlines = 0;
    for (char c : lf) {
        if (c == '\n') {
            // The first newline ends a line and the second makes one empty line; further ones are
            // dropped. "a=1\n\n\n[B]\n" becomes "a=1\r\n\r\n[B]\r\n".
            if (++newlines > 2)
                continue;
            crlf += '\r';
        } else {
            newlines = 0;
        }
        crlf += c;
    }
    QSaveFile file(m_path);
    // The folder may be closed to new files while the file itself is writable.
    file.setDirectWriteFallback(true);
    // A short write counts as a failure too, and then commit() is not reached.
    if (!file.open(QIODevice::WriteOnly) || file.write(crlf) != crlf.size() || !file.commit())
        return file.errorString();
    return QString();
}

QString databaseFolder()
{
    return IniFile(settingsPath(QString::fromLatin1(dbFile))).value("DB_YOL", "Veri Tabani Yol");
}

QString databaseUser()
{
    const IniFile ini(settingsPath(QString::fromLatin1(dbFile)));
    const QString user = ini.value("DB_YOL", "Veri Tabani Kullanici").trimmed();
    return user.isEmpty() ? QStringLiteral("SYSDBA") : user;
}

LoginEntries readLoginEntries()
{
    const IniFile ini(settingsPath(QString::fromLatin1(loginFile)));
    return {ini.value(loginSection, "ANIMSA"), ini.value(loginSection, "FIRMA"),
            ini.value(loginSection, "KULLANICI")};
}

void writeLoginEntries(const LoginEntries &entries)
{
    IniFile ini(settingsPath(QString::fromLatin1(loginFile)));
    // Builds the exception without throwing it; both failures below share its text and the file's
    // path.
    const auto fail = [&ini](const QString &reason) {
        return std::runtime_error(
            (QStringLiteral("Ayar dosyasına yazılamadı: ") + ini.path() + QStringLiteral(" (") + reason + u')')
                .toStdString());
    };
    // SIFRE is always set to an empty text, which overwrites whatever the file held under that
    // key.
    const std::pair<const char *, QString> values[] = {{"ANIMSA", entries.animsa},
                                                       {"FIRMA", entries.firma},
                                                       {"KULLANICI", entries.kullanici},
                                                       {"SIFRE", QString()}};
    // All values are set in memory before save(), so a text the encoding cannot hold stops the
    // whole write and leaves the file untouched.
    for (const auto &[key, text] : values) {
        if (!ini.setValue(loginSection, key, text))
            throw fail(QStringLiteral("%1: Windows-1254 dışında bir harf").arg(QLatin1String(key)));
    }
    if (const QString error = ini.save(); !error.isEmpty())
        throw fail(error);
}

} // namespace settings
