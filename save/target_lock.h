// The lock that keeps saves of one file from losing each other's work.
//
// An append reads the file, writes its parts and the new one into a
// temporary file and renames that over the file. A save that replaced the
// file meanwhile would be lost under the rename, and so would the part of
// another append that read the same file. So an append locks the file
// before it reads it and holds the lock until its own file has taken the
// name, and every save locks the file it replaces before its rename. The
// rename puts another file under the name: whoever waited for the lock of
// the old one then finds that the name no longer leads to the file it
// locked, and locks the new one instead.
//
// The lock is advisory: other programs may write the file all the same.
// An append then finds at its rename that the file changed under it (its
// size, time of writing or file number), and refuses rather than lose
// that program's work.
#pragma once

#include "file_descriptor.h"
#include "reason.h"

#include <filesystem>

class TargetLock {
public:
    TargetLock() = default;
    ~TargetLock() { release(); }
    TargetLock(TargetLock&& other) noexcept : fd_(other.fd_), identity_(other.identity_) { other.fd_ = -1; }
    TargetLock& operator=(TargetLock&& other) noexcept;
    TargetLock(const TargetLock&) = delete;
    TargetLock& operator=(const TargetLock&) = delete;

    // Locks the file that path names, waiting while another save holds it.
    // True once held, or holding nothing when path names no regular file
    // or one that cannot be opened (there is nothing of ours to lose); false
    // with what to do when the wait ran out.
    bool acquire(const std::filesystem::path& path, Reason& reason);
    // Whether path still names the file that was locked, as it was then:
    // true when nothing is held.
    bool unchanged(const std::filesystem::path& path) const;
    bool held() const { return fd_ >= 0; }
    void release();

    // How long acquire waits for another save before it gives up: far
    // longer than an append of a large file takes, and short enough that
    // a session whose file some other program keeps locked comes back.
    static constexpr int waitSeconds = 120;

private:
    int fd_ = -1;
    descriptor::Identity identity_;
};
