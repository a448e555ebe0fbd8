/*
 * Packs rows into memory chunks and unpacks single fields on demand. Both encoders produce the
 * same layout: one copies a fetched message straight into a chunk, the other builds the row from
 * QVariants in m_scratch first. Writing is a pair of steps, makeRoom to reserve and keep to
 * commit, with no other row written in between. Rows are appended and never moved, so a reference
 * stays good for the life of the store.
 */
#include "rowstore.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <ibase.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <utility>

#include <sys/mman.h>

RowStore::RowStore(const std::vector<Slot> &fieldSlots) : m_slots(fieldSlots)
{
    // One bit per field, rounded up: 9 fields need (9 + 7) / 8 = 2 bytes.
    m_nullBytes = int((fieldSlots.size() + 7) / 8);
    for (int i = 0; i < int(fieldSlots.size()); ++i) {
        const Slot &s = fieldSlots[size_t(i)];
        if (s.fixedOffset >= 0) {
            m_fixedBytes = std::max(m_fixedBytes, s.fixedOffset + s.fixedSize);
            m_fixedFields.push_back(i);
        } else {
            m_varFields.push_back(i);
            // Variable fields that are not plain text must be read through the statement, which
            // makes encode measure them first.
            m_hasBlobs = m_hasBlobs || (s.rawType != SQL_VARYING && s.rawType != SQL_TEXT);
        }
    }
}

// Fixed values are laid end to end in field order without padding, so they may be unaligned and
// are accessed by memcpy. For a short, a varying and a 64-bit integer the offsets are 0, -1 and 2,
// and the varying gets varIndex 0.
std::vector<RowStore::Slot> RowStore::layoutFor(const fb::Statement &st)
{
    std::vector<Slot> fieldSlots;
    int offset = 0, var = 0;
    for (int i = 0; i < int(st.fields().size()); ++i) {
        const int scale = st.fields()[size_t(i)].scale;
        Slot s{st.rawType(i), scale, -1, 0, -1, std::pow(10.0, scale)};
        switch (s.rawType) {
        case SQL_SHORT: s.fixedSize = 2; break;
        case SQL_LONG: case SQL_FLOAT: case SQL_TYPE_DATE: case SQL_TYPE_TIME: s.fixedSize = 4; break;
        case SQL_INT64: case SQL_DOUBLE: case SQL_D_FLOAT: case SQL_TIMESTAMP: s.fixedSize = 8; break;
        case SQL_BOOLEAN: s.fixedSize = 1; break;
        default: s.varIndex = var++; break;
        }
        if (s.fixedSize) {
            s.fixedOffset = offset;
            offset += s.fixedSize;
        }
        fieldSlots.push_back(s);
    }
    return fieldSlots;
}

// The fetch loop's step: the row in the statement's output buffer, copied once, straight
// into its chunk, in room made for the longest row the layout allows. Nulls are taken
// without branching (they come and go from row to row) and values are copied in whole
// blocks: the output buffer has slack for that, and so has the room.
quint64 RowStore::encode(const fb::Statement &st)
{
    const unsigned char *buf = st.rawBuffer();
    const std::vector<fb::Statement::RawField> &raw = st.rawLayout();
    // A text takes at most one byte more here than in the message with its length and null
    // indicator; a long text (a blob) is read first to know its size. The slack takes the
    // block copies running past the last value.
    size_t room = size_t(m_nullBytes + m_fixedBytes) + st.rawBufferSize() + m_varFields.size()
                  + fb::Statement::RawSlack;
    if (m_hasBlobs) {
        m_blobTexts.clear();
        for (const int i : m_varFields) {
            const fb::Statement::RawField &f = raw[size_t(i)];
            if (f.type == SQL_VARYING || f.type == SQL_TEXT)
                continue;
            const bool null = isNull(buf, f);
            // A null adds an empty entry, keeping this list in step with the blob counter used
            // below.
            m_blobTexts.push_back(null ? QByteArray() : fb::text::encode(st.value(i).toString()));
            // The longest length prefix is 5 bytes, as 32 bits are split into groups of 7.
            room += lengthBytes(~0u) + size_t(m_blobTexts.back().size());
        }
    }
    char *row = makeRoom(room);
    // Block copies of the previous row may have left bytes here, and the bits below are only ORed
    // in.
    std::memset(row, 0, size_t(m_nullBytes));
    char *fixed = row + m_nullBytes;
    for (const int i : m_fixedFields) {
        const fb::Statement::RawField &f = raw[size_t(i)];
        // A null's bytes are copied too, and never read; 8 bytes each time, the next field
        // writing over what ran past this one.
        row[i / 8] |= char(isNull(buf, f) << (i % 8));
        // Relies on m_fixedFields being in ascending offset order: a short at 0 writes bytes 0 to
        // 7, then the field at 2 overwrites its surplus. What runs past the last field falls into
        // the variable part or the slack.
        std::memcpy(fixed + m_slots[size_t(i)].fixedOffset, buf + f.offset, 8);
    }
    char *p = fixed + m_fixedBytes;
    size_t blob = 0;
    for (const int i : m_varFields) {
        const fb::Statement::RawField &f = raw[size_t(i)];
        const bool null = isNull(buf, f);
        row[i / 8] |= char(null << (i % 8));
        if (f.type == SQL_VARYING || f.type == SQL_TEXT) {
            const bool varying = f.type == SQL_VARYING;
            const unsigned char *data = buf + f.offset + (varying ? 2 : 0);
            // The length prefix is capped at the declared length, which keeps the copy within the
            // room reserved.
            unsigned len = varying ? std::min(varyingLength(buf + f.offset), f.length) : f.length;
            // A null text still writes a zero length, because decode finds texts by counting
            // lengths.
            len = null ? 0 : len;
            p = writeLength(p, len);
            // A text of 20 bytes is copied as 32, but p advances by 20, so the next value
            // overwrites the surplus.
            for (unsigned k = 0; k < len; k += 16)
                std::memcpy(p + k, data + k, 16);
            p += len;
        } else {
            const QByteArray &text = m_blobTexts[blob++];
            p = writeLength(p, unsigned(text.size()));
            std::memcpy(p, text.constData(), size_t(text.size()));
            p += text.size();
        }
    }
    // Commits the bytes really used; the rest of the reserved room goes to the next row.
    return keep(size_t(p - row));
}

// Needs one value per slot, in slot order.
quint64 RowStore::encode(const std::vector<QVariant> &values)
{
    // Clearing first makes resize zero the whole prefix, while the capacity is kept for the next
    // row.
    m_scratch.clear();
    m_scratch.resize(size_t(m_nullBytes + m_fixedBytes), 0);
    for (int i = 0; i < int(m_slots.size()); ++i) {
        const Slot &s = m_slots[size_t(i)];
        const QVariant &v = values[size_t(i)];
        if (v.isNull()) {
            m_scratch[size_t(i / 8)] |= char(1 << (i % 8));
            if (s.varIndex >= 0)
                appendVar(nullptr, 0);
            continue;
        }
        // Taken anew for each field, as appendVar can reallocate m_scratch. For texts the offset
        // of -1 is clamped and p is not used.
        char *p = m_scratch.data() + m_nullBytes + std::max(0, s.fixedOffset);
        switch (s.rawType) {
        case SQL_SHORT: { const short x = short(fb::columnInteger(v, s.scale, 2)); std::memcpy(p, &x, 2); break; }
        case SQL_LONG: { const int x = int(fb::columnInteger(v, s.scale, 4)); std::memcpy(p, &x, 4); break; }
        case SQL_INT64: { const qint64 x = s.scale ? fb::scaledInteger(v, s.scale) : v.toLongLong(); std::memcpy(p, &x, 8); break; }
        case SQL_FLOAT: { const float x = v.toFloat(); std::memcpy(p, &x, 4); break; }
        case SQL_DOUBLE: case SQL_D_FLOAT: { const double x = v.toDouble(); std::memcpy(p, &x, 8); break; }
        case SQL_TYPE_DATE: {
            const QDate d = v.typeId() == QMetaType::QDateTime ? v.toDateTime().date() : v.toDate();
            const int x = fb::Statement::encodeDate(d);
            std::memcpy(p, &x, 4);
            break;
        }
        case SQL_TYPE_TIME: {
            const QTime t = v.typeId() == QMetaType::QDateTime ? v.toDateTime().time() : v.toTime();
            const unsigned x = fb::Statement::encodeTime(t);
            std::memcpy(p, &x, 4);
            break;
        }
        case SQL_TIMESTAMP: {
            const QDateTime dt = v.toDateTime();
            const int d = fb::Statement::encodeDate(dt.date());
            const unsigned t = fb::Statement::encodeTime(dt.time());
            // Date first, then time, the order decode reads them in.
            std::memcpy(p, &d, 4);
            std::memcpy(p + 4, &t, 4);
            break;
        }
        case SQL_BOOLEAN: *p = v.toBool() ? 1 : 0; break;
        default: {
            const QByteArray b = fb::text::encode(v.toString());
            appendVar(b.constData(), unsigned(b.size()));
            break;
        }
        }
    }
    return store();
}

// Neither the reference nor the field index is checked; the reference must come from this store's
// encode.
QVariant RowStore::decode(quint64 ref, int field) const
{
    const char *row = at(ref);
    if (row[field / 8] & (1 << (field % 8)))
        return QVariant();
    const Slot &s = m_slots[size_t(field)];
    if (s.fixedOffset < 0) {
        const char *p = row + m_nullBytes + m_fixedBytes;
        unsigned len = 0;
        // Texts have no stored offsets, so those in front are skipped one by one: varIndex 2 reads
        // three lengths and steps over two texts. Later text fields therefore cost more to read.
        for (int k = 0;; ++k) {
            p = readLength(p, &len);
            if (k == s.varIndex)
                return fb::text::decode(p, int(len));
            p += len;
        }
    }
    const char *p = row + m_nullBytes + s.fixedOffset;
    // A stored 12345 with scale 2 is divided by 100 and comes back as 123.45; unscaled integers
    // stay integers.
    const double div = s.factor;
    switch (s.rawType) {
    case SQL_SHORT: { short x; std::memcpy(&x, p, 2); return s.scale ? QVariant(x / div) : QVariant(qlonglong(x)); }
    case SQL_LONG: { int x; std::memcpy(&x, p, 4); return s.scale ? QVariant(x / div) : QVariant(qlonglong(x)); }
    case SQL_INT64: { qint64 x; std::memcpy(&x, p, 8); return s.scale ? QVariant(double(x) / div) : QVariant(qlonglong(x)); }
    case SQL_FLOAT: { float x; std::memcpy(&x, p, 4); return double(x); }
    case SQL_DOUBLE: case SQL_D_FLOAT: { double x; std::memcpy(&x, p, 8); return x; }
    case SQL_TYPE_DATE: { int x; std::memcpy(&x, p, 4); return fb::Statement::decodeDate(x); }
    case SQL_TYPE_TIME: { unsigned x; std::memcpy(&x, p, 4); return fb::Statement::decodeTime(x); }
    case SQL_TIMESTAMP: {
        int d; unsigned t;
        std::memcpy(&d, p, 4);
        std::memcpy(&t, p + 4, 4);
        return QDateTime(fb::Statement::decodeDate(d), fb::Statement::decodeTime(t));
    }
    case SQL_BOOLEAN: return bool(*p);
    }
    return QVariant();
}

// The key as an integer without building a QVariant (fetch loop, skip checks).
qint64 RowStore::integerAt(quint64 ref, int field) const
{
    const char *row = at(ref);
    // A null reads as 0, the same as a stored zero.
    if (row[field / 8] & (1 << (field % 8)))
        return 0;
    const Slot &s = m_slots[size_t(field)];
    const char *p = row + m_nullBytes + s.fixedOffset;
    // Integers come back raw, without their scale: 123.45 stored with scale 2 gives 12345. Other
    // types go through decode.
    switch (s.rawType) {
    case SQL_SHORT: { short x; std::memcpy(&x, p, 2); return x; }
    case SQL_LONG: { int x; std::memcpy(&x, p, 4); return x; }
    case SQL_INT64: { qint64 x; std::memcpy(&x, p, 8); return x; }
    }
    return decode(ref, field).toLongLong();
}

qint64 RowStore::bytes() const
{
    // Counts mapped memory, including the unused tails of chunks.
    qint64 n = 0;
    for (const Chunk &c : m_chunks)
        n += qint64(c.size);
    return n;
}

RowStore::Chunk::Chunk(size_t bytes) : size(bytes)
{
    void *p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        throw std::bad_alloc();
    data = static_cast<char *>(p);
    // Both madvise calls are hints whose failure is ignored; the mapping works without them.
    if (size >= LargestChunk)
        madvise(data, size, MADV_HUGEPAGE);
    madvise(data, size, MADV_POPULATE_WRITE); // where unknown, pages come on first use
}

RowStore::Chunk::~Chunk()
{
    // A moved-from chunk holds null. When m_chunks grows, ownership moves but the mapped bytes
    // stay put.
    if (data)
        munmap(data, size);
}

// The result is exactly 0 or 1, which encode shifts into the bitmap.
bool RowStore::isNull(const unsigned char *buf, const fb::Statement::RawField &f)
{
    short n;
    std::memcpy(&n, buf + f.nullOffset, sizeof n);
    return n != 0;
}

unsigned RowStore::varyingLength(const unsigned char *p)
{
    unsigned short n;
    std::memcpy(&n, p, sizeof n);
    return n;
}

// Lengths take 7 bits a byte, the last byte without the high bit: below 128, one byte.
size_t RowStore::lengthBytes(unsigned len)
{
    size_t n = 1;
    for (; len >= 0x80; len >>= 7)
        ++n;
    return n;
}

// Low bits go first: 300 becomes 0xAC (44 with the high bit set), then 0x02.
char *RowStore::writeLength(char *p, unsigned len)
{
    for (; len >= 0x80; len >>= 7)
        *p++ = char(0x80 | (len & 0x7f));
    *p++ = char(len);
    return p;
}

void RowStore::appendVar(const char *data, unsigned len)
{
    // A 32-bit length takes at most 5 bytes, so 8 are enough.
    char length[8];
    m_scratch.insert(m_scratch.end(), length, writeLength(length, len));
    m_scratch.insert(m_scratch.end(), data, data + len);
}

const char *RowStore::readLength(const char *p, unsigned *len)
{
    unsigned v = 0;
    int shift = 0;
    for (;;) {
        const unsigned char b = static_cast<unsigned char>(*p++);
        // Undoes writeLength: 0xAC gives 44, then 0x02 shifted by 7 adds 256, making 300.
        v |= unsigned(b & 0x7f) << shift;
        if (!(b & 0x80))
            break;
        shift += 7;
    }
    *len = v;
    return p;
}

// Room for a new row of at most n bytes at the end of the last chunk.
char *RowStore::makeRoom(size_t n)
{
    // A row never spans two chunks; the tail of the old one is left unused.
    if (m_chunks.empty() || m_used + n > m_chunks.back().size) {
        const size_t grown = m_chunks.empty() ? FirstChunk : std::min(LargestChunk, 2 * m_chunks.back().size);
        const size_t page = 4096;
        // A row larger than the planned chunk gets one of its own size in whole pages: 3,000,000
        // bytes become 733 pages, or 3,002,368 bytes.
        m_chunks.emplace_back(std::max(grown, (n + page - 1) / page * page));
        // Reset after the chunk exists, so if mapping throws, m_used still describes the old last
        // chunk.
        m_used = 0;
    }
    return m_chunks.back().data + m_used;
}

// The row written there takes n bytes; its reference.
quint64 RowStore::keep(size_t n)
{
    // Chunk index in the high 32 bits, offset in the low 32: offset 100 in chunk 3 gives
    // 12884901988. It must be formed before m_used moves on.
    const quint64 ref = (quint64(m_chunks.size() - 1) << 32) | quint64(m_used);
    m_used += n;
    return ref;
}

quint64 RowStore::store()
{
    // The size is exact here, so no slack is reserved.
    std::memcpy(makeRoom(m_scratch.size()), m_scratch.data(), m_scratch.size());
    return keep(m_scratch.size());
}
