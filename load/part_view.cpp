/*
 * Builds a start in memory from one part's header and chunk table, then maps the chunks behind it
 * to their places in the file. build fills the table with the view's own offsets and records a
 * segment for each chunk that placeChunk accepts; readAt serves bytes from both. The source is
 * held by pointer, so it must outlive the view, and build must succeed before readAt is used.
 */
#include "part_view.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint64_t partNumberSize = 4;

}  // namespace

// A chunk's length without its part number, from its own header: after the
// part number, a scan-line chunk has its y and a 4-byte size; a tiled one
// four tile and level numbers and a 4-byte size; a deep scan-line one its y
// and the 8-byte sizes of its sample count table, its packed and its
// unpacked samples.
bool PartView::placeChunk(uint64_t offset, const LayoutFacts& facts, uint64_t& length, Reason& reason)
{
    unsigned char head[36];
    const uint64_t fixed = facts.deep ? 28 : facts.tiled ? 20 : 8;
    const char* problem = nullptr;
    // The offset is compared with the file's size first, so that the subtraction cannot wrap.
    if (offset < facts.dataBegin || offset > file_->size() || file_->size() - offset < partNumberSize + fixed ||
        file_->readAt(head, partNumberSize + fixed, offset) != int64_t(partNumberSize + fixed)) {
        problem = "lies outside its pixel data";
    } else if (int64_t(getLittle(head, 4)) != facts.part) {
        problem = "belongs to another part";
    } else {
        // The sizes start at byte 8 of head for deep and scan-line chunks, and at byte 20 for
        // tiles.
        const unsigned char* sizes = head + partNumberSize + (facts.deep ? 4 : fixed - 4);
        // The unpacked size is left out, as those bytes are not stored.
        const uint64_t payload = facts.deep ? getLittle(sizes, 8) + getLittle(sizes + 8, 8) : getLittle(sizes, 4);
        length = fixed + payload;
        const uint64_t room = file_->size() - offset - partNumberSize;
        // Payload is tested by itself because adding fixed to a huge one could wrap length to a
        // small number.
        if ((!facts.deep && payload > 0x7fffffff) || payload > room || length > room)
            problem = "runs past the end of the file";
    }
    if (file_->readError) readError = true;
    if (!problem) return true;
    reason.format("its part %d has a chunk at offset %llu that %s", facts.part + 1, (unsigned long long)offset,
                  problem);
    return false;
}

bool PartView::build(ByteSource& file, const LayoutFacts& facts, Reason& reason)
{
    file_ = &file;
    const uint64_t header = facts.headerEnd - facts.headerBegin;
    const uint64_t table = uint64_t(facts.chunks) * 8;
    if (8 + header + table > facts.dataBegin) {
        reason.set("its headers and chunk tables overlap");
        return false;
    }
    head_.assign(8 + header + table, 0);
    unsigned char* at = head_.data();
    if (file.readAt(at, 4, 0) != 4 || file.readAt(at + 8, header, facts.headerBegin) != int64_t(header) ||
        file.readAt(at + 8 + header, table, facts.tableBegin) != int64_t(table)) {
        if (file.readError) readError = true;
        reason.set("its part's header cannot be read");
        return false;
    }
    putLittle(at + 4, facts.singlePartVersion, 4);
    chunks_.clear();
    chunks_.reserve(size_t(facts.chunks));
    // With a 300-byte header and two chunks, the start takes 8 + 300 + 16 = 324 bytes; if the
    // first chunk's length is 1000, the chunks begin at 324 and 1324.
    uint64_t next = head_.size();
    for (unsigned char* entry = at + 8 + header; entry < at + head_.size(); entry += 8) {
        const uint64_t offset = getLittle(entry, 8);
        uint64_t length = 0;
        if (!placeChunk(offset, facts, length, reason)) return false;
        chunks_.push_back(Segment{next, offset + partNumberSize, length});
        putLittle(entry, next, 8);
        next += length;
    }
    size_ = next;
    return true;
}

int64_t PartView::readAt(void* buffer, uint64_t n, uint64_t offset)
{
    char* out = static_cast<char*>(buffer);
    uint64_t done = 0;
    if (offset < head_.size()) {
        done = std::min<uint64_t>(n, head_.size() - offset);
        std::memcpy(out, head_.data() + offset, size_t(done));
    }
    while (done < n) {
        const uint64_t at = offset + done;
        // Segments are in ascending order of begin, so the one before the first that starts after
        // this position is the only one that can hold it.
        auto after = std::upper_bound(chunks_.begin(), chunks_.end(), at,
                                      [](uint64_t value, const Segment& s) { return value < s.begin; });
        if (after == chunks_.begin()) break;
        const Segment& chunk = *(after - 1);
        if (at >= chunk.begin + chunk.length) break;  // past the last chunk
        // A read across chunks goes piecewise: 100 bytes at 1300 take 24 from the first chunk
        // above and 76 from the second.
        const uint64_t want = std::min(n - done, chunk.begin + chunk.length - at);
        const int64_t got = file_->readAt(out + done, want, chunk.from + (at - chunk.begin));
        if (got < 0) {
            readError = file_->readError = true;
            return -1;
        }
        done += uint64_t(got);
        // A short read ends the loop, and the caller gets the count so far.
        if (uint64_t(got) < want) break;
    }
    return int64_t(done);
}
