#pragma once
// A fresh installation with the program's data module open on its data database, as the
// program has it after login, and a connection of the test's own to seed rows and check what
// the windows stored.

#include <QString>
#include <QVariant>

#include <memory>

#include "support/tempinstallation.h"

class TFrm_DataModule;

namespace testsupport {

class ProgramFixture
{
public:
    ProgramFixture();
    ~ProgramFixture();
    ProgramFixture(const ProgramFixture &) = delete;
    ProgramFixture &operator=(const ProgramFixture &) = delete;

    // Makes it all; false with errorString() saying what could not be made.
    bool start(TempInstallation::Mode mode = TempInstallation::Mode::Embedded);
    QString errorString() const { return m_error; }
    // Closes the data module and the test's connection, before the installation goes.
    void stop();

    TempInstallation &installation() const { return *m_inst; }
    TFrm_DataModule *module() const { return m_module.get(); }
    fb::Connection *check() const { return m_check.get(); }

    void execute(const QString &sql) const;
    // The first column of the first row (invalid when there is none), through the test's connection.
    QVariant query(const QString &sql) const;
    int count(const QString &sql) const { return query(sql).toInt(); }
    // One row in each lookup table, named by `pattern` with %1 as the table's name in capitals.
    void seedLookups(const QString &pattern) const;

    static const char *const lookupTables[8];

private:
    std::unique_ptr<TempInstallation> m_inst;
    std::unique_ptr<fb::Connection> m_check;
    std::unique_ptr<TFrm_DataModule> m_module;
    QString m_error;
};

} // namespace testsupport
