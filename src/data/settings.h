#pragma once

#include <QString>

// The INI files in the program's "Ayarlar" folder. They are Windows files: Windows-1254 text
// (UTF-8 when they start with a byte-order mark), keys with blanks, CRLF line ends.
namespace settings {

QString programDir();
void setProgramDir(const QString &dir); // for tests; an empty text restores the default
QString settingsPath(const QString &name);

// Db_Ayar.ini [DB_YOL] "Veri Tabani Yol"; "" when the file, section or key is missing.
QString databaseFolder();
// Db_Ayar.ini [DB_YOL] "Veri Tabani Kullanici": the database account's user name, a setting
// of the installation; "SYSDBA" when not set. Its password lives only in the secret store.
QString databaseUser();

struct LoginEntries
{
    QString animsa, firma, kullanici;
};

// Acilis.ini [ACILIS] ANIMSA, FIRMA, KULLANICI; missing values read as "".
LoginEntries readLoginEntries();
// Writes ANIMSA, FIRMA, KULLANICI and an empty SIFRE, keeping the rest of the file.
// Throws std::runtime_error when the file cannot be written.
void writeLoginEntries(const LoginEntries &entries);

} // namespace settings
