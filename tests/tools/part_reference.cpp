// What OpenEXR's own readers read from a flat part, every channel at its
// own precision and sampling, every level of a tiled part: the reference
// for what OpenImageIO cannot read (sampled channels, rip map levels).
// Usage: part_reference FILE PART OUTPREFIX   (PART counted from 0)
// Level (lx, ly) lands in OUTPREFIX.lx.ly.raw (a scan-line part's in
// OUTPREFIX.0.0.raw): the channel count, then for each channel in the
// header's order its sample rows and columns and a column-major plane of
// them, all as little-endian doubles (half, float and uint samples are
// exact as doubles).
#include <ImfChannelList.h>
#include <ImfFrameBuffer.h>
#include <ImfHeader.h>
#include <ImfInputPart.h>
#include <ImfMultiPartInputFile.h>
#include <ImfPartType.h>
#include <ImfTiledInputPart.h>
#include <half.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

namespace {

struct Planes {
    std::vector<std::vector<uint32_t>> samples;  // 4 bytes a sample, half in the low two
    std::vector<int64_t> rows, columns;
    std::vector<Imf::PixelType> types;
};

Imf::FrameBuffer frameFor(const Imf::ChannelList& channels, const Imath::Box2i& window, Planes& planes)
{
    Imf::FrameBuffer frame;
    for (auto c = channels.begin(); c != channels.end(); ++c) {
        const Imf::Channel& channel = c.channel();
        const int64_t w = (int64_t(window.max.x) - window.min.x + 1) / channel.xSampling;
        const int64_t h = (int64_t(window.max.y) - window.min.y + 1) / channel.ySampling;
        planes.samples.emplace_back(size_t(w * h));
        planes.rows.push_back(h);
        planes.columns.push_back(w);
        planes.types.push_back(channel.type);
        const intptr_t shift = intptr_t(window.min.x / channel.xSampling) * 4 +
                               intptr_t(window.min.y / channel.ySampling) * intptr_t(w) * 4;
        char* base = reinterpret_cast<char*>(reinterpret_cast<intptr_t>(planes.samples.back().data()) - shift);
        frame.insert(c.name(), Imf::Slice(channel.type, base, 4, size_t(w) * 4, channel.xSampling, channel.ySampling));
    }
    return frame;
}

double valueOf(uint32_t bits, Imf::PixelType type)
{
    if (type == Imf::HALF) {
        half h;
        h.setBits(uint16_t(bits));
        return float(h);
    }
    if (type == Imf::FLOAT) {
        float f;
        std::memcpy(&f, &bits, 4);
        return f;
    }
    return bits;
}

bool save(const Planes& planes, const std::string& out)
{
    std::vector<double> values{double(planes.samples.size())};
    for (size_t c = 0; c < planes.samples.size(); ++c) {
        values.push_back(double(planes.rows[c]));
        values.push_back(double(planes.columns[c]));
        for (int64_t x = 0; x < planes.columns[c]; ++x)
            for (int64_t y = 0; y < planes.rows[c]; ++y)
                values.push_back(valueOf(planes.samples[c][size_t(y * planes.columns[c] + x)], planes.types[c]));
    }
    FILE* f = std::fopen(out.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(values.data(), sizeof(double), values.size(), f) == values.size();
    return std::fclose(f) == 0 && ok;
}

std::string levelFile(const char* prefix, int lx, int ly)
{
    return std::string(prefix) + "." + std::to_string(lx) + "." + std::to_string(ly) + ".raw";
}

bool tiled(Imf::MultiPartInputFile& file, int index, const char* prefix)
{
    Imf::TiledInputPart part(file, index);
    for (int ly = 0; ly < part.numYLevels(); ++ly)
        for (int lx = 0; lx < part.numXLevels(); ++lx) {
            if (part.levelMode() != Imf::RIPMAP_LEVELS && lx != ly) continue;
            Planes planes;
            part.setFrameBuffer(frameFor(part.header().channels(), part.dataWindowForLevel(lx, ly), planes));
            part.readTiles(0, part.numXTiles(lx) - 1, 0, part.numYTiles(ly) - 1, lx, ly);
            if (!save(planes, levelFile(prefix, lx, ly))) return false;
        }
    return true;
}

bool scanLines(Imf::MultiPartInputFile& file, int index, const char* prefix)
{
    Imf::InputPart part(file, index);
    const Imath::Box2i window = part.header().dataWindow();
    Planes planes;
    part.setFrameBuffer(frameFor(part.header().channels(), window, planes));
    part.readPixels(window.min.y, window.max.y);
    return save(planes, levelFile(prefix, 0, 0));
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: part_reference FILE PART OUTPREFIX\n");
        return 2;
    }
    try {
        Imf::MultiPartInputFile file(argv[1], 0);
        const int index = std::stoi(argv[2]);
        const Imf::Header& header = file.header(index);
        const bool isTiled = header.hasType() ? header.type() == Imf::TILEDIMAGE : header.hasTileDescription();
        return (isTiled ? tiled(file, index, argv[3]) : scanLines(file, index, argv[3])) ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
