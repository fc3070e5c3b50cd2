#include "chroma_rows.h"

#include "exr_load.h"

#include <ImfChannelList.h>
#include <ImfFrameBuffer.h>
#include <ImfHeader.h>
#include <ImfStandardAttributes.h>

#include <algorithm>
#include <cstring>

namespace {

using Imf::RgbaYca::N;
using Imf::RgbaYca::N2;

int slotOf(int k, int slots) { return ((k % slots) + slots) % slots; }

// The address of record x of the line as the library computes it for a
// slice whose pixel xMin is record N2: in unsigned arithmetic, which wraps
// as its own does.
char* recordBase(Imf::Rgba* line, int xMin, size_t member)
{
    return reinterpret_cast<char*>(reinterpret_cast<uintptr_t>(line + N2) - uintptr_t(intptr_t(xMin)) * sizeof(Imf::Rgba) +
                                   member);
}

}  // namespace

ChromaRows::ChromaRows(Imf::InputPart& part, const ReadPlan& plan, const int32_t box[4], bool alpha)
    : part_(part), plan_(plan)
{
    const std::string& prefix = plan.prefix;
    const Imath::Box2i& window = part.header().dataWindow();
    xMin_ = window.min.x;
    yMin_ = window.min.y;
    yMax_ = window.max.y;
    width_ = window.max.x - window.min.x + 1;
    std::copy(box, box + 4, box_);
    countedTo_ = box_[1] - 1;
    Imf::Chromaticities primaries;
    if (Imf::hasChromaticities(part.header())) primaries = Imf::chromaticities(part.header());
    yw_ = Imf::RgbaYca::computeYw(primaries);
    read_.resize(size_t(width_) + N - 1);
    chroma_.resize(size_t(width_) * lines);
    rgb_.resize(size_t(width_) * 3);
    out_.resize(size_t(width_));
    // The interface's fill values: mid-gray luminance, no chroma, opaque.
    const struct {
        const char* name;
        size_t member;
        int sampling;
        double fill;
    } slots[] = {{"Y", offsetof(Imf::Rgba, g), 1, 0.5},
                 {"RY", offsetof(Imf::Rgba, r), 2, 0.0},
                 {"BY", offsetof(Imf::Rgba, b), 2, 0.0},
                 {"A", offsetof(Imf::Rgba, a), 1, 1.0}};
    const size_t x = sizeof(Imf::Rgba);
    Imf::Rgba* line = read_.data();
    Imf::FrameBuffer frame;
    for (const auto& slot : slots) {
        const Imf::Channel* channel = part.header().channels().findChannel(prefix + slot.name);
        if (!channel || channel->type == Imf::HALF || (slot.member == offsetof(Imf::Rgba, a) && !alpha)) {
            frame.insert(prefix + slot.name, Imf::Slice(Imf::HALF, recordBase(line, xMin_, slot.member),
                                                        slot.sampling * x, 0, slot.sampling, slot.sampling, slot.fill));
            continue;
        }
        const bool isUint = channel->type == Imf::UINT;
        const float fill = float(slot.fill);
        uint32_t fillBits = uint32_t(slot.fill);
        if (!isUint) std::memcpy(&fillBits, &fill, sizeof fillBits);
        wide_.push_back(Wide{slot.member, slot.sampling, slot.sampling, halfRounding(channel->type, false), fillBits,
                             std::vector<uint32_t>(read_.size())});
        // Sample x of the line at samples[N2 + x - xMin], as the records.
        char* base = reinterpret_cast<char*>(reinterpret_cast<uintptr_t>(wide_.back().samples.data() + N2) -
                                             uintptr_t(intptr_t(xMin_)) * sizeof(uint32_t));
        frame.insert(prefix + slot.name, Imf::Slice(isUint ? Imf::UINT : Imf::FLOAT, base,
                                                    slot.sampling * sizeof(uint32_t), 0, slot.sampling,
                                                    slot.sampling, 0.0));
    }
    part.setFrameBuffer(frame);
}

// Rounds the line's samples of a float or uint channel into its records;
// when counted, returns how many of the box's columns changed.
int64_t ChromaRows::roundLine(const Wide& wide, bool counted)
{
    const int64_t xs = wide.xSampling;
    Imf::Rgba* line = read_.data() + N2;
    // The columns [from, to) of the window that hold samples.
    const auto run = [&](int64_t from, int64_t to) -> int64_t {
        from = (from + xs - 1) / xs * xs;
        if (from >= to) return 0;
        half* at = reinterpret_cast<half*>(reinterpret_cast<char*>(line + from) + wide.member);
        return roundToHalf(WideRun{wide.samples.data() + N2 + from, xs, at, xs * int64_t(sizeof(Imf::Rgba) / 2),
                                   (to - from + xs - 1) / xs},
                           wide.kind);
    };
    const int64_t left = box_[0] - xMin_, right = int64_t(box_[2]) - xMin_ + 1;
    run(0, left);
    const int64_t changed = run(left, right);
    run(right, width_);
    return counted ? changed : 0;
}

// Scan line y, clamped to the window as the interface clamps it (below
// the last row it repeats the one before the last), with its chroma
// filled in across on even lines; odd lines hold none.
void ChromaRows::readLine(int y, Imf::Rgba* out)
{
    if (y < yMin_)
        y = yMin_;
    else if (y > yMax_)
        y = yMax_ - 1;
    Imf::Rgba* line = read_.data();
    if (plan_.chunkMissing(0, (int64_t(y) - yMin_) / plan_.chunkRows)) {
        std::fill(line, line + read_.size(), Imf::Rgba(0.0f, 0.5f, 0.0f, 1.0f));  // RY, Y, BY, A
        // and in the lines of float samples, which odd lines round again
        for (Wide& wide : wide_) std::fill(wide.samples.begin(), wide.samples.end(), wide.fill);
    } else {
        part_.readPixels(y);
        // Lines are read in increasing order, some twice at the window's
        // edges: each of the box's rows is counted once.
        const bool counted = y > countedTo_ && y <= box_[3];
        for (const Wide& wide : wide_) rounded_ += roundLine(wide, counted && y % wide.ySampling == 0);
        if (counted) countedTo_ = y;
    }
    if (y & 1) {
        std::memcpy(out, line + N2, size_t(width_) * sizeof(Imf::Rgba));
        return;
    }
    for (int i = 0; i < N2; ++i) {
        line[i] = line[N2];
        line[width_ + N2 + i] = line[width_ + N2 - 2];
    }
    Imf::RgbaYca::reconstructChromaHoriz(width_, line, out);
}

const Imf::Rgba* ChromaRows::chromaLine(int k)
{
    const int slot = slotOf(k, lines);
    Imf::Rgba* line = chroma_.data() + size_t(slot) * width_;
    if (!chromaSet_[slot] || chromaKey_[slot] != k) {
        readLine(k, line);
        chromaKey_[slot] = k;
        chromaSet_[slot] = true;
    }
    return line;
}

// Even lines carry their own chroma; odd ones take it from the even lines
// around them.
const Imf::Rgba* ChromaRows::rgbLine(int k)
{
    const int slot = slotOf(k, 3);
    Imf::Rgba* line = rgb_.data() + size_t(slot) * width_;
    if (rgbSet_[slot] && rgbKey_[slot] == k) return line;
    if ((k & 1) == 0) {
        Imf::RgbaYca::YCAtoRGBA(yw_, width_, chromaLine(k), line);
    } else {
        const Imf::Rgba* around[N];
        for (int i = 0; i < N; ++i) around[i] = chromaLine(k - N2 + i);
        Imf::RgbaYca::reconstructChromaVert(width_, around, line);
        Imf::RgbaYca::YCAtoRGBA(yw_, width_, line, line);
    }
    rgbKey_[slot] = k;
    rgbSet_[slot] = true;
    return line;
}

const Imf::Rgba* ChromaRows::row(int y)
{
    // The lines this row needs that are not read yet, lowest first.
    const int first = y - N2 - 1, last = y + N2 + 1;
    for (int k = first; k <= last; ++k) chromaLine(k);
    const Imf::Rgba* around[3] = {rgbLine(y - 1), rgbLine(y), rgbLine(y + 1)};
    Imf::RgbaYca::fixSaturation(yw_, width_, around, out_.data());
    return out_.data();
}
