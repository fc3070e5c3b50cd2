// Cheap checks of a file's header and chunk layout with OpenEXR's core
// parser, before the RGBA interface sizes anything by the header.
#pragma once

#include "byte_source.h"
#include "reason.h"

enum class CheckResult { ok, damaged, unsupported, readFailed };

// How the first part's colour is read.
enum class ColourRoute {
    rgba,        // the library's RGBA interface: R, G, B, A or Y, with RY, BY at 2 x 2
    fullChroma,  // Y, RY, BY all at full resolution, which that interface refuses
};

struct LayoutFacts {
    ColourRoute route = ColourRoute::rgba;
    int parts = 1;
};

// Rejects what the core parser rejects, deep images, and any file whose
// declared pixel data cannot be in it: a chunk table or chunk beyond the
// end, uncompressed chunks cut short, and chunks that claim to decode to
// more than their compression can produce. No valid file fails these.
// A colour channel sampled in a way that no route reads is unsupported.
CheckResult checkExrLayout(ByteSource& source, const char* name, LayoutFacts& facts, Reason& reason);
