#pragma once

#include <cstddef>
#include <utility>

// Uninitialised bytes for a whole decoded picture or file. Where the platform offers it, a buffer of
// several megabytes is backed by large pages: first touching fresh memory page by page can cost
// more than the decoding that fills it.
class LargeBuffer {
public:
    LargeBuffer() = default;
    // Throws std::bad_alloc when the memory is not there.
    explicit LargeBuffer(std::size_t size) : m_data(allocate(size)), m_size(size) {}
    LargeBuffer(LargeBuffer&& other) noexcept
        : m_data(std::exchange(other.m_data, nullptr)), m_size(std::exchange(other.m_size, 0)) {}
    LargeBuffer& operator=(LargeBuffer&& other) noexcept {
        std::swap(m_data, other.m_data);
        std::swap(m_size, other.m_size);
        return *this;
    }
    ~LargeBuffer() { release(m_data); }

    unsigned char* data() { return m_data; }
    const unsigned char* data() const { return m_data; }
    std::size_t size() const { return m_size; }

private:
    static unsigned char* allocate(std::size_t size);
    static void release(unsigned char* data);

    unsigned char* m_data = nullptr;
    std::size_t m_size = 0;
};
