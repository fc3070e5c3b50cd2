// Output that never leaves a half-written file where the user's file stood.
//
// The image is written into a new temporary file beside the target and
// renamed over it only after every write and the close have succeeded; on
// any failure the temporary file is removed and the target is untouched.
// A target that is a symbolic link has the file it points to replaced, as a
// direct write would; a device is written directly. What a write would
// refuse is refused: a loop of links, a read-only file; and so are pipes
// and sockets, which cannot hold a file. Saves of one file wait for each
// other's renames (TargetLock).
//
// A save that is killed leaves its temporary file behind: noteLeftovers
// says so when a later save in that folder fails.
#pragma once

#include "file_descriptor.h"
#include "outcome.h"
#include "reason.h"
#include "target_lock.h"

#include <ImfIO.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

// The library's output stream over a file descriptor. The library writes a
// file in pieces of a few bytes (each tile's coordinates and size before
// its data: two million writes for a 500 x 500 image of 1 x 1 tiles), so
// the stream holds small pieces back and writes them a megabyte at a time,
// and before each seek (the library goes back to fill in the chunk table)
// or large piece, which it writes as it comes, uncopied. Every
// failed write is recorded, because the library swallows errors of the
// writes it makes from destructors (the chunk table is written when the
// file object closes); so the last call is finish.
class DescriptorStream : public Imf::OStream {
public:
    DescriptorStream(int fd, const char* name) : Imf::OStream(name), fd_(fd) {}
    void write(const char c[], int n) override;
    uint64_t tellp() override { return position_ + held_; }
    void seekp(uint64_t position) override;

    // 0, or the errno of the first failed write so far.
    int error() const { return error_; }
    // Writes out the bytes held back: 0, or the errno of the first
    // failure. Once the library's file objects are gone.
    int finish();

private:
    static constexpr size_t bufferSize = size_t(1) << 20;
    static constexpr size_t largePiece = size_t(1) << 16;  // a chunk of pixels, not a leader's field

    [[noreturn]] void fail(int error);
    // Writes n bytes where the descriptor stands; false with error_ set.
    bool writeOut(const char* data, size_t n);
    bool writeHeld();

    int fd_;
    uint64_t position_ = 0;  // where the descriptor stands; the bytes held go there
    std::unique_ptr<char[]> buffer_;
    size_t held_ = 0;
    int error_ = 0;
};

class ReplacingFile {
public:
    // An append hands over the lock it took before it read the file; a
    // plain save takes it only for its rename.
    explicit ReplacingFile(TargetLock lock = TargetLock()) : lock_(std::move(lock)) {}
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // Opens the output for name (UTF-8); false with the reason on failure.
    bool open(const char* name, Reason& reason);
    int fd() const { return fd_; }
    // Closes the output and, for a temporary file, renames it over the
    // target. stream_error is the stream's recorded failure, if any.
    bool commit(int stream_error, Reason& reason);
    // Whether commit failed because the target changed since it was
    // locked: another program wrote it.
    bool targetChanged() const { return changed_; }

private:
    bool createTemporary(bool replacing, Reason& reason);
    void discard();

    int fd_ = -1;
    std::filesystem::path target_;
    std::filesystem::path temporary_;  // empty when writing the target directly
    TargetLock lock_;
    bool changed_ = false;
};

// For a failed write of name: when its folder holds temporary files of
// ours that no save is writing (a save that was killed leaves its own),
// the reason says where they come from and that they can be removed.
void noteLeftovers(const char* name, Outcome& outcome);

// Where a save of name puts its file, as ReplacingFile finds it: the
// folder, told from every other by its identity, and the name in it, links
// followed. Two names of one place are one file, which each save replaces
// in turn (./a.exr and a.exr, a link to it); a hard link elsewhere is a
// place of its own, since a save replaces the name, not the file under it.
// False where no file would be replaced: a folder that is not there, a
// name that is a folder, and a device, pipe or socket, which a save writes
// directly or refuses.
struct SavePlace {
    descriptor::Identity folder;
    std::filesystem::path::string_type leaf;
    bool operator<(const SavePlace& other) const;
    bool operator==(const SavePlace& other) const { return folder.sameFile(other.folder) && leaf == other.leaf; }
};
bool savePlace(const char* name, SavePlace& place);
