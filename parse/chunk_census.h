// Which chunks a file holds. OpenEXR's writers put a table of zeros where
// the chunk offsets go and fill it in when the file is closed: a writer
// that was interrupted leaves 0 for every chunk it did not write and a
// file that ends after the last one it did. A copy cut short keeps the
// table but ends inside a chunk, and the entries after it point past its
// end. Either way a chunk that is not there is missing, not damaged.
#pragma once

#include "byte_source.h"

#include <openexr.h>

#include <cstdint>
#include <vector>

// The chunk that starts last in the file when it runs past the end: where
// its leader is and which part's table names it.
struct CutChunk {
    bool found = false;
    int part = 0;
    int64_t index = 0;  // in its part's table
    uint64_t offset = 0;
};

class ChunkCensus {
public:
    // Reads every part's table (from tablesBegin) and the leader of the
    // chunk that starts last. A chunk is missing when its entry is 0 or
    // points at or past the end of the file, or when it is that last chunk
    // and runs past the end by the sizes its leader gives. False where the
    // tables themselves do not lie whole in the file, which is damage
    // (their entries past the end count as 0), or cannot be read.
    bool take(exr_const_context_t context, ByteSource& source, uint64_t tablesBegin);

    // After take: whether the header gave every part's chunk count, so
    // that take's false means tables the file does not hold whole.
    bool counted() const { return counted_; }
    // After take, whatever it returned: the counts.
    int parts() const { return int(chunks_.size()); }
    int64_t chunks(int part) const { return chunks_[size_t(part)]; }
    int64_t missingCount(int part) const { return counts_[size_t(part)]; }
    // By the chunk's index in its part's table, after take returned true.
    bool isMissing(int part, int64_t index) const { return missing_[size_t(part)][size_t(index)] != 0; }
    const CutChunk& cut() const { return cut_; }
    // An entry points at or past the end, or the last chunk runs past it.
    bool endsEarly() const { return pastTheEnd_ || cut_.found; }

private:
    std::vector<int64_t> chunks_;
    std::vector<std::vector<uint8_t>> missing_;
    std::vector<int64_t> counts_;
    CutChunk cut_;
    bool pastTheEnd_ = false;
    bool counted_ = false;
};
