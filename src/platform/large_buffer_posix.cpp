#include "platform/large_buffer.h"

#include <cstdlib>
#include <new>

#include <sys/mman.h>

namespace {

// The large page size of x86-64 and most arm64 kernels; where it differs, the buffer is merely
// aligned more than it needs to be.
constexpr std::size_t largePage = std::size_t(2) * 1024 * 1024;

} // namespace

unsigned char* LargeBuffer::allocate(std::size_t size) {
    if (size < largePage) {
        void* data = std::malloc(size == 0 ? 1 : size);
        if (!data)
            throw std::bad_alloc();
        return static_cast<unsigned char*>(data);
    }
    // Whole aligned large pages, so that the last part of the buffer can be one as well.
    const std::size_t spanned = (size + largePage - 1) / largePage * largePage;
    void* data = nullptr;
    if (posix_memalign(&data, largePage, spanned) != 0)
        throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
    // Kernels commonly give large pages only to memory that asks for them.
    madvise(data, spanned, MADV_HUGEPAGE);
#endif
    return static_cast<unsigned char*>(data);
}

void LargeBuffer::release(unsigned char* data) {
    std::free(data);
}
