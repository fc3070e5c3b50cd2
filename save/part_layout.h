// One part as halfsave writes it beyond the two-argument call: any
// channels at their own pixel types and sampling, the windows and the view
// of the header, scan lines or tiles with their levels, the part's name,
// and whether it goes after the parts of an existing file.
#pragma once

#include <ImathBox.h>
#include <ImathVec.h>
#include <ImfLineOrder.h>
#include <ImfPixelType.h>
#include <ImfTileDescription.h>

#include <cstdint>
#include <string>
#include <vector>

struct SaveChannel {
    std::string name;  // UTF-8, as the file holds it
    Imf::PixelType type = Imf::HALF;
    int xSampling = 1, ySampling = 1;
    bool pLinear = false;
};

// A plane of the host's: height x width samples in column-major order,
// double or single. It belongs to the host.
struct SavePlane {
    const void* samples = nullptr;
    bool isDouble = true;
    bool isUint32 = false;  // a deep part's uint32 samples, neither double nor single
};

// One level of the image, a plane for each channel of the layout, in its
// order (several channels may name the same plane: gray as R = G = B).
// lx, ly are the level's numbers, 0 for the full resolution.
// A deep part's one level: counts holds the samples of each pixel,
// height x width in column-major order, and each plane is a column of
// total samples, pixel after pixel in that order.
struct SaveLevel {
    int32_t height = 0, width = 0;
    std::vector<SavePlane> planes;
    int lx = 0, ly = 0;
    const uint32_t* counts = nullptr;
    uint64_t total = 0;
};

struct PartLayout {
    std::vector<SaveChannel> channels;
    bool hasDataWindow = false, hasDisplayWindow = false;
    Imath::Box2i dataWindow, displayWindow;  // the data window's size is the first level's
    Imf::LineOrder lineOrder = Imf::INCREASING_Y;
    bool hasPixelAspectRatio = false;  // else 1, or the file's when appending
    float pixelAspectRatio = 1;
    Imath::V2f screenWindowCenter{0.0f, 0.0f};
    float screenWindowWidth = 1;
    bool tiled = false;
    Imf::TileDescription tiles;
    int levelsX = -1, levelsY = -1;  // the level counts the caller stated, or -1
    bool hasCompressionLevel = false;
    double compressionLevel = 0;  // zlib's 1 to 9, or DWA's level
    std::string partName;         // empty: no name attribute
    bool append = false;          // after the parts of the file that is there
    bool deep = false;            // deep samples, of the level's counts
    // The header's type attribute. A file of one part of scan lines may go
    // without it, as OpenEXR's single-part writers leave it out; the
    // two-argument file never had it. Tiled and appended parts always have
    // it.
    bool typeAttribute = true;
};

// The level counts in x and y that the format gives a tiled part of this
// size, and the size of level l along an axis of the full extent.
int levelCount(const Imf::TileDescription& tiles, int64_t width, int64_t height, bool inX);
int64_t levelExtent(const Imf::TileDescription& tiles, int64_t extent, int level);

// The level as messages name it in the host's img: img for a single
// level, img{k} for a mip map's, img{ky, kx} for a rip map's, counted from
// 1.
struct LevelName {
    char text[48];

    LevelName(const PartLayout& layout, const SaveLevel& level);
};
