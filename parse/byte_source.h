// Random-access bytes of an image, read both by OpenEXR's core parser of
// the headers and by its C++ library, so that a file is opened once and
// every read goes through code of ours.
#pragma once

#include "reason.h"

#include <ImfIO.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

// OpenEXR's numbers are little-endian whatever the machine: the value of
// the bytes at at[0..bytes).
inline uint64_t getLittle(const unsigned char* at, int bytes)
{
    uint64_t value = 0;
    for (int k = 0; k < bytes; ++k) value |= uint64_t(at[k]) << (8 * k);
    return value;
}

class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual uint64_t size() const = 0;
    // Reads up to n bytes at offset; returns how many (fewer at the end), or -1.
    virtual int64_t readAt(void* buffer, uint64_t n, uint64_t offset) = 0;

    // Once every header has been parsed (and walked) from the start of the
    // file on, no further bytes need be held for the parsers that follow:
    // see FileBytes.
    virtual void headersParsed() {}
    // Once the last parser of the headers is done with them.
    virtual void headersDone() {}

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
    void headersParsed() override { holding_ = false; }
    void headersDone() override;
    // The bytes that the system has given so far.
    uint64_t bytesFromSystem() const { return fromSystem_.load(); }

private:
    int64_t readFile(void* buffer, uint64_t n, uint64_t offset);
    int64_t readThroughWindow(void* buffer, uint64_t n, uint64_t offset);
    bool holdTo(uint64_t end);

    int fd_ = -1;
    uint64_t size_ = 0;
    std::atomic<uint64_t> fromSystem_{0};  // the library's threads read chunks side by side
    // The headers are read from the system once: the first parser reads
    // them from the start of the file on, and until headersParsed every
    // read that reaches past the bytes held from the start extends them,
    // so that the walk and the C++ library, which parse the same headers
    // again, read memory. Headers beyond headLimit are not held whole,
    // rather than keep a third copy of a giant one beside the two parsers'
    // own; they are read through the window as any other bytes.
    static constexpr uint64_t headFirst = 1 << 16;  // most files' headers, in one read
    static constexpr uint64_t headLimit = uint64_t(64) << 20;
    std::vector<char> head_;
    bool holding_ = true;
    // Beyond the head, the library reads attributes, strings and chunk
    // tables a few bytes at a time: small reads are served from a window
    // that moves along the file (a 1 MB comment took 934,910 system reads
    // without it), large ones (pixel chunks) go straight to the system.
    static constexpr uint64_t windowSize = 1 << 18;
    std::unique_ptr<char[]> window_;
    uint64_t windowStart_ = 0, windowBytes_ = 0;
    std::mutex windowLock_;
};

// Bytes that the caller owns and keeps alive: a file made in memory (an
// attribute that halfsave holds to the readers), or one the fuzz target
// and the unit tests hand to the cores.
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
