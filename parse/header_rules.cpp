#include "header_rules.h"

#include "exr_names.h"
#include "release_gates.h"

#include <algorithm>
#include <cstring>
#include <set>

namespace {

constexpr uint32_t multiPartFlag = 0x1000;
constexpr int maxName = 255;                     // both readers stop a name at 255 characters
constexpr uint64_t blockBytes = uint64_t(1) << 16;  // most files' headers: one read

// The file's bytes where the walk is, read a block at a time from there:
// a value that the walk steps over (a comment of 200 MB) is never read.
class HeadBytes {
public:
    explicit HeadBytes(ByteSource& source) : source_(source) {}

    // The n bytes from at (n at most a block) in the block, reading a new
    // one from at when they are not; false past the end of the file or
    // when a read fails.
    bool has(uint64_t at, uint64_t n = 1)
    {
        if (at >= begin_ && at - begin_ <= bytes_.size() && bytes_.size() - (at - begin_) >= n) return true;
        const uint64_t size = source_.size();
        if (at > size || size - at < n) return false;
        bytes_.resize(size_t(std::min(blockBytes, size - at)));
        begin_ = at;
        if (source_.readAt(bytes_.data(), bytes_.size(), at) != int64_t(bytes_.size())) {
            bytes_.clear();
            return false;
        }
        return true;
    }
    unsigned char operator[](uint64_t at) const { return bytes_[size_t(at - begin_)]; }
    uint64_t fileSize() const { return source_.size(); }

private:
    ByteSource& source_;
    std::vector<unsigned char> bytes_;
    uint64_t begin_ = 0;
};

class Walker {
public:
    explicit Walker(ByteSource& source) : head_(source) {}

    // A NUL-terminated name of at most maxName characters.
    bool name(std::string& text)
    {
        text.clear();
        for (int n = 0; n <= maxName; ++n, ++at_) {
            if (!head_.has(at_)) return false;
            if (head_[at_] == 0) {
                ++at_;
                return true;
            }
            text.push_back(char(head_[at_]));
        }
        return false;
    }
    bool int32(int32_t& value, uint64_t at)
    {
        if (!head_.has(at, 4)) return false;
        const unsigned char bytes[4] = {head_[at], head_[at + 1], head_[at + 2], head_[at + 3]};
        value = int32_t(getLittle(bytes, 4));
        return true;
    }
    bool int32(int32_t& value)
    {
        if (!int32(value, at_)) return false;
        at_ += 4;
        return true;
    }
    bool skip(uint64_t n)
    {
        if (n > head_.fileSize() - std::min(at_, head_.fileSize())) return false;
        at_ += n;
        return true;
    }
    uint64_t at() const { return at_; }

private:
    HeadBytes head_;
    uint64_t at_ = 0;
};

#if HALFEXR_CPP_PARSES_HEADERS
// Channels until the empty name, each a name and 16 bytes of type,
// linearity and sampling: where the C++ library's read of the list ends.
bool channelListEnd(Walker& walk, uint64_t& end)
{
    std::string channel;
    for (;;) {
        if (!walk.name(channel)) return false;
        if (channel.empty()) {
            end = walk.at();
            return true;
        }
        if (!walk.skip(16)) return false;
    }
}

// The bytes that the C++ library's reader of a type reads of a value of
// the declared size, where that is not the size: fixed-size types read
// their size whatever is declared.
struct Fixed {
    const char* type;
    uint64_t bytes;
};
const Fixed fixedSizes[] = {
    {"box2i", 16}, {"box2f", 16}, {"chromaticities", 32}, {"compression", 1}, {"deepImageState", 1},
    {"double", 8}, {"envmap", 1}, {"float", 4}, {"int", 4}, {"keycode", 28}, {"lineOrder", 1},
    {"m33f", 36}, {"m33d", 72}, {"m44f", 64}, {"m44d", 128}, {"rational", 8}, {"tiledesc", 9},
    {"timecode", 8}, {"v2i", 8}, {"v2f", 8}, {"v2d", 16}, {"v3i", 12}, {"v3f", 12}, {"v3d", 24},
};

// Where the C++ library's read of the value starting at the walk ends.
bool valueEnd(Walker& walk, const std::string& type, uint64_t size, uint64_t& end)
{
    const uint64_t start = walk.at();
    if (type == "chlist") return channelListEnd(walk, end);
    for (const Fixed& f : fixedSizes)
        if (type == f.type) {
            end = start + f.bytes;
            return true;
        }
    if (type == "stringvector") {
        // Strings, each a length and its bytes: the C++ library refuses a
        // length that runs past the value, where the core reads on into
        // whatever follows.
        const uint64_t last = start + size;
        for (uint64_t at = start; at < last;) {
            int32_t length = 0;
            if (last - at < 4 || !walk.int32(length, at) || length < 0 || uint64_t(length) > last - at - 4) return false;
            at += 4 + uint64_t(length);
        }
        end = last;
    } else if (type == "floatvector") {
        end = start + size / 4 * 4;
    } else if (type == "idmanifest") {
        // An 8-byte uncompressed size, then size - 4 compressed bytes.
        end = start + size + 4;
    } else if (type == "preview") {
        int32_t width = 0, height = 0;
        if (!walk.int32(width, start) || !walk.int32(height, start + 4)) return false;
        // 4 bytes a pixel, in 64 bits: 2^32 - 1 pixels a side would wrap.
        const uint64_t pixels = uint64_t(uint32_t(width)) * uint64_t(uint32_t(height));
        if (pixels > (UINT64_MAX - start - 8) / 4) return false;
        end = start + 8 + 4 * pixels;
    } else {
        end = start + size;  // strings, string vectors, and any type it does not know
    }
    return true;
}

// The value at the walk must end, for the C++ library, where its declared
// size says.
bool valueReadsAlike(Walker& walk, const std::string& name, const std::string& type, int32_t size, Reason& reason)
{
    const uint64_t declaredEnd = walk.at() + uint64_t(size);
    uint64_t end = 0;
    if (valueEnd(walk, type, uint64_t(size), end) && end == declaredEnd) return true;
    reason.format("its header attribute \"%s\" (%s) does not end where its size of %d bytes says, so OpenEXR's two "
                  "parsers would read different headers", name.c_str(), type.c_str(), size);
    return false;
}
#endif

// A key code's seven numbers within the ranges that the C++ library's
// reader takes, which the core does not check; reason names the first
// out of it.
bool keyCodeInRange(Walker& walk, uint64_t at, const std::string& name, Reason& reason)
{
    for (const exrNames::CodeField& field : exrNames::keyCodeFields) {
        int32_t value = 0;
        if (!walk.int32(value, at)) {
            reason.set("its header runs past the end of the file");
            return false;
        }
        if (value < field.low || value > field.high) {
            reason.format("its key code attribute \"%s\" has %s %d, out of its range %.0f to %.0f", name.c_str(),
                          field.name, int(value), field.low, field.high);
            return false;
        }
        at += 4;
    }
    return true;
}

// One header: attributes until the empty name, each read by its declared
// size; where the C++ library parses headers itself, also by its rules.
bool headerReadsAlike(Walker& walk, std::vector<StoredAttribute>& attributes, Reason& reason)
{
    std::string name, type;
#if HALFEXR_CPP_PARSES_HEADERS
    std::set<std::string> seen;
#endif
    for (;;) {
        if (!walk.name(name)) {
            reason.set("its header runs past the end of the file");
            return false;
        }
        if (name.empty()) return true;
        int32_t size = 0;
        if (!walk.name(type) || !walk.int32(size) || size < 0) {
            reason.format("its header attribute \"%s\" is cut short or has a negative size", name.c_str());
            return false;
        }
        const uint64_t at = walk.at(), declaredEnd = at + uint64_t(size);
        attributes.push_back(StoredAttribute{name, type, at, uint64_t(size)});
#if HALFEXR_CPP_PARSES_HEADERS
        if (!seen.insert(name).second) {
            reason.format("its header names the attribute \"%s\" twice", name.c_str());
            return false;
        }
        if (!valueReadsAlike(walk, name, type, size, reason)) return false;
#endif
        if (type == "keycode" && !keyCodeInRange(walk, at, name, reason)) return false;
        if (!walk.skip(declaredEnd - walk.at())) {
            reason.set("its header runs past the end of the file");
            return false;
        }
    }
}

}  // namespace

bool headersReadAlike(ByteSource& source, HeaderSpans& spans, Reason& reason)
{
    Walker walk(source);
    int32_t magic = 0, version = 0;
    spans = HeaderSpans();
    if (!walk.int32(magic) || !walk.int32(version)) {
        reason.set("it is too short to be an OpenEXR file");
        return false;
    }
    const bool multiPart = uint32_t(version) & multiPartFlag;
    for (bool empty = false; !empty;) {
        const uint64_t begin = walk.at();
        std::vector<StoredAttribute> attributes;
        if (!headerReadsAlike(walk, attributes, reason)) return false;
        empty = attributes.empty();
        // A multi-part file lists its headers until an empty one.
        if (!empty || !multiPart) {
            spans.begin.push_back(begin);
            spans.end.push_back(walk.at());
            spans.attributes.push_back(std::move(attributes));
        }
        if (!multiPart) break;
    }
    spans.tablesBegin = walk.at();
    return true;
}
