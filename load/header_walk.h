// A walk over a file's headers by the rules the library's C++ reader uses.
//
// The core parser reads each attribute by its declared size; the C++ reader
// behind the RGBA interface reads a channel list up to its terminating empty
// name instead, and reads the next attribute from wherever that left it. A
// channel list that is not terminated exactly at its declared end would send
// the two readers apart, and the C++ reader then sizes buffers by whatever
// bytes it takes for a size (measured: 1.6 GB from a 1.5 kB file).
#pragma once

#include "byte_source.h"
#include "reason.h"

#include <cstdint>
#include <vector>

// Where each header lies: from its first attribute to just past its
// terminating empty name. The chunk tables follow the last one.
struct HeaderSpans {
    std::vector<uint64_t> begin, end;
    uint64_t tablesBegin = 0;
};

// False, with the reason, unless every header's attributes lie inside the
// file and every channel list ends exactly where its size says.
bool headersReadAlike(ByteSource& source, HeaderSpans& spans, Reason& reason);
