// The safe output path of saving: a failure in the chunk table that the
// library writes while it closes, which it swallows, must still keep the
// old file and leave no temporary file.
#include "replacing_file.h"

#include <ImfRgbaFile.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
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
        streamError = stream.error();
        EXPECT_NE(streamError, 0) << "the failed write was not recorded";
        EXPECT_FALSE(output.commit(streamError, reason));
    }
    EXPECT_EQ(contents(target), "the user's earlier file");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    fs::remove_all(dir);
}

}  // namespace
