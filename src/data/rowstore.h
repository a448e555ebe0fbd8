#pragma once

#include <QByteArray>
#include <QVariant>

#include <utility>
#include <vector>

#include "fb.h"

// Rows are kept as packed bytes in large chunks: a null bitmap, the fixed-size values as the
// server sent them, then each text as a length and its Windows-1254 bytes. Values are decoded
// only when asked for, so a million trips cost little more than their text.
class RowStore
{
public:
    struct Slot
    {
        int rawType;
        int scale;       // decimal digits of scaled integers
        int fixedOffset; // -1 for variable-size (text) fields
        int fixedSize;
        int varIndex;
        double factor;   // 10^scale, for scaled integers
    };

    explicit RowStore(const std::vector<Slot> &fieldSlots);

    static std::vector<Slot> layoutFor(const fb::Statement &st);

    // The row in the statement's output buffer; its reference.
    quint64 encode(const fb::Statement &st);
    quint64 encode(const std::vector<QVariant> &values);

    QVariant decode(quint64 ref, int field) const;

    qint64 integerAt(quint64 ref, int field) const;

    qint64 bytes() const;

private:
    // Chunks grow from 64 KiB (a lookup list stays small) to 2 MiB, a huge page where the
    // system offers one, and are mapped in one go: the fetch loop then meets no page faults,
    // which cost a million rows a quarter of a million traps.
    static constexpr size_t FirstChunk = size_t(64) << 10;
    static constexpr size_t LargestChunk = size_t(2) << 20;
    struct Chunk
    {
        char *data;
        size_t size;
        explicit Chunk(size_t bytes);
        ~Chunk();
        Chunk(Chunk &&o) noexcept : data(std::exchange(o.data, nullptr)), size(o.size) {}
        Chunk(const Chunk &) = delete;
        Chunk &operator=(const Chunk &) = delete;
        Chunk &operator=(Chunk &&) = delete;
    };

    static bool isNull(const unsigned char *buf, const fb::Statement::RawField &f);
    static unsigned varyingLength(const unsigned char *p);
    static size_t lengthBytes(unsigned len);
    static char *writeLength(char *p, unsigned len);
    void appendVar(const char *data, unsigned len);
    static const char *readLength(const char *p, unsigned *len);
    char *makeRoom(size_t n);
    quint64 keep(size_t n);
    quint64 store();

    const char *at(quint64 ref) const { return m_chunks[size_t(ref >> 32)].data + (ref & 0xffffffffu); }

    std::vector<Slot> m_slots;
    std::vector<int> m_fixedFields, m_varFields;
    std::vector<QByteArray> m_blobTexts; // a fetched row's long texts, read before it is measured
    bool m_hasBlobs = false;
    int m_nullBytes = 0;
    int m_fixedBytes = 0;
    std::vector<Chunk> m_chunks;
    size_t m_used = 0;
    std::vector<char> m_scratch;

public:
    std::vector<quint64> rows;
};
