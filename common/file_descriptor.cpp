#include "file_descriptor.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#ifdef _WIN32
// <windows.h> includes the system's own <reason.h>, which common/reason.h
// shadows on the include path: ours goes first, so that its guard keeps
// it out of the system's extern "C" block (the system's file only names
// shutdown reasons).
#include "reason.h"

#include <io.h>
#include <windows.h>
#else
#include <sys/file.h>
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

namespace {

bool identifyHandle(HANDLE handle, Identity& identity)
{
    BY_HANDLE_FILE_INFORMATION information;
    if (!GetFileInformationByHandle(handle, &information)) {
        errno = EIO;
        return false;
    }
    identity.device = information.dwVolumeSerialNumber;
    identity.file = uint64_t(information.nFileIndexHigh) << 32 | information.nFileIndexLow;
    identity.size = uint64_t(information.nFileSizeHigh) << 32 | information.nFileSizeLow;
    identity.written = uint64_t(information.ftLastWriteTime.dwHighDateTime) << 32 |
                       information.ftLastWriteTime.dwLowDateTime;
    return true;
}

}  // namespace

bool identify(int fd, Identity& identity)
{
    return identifyHandle(reinterpret_cast<HANDLE>(_get_osfhandle(fd)), identity);
}
bool identify(const std::filesystem::path& path, Identity& identity)
{
    // Opened for its attributes alone, sharing everything: no other
    // program's open or rename is refused meanwhile.
    const HANDLE handle = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD cause = GetLastError();
        errno = cause == ERROR_FILE_NOT_FOUND || cause == ERROR_PATH_NOT_FOUND ? ENOENT : EIO;
        return false;
    }
    const bool known = identifyHandle(handle, identity);
    CloseHandle(handle);
    return known;
}
int openForLocking(const std::filesystem::path& path)
{
    const int fd = _wopen(path.c_str(), _O_RDWR | _O_BINARY | _O_NOINHERIT);
    return fd >= 0 ? fd : _wopen(path.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
}
// Windows' locks bar reads and writes of the bytes they cover through
// every other handle, the locking process's own included; so the lock
// covers one byte far past the end of any file, which nobody reads.
Lock tryLock(int fd, bool exclusive)
{
    OVERLAPPED at = {};
    at.Offset = 0xFFFFFFFEu;
    at.OffsetHigh = 0x7FFFFFFFu;
    const DWORD flags = (exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0) | LOCKFILE_FAIL_IMMEDIATELY;
    if (LockFileEx(reinterpret_cast<HANDLE>(_get_osfhandle(fd)), flags, 0, 1, 0, &at)) return Lock::taken;
    if (GetLastError() == ERROR_LOCK_VIOLATION) return Lock::busy;
    errno = ENOLCK;
    return Lock::failed;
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

namespace {

void fill(const struct stat& status, Identity& identity)
{
    identity.device = uint64_t(status.st_dev);
    identity.file = uint64_t(status.st_ino);
    identity.size = uint64_t(status.st_size);
#ifdef __APPLE__
    const struct timespec& written = status.st_mtimespec;
#else
    const struct timespec& written = status.st_mtim;
#endif
    identity.written = uint64_t(written.tv_sec) * 1000000000u + uint64_t(written.tv_nsec);
}

}  // namespace

bool identify(int fd, Identity& identity)
{
    struct stat status;
    if (fstat(fd, &status) != 0) return false;
    fill(status, identity);
    return true;
}
bool identify(const std::filesystem::path& path, Identity& identity)
{
    struct stat status;
    if (::stat(path.c_str(), &status) != 0) return false;
    fill(status, identity);
    return true;
}
// O_NOCTTY and O_NONBLOCK: should a terminal or a FIFO take the file's
// place meanwhile, the open neither adopts it nor waits.
int openForLocking(const std::filesystem::path& path)
{
    const int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    const int fd = ::open(path.c_str(), O_RDWR | flags);
    return fd >= 0 ? fd : ::open(path.c_str(), O_RDONLY | flags);
}
Lock tryLock(int fd, bool exclusive)
{
    for (;;) {
        if (flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0) return Lock::taken;
        if (errno == EWOULDBLOCK) return Lock::busy;
        if (errno != EINTR) return Lock::failed;
    }
}

#endif

}  // namespace descriptor
