#include "target_lock.h"

#include <cerrno>
#include <chrono>
#include <system_error>
#include <thread>

namespace fs = std::filesystem;

TargetLock& TargetLock::operator=(TargetLock&& other) noexcept
{
    if (this != &other) {
        release();
        fd_ = other.fd_;
        identity_ = other.identity_;
        other.fd_ = -1;
    }
    return *this;
}

void TargetLock::release()
{
    if (fd_ >= 0) descriptor::close(fd_);
    fd_ = -1;
}

bool TargetLock::acquire(const fs::path& path, Reason& reason)
{
    release();
    // Polled rather than waited for in the system: a wait there could not
    // be given up, and the host cannot interrupt a plug-in.
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        std::error_code error;
        if (!fs::is_regular_file(fs::status(path, error))) return true;
        const int fd = descriptor::openForLocking(path);
        if (fd < 0) return true;
        for (auto pause = std::chrono::milliseconds(1); descriptor::tryLock(fd, true) == descriptor::Lock::busy;) {
            if (std::chrono::steady_clock::now() - start > std::chrono::seconds(waitSeconds)) {
                descriptor::close(fd);
                reason.format("another save (or another program) has held it locked for %d s; save again once that "
                              "is done",
                              waitSeconds);
                return false;
            }
            std::this_thread::sleep_for(pause);
            if (pause < std::chrono::milliseconds(32)) pause *= 2;
        }
        // Where the file system has no locks, the descriptor is held all
        // the same, for the check of unchanged.
        descriptor::Identity locked, named;
        const bool known = descriptor::identify(fd, locked);
        if (known && descriptor::identify(path, named) && locked.sameFile(named)) {
            fd_ = fd;
            identity_ = locked;
            return true;
        }
        descriptor::close(fd);
        if (!known) return true;
        // The save that held the lock put its file under the name: lock that one.
    }
}

bool TargetLock::unchanged(const fs::path& path) const
{
    if (fd_ < 0) return true;
    descriptor::Identity now;
    return descriptor::identify(path, now) && now == identity_;
}
