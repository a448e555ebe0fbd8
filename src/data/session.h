#pragma once
// The user who logged in, kept by the login for the few rights the program checks.

#include <QString>

#include <optional>

namespace session {

struct User
{
    qint64 id = 0;  // KULLANICI.ID of the row the login found
    QString name;
};

void setUser(const std::optional<User> &user);
// Empty before a login.
std::optional<User> user();

} // namespace session
