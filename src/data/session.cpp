/*
 * Keeps one optional user for the whole process, replaced by setUser and handed out as a copy.
 */
#include "session.h"

namespace session {

namespace {
std::optional<User> &current()
{
    static std::optional<User> u;
    return u;
}
} // namespace

void setUser(const std::optional<User> &user)
{
    current() = user;
}

std::optional<User> user()
{
    return current();
}

} // namespace session
