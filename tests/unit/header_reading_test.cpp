// halfinfo's field names against the rule done the plain way (each name
// tried from _2 up), the file reader's window against the bytes
// themselves, and the headers read from the system once for the parsers.
#include "byte_source.h"
#include "exr_info.h"
#include "own_temporary.h"
#include "plan_read.h"

#include <ImfHeader.h>
#include <ImfMultiPartInputFile.h>
#include <ImfRgbaFile.h>
#include <Iex.h>
#include <ImfStringAttribute.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

std::vector<std::string> plainFieldNames(const std::vector<std::string>& names)
{
    std::vector<std::string> fields;
    for (const std::string& name : names) {
        std::string field;
        for (char c : name)
            field += ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_') ? c : '_';
        if (field.empty() || !((field[0] >= 'a' && field[0] <= 'z') || (field[0] >= 'A' && field[0] <= 'Z')))
            field = "x" + field;
        field.resize(std::min<size_t>(field.size(), 63));
        const std::string base = field;
        for (int n = 2; std::find(fields.begin(), fields.end(), field) != fields.end(); ++n) {
            const std::string suffix = "_" + std::to_string(n);
            field = base.substr(0, 63 - suffix.size()) + suffix;
        }
        fields.push_back(field);
    }
    return fields;
}

TEST(FieldNames, SameAsTryingEverySuffix)
{
    std::mt19937 random(7);
    // Names that collide every way: after mending, after the cut at 63
    // characters, with names that are themselves a suffixed form, across
    // the suffix widths (_9 to _10, _99 to _100).
    const std::string prefix(58, 'p');
    std::vector<std::string> names = {"a", "a_2", "a.2", "a b", "a_b", "2d", "x2d", "", "_"};
    for (int k = 0; k < 300; ++k) names.push_back(prefix + std::string(8, 'q'));
    for (int k = 2; k < 120; k += 3) names.push_back(prefix + "qqqq_" + std::to_string(k));
    const char alphabet[] = "pq_.1";
    for (int k = 0; k < 3000; ++k) {
        std::string name = prefix.substr(0, 55 + random() % 4);
        for (int n = random() % 10; n > 0; --n) name += alphabet[random() % 5];
        names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());  // a header's names are distinct
    std::shuffle(names.begin(), names.end(), random);
    EXPECT_EQ(fieldNames(names), plainFieldNames(names));
}

std::vector<char> randomFile(const std::string& name, size_t size, std::mt19937& random)
{
    std::vector<char> bytes(size);
    for (char& b : bytes) b = char(random());
    FILE* out = std::fopen(name.c_str(), "wb");
    EXPECT_TRUE(out);
    if (out) {
        EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), out), bytes.size());
        std::fclose(out);
    }
    return bytes;
}

void expectRead(FileBytes& file, const std::vector<char>& bytes, uint64_t n, uint64_t at)
{
    std::vector<char> got(static_cast<size_t>(n));
    const int64_t read = file.readAt(got.data(), n, at);
    const uint64_t want = at >= bytes.size() ? 0 : std::min<uint64_t>(n, bytes.size() - at);
    ASSERT_EQ(read, int64_t(want)) << "at " << at << " n " << n;
    ASSERT_TRUE(std::equal(got.begin(), got.begin() + want, bytes.begin() + at)) << "at " << at << " n " << n;
}

// While the headers are held, reads from the start on grow the bytes
// held; afterwards reads past them go through the window or straight to
// the system.
TEST(FileBytes, ReadsAsTheFileHoldsWhileHoldingAndThroughItsWindow)
{
    std::mt19937 random(11);
    const std::string name = ownTemporary("window_bytes.bin");
    const std::vector<char> bytes = randomFile(name, 3 << 20, random);
    for (bool holding : {true, false}) {
        auto file = std::make_unique<FileBytes>();
        Reason reason;
        ASSERT_TRUE(file->open(name.c_str(), reason)) << reason.text;
        if (!holding) file->headersParsed();
        for (int k = 0; k < 20000; ++k) {
            // Small reads, mostly walking on, some jumping; a few large ones.
            const uint64_t n = k % 97 == 0 ? random() % (1 << 20) : random() % 300;
            const uint64_t at = k % 5 == 0 ? random() % (bytes.size() + 10) : (random() % 2000000) + 65000;
            expectRead(*file, bytes, n, at);
        }
    }
    std::remove(name.c_str());
}

// A header longer than the bytes held may grow to is read as any other
// bytes, from where the holding stopped.
TEST(FileBytes, StopsHoldingPastItsLimit)
{
    std::mt19937 random(12);
    const std::string name = ownTemporary("long_bytes.bin");
    const std::vector<char> bytes = randomFile(name, 70 << 20, random);
    FileBytes file;
    Reason reason;
    ASSERT_TRUE(file.open(name.c_str(), reason)) << reason.text;
    expectRead(file, bytes, 1000, 0);
    expectRead(file, bytes, 300, 65500);         // held: a window's worth more
    expectRead(file, bytes, 66 << 20, 1000);     // past the limit: straight from the system
    expectRead(file, bytes, 20, (66 << 20) + 1000);
    expectRead(file, bytes, 300, 200000);        // within the bytes held
    expectRead(file, bytes, 300, 40 << 20);      // through the window
    EXPECT_LT(file.bytesFromSystem(), uint64_t(67) << 20);  // never the long read's bytes twice
    std::remove(name.c_str());
}

// The checks' strict parse, their walk by the C++ library's rules and the
// C++ library's own parse all read a header of 2.6 MB, in small pieces;
// the system gives its bytes once (each parser read it afresh before).
TEST(FileBytes, GivesTheHeadersToEveryParserFromOneRead)
{
    const std::string name = ownTemporary("long_header.exr");
    uint64_t headerBytes = 0;
    {
        Imf::Header header(4, 3);
        header.insert("comment", Imf::StringAttribute(std::string(2 << 20, 'c')));
        for (int k = 0; k < 20000; ++k) header.insert("note" + std::to_string(k), Imf::StringAttribute("n"));
        Imf::RgbaOutputFile out(name.c_str(), header, Imf::WRITE_RGBA);
        std::vector<Imf::Rgba> pixels(12, Imf::Rgba(0.5f, 0.25f, 1.0f, 1.0f));
        out.setFrameBuffer(pixels.data(), 1, 4);
        out.writePixels(3);
    }
    FileBytes file;
    Reason reason;
    ASSERT_TRUE(file.open(name.c_str(), reason)) << reason.text;
    ReadPlan plan;
    ASSERT_EQ(planRead(file, name.c_str(), PartRequest(), plan, reason), Failure::none) << reason.text;
    {
        SourceStream stream(file, name.c_str());
        Imf::MultiPartInputFile library(stream);
        ASSERT_EQ(library.parts(), 1);
        headerBytes = stream.tellg();
        EXPECT_GT(headerBytes, uint64_t(2500000));
    }
    file.headersDone();
    // The headers once, and the window's reads of the chunk table and the
    // leader of the one chunk.
    EXPECT_LT(file.bytesFromSystem(), headerBytes + (uint64_t(3) << 18));
    std::remove(name.c_str());
}

// A negative count, as the library takes it from a damaged chunk's sizes,
// reads nothing and leaves the position where it was.
TEST(SourceStream, RefusesNegativeCounts)
{
    const char bytes[16] = "0123456789abcde";
    MemoryBytes memory(bytes, sizeof bytes);
    SourceStream stream(memory, "memory");
    char got[4] = {'x', 'x', 'x', 'x'};
    stream.seekg(4);
    EXPECT_THROW(stream.read(got, -2147483647 - 1), Iex::InputExc);
    EXPECT_THROW(stream.read(got, -1), Iex::InputExc);
    EXPECT_EQ(stream.tellg(), 4u);
    EXPECT_EQ(std::string(got, 4), "xxxx");
    stream.read(got, 4);
    EXPECT_EQ(std::string(got, 4), "4567");
}

}  // namespace
