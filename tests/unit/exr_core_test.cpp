// Saving and loading without the host: what the plug-ins' cores report.
#include "exr_load.h"
#include "exr_save.h"

#include <ImfChannelList.h>
#include <ImfFrameBuffer.h>
#include <ImfHeader.h>
#include <ImfOutputFile.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

class Core : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = fs::temp_directory_path() / ("halfexr_core_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                            "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string path(const char* name) const { return (dir_ / name).string(); }

    fs::path dir_;
};

TEST_F(Core, SavedImageLoadsBackWithItsWindow)
{
    const int32_t height = 3, width = 4;
    std::vector<double> samples(3 * height * width);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = double(i) / 4;
    const SaveOutcome saved = saveRgbHalfExr(path("a.exr").c_str(), PlaneImage{samples.data(), height, width, height * width});
    ASSERT_EQ(saved.status, SaveStatus::ok) << saved.reason.text;

    LoadedImage image;
    const LoadOutcome loaded = loadRgbaExr(path("a.exr").c_str(), image);
    ASSERT_EQ(loaded.status, LoadStatus::ok) << loaded.reason.text;
    ASSERT_EQ(image.height, height);
    ASSERT_EQ(image.width, width);
    std::vector<double> back(samples.size());
    rgbaToPlanes(image.pixels.get(), height, width, back.data());
    EXPECT_EQ(back, samples);
}

TEST_F(Core, FailuresCarryTheLibrarysReason)
{
    LoadedImage image;
    const LoadOutcome missing = loadRgbaExr(path("missing.exr").c_str(), image);
    EXPECT_EQ(missing.status, LoadStatus::readFailed);
    EXPECT_NE(std::strstr(missing.reason.text, "No such file"), nullptr) << missing.reason.text;
    EXPECT_EQ(image.pixels, nullptr);

    const double one = 1;
    const SaveOutcome unwritable = saveRgbHalfExr(path("no/folder/a.exr").c_str(), PlaneImage{&one, 1, 1, 0});
    EXPECT_EQ(unwritable.status, SaveStatus::writeFailed);
    EXPECT_NE(unwritable.reason.text[0], '\0');
}

TEST_F(Core, FileWithoutColourChannelsListsWhatItHas)
{
    Imf::Header header(2, 2);
    header.channels().insert("Z", Imf::Channel(Imf::FLOAT));
    header.channels().insert("mask", Imf::Channel(Imf::HALF));
    std::vector<float> depth(4, 1.0f);
    std::vector<half> mask(4, half(1.0f));
    Imf::FrameBuffer frame;
    frame.insert("Z", Imf::Slice(Imf::FLOAT, reinterpret_cast<char*>(depth.data()), sizeof(float), 2 * sizeof(float)));
    frame.insert("mask", Imf::Slice(Imf::HALF, reinterpret_cast<char*>(mask.data()), sizeof(half), 2 * sizeof(half)));
    {
        Imf::OutputFile out(path("z.exr").c_str(), header);
        out.setFrameBuffer(frame);
        out.writePixels(2);
    }
    LoadedImage image;
    const LoadOutcome outcome = loadRgbaExr(path("z.exr").c_str(), image);
    EXPECT_EQ(outcome.status, LoadStatus::noColorChannels);
    EXPECT_NE(std::strstr(outcome.reason.text, "its channels: Z, mask"), nullptr) << outcome.reason.text;
}

}  // namespace

// Past fuzz findings whose refusal is the whole point: without the checks
// the library reads them, or sizes buffers by them, without complaint.
TEST(HostileFiles, PastFindingsAreRefused)
{
    const struct {
        const char* file;
        LoadStatus status;
    } cases[] = {
        {"dwab-12-megapixels-from-210-bytes", LoadStatus::damaged},  // decoded 98 MB from 210 bytes
        {"channel-list-without-terminator", LoadStatus::damaged},
        {"attribute-desync-1.6gb-opaque", LoadStatus::damaged},
        {"tiles-far-larger-than-image", LoadStatus::damaged},
    };
    for (const auto& c : cases) {
        LoadedImage image;
        const std::string path = std::string(HALFEXR_CRASHERS) + "/" + c.file;
        const LoadOutcome outcome = loadRgbaExr(path.c_str(), image);
        EXPECT_EQ(outcome.status, c.status) << c.file << ": " << outcome.reason.text;
        EXPECT_EQ(image.pixels, nullptr) << c.file;
    }
}
