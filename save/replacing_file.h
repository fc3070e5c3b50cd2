// Output that never leaves a half-written file where the user's file stood.
//
// The image is written into a new temporary file beside the target and
// renamed over it only after every write and the close have succeeded; on
// any failure the temporary file is removed and the target is untouched.
// A target that is a symbolic link has the file it points to replaced, as a
// direct write would; a device is written directly. What a write would
// refuse is refused: a loop of links, a read-only file; and so are pipes
// and sockets, which cannot hold a file.
#pragma once

#include "reason.h"

#include <ImfIO.h>

#include <cstdint>
#include <filesystem>

// The library's output stream over a file descriptor. Every failed write is
// recorded, because the library swallows errors of the writes it makes from
// destructors (the chunk table is written when the file object closes).
class DescriptorStream : public Imf::OStream {
public:
    DescriptorStream(int fd, const char* name) : Imf::OStream(name), fd_(fd) {}
    void write(const char c[], int n) override;
    uint64_t tellp() override { return position_; }
    void seekp(uint64_t position) override;

    // 0, or the errno of the first failure.
    int error() const { return error_; }

private:
    [[noreturn]] void fail(int error);

    int fd_;
    uint64_t position_ = 0;
    int error_ = 0;
};

class ReplacingFile {
public:
    ReplacingFile() = default;
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // Opens the output for name (UTF-8); false with the reason on failure.
    bool open(const char* name, Reason& reason);
    int fd() const { return fd_; }
    // Closes the output and, for a temporary file, renames it over the
    // target. stream_error is the stream's recorded failure, if any.
    bool commit(int stream_error, Reason& reason);

private:
    bool createTemporary(bool replacing, Reason& reason);
    void discard();

    int fd_ = -1;
    std::filesystem::path target_;
    std::filesystem::path temporary_;  // empty when writing the target directly
};
