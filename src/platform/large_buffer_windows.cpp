#include "platform/large_buffer.h"

// Large pages on Windows need a privilege that ordinary users lack, so the buffer is plain memory.
unsigned char* LargeBuffer::allocate(std::size_t size) {
    return new unsigned char[size];
}

void LargeBuffer::release(unsigned char* data) {
    delete[] data;
}
