// Writes, with OpenEXR's own writers, the kinds of file that renderers and
// compositors make: a multi-part file of scan-line, tiled, luminance-chroma,
// deep scan-line and deep tiled parts; a multi-view file; a single-part deep
// file; a deep file whose samples are not stored in depth order; a file
// with an attribute of every type the linked OpenEXR defines and one of a
// type it does not; colour of float and uint samples in a part of each
// colour route; every half bit pattern. Usage: make_render_files FOLDER
#include "release_gates.h"

#include <ImfBoxAttribute.h>
#if HALFEXR_OPENEXR_HAS_BYTES
#include <ImfBytesAttribute.h>
#endif
#include <ImfChannelList.h>
#include <ImfChannelListAttribute.h>
#include <ImfChromaticitiesAttribute.h>
#include <ImfCompressionAttribute.h>
#include <ImfDeepImageStateAttribute.h>
#include <ImfDoubleAttribute.h>
#include <ImfEnvmapAttribute.h>
#include <ImfFloatVectorAttribute.h>
#include <ImfKeyCodeAttribute.h>
#include <ImfLineOrderAttribute.h>
#include <ImfMatrixAttribute.h>
#include <ImfOpaqueAttribute.h>
#include <ImfRationalAttribute.h>
#include <ImfStdIO.h>
#include <ImfStringVectorAttribute.h>
#include <ImfTileDescriptionAttribute.h>
#include <ImfTimeCodeAttribute.h>
#include <ImfVecAttribute.h>
#include <ImfDeepFrameBuffer.h>
#include <ImfDeepScanLineOutputFile.h>
#include <ImfDeepScanLineOutputPart.h>
#include <ImfDeepTiledOutputPart.h>
#include <ImfFrameBuffer.h>
#include <ImfHeader.h>
#include <ImfMultiPartOutputFile.h>
#include <ImfIntAttribute.h>
#include <ImfMultiView.h>
#include <ImfFloatAttribute.h>
#include <ImfPreviewImage.h>
#include <ImfStringAttribute.h>
#include <ImfOutputFile.h>
#include <ImfOutputPart.h>
#include <ImfPartType.h>
#include <ImfStandardAttributes.h>
#include <ImfTiledOutputPart.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::string folder;

std::string path(const char* name) { return folder + "/" + name; }

// A sample of channel c at (x, y): negative, fractional and above 1.
float value(int c, int x, int y) { return float((x * 7 + y * 13 + c * 5) % 23) / 4.0f - 1.5f; }

// Flat channels, each in its own float buffer, sampled as the header says.
class FlatPixels {
public:
    explicit FlatPixels(const Imf::Header& header) : window_(header.dataWindow())
    {
        const int width = window_.max.x - window_.min.x + 1, height = window_.max.y - window_.min.y + 1;
        int c = 0;
        for (Imf::ChannelList::ConstIterator i = header.channels().begin(); i != header.channels().end(); ++i, ++c) {
            const int xs = i.channel().xSampling, ys = i.channel().ySampling;
            const int w = width / xs, h = height / ys;
            // The writers take each channel in the file's own type.
            const bool isHalf = i.channel().type == Imf::HALF;
            const size_t size = isHalf ? sizeof(half) : sizeof(float);
            planes_.emplace_back(size_t(w) * h * size);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const float v = std::string(i.name()) == "Z" ? 1e5f + float(x) : value(c, x * xs, y * ys);
                    const half hv(v);
                    std::memcpy(planes_.back().data() + (size_t(y) * w + x) * size,
                                isHalf ? static_cast<const void*>(&hv) : static_cast<const void*>(&v), size);
                }
            frame_.insert(i.name(), Imf::Slice::Make(i.channel().type, planes_.back().data(), window_, size,
                                                     size * w, xs, ys));
        }
    }
    const Imf::FrameBuffer& frame() const { return frame_; }

private:
    Imath::Box2i window_;
    std::vector<std::vector<char>> planes_;
    Imf::FrameBuffer frame_;
};

// Deep pixels of 0 to 3 samples each, front to back, with Z and A for the
// library's compositing and colour in every other channel.
class DeepPixels {
public:
    explicit DeepPixels(const Imf::Header& header) : window_(header.dataWindow())
    {
        const int width = window_.max.x - window_.min.x + 1, height = window_.max.y - window_.min.y + 1;
        const size_t pixels = size_t(width) * height;
        counts_.resize(pixels);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) counts_[size_t(y) * width + x] = unsigned((x + 2 * y) % 4);
        frame_.insertSampleCountSlice(Imf::Slice::Make(Imf::UINT, counts_.data(), window_, sizeof(unsigned),
                                                       sizeof(unsigned) * width));
        // Deep slices take the file's own sample type.
        int c = 0;
        for (Imf::ChannelList::ConstIterator i = header.channels().begin(); i != header.channels().end(); ++i, ++c) {
            const bool isHalf = i.channel().type == Imf::HALF;
            const size_t size = isHalf ? sizeof(half) : sizeof(float);
            samples_.emplace_back();
            pointers_.emplace_back(pixels);
            std::vector<char>& samples = samples_.back();
            samples.reserve(pixels * 3 * size);
            for (size_t p = 0; p < pixels; ++p)
                for (unsigned s = 0; s < counts_[p]; ++s) {
                    const std::string name = i.name();
                    const float x = float(p % size_t(width));
                    const float v = name == "Z"   ? 1.0f + float(s) + 0.01f * x
                                    : name == "A" ? 0.25f + 0.2f * float(s)
                                                  : std::fabs(value(c + int(s), int(p % 17), int(p % 5)));
                    const half h(v);
                    const char* bytes = isHalf ? reinterpret_cast<const char*>(&h) : reinterpret_cast<const char*>(&v);
                    samples.insert(samples.end(), bytes, bytes + size);
                }
            size_t at = 0;
            for (size_t p = 0; p < pixels; ++p) {
                pointers_.back()[p] = samples.data() + at;
                at += counts_[p] * size;
            }
            const size_t xStride = sizeof(char*), yStride = xStride * size_t(width);
            char* base = reinterpret_cast<char*>(pointers_.back().data()) -
                         (ptrdiff_t(window_.min.x) * ptrdiff_t(xStride) + ptrdiff_t(window_.min.y) * ptrdiff_t(yStride));
            frame_.insert(i.name(), Imf::DeepSlice(i.channel().type, base, xStride, yStride, size));
        }
    }
    const Imf::DeepFrameBuffer& frame() const { return frame_; }

private:
    Imath::Box2i window_;
    std::vector<unsigned> counts_;
    std::vector<std::vector<char>> samples_;
    std::vector<std::vector<char*>> pointers_;
    Imf::DeepFrameBuffer frame_;
};

Imf::Header part(const char* name, const std::string& type, Imath::Box2i window, Imf::Compression compression,
                 std::vector<std::pair<std::string, Imf::PixelType>> channels, int sampling = 1)
{
    Imf::Header header(Imath::Box2i(Imath::V2i(0, 0), Imath::V2i(49, 39)), window);
    header.setName(name);
    header.setType(type);
    header.compression() = compression;
    for (const auto& c : channels) {
        const std::string end = c.first.size() >= 2 ? c.first.substr(c.first.size() - 2) : c.first;
        const int s = end == "RY" || end == "BY" ? sampling : 1;
        header.channels().insert(c.first, Imf::Channel(c.second, s, s));
    }
    return header;
}

// Part k of a multi-part file, every line or every tile, from the
// pixels its header asks for.
template <typename Part, typename Pixels>
void writeScanLines(Imf::MultiPartOutputFile& file, const std::vector<Imf::Header>& headers, int k)
{
    Part out(file, k);
    Pixels pixels(headers[size_t(k)]);
    out.setFrameBuffer(pixels.frame());
    const Imath::Box2i& window = headers[size_t(k)].dataWindow();
    out.writePixels(window.max.y - window.min.y + 1);
}

template <typename Part, typename Pixels>
void writeTiles(Imf::MultiPartOutputFile& file, const std::vector<Imf::Header>& headers, int k)
{
    Part out(file, k);
    Pixels pixels(headers[size_t(k)]);
    out.setFrameBuffer(pixels.frame());
    out.writeTiles(0, out.numXTiles() - 1, 0, out.numYTiles() - 1);
}

using Box = Imath::Box2i;
using V2 = Imath::V2i;

void renderParts()
{
    const Imf::PixelType H = Imf::HALF, F = Imf::FLOAT;
    std::vector<Imf::Header> headers = {
        part("rgba_right", Imf::SCANLINEIMAGE, Box(V2(3, 5), V2(42, 34)), Imf::PIZ_COMPRESSION,
             {{"R", H}, {"G", H}, {"B", H}, {"A", H}}),
        part("depth_left", Imf::SCANLINEIMAGE, Box(V2(0, 0), V2(49, 39)), Imf::ZIP_COMPRESSION, {{"Z", F}}),
        part("rgba_left", Imf::TILEDIMAGE, Box(V2(-4, 2), V2(36, 30)), Imf::ZIP_COMPRESSION,
             {{"R", H}, {"G", H}, {"B", H}, {"diffuse.R", H}, {"diffuse.G", H}, {"diffuse.B", H},
              {"diffuse.A", H}, {"specular.Y", H}, {"mask.A", H}}),
        part("luma", Imf::SCANLINEIMAGE, Box(V2(0, 0), V2(31, 23)), Imf::RLE_COMPRESSION,
             {{"Y", H}, {"RY", H}, {"BY", H}, {"A", H}}, 2),
        part("deep", Imf::DEEPSCANLINE, Box(V2(1, 1), V2(20, 15)), Imf::ZIPS_COMPRESSION,
             {{"R", H}, {"G", H}, {"B", H}, {"A", H}, {"Z", F}}),
        part("deep_tiles", Imf::DEEPTILE, Box(V2(0, 0), V2(15, 15)), Imf::ZIPS_COMPRESSION,
             {{"R", H}, {"G", H}, {"B", H}, {"A", H}, {"Z", F}}),
    };
    headers[0].lineOrder() = Imf::DECREASING_Y;
    headers[2].setTileDescription(Imf::TileDescription(16, 8, Imf::ONE_LEVEL));
    headers[5].setTileDescription(Imf::TileDescription(8, 8, Imf::ONE_LEVEL));
    Imf::MultiPartOutputFile file(path("render_parts.exr").c_str(), headers.data(), int(headers.size()));
    writeScanLines<Imf::OutputPart, FlatPixels>(file, headers, 0);
    writeScanLines<Imf::OutputPart, FlatPixels>(file, headers, 1);
    writeTiles<Imf::TiledOutputPart, FlatPixels>(file, headers, 2);
    writeScanLines<Imf::OutputPart, FlatPixels>(file, headers, 3);
    writeScanLines<Imf::DeepScanLineOutputPart, DeepPixels>(file, headers, 4);
    writeTiles<Imf::DeepTiledOutputPart, DeepPixels>(file, headers, 5);
}

// Two views, the default one unprefixed: what stereo renderers write.
void views()
{
    Imf::Header header(12, 8);
    for (const char* c : {"R", "G", "B", "right.R", "right.G", "right.B", "right.A", "Z"})
        header.channels().insert(c, Imf::Channel(Imf::HALF));
    Imf::addMultiView(header, Imf::StringVector{"left", "right"});
    // Names that are no field names in the host, two that collide once
    // mended, one longer than a field name may be; and a preview.
    header.insert("com.vendor.take", Imf::StringAttribute("12"));
    header.insert("2d", Imf::IntAttribute(2));
    header.insert("a b", Imf::FloatAttribute(0.5f));
    header.insert("a_b", Imf::FloatAttribute(1.5f));
    header.insert(std::string(70, 'n'), Imf::IntAttribute(70));
    Imf::PreviewImage preview(2, 1);
    preview.pixel(0, 0) = Imf::PreviewRgba(10, 20, 30, 255);
    preview.pixel(1, 0) = Imf::PreviewRgba(40, 50, 60, 128);
    header.setPreviewImage(preview);
    FlatPixels pixels(header);
    Imf::OutputFile file(path("views.exr").c_str(), header, 0);
    file.setFrameBuffer(pixels.frame());
    file.writePixels(8);
}

// Samples that half rounding would lose: floats beyond the half range,
// float subnormals, uints above 2^24, and the specials of each type.
uint32_t specialBits(Imf::PixelType type, int k)
{
    static const float floats[] = {1e5f, -3.4e38f, 3.4e38f, NAN, INFINITY, -INFINITY, 1e-40f, 1.4e-45f,
                                   -0.0f, 0.1f, 65520.0f, 123456.789f};
    static const uint32_t uints[] = {16777217u, 4294967295u, 0u, 123456789u, 1u, 2147483648u};
    static const float halves[] = {65504.0f, 5.9604645e-8f, -0.0f, INFINITY, NAN, 0.333251953125f, -2.0f};
    uint32_t bits = 0;
    if (type == Imf::UINT) return uints[k % 6];
    if (type == Imf::HALF) return half(halves[k % 7]).bits();
    std::memcpy(&bits, &floats[k % 12], sizeof bits);
    return bits;
}

// Channels of each type in two parts, for reading by name.
void channels()
{
    const Imf::PixelType H = Imf::HALF, F = Imf::FLOAT, U = Imf::UINT;
    std::vector<Imf::Header> headers = {
        part("values", Imf::SCANLINEIMAGE, Box(V2(2, 3), V2(9, 8)), Imf::ZIP_COMPRESSION,
             {{"half", H}, {"float", F}, {"id", U}, {"depth", F}}),
        part("motion", Imf::SCANLINEIMAGE, Box(V2(0, 0), V2(5, 3)), Imf::PIZ_COMPRESSION,
             {{"forward.u", F}, {"forward.v", F}, {"mask", H}}),
    };
    Imf::MultiPartOutputFile file(path("channels.exr").c_str(), headers.data(), 2);
    for (int p = 0; p < 2; ++p) {
        const Imath::Box2i window = headers[p].dataWindow();
        const int width = window.max.x - window.min.x + 1, height = window.max.y - window.min.y + 1;
        std::vector<std::vector<uint32_t>> planes;
        Imf::FrameBuffer frame;
        int c = 0;
        for (Imf::ChannelList::ConstIterator i = headers[p].channels().begin(); i != headers[p].channels().end();
             ++i, ++c) {
            // Each channel's samples 4 bytes apart; half ones in the low two.
            planes.emplace_back(size_t(width) * height);
            for (size_t k = 0; k < planes.back().size(); ++k) planes.back()[k] = specialBits(i.channel().type, int(k) + c);
            frame.insert(i.name(), Imf::Slice::Make(i.channel().type, planes.back().data(), window, 4, 4 * width));
        }
        Imf::OutputPart out(file, p);
        out.setFrameBuffer(frame);
        out.writePixels(height);
    }
}

// Samples for colour channels that the RGBA interface rounds to half:
// some that half holds, some it rounds (1.0001 to 1, 65505 to Inf by the
// RGBA interface of OpenEXR 3.1 and 3.2 and to 65504 by later ones, 2049
// to 2048), some beyond its range, subnormals and the specials; halves as
// they are.
uint32_t wideBits(Imf::PixelType type, int k)
{
    static const float floats[] = {0.5f,   1.0001f, 1e5f,      65505.0f, 65504.0f, -65519.0f, 3.4e38f, NAN,
                                   INFINITY, -0.0f, 1e-40f, 6e-8f, 0.1f,     2.0f,     -3.25f,  1e-8f,   0.75f};
    static const uint32_t uints[] = {0u, 1u, 2049u, 65504u, 65505u, 4294967295u, 16777217u, 7u, 100u};
    if (type == Imf::UINT) return uints[k % 9];
    if (type == Imf::HALF) return half(float(k % 11) / 8.0f).bits();
    uint32_t bits;
    std::memcpy(&bits, &floats[k % 17], sizeof bits);
    return bits;
}

// Colour of float and uint samples in a part of each of halfload's colour
// routes, flat parts from wideBits, deep parts of scan lines and of tiles
// composited from float samples: what the RGBA interface rounds to half.
void wideColour()
{
    const Imf::PixelType H = Imf::HALF, F = Imf::FLOAT, U = Imf::UINT;
    std::vector<Imf::Header> headers = {
        part("rgba_float", Imf::SCANLINEIMAGE, Box(V2(1, 2), V2(12, 9)), Imf::ZIP_COMPRESSION,
             {{"R", F}, {"G", F}, {"B", F}, {"A", F}}),
        part("tiled_float", Imf::TILEDIMAGE, Box(V2(-3, 0), V2(17, 11)), Imf::PIZ_COMPRESSION,
             {{"R", F}, {"G", H}, {"B", F}}),
        part("ids", Imf::SCANLINEIMAGE, Box(V2(0, 0), V2(7, 5)), Imf::RLE_COMPRESSION, {{"R", U}, {"G", U}, {"B", U}}),
        part("gray_float", Imf::SCANLINEIMAGE, Box(V2(0, 0), V2(9, 6)), Imf::NO_COMPRESSION, {{"Y", F}, {"A", H}}),
        part("chroma_full", Imf::SCANLINEIMAGE, Box(V2(0, 0), V2(9, 7)), Imf::ZIPS_COMPRESSION,
             {{"Y", F}, {"RY", F}, {"BY", F}}),
        part("chroma", Imf::SCANLINEIMAGE, Box(V2(0, 0), V2(17, 13)), Imf::PIZ_COMPRESSION,
             {{"Y", F}, {"RY", F}, {"BY", F}, {"A", F}}, 2),
        part("deep_float", Imf::DEEPSCANLINE, Box(V2(0, 0), V2(11, 8)), Imf::ZIPS_COMPRESSION,
             {{"R", F}, {"G", F}, {"B", F}, {"A", F}, {"Z", F}}),
        part("deep_tiles_float", Imf::DEEPTILE, Box(V2(0, 0), V2(11, 8)), Imf::ZIPS_COMPRESSION,
             {{"R", F}, {"G", F}, {"B", F}, {"A", F}, {"Z", F}}),
    };
    headers[1].setTileDescription(Imf::TileDescription(8, 4, Imf::ONE_LEVEL));
    headers[7].setTileDescription(Imf::TileDescription(4, 4, Imf::ONE_LEVEL));
    const int flat = 6;  // the parts before the deep ones
    Imf::MultiPartOutputFile file(path("wide.exr").c_str(), headers.data(), int(headers.size()));
    for (int p = 0; p < flat; ++p) {
        const Imath::Box2i window = headers[size_t(p)].dataWindow();
        const int width = window.max.x - window.min.x + 1, height = window.max.y - window.min.y + 1;
        std::vector<std::vector<uint32_t>> planes;
        Imf::FrameBuffer frame;
        int c = 0;
        for (Imf::ChannelList::ConstIterator i = headers[size_t(p)].channels().begin();
             i != headers[size_t(p)].channels().end(); ++i, ++c) {
            // Each channel's samples 4 bytes apart; half ones in the low two.
            const int xs = i.channel().xSampling, ys = i.channel().ySampling;
            planes.emplace_back(size_t(width / xs) * (height / ys));
            for (size_t k = 0; k < planes.back().size(); ++k)
                planes.back()[k] = wideBits(i.channel().type, int(k) * 3 + c);
            frame.insert(i.name(), Imf::Slice::Make(i.channel().type, planes.back().data(), window, 4,
                                                    4 * size_t(width / xs), xs, ys));
        }
        if (headers[size_t(p)].type() == Imf::TILEDIMAGE) {
            Imf::TiledOutputPart out(file, p);
            out.setFrameBuffer(frame);
            out.writeTiles(0, out.numXTiles() - 1, 0, out.numYTiles() - 1);
        } else {
            Imf::OutputPart out(file, p);
            out.setFrameBuffer(frame);
            out.writePixels(height);
        }
    }
    writeScanLines<Imf::DeepScanLineOutputPart, DeepPixels>(file, headers, flat);
    writeTiles<Imf::DeepTiledOutputPart, DeepPixels>(file, headers, flat + 1);
}

// Every half bit pattern once, in one channel H of 256 x 256 (row y holds
// the patterns 256 y to 256 y + 255), and as R, G, B with G and B shifted
// so that each plane carries its own values: zeros, subnormals,
// infinities and the NaNs with every payload, signaling ones included.
void allHalves()
{
    Imf::Header header(256, 256);
    for (const char* c : {"B", "G", "H", "R"}) header.channels().insert(c, Imf::Channel(Imf::HALF));
    std::vector<std::vector<half>> planes(4, std::vector<half>(65536));
    const uint32_t shifts[4] = {0, 0, 1, 257};  // H, R, G, B
    Imf::FrameBuffer frame;
    const char* names[4] = {"H", "R", "G", "B"};
    for (int c = 0; c < 4; ++c) {
        for (uint32_t k = 0; k < 65536; ++k) planes[size_t(c)][k].setBits(uint16_t(k + shifts[c]));
        frame.insert(names[c], Imf::Slice(Imf::HALF, reinterpret_cast<char*>(planes[size_t(c)].data()), sizeof(half),
                                          256 * sizeof(half)));
    }
    Imf::OutputFile file(path("all_halves.exr").c_str(), header, 0);
    file.setFrameBuffer(frame);
    file.writePixels(256);
}

void deepSingle()
{
    Imf::Header header(Box(V2(0, 0), V2(23, 17)), Box(V2(2, 3), V2(21, 16)));
    header.setType(Imf::DEEPSCANLINE);
    header.compression() = Imf::RLE_COMPRESSION;
    for (const char* c : {"A", "B", "G", "R"}) header.channels().insert(c, Imf::Channel(Imf::HALF));
    header.channels().insert("Z", Imf::Channel(Imf::FLOAT));
    DeepPixels pixels(header);
    Imf::DeepScanLineOutputFile file(path("deep.exr").c_str(), header, 0);
    file.setFrameBuffer(pixels.frame());
    file.writePixels(14);
}

// One row of three pixels, two samples each, premultiplied grey with Z and
// A: pixel 0 stores the far sample (Z 10, A 0.5, 0.5) before the near one
// (Z 1, A 0.5, 0.25); pixel 1 an opaque far sample (Z 10, A 1, 1) before
// the same near one; pixel 2 the two of pixel 0 in depth order. Every
// value and every composite of them is exact in half.
void deepOutOfOrder()
{
    Imf::Header header(3, 1);
    header.setType(Imf::DEEPSCANLINE);
    header.compression() = Imf::ZIPS_COMPRESSION;
    for (const char* c : {"A", "B", "G", "R"}) header.channels().insert(c, Imf::Channel(Imf::HALF));
    header.channels().insert("Z", Imf::Channel(Imf::FLOAT));
    unsigned counts[3] = {2, 2, 2};
    const float z[3][2] = {{10, 1}, {10, 1}, {1, 10}};
    const float a[3][2] = {{0.5f, 0.5f}, {1, 0.5f}, {0.5f, 0.5f}};
    const float grey[3][2] = {{0.5f, 0.25f}, {1, 0.25f}, {0.25f, 0.5f}};
    half ha[3][2], hgrey[3][2];
    for (int p = 0; p < 3; ++p)
        for (int s = 0; s < 2; ++s) {
            ha[p][s] = a[p][s];
            hgrey[p][s] = grey[p][s];
        }
    const char* zs[3] = {reinterpret_cast<const char*>(z[0]), reinterpret_cast<const char*>(z[1]),
                         reinterpret_cast<const char*>(z[2])};
    const char* as[3] = {reinterpret_cast<const char*>(ha[0]), reinterpret_cast<const char*>(ha[1]),
                         reinterpret_cast<const char*>(ha[2])};
    const char* gs[3] = {reinterpret_cast<const char*>(hgrey[0]), reinterpret_cast<const char*>(hgrey[1]),
                         reinterpret_cast<const char*>(hgrey[2])};
    Imf::DeepFrameBuffer frame;
    frame.insertSampleCountSlice(Imf::Slice(Imf::UINT, reinterpret_cast<char*>(counts), sizeof(unsigned), 0));
    frame.insert("Z", Imf::DeepSlice(Imf::FLOAT, const_cast<char*>(reinterpret_cast<const char*>(zs)), sizeof(char*),
                                     0, sizeof(float)));
    frame.insert("A", Imf::DeepSlice(Imf::HALF, const_cast<char*>(reinterpret_cast<const char*>(as)), sizeof(char*),
                                     0, sizeof(half)));
    for (const char* c : {"R", "G", "B"})
        frame.insert(c, Imf::DeepSlice(Imf::HALF, const_cast<char*>(reinterpret_cast<const char*>(gs)),
                                       sizeof(char*), 0, sizeof(half)));
    Imf::DeepScanLineOutputFile file(path("deep_unsorted.exr").c_str(), header, 0);
    file.setFrameBuffer(frame);
    file.writePixels(1);
}

// One attribute of each type of the linked library, standard ones under
// their names, the types that the layout owns and a deepImageState under
// other names; values that no rounding keeps.
void everyAttribute()
{
    using namespace Imath;
    Imf::Header header(4, 3);
    header.channels().insert("Y", Imf::Channel(Imf::HALF));
    header.insert("box2i", Imf::Box2iAttribute(Box2i(V2i(-3, 4), V2i(70000, -2))));
    header.insert("box2f", Imf::Box2fAttribute(Box2f(V2f(0.1f, -2.5f), V2f(1e-3f, 3e7f))));
    Imf::ChannelList list;
    list.insert("Z", Imf::Channel(Imf::FLOAT, 2, 1, true));
    list.insert("id", Imf::Channel(Imf::UINT));
    header.insert("extraChannels", Imf::ChannelListAttribute(list));
    Imf::addChromaticities(header, Imf::Chromaticities(V2f(0.708f, 0.292f), V2f(0.17f, 0.797f), V2f(0.131f, 0.046f),
                                                       V2f(0.3127f, 0.329f)));
    header.insert("proxyCompression", Imf::CompressionAttribute(Imf::DWAB_COMPRESSION));
    header.insert("exposureBias", Imf::DoubleAttribute(0.1));
    Imf::addEnvmap(header, Imf::ENVMAP_LATLONG);
    Imf::addWhiteLuminance(header, 0.3f);
    header.insert("weights", Imf::FloatVectorAttribute(Imf::FloatVector{0.25f, -1e-7f, 3.5f}));
    header.insert("single", Imf::FloatVectorAttribute(Imf::FloatVector{0.5f, 2.0f}));
    header.insert("frame", Imf::IntAttribute(-123456));
    Imf::addKeyCode(header, Imf::KeyCode(12, 34, 567890, 1234, 56, 4, 80));
    header.insert("proxyLineOrder", Imf::LineOrderAttribute(Imf::DECREASING_Y));
    header.insert("toLinear", Imf::M33fAttribute(M33f(1, 2, 3, 4, 5, 6, 7, 8, 0.1f)));
    header.insert("toDisplay", Imf::M33dAttribute(M33d(1, 2, 3, 4, 5, 6, 7, 8, 0.1)));
    Imf::addWorldToCamera(header, M44f(1, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 2, 0, 10, 20, 30, 1));
    header.insert("toWorld", Imf::M44dAttribute(M44d(1, 0, 0, 0, 0, 0.1, 0, 0, 0, 0, 2, 0, 10, 20, 30, 1)));
    Imf::PreviewImage preview(3, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) preview.pixel(x, y) = Imf::PreviewRgba(x * 80, y * 200, 7, 255 - x);
    header.setPreviewImage(preview);
    Imf::addFramesPerSecond(header, Imf::Rational(30000, 1001));
    Imf::addOwner(header, "someone");
    Imf::addMultiView(header, Imf::StringVector{"left", "right", "centre"});
    header.insert("proxyTiles", Imf::TileDescriptionAttribute(Imf::TileDescription(32, 16, Imf::RIPMAP_LEVELS,
                                                                                    Imf::ROUND_UP)));
    Imf::addTimeCode(header, Imf::TimeCode(13, 14, 15, 16, true, false, true, false, true, false, 0xA5A5A5A5u));
    header.insert("pixelOffset", Imf::V2iAttribute(V2i(-7, 8)));
    header.insert("centre", Imf::V2fAttribute(V2f(0.1f, 0.2f)));
    header.insert("centreExact", Imf::V2dAttribute(V2d(0.1, 0.2)));
    header.insert("grid", Imf::V3iAttribute(V3i(1, -2, 3)));
    header.insert("position", Imf::V3fAttribute(V3f(0.1f, 0.2f, 0.3f)));
    header.insert("positionExact", Imf::V3dAttribute(V3d(0.1, 0.2, 0.3)));
    header.insert("deepImageState", Imf::DeepImageStateAttribute(Imf::DIS_TIDY));
    header.insert("proxyState", Imf::DeepImageStateAttribute(Imf::DIS_NON_OVERLAPPING));
#if HALFEXR_OPENEXR_HAS_BYTES
    const unsigned char blob[] = {0, 1, 2, 0xff, 0, 'x'};
    header.insert("blob", Imf::BytesAttribute(sizeof blob, blob, "application/x-test"));
    header.insert("blobUnhinted", Imf::BytesAttribute(3, blob + 3));
#endif
    // A type no reader knows: its bytes as they are.
    Imf::StdISStream bytes;
    bytes.str(std::string("\x01\x00\xffvendor", 9));
    Imf::OpaqueAttribute vendor("vendorThing");
    vendor.readValueFrom(bytes, 9, 2);
    header.insert("vendorData", vendor);
    FlatPixels pixels(header);
    Imf::OutputFile file(path("attributes.exr").c_str(), header, 0);
    file.setFrameBuffer(pixels.frame());
    file.writePixels(3);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_render_files FOLDER\n");
        return 2;
    }
    folder = argv[1];
    try {
        renderParts();
        views();
        deepSingle();
        deepOutOfOrder();
        channels();
        everyAttribute();
        wideColour();
        allHalves();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_render_files: %s\n", e.what());
        return 1;
    }
    return 0;
}
