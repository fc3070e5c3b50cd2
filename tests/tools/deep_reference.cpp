// What OpenEXR's own deep interfaces read from a deep part, as the
// reference that halfload's 'Deep', 'samples' is judged against beside
// OpenImageIO: the whole data window in one read, every channel of the
// part, in the file's order.
// Usage: deep_reference FILE PART OUT   (PART counted from 1)
// OUT gets the height, width and channel count as int32; the counts of the
// data window's pixels in row-major order as uint32; then for each
// channel its name's length as int32, the name, and its samples, pixel
// after pixel in that order, as float64 (uint samples as the same
// integers), little-endian.
#include <ImfChannelList.h>
#include <ImfDeepFrameBuffer.h>
#include <ImfDeepScanLineInputPart.h>
#include <ImfDeepTiledInputPart.h>
#include <ImfHeader.h>
#include <ImfMultiPartInputFile.h>
#include <ImfPartType.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

namespace {

struct Channel {
    std::string name;
    bool uint;
    std::vector<uint32_t> samples;  // float or uint bits
};

template <typename Part>
void readPart(Part& part, const Imath::Box2i& window, std::vector<uint32_t>& counts, std::vector<Channel>& channels)
{
    const int64_t width = int64_t(window.max.x) - window.min.x + 1;
    const auto origin = [&](void* buffer, size_t bytes) {
        return reinterpret_cast<char*>(buffer) - (window.min.x + window.min.y * width) * int64_t(bytes);
    };
    // The pointer tables go into the frame buffer before the counts are
    // read, which setting another frame buffer would forget; they are
    // filled once the counts are known.
    Imf::DeepFrameBuffer frame;
    frame.insertSampleCountSlice(Imf::Slice(Imf::UINT, origin(counts.data(), 4), 4, 4 * size_t(width)));
    std::vector<std::vector<char*>> pointers(channels.size(), std::vector<char*>(counts.size()));
    for (size_t k = 0; k < channels.size(); ++k)
        frame.insert(channels[k].name,
                     Imf::DeepSlice(channels[k].uint ? Imf::UINT : Imf::FLOAT, origin(pointers[k].data(), sizeof(char*)),
                                    sizeof(char*), sizeof(char*) * size_t(width), 4));
    part.setFrameBuffer(frame);
    if constexpr (std::is_same<Part, Imf::DeepTiledInputPart>::value)
        part.readPixelSampleCounts(0, part.numXTiles(0) - 1, 0, part.numYTiles(0) - 1, 0, 0);
    else
        part.readPixelSampleCounts(window.min.y, window.max.y);
    uint64_t total = 0;
    for (uint32_t c : counts) total += c;
    for (size_t k = 0; k < channels.size(); ++k) {
        channels[k].samples.resize(size_t(total));
        uint64_t at = 0;
        for (size_t p = 0; p < counts.size(); ++p) {
            pointers[k][p] = reinterpret_cast<char*>(channels[k].samples.data() + at);
            at += counts[p];
        }
    }
    if constexpr (std::is_same<Part, Imf::DeepTiledInputPart>::value)
        part.readTiles(0, part.numXTiles(0) - 1, 0, part.numYTiles(0) - 1, 0, 0);
    else
        part.readPixels(window.min.y, window.max.y);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: deep_reference FILE PART OUT\n");
        return 2;
    }
    Imf::MultiPartInputFile file(argv[1]);
    const int part = std::atoi(argv[2]) - 1;
    const Imf::Header& header = file.header(part);
    const Imath::Box2i window = header.dataWindow();
    const int32_t width = window.max.x - window.min.x + 1, height = window.max.y - window.min.y + 1;
    std::vector<uint32_t> counts(size_t(width) * size_t(height));
    std::vector<Channel> channels;
    for (auto c = header.channels().begin(); c != header.channels().end(); ++c)
        channels.push_back(Channel{c.name(), c.channel().type == Imf::UINT, {}});
    if (header.type() == Imf::DEEPTILE) {
        Imf::DeepTiledInputPart in(file, part);
        readPart(in, window, counts, channels);
    } else {
        Imf::DeepScanLineInputPart in(file, part);
        readPart(in, window, counts, channels);
    }
    FILE* out = std::fopen(argv[3], "wb");
    if (!out) return 1;
    const int32_t sizes[3] = {height, width, int32_t(channels.size())};
    bool ok = std::fwrite(sizes, sizeof sizes, 1, out) == 1 &&
              std::fwrite(counts.data(), 4, counts.size(), out) == counts.size();
    for (const Channel& c : channels) {
        const int32_t length = int32_t(c.name.size());
        std::vector<double> values;
        for (uint32_t bits : c.samples) {
            float f;
            std::memcpy(&f, &bits, 4);
            values.push_back(c.uint ? double(bits) : double(f));
        }
        ok = ok && std::fwrite(&length, 4, 1, out) == 1 && std::fwrite(c.name.data(), 1, c.name.size(), out) == c.name.size() &&
             std::fwrite(values.data(), 8, values.size(), out) == values.size();
    }
    return std::fclose(out) == 0 && ok ? 0 : 1;
}
