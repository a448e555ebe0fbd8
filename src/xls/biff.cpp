/*
 * Turns strings and numbers into the bytes of BIFF8 records. The string functions choose one or
 * two bytes per character with fitsLatin1 and leave the copying to putChars. putSharedStrings also
 * watches the room left in the open record and goes on in a CONTINUE record when it runs out. toRk
 * touches no buffer and reports whether a number has a four-byte form.
 */
#include "biff.h"

#include <QList>

#include <algorithm>
#include <memory>
#include <cmath>

namespace xls::biff {

bool fitsLatin1(const QString &text)
{
    const QChar *p = text.constData();
    const QChar *end = p + text.size();
    for (; p != end; ++p)
        if (p->unicode() > 0xFF)
            return false;
    return true;
}

// `compressed` must agree with fitsLatin1 for this text, since the one-byte branch keeps just the
// low byte of each character. `from` and `count` are UTF-16 units and are not checked.
void putChars(QByteArray &out, const QString &text, qsizetype from, qsizetype count,
              bool compressed)
{
    const ushort *src = text.utf16() + from;
    const qsizetype at = out.size();
    if (compressed) {
        out.resize(at + count);
        char *dst = out.data() + at;
        for (qsizetype i = 0; i < count; ++i)
            dst[i] = char(src[i]);
    } else {
        out.resize(at + 2 * count);
        char *dst = out.data() + at;
        for (qsizetype i = 0; i < count; ++i)
            qToLittleEndian(quint16(src[i]), dst + 2 * i);
    }
}

void putShortString(QByteArray &out, const QString &text)
{
    const bool compressed = fitsLatin1(text);
    put8(out, quint8(text.size()));
    put8(out, compressed ? 0 : 1);
    putChars(out, text, 0, text.size(), compressed);
}

void putLongString(QByteArray &out, const QString &text)
{
    const bool compressed = fitsLatin1(text);
    put16(out, quint16(text.size()));
    put8(out, compressed ? 0 : 1);
    putChars(out, text, 0, text.size(), compressed);
}

void putSharedStrings(QByteArray &out, qint64 streamBase, const QList<QString> &strings,
                      quint32 totalReferences)
{
    const quint32 unique = quint32(strings.size());
    // Excel's own choice: at most 128 index entries, at least 8 strings each.
    const quint16 perBucket = quint16(std::max<quint32>(8, (unique + 127) / 128));
    // Gathered on the side: positions are known while the strings are written, but EXTSST follows
    // the last of them.
    QByteArray index;

    auto record = std::make_unique<RecordBuilder>(out, Sst);
    put32(out, totalReferences);
    put32(out, unique);
    auto room = [&] { return MaxRecordData - record->dataSize(); };
    auto nextRecord = [&] {
        // finish() measures up to the end of `out`, so it must run before the next header is
        // appended.
        record->finish();
        record = std::make_unique<RecordBuilder>(out, Continue);
    };

    for (quint32 i = 0; i < unique; ++i) {
        const QString &s = strings[i];
        const bool compressed = fitsLatin1(s);
        const int charSize = compressed ? 1 : 2;
        // The length and flags never split from the string's first character.
        if (room() < 3 + (s.isEmpty() ? 0 : charSize))
            nextRecord();
        if (i % perBucket == 0) {
            // Taken after any change of record, so both values point into the record holding the
            // string: its stream position, and its offset from the record header. The first string
            // has offset 4 + 8 = 12.
            put32(index, quint32(streamBase + out.size()));
            put16(index, quint16(out.size() - record->start()));
            put16(index, 0);
        }
        put16(out, quint16(s.size()));
        put8(out, compressed ? 0 : 1);
        qsizetype done = 0;
        while (done < s.size()) {
            const qsizetype fit = std::min<qsizetype>(s.size() - done, room() / charSize);
            if (fit == 0) {
                // A string going on in the next record restates its compression there, and
                // a UTF-16 character is never cut in half.
                nextRecord();
                put8(out, compressed ? 0 : 1);
                continue;
            }
            putChars(out, s, done, fit, compressed);
            done += fit;
        }
    }
    record->finish();

    RecordBuilder ext(out, ExtSst);
    put16(out, perBucket);
    out.append(index);
    ext.finish();
}

bool toRk(double value, quint32 &rk)
{
    // The low two bits name the form: 5 gives 5 * 4 + 2 = 22, 1.25 gives 125 * 4 + 3 = 503, and
    // 0.125 keeps the upper half of its double, 0x3FC00000.
    constexpr double lo = -(1 << 29), hi = (1 << 29) - 1;
    if (!std::isfinite(value))
        return false;
    if (value == std::trunc(value) && value >= lo && value <= hi && !(value == 0 && std::signbit(value))) {
        rk = (quint32(qint32(value)) << 2) | 2;
        return true;
    }
    const double hundred = value * 100;
    // Dividing back must give the same double, because the multiplication may have rounded to a
    // whole number.
    if (hundred == std::trunc(hundred) && hundred >= lo && hundred <= hi
        && double(qint32(hundred)) / 100 == value) {
        rk = (quint32(qint32(hundred)) << 2) | 3;
        return true;
    }
    quint64 bits;
    std::memcpy(&bits, &value, 8);
    if ((bits & 0x3FFFFFFFFull) == 0) {
        rk = quint32(bits >> 32);
        return true;
    }
    return false;
}

} // namespace xls::biff
