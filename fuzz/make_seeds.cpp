// Writes the fuzzers' seed corpus: small valid files of every layout the
// library reads, so that fuzzing starts from each code path; with --named,
// the append fuzzer's own seeds instead: single parts of each layout with
// a name, as an append requires of the file it goes after.
//
// Usage: make_seeds [--named] FOLDER
#include <ImfBoxAttribute.h>
#include <ImfChannelList.h>
#include <ImfDoubleAttribute.h>
#include <ImfFloatVectorAttribute.h>
#include <ImfMatrixAttribute.h>
#include <ImfStandardAttributes.h>
#include <ImfStringAttribute.h>
#include <ImfStringVectorAttribute.h>
#include <ImfVecAttribute.h>
#include <ImfDeepFrameBuffer.h>
#include <ImfDeepScanLineOutputFile.h>
#include <ImfDeepScanLineOutputPart.h>
#include <ImfDeepTiledOutputPart.h>
#include <ImfFrameBuffer.h>
#include <ImfHeader.h>
#include <ImfMultiPartOutputFile.h>
#include <ImfOutputFile.h>
#include <ImfOutputPart.h>
#include <ImfPreviewImage.h>
#include <ImfPartType.h>
#include <ImfRgbaFile.h>
#include <ImfTiledRgbaFile.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Set once by main before the first seed is written; path() reads it for each file.
std::string folder;

// Pixel (x, y) is at y * width + x. Red is negative in places, and blue grows with x * y: the
// largest image here, 9 x 6, reaches 8 * 5 * 100 = 4000, well within a half's range.
std::vector<Imf::Rgba> pattern(int width, int height)
{
    std::vector<Imf::Rgba> pixels(size_t(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels[y * width + x] = Imf::Rgba(half(std::sin(x * 0.7f) * 4), half(y * 0.25f), half(x * y * 100.0f),
                                              half(0.5f));
    return pixels;
}

std::string path(const std::string& name) { return folder + "/" + name + ".exr"; }

// partName: the part's name attribute, or none.
void scanline(const std::string& name, Imf::Compression compression, Imf::RgbaChannels channels,
              const Imath::Box2i& window = Imath::Box2i(Imath::V2i(0, 0), Imath::V2i(6, 4)),
              const char* partName = nullptr)
{
    // Both corners belong to the window, hence the + 1: (0, 0) to (6, 4) is 7 x 5 pixels.
    const int width = window.max.x - window.min.x + 1, height = window.max.y - window.min.y + 1;
    std::vector<Imf::Rgba> pixels = pattern(width, height);
    Imf::Header header(window, window, 1, Imath::V2f(0, 0), 1, Imf::INCREASING_Y, compression);
    if (partName) header.setName(partName);
    Imf::RgbaOutputFile file(path(name).c_str(), header, channels, 0);
    // The library looks for pixel (x, y) at base + x + y * width, in window coordinates, so the
    // base is moved back by the window's corner. For the corner (-3, 7) and width 6 the base is
    // data() + 3 - 42; adding -3 + 7 * 6 gives data() again, the first pixel.
    file.setFrameBuffer(pixels.data() - window.min.x - window.min.y * width, 1, width);
    file.writePixels(height);
}

void tiled(const std::string& name, Imf::LevelMode mode, Imf::Compression compression, const char* partName = nullptr)
{
    // The size does not divide into 4 x 4 tiles: the full level has 3 x 2 of them, the last column
    // 1 pixel wide and the last row 2 high, so partial tiles are written too.
    const int width = 9, height = 6;
    std::vector<Imf::Rgba> pixels = pattern(width, height);
    Imf::Header header(width, height);
    header.compression() = compression;
    if (partName) header.setName(partName);
    Imf::TiledRgbaOutputFile file(path(name).c_str(), header, Imf::WRITE_RGBA, 4, 4, mode, Imf::ROUND_DOWN, 0);
    // One buffer serves every level with the same row stride, so a smaller level holds the top
    // left corner of the pattern, not a reduced image.
    file.setFrameBuffer(pixels.data(), 1, width);
    // Rounding down, the ripmap has 4 widths (9, 4, 2, 1) and 3 heights (6, 3, 1), written in all
    // 12 pairs. A mipmap has levels only where lx equals ly; with one level both loops run once.
    for (int ly = 0; ly < file.numYLevels(); ++ly)
        for (int lx = 0; lx < file.numXLevels(); ++lx)
            if (mode == Imf::RIPMAP_LEVELS || lx == ly)
                file.writeTiles(0, file.numXTiles(lx) - 1, 0, file.numYTiles(ly) - 1, lx, ly);
}

// A float Z channel beside half R, G, B, and a uint mask.
void mixedTypes()
{
    const int width = 5, height = 3;
    Imf::Header header(width, height);
    header.compression() = Imf::ZIP_COMPRESSION;
    std::vector<half> colour(size_t(width) * height, half(0.75f));
    std::vector<float> depth(size_t(width) * height, 3.5f);
    std::vector<unsigned> mask(size_t(width) * height, 7u);
    Imf::FrameBuffer frame;
    // The three colour channels share one array, since writing leaves it unchanged. A slice's type
    // must match its channel in the header, or setFrameBuffer throws; this holds for Z and mask
    // below too.
    for (const char* c : {"R", "G", "B"}) {
        header.channels().insert(c, Imf::Channel(Imf::HALF));
        frame.insert(c, Imf::Slice(Imf::HALF, (char*)colour.data(), sizeof(half), sizeof(half) * width));
    }
    header.channels().insert("Z", Imf::Channel(Imf::FLOAT));
    frame.insert("Z", Imf::Slice(Imf::FLOAT, (char*)depth.data(), sizeof(float), sizeof(float) * width));
    header.channels().insert("mask", Imf::Channel(Imf::UINT));
    frame.insert("mask", Imf::Slice(Imf::UINT, (char*)mask.data(), sizeof(unsigned), sizeof(unsigned) * width));
    Imf::OutputFile file(path("mixed_types").c_str(), header, 0);
    file.setFrameBuffer(frame);
    file.writePixels(height);
}

void multipart()
{
    const int width = 4, height = 4;
    std::vector<half> samples(size_t(width) * height, half(2.0f));
    std::vector<Imf::Header> headers(2, Imf::Header(width, height));
    for (int p = 0; p < 2; ++p) {
        // A multi-part file needs a name and a type in each header, and no two names may be equal;
        // the file's constructor refuses the headers otherwise.
        headers[p].setName(p ? "second" : "first");
        headers[p].setType(Imf::SCANLINEIMAGE);
        for (const char* c : {"R", "G", "B"}) headers[p].channels().insert(c, Imf::Channel(Imf::HALF));
    }
    Imf::MultiPartOutputFile file(path("multipart").c_str(), headers.data(), 2);
    for (int p = 0; p < 2; ++p) {
        Imf::OutputPart part(file, p);
        Imf::FrameBuffer frame;
        for (const char* c : {"R", "G", "B"})
            frame.insert(c, Imf::Slice(Imf::HALF, (char*)samples.data(), sizeof(half), sizeof(half) * width));
        part.setFrameBuffer(frame);
        part.writePixels(height);
    }
}

// Deep pixels of two samples each, with the Z and A by which the library
// composites them, for a deep header of 3 x 2 pixels.
struct DeepSamples {
    static constexpr int width = 3, height = 2, pixels = width * height;
    unsigned counts[pixels];
    half alpha[2 * pixels], red[2 * pixels];
    float depth[2 * pixels];
    // One pointer per pixel, to the first of its samples in the arrays above. These and the slices
    // in frame hold addresses inside this object, so it must stay in place, uncopied, until the
    // pixels are written.
    half* alphaAt[pixels];
    half* redAt[pixels];
    float* depthAt[pixels];
    Imf::DeepFrameBuffer frame;

    DeepSamples()
    {
        // Pixel p owns entries 2 * p and 2 * p + 1 of each sample array: pixel 3 has entries 6 and
        // 7, with red 3 and 4 at depths 1 and 2. The nearer sample comes first, and its alpha of
        // 0.5 lets the one behind show through.
        for (int p = 0; p < pixels; ++p) {
            counts[p] = 2;
            for (int s = 0; s < 2; ++s) {
                alpha[2 * p + s] = half(0.5f);
                red[2 * p + s] = half(float(p + s));
                depth[2 * p + s] = float(1 + s);
            }
            alphaAt[p] = alpha + 2 * p;
            redAt[p] = red + 2 * p;
            depthAt[p] = depth + 2 * p;
        }
        frame.insertSampleCountSlice(Imf::Slice(Imf::UINT, (char*)counts, sizeof(unsigned), sizeof(unsigned) * width));
        // The first two strides step through the pointers, from pixel to pixel and from row to
        // row; the last one steps between the samples of one pixel.
        frame.insert("A", Imf::DeepSlice(Imf::HALF, (char*)alphaAt, sizeof(half*), sizeof(half*) * width, sizeof(half)));
        frame.insert("R", Imf::DeepSlice(Imf::HALF, (char*)redAt, sizeof(half*), sizeof(half*) * width, sizeof(half)));
        frame.insert("Z", Imf::DeepSlice(Imf::FLOAT, (char*)depthAt, sizeof(float*), sizeof(float*) * width,
                                         sizeof(float)));
    }
};

// Serves both deep layouts. The channel names and types go with the slices of DeepSamples, so
// change them together. For tiles the caller must still set the tile description.
Imf::Header deepHeader(const std::string& type)
{
    Imf::Header header(DeepSamples::width, DeepSamples::height);
    header.setType(type);
    // A new header is set to ZIP, which the library does not accept for deep data.
    header.compression() = Imf::ZIPS_COMPRESSION;
    header.channels().insert("A", Imf::Channel(Imf::HALF));
    header.channels().insert("R", Imf::Channel(Imf::HALF));
    header.channels().insert("Z", Imf::Channel(Imf::FLOAT));
    return header;
}

void deep(const std::string& name = "deep", const char* partName = nullptr)
{
    DeepSamples samples;
    Imf::Header header = deepHeader(Imf::DEEPSCANLINE);
    if (partName) header.setName(partName);
    Imf::DeepScanLineOutputFile file(path(name).c_str(), header, 0);
    file.setFrameBuffer(samples.frame);
    file.writePixels(DeepSamples::height);
}

// An attribute of every type the library writes, for halfinfo's path.
void attributes()
{
    Imf::Header header(3, 2);
    header.channels().insert("Y", Imf::Channel(Imf::HALF));
    header.insert("text", Imf::StringAttribute("some text"));
    header.insert("texts", Imf::StringVectorAttribute({"a", "bb"}));
    header.insert("number", Imf::DoubleAttribute(0.25));
    header.insert("floats", Imf::FloatVectorAttribute({1.0f, 2.0f}));
    header.insert("box", Imf::Box2fAttribute(Imath::Box2f(Imath::V2f(0, 1), Imath::V2f(2, 3))));
    header.insert("matrix", Imf::M44dAttribute(Imath::M44d()));
    header.insert("small", Imf::M33fAttribute(Imath::M33f()));
    header.insert("point", Imf::V3iAttribute(Imath::V3i(1, 2, 3)));
    Imf::addChromaticities(header, Imf::Chromaticities());
    Imf::addFramesPerSecond(header, Imf::Rational(24, 1));
    // TimeCode and KeyCode throw when a field is out of its range, so these numbers cannot be
    // changed freely.
    Imf::addTimeCode(header, Imf::TimeCode(1, 2, 3, 4));
    Imf::addKeyCode(header, Imf::KeyCode(1, 2, 3, 4, 5, 4, 64));
    Imf::addEnvmap(header, Imf::ENVMAP_CUBE);
    header.setPreviewImage(Imf::PreviewImage(2, 2));
    std::vector<half> luminance(6, half(0.5f));
    Imf::FrameBuffer frame;
    frame.insert("Y", Imf::Slice(Imf::HALF, (char*)luminance.data(), sizeof(half), 3 * sizeof(half)));
    Imf::OutputFile file(path("attributes").c_str(), header, 0);
    file.setFrameBuffer(frame);
    file.writePixels(2);
}

// A flat part, a deep scan-line part and a deep tiled one.
void multipartDeep()
{
    std::vector<Imf::Header> headers(1, Imf::Header(DeepSamples::width, DeepSamples::height));
    headers[0].setType(Imf::SCANLINEIMAGE);
    for (const char* c : {"R", "G", "B"}) headers[0].channels().insert(c, Imf::Channel(Imf::HALF));
    headers.push_back(deepHeader(Imf::DEEPSCANLINE));
    headers.push_back(deepHeader(Imf::DEEPTILE));
    // 3 x 2 pixels give two tiles, the second one column wide.
    headers[2].setTileDescription(Imf::TileDescription(2, 2, Imf::ONE_LEVEL));
    const char* names[] = {"flat", "deep", "deep_tiles"};
    for (int p = 0; p < 3; ++p) headers[p].setName(names[p]);
    // The constructor takes the headers as they are now, so types, names and the tile description
    // must be set before it.
    Imf::MultiPartOutputFile file(path("multipart_deep").c_str(), headers.data(), 3);
    std::vector<half> flat(DeepSamples::pixels, half(0.75f));
    Imf::OutputPart first(file, 0);
    Imf::FrameBuffer frame;
    for (const char* c : {"R", "G", "B"})
        frame.insert(c, Imf::Slice(Imf::HALF, (char*)flat.data(), sizeof(half), sizeof(half) * DeepSamples::width));
    first.setFrameBuffer(frame);
    first.writePixels(DeepSamples::height);
    // Both deep parts have the same size and channels, so one object feeds them; it must live
    // until the tiles are written.
    DeepSamples samples;
    Imf::DeepScanLineOutputPart second(file, 1);
    second.setFrameBuffer(samples.frame);
    second.writePixels(DeepSamples::height);
    Imf::DeepTiledOutputPart third(file, 2);
    third.setFrameBuffer(samples.frame);
    third.writeTiles(0, third.numXTiles() - 1, 0, third.numYTiles() - 1);
}

}  // namespace

int main(int argc, char** argv)
{
    // The option counts only with exactly one argument after it; two arguments that start with
    // another word get the usage line and status 2.
    const bool named = argc == 3 && std::string(argv[1]) == "--named";
    if (argc != 2 && !named) {
        std::fprintf(stderr, "usage: make_seeds [--named] FOLDER\n");
        return 2;
    }
    // The folder is the last argument in either form. Nothing here creates it, so it must exist.
    folder = argv[argc - 1];
    // This set returns early, so that the folder gets none of the files below, whose single parts
    // have no name.
    if (named) {
        scanline("named_window", Imf::ZIP_COMPRESSION, Imf::WRITE_RGBA, Imath::Box2i(Imath::V2i(-3, 7), Imath::V2i(2, 9)),
                 "window");
        // Chroma is stored for every second pixel in x and y, so the library needs a window with
        // an even corner and size: 8 x 6 here, where the default 7 x 5 would be refused.
        scanline("named_luminance_chroma", Imf::PIZ_COMPRESSION, Imf::WRITE_YC,
                 Imath::Box2i(Imath::V2i(0, 0), Imath::V2i(7, 5)), "chroma");
        tiled("named_one_level", Imf::ONE_LEVEL, Imf::ZIP_COMPRESSION, "tiles");
        tiled("named_mipmap", Imf::MIPMAP_LEVELS, Imf::PIZ_COMPRESSION, "mip");
        tiled("named_ripmap", Imf::RIPMAP_LEVELS, Imf::NO_COMPRESSION, "rip");
        deep("named_deep", "deep");
        return 0;
    }
    // Each name becomes part of a file name, as in rgb_zip.exr, so it must be unique or a later
    // file replaces an earlier one. The pixels are the same for each entry; the compression alone
    // differs.
    const struct {
        const char* name;
        Imf::Compression compression;
    } codecs[] = {{"none", Imf::NO_COMPRESSION},     {"rle", Imf::RLE_COMPRESSION},     {"zips", Imf::ZIPS_COMPRESSION},
                  {"zip", Imf::ZIP_COMPRESSION},     {"piz", Imf::PIZ_COMPRESSION},     {"pxr24", Imf::PXR24_COMPRESSION},
                  {"b44", Imf::B44_COMPRESSION},     {"b44a", Imf::B44A_COMPRESSION},   {"dwaa", Imf::DWAA_COMPRESSION},
                  {"dwab", Imf::DWAB_COMPRESSION}};
    for (const auto& codec : codecs) scanline(std::string("rgb_") + codec.name, codec.compression, Imf::WRITE_RGB);
    scanline("rgba_window", Imf::ZIP_COMPRESSION, Imf::WRITE_RGBA, Imath::Box2i(Imath::V2i(-3, 7), Imath::V2i(2, 9)));
    scanline("luminance", Imf::PIZ_COMPRESSION, Imf::WRITE_Y);
    scanline("luminance_chroma", Imf::PIZ_COMPRESSION, Imf::WRITE_YC, Imath::Box2i(Imath::V2i(0, 0), Imath::V2i(7, 5)));
    scanline("luminance_alpha", Imf::RLE_COMPRESSION, Imf::WRITE_YA);
    tiled("tiled_one_level", Imf::ONE_LEVEL, Imf::ZIP_COMPRESSION);
    tiled("tiled_mipmap", Imf::MIPMAP_LEVELS, Imf::PIZ_COMPRESSION);
    tiled("tiled_ripmap", Imf::RIPMAP_LEVELS, Imf::NO_COMPRESSION);
    mixedTypes();
    multipart();
    deep();
    multipartDeep();
    attributes();
    return 0;
}
