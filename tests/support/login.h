#pragma once
// Filling the login window by its controls' object names.

#include <QString>
#include <QWidget>

#include <optional>

namespace testsupport {

// Company, user and password as typed; the "remember" box is set only when `remember` is given.
void fillLogin(QWidget *giris, const QString &company, const QString &user, const QString &password,
               std::optional<bool> remember = std::nullopt);
// The fixture installation's company, user and password.
void fillLogin(QWidget *giris);

} // namespace testsupport
