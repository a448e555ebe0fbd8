/*
 * Converts between the database's Windows-1254 bytes and QString through two tables built once, on
 * first use. Each byte matches one UTF-16 unit, so lengths are equal on both sides.
 */
#include "fb.h"

#include <QHash>
#include <QStringDecoder>

#include <array>

namespace fb {

namespace {

struct Codec
{
    std::array<char16_t, 256> toUnicode{};
    QHash<char16_t, unsigned char> fromUnicode;
    Codec()
    {
        QStringDecoder d("windows-1254");
        for (int b = 0; b < 256; ++b) {
            const char c = char(b);
            QString s = d.decode(QByteArrayView(&c, 1));
            toUnicode[b] = s.isEmpty() ? u'\uFFFD' : s.at(0).unicode();
            // The first byte to give a character keeps it, so encoding has one fixed answer.
            if (!s.isEmpty() && !fromUnicode.contains(s.at(0).unicode()))
                fromUnicode.insert(s.at(0).unicode(), uchar(b));
        }
    }
};

const Codec &codec()
{
    static const Codec c;
    return c;
}

} // namespace

namespace text {

QString decode(const char *bytes, int length)
{
    const Codec &c = codec();
    QString s(length, Qt::Uninitialized);
    QChar *out = s.data();
    for (int i = 0; i < length; ++i) {
        const unsigned char b = static_cast<unsigned char>(bytes[i]);
        // Windows-1254 agrees with ASCII below 0x80, so only higher bytes need the table.
        out[i] = b < 0x80 ? QChar(b) : QChar(c.toUnicode[b]);
    }
    return s;
}

// Throws rather than substituting a character, so text isn't altered silently. Characters beyond
// 16 bits are refused too, since their surrogate halves aren't in the table.
QByteArray encode(const QString &s)
{
    const Codec &c = codec();
    QByteArray out(s.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t u = s.at(i).unicode();
        if (u < 0x80) {
            out[i] = char(u);
            continue;
        }
        auto it = c.fromUnicode.constFind(u);
        if (it == c.fromUnicode.constEnd())
            throw Error(QStringLiteral("\"%1\" karakteri veritabanına kaydedilemez (Windows-1254 "
                                       "karakter kümesinde yok)")
                            .arg(s.at(i)));
        out[i] = char(*it);
    }
    return out;
}

} // namespace text

} // namespace fb
