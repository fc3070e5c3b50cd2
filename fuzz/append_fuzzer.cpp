// libFuzzer target: any bytes as the file that halfsave's 'Append' goes
// after. Each input is written to a file of its own in a private folder
// and a small part appended to it through the save core, as scan lines or
// tiles by the input's size. Beyond what the sanitizers catch, the save
// must keep its promises: a refused or failed append leaves the file as it
// was and nothing beside it; an append that succeeds gives a file whose
// new part reads back as written.
#include "core_reads.h"
#include "exr_save.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The folder of this process's inputs, removed at exit. A fork of the
// fuzzer is a process of its own, with a folder of its own.
struct Folder {
    fs::path path;
    Folder()
    {
        std::string name = (fs::temp_directory_path() / "halfexr-append-XXXXXX").string();
        if (!mkdtemp(&name[0])) {
            std::perror("append_fuzzer: mkdtemp");
            std::abort();
        }
        path = name;
    }
    ~Folder()
    {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

std::vector<unsigned char> bytesOf(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void broken(const char* promise, const char* why = "")
{
    std::fprintf(stderr, "append_fuzzer: %s%s%s\n", promise, *why ? ": " : "", why);
    std::abort();
}

// The part appended: 3 x 4 pixels of R, G, B half, every sample exact in
// half, column-major as the host holds them.
constexpr int32_t height = 3, width = 4;
std::vector<double> partSamples()
{
    std::vector<double> samples(3 * height * width);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = double(i) / 4 - 2;
    return samples;
}

PartLayout partLayout(bool tiled)
{
    PartLayout layout;
    for (const char* name : {"R", "G", "B"}) layout.channels.push_back(SaveChannel{name});
    layout.partName = "appended";
    layout.append = true;
    layout.tiled = tiled;
    layout.tiles = Imf::TileDescription(2, 2, Imf::ONE_LEVEL);
    return layout;
}

void expectReadBack(const fs::path& file, const std::vector<double>& samples)
{
    PartRequest request;
    request.number = 0;
    request.name = "appended";
    LoadedImage image;
    const Outcome loaded = loadRgbaExr(file.string().c_str(), image, request);
    if (!loaded.ok()) broken("the appended part does not read back", loaded.reason.text);
    if (image.height != height || image.width != width) broken("the appended part reads back at another size");
    const int64_t plane = int64_t(height) * width;
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            const Imf::Rgba& pixel = image.pixels[size_t(y) * width + x];
            const double* at = samples.data() + int64_t(x) * height + y;
            if (float(pixel.r) != at[0] || float(pixel.g) != at[plane] || float(pixel.b) != at[2 * plane])
                broken("the appended part reads back with other samples");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const Folder folder;
    static const std::vector<double> samples = partSamples();
    const fs::path file = folder.path / "input.exr";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
        if (!out) broken("cannot write the input's file");
    }
    SaveLevel level;
    level.height = height;
    level.width = width;
    const int64_t plane = int64_t(height) * width;
    for (int c = 0; c < 3; ++c) level.planes.push_back(SavePlane{samples.data() + c * plane, true});
    SaveSettings settings;
    settings.compression = Imf::NO_COMPRESSION;
    const Outcome outcome = savePart(file.string().c_str(), {level}, partLayout(size % 2 == 1), settings);
    if (outcome.ok())
        expectReadBack(file, samples);
    else if (bytesOf(file) != std::vector<unsigned char>(data, data + size))
        broken("a failed append changed the file", outcome.reason.text);
    std::error_code ignored;
    fs::remove(file, ignored);
    if (!fs::is_empty(folder.path, ignored)) broken("the append left a file beside the one it appended to");
    return 0;
}
