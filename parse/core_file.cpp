#include "core_file.h"

#include "exr_names.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

int64_t readBytes(exr_const_context_t, void* state, void* buffer, uint64_t n, uint64_t offset,
                  exr_stream_error_func_ptr_t)
{
    ByteSource& source = *static_cast<CoreFile::State*>(state)->source;
    const int64_t got = source.readAt(buffer, n, offset);
    if (got < 0) source.readError = true;
    // OpenEXR's C++ writer marks a multi-part file with a deep part as
    // holding deep data, and gives only the deep parts a version
    // attribute; this core then asks one of every part, and refuses the
    // file. In a multi-part file each part's type says what it holds, so
    // the core is shown the flag cleared (the flags' second byte: 0x10 is
    // multi-part, 0x08 deep data).
    constexpr uint64_t flags = 5;
    if (got > 0 && offset <= flags && flags < offset + uint64_t(got)) {
        unsigned char& byte = static_cast<unsigned char*>(buffer)[flags - offset];
        if (byte & 0x10) byte &= static_cast<unsigned char>(~0x08);
    }
    return got;
}

int64_t sourceSize(exr_const_context_t, void* state)
{
    return int64_t(static_cast<CoreFile::State*>(state)->source->size());
}

// The core's code for memory that ran out (EXR_ERR_OUT_OF_MEMORY) does not
// say that memory ran out: its ZIP decoder (3.2 on) gives it for a chunk that
// inflates to more bytes than the header asks for (libdeflate's
// LIBDEFLATE_INSUFFICIENT_SPACE), and the decoders of PIZ, PXR24 and B44
// for data that runs past its buffer. The core allocates through the
// context's allocator alone, so it is given one that marks the thread
// when an allocation fails; only then does the code mean memory.
thread_local bool allocationFailed = false;

void* allocate(size_t bytes)
{
    void* memory = std::malloc(bytes);
    // malloc(0) may give null without running out of anything.
    if (!memory && bytes != 0) allocationFailed = true;
    return memory;
}

void release(void* memory)
{
    std::free(memory);
}

// Whether an allocation of the core failed on this thread since the last
// question; the mark is cleared, so that a failure the core got over is
// not taken for the cause of a later report.
bool allocationFailedSince()
{
    const bool failed = allocationFailed;
    allocationFailed = false;
    return failed;
}

// The core reports through this instead of printing; the first report is
// the cause, later ones follow from it.
void keepFirstError(exr_const_context_t context, exr_result_t code, const char* message)
{
    void* data = nullptr;
    if (exr_get_user_data(context, &data) != EXR_ERR_SUCCESS || !data) return;
    auto* state = static_cast<CoreFile::State*>(data);
    if (!state->reported) state->reason->set(message);
    state->reported = true;
    if (allocationFailedSince() && code == EXR_ERR_OUT_OF_MEMORY) state->outOfMemory = true;
}

// The core must see the parts and attributes that the C++ library's rules
// found, by name.
bool sameAttributes(exr_const_context_t context, const HeaderSpans& spans, Reason& reason)
{
    int parts = 0;
    if (exr_get_count(context, &parts) != EXR_ERR_SUCCESS || size_t(parts) != spans.attributes.size()) {
        reason.format("its headers read as %d parts in OpenEXR's core and %zu in its C++ library", parts,
                      spans.attributes.size());
        return false;
    }
    for (int p = 0; p < parts; ++p) {
        int32_t count = 0;
        const std::vector<StoredAttribute>& stored = spans.attributes[size_t(p)];
        bool same = exr_get_attribute_count(context, p, &count) == EXR_ERR_SUCCESS && size_t(count) == stored.size();
        for (size_t k = 0; same && k < stored.size(); ++k) {
            const exr_attribute_t* found = nullptr;
            same = exr_get_attribute_by_name(context, p, stored[k].name.c_str(), &found) == EXR_ERR_SUCCESS && found;
        }
        if (!same) {
            reason.format("its header %d reads as other attributes in OpenEXR's core than in its C++ library", p + 1);
            return false;
        }
    }
    return true;
}

// A file that the core refuses may be sound but compressed in a way that
// the linked library lacks (3.1 refuses HTJ2K, which 3.4 reads): the
// walk, which reads no value, finds each header's compression.
bool everyCompressionRead(ByteSource& source, Reason& reason)
{
    HeaderSpans spans;
    Reason walked;
    headersReadAlike(source, spans, walked);
    for (size_t p = 0; p < spans.attributes.size(); ++p)
        for (const StoredAttribute& a : spans.attributes[p]) {
            unsigned char value = 0;
            if (a.name != "compression" || a.type != "compression" || a.size != 1 ||
                source.readAt(&value, 1, a.at) != 1 || value < exrNames::compressionsRead())
                continue;
            char why[256];
            exrNames::unreadCompression(value, why, sizeof why);
            reason.format("its part %zu uses %s", p + 1, why);
            return false;
        }
    return true;
}

// Every OpenEXR file starts with these four bytes. A file that does not is
// said to be of another kind first, rather than by the core's report of
// the two words as numbers. Shorter files are left to the core's report.
bool otherKindOfFile(ByteSource& source, Reason& reason)
{
    static const unsigned char magic[4] = {0x76, 0x2f, 0x31, 0x01};
    unsigned char first[4] = {};
    if (source.readAt(first, 4, 0) != 4 || std::memcmp(first, magic, 4) == 0) return false;
    reason.format("it is not an OpenEXR file: it starts with the bytes %02x %02x %02x %02x, where every OpenEXR "
                  "file starts with 76 2f 31 01",
                  first[0], first[1], first[2], first[3]);
    return true;
}

}  // namespace

CoreFile::~CoreFile()
{
    if (context_) exr_finish(&context_);
}

bool CoreFile::open(ByteSource& source, const char* name, Reason& reason)
{
    state_ = State{&source, &reason, false};
    if (otherKindOfFile(source, reason)) {
        source.headersParsed();
        return false;
    }
    exr_context_initializer_t init = EXR_DEFAULT_CONTEXT_INITIALIZER;
    init.error_handler_fn = keepFirstError;
    init.user_data = &state_;
    init.read_fn = readBytes;
    init.size_fn = sourceSize;
    init.alloc_fn = allocate;
    init.free_fn = release;
    // Without the strict flag the core skips an attribute it cannot parse,
    // reports it and goes on; the C++ library would then read that
    // attribute by its declared size (measured: a 570-byte file whose
    // attribute claims 1.6 GB). A conforming writer never makes the core
    // report anything, so any report refuses the file.
    // The core would mend a chunk table with entries outside the pixel data
    // by walking the chunks from the first; the C++ library is told not to
    // mend it, and the chunks checked must be the ones it reads. A chunk
    // whose entry the core cannot follow is one the file lacks (when it is
    // 0 or points past the end) or damage.
    init.flags |= EXR_CONTEXT_FLAG_DISABLE_CHUNK_RECONSTRUCTION;
    allocationFailedSince();
    const exr_result_t started = exr_start_read(&context_, name, &init);
    // A context that cannot be had at all fails without a report.
    if (started == EXR_ERR_OUT_OF_MEMORY && allocationFailedSince()) state_.outOfMemory = true;
    if (started != EXR_ERR_SUCCESS || state_.reported) {
        const Reason words = reason;
        if (state_.reported) reason.format("its header does not parse (the parser: %s)", words.text);
        else reason.set("it is not a readable OpenEXR file");
        failure_ = everyCompressionRead(source, reason) ? Failure::damaged : Failure::unsupported;
        source.headersParsed();
        return false;
    }
    const bool alike = headersReadAlike(source, spans_, reason);
    source.headersParsed();
    return alike && sameAttributes(context_, spans_, reason);
}

Failure CoreFile::failure() const
{
    if (state_.source && state_.source->readError) return Failure::readFailed;
    return state_.outOfMemory ? Failure::outOfMemory : failure_;
}
