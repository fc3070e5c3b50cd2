// A file's headers read into memory in large blocks and walked: with
// OpenEXR 3.1 and 3.2 by the rules of OpenEXR's C++ library, which parses
// headers itself there; from 3.3, where the library takes the core's
// parse, by each attribute's declared size alone (release_gates.h).
//
// The checks parse headers with OpenEXR's core, which reads every attribute
// by its declared size; the C++ library reads many by their type instead: a
// channel list up to its terminating empty name, a deepImageState as one
// byte, an idmanifest as 4 bytes more than its size, a preview by the
// width and height inside it, each fixed-size type by its type's size, a
// string vector string by string, refusing one that runs past the value
// where the core reads on. It
// then reads the next attribute from wherever that left it. Where the two
// differ they see different headers, and the C++ library sizes buffers by
// whatever bytes it takes for a size (measured: 1.6 GB from a 1.5 kB file;
// a file whose core header is a harmless 4 x 3 image loading a crasher
// inside it). So every attribute must end, for the C++ library, exactly
// where its size says, and no header may name an attribute twice (the C++
// library keeps the last value, the core refuses it or keeps the first).
#pragma once

#include "byte_source.h"
#include "reason.h"

#include <cstdint>
#include <string>
#include <vector>

// An attribute as the file stores it: its name and type, and where its
// value lies.
struct StoredAttribute {
    std::string name, type;
    uint64_t at = 0, size = 0;
};

// Where each header lies, from its first attribute to just past its
// terminating empty name, and what it holds; the chunk tables follow the
// last one.
struct HeaderSpans {
    std::vector<uint64_t> begin, end;
    std::vector<std::vector<StoredAttribute>> attributes;  // each header's, in the file's order
    uint64_t tablesBegin = 0;
};

// False, with the reason, unless every header's attributes lie inside the
// file, each reads alike by both parsers where there are two, and every
// key code is in the range that the C++ library's reader takes.
bool headersReadAlike(ByteSource& source, HeaderSpans& spans, Reason& reason);
