#include "deep_writer.h"

#include "part_writer.h"

#include <ImfChannelList.h>
#include <ImfDeepFrameBuffer.h>
#include <ImfDeepScanLineOutputPart.h>
#include <ImfDeepTiledOutputPart.h>
#include <ImfHeader.h>
#include <ImfPartType.h>
#include <half.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <exception>
#include <vector>

namespace {

int64_t bytesOf(Imf::PixelType type) { return type == Imf::HALF ? 2 : 4; }

// Sample k of a host column, as a double (uint32 and single exactly).
double sampleAt(const SavePlane& plane, uint64_t k)
{
    if (plane.isUint32) return static_cast<const uint32_t*>(plane.samples)[k];
    if (plane.isDouble) return static_cast<const double*>(plane.samples)[k];
    return static_cast<const float*>(plane.samples)[k];
}

bool checkUintColumn(const SaveLevel& level, const SaveChannel& channel, const SavePlane& plane, Reason& reason)
{
    if (plane.isUint32) return true;
    for (uint64_t k = 0; k < level.total; ++k) {
        const double v = sampleAt(plane, k);
        if (v >= 0 && v <= 4294967295.0 && v == std::floor(v)) continue;
        reason.format("channel '%s' is uint and takes whole numbers from 0 to 4294967295; its sample %llu is %.17g",
                      channel.name.c_str(), (unsigned long long)(k + 1), v);
        return false;
    }
    return true;
}

// Each chunk's samples: the library reads back no chunk of more than 2 GB.
bool checkChunks(const SaveLevel& level, const PartLayout& layout, Imf::Compression compression, Reason& reason)
{
    int64_t sampleBytes = 0;
    for (const SaveChannel& c : layout.channels) sampleBytes += bytesOf(c.type);
    const int64_t across = layout.tiled ? int64_t(layout.tiles.xSize) : int64_t(level.width);
    const int64_t down = layout.tiled ? int64_t(layout.tiles.ySize) : linesPerChunk(compression);
    const int64_t chunksX = (level.width + across - 1) / across;
    std::vector<uint64_t> samples(size_t(chunksX * ((level.height + down - 1) / down)));
    for (int64_t x = 0; x < level.width; ++x)
        for (int64_t y = 0; y < level.height; ++y)
            samples[size_t(y / down * chunksX + x / across)] += level.counts[x * level.height + y];
    for (size_t k = 0; k < samples.size(); ++k) {
        if (samples[k] * uint64_t(sampleBytes) <= uint64_t(INT_MAX)) continue;
        reason.format("the %s at row %lld, column %lld of Counts holds %llu samples of %lld bytes, more than the 2 "
                      "GB a chunk holds for OpenEXR's readers; use %s",
                      layout.tiled ? "tile" : "chunk", (long long)(int64_t(k) / chunksX * down + 1),
                      (long long)(int64_t(k) % chunksX * across + 1), (unsigned long long)samples[k],
                      (long long)sampleBytes, layout.tiled ? "smaller tiles" : "fewer samples a row");
        return false;
    }
    return true;
}

// The address at which a row-major buffer of a strip of rows y0 on would
// hold the file's pixel (0, 0), as the library's slices take it.
char* originOf(void* buffer, const Imath::Box2i& window, int64_t y0, int64_t width, size_t pixelBytes)
{
    const intptr_t offset = intptr_t((window.min.x + (window.min.y + y0) * width) * int64_t(pixelBytes));
    return reinterpret_cast<char*>(reinterpret_cast<intptr_t>(buffer) - offset);
}

// The counts and samples of a strip of rows, converted to each channel's
// type, and the frame buffer over them. The host's columns go pixel after
// pixel down each column; top[x] is where column x's samples of the
// strip's first row start.
class DeepStrip {
public:
    DeepStrip(const SaveLevel& level, const PartLayout& layout) : level_(level), layout_(layout)
    {
        uint64_t before = 0;
        for (int64_t x = 0; x < level.width; ++x) {
            top_.push_back(before);
            for (int64_t y = 0; y < level.height; ++y) before += level.counts[x * level.height + y];
        }
        top_.push_back(before);
        at_ = top_;
    }

    // Rows y0 <= y < y1 of the level. Each column's samples of the rows
    // are one run of the host's column, converted as a whole into the
    // strip's buffer; the buffers only grow, and every element the frame
    // buffer points at is written here, so none is zeroed first.
    const Imf::DeepFrameBuffer& fill(int64_t y0, int64_t y1)
    {
        const int64_t width = level_.width, height = level_.height, rows = y1 - y0;
        const size_t pixels = size_t(width * rows), channels = layout_.channels.size();
        // Where each column's samples of row y0 start: on from the last
        // strip's first row going down, from the top again going up.
        if (y0 < atRow_) {
            at_ = top_;
            atRow_ = 0;
        }
        for (int64_t x = 0; x < width; ++x)
            for (int64_t y = atRow_; y < y0; ++y) at_[size_t(x)] += level_.counts[x * height + y];
        atRow_ = y0;
        grow(counts_, pixels);
        grow(pointers_, pixels * channels);
        uint64_t total = 0;
        for (int64_t x = 0; x < width; ++x)
            for (int64_t y = y0; y < y1; ++y) {
                counts_[size_t((y - y0) * width + x)] = level_.counts[x * height + y];
                total += level_.counts[x * height + y];
            }
        grow(samples_, size_t(total) * channels);
        for (size_t k = 0; k < channels; ++k) {
            // The channel's samples, column after column, at their own size.
            char* to = reinterpret_cast<char*>(samples_.data() + k * total);
            const size_t bytes = size_t(bytesOf(layout_.channels[k].type));
            for (int64_t x = 0; x < width; ++x) {
                uint64_t run = 0;
                for (int64_t y = y0; y < y1; ++y) {
                    pointers_[k * pixels + size_t((y - y0) * width + x)] = to + run * bytes;
                    run += level_.counts[x * height + y];
                }
                convert(k, at_[size_t(x)], run, to);
                to += run * bytes;
            }
        }
        const Imath::Box2i window = dataWindowOf(layout_, level_);
        frame_ = Imf::DeepFrameBuffer();
        frame_.insertSampleCountSlice(Imf::Slice(Imf::UINT, originOf(counts_.data(), window, y0, width, 4), 4,
                                                 4 * size_t(width)));
        for (size_t k = 0; k < channels; ++k) {
            const Imf::PixelType type = layout_.channels[k].type;
            frame_.insert(layout_.channels[k].name,
                          Imf::DeepSlice(type, originOf(pointers_.data() + k * pixels, window, y0, width, sizeof(char*)),
                                         sizeof(char*), sizeof(char*) * size_t(width), size_t(bytesOf(type))));
        }
        return frame_;
    }

    int64_t overflows = 0;

private:
    template <typename T>
    static void grow(std::vector<T>& buffer, size_t size)
    {
        if (buffer.size() < size) buffer.resize(size);
    }

    // n samples of channel k from the host's sample from on, in the
    // channel's type, as a save converts a plane (planeToChannel: half
    // through single, as halfsave rounds every sample); the host's uint32
    // samples, which no plane has, one by one.
    void convert(size_t k, uint64_t from, uint64_t n, char* to)
    {
        if (n == 0) return;
        const SavePlane& plane = level_.planes[k];
        const ChannelType type = channelType(layout_.channels[k].type);
        if (!plane.isUint32) {
            const size_t bytes = plane.isDouble ? sizeof(double) : sizeof(float);
            // A run is one row of n columns of one sample each.
            const PlaneRows run{static_cast<const char*>(plane.samples) + from * bytes, plane.isDouble, 1, int64_t(n),
                                0, 1, 1, 1};
            overflows += planeToChannel(run, type, to);
            return;
        }
        const uint32_t* samples = static_cast<const uint32_t*>(plane.samples) + from;
        if (type == ChannelType::uint) {
            std::memcpy(to, samples, n * sizeof(uint32_t));
            return;
        }
        for (uint64_t s = 0; s < n; ++s) {
            const float v = float(samples[s]);
            if (type == ChannelType::single) {
                std::memcpy(to + 4 * s, &v, sizeof v);
            } else {
                const half h(v);
                overflows += h.isInfinity() ? 1 : 0;
                const uint16_t bits = h.bits();
                std::memcpy(to + 2 * s, &bits, sizeof bits);
            }
        }
    }

    const SaveLevel& level_;
    const PartLayout& layout_;
    std::vector<uint64_t> top_;  // where each column's samples start
    std::vector<uint64_t> at_;   // where they start at row atRow_
    int64_t atRow_ = 0;
    std::vector<uint32_t> counts_, samples_;
    std::vector<char*> pointers_;
    Imf::DeepFrameBuffer frame_;
};

// Rows of about 4 MB of counts and pointers a strip, whole chunks of them.
int64_t deepStripRows(const SaveLevel& level, const PartLayout& layout, int64_t unit)
{
    const int64_t rowBytes = int64_t(level.width) * int64_t(4 + sizeof(char*) * layout.channels.size());
    const int64_t chunks = std::max<int64_t>(1, (int64_t(4) << 20) / std::max<int64_t>(1, rowBytes * unit));
    return std::min<int64_t>(unit * chunks, level.height);
}

// Whether the linked library writes deep data of this compression, by its
// own header check: none, RLE and ZIPS in 3.1 to 3.4 (ZIP, whose blocks of
// 16 lines the deep format does not define, is refused).
bool compressesDeep(Imf::Compression compression)
{
    Imf::Header probe;
    probe.setType(Imf::DEEPSCANLINE);
    probe.compression() = compression;
    probe.channels().insert("Z", Imf::Channel(Imf::FLOAT));
    try {
        probe.sanityCheck();
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

}  // namespace

bool checkDeepPart(const SaveLevel& level, const PartLayout& layout, Imf::Compression compression, Reason& reason)
{
    const Imath::Box2i window = dataWindowOf(layout, level);
    if (int64_t(window.max.x) - window.min.x + 1 != level.width ||
        int64_t(window.max.y) - window.min.y + 1 != level.height) {
        reason.format("'DataWindow' [%d %d %d %d] is %lld x %lld pixels (H x W), and Counts is %d x %d",
                      window.min.x, window.min.y, window.max.x, window.max.y,
                      (long long)(int64_t(window.max.y) - window.min.y + 1),
                      (long long)(int64_t(window.max.x) - window.min.x + 1), level.height, level.width);
        return false;
    }
    if (!compressesDeep(compression)) {
        reason.set("OpenEXR compresses deep data only as 'none', 'rle' or 'zips'; give one of them");
        return false;
    }
    if (layout.tiled && layout.tiles.mode != Imf::ONE_LEVEL) {
        reason.set("deep parts have one level; give 'Tiles' with Mode 'one', or [xSize ySize]");
        return false;
    }
    if (layout.lineOrder == Imf::RANDOM_Y && !layout.tiled) {
        reason.set("'LineOrder' 'randomY' is for tiled parts; give 'Tiles', or 'increasingY' or 'decreasingY'");
        return false;
    }
    for (size_t k = 0; k < layout.channels.size(); ++k)
        if (layout.channels[k].type == Imf::UINT && !checkUintColumn(level, layout.channels[k], level.planes[k], reason))
            return false;
    return checkChunks(level, layout, compression, reason);
}

int64_t writeDeepScanLines(Imf::DeepScanLineOutputPart& part, const SaveLevel& level, const PartLayout& layout)
{
    const int64_t rows = deepStripRows(level, layout, linesPerChunk(part.header().compression()));
    const int64_t height = level.height;
    const bool down = layout.lineOrder == Imf::DECREASING_Y;
    DeepStrip strip(level, layout);
    for (int64_t done = 0; done < height; done += rows) {
        const int64_t y0 = down ? std::max<int64_t>(0, height - done - rows) : done;
        const int64_t y1 = down ? height - done : std::min(height, done + rows);
        part.setFrameBuffer(strip.fill(y0, y1));
        part.writePixels(int(y1 - y0));
    }
    return strip.overflows;
}

int64_t writeDeepTiles(Imf::DeepTiledOutputPart& part, const SaveLevel& level, const PartLayout& layout)
{
    const int64_t tileRows = layout.tiles.ySize;
    const bool down = layout.lineOrder == Imf::DECREASING_Y;
    const int tilesY = part.numYTiles(0), tilesX = part.numXTiles(0);
    DeepStrip strip(level, layout);
    for (int k = 0; k < tilesY; ++k) {
        const int dy = down ? tilesY - 1 - k : k;
        const int64_t y0 = int64_t(dy) * tileRows;
        part.setFrameBuffer(strip.fill(y0, std::min<int64_t>(level.height, y0 + tileRows)));
        part.writeTiles(0, tilesX - 1, dy, dy, 0, 0);
    }
    return strip.overflows;
}
