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

}  // namespace descriptor
