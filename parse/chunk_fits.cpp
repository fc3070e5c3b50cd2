#include "chunk_fits.h"

#include "release_gates.h"
#include "tile_fit.h"

#include <algorithm>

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

}  // namespace

bool leaderRefused(Reason& reason, const std::string& chunk)
{
    const Reason words = reason;
    if (words.text[0])
        reason.format("its %s has a damaged table entry or leader (the parser: %s)", chunk.c_str(), words.text);
    else
        reason.format("its %s has a damaged table entry or leader", chunk.c_str());
    return false;
}

bool fitsInFile(uint64_t offset, uint64_t size, uint64_t fileSize) { return offset <= fileSize && size <= fileSize - offset; }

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

bool tilesFitImage(uint64_t tileWidth, uint64_t tileHeight, int32_t width, int32_t height, Reason& reason)
{
    if (tilesFitTheImage(tileWidth, tileHeight, uint64_t(width), uint64_t(height))) return true;
    reason.format("its tiles of %llu x %llu pixels are far larger than its %d x %d image",
                  (unsigned long long)tileWidth, (unsigned long long)tileHeight, width, height);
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

bool sampleCountsRead([[maybe_unused]] const exr_chunk_info_t& chunk, [[maybe_unused]] uint64_t tableBytes,
                      [[maybe_unused]] Reason& reason)
{
#if HALFEXR_CORE_REFUSES_GROWN_COUNT_TABLES
    const bool zip = chunk.compression == EXR_COMPRESSION_ZIP || chunk.compression == EXR_COMPRESSION_ZIPS;
    if (zip && chunk.sample_count_table_size > tableBytes) {
        reason.format("its deep pixel data at (%d, %d) holds a sample count table compressed to %llu bytes for its "
                      "%llu bytes of counts, which OpenEXR %s refuses (3.1, 3.2 and 3.4.14 on read it)",
                      chunk.start_x, chunk.start_y, (unsigned long long)chunk.sample_count_table_size,
                      (unsigned long long)tableBytes, OPENEXR_VERSION_STRING);
        return false;
    }
#endif
    return true;
}

#if HALFEXR_CORE_MISCOUNTS_SAMPLED_ROWS
// How many multiples of step lie in first..last, negative ones included.
int64_t multiplesIn(int64_t first, int64_t last, int64_t step)
{
    const auto floorDiv = [](int64_t a, int64_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); };
    return std::max<int64_t>(0, floorDiv(last, step) - floorDiv(first - 1, step));
}
#endif

// A scan-line chunk with the unpacked size that the C++ library writes and
// reads: the core's own, except on 3.2 (release_gates.h), where it is
// counted here, each channel holding the rows and columns of the chunk
// that are multiples of its sampling.
exr_chunk_info_t asWritten(exr_const_context_t context, int part, const exr_chunk_info_t& chunk)
{
    exr_chunk_info_t sized = chunk;
#if HALFEXR_CORE_MISCOUNTS_SAMPLED_ROWS
    const exr_attr_chlist_t* channels = nullptr;
    if (exr_get_channels(context, part, &channels) != EXR_ERR_SUCCESS || !channels) return sized;
    uint64_t bytes = 0;
    for (int c = 0; c < channels->num_channels; ++c) {
        const exr_attr_chlist_entry_t& channel = channels->entries[c];
        const int64_t columns = multiplesIn(chunk.start_x, int64_t(chunk.start_x) + chunk.width - 1, channel.x_sampling);
        const int64_t rows = multiplesIn(chunk.start_y, int64_t(chunk.start_y) + chunk.height - 1, channel.y_sampling);
        bytes += uint64_t(channel.pixel_type == EXR_PIXEL_HALF ? 2 : 4) * uint64_t(columns) * uint64_t(rows);
    }
    sized.unpacked_size = bytes;
#else
    (void)context;
    (void)part;
#endif
    return sized;
}

// The C++ library's RLE and ZIP decoders of scan lines return however
// many bytes a chunk held, and the library then reads the rest of its line
// buffer, which nothing wrote: a header that asks each chunk for more bytes
// than it holds (a window a pixel wider, a half channel declared float)
// gave pixels made of whatever the session's memory held before (valgrind:
// the library's own RGBA reader reads uninitialised memory there; its
// tiles, and ZIPS and the other codecs, refuse such chunks). A chunk that
// decodes to any other size is refused (the core refuses it itself in
// some releases only, release_gates.h), so the window's
// first chunk, whose size follows from the header as every chunk's does,
// is decoded here once, without unpacking a pixel: at most 16 lines. A
// single chunk damaged alone is not found so.
bool decodesWhole(exr_const_context_t context, int part, const exr_chunk_info_t& chunk, Reason& reason)
{
    if (chunk.type != EXR_STORAGE_SCANLINE ||
        (chunk.compression != EXR_COMPRESSION_RLE && chunk.compression != EXR_COMPRESSION_ZIP))
        return true;
    const exr_chunk_info_t sized = asWritten(context, part, chunk);
    exr_decode_pipeline_t decode{};  // all zero, as EXR_DECODE_PIPELINE_INITIALIZER makes it
    exr_result_t result = exr_decoding_initialize(context, part, &sized, &decode);
    if (result == EXR_ERR_SUCCESS) result = exr_decoding_choose_default_routines(context, part, &decode);
    decode.unpack_and_convert_fn = nullptr;  // decompressed, no pixel unpacked
    if (result == EXR_ERR_SUCCESS) result = exr_decoding_run(context, part, &decode);
#if HALFEXR_CORE_COUNTS_DECOMPRESSED_BYTES
    // A chunk stored whole (packed as large as unpacked) is not decompressed.
    if (result == EXR_ERR_SUCCESS && sized.packed_size != sized.unpacked_size &&
        decode.bytes_decompressed != sized.unpacked_size)
        result = EXR_ERR_CORRUPT_CHUNK;
#endif
    exr_decoding_destroy(context, &decode);
    if (result == EXR_ERR_SUCCESS) return true;
    reason.format("its pixel data at (%d, %d) does not decode to the %llu bytes its header asks for", chunk.start_x,
                  chunk.start_y, (unsigned long long)sized.unpacked_size);
    return false;
}

