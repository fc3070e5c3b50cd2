#include "part_writer.h"

#include "channel_copy.h"
#include "exr_names.h"
#include "library_threads.h"
#include "release_gates.h"
#include "parallel_copy.h"
#include "tile_fit.h"

#include <ImfChannelList.h>
#include <ImfFloatAttribute.h>
#include <ImfFrameBuffer.h>
#include <ImfOutputFile.h>
#include <ImfOutputPart.h>
#include <ImfPartType.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdio>
#include <memory>
#include <new>
#include <numeric>
#include <unordered_map>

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
    char value[32];
    // As the host prints them: NaN, Inf.
    if (std::isnan(v)) std::snprintf(value, sizeof value, "NaN");
    else if (std::isinf(v)) std::snprintf(value, sizeof value, "%sInf", v < 0 ? "-" : "");
    else std::snprintf(value, sizeof value, "%.17g", v);
    reason.format("channel '%s' is uint and takes whole numbers from 0 to 4294967295; its sample at row %lld, "
                  "column %lld of %s is %s",
                  layout.channels[c].name.c_str(), (long long)(bad % level.height + 1),
                  (long long)(bad / level.height + 1), LevelName(layout, level).text, value);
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
            reason.format("%s must be %lld x %lld (H x W), as level (%d, %d) of a %lld x %lld image rounded %s; "
                          "it is %d x %d",
                          LevelName(layout, level).text, (long long)lh, (long long)lw, level.lx, level.ly,
                          (long long)h, (long long)w,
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

// Tiles must fit the image as halfload holds files to it (tile_fit.h).
bool checkTiles(const SaveLevel& full, const PartLayout& layout, Reason& reason)
{
    if (!layout.tiled || tilesFitTheImage(layout.tiles.xSize, layout.tiles.ySize, uint64_t(full.width),
                                          uint64_t(full.height)))
        return true;
    reason.format("'Tiles' of %u x %u pixels are far larger than the %d x %d image (W x H), and OpenEXR's readers "
                  "take tiles of more than 4096 x 4096 pixels only where they are no larger than the image; give "
                  "smaller tiles",
                  layout.tiles.xSize, layout.tiles.ySize, full.width, full.height);
    return false;
}
static_assert(tilePixelsAlwaysTaken == 4096 * 4096, "checkTiles names the rule");

// The library's readers refuse a chunk of more than INT_MAX bytes, and its
// writer a tile whose buffer, as large as the declared tile however little
// of it the image covers, would hold more.
bool checkChunkSize(const SaveLevel& full, const PartLayout& layout, Imf::Compression compression, Reason& reason)
{
    int64_t bytes = 0;
    for (const SaveChannel& c : layout.channels) {
        const int64_t across = layout.tiled ? int64_t(layout.tiles.xSize) : full.width / c.xSampling;
        const int64_t down = layout.tiled ? int64_t(layout.tiles.ySize)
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

// The bytes of a row of the channel's samples on a level of this width.
int64_t rowBytes(const SaveChannel& channel, int64_t width)
{
    return (width + channel.xSampling - 1) / channel.xSampling * bytesOf(channel.type);
}

// The least count of rows that is a multiple of every channel's y
// sampling.
int64_t samplingStep(const PartLayout& layout)
{
    int64_t step = 1;
    for (const SaveChannel& c : layout.channels) step = std::lcm(step, int64_t(c.ySampling));
    return step;
}

// A strip's buffer for every channel, its samples row-major, as many
// rows as the widest level needs. The buffers lie in one block, which is
// neither cleared nor touched where no channel needs it: the library
// reads only what a fill wrote. One block rather than one a channel:
// freeing a block this large raises glibc's threshold for handing memory
// back to the system, below which the library's tables for each PIZ chunk
// came as new pages every time (21 saves of the 3720 x 2538 benchmark
// scene: 760000 page faults and 8.1 s, against 95000 and 6.9 to 7.7 s).
struct Strip {
    std::unique_ptr<char[]> block;
    std::vector<char*> buffers;
    int64_t overflows = 0;  // samples of the host's that became +-Inf in a half channel

    // The rows are never more than the level's: a buffer holds no more
    // samples than a host's plane, whose bytes int64_t holds and size_t
    // may not.
    Strip(const PartLayout& layout, int64_t width, int64_t rows)
    {
        std::vector<int64_t> offsets;
        int64_t size = 0;
        for (const SaveChannel& c : layout.channels) {
            offsets.push_back(size);
            size += rowBytes(c, width) * ((rows + c.ySampling - 1) / c.ySampling);
        }
        if (uint64_t(size) > SIZE_MAX) throw std::bad_alloc();
        block.reset(new char[size_t(size)]);
        for (int64_t offset : offsets) buffers.push_back(block.get() + offset);
    }

    // Converts rows y0 <= y < y1 of the level (counted from the data
    // window's top), in pieces of rows on the library's threads when it
    // has some, every channel of a piece in turn (one wait a strip, not one
    // a channel), and describes them to the library, whose coordinates of
    // those rows start at (xMin, yMin + y0). y0 and the pieces start on a
    // multiple of every channel's y sampling. A channel of the same plane,
    // type and sampling as the one before it (gray as R = G = B) is
    // described with that one's samples rather than converted again.
    Imf::FrameBuffer fill(const SaveLevel& level, const PartLayout& layout, int64_t y0, int64_t y1,
                          const Imath::Box2i& window, int threads)
    {
        const size_t count = layout.channels.size();
        std::vector<size_t> source(count);  // the channel whose samples each one's are
        for (size_t c = 0; c < count; ++c) source[c] = c > 0 && sameSamples(level, layout, c - 1, c) ? source[c - 1] : c;
        const std::vector<size_t> owners = planeOwners(level);
        std::atomic<int64_t> overflowed{0};
        forPiecesOnThreads(y0, y1, samplingStep(layout), threads, [&](int64_t from, int64_t to) {
            std::vector<int64_t> found(count, 0);  // each converted channel's overflows in the piece
            for (size_t c = 0; c < count; ++c) {
                if (source[c] != c) continue;
                const SaveChannel& channel = layout.channels[c];
                const PlaneRows rows{level.planes[c].samples, level.planes[c].isDouble, level.height, level.width,
                                     from, to, channel.xSampling, channel.ySampling};
                char* out = buffers[c] + (from - y0) / channel.ySampling * rowBytes(channel, level.width);
                found[c] = planeToChannel(rows, channelType(channel.type), out);
            }
            overflowed += samplesOverflowed(owners, found);
        });
        overflows += overflowed;
        Imf::FrameBuffer frame;
        for (size_t c = 0; c < count; ++c) {
            const SaveChannel& channel = layout.channels[c];
            const int64_t xStride = bytesOf(channel.type), yStride = rowBytes(channel, level.width);
            // Done on integers: the shifted base lies outside the buffer.
            const intptr_t shift = intptr_t(window.min.x / channel.xSampling) * xStride +
                                   intptr_t((window.min.y + y0) / channel.ySampling) * yStride;
            char* base = reinterpret_cast<char*>(reinterpret_cast<intptr_t>(buffers[source[c]]) - shift);
            frame.insert(channel.name, Imf::Slice(channel.type, base, size_t(xStride), size_t(yStride),
                                                  channel.xSampling, channel.ySampling));
        }
        return frame;
    }

    // The first channel that takes each channel's plane.
    static std::vector<size_t> planeOwners(const SaveLevel& level)
    {
        std::unordered_map<const void*, size_t> first;
        std::vector<size_t> owners;
        for (size_t c = 0; c < level.planes.size(); ++c)
            owners.push_back(first.emplace(level.planes[c].samples, c).first->second);
        return owners;
    }

    // The warning counts the samples the user gave: a plane that several
    // channels take (gray as R = G = B) counts once, as many as the channel
    // that found most (a half one, where another is float). Each plane is
    // summed under its first channel: comparing every channel with every
    // other took 13 s a save of 100,000 channels.
    static int64_t samplesOverflowed(const std::vector<size_t>& owners, const std::vector<int64_t>& found)
    {
        std::vector<int64_t> most(found.size(), 0);
        for (size_t c = 0; c < found.size(); ++c) most[owners[c]] = std::max(most[owners[c]], found[c]);
        int64_t total = 0;
        for (int64_t m : most) total += m;
        return total;
    }

    static bool sameSamples(const SaveLevel& level, const PartLayout& layout, size_t a, size_t b)
    {
        const SaveChannel &x = layout.channels[a], &y = layout.channels[b];
        return level.planes[a].samples == level.planes[b].samples &&
               level.planes[a].isDouble == level.planes[b].isDouble && x.type == y.type &&
               x.xSampling == y.xSampling && x.ySampling == y.ySampling;
    }
};

// Rows of scan lines handed to the library at a time: a whole number of
// PIZ chunks (32 scan lines), small enough to stay in the processor's
// cache between our copy and the library's read of it, long enough that
// each column of the host's planes is read in runs of 512 bytes. A
// whole-image buffer would hold every sample again (6 bytes a pixel of R,
// G, B half) and cost a trip through main memory both ways. (On a 3720 x
// 2538 image, strips of 32, 64 and 128 rows all came out at 1.09 to 1.13
// times the library's own write from a ready buffer, within the spread of
// the runs.) With worker threads the library compresses the chunks of one
// writePixels call side by side, so a strip holds two chunks for each
// thread (as many as the library keeps line buffers for). The rows are a
// multiple of every channel's y sampling.
int64_t stripRows(const PartLayout& layout, Imf::Compression compression, int threads)
{
    int64_t rows = 64;
    if (threads > 1) rows = std::max<int64_t>(rows, 2 * int64_t(threads) * linesPerChunk(compression));
    const int64_t step = samplingStep(layout);
    return (rows + step - 1) / step * step;
}

}  // namespace

ChannelType channelType(Imf::PixelType type)
{
    return type == Imf::HALF ? ChannelType::half : type == Imf::FLOAT ? ChannelType::single : ChannelType::uint;
}

Imath::Box2i dataWindowOf(const PartLayout& layout, const SaveLevel& full)
{
    if (layout.hasDataWindow) return layout.dataWindow;
    return Imath::Box2i(Imath::V2i(0, 0), Imath::V2i(full.width - 1, full.height - 1));
}

int64_t linesPerChunk(Imf::Compression compression)
{
    switch (compression) {
    case Imf::ZIP_COMPRESSION:
    case Imf::PXR24_COMPRESSION: return 16;
    case Imf::PIZ_COMPRESSION:
    case Imf::B44_COMPRESSION:
    case Imf::B44A_COMPRESSION:
    case Imf::DWAA_COMPRESSION: return 32;
    case Imf::DWAB_COMPRESSION: return 256;
#if HALFEXR_OPENEXR_HAS_HTJ2K
    case Imf::HTJ2K32_COMPRESSION: return 32;
    case Imf::HTJ2K256_COMPRESSION: return 256;
#endif
    default: return 1;  // none, RLE, ZIPS
    }
}

LevelName::LevelName(const PartLayout& layout, const SaveLevel& level)
{
    const Imf::LevelMode mode = layout.tiled ? layout.tiles.mode : Imf::ONE_LEVEL;
    if (mode == Imf::RIPMAP_LEVELS)
        std::snprintf(text, sizeof text, "img{%d, %d}", level.ly + 1, level.lx + 1);
    else if (mode == Imf::MIPMAP_LEVELS)
        std::snprintf(text, sizeof text, "img{%d}", level.lx + 1);
    else
        std::snprintf(text, sizeof text, "img");
}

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
        !checkCompressionLevel(layout, compression, reason) || !checkTiles(full, layout, reason) ||
        !checkChunkSize(full, layout, compression, reason))
        return false;
    for (const SaveLevel& level : levels)
        for (size_t c = 0; c < layout.channels.size(); ++c)
            if (layout.channels[c].type == Imf::UINT && !checkUint(level, layout, c, reason)) return false;
    return true;
}

bool checkReadBack(const std::vector<SaveLevel>& levels, const PartLayout& layout, Imf::Compression compression,
                   Reason& reason)
{
#if HALFEXR_CORE_CAPS_PARTS
    const size_t mostChannels = 32767;
    const int64_t mostChunks = int64_t(1) << 20;
    if (layout.channels.size() > mostChannels) {
        reason.format("it has %zu channels, and OpenEXR %s reads back no part of more than %zu (give them to "
                      "several parts, with 'Append')",
                      layout.channels.size(), OPENEXR_VERSION_STRING, mostChannels);
        return false;
    }
    int64_t chunks = 0;
    for (const SaveLevel& level : levels)
        chunks += layout.tiled ? (int64_t(level.width) + layout.tiles.xSize - 1) / layout.tiles.xSize *
                                     ((int64_t(level.height) + layout.tiles.ySize - 1) / layout.tiles.ySize)
                               : (int64_t(level.height) + linesPerChunk(compression) - 1) / linesPerChunk(compression);
    if (chunks > mostChunks) {
        reason.format("it takes %lld chunks, and OpenEXR %s reads back no part of more than %lld (give larger "
                      "tiles, or a compression of more rows a chunk)",
                      (long long)chunks, OPENEXR_VERSION_STRING, (long long)mostChunks);
        return false;
    }
#else
    (void)levels, (void)layout, (void)compression, (void)reason;
#endif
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
    if (layout.deep)
        header.setType(layout.tiled ? Imf::DEEPTILE : Imf::DEEPSCANLINE);
    else if (layout.typeAttribute || layout.tiled || layout.append)
        header.setType(layout.tiled ? Imf::TILEDIMAGE : Imf::SCANLINEIMAGE);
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

namespace {

// Writes rows 0 <= y < height of a level (counted from the data window's
// top) to a scan-line writer of the library's strip by strip in the line
// order: fill(y0, y1) converts rows y0 <= y < y1 into the frame buffer,
// at most rows of them, each strip starting on a multiple of step (the
// channels' y sampling).
//
// That writer drops a failure: a chunk whose compression threw, on a
// worker thread or not, is left half full, and writePixels returns as if
// the chunk waited for more rows. Measured under a limit of address space:
// the next strip's rows were read where the library still expected the
// lost ones (a segmentation fault), a DWA compressor that could not have
// its buffer crashed on its next chunk, and after the last strip the file
// would have been kept without the chunk. So every chunk is completed
// where its failure shows: by a call that goes on into the next chunk,
// whose rows the library then leaves uncounted (its currentScanLine falls
// short), or as the one chunk that a call of one row completes, which the
// stream must grow by. Strips end a step before multiples of rows (where
// there are several), so that a strip rarely ends where a chunk does;
// where one does, and at the level's end, its last row goes to the library
// alone. A compressor throws for nothing but memory it could not have.
template <typename ScanLineOutput, typename Fill>
void writeStrips(ScanLineOutput& file, Imf::OStream& stream, int64_t height, int64_t rows, int64_t step,
                 int64_t chunkRows, bool down, Fill fill)
{
    const auto hand = [&](int64_t count) {
        const int64_t expected = int64_t(file.currentScanLine()) + (down ? -count : count);
        file.writePixels(int(count));
        if (file.currentScanLine() != expected) throw std::bad_alloc();
    };
    const int64_t shift = rows > step && height > rows ? step : 0;
    const int64_t strips = (height + shift + rows - 1) / rows;
    for (int64_t k = 0; k < strips; ++k) {
        const int64_t j = down ? strips - 1 - k : k;
        const int64_t y0 = std::max<int64_t>(0, j * rows - shift), y1 = std::min(height, (j + 1) * rows - shift);
        fill(y0, y1);
        // The row handed last completes its chunk: the chunk's last row
        // going down the image, its first going up.
        const bool completes = down ? y0 % chunkRows == 0 : y1 % chunkRows == 0 || y1 == height;
        if (!completes) {
            hand(y1 - y0);
            continue;
        }
        if (y1 - y0 > 1) hand(y1 - y0 - 1);
        const uint64_t before = stream.tellp();
        hand(1);
        if (stream.tellp() == before) throw std::bad_alloc();
    }
}

}  // namespace

template <typename ScanLineOutput>
int64_t writeScanLines(ScanLineOutput& part, Imf::OStream& stream, const SaveLevel& level, const PartLayout& layout,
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

template int64_t writeScanLines(Imf::OutputPart&, Imf::OStream&, const SaveLevel&, const PartLayout&, int);
template int64_t writeScanLines(Imf::OutputFile&, Imf::OStream&, const SaveLevel&, const PartLayout&, int);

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
