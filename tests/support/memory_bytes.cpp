/*
 * Copies byte ranges out of a caller's buffer.
 */
#include "memory_bytes.h"

#include <cstring>

int64_t MemoryBytes::readAt(void* buffer, uint64_t n, uint64_t offset)
{
    if (offset >= size_ || n == 0) return 0;
    // Compared by subtraction, since offset + n could wrap.
    if (n > size_ - offset) n = size_ - offset;
    std::memcpy(buffer, data_ + offset, size_t(n));
    return int64_t(n);
}
