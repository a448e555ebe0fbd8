/*
 * Sets up an installation with two connections to the same data database: the data module's, and a
 * plain one that the SQL helpers run through. start() must have succeeded before execute(),
 * query() or seedLookups(), which use the plain connection without checking it.
 */
#include "program.h"

#include "data/datamodules.h"
#include "data/fb.h"

namespace testsupport {

const char *const ProgramFixture::lookupTables[8] = {"semt",  "mahalle", "cadde", "sokak",
                                                     "cinsi", "plaka",   "plent", "formen"};

ProgramFixture::ProgramFixture() = default;

ProgramFixture::~ProgramFixture()
{
    stop();
}

bool ProgramFixture::start(TempInstallation::Mode mode)
{
    m_inst = std::make_unique<TempInstallation>(mode);
    if (!m_inst->isValid()) {
        m_error = m_inst->errorString();
        return false;
    }
    try {
        m_check = m_inst->openData();
        m_module = std::make_unique<TFrm_DataModule>();
        m_module->IBDatabase->setCredentials(m_inst->credentials());
        m_module->IBDatabase->open(m_inst->dataDatabase());
    } catch (const fb::Error &e) {
        m_error = QStringLiteral("cannot open the data database: ") + e.message();
        return false;
    }
    return true;
}

void ProgramFixture::stop()
{
    // Both connections go while m_inst still exists. Each step accepts a null pointer, so the
    // destructor can follow an explicit stop() or a failed start().
    m_module.reset();
    if (m_check)
        m_check->close();
    m_check.reset();
}

void ProgramFixture::execute(const QString &sql) const
{
    m_check->executeImmediate(sql);
}

QVariant ProgramFixture::query(const QString &sql) const
{
    return queryValue(m_check.get(), sql);
}

void ProgramFixture::seedLookups(const QString &pattern) const
{
    for (const char *table : lookupTables) {
        // The pattern "İLK %1" gives "İLK SEMT" for semt; quotes are doubled afterwards, so an
        // apostrophe stays inside the SQL literal.
        const QString name = QString(pattern).replace(QLatin1String("%1"), QString::fromLatin1(table).toUpper());
        execute(QStringLiteral("insert into %1 values (gen_id(gen_%1_id, 1), '%2')")
                    .arg(QLatin1String(table), QString(name).replace(u'\'', QStringLiteral("''"))));
    }
}

} // namespace testsupport
