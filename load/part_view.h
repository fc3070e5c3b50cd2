// A part of a multi-part file seen as the single-part file that would hold
// it alone, so that the library's single-part readers (the RGBA interface
// with its layers, luminance-chroma filter and deep compositing) read any
// part exactly as they read the first.
//
// Such a file differs from the multi-part one in its start and in the
// places of its chunks: its version field has no multi-part flag, it has
// the one header and its chunk table, and its chunks follow one another in
// the table's order without the part number that starts each one in a
// multi-part file. The single-part readers rely on that order: after one
// chunk they read the next without seeking. The view serves the made-up
// start from memory and each chunk from the file's own bytes, so nothing
// is copied but the header and table.
#pragma once

#include "byte_source.h"
#include "exr_check.h"
#include "reason.h"

#include <vector>

class PartView : public ByteSource {
public:
    // False, with the reason, when the part's chunk table points anywhere
    // but into the file's pixel data, or a chunk there is not the part's or
    // does not fit in the file.
    bool build(ByteSource& file, const LayoutFacts& facts, Reason& reason);
    uint64_t size() const override { return size_; }
    int64_t readAt(void* buffer, uint64_t n, uint64_t offset) override;

private:
    // A chunk at begin in the view, at from in the file.
    struct Segment {
        uint64_t begin, from, length;
    };
    bool placeChunk(uint64_t offset, const LayoutFacts& facts, uint64_t& length, Reason& reason);

    ByteSource* file_ = nullptr;
    std::vector<unsigned char> head_;
    std::vector<Segment> chunks_;
    uint64_t size_ = 0;
};
