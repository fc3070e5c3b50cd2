// Saving and loading without the host: what the plug-ins' cores report.
#include "core_reads.h"
#include "exr_save.h"
#include "record_copies.h"

#include <ImfChannelList.h>
#include <ImfFrameBuffer.h>
#include <ImfHeader.h>
#include <ImfMultiPartOutputFile.h>
#include <ImfOutputFile.h>
#include <ImfOutputPart.h>
#include <ImfPartType.h>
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
    const Outcome saved = saveRgbHalfExr(path("a.exr").c_str(), PlaneImage{samples.data(), height, width, height * width});
    ASSERT_EQ(saved.failure, Failure::none) << saved.reason.text;

    LoadedImage image;
    const Outcome loaded = loadRgbaExr(path("a.exr").c_str(), image);
    ASSERT_EQ(loaded.failure, Failure::none) << loaded.reason.text;
    ASSERT_EQ(image.height, height);
    ASSERT_EQ(image.width, width);
    std::vector<double> back(samples.size());
    rgbaToPlanes(image.pixels.get(), height, width, back.data());
    EXPECT_EQ(back, samples);
}

// A copy cut inside its last chunk: refused as incomplete, read with the
// fill asked for where it lacks the chunk, and counted by the info core.
TEST_F(Core, AFileCutShortIsIncompleteUnlessItsFillIsAskedFor)
{
    const int32_t height = 40, width = 5;  // PIZ: two chunks of 32 rows
    std::vector<double> samples(3 * height * width);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = double(i % 97) / 8;
    ASSERT_TRUE(saveRgbHalfExr(path("a.exr").c_str(), PlaneImage{samples.data(), height, width, height * width}).ok());
    fs::copy_file(path("a.exr"), path("cut.exr"));
    fs::resize_file(path("cut.exr"), fs::file_size(path("a.exr")) - 10);

    LoadedImage image;
    const Outcome refused = loadRgbaExr(path("cut.exr").c_str(), image);
    EXPECT_EQ(refused.failure, Failure::incomplete) << refused.reason.text;
    EXPECT_NE(std::strstr(refused.reason.text, "lacks 1 of the 2 chunks"), nullptr) << refused.reason.text;

    PartRequest request;
    request.fillMissing = true;
    request.fill = {-1, -2, -3, -4};
    ExrReader reader;
    const Outcome opened = reader.open(path("cut.exr").c_str(), request);
    ASSERT_TRUE(opened.ok()) << opened.reason.text;
    EXPECT_EQ(reader.missingChunks(), 1);
    EXPECT_EQ(reader.chunks(), 2);
    std::vector<double> got(4 * height * width, 7.0);
    const size_t plane = size_t(height * width);
    ASSERT_TRUE(reader.read({&got[0], &got[plane], &got[2 * plane], &got[3 * plane]}).ok());
    ASSERT_TRUE(loadRgbaExr(path("a.exr").c_str(), image).ok());
    for (size_t k = 0; k < 4; ++k)
        for (int32_t x = 0; x < width; ++x)
            for (int32_t y = 0; y < height; ++y) {
                const double whole = k == 3 ? 1.0 : samples[k * plane + size_t(x * height + y)];
                const double want = y < 32 ? whole : -double(k + 1);
                EXPECT_EQ(got[k * plane + size_t(x * height + y)], want) << "plane " << k << " (" << x << ", " << y << ")";
            }

    ExrInfo info;
    ASSERT_TRUE(readExrInfo(path("cut.exr").c_str(), info).ok());
    EXPECT_EQ(info.parts.at(0).missingChunks, 1);
    ASSERT_TRUE(readExrInfo(path("a.exr").c_str(), info).ok());
    EXPECT_EQ(info.parts.at(0).missingChunks, 0);
}

TEST_F(Core, FailuresCarryTheLibrarysReason)
{
    LoadedImage image;
    const Outcome missing = loadRgbaExr(path("missing.exr").c_str(), image);
    EXPECT_EQ(missing.failure, Failure::readFailed);
    EXPECT_NE(std::strstr(missing.reason.text, "No such file"), nullptr) << missing.reason.text;
    EXPECT_EQ(image.pixels, nullptr);

    const double one = 1;
    const Outcome unwritable = saveRgbHalfExr(path("no/folder/a.exr").c_str(), PlaneImage{&one, 1, 1, 0});
    EXPECT_EQ(unwritable.failure, Failure::writeFailed);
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
    const Outcome outcome = loadRgbaExr(path("z.exr").c_str(), image);
    EXPECT_EQ(outcome.failure, Failure::noColorChannels);
    EXPECT_NE(std::strstr(outcome.reason.text, "its channels: Z, mask"), nullptr) << outcome.reason.text;
}

// A channel's name and how coarsely it is sampled (every n x n pixels).
struct Sampled {
    std::string name;
    int sampling;
};

// A 4 x 4 file with one half channel per entry, all samples 0.5.
void writeChannels(const std::string& name, const std::vector<Sampled>& channels)
{
    const int size = 4;
    Imf::Header header(size, size);
    std::vector<half> samples(size * size, half(0.5f));
    Imf::FrameBuffer frame;
    for (const Sampled& c : channels) {
        header.channels().insert(c.name, Imf::Channel(Imf::HALF, c.sampling, c.sampling));
        frame.insert(c.name, Imf::Slice(Imf::HALF, reinterpret_cast<char*>(samples.data()), sizeof(half),
                                        size * sizeof(half), c.sampling, c.sampling));
    }
    Imf::OutputFile out(name.c_str(), header);
    out.setFrameBuffer(frame);
    out.writePixels(size);
}

std::vector<Sampled> allAt(const std::vector<std::string>& names, int sampling)
{
    std::vector<Sampled> channels;
    for (const std::string& n : names) channels.push_back({n, sampling});
    return channels;
}

// The outcome of loading name must have status and a reason holding text.
void expectOutcome(const std::string& name, Failure status, const char* text)
{
    LoadedImage image;
    const Outcome outcome = loadRgbaExr(name.c_str(), image);
    EXPECT_EQ(outcome.failure, status) << name << ": " << outcome.reason.text;
    EXPECT_NE(std::strstr(outcome.reason.text, text), nullptr) << name << ": " << outcome.reason.text;
    EXPECT_EQ(image.pixels, nullptr) << name;
}

// R, G, B are the colour wherever they are: chroma or luminance beside them
// is another picture of the same light (every sample here is 0.5; chroma
// of 0.5 would turn it into other colours).
TEST_F(Core, ColourBesideChromaReadsAsItsRGB)
{
    const std::string name = path("beside.exr");
    writeChannels(name, allAt({"R", "G", "B", "Y", "RY", "BY"}, 1));
    LoadedImage image;
    const Outcome outcome = loadRgbaExr(name.c_str(), image);
    ASSERT_TRUE(outcome.ok()) << outcome.reason.text;
    for (int64_t k = 0; k < int64_t(image.height) * image.width; ++k) {
        const Imf::Rgba& p = image.pixels[size_t(k)];
        ASSERT_EQ(float(p.r), 0.5f);
        ASSERT_EQ(float(p.g), 0.5f);
        ASSERT_EQ(float(p.b), 0.5f);
        ASSERT_EQ(float(p.a), 1.0f);
    }
}

// Valid files whose colour channels are sampled in a way that no route
// reads are unsupported, with the reason, never damaged.
TEST_F(Core, UnreadableSamplingIsUnsupportedWithTheReason)
{
    const struct {
        std::vector<Sampled> channels;
        const char* reason;
    } cases[] = {
        {allAt({"R", "G", "B"}, 2), "channel B is sampled every 2 x 2 pixels"},
        {{{"Y", 1}, {"RY", 4}, {"BY", 4}}, "chroma channel BY is sampled every 4 x 4 pixels"},
        {{{"Y", 1}, {"RY", 1}, {"BY", 2}}, "sampled unlike each other"},
    };
    int k = 0;
    for (const auto& c : cases) {
        const std::string name = path(("sampling" + std::to_string(k++) + ".exr").c_str());
        writeChannels(name, c.channels);
        expectOutcome(name, Failure::unsupported, c.reason);
    }
}

TEST_F(Core, FullResolutionChromaLoads)
{
    writeChannels(path("yc.exr"), allAt({"Y", "RY", "BY"}, 1));
    LoadedImage image;
    const Outcome outcome = loadRgbaExr(path("yc.exr").c_str(), image);
    ASSERT_EQ(outcome.failure, Failure::none) << outcome.reason.text;
    // R = (RY + 1) Y = 0.75, B likewise; G from Y with Rec. 709's weights.
    EXPECT_EQ(float(image.pixels[5].r), 0.75f);
    EXPECT_EQ(float(image.pixels[5].b), 0.75f);
    EXPECT_NEAR(float(image.pixels[5].g), (0.5f - 0.75f * 0.2126f - 0.75f * 0.0722f) / 0.7152f, 1e-3f);
    EXPECT_EQ(float(image.pixels[5].a), 1.0f);

    writeChannels(path("c.exr"), allAt({"RY", "BY"}, 1));
    expectOutcome(path("c.exr"), Failure::noColorChannels, "its channels: BY, RY)");
}

// The first part holds no colour: the message says there are more parts.
TEST_F(Core, MultiPartFileWithoutColourInItsFirstPartNamesThePartsWithColour)
{
    std::vector<Imf::Header> headers(2, Imf::Header(2, 2));
    headers[0].channels().insert("Z", Imf::Channel(Imf::HALF));
    headers[0].setName("depth");
    headers[1].channels().insert("R", Imf::Channel(Imf::HALF));
    headers[1].setName("colour");
    for (Imf::Header& h : headers) h.setType(Imf::SCANLINEIMAGE);
    std::vector<half> samples(4, half(1.0f));
    {
        Imf::MultiPartOutputFile out(path("parts.exr").c_str(), headers.data(), 2);
        for (int part = 0; part < 2; ++part) {
            Imf::OutputPart writer(out, part);
            Imf::FrameBuffer frame;
            frame.insert(part ? "R" : "Z", Imf::Slice(Imf::HALF, reinterpret_cast<char*>(samples.data()),
                                                      sizeof(half), 2 * sizeof(half)));
            writer.setFrameBuffer(frame);
            writer.writePixels(2);
        }
    }
    expectOutcome(path("parts.exr"), Failure::noColorChannels,
                  "of its 2 parts, 2 'colour' has colour; read one with halfload(name, 'Part', 2)");
    LoadedImage image;
    PartRequest second;
    second.number = 2;
    ASSERT_EQ(loadRgbaExr(path("parts.exr").c_str(), image, second).failure, Failure::none);
    EXPECT_EQ(float(image.pixels[3].r), 1.0f);
}

// The channel list is cut at a whole name, also where escaping makes a
// name longer than its bytes, and says how many are left out.
TEST_F(Core, LongChannelListsAreCutAtANameAndCounted)
{
    // Twenty ESC bytes escape to 80: a list cut by bytes would keep part of
    // such a name.
    for (const std::string& prefix : {std::string("layer"), std::string(20, '\x1b')}) {
        std::vector<std::string> names;
        for (int k = 0; k < 60; ++k) names.push_back(prefix + std::to_string(100 + k) + ".Z");
        writeChannels(path("many.exr"), allAt(names, 1));
        LoadedImage image;
        const Outcome outcome = loadRgbaExr(path("many.exr").c_str(), image);
        EXPECT_EQ(outcome.failure, Failure::noColorChannels);
        const std::string text = outcome.reason.text;
        const size_t more = text.find(".Z, and ");
        ASSERT_NE(more, std::string::npos) << "cut inside a name: " << text;
        EXPECT_EQ(text.find(" more)", more), more + std::strlen(".Z, and ") + 2) << text;
    }
}

}  // namespace

// Past fuzz findings whose refusal is the whole point: without the checks
// the library reads them, or sizes buffers by them, without complaint.
TEST(HostileFiles, PastFindingsAreRefused)
{
    const struct {
        const char* file;
        Failure status;
    } cases[] = {
        {"dwab-12-megapixels-from-210-bytes", Failure::damaged},  // decoded 98 MB from 210 bytes
        {"channel-list-without-terminator", Failure::damaged},
        {"attribute-desync-1.6gb-opaque", Failure::damaged},
        {"tiles-far-larger-than-image", Failure::damaged},
        // chunks that decode short: the library read memory nothing wrote
        {"zip-window-wider-than-its-chunk-reads-unwritten-memory", Failure::damaged},
        {"rle-half-declared-float-reads-unwritten-memory", Failure::damaged},
    };
    for (const auto& c : cases) {
        LoadedImage image;
        const std::string path = std::string(HALFEXR_CRASHERS) + "/" + c.file;
        const Outcome outcome = loadRgbaExr(path.c_str(), image);
        EXPECT_EQ(outcome.failure, c.status) << c.file << ": " << outcome.reason.text;
        EXPECT_EQ(image.pixels, nullptr) << c.file;
    }
}
