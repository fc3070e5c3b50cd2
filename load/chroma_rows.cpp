#include "chroma_rows.h"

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

ChromaRows::ChromaRows(Imf::InputPart& part, const ReadPlan& plan) : part_(part), plan_(plan)
{
    const std::string& prefix = plan.prefix;
    const Imath::Box2i& window = part.header().dataWindow();
    xMin_ = window.min.x;
    yMin_ = window.min.y;
    yMax_ = window.max.y;
    width_ = window.max.x - window.min.x + 1;
    Imf::Chromaticities primaries;
    if (Imf::hasChromaticities(part.header())) primaries = Imf::chromaticities(part.header());
    yw_ = Imf::RgbaYca::computeYw(primaries);
    read_.resize(size_t(width_) + N - 1);
    chroma_.resize(size_t(width_) * lines);
    rgb_.resize(size_t(width_) * 3);
    out_.resize(size_t(width_));
    // The interface's fill values: mid-gray luminance, no chroma, opaque.
    const size_t x = sizeof(Imf::Rgba);
    Imf::Rgba* line = read_.data();
    Imf::FrameBuffer frame;
    frame.insert(prefix + "Y", Imf::Slice(Imf::HALF, recordBase(line, xMin_, offsetof(Imf::Rgba, g)), x, 0, 1, 1, 0.5));
    frame.insert(prefix + "RY", Imf::Slice(Imf::HALF, recordBase(line, xMin_, offsetof(Imf::Rgba, r)), 2 * x, 0, 2, 2, 0.0));
    frame.insert(prefix + "BY", Imf::Slice(Imf::HALF, recordBase(line, xMin_, offsetof(Imf::Rgba, b)), 2 * x, 0, 2, 2, 0.0));
    frame.insert(prefix + "A", Imf::Slice(Imf::HALF, recordBase(line, xMin_, offsetof(Imf::Rgba, a)), x, 0, 1, 1, 1.0));
    part.setFrameBuffer(frame);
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
    if (plan_.chunkMissing(0, (int64_t(y) - yMin_) / plan_.chunkRows))
        std::fill(line, line + read_.size(), Imf::Rgba(0.0f, 0.5f, 0.0f, 1.0f));  // RY, Y, BY, A
    else
        part_.readPixels(y);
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
