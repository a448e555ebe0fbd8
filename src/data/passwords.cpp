/*
 * Turns clear passwords into salted Argon2 strings and checks typed ones against whichever form is
 * stored. isHashed judges the form by its shape alone, and verify uses that to choose between
 * libsodium and a plain comparison.
 */
#include "data/passwords.h"

#include <QByteArray>
#include <QRegularExpression>

#include <sodium.h>

#include <stdexcept>

namespace passwords {

namespace {

void ensureSodium()
{
    // sodium_init returns 1 when the library was already set up, so just a negative result is a
    // failure.
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw std::runtime_error("libsodium could not be initialised");
}

} // namespace

QString hash(const QString &clear)
{
    ensureSodium();
    const QByteArray utf8 = clear.toUtf8();
    // The text carries its own random salt, so hashing one password twice gives different strings;
    // compare through verify.
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, utf8.constData(), quint64(utf8.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw std::runtime_error("password hash failed (out of memory)");
    return QString::fromLatin1(out);
}

bool isHashed(const QString &stored)
{
    // The encoded form: $argon2id$v=19$m=65536,t=2,p=1$<salt>$<hash>, both in unpadded base64.
    static const QRegularExpression form(QStringLiteral(
        "^\\$argon2id?\\$v=\\d{1,4}\\$m=\\d{1,10},t=\\d{1,10},p=\\d{1,3}"
        "\\$[A-Za-z0-9+/]{8,}\\$[A-Za-z0-9+/]{16,}$"));
    // STRBYTES counts the closing zero, so the text itself must be shorter.
    return stored.size() < int(crypto_pwhash_STRBYTES) && form.match(stored).hasMatch();
}

bool verify(const QString &typed, const QString &stored)
{
    // An empty stored value matches nothing, not even an empty typed password.
    if (stored.isEmpty())
        return false;
    if (!isHashed(stored))
        return typed == stored;
    ensureSodium();
    const QByteArray hashText = stored.toLatin1();
    const QByteArray utf8 = typed.toUtf8();
    return crypto_pwhash_str_verify(hashText.constData(), utf8.constData(),
                                    quint64(utf8.size())) == 0;
}

} // namespace passwords
