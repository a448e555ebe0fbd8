/*
 * Fills a login window's child widgets, found by type and object name; the short overload passes
 * fixture constants to the full one.
 */
#include "login.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include "support/tempinstallation.h"
#include "support/widgets.h"

namespace testsupport {

void fillLogin(QWidget *giris, const QString &company, const QString &user, const QString &password,
               std::optional<bool> remember)
{
    child<QComboBox>(giris, "cxComboBox1")->setEditText(company);
    child<QLineEdit>(giris, "cxTextEdit1")->setText(user);
    child<QLineEdit>(giris, "cxTextEdit2")->setText(password);
    // Tests for presence, not value: `false` unticks the box, `nullopt` leaves it untouched.
    if (remember)
        child<QCheckBox>(giris, "cb1")->setChecked(*remember);
}

void fillLogin(QWidget *giris)
{
    fillLogin(giris, TempInstallation::companyCode, TempInstallation::userName, TempInstallation::password);
}

} // namespace testsupport
