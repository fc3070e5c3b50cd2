// What OpenEXR's RGBA interface reads from a single-part file, as the
// reference that halfload's parts and layers are judged against.
// Usage: rgba_reference FILE LAYER OUT
// OUT gets the height and width as int32, then the data window's pixels in
// row-major order, each as four float32 (r, g, b, a), little-endian.
#include <ImfRgbaFile.h>

#include <cstdint>
#include <cstdio>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: rgba_reference FILE LAYER OUT\n");
        return 2;
    }
    try {
        Imf::RgbaInputFile file(argv[1], argv[2], 0);
        const Imath::Box2i window = file.dataWindow();
        const int32_t width = window.max.x - window.min.x + 1, height = window.max.y - window.min.y + 1;
        std::vector<Imf::Rgba> pixels(size_t(width) * height);
        file.setFrameBuffer(pixels.data() - window.min.x - size_t(window.min.y) * width, 1, width);
        file.readPixels(window.min.y, window.max.y);
        std::vector<float> out;
        out.reserve(pixels.size() * 4);
        for (const Imf::Rgba& p : pixels)
            for (half h : {p.r, p.g, p.b, p.a}) out.push_back(float(h));
        FILE* f = std::fopen(argv[3], "wb");
        if (!f) return 1;
        const int32_t size[2] = {height, width};
        const bool ok = std::fwrite(size, sizeof size, 1, f) == 1 &&
                        std::fwrite(out.data(), sizeof(float), out.size(), f) == out.size();
        return std::fclose(f) == 0 && ok ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "rgba_reference: %s\n", e.what());
        return 1;
    }
}
