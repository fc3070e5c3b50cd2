#include "part_writer.h"

#include "channel_copy.h"
#include "exr_names.h"
#include "exr_save.h"
#include "library_threads.h"
#include "parallel_copy.h"

#include <ImfChannelList.h>
#include <ImfFloatAttribute.h>
#include <ImfFrameBuffer.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <numeric>

namespace {

int floorLog2(int64_t x)
{
    int y = 0;
    while (x > 1) {
        y += 1;
        x >>= 1;
    }
    return y;
}

int ceilLog2(int64_t x)
{
    int y = 0, r = 0;
    while (x > 1) {
        if (x & 1) r = 1;
        y += 1;
        x >>= 1;
    }
    return y + r;
}

int64_t bytesOf(Imf::PixelType type) { return type == Imf::HALF ? 2 : 4; }

ChannelType channelType(Imf::PixelType type)
{
    return type == Imf::HALF ? ChannelType::half : type == Imf::FLOAT ? ChannelType::single : ChannelType::uint;
}

Imath::Box2i dataWindowOf(const PartLayout& layout, const SaveLevel& full)
{
    if (layout.hasDataWindow) return layout.dataWindow;
    return Imath::Box2i(Imath::V2i(0, 0), Imath::V2i(full.width - 1, full.height - 1));
}

// The level as the host names it in img: img{k} of a mip map, img{ky, kx}
// of a rip map.
void levelName(const PartLayout& layout, const SaveLevel& level, char* out, size_t cap)
{
    if (layout.tiles.mode == Imf::RIPMAP_LEVELS)
        std::snprintf(out, cap, "img{%d, %d}", level.ly + 1, level.lx + 1);
    else if (layout.tiles.mode == Imf::MIPMAP_LEVELS)
        std::snprintf(out, cap, "img{%d}", level.lx + 1);
    else
        std::snprintf(out, cap, "img");
}

// The first sample, in the host's order, that a uint channel cannot hold.
template <typename Sample>
bool wholeInRange(const Sample* plane, int64_t count, int64_t& bad)
{
    for (int64_t k = 0; k < count; ++k) {
        // In double: single's nearest to 2^32 - 1 is 2^32, beyond uint.
        const double v = plane[k];
        if (!(v >= 0 && v <= 4294967295.0 && v == std::floor(v))) {
            bad = k;
            return false;
        }
    }
    return true;
}

bool checkUint(const SaveLevel& level, const PartLayout& layout, size_t c, Reason& reason)
{
    const SavePlane& plane = level.planes[c];
    const int64_t count = int64_t(level.height) * level.width;
    int64_t bad = 0;
    const bool ok = plane.isDouble ? wholeInRange(static_cast<const double*>(plane.samples), count, bad)
                                   : wholeInRange(static_cast<const float*>(plane.samples), count, bad);
    if (ok) return true;
    const double v = plane.isDouble ? static_cast<const double*>(plane.samples)[bad]
                                    : double(static_cast<const float*>(plane.samples)[bad]);
    char where[64], value[32];
    levelName(layout, level, where, sizeof where);
    // As the host prints them: NaN, Inf.
    if (std::isnan(v)) std::snprintf(value, sizeof value, "NaN");
    else if (std::isinf(v)) std::snprintf(value, sizeof value, "%sInf", v < 0 ? "-" : "");
    else std::snprintf(value, sizeof value, "%.17g", v);
    reason.format("channel '%s' is uint and takes whole numbers from 0 to 4294967295; its sample at row %lld, "
                  "column %lld of %s is %s",
                  layout.channels[c].name.c_str(), (long long)(bad % level.height + 1),
                  (long long)(bad / level.height + 1), where, value);
    return false;
}

bool checkSampling(const PartLayout& layout, const Imath::Box2i& window, Reason& reason)
{
    for (const SaveChannel& c : layout.channels) {
        if (c.xSampling == 1 && c.ySampling == 1) continue;
        if (layout.tiled) {
            reason.format("channel '%s' is sampled every %d x %d pixels; tiled parts take only channels of sampling 1",
                          c.name.c_str(), c.xSampling, c.ySampling);
            return false;
        }
        const int64_t w = int64_t(window.max.x) - window.min.x + 1, h = int64_t(window.max.y) - window.min.y + 1;
        if (window.min.x % c.xSampling || w % c.xSampling || window.min.y % c.ySampling || h % c.ySampling) {
            reason.format("channel '%s' is sampled every %d x %d pixels, so the data window's xMin and width must be "
                          "multiples of %d and its yMin and height multiples of %d; it is [%d %d %d %d]",
                          c.name.c_str(), c.xSampling, c.ySampling, c.xSampling, c.ySampling, window.min.x,
                          window.min.y, window.max.x, window.max.y);
            return false;
        }
    }
    return true;
}

bool checkLevels(const std::vector<SaveLevel>& levels, const PartLayout& layout, const Imath::Box2i& window,
                 Reason& reason)
{
    const int64_t w = int64_t(window.max.x) - window.min.x + 1, h = int64_t(window.max.y) - window.min.y + 1;
    if (!layout.tiled) return true;
    const int nx = levelCount(layout.tiles, w, h, true), ny = levelCount(layout.tiles, w, h, false);
    const char* mode = exrNames::levelModes[layout.tiles.mode];
    if ((layout.levelsX >= 0 && layout.levelsX != nx) || (layout.levelsY >= 0 && layout.levelsY != ny)) {
        reason.format("'Tiles' gives Levels [%d %d], and Mode '%s' on %lld x %lld pixels (W x H) has [%d %d]",
                      layout.levelsX, layout.levelsY, mode, (long long)w, (long long)h, nx, ny);
        return false;
    }
    const size_t want = layout.tiles.mode == Imf::RIPMAP_LEVELS ? size_t(nx) * size_t(ny) : size_t(nx);
    if (levels.size() != want) {
        if (layout.tiles.mode == Imf::RIPMAP_LEVELS)
            reason.format("a ripmap of %lld x %lld pixels (W x H) has %d x %d levels; img must be a %d x %d cell "
                          "(img{ky, kx}), one array a level",
                          (long long)w, (long long)h, ny, nx, ny, nx);
        else if (layout.tiles.mode == Imf::MIPMAP_LEVELS)
            reason.format("a mipmap of %lld x %lld pixels (W x H) has %d levels; img must be a 1 x %d cell, one array "
                          "a level from the full resolution down",
                          (long long)w, (long long)h, nx, nx);
        else
            reason.format("'Tiles' mode 'one' has one level; img must be one array");
        return false;
    }
    for (const SaveLevel& level : levels) {
        const int64_t lw = levelExtent(layout.tiles, w, level.lx), lh = levelExtent(layout.tiles, h, level.ly);
        if (level.width != lw || level.height != lh) {
            char where[64];
            levelName(layout, level, where, sizeof where);
            reason.format("%s must be %lld x %lld (H x W), as level (%d, %d) of a %lld x %lld image rounded %s; "
                          "it is %d x %d",
                          where, (long long)lh, (long long)lw, level.lx, level.ly, (long long)h, (long long)w,
                          layout.tiles.roundingMode == Imf::ROUND_UP ? "up" : "down", level.height, level.width);
            return false;
        }
    }
    return true;
}

bool checkCompressionLevel(const PartLayout& layout, Imf::Compression compression, Reason& reason)
{
    if (!layout.hasCompressionLevel) return true;
    const double v = layout.compressionLevel;
    if (compression == Imf::ZIP_COMPRESSION || compression == Imf::ZIPS_COMPRESSION) {
        if (v >= 1 && v <= 9 && v == std::floor(v)) return true;
        reason.format("'CompressionLevel' takes a whole number from 1 to 9 for zip and zips; got %.17g", v);
        return false;
    }
    if (compression == Imf::DWAA_COMPRESSION || compression == Imf::DWAB_COMPRESSION) {
        if (std::isfinite(v) && v >= 0 && v <= 3.0e38) return true;
        reason.format("'CompressionLevel' takes a DWA level of 0 or more (45 is the library's default); got %.17g", v);
        return false;
    }
    reason.format("'CompressionLevel' applies to zip, zips, dwaa and dwab only; set 'Compression' to one of them, "
                  "or leave the level out");
    return false;
}

// The library's readers refuse a chunk of more than INT_MAX bytes.
bool checkChunkSize(const SaveLevel& full, const PartLayout& layout, Imf::Compression compression, Reason& reason)
{
    int64_t bytes = 0;
    for (const SaveChannel& c : layout.channels) {
        const int64_t across = layout.tiled ? std::min<int64_t>(layout.tiles.xSize, full.width) : full.width / c.xSampling;
        const int64_t down = layout.tiled ? std::min<int64_t>(layout.tiles.ySize, full.height)
                                          : std::max<int64_t>(1, linesPerChunk(compression) / c.ySampling);
        bytes += across * down * bytesOf(c.type);
        if (bytes > INT_MAX) {
            reason.format("a %s of %lld x %lld pixels of these channels holds more than 2 GB, which OpenEXR does not "
                          "read back; use %s",
                          layout.tiled ? "tile" : "chunk", (long long)across, (long long)down,
                          layout.tiled ? "smaller tiles" : "fewer channels or narrower pieces");
            return false;
        }
    }
    return true;
}

// A strip's buffer for every channel, its samples row-major, as many
// rows as the widest level needs.
struct Strip {
    std::vector<std::vector<char>> buffers;
    std::atomic<int64_t> overflows{0};  // samples of half channels that became +-Inf, from every piece

    Strip(const PartLayout& layout, int64_t width, int64_t rows)
    {
        for (const SaveChannel& c : layout.channels) {
            const int64_t n = (width + c.xSampling - 1) / c.xSampling;
            buffers.emplace_back(size_t(n * ((rows + c.ySampling - 1) / c.ySampling) * bytesOf(c.type)));
        }
    }

    // Converts rows y0 <= y < y1 of the level (counted from the data
    // window's top), in pieces on the library's threads when it has some,
    // and describes them to the library, whose coordinates of those rows
    // start at (xMin, yMin + y0).
    Imf::FrameBuffer fill(const SaveLevel& level, const PartLayout& layout, int64_t y0, int64_t y1,
                          const Imath::Box2i& window, int threads)
    {
        Imf::FrameBuffer frame;
        for (size_t c = 0; c < buffers.size(); ++c) {
            const SaveChannel& channel = layout.channels[c];
            const int64_t across = (level.width + channel.xSampling - 1) / channel.xSampling;
            const int64_t xStride = bytesOf(channel.type), yStride = xStride * across;
            const int64_t ys = channel.ySampling;
            forPiecesOnThreads(y0, y1, ys, threads, [&](int64_t from, int64_t to) {
                const PlaneRows rows{level.planes[c].samples, level.planes[c].isDouble, level.height, level.width,
                                     from, to, channel.xSampling, channel.ySampling};
                overflows +=
                    planeToChannel(rows, channelType(channel.type), buffers[c].data() + (from - y0) / ys * yStride);
            });
            // Done on integers: the shifted base lies outside the buffer.
            const intptr_t shift = intptr_t(window.min.x / channel.xSampling) * xStride +
                                   intptr_t((window.min.y + y0) / channel.ySampling) * yStride;
            char* base = reinterpret_cast<char*>(reinterpret_cast<intptr_t>(buffers[c].data()) - shift);
            frame.insert(channel.name, Imf::Slice(channel.type, base, size_t(xStride), size_t(yStride),
                                                  channel.xSampling, channel.ySampling));
        }
        return frame;
    }
};

// Rows a strip of scan lines holds: as the two-argument save chooses
// them, made a multiple of every channel's y sampling.
// Rows on which every channel has samples: a strip starts on a multiple.
int64_t samplingStep(const PartLayout& layout)
{
    int64_t step = 1;
    for (const SaveChannel& c : layout.channels) step = std::lcm(step, int64_t(c.ySampling));
    return step;
}

int64_t stripRows(const PartLayout& layout, Imf::Compression compression, int threads)
{
    const int64_t rows = rowsPerStrip(compression, threads), step = samplingStep(layout);
    return (rows + step - 1) / step * step;
}

}  // namespace

int levelCount(const Imf::TileDescription& tiles, int64_t width, int64_t height, bool inX)
{
    const auto log2 = [&](int64_t x) { return tiles.roundingMode == Imf::ROUND_UP ? ceilLog2(x) : floorLog2(x); };
    switch (tiles.mode) {
    case Imf::MIPMAP_LEVELS: return log2(std::max(width, height)) + 1;
    case Imf::RIPMAP_LEVELS: return log2(inX ? width : height) + 1;
    default: return 1;
    }
}

int64_t levelExtent(const Imf::TileDescription& tiles, int64_t extent, int level)
{
    const int64_t size = tiles.roundingMode == Imf::ROUND_UP ? (extent + (int64_t(1) << level) - 1) >> level
                                                             : extent >> level;
    return std::max<int64_t>(size, 1);
}

bool checkPart(const std::vector<SaveLevel>& levels, const PartLayout& layout, Imf::Compression compression,
               Reason& reason)
{
    const SaveLevel& full = levels.front();
    const Imath::Box2i window = dataWindowOf(layout, full);
    if (int64_t(window.max.x) - window.min.x + 1 != full.width || int64_t(window.max.y) - window.min.y + 1 != full.height) {
        reason.format("'DataWindow' [%d %d %d %d] is %lld x %lld pixels (H x W), and img is %d x %d", window.min.x,
                      window.min.y, window.max.x, window.max.y, (long long)(int64_t(window.max.y) - window.min.y + 1),
                      (long long)(int64_t(window.max.x) - window.min.x + 1), full.height, full.width);
        return false;
    }
    if (layout.lineOrder == Imf::RANDOM_Y && !layout.tiled) {
        reason.format("'LineOrder' 'randomY' is for tiled parts; give 'Tiles', or 'increasingY' or 'decreasingY'");
        return false;
    }
    if (!checkSampling(layout, window, reason) || !checkLevels(levels, layout, window, reason) ||
        !checkCompressionLevel(layout, compression, reason) || !checkChunkSize(full, layout, compression, reason))
        return false;
    for (const SaveLevel& level : levels)
        for (size_t c = 0; c < layout.channels.size(); ++c)
            if (layout.channels[c].type == Imf::UINT && !checkUint(level, layout, c, reason)) return false;
    return true;
}

Imf::Header partHeader(const std::vector<SaveLevel>& levels, const PartLayout& layout, Imf::Compression compression)
{
    const Imath::Box2i data = dataWindowOf(layout, levels.front());
    Imf::Header header(layout.hasDisplayWindow ? layout.displayWindow : data, data, layout.pixelAspectRatio,
                       layout.screenWindowCenter, layout.screenWindowWidth, layout.lineOrder, compression);
    for (const SaveChannel& c : layout.channels)
        header.channels().insert(c.name, Imf::Channel(c.type, c.xSampling, c.ySampling, c.pLinear));
    if (layout.tiled) header.setTileDescription(layout.tiles);
    if (!layout.partName.empty()) header.setName(layout.partName);
    if (layout.hasCompressionLevel) {
        if (compression == Imf::ZIP_COMPRESSION || compression == Imf::ZIPS_COMPRESSION) {
            header.zipCompressionLevel() = int(layout.compressionLevel);
        } else {
            // The file keeps the DWA level as its standard attribute, which
            // the library's compressor reads too.
            header.dwaCompressionLevel() = float(layout.compressionLevel);
            header.insert("dwaCompressionLevel", Imf::FloatAttribute(float(layout.compressionLevel)));
        }
    }
    return header;
}

int64_t writeScanLines(Imf::OutputPart& part, Imf::OStream& stream, const SaveLevel& level, const PartLayout& layout,
                       int threads)
{
    const Imath::Box2i window = dataWindowOf(layout, level);
    const Imf::Compression compression = part.header().compression();
    const int64_t rows = std::min<int64_t>(stripRows(layout, compression, threads), level.height);
    Strip strip(layout, level.width, rows);
    // 64-bit rows: y + rows passes INT32_MAX on the tallest images.
    writeStrips(part, stream, level.height, rows, samplingStep(layout), linesPerChunk(compression),
                layout.lineOrder == Imf::DECREASING_Y, [&](int64_t y0, int64_t y1) {
                    part.setFrameBuffer(strip.fill(level, layout, y0, y1, window, threads));
                });
    return strip.overflows;
}

int64_t writeTiles(Imf::TiledOutputPart& part, const std::vector<SaveLevel>& levels, const PartLayout& layout,
                   int threads)
{
    const Imath::Box2i window = dataWindowOf(layout, levels.front());
    const int64_t tileRows = std::min<int64_t>(layout.tiles.ySize, levels.front().height);
    Strip strip(layout, levels.front().width, tileRows);
    // The library stores tiles in the order of the line order, level by
    // level (x fastest for rip maps) and keeps any that come early in
    // memory: handed over in that order, none waits.
    std::vector<const SaveLevel*> order;
    for (const SaveLevel& level : levels) order.push_back(&level);
    std::sort(order.begin(), order.end(), [](const SaveLevel* a, const SaveLevel* b) {
        return a->ly != b->ly ? a->ly < b->ly : a->lx < b->lx;
    });
    const bool down = layout.lineOrder == Imf::DECREASING_Y;
    for (const SaveLevel* level : order) {
        const int tilesY = part.numYTiles(level->ly), tilesX = part.numXTiles(level->lx);
        for (int k = 0; k < tilesY; ++k) {
            const int dy = down ? tilesY - 1 - k : k;
            const int64_t y0 = int64_t(dy) * layout.tiles.ySize;
            const int64_t y1 = std::min<int64_t>(level->height, y0 + layout.tiles.ySize);
            part.setFrameBuffer(strip.fill(*level, layout, y0, y1, window, threads));
            const int batch = chunksAtOnce(threads);
            for (int x0 = 0; x0 < tilesX; x0 += batch)
                part.writeTiles(x0, std::min(tilesX, x0 + batch) - 1, dy, dy, level->lx, level->ly);
        }
    }
    return strip.overflows;
}
