// halfinfo's field names against the rule done the plain way (each name
// tried from _2 up), and the file reader's window against the bytes
// themselves.
#include "byte_source.h"
#include "exr_info.h"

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

TEST(FileBytes, ReadsThroughItsWindowAsTheFileHolds)
{
    std::mt19937 random(11);
    std::vector<char> bytes(3 << 20);
    for (char& b : bytes) b = char(random());
    const std::string name = testing::TempDir() + "/window_bytes.bin";
    FILE* out = std::fopen(name.c_str(), "wb");
    ASSERT_TRUE(out);
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), out), bytes.size());
    std::fclose(out);
    auto file = std::make_unique<FileBytes>();
    Reason reason;
    ASSERT_TRUE(file->open(name.c_str(), reason)) << reason.text;
    std::vector<char> got(1 << 20);
    for (int k = 0; k < 20000; ++k) {
        // Small reads, mostly walking on, some jumping; a few large ones.
        const uint64_t n = k % 97 == 0 ? random() % (1 << 20) : random() % 300;
        const uint64_t at = k % 5 == 0 ? random() % (bytes.size() + 10) : (random() % 2000000) + 65000;
        const int64_t read = file->readAt(got.data(), n, at);
        const uint64_t want = at >= bytes.size() ? 0 : std::min<uint64_t>(n, bytes.size() - at);
        ASSERT_EQ(read, int64_t(want)) << "at " << at << " n " << n;
        ASSERT_TRUE(std::equal(got.begin(), got.begin() + want, bytes.begin() + at)) << "at " << at << " n " << n;
    }
    std::remove(name.c_str());
}

}  // namespace
