#pragma once
// Shared by the fuzz targets: a property that fails aborts, which libFuzzer reports as a crash
// with the input that caused it; the replay driver of the ordinary build does the same.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#define FUZZ_CHECK(condition, ...)                                                              \
    do {                                                                                        \
        if (!(condition)) {                                                                     \
            std::fprintf(stderr, "%s:%d: property failed: %s\n", __FILE__, __LINE__, #condition); \
            std::fprintf(stderr, __VA_ARGS__);                                                  \
            std::fprintf(stderr, "\n");                                                         \
            std::abort();                                                                       \
        }                                                                                       \
    } while (0)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv);

namespace fuzz {

// Takes typed values off the front of the input; past its end everything reads as zero.
class Input
{
public:
    Input(const uint8_t *data, size_t size) : m_data(data), m_size(size) {}

    bool empty() const { return m_at >= m_size; }
    size_t remaining() const { return m_size - m_at; }

    template <class T> T take()
    {
        T value{};
        const size_t n = std::min(sizeof(T), remaining());
        std::memcpy(&value, m_data + m_at, n);
        m_at += n;
        return value;
    }
    // Up to `max` bytes.
    const uint8_t *bytes(size_t max, size_t *count)
    {
        *count = std::min(max, remaining());
        const uint8_t *p = m_data + m_at;
        m_at += *count;
        return p;
    }

private:
    const uint8_t *m_data;
    size_t m_size;
    size_t m_at = 0;
};

} // namespace fuzz
