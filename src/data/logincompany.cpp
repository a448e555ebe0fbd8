/*
 * Keeps the logged-in company in one process-wide value that setCompany replaces and company
 * copies out. companyTitle prefers the title now in the company database and falls back to the one
 * kept from the login.
 */
#include "logincompany.h"

#include "data/datamodules.h"
#include "data/fb.h"

namespace session {

namespace {
std::optional<Company> &currentCompany()
{
    static std::optional<Company> c;
    return c;
}
} // namespace

void setCompany(const std::optional<Company> &company)
{
    currentCompany() = company;
}

std::optional<Company> company()
{
    return currentCompany();
}

QString companyTitle()
{
    const std::optional<Company> c = currentCompany();
    if (!c)
        return {};
    // The data module may not exist yet or its database may be closed.
    if (!Frm_DataModule_Firma || !Frm_DataModule_Firma->IBDatabase->isOpen())
        return c->title;
    try {
        fb::Statement select(Frm_DataModule_Firma->IBDatabase,
                             QStringLiteral("select UNVANI from FIRMA_TANIM where ID = :ID"));
        select.setParameter(QStringLiteral("ID"), c->id);
        select.openCursor(Frm_DataModule_Firma->IBTransaction->forReading());
        if (!select.fetch())
            return c->title;
        // An empty UNVANI is returned as it is; only a missing row falls back.
        const QString title = select.value(0).toString();
        select.closeCursor();
        return title;
    } catch (const fb::Error &) {
        // A title for a printed page is not worth stopping the print over.
        return c->title;
    }
}

} // namespace session
