#include "header_walk.h"

#include "exr_names.h"

#include <cstring>

namespace {

constexpr uint32_t multiPartFlag = 0x1000;
constexpr int maxName = 255;  // both readers stop a name at 255 characters

class Walker {
public:
    explicit Walker(ByteSource& source) : source_(source) {}

    // A NUL-terminated name into text (at least maxName + 1 bytes).
    bool name(char* text)
    {
        for (int n = 0; n <= maxName; ++n) {
            if (!bytes(text + n, 1)) return false;
            if (text[n] == 0) return true;
        }
        return false;
    }
    bool int32(int32_t& value)
    {
        unsigned char b[4];
        if (!bytes(b, 4)) return false;
        value = int32_t(uint32_t(getLittle(b, 4)));
        return true;
    }
    bool skip(uint64_t n)
    {
        if (n > source_.size() - at_) return false;
        at_ += n;
        return true;
    }
    uint64_t at() const { return at_; }

private:
    bool bytes(void* out, uint64_t n)
    {
        if (n > source_.size() - at_ || source_.readAt(out, n, at_) != int64_t(n)) return false;
        at_ += n;
        return true;
    }

    ByteSource& source_;
    uint64_t at_ = 0;
};

// Channels until the empty name, each a name and 16 bytes of type,
// linearity and sampling; the terminator must be the value's last byte.
bool channelListEndsAtItsSize(Walker& walk, uint64_t end)
{
    char channel[maxName + 1];
    for (;;) {
        if (walk.at() >= end || !walk.name(channel)) return false;
        if (!channel[0]) return walk.at() == end;
        if (!walk.skip(16)) return false;
    }
}

// Strings, each a length and its bytes, filling the value exactly: the
// core takes each length as given and reads on into whatever follows,
// where the library refuses the file.
bool stringVectorEndsAtItsSize(Walker& walk, uint64_t end)
{
    while (walk.at() < end) {
        int32_t length = 0;
        if (end - walk.at() < 4 || !walk.int32(length) || length < 0 || uint64_t(length) > end - walk.at() ||
            !walk.skip(uint64_t(length)))
            return false;
    }
    return walk.at() == end;
}

// A key code's seven numbers within the ranges that the library's reader
// takes, which the core does not check; reason names the first out of it.
bool keyCodeInRange(Walker& walk, const char* name, Reason& reason)
{
    for (const exrNames::CodeField& field : exrNames::keyCodeFields) {
        int32_t value = 0;
        if (!walk.int32(value)) {
            reason.set("its header runs past the end of the file");
            return false;
        }
        if (value < field.low || value > field.high) {
            reason.format("its key code attribute \"%s\" has %s %d, out of its range %.0f to %.0f", name, field.name,
                          int(value), field.low, field.high);
            return false;
        }
    }
    return true;
}

// One header: attributes until the empty name.
bool headerReadsAlike(Walker& walk, bool& empty, Reason& reason)
{
    char name[maxName + 1], type[maxName + 1];
    empty = true;
    for (;;) {
        if (!walk.name(name)) {
            reason.set("its header runs past the end of the file");
            return false;
        }
        if (!name[0]) return true;
        empty = false;
        int32_t size = 0;
        if (!walk.name(type) || !walk.int32(size) || size < 0) {
            reason.format("its header attribute \"%s\" is cut short or has a negative size", name);
            return false;
        }
        const uint64_t end = walk.at() + uint64_t(size);
        if (std::strcmp(type, "keycode") == 0 && size == 4 * exrNames::count(exrNames::keyCodeFields)) {
            if (!keyCodeInRange(walk, name, reason)) return false;
            continue;
        }
        const bool fits = std::strcmp(type, "chlist") == 0          ? channelListEndsAtItsSize(walk, end)
                          : std::strcmp(type, "stringvector") == 0 ? stringVectorEndsAtItsSize(walk, end)
                                                                    : walk.skip(uint64_t(size));
        if (!fits) {
            reason.format("its header attribute \"%s\" (%s) does not end where its size of %d bytes says", name, type,
                          size);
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
        if (!headerReadsAlike(walk, empty, reason)) return false;
        // A multi-part file lists its headers until an empty one.
        if (!empty || !multiPart) {
            spans.begin.push_back(begin);
            spans.end.push_back(walk.at());
        }
        if (!multiPart) break;
    }
    spans.tablesBegin = walk.at();
    return true;
}
