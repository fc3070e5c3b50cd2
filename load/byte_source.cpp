/*
 * Serves an image's bytes by offset, from a file descriptor or from a block of memory, and adapts
 * either to OpenEXR's input stream. open() must succeed before a file yields bytes, since it
 * records the size that bounds each read. SourceStream keeps the position itself and turns failed
 * or short reads into exceptions.
 */
#include "byte_source.h"

#include <Iex.h>
#include <IexMacros.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

FileBytes::~FileBytes()
{
#ifdef _WIN32
    if (fd_ >= 0) _close(fd_);
#else
    if (fd_ >= 0) ::close(fd_);
#endif
}

bool FileBytes::open(const char* name, Reason& reason)
{
#ifdef _WIN32
    // The name is UTF-8; Windows opens wide names.
    fd_ = _wopen(std::filesystem::u8path(name).c_str(), _O_RDONLY | _O_BINARY);
    struct _stat64 status;
    const bool known = fd_ >= 0 && _fstat64(fd_, &status) == 0;
#else
    fd_ = ::open(name, O_RDONLY | O_CLOEXEC);
    struct stat status;
    const bool known = fd_ >= 0 && fstat(fd_, &status) == 0;
#endif
    if (!known) {
        // errno still holds the error of whichever call failed, the open or the fstat.
        reason.set(std::strerror(errno));
        return false;
    }
    if ((status.st_mode & S_IFMT) == S_IFDIR) {
        reason.set("it is a folder, not a file");
        // The descriptor stays in fd_ on this path; the destructor closes it.
        return false;
    }
    if ((status.st_mode & S_IFMT) != S_IFREG) {
        // Pipes and devices have no size to check the file's layout against.
        reason.set("it is not a regular file");
        return false;
    }
    size_ = uint64_t(status.st_size);
    return true;
}

int64_t FileBytes::readAt(void* buffer, uint64_t n, uint64_t offset)
{
    if (offset >= size_) return 0;
    // Subtracting, rather than adding offset and n, cannot overflow: with size 100, offset 90 and
    // n 20, n becomes 10.
    if (n > size_ - offset) n = size_ - offset;
    uint64_t done = 0;
    while (done < n) {
        // At most 1 GiB a call, so that the count fits _read's unsigned argument; 2.5 GiB takes at
        // least three calls.
        const uint64_t step = n - done < (1u << 30) ? n - done : (1u << 30);
#ifdef _WIN32
        if (_lseeki64(fd_, int64_t(offset + done), SEEK_SET) < 0) return -1;
        const int64_t got = _read(fd_, static_cast<char*>(buffer) + done, unsigned(step));
#else
        const int64_t got = ::pread(fd_, static_cast<char*>(buffer) + done, size_t(step), off_t(offset + done));
        if (got < 0 && errno == EINTR) continue;
#endif
        if (got < 0) return -1;
        // The file ended before size_, so the caller gets a short count, not an error.
        if (got == 0) break;
        done += uint64_t(got);
    }
    return int64_t(done);
}

int64_t MemoryBytes::readAt(void* buffer, uint64_t n, uint64_t offset)
{
    if (offset >= size_) return 0;
    if (n > size_ - offset) n = size_ - offset;
    std::memcpy(buffer, data_ + offset, size_t(n));
    return int64_t(n);
}

bool SourceStream::read(char c[], int n)
{
    const int64_t got = n > 0 ? source_.readAt(c, uint64_t(n), position_) : 0;
    if (got < 0) {
        source_.readError = true;
        THROW(Iex::InputExc, "Error reading \"" << fileName() << "\": " << std::strerror(errno));
    }
    if (got < n) THROW(Iex::InputExc, "Early end of file \"" << fileName() << "\"");
    position_ += uint64_t(n);
    // False means that the end is reached, though all n bytes were delivered.
    return position_ < source_.size();
}
