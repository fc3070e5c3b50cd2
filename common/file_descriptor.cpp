#include "file_descriptor.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace descriptor {

#ifdef _WIN32

// _O_NOINHERIT: a program the host starts while the file is open must not
// keep it open (and locked) after the save.
int openForReading(const std::filesystem::path& path)
{
    return _wopen(path.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
}
int createExclusive(const std::filesystem::path& path, int mode)
{
    // Windows has only a read-only bit; the mode matters on POSIX alone.
    (void)mode;
    return _wopen(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
}
int openForWriting(const std::filesystem::path& path)
{
    return _wopen(path.c_str(), _O_WRONLY | _O_TRUNC | _O_BINARY | _O_NOINHERIT);
}
int64_t writeSome(int fd, const char* data, size_t n)
{
    return _write(fd, data, unsigned(n < (1u << 30) ? n : (1u << 30)));
}
int64_t readAt(int fd, void* buffer, size_t n, uint64_t offset)
{
    if (_lseeki64(fd, int64_t(offset), SEEK_SET) < 0) return -1;
    return _read(fd, buffer, unsigned(n < (1u << 30) ? n : (1u << 30)));
}
bool seekTo(int fd, uint64_t position) { return _lseeki64(fd, int64_t(position), SEEK_SET) >= 0; }
int close(int fd) { return _close(fd); }
bool describe(int fd, Kind& kind, uint64_t& size)
{
    struct _stat64 status;
    if (_fstat64(fd, &status) != 0) return false;
    kind = (status.st_mode & _S_IFMT) == _S_IFREG ? Kind::regular
           : (status.st_mode & _S_IFMT) == _S_IFDIR ? Kind::folder : Kind::other;
    size = uint64_t(status.st_size);
    return true;
}

#else

// A descriptor opened with O_NONBLOCK made blocking again for its reads
// and writes.
int blocking(int fd)
{
    if (fd >= 0) {
        const int flags = fcntl(fd, F_GETFL);
        if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    }
    return fd;
}

// O_NONBLOCK: opening a FIFO for reading waits for a writer, for good and
// deaf to signals; so the open returns at once and the caller, who reads
// regular files only, refuses what fstat then shows.
int openForReading(const std::filesystem::path& path)
{
    return blocking(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
}
int createExclusive(const std::filesystem::path& path, int mode)
{
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode_t(mode));
}
// O_NONBLOCK: a FIFO without a reader must not block the host for good;
// callers refuse FIFOs before they get here, this guards the race.
int openForWriting(const std::filesystem::path& path)
{
    return blocking(::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NONBLOCK));
}
int64_t writeSome(int fd, const char* data, size_t n)
{
    for (;;) {
        const int64_t wrote = ::write(fd, data, n < (1u << 30) ? n : (1u << 30));
        if (wrote >= 0 || errno != EINTR) return wrote;
    }
}
int64_t readAt(int fd, void* buffer, size_t n, uint64_t offset)
{
    for (;;) {
        const int64_t got = ::pread(fd, buffer, n < (1u << 30) ? n : (1u << 30), off_t(offset));
        if (got >= 0 || errno != EINTR) return got;
    }
}
bool seekTo(int fd, uint64_t position) { return ::lseek(fd, off_t(position), SEEK_SET) >= 0; }
int close(int fd) { return ::close(fd); }
bool describe(int fd, Kind& kind, uint64_t& size)
{
    struct stat status;
    if (fstat(fd, &status) != 0) return false;
    kind = S_ISREG(status.st_mode) ? Kind::regular : S_ISDIR(status.st_mode) ? Kind::folder : Kind::other;
    size = uint64_t(status.st_size);
    return true;
}

#endif

}  // namespace descriptor
