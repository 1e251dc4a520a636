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
    explicit LargeBuffer(std::size_t size) : _data(_allocate(size)), _size(size) {}
    LargeBuffer(LargeBuffer&& other) noexcept
        : _data(std::exchange(other._data, nullptr)), _size(std::exchange(other._size, 0)) {}
    LargeBuffer& operator=(LargeBuffer&& other) noexcept {
        std::swap(_data, other._data);
        std::swap(_size, other._size);
        return *this;
    }
    ~LargeBuffer() { _release(_data); }

    unsigned char* data() { return _data; }
    const unsigned char* data() const { return _data; }
    std::size_t size() const { return _size; }

private:
    static unsigned char* _allocate(std::size_t size);
    static void _release(unsigned char* data);

    unsigned char* _data = nullptr;
    std::size_t _size = 0;
};
