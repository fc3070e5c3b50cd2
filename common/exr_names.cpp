/*
 * Looks up entries of the header's constant tables by attribute name or stored value, and sets the
 * compression list against what the linked library supports. Both name lookups share one linear
 * search and return pointers into those tables, so callers free nothing.
 */
#include "exr_names.h"

#include <ImfCompression.h>
#include <OpenEXRConfig.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace exrNames {

namespace {

// The match is exact and case-sensitive, and name must not be null, since strcmp reads it.
template <typename Entry, size_t N>
const Entry* named(const Entry (&entries)[N], const char* name)
{
    for (const Entry& entry : entries)
        if (std::strcmp(entry.name, name) == 0) return &entry;
    return nullptr;
}

}  // namespace

// The smaller count keeps every value below it a valid index: a library with 10 methods gives 10,
// one with 14 still gives 12.
int compressionsRead() { return std::min(int(Imf::NUM_COMPRESSION_METHODS), count(compressions)); }

void unreadCompression(unsigned value, char* out, size_t cap)
{
    // Value 10 gives htj2k256 and 3.4; 12 is past the list and is reported by number.
    if (value < unsigned(count(compressions)))
        std::snprintf(out, cap, "%s compression, which OpenEXR reads from %s on; this build of halfexr uses OpenEXR %s",
                      compressions[value], compressionReleases[value], OPENEXR_VERSION_STRING);
    else
        std::snprintf(out, cap, "compression %u, which no OpenEXR release up to %s defines (this build uses OpenEXR %s)",
                      value, compressionReleases[count(compressionReleases) - 1], OPENEXR_VERSION_STRING);
}

const Standard* standardNamed(const char* name) { return named(standards, name); }

const char* storedType(Kind kind)
{
    switch (kind) {
    case Kind::text: return "string";
    case Kind::number: return "float";
    case Kind::pair: return "v2f";
    case Kind::chromaticities: return "chromaticities";
    case Kind::rational: return "rational";
    case Kind::textList: return "stringvector";
    case Kind::matrix44: return "m44f";
    case Kind::box: return "box2i";
    case Kind::envmap: return "envmap";
    case Kind::deepState: return "deepImageState";
    case Kind::keyCode: return "keycode";
    case Kind::timeCode: return "timecode";
    case Kind::preview: return "preview";
    }
    // Reached only by a value outside the enumeration.
    return "";
}
const OwnedAttribute* ownedAttributeNamed(const char* name) { return named(ownedAttributes, name); }

}  // namespace exrNames
