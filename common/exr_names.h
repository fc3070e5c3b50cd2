// OpenEXR's names, kept once: halfinfo shows them, halfsave takes them and
// writes them. Each list is indexed by the value that OpenEXR stores
// (Imf::Compression and exr_compression_t, Imf::LineOrder, ...).
#pragma once

#include <cstddef>

namespace exrNames {

// Every compression OpenEXR defines, and the first release that reads each
// ("3.1", the oldest release that halfexr builds with, for the older ones).
// The linked library reads the first compressionsRead() of them.
inline constexpr const char* compressions[] = {"none",  "rle", "zips", "zip",  "piz",  "pxr24",
                                               "b44",   "b44a", "dwaa", "dwab", "htj2k256", "htj2k32"};
inline constexpr const char* compressionReleases[] = {"3.1", "3.1", "3.1", "3.1", "3.1", "3.1",
                                                      "3.1", "3.1", "3.1", "3.1", "3.4", "3.4"};
static_assert(sizeof compressions == sizeof compressionReleases, "a release for each compression");
inline constexpr const char* lineOrders[] = {"increasingY", "decreasingY", "randomY"};
inline constexpr const char* levelModes[] = {"one", "mipmap", "ripmap"};
inline constexpr const char* roundingModes[] = {"down", "up"};
inline constexpr const char* envmaps[] = {"latlong", "cube"};
inline constexpr const char* deepStates[] = {"messy", "sorted", "nonOverlapping", "tidy"};
inline constexpr const char* partTypes[] = {"scanlineimage", "tiledimage", "deepscanline", "deeptile"};
inline constexpr const char* pixelTypes[] = {"uint", "half", "float"};

// The fields of the records that stand for a key code and a time code, in
// the order of OpenEXR's own accessors, with the range of values that the
// library's setters take (they throw beyond it, and its reader refuses a
// file that holds such a key code).
struct CodeField {
    const char* name;
    double low, high;
};

inline constexpr CodeField keyCodeFields[] = {
    {"FilmMfcCode", 0, 99}, {"FilmType", 0, 99},      {"Prefix", 0, 999999},     {"Count", 0, 9999},
    {"PerfOffset", 0, 119}, {"PerfsPerFrame", 1, 15}, {"PerfsPerCount", 20, 120},
};
inline constexpr CodeField timeCodeFields[] = {
    {"Hours", 0, 23},    {"Minutes", 0, 59},   {"Seconds", 0, 59},    {"Frame", 0, 29},
    {"DropFrame", 0, 1}, {"ColorFrame", 0, 1}, {"FieldPhase", 0, 1},  {"Bgf0", 0, 1},
    {"Bgf1", 0, 1},      {"Bgf2", 0, 1},       {"UserData", 0, 4294967295.0},
};
inline constexpr const char* chromaticityFields[] = {"Red", "Green", "Blue", "White"};

template <typename T, size_t N>
constexpr int count(const T (&)[N])
{
    return int(N);
}

// names[value], or otherwise for a value beyond the list: the core parser
// passes on a file's values, which need not be any of the enumeration's.
template <size_t N>
const char* nameOf(const char* const (&names)[N], unsigned value, const char* otherwise = "unknown")
{
    return value < N ? names[value] : otherwise;
}

// The count of compressions, from the first, that the linked library reads
// and writes.
int compressionsRead();

// Why the linked library can neither read nor write the compression of
// that stored value (at least compressionsRead()), as a phrase: its name
// with the release that first reads it and the one this build uses, or,
// for a value that no release known here defines, its number. Into out,
// of cap bytes.
void unreadCompression(unsigned value, char* out, size_t cap);

// The standard attributes that OpenEXR defines, by the type they take.
enum class Kind { text, number, pair, chromaticities, rational, textList, matrix44, box, envmap, deepState, keyCode,
                  timeCode, preview };

struct Standard {
    const char* name;
    Kind kind;
};

inline constexpr Standard standards[] = {
    {"owner", Kind::text}, {"comments", Kind::text}, {"capDate", Kind::text}, {"renderingTransform", Kind::text},
    {"lookModTransform", Kind::text}, {"wrapmodes", Kind::text}, {"whiteLuminance", Kind::number},
    {"xDensity", Kind::number}, {"utcOffset", Kind::number}, {"longitude", Kind::number},
    {"latitude", Kind::number}, {"altitude", Kind::number}, {"focus", Kind::number}, {"expTime", Kind::number},
    {"aperture", Kind::number}, {"isoSpeed", Kind::number}, {"dwaCompressionLevel", Kind::number},
    {"adoptedNeutral", Kind::pair}, {"chromaticities", Kind::chromaticities},
    {"framesPerSecond", Kind::rational}, {"multiView", Kind::textList}, {"worldToCamera", Kind::matrix44},
    {"worldToNDC", Kind::matrix44}, {"originalDataWindow", Kind::box}, {"envmap", Kind::envmap},
    {"deepImageState", Kind::deepState}, {"keyCode", Kind::keyCode}, {"timeCode", Kind::timeCode},
    {"preview", Kind::preview},
};

// The attributes that the file's layout owns: halfinfo shows those with a
// field of their own there rather than among the other attributes, and
// halfsave refuses them as attributes, saying what sets each; those that
// the library writes from the layout (no setBy) halfinfo lists among the
// attributes, and halfsave takes them back and leaves them to the library.
struct OwnedAttribute {
    const char* name;
    bool infoField;     // a field of halfinfo's own
    const char* setBy;  // for halfsave's message; null: skipped
};

inline constexpr OwnedAttribute ownedAttributes[] = {
    {"channels", true, "use the 'Channels' option"},
    {"compression", true, "use the 'Compression' option"},
    {"dataWindow", true, "use the 'DataWindow' option"},
    {"displayWindow", true, "use the 'DisplayWindow' option"},
    {"lineOrder", true, "use the 'LineOrder' option"},
    {"pixelAspectRatio", true, "use the 'PixelAspectRatio' option"},
    {"screenWindowCenter", true, "use the 'ScreenWindowCenter' option"},
    {"screenWindowWidth", true, "use the 'ScreenWindowWidth' option"},
    {"tiles", true, "use the 'Tiles' option"},
    {"name", true, "use the 'PartName' option"},
    {"type", true, "'Tiles' sets it"},
    {"chunkCount", false, nullptr},
    {"version", false, nullptr},
};

// The entry of a standard attribute or of one that the layout owns, or null.
const Standard* standardNamed(const char* name);

// The type that a standard attribute of the kind is stored as.
const char* storedType(Kind kind);
const OwnedAttribute* ownedAttributeNamed(const char* name);

}  // namespace exrNames
