#pragma once
// A fresh installation per test, made by the same code as "kalvora-setup init": embedded
// Firebird in a temporary folder by default, or through a Firebird server when the
// environment names one (KALVORA_TEST_FB_HOST, KALVORA_TEST_FB_PASSWORD).

#include <QMetaType>
#include <QString>
#include <QTemporaryDir>

#include <memory>

#include "data/fb.h"
#include "setup/setup.h"

namespace testsupport {

// True when KALVORA_TEST_FB_HOST and KALVORA_TEST_FB_PASSWORD are both set.
bool serverAvailable();
// SYSDBA with KALVORA_TEST_FB_PASSWORD for the server; nothing for embedded.
fb::Credentials serverCredentials();
// The server runs as its own user: it must reach and write the folders it creates files in.
bool openToServer(const QString &folder);
// Makes the database folder `local` (with its Bos_Data folder) inside `root`, all open to the
// server, and returns it as the server names it ("host:/path"); empty when it cannot be made.
QString prepareServerFolder(const QString &root, const QString &local);

class TempInstallation
{
public:
    enum class Mode { Embedded, Server };

    static inline const QString companyCode = QStringLiteral("DEMO");
    static inline const QString userName = QStringLiteral("admin");
    static inline const QString password = QStringLiteral("Gizli.Şifre1");

    // Makes the installation and points settings::programDir() at it. Check isValid():
    // a fixture that could not be made says why in errorString().
    explicit TempInstallation(Mode mode = Mode::Embedded);
    ~TempInstallation();
    TempInstallation(const TempInstallation &) = delete;
    TempInstallation &operator=(const TempInstallation &) = delete;

    bool isValid() const { return m_valid; }
    QString errorString() const { return m_error; }
    Mode mode() const { return m_mode; }

    // The local temporary folder holding everything.
    QString path() const { return m_dir.path(); }
    QString programDir() const { return m_installation.programDir; }
    // As the program sees it: a local path, or "host:/path" for the server.
    QString dbFolder() const { return m_installation.dbFolder; }
    QString companyDatabase() const { return m_installation.companyDatabase; }
    QString templateDatabase() const { return m_installation.templateDatabase; }
    QString dataDatabase() const { return m_installation.dataDatabase; }
    const setup::Installation &installation() const { return m_installation; }
    fb::Credentials credentials() const { return m_credentials; }

    // A connection of the test's own, for checking what a window stored. Embedded databases
    // admit one process at a time, but any number of connections within it.
    std::unique_ptr<fb::Connection> openCompany() const { return open(companyDatabase()); }
    std::unique_ptr<fb::Connection> openData() const { return open(dataDatabase()); }
    std::unique_ptr<fb::Connection> open(const QString &database) const;

private:
    QTemporaryDir m_dir;
    Mode m_mode;
    setup::Installation m_installation;
    fb::Credentials m_credentials;
    bool m_valid = false;
    QString m_error;
};

// Both kinds of installation, as the rows "embedded" and "server" of a `mode` column.
void addModeRows();
// The installation of the current row's `mode`: null for the server row when there is no server
// (the test skips it); one that cannot be made ends the run with the reason.
std::unique_ptr<TempInstallation> rowInstallation();

// Runs one select in its own transaction and returns the first column of the first row, or
// an invalid QVariant when there is no row.
QVariant queryValue(fb::Connection *connection, const QString &sql);

} // namespace testsupport

Q_DECLARE_METATYPE(testsupport::TempInstallation::Mode)
