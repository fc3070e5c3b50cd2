#include "exr_check.h"

#include "core_file.h"
#include "cut_short.h"
#include "header_walk.h"
#include "layers.h"

#include <openexr.h>

#include <cstdint>
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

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

bool chunkFits(const exr_chunk_info_t& chunk, uint64_t fileSize, Reason& reason)
{
    const char* problem = nullptr;
    if (!fitsInFile(chunk.data_offset, chunk.packed_size, fileSize))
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

// Deep chunks too: the library composites a deep part from every sample
// its count tables claim, and refuses counts beyond the chunk's declared
// unpacked size, which the decode limits above bound by the file's size
// (the core itself refuses count tables and packed data beyond the end).
bool scanlineChunksFit(exr_const_context_t context, int part, uint64_t fileSize, Reason& reason)
{
    exr_attr_box2i_t window;
    int32_t linesPerChunk = 0;
    if (exr_get_data_window(context, part, &window) != EXR_ERR_SUCCESS ||
        exr_get_scanlines_per_chunk(context, part, &linesPerChunk) != EXR_ERR_SUCCESS || linesPerChunk < 1)
        return false;
    const uint64_t width = uint64_t(int64_t(window.max.x) - window.min.x + 1);
    for (int64_t y = window.min.y; y <= window.max.y; y += linesPerChunk) {
        exr_chunk_info_t chunk;
        if (exr_read_scanline_chunk_info(context, part, int(y), &chunk) != EXR_ERR_SUCCESS) return false;
        if (!chunkFits(chunk, fileSize, reason)) return false;
        const uint64_t lines = uint64_t(std::min<int64_t>(linesPerChunk, int64_t(window.max.y) - y + 1));
        if (chunk.type == EXR_STORAGE_DEEP_SCANLINE && !sampleCountsFit(chunk, width * lines * 4, reason))
            return false;
    }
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

// Only the full-resolution level: it is the one the RGBA interface reads.
bool tileChunksFit(exr_const_context_t context, int part, uint64_t fileSize, Reason& reason)
{
    int32_t levelWidth = 0, levelHeight = 0, tileWidth = 0, tileHeight = 0;
    if (exr_get_level_sizes(context, part, 0, 0, &levelWidth, &levelHeight) != EXR_ERR_SUCCESS ||
        exr_get_tile_sizes(context, part, 0, 0, &tileWidth, &tileHeight) != EXR_ERR_SUCCESS || tileWidth < 1 ||
        tileHeight < 1)
        return false;
    if (!tilesFitTheImage(context, part, levelWidth, levelHeight, reason)) return false;
    const int64_t across = (int64_t(levelWidth) + tileWidth - 1) / tileWidth;
    const int64_t down = (int64_t(levelHeight) + tileHeight - 1) / tileHeight;
    for (int64_t ty = 0; ty < down; ++ty) {
        for (int64_t tx = 0; tx < across; ++tx) {
            exr_chunk_info_t chunk;
            if (exr_read_tile_chunk_info(context, part, int(tx), int(ty), 0, 0, &chunk) != EXR_ERR_SUCCESS)
                return false;
            if (!chunkFits(chunk, fileSize, reason)) return false;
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
#if defined(__GNUC__)
__attribute__((format(printf, 3, 4)))
#endif
void appendFormat(char* out, size_t cap, const char* pattern, ...)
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
    std::snprintf(list, sizeof list, "it has no %sR, %sG, %sB or %sY channel (its channels: ", facts.prefix.c_str(),
                  facts.prefix.c_str(), facts.prefix.c_str(), facts.prefix.c_str());
    if (names.empty()) appendFormat(list, sizeof list, "none");
    appendList(list, 560, names);
    appendFormat(list, sizeof list, ")");
    const std::vector<std::string> layers = imageLayers(names);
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
Failure chooseRoute(const exr_attr_chlist_t& channels, LayoutFacts& facts, Reason& reason)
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
    if (fullChroma && (fullChroma != chroma || colour)) {
        reason.set("its chroma channels RY and BY are sampled unlike each other or sit beside R, G, B, "
                   "which halfload cannot combine");
        return Failure::unsupported;
    }
    facts.route = fullChroma ? ColourRoute::fullChroma : ColourRoute::rgba;
    return colour || luminance ? Failure::none : Failure::noColorChannels;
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

// A layer asked for by name must hold an image; the default one may lack
// it, which the colour check reports with what the file has instead.
Failure findLayer(exr_const_context_t context, const PartRequest& request,
                  const std::vector<std::string>& names, LayoutFacts& facts, Reason& reason)
{
    std::string defaultView;
    int32_t views = 0;
    if (exr_attr_get_string_vector(context, facts.part, "multiView", &views, nullptr) == EXR_ERR_SUCCESS &&
        views > 0) {
        std::vector<const char*> view(size_t(views), nullptr);
        if (exr_attr_get_string_vector(context, facts.part, "multiView", &views, view.data()) == EXR_ERR_SUCCESS &&
            view[0])
            defaultView = view[0];
    }
    facts.prefix = layerPrefix(request.layer, defaultView);
    if (facts.prefix.empty()) return Failure::none;
    const std::vector<std::string> layers = imageLayers(names);
    const std::string layer = facts.prefix.substr(0, facts.prefix.size() - 1);
    for (const std::string& have : layers)
        if (have == layer) return Failure::none;
    char list[900] = "";
    if (layers.empty())
        std::snprintf(list, sizeof list, "it has no layer with R, G, B or Y channels");
    else
        std::snprintf(list, sizeof list, "its layers are ");
    appendList(list, sizeof list, quoted(layers));
    reason.format("it has no layer '%s' with R, G, B or Y channels; %s", layer.substr(0, 200).c_str(), list);
    return Failure::noSuchLayer;
}

// The channels asked for, each in the part. Of a deep part the library
// composites only colour and alpha into a flat image.
Failure findChannels(const exr_attr_chlist_t& channels, const PartRequest& request, bool deep,
                     LayoutFacts& facts, Reason& reason)
{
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
    }
    return Failure::none;
}

// Where the chosen part's header and table lie, for reading it alone.
Failure placePart(exr_const_context_t context, ByteSource& source, const HeaderSpans& spans, bool tiled, bool deep,
                  LayoutFacts& facts, Reason& reason)
{
    if (size_t(facts.parts) != spans.begin.size()) {
        reason.set("its headers cannot be told apart");
        return Failure::damaged;
    }
    uint64_t tables = 0, total = 0;
    for (int p = 0; p < facts.parts; ++p) {
        int32_t chunks = 0;
        if (exr_get_chunk_count(context, p, &chunks) != EXR_ERR_SUCCESS || chunks < 1) {
            reason.format("the chunk count of its part %d cannot be read", p + 1);
            return Failure::damaged;
        }
        if (p == facts.part) {
            facts.tableBegin = spans.tablesBegin + tables;
            facts.chunks = chunks;
        }
        tables += uint64_t(chunks) * 8;
        total += uint64_t(chunks);
    }
    facts.headerBegin = spans.begin[size_t(facts.part)];
    facts.headerEnd = spans.end[size_t(facts.part)];
    facts.dataBegin = spans.tablesBegin + tables;
    if (facts.dataBegin > source.size()) {
        reason.format("its tables of %llu chunks do not fit in its %llu bytes", (unsigned long long)total,
                      (unsigned long long)source.size());
        return Failure::damaged;
    }
    unsigned char word[4] = {};
    if (source.readAt(word, 4, 4) != 4) {
        reason.set("its version cannot be read");
        return Failure::damaged;
    }
    const uint32_t version = uint32_t(getLittle(word, 4));
    facts.tiled = tiled;
    facts.deep = deep;
    constexpr uint32_t tiledFlag = 0x200, longNamesFlag = 0x400, nonImageFlag = 0x800;
    facts.singlePartVersion =
        2 | (version & longNamesFlag) | (deep ? nonImageFlag : 0) | (tiled && !deep ? tiledFlag : 0);
    return Failure::none;
}

Failure checkLayout(ByteSource& source, const char* name, const PartRequest& request, LayoutFacts& facts,
                    Reason& reason)
{
    CoreFile file;
    if (!file.open(source, name, reason)) return Failure::damaged;
    const exr_const_context_t context = file.context();
    const HeaderSpans& spans = file.spans();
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
    const bool fits = storage == EXR_STORAGE_TILED ? tileChunksFit(context, part, source.size(), reason)
                                                   : scanlineChunksFit(context, part, source.size(), reason);
    if (!fits) {
        if (!reason.text[0]) reason.set("its chunk table is damaged");
        if (endsBeforeItsChunks(context, source, spans.tablesBegin)) {
            Reason words = reason;
            reason.format("it is cut short: its last chunks lie past the end of the file, at %llu bytes; copy or "
                          "write it again whole (the parser: %s)", (unsigned long long)source.size(), words.text);
        }
        return Failure::damaged;
    }
    if ((found = placePart(context, source, spans, storage == EXR_STORAGE_TILED, deep, facts, reason)) !=
        Failure::none)
        return found;
    if (!request.channels.empty()) return findChannels(*channels, request, deep, facts, reason);
    if ((found = findLayer(context, request, names, facts, reason)) != Failure::none) return found;
    found = chooseRoute(*channels, facts, reason);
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
