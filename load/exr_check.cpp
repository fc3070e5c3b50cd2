#include "exr_check.h"

#include "core_file.h"
#include "cut_short.h"
#include "header_rules.h"
#include "layers.h"
#include "printf_format.h"

#include <openexr.h>

#include <cstdint>
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

int64_t firstDecodedRow(const LayoutFacts& facts, int64_t y)
{
    return std::max<int64_t>(facts.window[1], y - (facts.ySampling - 1));
}

namespace {

// The most that a compressed chunk of packed bytes can decode to; 0 for
// none (uncompressed chunks are checked to be whole instead). Each
// bound is well above what the codec can reach, so that no valid file
// fails it.
uint64_t decodeLimit(uint8_t compression, uint64_t packed)
{
    const uint64_t slack = 4096;  // headers and partial blocks of small chunks
    switch (compression) {
    case EXR_COMPRESSION_RLE: return packed * 64 + slack;    // 2 bytes give at most 128
    case EXR_COMPRESSION_ZIPS:
    case EXR_COMPRESSION_ZIP: return packed * 1032 + slack;  // deflate's largest ratio
    case EXR_COMPRESSION_PXR24: return packed * 1376 + slack;  // deflate of 3 bytes a float
    // Huffman with 8-bit run lengths: 256 16-bit values in 10 bits at best.
    case EXR_COMPRESSION_PIZ: return packed * 1024 + slack;
    case EXR_COMPRESSION_B44:
    case EXR_COMPRESSION_B44A: return packed * 11 + slack;  // 32 bytes a block from 3 or 14
    // At best one deflated 2-byte DC value for an 8 x 8 block (64 x 1032);
    // lossless channels go through RLE and deflate (also 64 x 1032). Four
    // times that, where an all-zero image measured 12600:1 in DWAB.
    case EXR_COMPRESSION_DWAA:
    case EXR_COMPRESSION_DWAB: return packed * 262144 + slack;
    default: return 0;
    }
}

bool fitsInFile(uint64_t offset, uint64_t size, uint64_t fileSize) { return offset <= fileSize && size <= fileSize - offset; }

// Where a part's chunk table starts: the tables follow the headers in the
// parts' order.
uint64_t partTableBegin(exr_const_context_t context, const HeaderSpans& spans, int part)
{
    uint64_t at = spans.tablesBegin;
    for (int p = 0; p < part; ++p) {
        int32_t chunks = 0;
        if (exr_get_chunk_count(context, p, &chunks) == EXR_ERR_SUCCESS && chunks > 0) at += uint64_t(chunks) * 8;
    }
    return at;
}

// Where a chunk may lie: after every header and chunk table, before the
// end.
struct PixelBytes {
    uint64_t begin, fileSize;
};

bool chunkFits(const exr_chunk_info_t& chunk, const PixelBytes& bytes, Reason& reason)
{
    const char* problem = nullptr;
    const uint64_t fileSize = bytes.fileSize;
    const bool deep = chunk.type == EXR_STORAGE_DEEP_SCANLINE || chunk.type == EXR_STORAGE_DEEP_TILED;
    if (chunk.data_offset < bytes.begin || (deep && chunk.sample_count_data_offset < bytes.begin))
        problem = "lies outside its pixel data";
    else if (!fitsInFile(chunk.data_offset, chunk.packed_size, fileSize))
        problem = "lies beyond the end of the file";
    else if (chunk.compression == EXR_COMPRESSION_NONE && chunk.packed_size < chunk.unpacked_size)
        problem = "is cut short";
    else if (const uint64_t limit = decodeLimit(chunk.compression, chunk.packed_size))
        if (chunk.unpacked_size > limit) problem = "claims more pixel data than its bytes can hold";
    if (!problem) return true;
    reason.format("its pixel data at (%d, %d) %s (%llu bytes at offset %llu of %llu)", chunk.start_x,
                  chunk.start_y, problem, (unsigned long long)chunk.packed_size,
                  (unsigned long long)chunk.data_offset, (unsigned long long)fileSize);
    return false;
}

// A deep chunk's sample count table holds 4 bytes for each pixel of its
// lines, however few samples it has: a data window far wider than the file
// could describe makes the library size its tables by the window (and its
// int arithmetic wraps past 2 GB; a 1.5 kB file asked for 2^64 - 2^31
// bytes). So the table's packed bytes must be able to hold that many
// counts, as pixel data must.
bool sampleCountsFit(const exr_chunk_info_t& chunk, uint64_t tableBytes, Reason& reason)
{
    const uint64_t packed = chunk.sample_count_table_size;
    const uint64_t limit = chunk.compression == EXR_COMPRESSION_NONE ? packed : decodeLimit(chunk.compression, packed);
    if (tableBytes <= limit && tableBytes <= uint64_t(INT32_MAX)) return true;
    reason.format("its deep pixel data at (%d, %d) has a sample count table of %llu bytes for %llu bytes of counts",
                  chunk.start_x, chunk.start_y, (unsigned long long)packed, (unsigned long long)tableBytes);
    return false;
}

// The C++ library's RLE and ZIP decoders of scan lines return however
// many bytes a chunk held, and the library then reads the rest of its line
// buffer, which nothing wrote: a header that asks each chunk for more bytes
// than it holds (a window a pixel wider, a half channel declared float)
// gave pixels made of whatever the session's memory held before (valgrind:
// the library's own RGBA reader reads uninitialised memory there; its
// tiles, and ZIPS and the other codecs, refuse such chunks). The core's
// decoder refuses a chunk that decodes to any other size, so the window's
// first chunk, whose size follows from the header as every chunk's does,
// is decoded here once, without unpacking a pixel: at most 16 lines. A
// single chunk damaged alone is not found so.
bool decodesWhole(exr_const_context_t context, int part, const exr_chunk_info_t& chunk, Reason& reason)
{
    if (chunk.type != EXR_STORAGE_SCANLINE ||
        (chunk.compression != EXR_COMPRESSION_RLE && chunk.compression != EXR_COMPRESSION_ZIP))
        return true;
    exr_decode_pipeline_t decode{};  // all zero, as EXR_DECODE_PIPELINE_INITIALIZER makes it
    exr_result_t result = exr_decoding_initialize(context, part, &chunk, &decode);
    if (result == EXR_ERR_SUCCESS) result = exr_decoding_choose_default_routines(context, part, &decode);
    decode.unpack_and_convert_fn = nullptr;  // decompressed, no pixel unpacked
    if (result == EXR_ERR_SUCCESS) result = exr_decoding_run(context, part, &decode);
    exr_decoding_destroy(context, &decode);
    if (result == EXR_ERR_SUCCESS) return true;
    reason.format("its pixel data at (%d, %d) does not decode to the %llu bytes its header asks for", chunk.start_x,
                  chunk.start_y, (unsigned long long)chunk.unpacked_size);
    return false;
}

// The rows y0 <= y <= y1 that the library decodes for the box, or false.
bool rowsMet(const LayoutFacts& facts, int64_t& y0, int64_t& y1)
{
    y0 = firstDecodedRow(facts, std::max(facts.region[1], facts.window[1]));
    y1 = std::min(facts.region[3], facts.window[3]);
    return y0 <= y1 && std::max(facts.region[0], facts.window[0]) <= std::min(facts.region[2], facts.window[2]);
}

// Deep chunks too: the library composites a deep part from every sample
// its count tables claim, and refuses counts beyond the chunk's declared
// unpacked size, which the decode limits above bound by the file's size
// (the core itself refuses count tables and packed data beyond the end).
// Only the chunks that meet the box are read, so only they are checked,
// and the window's first chunk always: the library sizes its line buffers
// and deep count tables by the window's width whatever the box (a box
// beside a 1.5 kB file's window 771751939 pixels wide made it ask for
// 2^64 - 1.2 GB), and any chunk's bytes bound that width.
bool scanlineChunksFit(exr_const_context_t context, const LayoutFacts& facts, const PixelBytes& bytes, Reason& reason)
{
    const int part = facts.part;
    const int32_t linesPerChunk = facts.chunkRows;
    const uint64_t width = uint64_t(int64_t(facts.window[2]) - facts.window[0] + 1);
    const auto fits = [&](int64_t y, bool decoded) {
        exr_chunk_info_t chunk;
        if (exr_read_scanline_chunk_info(context, part, int(y), &chunk) != EXR_ERR_SUCCESS) return false;
        if (!chunkFits(chunk, bytes, reason)) return false;
        if (decoded && !decodesWhole(context, part, chunk, reason)) return false;
        const uint64_t lines = uint64_t(std::min<int64_t>(linesPerChunk, int64_t(facts.window[3]) - y + 1));
        return chunk.type != EXR_STORAGE_DEEP_SCANLINE || sampleCountsFit(chunk, width * lines * 4, reason);
    };
    if (!fits(facts.window[1], true)) return false;
    int64_t first = 0, last = 0;
    if (!rowsMet(facts, first, last)) return true;
    first -= (first - facts.window[1]) % linesPerChunk;
    // The box's first chunk is the first that the library decodes into its
    // line buffer, so it must fill it too: a short chunk after it then
    // leaves there the bytes of a chunk before it, of this file, rather
    // than memory that nothing wrote. (With worker threads the library
    // keeps two line buffers a thread, whose first chunks are not decoded
    // here: that would cost as much as a threaded load of a ZIP file.)
    for (int64_t y = first; y <= last; y += linesPerChunk)
        if (!fits(y, y == first && first != facts.window[1])) return false;
    return true;
}

// The library sizes its tile buffers by the declared tile, however little of
// it the image covers (measured: a 1.5 kB file of 9 x 6 pixels with tiles
// of 4 x 12255236 made it reserve more than 1.2 GB). A tile larger than the
// image itself and larger than 4096 x 4096 pixels is never needed.
bool tilesFitTheImage(exr_const_context_t context, int part, int32_t levelWidth, int32_t levelHeight,
                      Reason& reason)
{
    uint32_t declaredWidth = 0, declaredHeight = 0;
    exr_tile_level_mode_t levels;
    exr_tile_round_mode_t rounding;
    if (exr_get_tile_descriptor(context, part, &declaredWidth, &declaredHeight, &levels, &rounding) !=
        EXR_ERR_SUCCESS)
        return false;
    const uint64_t tile = uint64_t(declaredWidth) * declaredHeight;
    const uint64_t image = uint64_t(levelWidth) * uint64_t(levelHeight);
    if (tile <= image || tile <= (uint64_t(1) << 24)) return true;
    reason.format("its tiles of %u x %u pixels are far larger than its %d x %d image", declaredWidth,
                  declaredHeight, levelWidth, levelHeight);
    return false;
}

// The chunk of tile (tx, ty) of a rip level from the part's own table and
// the chunk's leader. The core finds a rip level's chunk by a sum that
// leaves out the levels right of it on the rows of levels above (in 3.1:
// it refuses every valid rip map's levels below the first row), so the
// chunk is found here as the C++ library finds it: levels in rows of
// increasing y level, x level fastest, each level's tiles row by row.
bool ripChunkInfo(exr_const_context_t context, ByteSource& source, const HeaderSpans& spans, const LayoutFacts& facts,
                  int64_t tx, int64_t ty, exr_chunk_info_t& chunk)
{
    const int part = facts.part;
    int32_t levelsX = 0, levelsY = 0;
    if (exr_get_tile_levels(context, part, &levelsX, &levelsY) != EXR_ERR_SUCCESS) return false;
    const auto tilesAcross = [&](int lx) {
        int32_t w = 0, h = 0;
        exr_get_level_sizes(context, part, lx, 0, &w, &h);
        return (int64_t(w) + facts.tileWidth - 1) / facts.tileWidth;
    };
    const auto tilesDown = [&](int ly) {
        int32_t w = 0, h = 0;
        exr_get_level_sizes(context, part, 0, ly, &w, &h);
        return (int64_t(h) + facts.chunkRows - 1) / facts.chunkRows;
    };
    int64_t rowOfLevels = 0;
    for (int lx = 0; lx < levelsX; ++lx) rowOfLevels += tilesAcross(lx);
    int64_t index = 0;
    for (int ly = 0; ly < facts.levelY; ++ly) index += rowOfLevels * tilesDown(ly);
    for (int lx = 0; lx < facts.levelX; ++lx) index += tilesAcross(lx) * tilesDown(facts.levelY);
    index += ty * tilesAcross(facts.levelX) + tx;
    unsigned char entry[8], leader[24];
    const bool multiPart = facts.parts > 1;
    const uint64_t leaderSize = multiPart ? 24 : 20;
    if (source.readAt(entry, 8, partTableBegin(context, spans, part) + uint64_t(index) * 8) != 8) return false;
    const uint64_t offset = getLittle(entry, 8);
    if (offset > source.size() || source.size() - offset < leaderSize ||
        source.readAt(leader, leaderSize, offset) != int64_t(leaderSize))
        return false;
    const unsigned char* tile = leader + (multiPart ? 4 : 0);
    if (int64_t(getLittle(tile, 4)) != tx || int64_t(getLittle(tile + 4, 4)) != ty || getLittle(tile + 8, 4) != uint64_t(facts.levelX) ||
        getLittle(tile + 12, 4) != uint64_t(facts.levelY))
        return false;
    const exr_attr_chlist_t* channels = nullptr;
    exr_compression_t compression = EXR_COMPRESSION_NONE;
    if (exr_get_channels(context, part, &channels) != EXR_ERR_SUCCESS ||
        exr_get_compression(context, part, &compression) != EXR_ERR_SUCCESS)
        return false;
    uint64_t pixelBytes = 0;
    for (int c = 0; c < channels->num_channels; ++c) pixelBytes += channels->entries[c].pixel_type == EXR_PIXEL_HALF ? 2 : 4;
    const int64_t left = facts.window[0] + tx * facts.tileWidth, top = facts.window[1] + ty * facts.chunkRows;
    const uint64_t width = uint64_t(std::min<int64_t>(facts.tileWidth, facts.window[2] - left + 1));
    const uint64_t height = uint64_t(std::min<int64_t>(facts.chunkRows, facts.window[3] - top + 1));
    chunk = exr_chunk_info_t();
    chunk.start_x = int32_t(left);
    chunk.start_y = int32_t(top);
    chunk.type = EXR_STORAGE_TILED;
    chunk.compression = uint8_t(compression);
    chunk.data_offset = offset + leaderSize;
    chunk.packed_size = getLittle(tile + 16, 4);
    chunk.unpacked_size = width * height * pixelBytes;
    return true;
}

// The tiles of the level read that meet the box. Every level's tiles are
// declared as large as the first's, so the first sizes the check.
bool tileChunksFit(exr_const_context_t context, ByteSource& source, const HeaderSpans& spans, const LayoutFacts& facts,
                   const PixelBytes& bytes, Reason& reason)
{
    exr_tile_level_mode_t mode = EXR_TILE_ONE_LEVEL;
    exr_tile_round_mode_t rounding;
    uint32_t declaredWidth = 0, declaredHeight = 0;
    exr_get_tile_descriptor(context, facts.part, &declaredWidth, &declaredHeight, &mode, &rounding);
    const bool ripRow = mode == EXR_TILE_RIPMAP_LEVELS && facts.levelY > 0;
    const int part = facts.part;
    int32_t fullWidth = 0, fullHeight = 0;
    if (exr_get_level_sizes(context, part, 0, 0, &fullWidth, &fullHeight) != EXR_ERR_SUCCESS) return false;
    if (!tilesFitTheImage(context, part, fullWidth, fullHeight, reason)) return false;
    int64_t y0 = 0, y1 = 0;
    if (!rowsMet(facts, y0, y1)) return true;
    const int64_t x0 = std::max(facts.region[0], facts.window[0]), x1 = std::min(facts.region[2], facts.window[2]);
    const int64_t tileWidth = facts.tileWidth, tileHeight = facts.chunkRows;
    for (int64_t ty = (y0 - facts.window[1]) / tileHeight; ty <= (y1 - facts.window[1]) / tileHeight; ++ty) {
        for (int64_t tx = (x0 - facts.window[0]) / tileWidth; tx <= (x1 - facts.window[0]) / tileWidth; ++tx) {
            exr_chunk_info_t chunk;
            if (ripRow ? !ripChunkInfo(context, source, spans, facts, tx, ty, chunk)
                       : exr_read_tile_chunk_info(context, part, int(tx), int(ty), facts.levelX, facts.levelY,
                                                  &chunk) != EXR_ERR_SUCCESS)
                return false;
            if (!chunkFits(chunk, bytes, reason)) return false;
        }
    }
    return true;
}

std::vector<std::string> channelNames(const exr_attr_chlist_t& channels)
{
    std::vector<std::string> names;
    for (int k = 0; k < channels.num_channels; ++k)
        names.emplace_back(channels.entries[k].name.str, size_t(channels.entries[k].name.length));
    return names;
}

const exr_attr_chlist_t* partChannels(exr_const_context_t context, int part)
{
    const exr_attr_chlist_t* channels = nullptr;
    if (exr_get_channels(context, part, &channels) != EXR_ERR_SUCCESS) return nullptr;
    return channels;
}

std::string partName(exr_const_context_t context, int part)
{
    const char* name = nullptr;
    if (exr_get_name(context, part, &name) != EXR_ERR_SUCCESS || !name) return std::string();
    return name;
}

// printf at the end of the terminated text out, within its capacity.
HALFEXR_PRINTF(3, 4) void appendFormat(char* out, size_t cap, const char* pattern, ...)
{
    const size_t used = std::strlen(out);
    if (used + 1 >= cap) return;
    va_list args;
    va_start(args, pattern);
    std::vsnprintf(out + used, cap - used, pattern, args);
    va_end(args);
}

// Items joined by ", " into out, escaped, cut at a whole item, and ended
// with ", and N more" when they do not all fit.
void appendList(char* out, size_t cap, const std::vector<std::string>& items)
{
    const size_t room = cap - 32;  // kept for ", and N more"
    size_t used = std::strlen(out);
    const size_t start = used;
    size_t listed = 0;
    while (listed < items.size()) {
        size_t at = used;
        if ((used == start || appendWhole(out, at, room, ", ")) && appendWhole(out, at, room, items[listed].c_str())) {
            used = at;
            ++listed;
        } else {
            out[used] = '\0';
            break;
        }
    }
    if (listed < items.size()) appendFormat(out, cap, ", and %zu more", items.size() - listed);
}

std::vector<std::string> quoted(const std::vector<std::string>& names)
{
    std::vector<std::string> out;
    for (const std::string& name : names) out.push_back("'" + name + "'");
    return out;
}

// "halfload(name, 'Part', 2, 'Channels', {'N.X', 'N.Y', 'N.Z'})": the call
// that reads the channels of a part that are not colour.
std::string channelsCall(const LayoutFacts& facts, const std::vector<std::string>& channels)
{
    std::string call = "halfload(name, ";
    if (facts.parts > 1) call += "'Part', " + std::to_string(facts.part + 1) + ", ";
    call += "'Channels', ";
    if (channels.size() == 1) return call + "'" + channels.front() + "')";
    std::string list;
    for (size_t k = 0; k < channels.size() && k < 4; ++k) list += (k ? ", '" : "'") + channels[k] + "'";
    return call + "{" + list + (channels.size() > 4 ? ", ..." : "") + "})";
}

// The channels of a part under a prefix.
std::vector<std::string> prefixed(const std::vector<std::string>& names, const std::string& prefix)
{
    std::vector<std::string> out;
    for (const std::string& n : names)
        if (n.compare(0, prefix.size(), prefix) == 0 && n.find('.', prefix.size()) == std::string::npos)
            out.push_back(n);
    return out;
}

// "its channels: ..." and then whatever else the file offers: the part's
// layers and the other parts that hold an image, with the call that reads
// one.
Failure noColour(exr_const_context_t context, const LayoutFacts& facts, const std::vector<std::string>& names,
                     Reason& reason)
{
    // Each list stops short of the text's end, so that the ones after it
    // and the advice still fit: channels to 560 bytes, layers to 760,
    // parts to 960.
    char list[1024] = "";
    const char* p = facts.prefix.c_str();
    if (isVectorLayer(names, facts.prefix))
        std::snprintf(list, sizeof list, "its %sX, %sY and %sZ are a vector, not colour, and it has no %sR, %sG or %sB "
                      "(its channels: ", p, p, p, p, p, p);
    else
        std::snprintf(list, sizeof list, "it has no %sR, %sG, %sB or %sY channel (its channels: ", p, p, p, p);
    if (names.empty()) appendFormat(list, sizeof list, "none");
    appendList(list, 560, names);
    appendFormat(list, sizeof list, ")");
    const std::vector<std::string> layers = namedLayers(names, defaultView(context, facts.part));
    if (!layers.empty()) {
        appendFormat(list, sizeof list, "; its layers: ");
        appendList(list, 760, quoted(layers));
        appendFormat(list, sizeof list, "; read one with halfload(name, 'Layer', '%s')", layers.front().c_str());
    }
    if (facts.parts > 1) {
        std::vector<std::string> withColour;
        for (int p = 0; p < facts.parts; ++p) {
            const exr_attr_chlist_t* channels = partChannels(context, p);
            if (p == facts.part || !channels || imageLayers(channelNames(*channels)).empty()) continue;
            const std::string named = partName(context, p);
            withColour.push_back(std::to_string(p + 1) + (named.empty() ? "" : " '" + named + "'"));
        }
        if (withColour.empty()) {
            appendFormat(list, sizeof list, "; no other of its %d parts has colour channels", facts.parts);
        } else {
            appendFormat(list, sizeof list, "; of its %d parts, ", facts.parts);
            appendList(list, 960, withColour);
            appendFormat(list, sizeof list, " %s colour; read one with halfload(name, 'Part', %s)",
                         withColour.size() > 1 ? "have" : "has",
                         withColour.front().substr(0, withColour.front().find(' ')).c_str());
        }
    }
    if (layers.empty() && !names.empty())
        appendFormat(list, sizeof list, "; read its channels with %s", channelsCall(facts, names).c_str());
    reason.set(list);
    return Failure::noColorChannels;
}

bool isChannel(const exr_attr_chlist_entry_t& channel, const std::string& prefix, const char* name)
{
    const size_t p = prefix.size(), n = std::strlen(name);
    return size_t(channel.name.length) == p + n && std::memcmp(channel.name.str, prefix.data(), p) == 0 &&
           std::memcmp(channel.name.str + p, name, n) == 0;
}

// R, G, B, A and Y must be at full resolution; the chroma channels RY and
// BY at 2 x 2, as OpenEXR's luminance-chroma files hold them, or at full
// resolution, as other writers make them.
Failure chooseRoute(const exr_attr_chlist_t& channels, const std::vector<std::string>& names, LayoutFacts& facts,
                    Reason& reason)
{
    const std::string& prefix = facts.prefix;
    int chroma = 0, fullChroma = 0, colour = 0, luminance = 0;
    for (int k = 0; k < channels.num_channels; ++k) {
        const exr_attr_chlist_entry_t& c = channels.entries[k];
        const bool full = c.x_sampling == 1 && c.y_sampling == 1;
        const bool y = isChannel(c, prefix, "Y");
        if (isChannel(c, prefix, "R") || isChannel(c, prefix, "G") || isChannel(c, prefix, "B") ||
            isChannel(c, prefix, "A") || y) {
            colour += isChannel(c, prefix, "A") || y ? 0 : 1;
            luminance += y ? 1 : 0;
            if (full) continue;
            reason.format("its channel %s is sampled every %d x %d pixels, and halfload reads R, G, B, A and Y "
                          "only at full resolution", c.name.str, c.x_sampling, c.y_sampling);
            return Failure::unsupported;
        }
        if (isChannel(c, prefix, "RY") || isChannel(c, prefix, "BY")) {
            ++chroma;
            if (full) {
                ++fullChroma;
            } else if (c.x_sampling != 2 || c.y_sampling != 2) {
                reason.format("its chroma channel %s is sampled every %d x %d pixels, and halfload reads chroma "
                              "at 2 x 2 or at full resolution", c.name.str, c.x_sampling, c.y_sampling);
                return Failure::unsupported;
            }
        }
    }
    // R, G, B are the colour where a part has them; a Y beside them is
    // another picture of the same light, and one beside X and Z no light.
    if (isVectorLayer(names, prefix)) luminance = 0;
    if (colour) {
        facts.route = ColourRoute::rgb;
        return Failure::none;
    }
    if (!luminance) return Failure::noColorChannels;
    if (fullChroma && fullChroma != chroma) {
        reason.set("its chroma channels RY and BY are sampled unlike each other, which halfload cannot combine");
        return Failure::unsupported;
    }
    facts.route = fullChroma ? ColourRoute::fullChroma : chroma ? ColourRoute::chroma : ColourRoute::gray;
    return Failure::none;
}

// The part asked for, by number or by name.
Failure findPart(exr_const_context_t context, const PartRequest& request, LayoutFacts& facts, Reason& reason)
{
    if (request.number > 0) {
        if (request.number <= facts.parts) {
            facts.part = request.number - 1;
            return Failure::none;
        }
        if (facts.parts == 1)
            reason.format("it has 1 part, and part %d was asked for", request.number);
        else
            reason.format("it has %d parts, and part %d was asked for; ask for 1 to %d", facts.parts,
                          request.number, facts.parts);
        return Failure::noSuchPart;
    }
    std::vector<std::string> names;
    for (int p = 0; p < facts.parts; ++p) {
        const std::string named = partName(context, p);
        if (!named.empty() && named == request.name) {
            facts.part = p;
            return Failure::none;
        }
        if (!named.empty()) names.push_back("'" + named + "'");
    }
    char list[900] = "";
    if (names.empty())
        std::snprintf(list, sizeof list, "none of its %d parts has a name; ask for a part by its number", facts.parts);
    else
        std::snprintf(list, sizeof list, "its parts are named ");
    appendList(list, sizeof list, names);
    std::string asked = request.name;
    reason.format("it has no part named '%s'; %s", asked.substr(0, 200).c_str(), list);
    return Failure::noSuchPart;
}

// A layer that only another part has: that part, as the call that reads it,
// or "".
std::string otherPartWith(exr_const_context_t context, const LayoutFacts& facts, const std::string& layer)
{
    for (int p = 0; p < facts.parts; ++p) {
        const exr_attr_chlist_t* channels = partChannels(context, p);
        if (p == facts.part || !channels) continue;
        const std::vector<std::string> layers = namedLayers(channelNames(*channels), defaultView(context, p));
        if (std::find(layers.begin(), layers.end(), layer) == layers.end()) continue;
        const std::string named = partName(context, p);
        return "its part " + std::to_string(p + 1) + (named.empty() ? "" : " '" + named + "'") +
               " has it; read it with halfload(name, 'Part', " + std::to_string(p + 1) + ", 'Layer', '" + layer + "')";
    }
    return std::string();
}

// A layer asked for by name must hold an image; the default one may lack
// it, which the colour check reports with what the file has instead. A
// vector (X, Y, Z) is no image: its channels are read by name.
Failure findLayer(exr_const_context_t context, const PartRequest& request, const std::vector<std::string>& names,
                  LayoutFacts& facts, Reason& reason)
{
    const std::string view = defaultView(context, facts.part);
    facts.prefix = layerPrefix(request.layer, view);
    if (facts.prefix.empty()) return Failure::none;
    const std::vector<std::string> layers = namedLayers(names, view);
    const std::string layer = facts.prefix.substr(0, facts.prefix.size() - 1);
    if (std::find(layers.begin(), layers.end(), layer) != layers.end()) return Failure::none;
    const std::string shown = layer.substr(0, 200);
    if (isVectorLayer(names, facts.prefix)) {
        reason.format("its layer '%s' holds X, Y and Z, a vector rather than colour; read it with %s",
                      shown.c_str(), channelsCall(facts, prefixed(names, facts.prefix)).c_str());
        return Failure::noSuchLayer;
    }
    char list[900] = "";
    const std::string elsewhere = otherPartWith(context, facts, layer);
    if (!elsewhere.empty())
        std::snprintf(list, sizeof list, "%s", elsewhere.c_str());
    else if (layers.empty())
        std::snprintf(list, sizeof list, "it has no layer with R, G, B or Y channels");
    else
        std::snprintf(list, sizeof list, "its layers are ");
    if (elsewhere.empty()) appendList(list, sizeof list, quoted(layers));
    reason.format("it has no layer '%s' with R, G, B or Y channels; %s", shown.c_str(), list);
    return Failure::noSuchLayer;
}

// The channels asked for, each in the part. Of a deep part the library
// composites only colour and alpha into a flat image.
Failure findChannels(const exr_attr_chlist_t& channels, const PartRequest& request, bool deep,
                         LayoutFacts& facts, Reason& reason)
{
    std::vector<std::string> typed;  // 'name' (type), for a class that does not fit them
    bool allUint = true;
    for (const std::string& asked : request.channels) {
        const exr_attr_chlist_entry_t* found = nullptr;
        for (int k = 0; k < channels.num_channels && !found; ++k)
            if (isChannel(channels.entries[k], std::string(), asked.c_str())) found = &channels.entries[k];
        if (!found) {
            char list[900] = "";
            appendList(list, sizeof list, channelNames(channels));
            reason.format("its part %d has no channel '%s' (its channels: %s)", facts.part + 1,
                          asked.substr(0, 200).c_str(), list);
            return Failure::noSuchChannel;
        }
        if (deep && asked != "R" && asked != "G" && asked != "B" && asked != "A") {
            reason.format("its part %d is deep, and OpenEXR composites only R, G, B and A into a flat image; its "
                          "channel '%s' needs a deep reader", facts.part + 1, asked.substr(0, 200).c_str());
            return Failure::unsupported;
        }
        facts.channels.push_back(
            ChannelFacts{asked, found->pixel_type == EXR_PIXEL_UINT, found->x_sampling, found->y_sampling});
        typed.push_back("'" + asked + "' (" +
                        (found->pixel_type == EXR_PIXEL_UINT ? "uint" : found->pixel_type == EXR_PIXEL_HALF ? "half" : "float") +
                        ")");
        allUint = allUint && found->pixel_type == EXR_PIXEL_UINT;
    }
    if (request.sampleClass != SampleClass::uint32 || allUint) return Failure::none;
    char list[900] = "";
    appendList(list, sizeof list, typed);
    reason.format("'Class', 'uint32' holds uint channels only, and the channels asked for are %s; read half and "
                  "float channels as 'double' or 'single'", list);
    return Failure::wrongClass;
}

// "level [2 3]" or "level 2", as 'Level' takes it, counted from 1.
std::string levelText(int x, int y, bool rip)
{
    return rip || x != y ? "[" + std::to_string(x + 1) + " " + std::to_string(y + 1) + "]" : std::to_string(x + 1);
}

Failure noSuchLevel(const PartRequest& request, int levelsX, int levelsY, bool rip, LayoutFacts& facts,
                        Reason& reason)
{
    const std::string asked = levelText(request.levelX, request.levelY, rip);
    if (levelsX == 1 && levelsY == 1)
        reason.format("its part %d has one level, and level %s was asked for; ask for level 1", facts.part + 1,
                      asked.c_str());
    else if (!rip)
        reason.format("its part %d is mip-mapped with %d levels, and level %s was asked for; ask for 1 to %d",
                      facts.part + 1, levelsX, asked.c_str(), levelsX);
    else
        reason.format("its part %d is rip-mapped with %d levels along x and %d along y, and level %s was asked "
                      "for; ask for [kx ky] with kx from 1 to %d and ky from 1 to %d",
                      facts.part + 1, levelsX, levelsY, asked.c_str(), levelsX, levelsY);
    return Failure::noSuchLevel;
}

// The level asked for, its data window and its chunks' rows, and the box
// read: the level's window unless a region was asked for.
Failure placeLevel(exr_const_context_t context, const PartRequest& request, bool tiled, LayoutFacts& facts,
                       Reason& reason)
{
    const int part = facts.part;
    exr_attr_box2i_t window;
    if (exr_get_data_window(context, part, &window) != EXR_ERR_SUCCESS) return Failure::damaged;
    // The core refuses a window wider or taller than int32; the sums are
    // done in 64 bits all the same.
    int32_t levelsX = 1, levelsY = 1, width = int32_t(int64_t(window.max.x) - window.min.x + 1),
            height = int32_t(int64_t(window.max.y) - window.min.y + 1);
    bool rip = false;
    if (tiled) {
        uint32_t tileWidth = 0, tileHeight = 0;
        exr_tile_level_mode_t mode;
        exr_tile_round_mode_t rounding;
        if (exr_get_tile_descriptor(context, part, &tileWidth, &tileHeight, &mode, &rounding) != EXR_ERR_SUCCESS ||
            exr_get_tile_levels(context, part, &levelsX, &levelsY) != EXR_ERR_SUCCESS || tileWidth < 1 ||
            tileHeight < 1 || tileWidth > INT32_MAX || tileHeight > INT32_MAX)
            return Failure::damaged;
        rip = mode == EXR_TILE_RIPMAP_LEVELS;
        facts.tileWidth = int32_t(tileWidth);
        facts.chunkRows = int32_t(tileHeight);
    } else if (exr_get_scanlines_per_chunk(context, part, &facts.chunkRows) != EXR_ERR_SUCCESS ||
               facts.chunkRows < 1) {
        return Failure::damaged;
    }
    if (request.levelX >= levelsX || request.levelY >= levelsY || (!rip && request.levelX != request.levelY))
        return noSuchLevel(request, levelsX, levelsY, rip, facts, reason);
    facts.levelX = request.levelX;
    facts.levelY = request.levelY;
    if (tiled && exr_get_level_sizes(context, part, facts.levelX, facts.levelY, &width, &height) != EXR_ERR_SUCCESS)
        return Failure::damaged;
    const int32_t levelWindow[4] = {window.min.x, window.min.y, int32_t(int64_t(window.min.x) + width - 1),
                                    int32_t(int64_t(window.min.y) + height - 1)};
    std::copy(levelWindow, levelWindow + 4, facts.window);
    std::copy(request.hasRegion ? request.region : levelWindow, (request.hasRegion ? request.region : levelWindow) + 4,
              facts.region);
    return Failure::none;
}

// The first byte after every header and chunk table.
Failure pixelBytes(exr_const_context_t context, const HeaderSpans& spans, int parts, PixelBytes& bytes,
                       Reason& reason)
{
    uint64_t tables = 0;
    for (int p = 0; p < parts; ++p) {
        int32_t chunks = 0;
        if (exr_get_chunk_count(context, p, &chunks) != EXR_ERR_SUCCESS || chunks < 1) {
            reason.format("the chunk count of its part %d cannot be read", p + 1);
            return Failure::damaged;
        }
        tables += uint64_t(chunks) * 8;
    }
    // Tables beyond the end are the core's to report, as it reads them.
    bytes.begin = std::min(spans.tablesBegin + tables, bytes.fileSize);
    return Failure::none;
}

// The core mends its own copy of a chunk table whose entries point
// outside the pixel data; the C++ library reads the table as it stands.
// In a single-part file it then fails on the first such chunk; in a
// multi-part one it would take the bytes there for a chunk of whatever
// part they name. So there every entry of the part's table must lie in
// the pixel data.
Failure tableInPixelData(ByteSource& source, const HeaderSpans& spans, exr_const_context_t context,
                             const LayoutFacts& facts, const PixelBytes& bytes, Reason& reason)
{
    int32_t chunks = 0;
    const uint64_t at = partTableBegin(context, spans, facts.part);
    if (exr_get_chunk_count(context, facts.part, &chunks) != EXR_ERR_SUCCESS || chunks < 1) return Failure::damaged;
    std::vector<unsigned char> table(size_t(chunks) * 8);
    if (!fitsInFile(at, table.size(), bytes.fileSize) ||
        source.readAt(table.data(), table.size(), at) != int64_t(table.size())) {
        reason.format("its part %d's chunk table runs past the end of the file", facts.part + 1);
        return Failure::damaged;
    }
    for (size_t k = 0; k < table.size(); k += 8) {
        const uint64_t offset = getLittle(table.data() + k, 8);
        if (offset >= bytes.begin && offset < bytes.fileSize) continue;
        reason.format("its part %d has a chunk at offset %llu that lies outside its pixel data", facts.part + 1,
                      (unsigned long long)offset);
        return Failure::damaged;
    }
    return Failure::none;
}

Failure checkLayout(ByteSource& source, const char* name, const PartRequest& request, LayoutFacts& facts,
                        Reason& reason)
{
    CoreFile file;
    if (!file.open(source, name, reason)) return Failure::damaged;
    const exr_const_context_t context = file.context();
    if (exr_get_count(context, &facts.parts) != EXR_ERR_SUCCESS || facts.parts < 1) {
        reason.set("its parts cannot be counted");
        return Failure::damaged;
    }
    Failure found = findPart(context, request, facts, reason);
    if (found != Failure::none) return found;
    const int part = facts.part;
    exr_storage_t storage;
    if (exr_get_storage(context, part, &storage) != EXR_ERR_SUCCESS) {
        if (!file.reported()) reason.format("its part %d cannot be read", part + 1);
        return Failure::damaged;
    }
    if (storage == EXR_STORAGE_DEEP_TILED) {
        reason.set("it holds a deep tiled image, which OpenEXR cannot composite into a flat one");
        return Failure::unsupported;
    }
    const bool deep = storage == EXR_STORAGE_DEEP_SCANLINE;
    const exr_attr_chlist_t* channels = partChannels(context, part);
    if (!channels) {
        reason.set("its channel list cannot be read");
        return Failure::damaged;
    }
    const std::vector<std::string> names = channelNames(*channels);
    if (deep && (std::find(names.begin(), names.end(), "Z") == names.end() ||
                 std::find(names.begin(), names.end(), "A") == names.end())) {
        reason.set("it holds deep data without the Z and A channels by which OpenEXR composites it");
        return Failure::unsupported;
    }
    int32_t chunks = 0;
    if (exr_get_chunk_count(context, part, &chunks) != EXR_ERR_SUCCESS || chunks < 1) {
        if (!file.reported()) reason.set("its chunk count cannot be read");
        return Failure::damaged;
    }
    if (uint64_t(chunks) * 8 > source.size()) {
        reason.format("its table of %d chunks does not fit in its %llu bytes", chunks,
                      (unsigned long long)source.size());
        return Failure::damaged;
    }
    facts.tiled = storage == EXR_STORAGE_TILED;
    facts.deep = deep;
    for (int k = 0; k < channels->num_channels; ++k)
        facts.ySampling = std::max(facts.ySampling, channels->entries[k].y_sampling);
    if ((found = placeLevel(context, request, facts.tiled, facts, reason)) != Failure::none) {
        if (found == Failure::damaged && !reason.text[0]) reason.set("its levels cannot be read");
        return found;
    }
    PixelBytes bytes{0, source.size()};
    if ((found = pixelBytes(context, file.spans(), facts.parts, bytes, reason)) != Failure::none) return found;
    const bool fits =
        (facts.parts == 1 || tableInPixelData(source, file.spans(), context, facts, bytes, reason) == Failure::none) &&
        (facts.tiled ? tileChunksFit(context, source, file.spans(), facts, bytes, reason)
                     : scanlineChunksFit(context, facts, bytes, reason));
    if (!fits) {
        if (!reason.text[0]) reason.set("its chunk table is damaged");
        if (endsBeforeItsChunks(context, source, file.spans().tablesBegin)) {
            Reason words = reason;
            reason.format("it is cut short: its last chunks lie past the end of the file, at %llu bytes; copy or "
                          "write it again whole (the parser: %s)", (unsigned long long)source.size(), words.text);
        }
        return Failure::damaged;
    }
    if (!request.channels.empty()) return findChannels(*channels, request, deep, facts, reason);
    if ((found = findLayer(context, request, names, facts, reason)) != Failure::none) return found;
    found = chooseRoute(*channels, names, facts, reason);
    return found == Failure::noColorChannels ? noColour(context, facts, names, reason) : found;
}

}  // namespace

Failure checkExrLayout(ByteSource& source, const char* name, const PartRequest& request, LayoutFacts& facts,
                           Reason& reason)
{
    const Failure result = checkLayout(source, name, request, facts, reason);
    // A read the system failed is not damage to the file.
    return result == Failure::damaged && source.readError ? Failure::readFailed : result;
}
