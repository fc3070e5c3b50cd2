// Random-access bytes of an image, from a file or from memory, read both by
// OpenEXR's core header checks and by its RGBA interface, so that a file is
// opened once and every read goes through code of ours.
#pragma once

#include "reason.h"

#include <ImfIO.h>

#include <cstdint>
#include <memory>
#include <mutex>

// OpenEXR's numbers are little-endian whatever the machine: the value of
// the bytes at at[0..bytes), and the same bytes from a value.
inline uint64_t getLittle(const unsigned char* at, int bytes)
{
    uint64_t value = 0;
    for (int k = 0; k < bytes; ++k) value |= uint64_t(at[k]) << (8 * k);
    return value;
}

inline void putLittle(unsigned char* at, uint64_t value, int bytes)
{
    for (int k = 0; k < bytes; ++k) at[k] = static_cast<unsigned char>(value >> (8 * k));
}

class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual uint64_t size() const = 0;
    // Reads up to n bytes at offset; returns how many (fewer at the end), or -1.
    virtual int64_t readAt(void* buffer, uint64_t n, uint64_t offset) = 0;

    // Set when a read failed in the system rather than ran past the end, so
    // that a library error can be told apart from a damaged file.
    bool readError = false;
};

// A regular file opened for reading by its UTF-8 name.
class FileBytes : public ByteSource {
public:
    FileBytes() = default;
    ~FileBytes() override;
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;

    // False, with the system's reason, when the file cannot be read.
    bool open(const char* name, Reason& reason);
    uint64_t size() const override { return size_; }
    int64_t readAt(void* buffer, uint64_t n, uint64_t offset) override;

private:
    int64_t readFile(void* buffer, uint64_t n, uint64_t offset);
    int64_t readThroughWindow(void* buffer, uint64_t n, uint64_t offset);

    int fd_ = -1;
    uint64_t size_ = 0;
    char head_[65536];
    uint64_t headSize_ = 0;
    // Beyond the head, the library reads attributes, strings and chunk
    // tables a few bytes at a time: small reads are served from a window
    // that moves along the file (a 1 MB comment took 934,910 system reads
    // without it), large ones (pixel chunks) go straight to the system.
    static constexpr uint64_t windowSize = 1 << 18;
    std::unique_ptr<char[]> window_;
    uint64_t windowStart_ = 0, windowBytes_ = 0;
    std::mutex windowLock_;
};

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

// The library's input stream over a ByteSource.
class SourceStream : public Imf::IStream {
public:
    SourceStream(ByteSource& source, const char* name) : Imf::IStream(name), source_(source) {}
    bool read(char c[], int n) override;
    uint64_t tellg() override { return position_; }
    void seekg(uint64_t position) override { position_ = position; }

private:
    ByteSource& source_;
    uint64_t position_ = 0;
};
