#pragma once

#include <QString>

#include <memory>

// The INI files in the program's "Ayarlar" folder. They are Windows files: Windows-1254 text
// (UTF-8 when they start with a byte-order mark), keys with blanks, CRLF line ends.
namespace settings {

// One such file, read whole and written back whole, as Windows writes it: key=value, CRLF, one
// empty line between sections. What the program does not set is kept as it was.
class IniFile
{
public:
    enum class Start { FromFile, Empty };
    // A missing or unreadable file reads as an empty one.
    explicit IniFile(const QString &path, Start start = Start::FromFile);
    ~IniFile();

    QString path() const { return m_path; }
    // "" when the section or key is missing.
    QString value(const char *section, const char *key) const;
    // Refuses (false, nothing set) a text that the file's encoding cannot hold, rather than
    // writing a stand-in the program would later read back as another value. A line break in
    // the text becomes a blank: the file is line based.
    bool setValue(const char *section, const char *key, const QString &text);
    // Replaces the file; "" on success, otherwise the reason.
    QString save() const;

private:
    struct Store;
    QString m_path;
    std::unique_ptr<Store> m_store;
};

// The program folder: the folder of the executable when it holds "Ayarlar" (a program kept
// in a folder of its own); otherwise, for a program installed where it cannot write (such
// as /usr/bin), the folder the installation pointer names; otherwise the executable's.
QString programDir();
void setProgramDir(const QString &dir); // for tests; an empty text restores the default
// programDir() for an executable in `executableDir`.
QString programDirFor(const QString &executableDir);
QString settingsPath(const QString &name);
// A file of the user's own choices, not the installation's: "kalvora/<name>" in the user's
// configuration folder (~/.config), so that every user who shares an installation keeps his.
QString userFile(const QString &name);

// The installation pointer: "kalvora/installation.ini" in the XDG configuration folders,
// the user's own (~/.config) before the system's (/etc/xdg), holding the program folder of
// the installation that an installed program uses. kalvora-setup writes it.
enum class PointerScope { User, System };
QString pointerFile(PointerScope scope);
// The folder the first pointer file found names; "" when there is none.
QString pointedProgramDir();
// The folder a pointer file names; "" when it names none.
QString readPointer(const QString &file);
// Writes the pointer; throws std::runtime_error when the file cannot be written.
void writePointer(PointerScope scope, const QString &programDir);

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
