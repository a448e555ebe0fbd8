#pragma once

#include <QString>

// User passwords are kept as self-describing Argon2 hashes; older databases still hold them
// in the clear, and both forms must keep working.
namespace passwords {

// Throws std::runtime_error when the hash cannot be made (library unusable, out of memory).
QString hash(const QString &clear);
bool isHashed(const QString &stored);
bool verify(const QString &typed, const QString &stored);

} // namespace passwords
