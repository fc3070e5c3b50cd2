// The few file operations that the cores make on descriptors, one set for
// POSIX and one for Windows. Names are UTF-8; descriptors are not inherited
// by programs that the host starts.
#pragma once

#include <cstdint>
#include <filesystem>

namespace descriptor {

int openForReading(const std::filesystem::path& path);
// A new file that must not exist yet, with the given permission bits.
int createExclusive(const std::filesystem::path& path, int mode);
// An existing file or device, written from its start.
int openForWriting(const std::filesystem::path& path);

// Bytes written, or -1 with errno.
int64_t writeSome(int fd, const char* data, size_t n);
// Bytes read at offset (0 at the end), or -1 with errno.
int64_t readAt(int fd, void* buffer, size_t n, uint64_t offset);
bool seekTo(int fd, uint64_t position);

enum class Kind { regular, folder, other };
// What the open descriptor is, and its size; false with errno.
bool describe(int fd, Kind& kind, uint64_t& size);
int close(int fd);

// What tells one file from another (its device and number), and a file
// from itself after a write (its size and time of writing).
struct Identity {
    uint64_t device = 0, file = 0, size = 0, written = 0;
    bool sameFile(const Identity& other) const { return device == other.device && file == other.file; }
    bool operator==(const Identity& other) const
    {
        return sameFile(other) && size == other.size && written == other.written;
    }
};
// Of the open descriptor, or of the file that path names now (links
// followed); false with errno (ENOENT: there is none).
bool identify(int fd, Identity& identity);
bool identify(const std::filesystem::path& path, Identity& identity);

// An existing regular file opened to hold a lock on it: for reading and
// writing where that is allowed (over NFS an exclusive lock needs it), for
// reading otherwise. Opening it never waits, as a pipe's would.
int openForLocking(const std::filesystem::path& path);
// An advisory lock on the whole file, held until the descriptor is closed
// (flock on POSIX, LockFileEx on Windows), taken without waiting: busy
// while another descriptor holds one that excludes it; failed (with errno)
// where the file system has no locks.
enum class Lock { taken, busy, failed };
Lock tryLock(int fd, bool exclusive);

}  // namespace descriptor
