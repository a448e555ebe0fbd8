#pragma once

#include <QString>

#include <optional>

// The platform's secret store (Secret Service: gnome-keyring, KWallet), service "Kalvora".
// Calls wait for the store, but never longer than a few seconds; they need a
// QCoreApplication. Secrets are never logged.
namespace secrets {

enum class Entry { DatabasePassword, LoginPassword };

// Whether a store runs in this session and answers; asked once per run, within a fraction of
// a second. Without one every call below fails at once.
bool present();

std::optional<QString> read(Entry entry); // nullopt: no such entry, or no usable store
bool write(Entry entry, const QString &value);
bool remove(Entry entry); // true also when there was nothing to remove
bool available();

} // namespace secrets
