#include "exr_check.h"

#include "header_walk.h"

#include <openexr.h>

#include <cstdint>
#include <cstring>

namespace {

struct CheckState {
    ByteSource* source;
    Reason* reason;
    bool reported;
};

int64_t readBytes(exr_const_context_t, void* state, void* buffer, uint64_t n, uint64_t offset,
                  exr_stream_error_func_ptr_t)
{
    ByteSource& source = *static_cast<CheckState*>(state)->source;
    const int64_t got = source.readAt(buffer, n, offset);
    if (got < 0) source.readError = true;
    return got;
}

int64_t sourceSize(exr_const_context_t, void* state)
{
    return int64_t(static_cast<CheckState*>(state)->source->size());
}

// The core reports through this instead of printing; the first report is
// the cause, later ones follow from it.
void keepFirstError(exr_const_context_t context, exr_result_t, const char* message)
{
    void* data = nullptr;
    if (exr_get_user_data(context, &data) != EXR_ERR_SUCCESS || !data) return;
    auto* state = static_cast<CheckState*>(data);
    if (!state->reported) state->reason->set(message);
    state->reported = true;
}

class CoreContext {
public:
    ~CoreContext()
    {
        if (context_) exr_finish(&context_);
    }
    exr_context_t* operator&() { return &context_; }
    operator exr_const_context_t() const { return context_; }

private:
    exr_context_t context_ = nullptr;
};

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

bool chunkFits(const exr_chunk_info_t& chunk, uint64_t fileSize, Reason& reason)
{
    const char* problem = nullptr;
    if (chunk.data_offset > fileSize || chunk.packed_size > fileSize - chunk.data_offset)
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

bool scanlineChunksFit(exr_const_context_t context, uint64_t fileSize, Reason& reason)
{
    exr_attr_box2i_t window;
    int32_t linesPerChunk = 0;
    if (exr_get_data_window(context, 0, &window) != EXR_ERR_SUCCESS ||
        exr_get_scanlines_per_chunk(context, 0, &linesPerChunk) != EXR_ERR_SUCCESS || linesPerChunk < 1)
        return false;
    for (int64_t y = window.min.y; y <= window.max.y; y += linesPerChunk) {
        exr_chunk_info_t chunk;
        if (exr_read_scanline_chunk_info(context, 0, int(y), &chunk) != EXR_ERR_SUCCESS) return false;
        if (!chunkFits(chunk, fileSize, reason)) return false;
    }
    return true;
}

// The library sizes its tile buffers by the declared tile, however little of
// it the image covers (measured: a 1.5 kB file of 9 x 6 pixels with tiles
// of 4 x 12255236 made it reserve more than 1.2 GB). A tile larger than the
// image itself and larger than 4096 x 4096 pixels is never needed.
bool tilesFitTheImage(exr_const_context_t context, int32_t levelWidth, int32_t levelHeight, Reason& reason)
{
    uint32_t declaredWidth = 0, declaredHeight = 0;
    exr_tile_level_mode_t levels;
    exr_tile_round_mode_t rounding;
    if (exr_get_tile_descriptor(context, 0, &declaredWidth, &declaredHeight, &levels, &rounding) != EXR_ERR_SUCCESS)
        return false;
    const uint64_t tile = uint64_t(declaredWidth) * declaredHeight;
    const uint64_t image = uint64_t(levelWidth) * uint64_t(levelHeight);
    if (tile <= image || tile <= (uint64_t(1) << 24)) return true;
    reason.format("its tiles of %u x %u pixels are far larger than its %d x %d image", declaredWidth,
                  declaredHeight, levelWidth, levelHeight);
    return false;
}

// Only the full-resolution level: it is the one the RGBA interface reads.
bool tileChunksFit(exr_const_context_t context, uint64_t fileSize, Reason& reason)
{
    int32_t levelWidth = 0, levelHeight = 0, tileWidth = 0, tileHeight = 0;
    if (exr_get_level_sizes(context, 0, 0, 0, &levelWidth, &levelHeight) != EXR_ERR_SUCCESS ||
        exr_get_tile_sizes(context, 0, 0, 0, &tileWidth, &tileHeight) != EXR_ERR_SUCCESS || tileWidth < 1 ||
        tileHeight < 1)
        return false;
    if (!tilesFitTheImage(context, levelWidth, levelHeight, reason)) return false;
    const int64_t across = (int64_t(levelWidth) + tileWidth - 1) / tileWidth;
    const int64_t down = (int64_t(levelHeight) + tileHeight - 1) / tileHeight;
    for (int64_t ty = 0; ty < down; ++ty) {
        for (int64_t tx = 0; tx < across; ++tx) {
            exr_chunk_info_t chunk;
            if (exr_read_tile_chunk_info(context, 0, int(tx), int(ty), 0, 0, &chunk) != EXR_ERR_SUCCESS)
                return false;
            if (!chunkFits(chunk, fileSize, reason)) return false;
        }
    }
    return true;
}

bool isChannel(const exr_attr_chlist_entry_t& channel, const char* name)
{
    return channel.name.length == int32_t(std::strlen(name)) && std::memcmp(channel.name.str, name, size_t(channel.name.length)) == 0;
}

// R, G, B, A and Y must be at full resolution; the chroma channels RY and
// BY at 2 x 2, as OpenEXR's luminance-chroma files hold them, or at full
// resolution, as other writers make them.
CheckResult chooseRoute(exr_const_context_t context, LayoutFacts& facts, Reason& reason)
{
    const exr_attr_chlist_t* channels = nullptr;
    if (exr_get_channels(context, 0, &channels) != EXR_ERR_SUCCESS || !channels) {
        reason.set("its channel list cannot be read");
        return CheckResult::damaged;
    }
    int chroma = 0, fullChroma = 0, colour = 0;
    for (int k = 0; k < channels->num_channels; ++k) {
        const exr_attr_chlist_entry_t& c = channels->entries[k];
        const bool full = c.x_sampling == 1 && c.y_sampling == 1;
        if (isChannel(c, "R") || isChannel(c, "G") || isChannel(c, "B") || isChannel(c, "A") || isChannel(c, "Y")) {
            colour += isChannel(c, "A") || isChannel(c, "Y") ? 0 : 1;
            if (full) continue;
            reason.format("its channel %s is sampled every %d x %d pixels, and halfload reads R, G, B, A and Y "
                          "only at full resolution", c.name.str, c.x_sampling, c.y_sampling);
            return CheckResult::unsupported;
        }
        if (isChannel(c, "RY") || isChannel(c, "BY")) {
            ++chroma;
            if (full) {
                ++fullChroma;
            } else if (c.x_sampling != 2 || c.y_sampling != 2) {
                reason.format("its chroma channel %s is sampled every %d x %d pixels, and halfload reads chroma "
                              "at 2 x 2 or at full resolution", c.name.str, c.x_sampling, c.y_sampling);
                return CheckResult::unsupported;
            }
        }
    }
    if (fullChroma && (fullChroma != chroma || colour)) {
        reason.set("its chroma channels RY and BY are sampled unlike each other or sit beside R, G, B, "
                   "which halfload cannot combine");
        return CheckResult::unsupported;
    }
    facts.route = fullChroma ? ColourRoute::fullChroma : ColourRoute::rgba;
    return CheckResult::ok;
}

CheckResult checkLayout(ByteSource& source, const char* name, LayoutFacts& facts, Reason& reason)
{
    CheckState state{&source, &reason, false};
    exr_context_initializer_t init = EXR_DEFAULT_CONTEXT_INITIALIZER;
    init.error_handler_fn = keepFirstError;
    init.user_data = &state;
    init.read_fn = readBytes;
    init.size_fn = sourceSize;

    CoreContext context;
    // Without the strict flag the core skips an attribute it cannot parse,
    // reports it and goes on; the RGBA interface would then read that
    // attribute by its declared size (measured: a 570-byte file whose
    // attribute claims 1.6 GB). A conforming writer never makes the core
    // report anything, so any report refuses the file.
    if (exr_start_read(&context, name, &init) != EXR_ERR_SUCCESS || state.reported) {
        if (!state.reported) reason.set("it is not a readable OpenEXR file");
        return CheckResult::damaged;
    }
    if (!headersReadAlike(source, reason)) return CheckResult::damaged;
    exr_storage_t storage;
    if (exr_get_storage(context, 0, &storage) != EXR_ERR_SUCCESS) {
        if (!state.reported) reason.set("its first part cannot be read");
        return CheckResult::damaged;
    }
    if (storage == EXR_STORAGE_DEEP_SCANLINE || storage == EXR_STORAGE_DEEP_TILED) {
        reason.set("it holds deep data (several samples a pixel), which has no RGB image to return");
        return CheckResult::unsupported;
    }
    int32_t chunks = 0;
    if (exr_get_chunk_count(context, 0, &chunks) != EXR_ERR_SUCCESS || chunks < 1) {
        if (!state.reported) reason.set("its chunk count cannot be read");
        return CheckResult::damaged;
    }
    if (uint64_t(chunks) * 8 > source.size()) {
        reason.format("its table of %d chunks does not fit in its %llu bytes", chunks,
                      (unsigned long long)source.size());
        return CheckResult::damaged;
    }
    const bool fits = storage == EXR_STORAGE_TILED ? tileChunksFit(context, source.size(), reason)
                                                   : scanlineChunksFit(context, source.size(), reason);
    if (!fits) {
        if (!reason.text[0]) reason.set("its chunk table is damaged");
        return CheckResult::damaged;
    }
    if (exr_get_count(context, &facts.parts) != EXR_ERR_SUCCESS || facts.parts < 1) facts.parts = 1;
    return chooseRoute(context, facts, reason);
}

}  // namespace

CheckResult checkExrLayout(ByteSource& source, const char* name, LayoutFacts& facts, Reason& reason)
{
    const CheckResult result = checkLayout(source, name, facts, reason);
    // A read the system failed is not damage to the file.
    return result == CheckResult::damaged && source.readError ? CheckResult::readFailed : result;
}
