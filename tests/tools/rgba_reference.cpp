// What OpenEXR's RGBA interfaces read from a single-part file, as the
// reference that halfload's parts, layers and levels are judged against.
// Usage: rgba_reference FILE LAYER OUT
//        rgba_reference --levels FILE LAYER PREFIX
// OUT gets the height and width as int32, then the data window's pixels in
// row-major order, each as four float32 (r, g, b, a), little-endian. With
// --levels the file is tiled and read by the tiled RGBA interface, one
// level at a time: level [kx ky] (counted from 1) into PREFIX.kx.ky.rgba.
#include <ImfRgbaFile.h>
#include <ImfTiledRgbaFile.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

bool store(const char* name, const std::vector<Imf::Rgba>& pixels, int32_t height, int32_t width)
{
    std::vector<float> out;
    out.reserve(pixels.size() * 4);
    for (const Imf::Rgba& p : pixels)
        for (half h : {p.r, p.g, p.b, p.a}) out.push_back(float(h));
    FILE* f = std::fopen(name, "wb");
    if (!f) return false;
    const int32_t size[2] = {height, width};
    const bool ok = std::fwrite(size, sizeof size, 1, f) == 1 &&
                    std::fwrite(out.data(), sizeof(float), out.size(), f) == out.size();
    return std::fclose(f) == 0 && ok;
}

bool whole(const char* name, const char* layer, const char* out)
{
    Imf::RgbaInputFile file(name, layer, 0);
    const Imath::Box2i window = file.dataWindow();
    const int32_t width = window.max.x - window.min.x + 1, height = window.max.y - window.min.y + 1;
    std::vector<Imf::Rgba> pixels(size_t(width) * height);
    file.setFrameBuffer(pixels.data() - window.min.x - size_t(window.min.y) * width, 1, width);
    file.readPixels(window.min.y, window.max.y);
    return store(out, pixels, height, width);
}

bool levels(const char* name, const char* layer, const std::string& prefix)
{
    Imf::TiledRgbaInputFile file(name, layer, 0);
    const bool rip = file.levelMode() == Imf::RIPMAP_LEVELS;
    for (int ly = 0; ly < file.numYLevels(); ++ly)
        for (int lx = 0; lx < file.numXLevels(); ++lx) {
            if (!rip && lx != ly) continue;
            const Imath::Box2i window = file.dataWindowForLevel(lx, ly);
            const int32_t width = window.max.x - window.min.x + 1, height = window.max.y - window.min.y + 1;
            std::vector<Imf::Rgba> pixels(size_t(width) * height);
            file.setFrameBuffer(pixels.data() - window.min.x - size_t(window.min.y) * width, 1, width);
            file.readTiles(0, file.numXTiles(lx) - 1, 0, file.numYTiles(ly) - 1, lx, ly);
            const std::string out = prefix + "." + std::to_string(lx + 1) + "." + std::to_string(ly + 1) + ".rgba";
            if (!store(out.c_str(), pixels, height, width)) return false;
        }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    const bool byLevel = argc == 5 && std::string(argv[1]) == "--levels";
    if (argc != 4 && !byLevel) {
        std::fprintf(stderr, "usage: rgba_reference FILE LAYER OUT\n       rgba_reference --levels FILE LAYER PREFIX\n");
        return 2;
    }
    try {
        return (byLevel ? levels(argv[2], argv[3], argv[4]) : whole(argv[1], argv[2], argv[3])) ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "rgba_reference: %s\n", e.what());
        return 1;
    }
}
