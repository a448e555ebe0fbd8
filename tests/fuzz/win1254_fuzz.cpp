// The one conversion between the database's Windows-1254 bytes and the program's text: every
// byte reads as Qt's codec reads it (bytes the code page leaves undefined as the control
// character of that number, as Windows reads them), any bytes read and written back are the
// same bytes, and a text that cannot be written is refused rather than stored changed.

#include <QStringDecoder>
#include <QStringEncoder>

#include "data/fb.h"
#include "fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const char *bytes = reinterpret_cast<const char *>(data);
    const QString decoded = fb::text::decode(bytes, int(size));
    QStringDecoder qtDecoder("windows-1254");
    const QString reference = qtDecoder.decode(QByteArrayView(bytes, qsizetype(size)));
    FUZZ_CHECK(decoded.size() == qsizetype(size) && reference.size() == qsizetype(size), "one character per byte");
    for (qsizetype i = 0; i < decoded.size(); ++i) {
        const QChar expected = reference[i] == QChar::ReplacementCharacter ? QChar(uchar(bytes[i])) : reference[i];
        FUZZ_CHECK(decoded[i] == expected, "byte %02x read as %04x, not %04x", uchar(bytes[i]),
                   decoded[i].unicode(), expected.unicode());
    }
    FUZZ_CHECK(fb::text::encode(decoded) == QByteArray(bytes, qsizetype(size)), "bytes do not round-trip");

    // The same input as UTF-16 text, as an editor could hold it.
    const QString typed = QString::fromUtf16(reinterpret_cast<const char16_t *>(data), qsizetype(size / 2));
    QStringEncoder qtEncoder("windows-1254", QStringConverter::Flag::Stateless);
    const QByteArray reference8 = qtEncoder.encode(typed);
    bool onlyCodePage = true; // every character one that Qt's encoder knows
    for (QChar c : typed) {
        QStringEncoder one("windows-1254", QStringConverter::Flag::Stateless);
        const QByteArray ignored = one.encode(QStringView(&c, 1)); // the conversion runs here
        Q_UNUSED(ignored);
        onlyCodePage = onlyCodePage && !one.hasError();
    }
    try {
        const QByteArray encoded = fb::text::encode(typed);
        FUZZ_CHECK(fb::text::decode(encoded.constData(), int(encoded.size())) == typed, "text does not round-trip");
        if (onlyCodePage)
            FUZZ_CHECK(encoded == reference8, "differs from Qt's encoder");
    } catch (const fb::Error &) {
        FUZZ_CHECK(!onlyCodePage, "refused a text of the code page");
    }
    return 0;
}
