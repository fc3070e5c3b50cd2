// The safe output path of saving: a failure in the chunk table that the
// library writes while it closes, which it swallows, must still keep the
// old file and leave no temporary file; the stream's held-back bytes land
// where the library put them; saves of one file wait for each other's
// lock, and an append refuses a file that another program changed; a failed
// save names the temporary files that killed saves left.
#include "replacing_file.h"

#include "file_descriptor.h"

#include <Iex.h>
#include <ImfRgbaFile.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string contents(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class Folder : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = fs::temp_directory_path() / ("halfexr_replacing_" + std::to_string(getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path write(const char* leaf, const std::string& text) const
    {
        std::ofstream(dir_ / leaf, std::ios::binary) << text;
        return dir_ / leaf;
    }
    std::vector<std::string> leaves() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_)) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path dir_;
};

// The library's pattern of writes and seeks, and bigger ones: small pieces,
// pieces written as they come (a chunk's) between them, a piece larger
// than the buffer, a seek back to fill in a table, a seek to where it
// stands, pieces that cross the buffer's end. Each lands where a plain
// file written at once would have it.
TEST_F(Folder, StreamPutsHeldBackBytesWhereTheyWereWritten)
{
    struct Step {
        int64_t seekTo;  // -1: no seek before the write
        size_t bytes;
    };
    const size_t mb = size_t(1) << 20;
    const std::vector<std::vector<Step>> cases = {
        {{-1, 5}, {-1, 7}, {0, 3}, {12, 4}},
        {{-1, 16}, {-1, mb + 3}, {4, 8}, {int64_t(mb) + 19, 2}},
        {{-1, mb - 1}, {-1, 2}, {-1, mb}, {100, 50}, {int64_t(mb) + 1, 10}},
        {{-1, 8}, {8, 8}, {-1, 3 * mb}, {0, 8}},
        {{-1, 10}, {-1, 70000}, {-1, 5}, {4, 3}, {-1, 200000}, {100, 2}, {-1, 65535}},
    };
    for (size_t c = 0; c < cases.size(); ++c) {
        const fs::path name = dir_ / ("stream" + std::to_string(c));
        const int fd = descriptor::createExclusive(name, 0600);
        ASSERT_GE(fd, 0);
        std::string model;
        uint64_t at = 0;
        {
            DescriptorStream stream(fd, "stream");
            char next = 'a';
            for (const Step& step : cases[c]) {
                if (step.seekTo >= 0) {
                    stream.seekp(uint64_t(step.seekTo));
                    at = uint64_t(step.seekTo);
                }
                ASSERT_EQ(stream.tellp(), at) << "case " << c;
                std::string piece(step.bytes, '\0');
                for (char& byte : piece) byte = next = char(next == 'z' ? 'a' : next + 1);
                stream.write(piece.data(), int(piece.size()));
                if (model.size() < at + piece.size()) model.resize(at + piece.size());
                model.replace(at, piece.size(), piece);
                at += piece.size();
            }
            EXPECT_EQ(stream.finish(), 0);
        }
        descriptor::close(fd);
        EXPECT_TRUE(contents(name) == model) << "case " << c;
    }
}

// A negative count, as the library computes it from a damaged chunk size,
// is refused before anything of it is copied or written.
TEST_F(Folder, StreamRefusesNegativeCounts)
{
    const fs::path name = dir_ / "negative";
    const int fd = descriptor::createExclusive(name, 0600);
    ASSERT_GE(fd, 0);
    {
        DescriptorStream stream(fd, "negative");
        const char bytes[4] = {1, 2, 3, 4};
        EXPECT_THROW(stream.write(bytes, -2147483647 - 1), Iex::IoExc);
        EXPECT_THROW(stream.write(bytes, 4), Iex::IoExc);  // the stream stays failed
        EXPECT_EQ(stream.finish(), EINVAL);
    }
    descriptor::close(fd);
    EXPECT_EQ(contents(name), "");
}

// A second save waits while the first holds the lock, and when the first's
// new file takes the name, locks that one rather than the file it waited on.
TEST_F(Folder, LockWaitsForTheHolderAndFollowsItsRename)
{
    const fs::path target = write("target.exr", "old");
    TargetLock first;
    Reason reason;
    ASSERT_TRUE(first.acquire(target, reason)) << reason.text;
    ASSERT_TRUE(first.held());
    const auto start = std::chrono::steady_clock::now();
    TargetLock second;
    bool acquired = false;
    std::thread waiter([&] {
        Reason why;
        acquired = second.acquire(target, why);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    fs::rename(write("new.tmp", "the first save's file"), target);
    first.release();
    waiter.join();
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
    ASSERT_TRUE(acquired);
    ASSERT_TRUE(second.held());
    EXPECT_TRUE(second.unchanged(target)) << "it locked the file that the rename took away";
}

// What the lock tells of a file that another program wrote meanwhile, in
// place or by putting another file under its name; no file, no lock.
TEST_F(Folder, LockSeesChangesOfOthers)
{
    const fs::path target = write("target.exr", "old");
    Reason reason;
    TargetLock lock;
    ASSERT_TRUE(lock.acquire(target, reason));
    EXPECT_TRUE(lock.unchanged(target));
    std::ofstream(target, std::ios::binary | std::ios::app) << " and more";
    EXPECT_FALSE(lock.unchanged(target)) << "written in place";
    ASSERT_TRUE(lock.acquire(target, reason));
    EXPECT_TRUE(lock.unchanged(target));
    fs::rename(write("other", "old and more"), target);  // the same size
    EXPECT_FALSE(lock.unchanged(target)) << "replaced";
    fs::remove(target);
    EXPECT_FALSE(lock.unchanged(target)) << "removed";
    ASSERT_TRUE(lock.acquire(target, reason));
    EXPECT_FALSE(lock.held()) << "locked a file that is not there";
    EXPECT_TRUE(lock.unchanged(target));
}

// An append whose file another program wrote while it ran keeps that
// program's file and says why.
TEST_F(Folder, AppendKeepsAFileThatChangedUnderIt)
{
    const fs::path target = write("target.exr", "read by the append");
    Reason reason;
    TargetLock lock;
    ASSERT_TRUE(lock.acquire(target, reason));
    ReplacingFile output(std::move(lock));
    ASSERT_TRUE(output.open(target.string().c_str(), reason)) << reason.text;
    ASSERT_EQ(::write(output.fd(), "new", 3), 3);
    fs::rename(write("other", "another program's"), target);
    EXPECT_FALSE(output.commit(0, reason));
    EXPECT_TRUE(output.targetChanged());
    EXPECT_NE(std::strstr(reason.text, "it changed while this save ran"), nullptr) << reason.text;
    EXPECT_EQ(contents(target), "another program's");
    EXPECT_EQ(leaves(), std::vector<std::string>{"target.exr"});
}

// Only a failed write gets the note, and only for temporary files that no
// save is writing: not for the one a save in progress holds locked.
TEST_F(Folder, FailedSavesNameTheTemporaryFilesOfKilledSaves)
{
    const std::string target = (dir_ / "target.exr").string();
    Outcome failed;
    failed.fail(Failure::writeFailed, "No space left on device");
    Outcome plain = failed;
    noteLeftovers(target.c_str(), plain);
    EXPECT_STREQ(plain.reason.text, "No space left on device") << "a note without leftovers";

    ReplacingFile inProgress;
    Reason reason;
    ASSERT_TRUE(inProgress.open(target.c_str(), reason)) << reason.text;
    Outcome whileWriting = failed;
    noteLeftovers(target.c_str(), whileWriting);
    EXPECT_STREQ(whileWriting.reason.text, "No space left on device") << "a save's file in progress was counted";

    write(".halfsave-0123456789abcdef.tmp", "a killed save's");
    write(".halfsave-fedcba9876543210.tmp", "another");
    write("halfsave-0123456789abcdef.tmp", "not ours");
    Outcome noted = failed;
    noteLeftovers(target.c_str(), noted);
    EXPECT_STREQ(noted.reason.text,
                 "No space left on device; the folder holds 2 files .halfsave-*.tmp that no save is writing, left by "
                 "saves that were killed before they finished: they can be removed");
    Outcome other;
    other.fail(Failure::badArguments, "img has 2 planes");
    noteLeftovers(target.c_str(), other);
    EXPECT_STREQ(other.reason.text, "img has 2 planes");
}

TEST(ReplacingFile, FailureWhileTheLibraryClosesKeepsTheOldFile)
{
    const fs::path dir = fs::temp_directory_path() / ("halfexr_replace_" + std::to_string(getpid()));
    fs::create_directories(dir);
    const fs::path target = dir / "keep.exr";
    std::ofstream(target, std::ios::binary) << "the user's earlier file";

    Reason reason;
    int streamError = 0;
    {
        ReplacingFile output;
        ASSERT_TRUE(output.open(target.string().c_str(), reason)) << reason.text;
        DescriptorStream stream(output.fd(), "keep.exr");
        {
            std::vector<Imf::Rgba> pixels(4 * 4, Imf::Rgba(1, 1, 1, 1));
            Imf::Header header(4, 4);
            Imf::RgbaOutputFile file(stream, header, Imf::WRITE_RGB, 0);
            file.setFrameBuffer(pixels.data(), 1, 4);
            file.writePixels(4);
            // From here every write fails, as on a full disk.
            const int full = ::open("/dev/full", O_WRONLY);
            ASSERT_GE(full, 0);
            ASSERT_GE(::dup2(full, output.fd()), 0);
            ::close(full);
        }  // the library writes its chunk table here and swallows the failure
        streamError = stream.finish();
        EXPECT_NE(streamError, 0) << "the failed write was not recorded";
        EXPECT_FALSE(output.commit(streamError, reason));
    }
    EXPECT_EQ(contents(target), "the user's earlier file");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    fs::remove_all(dir);
}

}  // namespace
