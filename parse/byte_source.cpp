#include "byte_source.h"

#include "file_descriptor.h"

#include <Iex.h>
#include <IexMacros.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <new>

FileBytes::~FileBytes()
{
    if (fd_ >= 0) descriptor::close(fd_);
}

bool FileBytes::open(const char* name, Reason& reason)
{
    fd_ = descriptor::openForReading(std::filesystem::u8path(name));
    descriptor::Kind kind = descriptor::Kind::other;
    if (fd_ < 0 || !descriptor::describe(fd_, kind, size_)) {
        reason.set(std::strerror(errno));
        return false;
    }
    if (kind == descriptor::Kind::folder) {
        reason.set("it is a folder, not a file");
        return false;
    }
    if (kind != descriptor::Kind::regular) {
        // Pipes and devices have no size to check the file's layout against.
        reason.set("it is not a regular file");
        return false;
    }
    head_.resize(size_t(size_ < headFirst ? size_ : headFirst));
    const int64_t got = readFile(head_.data(), head_.size(), 0);
    if (got < 0 || uint64_t(got) != head_.size()) {
        reason.set(got < 0 ? std::strerror(errno) : "it changed while being read");
        return false;
    }
    return true;
}

// Extends the bytes held to at least end, a window's worth at a time
// (the parsers read a header in small pieces; the vector's own growth is
// geometric), so that a header of n bytes costs n / windowSize system
// reads and an amortized copy. False when the system fails the read; past
// headLimit, or without the memory, the bytes are simply no longer held.
bool FileBytes::holdTo(uint64_t end)
{
    const uint64_t held = head_.size();
    const uint64_t target = std::min(std::max(end, held + windowSize), size_);
    if (target > headLimit) {
        holding_ = false;
        return true;
    }
    try {
        head_.resize(size_t(target));
    } catch (const std::bad_alloc&) {  // the vector is as it was
        holding_ = false;
        return true;
    }
    const int64_t got = readFile(head_.data() + held, target - held, held);
    head_.resize(size_t(held + uint64_t(got < 0 ? 0 : got)));  // shorter if the file shrank while being read
    return got >= 0;
}

void FileBytes::headersDone()
{
    holding_ = false;
    if (head_.size() <= headFirst) return;
    head_.resize(headFirst);
    head_.shrink_to_fit();
}

int64_t FileBytes::readFile(void* buffer, uint64_t n, uint64_t offset)
{
    uint64_t done = 0;
    while (done < n) {
        const int64_t got = descriptor::readAt(fd_, static_cast<char*>(buffer) + done, size_t(n - done), offset + done);
        if (got < 0) return -1;
        if (got == 0) break;
        done += uint64_t(got);
        fromSystem_ += uint64_t(got);
    }
    return int64_t(done);
}

int64_t FileBytes::readAt(void* buffer, uint64_t n, uint64_t offset)
{
    if (offset >= size_ || n == 0) return 0;  // an empty read may come with no buffer
    if (n > size_ - offset) n = size_ - offset;
    if (holding_ && offset <= head_.size() && offset + n > head_.size() && !holdTo(offset + n)) return -1;
    if (offset + n <= head_.size()) {
        std::memcpy(buffer, head_.data() + offset, size_t(n));
        return int64_t(n);
    }
    return n < windowSize / 4 ? readThroughWindow(buffer, n, offset) : readFile(buffer, n, offset);
}

int64_t FileBytes::readThroughWindow(void* buffer, uint64_t n, uint64_t offset)
{
    const std::lock_guard<std::mutex> hold(windowLock_);
    if (offset < windowStart_ || offset + n > windowStart_ + windowBytes_) {
        if (!window_) window_.reset(new char[windowSize]);
        const uint64_t want = size_ - offset < windowSize ? size_ - offset : windowSize;
        windowBytes_ = 0;
        const int64_t got = readFile(window_.get(), want, offset);
        if (got < 0) return -1;
        windowStart_ = offset;
        windowBytes_ = uint64_t(got);
        if (n > windowBytes_) n = windowBytes_;  // the file shrank while being read
    }
    std::memcpy(buffer, window_.get() + (offset - windowStart_), size_t(n));
    return int64_t(n);
}

int64_t MemoryBytes::readAt(void* buffer, uint64_t n, uint64_t offset)
{
    if (offset >= size_ || n == 0) return 0;
    if (n > size_ - offset) n = size_ - offset;
    std::memcpy(buffer, data_ + offset, size_t(n));
    return int64_t(n);
}

bool SourceStream::read(char c[], int n)
{
    // A negative count is the library's own miscount (of a damaged chunk's
    // sizes): it must neither read nor move the position.
    if (n < 0) THROW(Iex::InputExc, "Cannot read " << n << " bytes of \"" << fileName() << "\"");
    const int64_t got = n > 0 ? source_.readAt(c, uint64_t(n), position_) : 0;
    if (got < 0) {
        source_.readError = true;
        THROW(Iex::InputExc, "Error reading \"" << fileName() << "\": " << std::strerror(errno));
    }
    if (got < n) THROW(Iex::InputExc, "Early end of file \"" << fileName() << "\"");
    position_ += uint64_t(n);
    return position_ < source_.size();
}
