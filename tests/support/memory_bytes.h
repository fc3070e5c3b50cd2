// A file's bytes held in memory, as the fuzz target and the unit tests
// hand them to the cores.
#pragma once

#include "byte_source.h"

#include <cstdint>

// Bytes that the caller owns and keeps alive.
class MemoryBytes : public ByteSource {
public:
    MemoryBytes(const void* data, uint64_t size) : data_(static_cast<const char*>(data)), size_(size) {}
    uint64_t size() const override { return size_; }
    int64_t readAt(void* buffer, uint64_t n, uint64_t offset) override;

private:
    const char* data_;
    uint64_t size_;
};
