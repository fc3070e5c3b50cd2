#include "replacing_file.h"

#include <Iex.h>
#include <IexMacros.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
int openFile(const fs::path& path, int flags) { return _wopen(path.c_str(), flags | _O_BINARY, _S_IREAD | _S_IWRITE); }
int64_t writeSome(int fd, const char* data, size_t n) { return _write(fd, data, unsigned(n)); }
bool seekTo(int fd, uint64_t position) { return _lseeki64(fd, int64_t(position), SEEK_SET) >= 0; }
int closeFile(int fd) { return _close(fd); }
constexpr int createFlags = _O_WRONLY | _O_CREAT | _O_EXCL;
constexpr int directFlags = _O_WRONLY | _O_TRUNC;
#else
int openFile(const fs::path& path, int flags) { return ::open(path.c_str(), flags | O_CLOEXEC, 0666); }
int64_t writeSome(int fd, const char* data, size_t n) { return ::write(fd, data, n); }
bool seekTo(int fd, uint64_t position) { return ::lseek(fd, off_t(position), SEEK_SET) >= 0; }
int closeFile(int fd) { return ::close(fd); }
constexpr int createFlags = O_WRONLY | O_CREAT | O_EXCL;
constexpr int directFlags = O_WRONLY | O_TRUNC;
#endif

// The file a write to path lands in: symbolic links followed, as open(2)
// follows them, up to the same limit of hops.
fs::path resolveLinks(fs::path path)
{
    std::error_code error;
    for (int hops = 0; hops < 40 && fs::is_symlink(fs::symlink_status(path, error)); ++hops) {
        const fs::path link = fs::read_symlink(path, error);
        if (error) break;
        path = link.is_absolute() ? link : path.parent_path() / link;
    }
    return path;
}

}  // namespace

void DescriptorStream::fail(int error)
{
    if (!error_) error_ = error;
    THROW(Iex::IoExc, "Cannot write \"" << fileName() << "\": " << std::strerror(error));
}

void DescriptorStream::write(const char c[], int n)
{
    if (error_) fail(error_);
    size_t done = 0;
    while (done < size_t(n)) {
        const int64_t wrote = writeSome(fd_, c + done, size_t(n) - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) fail(wrote < 0 ? errno : ENOSPC);
        done += size_t(wrote);
    }
    position_ += done;
}

void DescriptorStream::seekp(uint64_t position)
{
    if (error_) fail(error_);
    if (!seekTo(fd_, position)) fail(errno);
    position_ = position;
}

ReplacingFile::~ReplacingFile() { discard(); }

bool ReplacingFile::open(const char* name, Reason& reason)
{
    target_ = resolveLinks(fs::u8path(name));
    std::error_code error;
    const fs::file_status status = fs::status(target_, error);
    if (fs::exists(status) && !fs::is_regular_file(status)) {
        if (fs::is_directory(status)) {
            reason.set("it is a folder");
            return false;
        }
        fd_ = openFile(target_, directFlags);
        if (fd_ < 0) reason.set(std::strerror(errno));
        return fd_ >= 0;
    }
    return createTemporary(reason);
}

bool ReplacingFile::createTemporary(Reason& reason)
{
    // A short name of its own, so that a target name at the file system's
    // length limit still has room beside it.
    std::random_device random;
    const fs::path folder = target_.parent_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        char leaf[40];
        std::snprintf(leaf, sizeof leaf, ".halfsave-%08x%08x.tmp", unsigned(random()), unsigned(random()));
        temporary_ = folder / leaf;
        fd_ = openFile(temporary_, createFlags);
        if (fd_ >= 0) break;
        if (errno != EEXIST) {
            const int cause = errno;
            temporary_.clear();
            reason.set(std::strerror(cause));
            return false;
        }
    }
    if (fd_ < 0) {
        temporary_.clear();
        reason.set("no temporary file name was free");
        return false;
    }
#ifndef _WIN32
    // The replacement keeps the permission bits (and, where allowed, the
    // owner) of the file it replaces.
    struct stat old;
    if (::stat(target_.c_str(), &old) == 0) {
        // Either may be refused (only root may give a file away); the
        // image is written all the same.
        if (fchown(fd_, old.st_uid, old.st_gid) != 0) errno = 0;
        if (fchmod(fd_, old.st_mode & 07777) != 0) errno = 0;
    }
#endif
    return true;
}

bool ReplacingFile::commit(int stream_error, Reason& reason)
{
    const int fd = fd_;
    fd_ = -1;
    const bool closed = closeFile(fd) == 0;
    int cause = stream_error ? stream_error : (closed ? 0 : errno);
    if (!cause && !temporary_.empty()) {
        std::error_code error;
        fs::rename(temporary_, target_, error);
        if (!error) {
            temporary_.clear();
            return true;
        }
        reason.set(error.message().c_str());
        discard();
        return false;
    }
    if (cause) {
        reason.set(std::strerror(cause));
        discard();
        return false;
    }
    return true;
}

void ReplacingFile::discard()
{
    if (fd_ >= 0) closeFile(fd_);
    fd_ = -1;
    if (!temporary_.empty()) {
        std::error_code error;
        fs::remove(temporary_, error);
        temporary_.clear();
    }
}
