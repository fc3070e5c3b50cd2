// The chunks that an append copies, checked before the library copies any
// of them, as halfload checks the chunks it reads (parse/chunk_fits,
// chunk_tables, rip_chunks): the library's copy trusts each chunk's leader
// for the bytes it reads, reserves and writes (a tile's size of 0x80000000
// had it write -2^31 bytes from a buffer of 1536; a deep chunk's packed
// size of 3e9 in a 562-byte file held 2.9 GB for 10 s before the end of
// the file stopped it).
#pragma once

#include "byte_source.h"
#include "core_file.h"
#include "reason.h"

// True when every part's chunk table lies in the pixel data; every chunk
// of every part and level has the leader that its table entry is for, and
// sizes that the file holds and the library reads as an int; tiles are
// no larger than their image needs and a deep scan line's count table can
// hold its window's counts; and in a file of one flat part the chunks
// follow one another, since OpenEXR 3.1 and 3.2 copy them there each from
// where the last one ended. Otherwise false, with what is wrong. reason is
// the one the file was opened with, where the core reports.
bool copiedChunksFit(const CoreFile& file, ByteSource& source, Reason& reason);
