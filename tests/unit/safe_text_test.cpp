// Text from files, the system and the library, as a terminal receives it.
#include "reason.h"
#include "safe_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string safe(const std::string& in, size_t cap = 256)
{
    std::string out(cap, '\0');
    const size_t used = appendSafe(&out[0], 0, cap, in.data(), in.size());
    out.resize(used);
    return out;
}

// Every byte a terminal acts on, and every byte that is not valid UTF-8,
// is spelt out; valid text is left alone.
TEST(SafeText, EscapesControlsAndInvalidUtf8)
{
    const struct {
        std::string in, out;
    } cases[] = {
        {"plain R.G", "plain R.G"},
        {"\x1b[2J\x1b]0;owned\x07", "\\x1b[2J\\x1b]0;owned\\x07"},
        {"tab\there\nnew\x7f", "tab\\x09here\\x0anew\\x7f"},
        {"\xc2\x9b" "31m", "\\xc2\\x9b31m"},                            // C1 CSI
        {"B\xc3\xa4r \xe6\x97\xa5 \xf0\x9f\x98\x80", "B\xc3\xa4r \xe6\x97\xa5 \xf0\x9f\x98\x80"},  // valid
        {"cut \xc3", "cut \\xc3"},                                     // lone lead byte
        {"\xc3\x28", "\\xc3("},                                        // bad continuation
        {"\xc0\xaf", "\\xc0\\xaf"},                                    // overlong '/'
        {"\xed\xa0\x80", "\\xed\\xa0\\x80"},                           // surrogate
        {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},                  // beyond U+10FFFF
        {"\xff\xfe", "\\xff\\xfe"},
    };
    for (const auto& c : cases) EXPECT_EQ(safe(c.in), c.out) << c.in;
}

TEST(SafeText, NeverSplitsACharacterOrAnEscape)
{
    EXPECT_EQ(safe("ab\xc3\xa4", 4), "ab");     // a 2-byte character does not fit in 1
    EXPECT_EQ(safe("ab\xc3\xa4", 5), "ab\xc3\xa4");
    EXPECT_EQ(safe("a\x1b", 5), "a");            // nor a 4-byte escape in 3
}

TEST(SafeText, AppendWholeTakesAllOrNothing)
{
    char out[12] = "ab";
    size_t used = 2;
    EXPECT_FALSE(appendWhole(out, used, sizeof out, "\x1b\x1b\x1b"));  // 12 bytes escaped
    EXPECT_EQ(used, 2u);
    EXPECT_STREQ(out, "ab");
    EXPECT_TRUE(appendWhole(out, used, sizeof out, "\x1b\x1b"));
    EXPECT_STREQ(out, "ab\\x1b\\x1b");
    EXPECT_EQ(used, 10u);
}

TEST(SafeText, MakeSafeCutsAtACharacterAndSaysSo)
{
    char text[16];
    std::snprintf(text, sizeof text, "%s", "\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4");
    makeSafe(text, 12);
    EXPECT_STREQ(text, "\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4...");
    std::snprintf(text, sizeof text, "%s", "\x1b\x1b\x1b\x1b");
    makeSafe(text, sizeof text);
    EXPECT_STREQ(text, "\\x1b\\x1b\\x1b...");
}

// A long name keeps its start and its end, whole characters only.
TEST(SafeText, LongNamesAreShortenedInTheMiddle)
{
    const std::string folder = "/data/" + std::string(300, 'd') + "/";
    std::string leaf;
    for (int k = 0; k < 100; ++k) leaf += "\xc3\xa4";  // 200 bytes of 2-byte characters
    const ShownName shown((folder + leaf + ".exr").c_str());
    const std::string text = shown.text;
    EXPECT_LE(text.size(), 2 * ShownName::keep + 3);
    EXPECT_EQ(text.rfind("/data/ddd", 0), 0u);
    EXPECT_NE(text.find("..."), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 6), "\xc3\xa4.exr");
    EXPECT_EQ(safe(text, 1024), text) << "no partial character";
    EXPECT_STREQ(ShownName("short.exr").text, "short.exr");
    EXPECT_STREQ(ShownName("a\nb").text, "a\\x0ab");
}

TEST(SafeText, ReasonsAreEscaped)
{
    Reason reason;
    reason.set("bad channel \x1b[2J.");
    EXPECT_STREQ(reason.text, "bad channel \\x1b[2J");
    reason.set("Early end of file.\n");
    EXPECT_STREQ(reason.text, "Early end of file");
    reason.format("channels: %s", "Z\xc3(");
    EXPECT_STREQ(reason.text, "channels: Z\\xc3(");
}

}  // namespace
