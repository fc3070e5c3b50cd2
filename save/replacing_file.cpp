#include "replacing_file.h"

#include "file_descriptor.h"

#include <Iex.h>
#include <IexMacros.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <string>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

// The temporary files' names: ".halfsave-", 16 hexadecimal digits, ".tmp".
constexpr const char* temporaryPrefix = ".halfsave-";
constexpr const char* temporarySuffix = ".tmp";

// The file a write to path lands in: symbolic links followed, as open(2)
// follows them, up to the same limit of hops. False with ELOOP when the
// links go round or run longer, as a write would fail.
bool resolveLinks(fs::path& path)
{
    std::error_code error;
    for (int hops = 0; hops <= 40; ++hops) {
        if (!fs::is_symlink(fs::symlink_status(path, error))) return true;
        const fs::path link = fs::read_symlink(path, error);
        if (error) return true;  // vanished meanwhile: treat as the name itself
        path = link.is_absolute() ? link : path.parent_path() / link;
    }
    errno = ELOOP;
    return false;
}

// Whether a write to an existing file would be allowed: a read-only file is
// refused as open(2) would refuse it, unless the caller may write it all
// the same (root, or a Windows administrator's file).
bool mayWrite(const fs::path& path)
{
#ifdef _WIN32
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
        errno = EACCES;
        return false;
    }
    return true;
#else
    return faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0 || errno != EACCES;
#endif
}

bool renameOver(const fs::path& from, const fs::path& to, std::error_code& error)
{
#ifdef _WIN32
    // Another program (a virus scanner, an indexer) may hold the target
    // open for a moment after it was written; try again a few times.
    for (int attempt = 0;; ++attempt) {
        if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
        const DWORD cause = GetLastError();
        if ((cause != ERROR_ACCESS_DENIED && cause != ERROR_SHARING_VIOLATION) || attempt == 20) {
            error.assign(int(cause), std::system_category());
            return false;
        }
        Sleep(50);
    }
#else
    fs::rename(from, to, error);
    return !error;
#endif
}

}  // namespace

void DescriptorStream::fail(int error)
{
    if (!error_) error_ = error;
    THROW(Iex::IoExc, "Cannot write \"" << fileName() << "\": " << std::strerror(error));
}

bool DescriptorStream::writeOut(const char* data, size_t n)
{
    for (size_t done = 0; done < n;) {
        const int64_t wrote = descriptor::writeSome(fd_, data + done, n - done);
        if (wrote <= 0) {
            if (!error_) error_ = wrote < 0 ? errno : ENOSPC;
            return false;
        }
        done += size_t(wrote);
    }
    position_ += n;
    return true;
}

bool DescriptorStream::writeHeld()
{
    const size_t n = held_;
    held_ = 0;
    return writeOut(buffer_.get(), n);
}

void DescriptorStream::write(const char c[], int n)
{
    // A negative count is the library's own miscount (of a chunk's size
    // in a damaged file): nothing of it may reach the copy.
    if (n < 0) fail(EINVAL);
    if (error_) fail(error_);
    const size_t count = size_t(n);
    if ((count >= largePiece || held_ + count > bufferSize) && !writeHeld()) fail(error_);
    if (count >= largePiece) {
        if (!writeOut(c, count)) fail(error_);
        return;
    }
    if (!buffer_) buffer_.reset(new char[bufferSize]);
    std::memcpy(buffer_.get() + held_, c, count);
    held_ += count;
}

void DescriptorStream::seekp(uint64_t position)
{
    if (error_) fail(error_);
    if (position == tellp()) return;
    if (!writeHeld()) fail(error_);
    if (!descriptor::seekTo(fd_, position)) fail(errno);
    position_ = position;
}

int DescriptorStream::finish()
{
    if (!error_) writeHeld();
    return error_;
}

bool SavePlace::operator<(const SavePlace& other) const
{
    if (folder.device != other.folder.device) return folder.device < other.folder.device;
    if (folder.file != other.folder.file) return folder.file < other.folder.file;
    return leaf < other.leaf;
}

bool savePlace(const char* name, SavePlace& place)
{
    fs::path target = fs::u8path(name);
    if (!resolveLinks(target)) return false;
    std::error_code error;
    const fs::file_status status = fs::status(target, error);
    if (fs::exists(status) && !fs::is_regular_file(status)) return false;
    place.leaf = target.filename().native();
    if (place.leaf.empty() || target.filename() == "." || target.filename() == "..") return false;
    const fs::path folder = target.parent_path();
    return descriptor::identify(folder.empty() ? fs::path(".") : folder, place.folder);
}

ReplacingFile::~ReplacingFile() { discard(); }

bool ReplacingFile::open(const char* name, Reason& reason)
{
    target_ = fs::u8path(name);
    if (!resolveLinks(target_)) {
        reason.set(std::strerror(errno));
        return false;
    }
    std::error_code error;
    const fs::file_status status = fs::status(target_, error);
    if (!fs::exists(status)) return createTemporary(false, reason);
    if (fs::is_directory(status)) {
        reason.set("it is a folder");
        return false;
    }
    // A FIFO blocks until a reader comes, and then cannot take the seek
    // back to the chunk table; a socket cannot be opened at all.
    if (fs::is_fifo(status) || fs::is_socket(status)) {
        reason.set(fs::is_fifo(status) ? "it is a pipe (FIFO); halfsave writes files, which a pipe cannot hold"
                                       : "it is a socket, not a file");
        return false;
    }
    if (!mayWrite(target_)) {
        reason.format("it is read-only (%s); change its permissions or save under another name", std::strerror(errno));
        return false;
    }
    if (!fs::is_regular_file(status)) {
        // A device: written directly, as a plain write would.
        fd_ = descriptor::openForWriting(target_);
        if (fd_ < 0) reason.set(std::strerror(errno));
        return fd_ >= 0;
    }
    return createTemporary(true, reason);
}

bool ReplacingFile::createTemporary(bool replacing, Reason& reason)
{
    // A short name of its own, so that a target name at the file system's
    // length limit still has room beside it. A replacement starts private
    // (0600) and gets the old file's bits once it is ours: created with
    // them, another user could open it in between and read the new image
    // while it is written. A new file gets what any new file gets (0666
    // less the umask).
    std::random_device random;
    const fs::path folder = target_.parent_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        char leaf[40];
        std::snprintf(leaf, sizeof leaf, "%s%08x%08x%s", temporaryPrefix, unsigned(random()), unsigned(random()),
                      temporarySuffix);
        temporary_ = folder / leaf;
        fd_ = descriptor::createExclusive(temporary_, replacing ? 0600 : 0666);
        if (fd_ >= 0) break;
        if (errno != EEXIST) {
            const int cause = errno;
            temporary_.clear();
            reason.format("cannot create a file in its folder (%s); a save writes the new file beside the target and "
                          "then renames it over, so the folder must be writable",
                          std::strerror(cause));
            return false;
        }
    }
    if (fd_ < 0) {
        temporary_.clear();
        reason.set("no temporary file name was free");
        return false;
    }
    // Locked while it is written, so that noteLeftovers tells it from the
    // file of a save that was killed (whose lock ended with it).
    descriptor::tryLock(fd_, true);
#ifndef _WIN32
    struct stat old;
    if (replacing && ::stat(target_.c_str(), &old) == 0) {
        // Either may be refused (only root may give a file away); the
        // image is written all the same. The owner first: a change of
        // owner clears the set-user-ID bits that fchmod then restores.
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
    const bool closed = descriptor::close(fd) == 0;
    const int cause = stream_error ? stream_error : (closed ? 0 : errno);
    if (cause) {
        reason.set(std::strerror(cause));
        discard();
        return false;
    }
    if (temporary_.empty()) return true;
    // A plain save reads nothing of the old file: only its rename waits
    // for another save's.
    if (!lock_.held() && !lock_.acquire(target_, reason)) {
        discard();
        return false;
    }
    if (!lock_.unchanged(target_)) {
        changed_ = true;
        reason.set("it changed while this save ran: another program wrote it. It is kept as that program left it, and "
                   "this save wrote nothing; save again");
        discard();
        return false;
    }
#ifdef _WIN32
    // Windows renames nothing over a file that is open, this lock's
    // included, so it ends just before; an append that takes it in
    // between finds the file changed at its own rename.
    lock_.release();
#endif
    std::error_code error;
    const bool renamed = renameOver(temporary_, target_, error);
    lock_.release();
    if (!renamed) {
        reason.format("cannot put the new file in the old one's place (%s); the folder must let you replace it: be "
                      "writable, and with its sticky bit set hold the file as yours",
                      error.message().c_str());
        discard();
        return false;
    }
    temporary_.clear();
    return true;
}

void ReplacingFile::discard()
{
    if (fd_ >= 0) descriptor::close(fd_);
    fd_ = -1;
    if (!temporary_.empty()) {
        std::error_code error;
        fs::remove(temporary_, error);
        temporary_.clear();
    }
}

namespace {

bool leafIsTemporary(const fs::path& leaf)
{
    static const fs::path prefix(temporaryPrefix), suffix(temporarySuffix);
    const fs::path::string_type& text = leaf.native();
    const fs::path::string_type &start = prefix.native(), &end = suffix.native();
    return text.size() > start.size() + end.size() && text.compare(0, start.size(), start) == 0 &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Whether the temporary file at path is not being written: a shared lock
// is granted, which the writer's exclusive one would refuse.
bool leftBehind(const fs::path& path)
{
    const int fd = descriptor::openForReading(path);
    if (fd < 0) return false;
    const bool free = descriptor::tryLock(fd, false) == descriptor::Lock::taken;
    descriptor::close(fd);
    return free;
}

}  // namespace

void noteLeftovers(const char* name, Outcome& outcome)
{
    if (outcome.failure != Failure::writeFailed) return;
    fs::path target = fs::u8path(name);
    resolveLinks(target);  // the temporary files lie beside the file the links lead to
    fs::path folder = target.parent_path();
    if (folder.empty()) folder = ".";
    std::error_code error;
    int count = 0;
    for (fs::directory_iterator entry(folder, fs::directory_options::skip_permission_denied, error), end;
         !error && entry != end; entry.increment(error))
        if (leafIsTemporary(entry->path().filename()) && leftBehind(entry->path())) ++count;
    if (count == 0) return;
    const bool one = count == 1;
    char note[320];
    std::snprintf(note, sizeof note,
                  "; the folder holds %d file%s %s*%s that no save is writing, left by %s killed before %s finished: "
                  "%s can be removed",
                  count, one ? "" : "s", temporaryPrefix, temporarySuffix, one ? "a save that was" : "saves that were",
                  one ? "it" : "they", one ? "it" : "they");
    Reason& reason = outcome.reason;
    appendSafe(reason.text, std::strlen(reason.text), sizeof reason.text, note);
}
