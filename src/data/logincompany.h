#pragma once
// The company the user logged in to, kept by the login so that printed pages can carry its
// title.

#include <QString>

#include <optional>

namespace session {

struct Company
{
    qint64 id = 0; // FIRMA_TANIM.ID
    QString code;  // FIRMA_KODU
    QString title; // UNVANI as it was at the login
};

void setCompany(const std::optional<Company> &company);
// Empty before a login.
std::optional<Company> company();
// The company's title as the company database holds it now (it may have been edited since
// the login); the one read at the login when the database cannot tell; empty before a login.
QString companyTitle();

} // namespace session
