// OpenEXR's names, kept once: halfinfo shows them, halfsave takes them and
// writes them. Each list is indexed by the value that OpenEXR stores
// (Imf::Compression and exr_compression_t, Imf::LineOrder, ...).
#pragma once

#include <cstddef>

namespace exrNames {

inline constexpr const char* compressions[] = {"none", "rle",  "zips", "zip",  "piz",
                                               "pxr24", "b44", "b44a", "dwaa", "dwab"};
inline constexpr const char* lineOrders[] = {"increasingY", "decreasingY", "randomY"};
inline constexpr const char* levelModes[] = {"one", "mipmap", "ripmap"};
inline constexpr const char* roundingModes[] = {"down", "up"};
inline constexpr const char* envmaps[] = {"latlong", "cube"};
inline constexpr const char* deepStates[] = {"messy", "sorted", "nonOverlapping", "tidy"};
inline constexpr const char* partTypes[] = {"scanlineimage", "tiledimage", "deepscanline", "deeptile"};
inline constexpr const char* pixelTypes[] = {"uint", "half", "float"};

// The fields of the records that stand for a key code, a time code and
// chromaticities, in the order of OpenEXR's own accessors.
inline constexpr const char* keyCodeFields[] = {"FilmMfcCode", "FilmType",      "Prefix",       "Count",
                                                "PerfOffset",  "PerfsPerFrame", "PerfsPerCount"};
inline constexpr const char* timeCodeFields[] = {"Hours",      "Minutes",    "Seconds", "Frame",
                                                 "DropFrame",  "ColorFrame", "FieldPhase", "Bgf0",
                                                 "Bgf1",       "Bgf2",       "UserData"};
inline constexpr const char* chromaticityFields[] = {"Red", "Green", "Blue", "White"};

template <size_t N>
constexpr int count(const char* const (&)[N])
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

// The standard attributes that OpenEXR defines, by the type they take.
enum class Kind { text, number, pair, chromaticities, rational, textList, matrix44, box, envmap, deepState, keyCode,
                  timeCode };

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
};

// The attributes that the file's layout owns: halfinfo shows those with a
// field of their own there rather than among the other attributes, and
// halfsave refuses all of them as attributes, saying what sets each.
struct Layout {
    const char* name;
    bool infoField;     // a field of halfinfo's own
    const char* setBy;  // for halfsave's message
};

inline constexpr Layout layout[] = {
    {"channels", true, "img and the 'Alpha' option set it"},
    {"compression", true, "use the 'Compression' option"},
    {"dataWindow", true, "img's size sets it"},
    {"displayWindow", true, "img's size sets it"},
    {"lineOrder", true, "halfsave writes increasing Y"},
    {"pixelAspectRatio", true, "halfsave writes 1"},
    {"screenWindowCenter", true, "halfsave writes (0, 0)"},
    {"screenWindowWidth", true, "halfsave writes 1"},
    {"tiles", true, "halfsave writes scan lines"},
    {"name", true, "halfsave writes a single-part file"},
    {"type", true, "halfsave writes a single-part scan-line file"},
    {"chunkCount", false, "the library sets it"},
    {"version", false, "the library sets it"},
};

// The entry of a standard or layout attribute, or null.
const Standard* standardNamed(const char* name);
const Layout* layoutNamed(const char* name);

}  // namespace exrNames
