// Reads an OpenEXR file's colour into a pixel buffer, without the host: the
// plug-in, the tests and the fuzzer call it.
#pragma once

#include "exr_check.h"
#include "library_threads.h"
#include "outcome.h"

#include <ImfRgba.h>

#include <cstdint>
#include <memory>
#include <vector>

// The file's data window as a row-major pixel buffer: record 0 is the data
// window's top-left corner.
struct LoadedImage {
    std::unique_ptr<Imf::Rgba[]> pixels;
    int32_t height = 0;
    int32_t width = 0;
};

// Channels read at their own precision, each in its own row-major buffer
// of 4-byte FLOAT or UINT samples (see channel_copy.h), in the order asked.
struct LoadedChannels {
    std::vector<std::vector<uint32_t>> samples;
    std::vector<ChannelFacts> channels;
    int32_t height = 0;
    int32_t width = 0;
};

// One file, opened and checked first and read afterwards, so that a caller
// can make room for the result in between, knowing its size, before any
// pixel is decoded. Nothing here throws. A failure is readFailed,
// damaged, unsupported, noColorChannels, noSuchPart, noSuchLayer,
// noSuchChannel or outOfMemory.
class RgbaReader {
public:
    RgbaReader();
    ~RgbaReader();
    RgbaReader(const RgbaReader&) = delete;
    RgbaReader& operator=(const RgbaReader&) = delete;

    // Opens the file (UTF-8 name), checks its layout and reads the header
    // of the part asked for (the first, unprefixed layer by default).
    Outcome open(const char* name, const PartRequest& request = PartRequest()) noexcept;
    // The same for a file's bytes that the caller keeps alive; name is used
    // in messages only.
    Outcome open(const void* data, size_t size, const char* name,
                     const PartRequest& request = PartRequest()) noexcept;
    // The data window's size, once open succeeded.
    int32_t height() const { return height_; }
    int32_t width() const { return width_; }
    // The worker threads that the read ran on (0 for none); they stay until
    // the reader is gone.
    int threads() const { return threads_ ? threads_->count() : 0; }
    // Reads every pixel of an open file. Fills image on success and leaves
    // it empty otherwise.
    Outcome read(LoadedImage& image) noexcept;
    // The same for a file opened with channels asked for by name.
    Outcome read(LoadedChannels& channels) noexcept;

    struct File;  // what an open file holds, defined where it is read

private:
    Outcome start(const char* name, const PartRequest& request) noexcept;
    int startThreads(int count);

    std::unique_ptr<LibraryThreads> threads_;  // outlive the file's objects
    std::unique_ptr<File> file_;
    int32_t height_ = 0;
    int32_t width_ = 0;
};

// open and read in one.
Outcome loadRgbaExr(const char* name, LoadedImage& image, const PartRequest& request = PartRequest()) noexcept;
Outcome loadRgbaExrFromMemory(const void* data, size_t size, const char* name, LoadedImage& image,
                                  const PartRequest& request = PartRequest()) noexcept;
