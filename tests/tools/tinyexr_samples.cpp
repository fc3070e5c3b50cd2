// What tinyexr, a reader that shares no code with OpenEXR, reads from a
// scan-line file of full-resolution channels, as JSON on standard output: the header's windows, its
// compression, and each channel with its type, sampling and samples as
// stored (a half as its 16 bits, a float or uint as its 32). A checker
// holds files to it that every other judge reads through OpenEXR.
//
// Usage: tinyexr_samples FILE
#include <tinyexr.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

void printBox(const char* name, const EXRBox2i& box)
{
    std::printf("\"%s\": [%d, %d, %d, %d], ", name, box.min_x, box.min_y, box.max_x, box.max_y);
}

// Names as JSON strings: anything but a letter, digit or '.' as \u00XX.
void printName(const char* name)
{
    std::printf("\"");
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(name); *c; ++c) {
        if ((*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9') || *c == '.')
            std::printf("%c", *c);
        else
            std::printf("\\u%04x", *c);
    }
    std::printf("\"");
}

void printSamples(const unsigned char* image, int type, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        uint32_t value = 0;
        if (type == TINYEXR_PIXELTYPE_HALF) {
            uint16_t bits;
            std::memcpy(&bits, image + 2 * i, 2);
            value = bits;
        } else {
            std::memcpy(&value, image + 4 * i, 4);
        }
        std::printf(i ? ", %u" : "%u", value);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: tinyexr_samples FILE\n");
        return 2;
    }
    EXRVersion version;
    EXRHeader header;
    EXRImage image;
    InitEXRHeader(&header);
    InitEXRImage(&image);
    const char* error = nullptr;
    if (ParseEXRVersionFromFile(&version, argv[1]) != TINYEXR_SUCCESS ||
        ParseEXRHeaderFromFile(&header, &version, argv[1], &error) != TINYEXR_SUCCESS ||
        LoadEXRImageFromFile(&image, &header, argv[1], &error) != TINYEXR_SUCCESS) {
        std::fprintf(stderr, "tinyexr cannot read %s: %s\n", argv[1], error ? error : "not an OpenEXR file");
        FreeEXRErrorMessage(error);
        return 1;
    }
    // Samples as stored (a half channel is read as half), one for each
    // pixel: tiles and sampled channels are not this tool's.
    bool plain = image.images != nullptr;
    for (int c = 0; c < header.num_channels; ++c)
        plain = plain && header.channels[c].x_sampling == 1 && header.channels[c].y_sampling == 1;
    if (!plain) {
        std::fprintf(stderr, "%s is tiled or has sampled channels, which tinyexr_samples does not print\n", argv[1]);
        FreeEXRImage(&image);
        FreeEXRHeader(&header);
        return 1;
    }
    std::printf("{\"tiled\": %d, \"multipart\": %d, \"compression\": %d, ", version.tiled, version.multipart,
                header.compression_type);
    printBox("data_window", header.data_window);
    printBox("display_window", header.display_window);
    std::printf("\"width\": %d, \"height\": %d, \"channels\": [", image.width, image.height);
    for (int c = 0; c < header.num_channels; ++c) {
        const EXRChannelInfo& channel = header.channels[c];
        std::printf(c ? ", {\"name\": " : "{\"name\": ");
        printName(channel.name);
        std::printf(", \"type\": %d, \"sampling\": [%d, %d], \"samples\": [", header.pixel_types[c], channel.x_sampling,
                    channel.y_sampling);
        printSamples(image.images[c], header.pixel_types[c], size_t(image.width) * size_t(image.height));
        std::printf("]}");
    }
    std::printf("]}\n");
    FreeEXRImage(&image);
    FreeEXRHeader(&header);
    return 0;
}
