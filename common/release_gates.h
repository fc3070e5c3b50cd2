// What differs between the OpenEXR releases that halfexr builds with, 3.1
// to 3.4, in one place: each difference is a macro that is 1 in the
// releases it applies to, with why, and code that depends on the release
// tests these with #if rather than OPENEXR_VERSION_* itself, so that
// what applies to a build is compiled in and nothing else. Each range is
// read off OpenEXR's own source history (its release tags v3.1.0 to
// v3.4.15); docs/openexr_versions.md says which releases were tested and
// how.
#pragma once

#include <OpenEXRConfig.h>

#define HALFEXR_OPENEXR_AT_LEAST(major, minor) \
    (OPENEXR_VERSION_MAJOR > (major) || (OPENEXR_VERSION_MAJOR == (major) && OPENEXR_VERSION_MINOR >= (minor)))

// The same of a release by its patch number too.
#define HALFEXR_OPENEXR_AT_LEAST_PATCH(major, minor, patch) \
    (HALFEXR_OPENEXR_AT_LEAST(major, (minor) + 1) ||      \
     (OPENEXR_VERSION_MAJOR == (major) && OPENEXR_VERSION_MINOR == (minor) && OPENEXR_VERSION_PATCH >= (patch)))

// 3.1, 3.2: the C++ library parses headers itself (Imf::Header::readFrom,
// called by Imf::MultiPartInputFile), by rules of its own that can read
// another header than the core's parse of the same bytes
// (parse/header_rules). From 3.3 it takes every header from the core's
// parse: Imf::MultiPartInputFile holds an Imf::Context, which starts the
// core's read, and builds each Imf::Header from the core's attributes,
// reading a type that the core keeps opaque from that attribute's bytes
// alone; nothing in the library calls Header::readFrom any more. There is
// then one parser, whose reading the strict parse sees too.
#define HALFEXR_CPP_HEADERS_FROM_CORE HALFEXR_OPENEXR_AT_LEAST(3, 3)
#define HALFEXR_CPP_PARSES_HEADERS (!HALFEXR_CPP_HEADERS_FROM_CORE)
// That conversion (Imf::Context::header) is not the file's header, where
// save/append_parts writes headers again: it puts the channels of every
// chlist attribute into the part's own channel list rather than under the
// attribute's name, and the core's lenient parse, which the library uses,
// gives every part of a file flagged as holding deep data a version
// attribute, where 3.1's C++ writer gives it to deep parts only.

// 3.1, 3.2: the core finds a rip level's chunk by a sum that leaves out
// the levels right of it on the rows of levels above, so it refuses every
// valid rip map's levels below the first row (parse/rip_chunks). 3.3 sums
// every level of those rows, as the C++ library does.
#define HALFEXR_CORE_MISPLACES_RIP_CHUNKS (!HALFEXR_OPENEXR_AT_LEAST(3, 3))

// 3.1, 3.2: the C++ library copies a single-part file's flat chunks (an
// append's copyPixels) one after another, each read from where the last
// one ended: tiles from the end of the tables whatever the table says,
// scan lines after the first in line order. From 3.3 it reads every chunk
// through the core, by its table entry, as 3.4.15's source shows
// (save/copied_chunks).
#define HALFEXR_CPP_COPIES_CHUNKS_IN_FILE_ORDER (!HALFEXR_OPENEXR_AT_LEAST(3, 3))

// 3.2: the core counts the rows of a scan-line chunk that a channel
// sampled along y holds by C's remainder, which is negative for negative
// rows: a 12-row chunk from y = -12 holds 6 rows of a channel sampled
// every 2, and the core says 7 (compute_sampled_lines). The C++ library
// of 3.2 writes and reads such files by its own count, which is right;
// where a check decodes a chunk through the core it gives it the size
// counted so (parse/chunk_fits). 3.1 divides the chunk's rows by the
// sampling; 3.3 counts them right (compute_sampled_height).
#define HALFEXR_CORE_MISCOUNTS_SAMPLED_ROWS (HALFEXR_OPENEXR_AT_LEAST(3, 2) && !HALFEXR_OPENEXR_AT_LEAST(3, 3))

// From 3.3 the core's decode pipeline counts the bytes a chunk
// decompressed to (exr_decode_pipeline_t::bytes_decompressed). Its ZIP and
// RLE decoders of 3.3.0 to 3.4.13 take a chunk that decompresses to fewer
// bytes than its header asks for as whole (3.1, 3.2 and 3.4.14 on refuse
// it), so where a check decodes a chunk (parse/chunk_fits) it compares
// that count itself.
#define HALFEXR_CORE_COUNTS_DECOMPRESSED_BYTES HALFEXR_OPENEXR_AT_LEAST(3, 3)

// 3.3.0 to 3.4.13: the C++ library reads scan lines through the core,
// whose generic_unpack puts the samples of a channel sampled along y into
// the wrong rows of the caller's buffer when the first row decoded from a
// chunk is not one of that channel's sampled rows: it counts the buffer's
// rows from the row within the chunk, not from the file's row (fixed in
// 3.4.14). Measured with 3.3.14 through the library alone: rows 1 to 13
// of a channel sampled every 2 rows, from a window at row 0, gave row 2
// the samples of row 4. So a read of scan lines starts at a row that
// every channel samples (plan/read_plan's firstDecodedRow). A chunk that
// itself starts at another row (a channel sampled every 3 rows in chunks
// of 16) is misplaced by those releases whatever the read.
#define HALFEXR_CORE_MISPLACES_SAMPLED_ROWS \
    (HALFEXR_OPENEXR_AT_LEAST(3, 3) && !HALFEXR_OPENEXR_AT_LEAST_PATCH(3, 4, 14))

// 3.3.0 to 3.4.13: the core's ZIP decoder refuses data that decompresses
// to fewer bytes than it holds, so the C++ library, which reads deep
// parts through it, fails on a sound file whose sample count table the
// compression made larger than the counts: 3.1's and 3.2's writers keep
// a compressed table that is smaller than a whole tile's or chunk's
// counts, not than its own (a tile at the image's edge: 14 bytes for 8 of
// counts in fuzz/seeds/multipart_deep.exr). Such a chunk met by a read is
// unsupported with the release named (parse/chunk_fits).
#define HALFEXR_CORE_REFUSES_GROWN_COUNT_TABLES \
    (HALFEXR_OPENEXR_AT_LEAST(3, 3) && !HALFEXR_OPENEXR_AT_LEAST_PATCH(3, 4, 14))

// From 3.3 the core parses a deepImageState as a type of its own
// (EXR_ATTR_DEEP_IMAGE_STATE, one byte); before, it keeps it opaque.
#define HALFEXR_CORE_HAS_DEEP_IMAGE_STATE HALFEXR_OPENEXR_AT_LEAST(3, 3)

// From 3.4 the core and the C++ library have the type bytes
// (EXR_ATTR_BYTES, Imf::BytesAttribute: a type hint and bytes) and the
// compressions htj2k256 and htj2k32 (10 and 11).
#define HALFEXR_OPENEXR_HAS_BYTES HALFEXR_OPENEXR_AT_LEAST(3, 4)
#define HALFEXR_OPENEXR_HAS_HTJ2K HALFEXR_OPENEXR_AT_LEAST(3, 4)

// 3.1, 3.2: the C++ library rounds a float sample of a flat part into a
// HALF slice by Imf::floatToHalf, which makes every float beyond the
// largest half an infinity (65519 too). From 3.3 it reads through the
// core, whose float_to_half rounds to the nearest half as half(f) does
// (65519 to 65504, 65520 to Inf). The colour read rounds float channels
// itself, as the linked library would (load/exr_load).
#define HALFEXR_FLOAT_TO_HALF_SATURATES (!HALFEXR_OPENEXR_AT_LEAST(3, 3))

// From 3.3 the C++ library reads through the core, which reads no part of
// more than 32,767 channels (a chunk's decoder counts them in an int16_t,
// exr_decode_pipeline_t's channel_count) nor of more than 2^20 chunks (its
// chunk-table read refuses more, "chunk table size ... too big for file
// size"). 3.1 and 3.2 read both, and write both on every release; a save
// refuses them where the linked library would not read the file back.
#define HALFEXR_CORE_CAPS_PARTS HALFEXR_OPENEXR_AT_LEAST(3, 3)
