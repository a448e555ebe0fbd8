/*
 * Builds a throwaway installation in a temporary directory and makes it current through the
 * process-wide program directory setting. The constructor turns setup errors into m_error and
 * leaves m_valid false; the destructor clears the setting again. In server mode the folders are
 * opened to the server's user before setup::init runs on them. The remaining helpers run
 * data-driven tests over both modes and read single values back.
 */
#include "tempinstallation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <sys/stat.h>

#include "data/settings.h"

namespace testsupport {

bool serverAvailable()
{
    return !qEnvironmentVariableIsEmpty("KALVORA_TEST_FB_HOST")
           && !qEnvironmentVariableIsEmpty("KALVORA_TEST_FB_PASSWORD");
}

fb::Credentials serverCredentials()
{
    fb::Credentials c;
    c.user = QStringLiteral("SYSDBA");
    c.password = qEnvironmentVariable("KALVORA_TEST_FB_PASSWORD");
    return c;
}

bool openToServer(const QString &folder)
{
    if (chmod(QFile::encodeName(folder).constData(), 0777) != 0)
        return false;
    // The server's user needs the others-execute bit on each parent to pass through it. A parent
    // that has it is not touched, since chmod fails on a folder owned by someone else. `folder`
    // must be absolute, as the walk ends at "/".
    for (QString f = QFileInfo(folder).path(); f != QLatin1String("/"); f = QFileInfo(f).path()) {
        struct stat st{};
        const QByteArray name = QFile::encodeName(f);
        if (stat(name.constData(), &st) != 0)
            return false;
        if ((st.st_mode & S_IXOTH) == 0 && chmod(name.constData(), st.st_mode | S_IXOTH) != 0)
            return false;
    }
    return true;
}

QString prepareServerFolder(const QString &root, const QString &local)
{
    // The server cannot make folders: they are made here and opened to it.
    const QString data = local + QStringLiteral("/Bos_Data");
    // The root is opened too, because QTemporaryDir creates it for its owner alone.
    if (!QDir().mkpath(data) || !openToServer(root) || !openToServer(local) || !openToServer(data))
        return QString();
    // Host "db1" and local folder "/tmp/kalvora-test-Ab12Cd/db" give
    // "db1:/tmp/kalvora-test-Ab12Cd/db".
    return qEnvironmentVariable("KALVORA_TEST_FB_HOST") + QLatin1Char(':') + local;
}

TempInstallation::TempInstallation(Mode mode)
    : m_dir(mode == Mode::Server ? QStringLiteral("/tmp/kalvora-test-XXXXXX")
                                 : QDir::tempPath() + QStringLiteral("/kalvora-test-XXXXXX")),
      m_mode(mode)
{
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder: ") + m_dir.errorString();
        return;
    }
    setup::InitOptions o;
    o.programDir = m_dir.path() + QStringLiteral("/program");
    o.companyCode = companyCode;
    o.userName = userName;
    o.password = password;
    const QString local = m_dir.path() + QStringLiteral("/db");
    if (mode == Mode::Server) {
        if (!serverAvailable()) {
            m_error = QStringLiteral("no Firebird server (KALVORA_TEST_FB_HOST, "
                                     "KALVORA_TEST_FB_PASSWORD)");
            return;
        }
        o.dbFolder = prepareServerFolder(m_dir.path(), local);
        if (o.dbFolder.isEmpty()) {
            m_error = QStringLiteral("cannot prepare %1 for the server").arg(local);
            return;
        }
        // Kept in the member because open() uses the same credentials for later connections; in
        // embedded mode they stay as default-constructed.
        m_credentials = serverCredentials();
    } else {
        o.dbFolder = local;
    }
    o.credentials = m_credentials;
    try {
        m_installation = setup::init(o);
    } catch (const setup::Error &e) {
        m_error = e.message();
        return;
    }
    // Reached only when init did not throw, so a failed fixture leaves m_valid false and its
    // destructor does not touch the setting.
    settings::setProgramDir(m_installation.programDir);
    m_valid = true;
}

TempInstallation::~TempInstallation()
{
    // If another installation has become current since, its setting is left in place.
    if (m_valid && settings::programDir() == m_installation.programDir)
        settings::setProgramDir(QString());
}

std::unique_ptr<fb::Connection> TempInstallation::open(const QString &database) const
{
    auto c = std::make_unique<fb::Connection>();
    c->setCredentials(m_credentials);
    c->open(database);
    return c;
}

void addModeRows()
{
    QTest::addColumn<TempInstallation::Mode>("mode");
    QTest::newRow("embedded") << TempInstallation::Mode::Embedded;
    QTest::newRow("server") << TempInstallation::Mode::Server;
}

std::unique_ptr<TempInstallation> rowInstallation()
{
    // QFETCH reads the current data row, so this works only inside a test whose data function
    // called addModeRows() or added a `mode` column itself.
    QFETCH(TempInstallation::Mode, mode);
    if (mode == TempInstallation::Mode::Server && !serverAvailable())
        return nullptr;
    auto inst = std::make_unique<TempInstallation>(mode);
    if (!inst->isValid())
        qFatal("%s", qPrintable(inst->errorString()));
    return inst;
}

QVariant queryValue(fb::Connection *connection, const QString &sql)
{
    fb::Transaction t(connection);
    fb::Statement s(connection, sql);
    s.openCursor(&t);
    QVariant v;
    if (s.fetch()) {
        v = s.value(0);
        s.closeCursor();
    }
    t.commit();
    return v;
}

} // namespace testsupport
