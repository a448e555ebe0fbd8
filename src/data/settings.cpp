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

// Loads the file if it exists; a missing or unreadable file leaves the store empty.
void load(CSimpleIniA &ini, const QString &path)
{
    ini.SetUnicode(false);
    ini.SetSpaces(false);
    ini.SetMultiKey(false);
    ini.SetMultiLine(false);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = file.readAll();
    if (ini.LoadData(bytes.constData(), size_t(bytes.size())) < 0)
        ini.Reset();
}

// SimpleIni keeps bytes as they are; a byte-order mark switches it to UTF-8.
QString decode(const CSimpleIniA &ini, const char *bytes)
{
    if (!bytes)
        return QString();
    if (ini.IsUnicode())
        return QString::fromUtf8(bytes);
    QStringDecoder decoder("windows-1254");
    return decoder.decode(QByteArrayView(bytes));
}

QByteArray encode(const CSimpleIniA &ini, const QString &text)
{
    // The file is line based: a line break in a value would make keys of its own.
    QString flat = text;
    flat.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (ini.IsUnicode())
        return flat.toUtf8();
    QStringEncoder encoder("windows-1254");
    return encoder.encode(flat);
}

QString value(const CSimpleIniA &ini, const char *section, const char *key)
{
    return decode(ini, ini.GetValue(section, key, nullptr));
}

} // namespace

QString programDir()
{
    const QString &dir = programDirOverride();
    return dir.isEmpty() ? programDirFor(QCoreApplication::applicationDirPath()) : dir;
}

QString programDirFor(const QString &executableDir)
{
    // The folder layout of a program kept in a folder of its own always wins, so existing
    // installations keep working as they are.
    if (QFileInfo(executableDir + QStringLiteral("/Ayarlar")).isDir())
        return executableDir;
    const QString pointed = pointedProgramDir();
    return pointed.isEmpty() ? executableDir : pointed;
}

QString pointerFile(PointerScope scope)
{
    const QStringList folders = QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation);
    // The user's folder comes first, then the system's (XDG_CONFIG_DIRS, /etc/xdg by default).
    const QString folder = scope == PointerScope::User ? folders.value(0) : folders.value(1);
    return folder.isEmpty() ? QString() : folder + QLatin1Char('/') + QLatin1String(pointerName);
}

QString pointedProgramDir()
{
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

QString databaseFolder()
{
    CSimpleIniA ini;
    load(ini, settingsPath(QString::fromLatin1(dbFile)));
    return value(ini, "DB_YOL", "Veri Tabani Yol");
}

QString databaseUser()
{
    CSimpleIniA ini;
    load(ini, settingsPath(QString::fromLatin1(dbFile)));
    const QString user = value(ini, "DB_YOL", "Veri Tabani Kullanici").trimmed();
    return user.isEmpty() ? QStringLiteral("SYSDBA") : user;
}

LoginEntries readLoginEntries()
{
    CSimpleIniA ini;
    load(ini, settingsPath(QString::fromLatin1(loginFile)));
    return {value(ini, loginSection, "ANIMSA"), value(ini, loginSection, "FIRMA"),
            value(ini, loginSection, "KULLANICI")};
}

void writeLoginEntries(const LoginEntries &entries)
{
    const QString path = settingsPath(QString::fromLatin1(loginFile));
    CSimpleIniA ini;
    load(ini, path);
    const std::pair<const char *, QString> values[] = {{"ANIMSA", entries.animsa},
                                                       {"FIRMA", entries.firma},
                                                       {"KULLANICI", entries.kullanici},
                                                       {"SIFRE", QString()}};
    for (const auto &[key, text] : values) {
        if (ini.SetValue(loginSection, key, encode(ini, text).constData()) < 0)
            throw std::runtime_error("Ayar dosyasına yazılamadı: " + path.toStdString());
    }
    std::string lf;
    if (ini.Save(lf, ini.IsUnicode()) < 0)
        throw std::runtime_error("Ayar dosyasına yazılamadı: " + path.toStdString());
    // SimpleIni separates sections by two empty lines; one is what people write by hand.
    QByteArray crlf;
    crlf.reserve(qsizetype(lf.size() + lf.size() / 8));
    int newlines = 0;
    for (char c : lf) {
        if (c == '\n') {
            if (++newlines > 2)
                continue;
            crlf += '\r';
        } else {
            newlines = 0;
        }
        crlf += c;
    }
    QSaveFile file(path);
    // The folder may be closed to new files while the file itself is writable.
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly) || file.write(crlf) != crlf.size() || !file.commit())
        throw std::runtime_error(("Ayar dosyasına yazılamadı: " + path + " (" +
                                  file.errorString() + ")")
                                     .toStdString());
}

} // namespace settings
