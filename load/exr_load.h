// Reads an image of an OpenEXR file straight into the host's planes,
// without the host: the plug-in, the tests and the fuzzer call it.
#pragma once

#include "byte_source.h"
#include "library_threads.h"
#include "outcome.h"
#include "pixel_copy.h"
#include "read_plan.h"

#include <ImfPixelType.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// What a colour read rounded: the samples of the box that rounding to half
// changed, of the channels (full names) that the file holds as float or
// uint, in the part (counted from 1) of the file's parts.
struct Rounding {
    int64_t samples = 0;
    std::vector<std::string> channels;
    int part = 1, parts = 1;
};

// How the linked library rounds a float or uint channel of a flat or deep
// part into a HALF slice (image/pixel_copy.h), as the colour read does.
WideKind halfRounding(Imf::PixelType type, bool deep);

// One file, opened and checked first and read afterwards, so that a caller
// can make room for the result in between, knowing its size, before any
// pixel is decoded. Nothing here throws. A failure is readFailed,
// damaged, incomplete, unsupported, noColorChannels, noSuchPart, noSuchLayer,
// noSuchChannel, noSuchLevel, wrongClass or outOfMemory.
class ExrReader {
public:
    ExrReader();
    ~ExrReader();
    ExrReader(const ExrReader&) = delete;
    ExrReader& operator=(const ExrReader&) = delete;

    // Opens the file (UTF-8 name), plans the read and checks the file, and
    // reads the header of the part asked for (the first, unprefixed layer
    // by default).
    Outcome open(const char* name, const PartRequest& request = PartRequest()) noexcept;
    // The same for bytes from elsewhere; name is used in messages only.
    Outcome open(std::unique_ptr<ByteSource> source, const char* name,
                 const PartRequest& request = PartRequest()) noexcept;
    // The size of the box read, once open succeeded.
    int32_t height() const { return height_; }
    int32_t width() const { return width_; }
    // The chunks of the part read, and how many of them the file lacks
    // (a render that was interrupted, a copy cut short), once open
    // succeeded: read as the request's fill.
    int64_t chunks() const { return chunks_; }
    int64_t missingChunks() const { return missing_; }
    // The worker threads that the read ran on (0 for none); they stay until
    // the reader is gone.
    int threads() const { return threads_ ? threads_->count() : pooled_; }
    // Reads the box into planes of height() x width() samples each, in
    // column-major order and of the class asked for, which the caller has
    // zeroed: for colour R, G, B and then A (or null for none), for
    // channels by name one plane each in the order asked. Pixels of the
    // box outside the data window are left as they are; those of chunks
    // that the file lacks are set to the request's fill.
    Outcome read(const std::vector<void*>& planes) noexcept;
    // After a colour read, what rounding to half changed, as OpenEXR's
    // RGBA interface rounds a float or uint channel (beyond +-65504 to
    // +-Inf); nothing for a half part and for channels by name, which come
    // at their own precision.
    const Rounding& rounded() const { return rounding_; }

    // A deep part's samples, once open succeeded with deepSamples asked
    // for: the channels read, in the order of the samples' columns (while
    // the file is open); then the count of each pixel into counts, height()
    // x width() in column-major order, zeroed by the caller, and their sum,
    // which is checked against the bytes of the chunks read; then every
    // sample into a column of total elements a channel, which closes the
    // file.
    const std::vector<ChannelFacts>& channels() const;
    Outcome readCounts(uint32_t* counts, uint64_t& total) noexcept;
    Outcome readSamples(const std::vector<void*>& columns) noexcept;

    struct File;  // what an open file holds, defined where it is read

private:
    Outcome start(const char* name, const PartRequest& request) noexcept;
    int startThreads(int count);

    std::unique_ptr<LibraryThreads> threads_;  // outlive the file's objects
    int pooled_ = 0;                           // or the caller's pool
    std::unique_ptr<File> file_;
    int32_t height_ = 0;
    int32_t width_ = 0;
    int64_t chunks_ = 0, missing_ = 0;
    SampleClass sampleClass_ = SampleClass::real64;
    const uint32_t* counts_ = nullptr;  // of readCounts, for readSamples
    uint64_t total_ = 0;
    Rounding rounding_;
};
