// Cheap checks of a file's header and chunk layout with OpenEXR's core
// parser, before the RGBA interface sizes anything by the header.
#pragma once

#include "byte_source.h"
#include "reason.h"

enum class CheckResult { ok, damaged, unsupported, readFailed };

// Rejects what the core parser rejects, deep images, and any file whose
// declared pixel data cannot be in it: a chunk table or chunk beyond the
// end, uncompressed chunks cut short, and chunks that claim to decode to
// more than their compression can produce. No valid file fails these.
CheckResult checkExrLayout(ByteSource& source, const char* name, Reason& reason);
