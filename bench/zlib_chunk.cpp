// What zlib costs for one chunk of a few bytes, as OpenEXR 3.1's ZIP
// compressor calls it: compress2 for each chunk, which sets up and frees
// a stream's whole state every time, against one stream kept and reset
// (deflateReset still clears its hash table). The tiny_tiles benchmark's
// 1 x 1 tiles of three half channels are 6 bytes each. Process-wide
// allocator settings change the first figure (its state is 256 kB of
// heap, grown and given back for each chunk) and not the second.
#include <benchmark/benchmark.h>
#include <zlib.h>

namespace {

constexpr int level = 4;  // the library's default level for ZIP

void compressEachChunk(benchmark::State& state)
{
    Bytef raw[64] = {1, 2, 3, 4, 5, 6}, out[256];
    const uLong size = uLong(state.range(0));
    for (auto _ : state) {
        uLongf outSize = sizeof out;
        ++raw[0];
        if (compress2(out, &outSize, raw, size, level) != Z_OK) state.SkipWithError("compress2 failed");
        benchmark::DoNotOptimize(outSize);
    }
}

void resetOneStream(benchmark::State& state)
{
    Bytef raw[64] = {1, 2, 3, 4, 5, 6}, out[256];
    z_stream stream{};
    if (deflateInit(&stream, level) != Z_OK) {
        state.SkipWithError("deflateInit failed");
        return;
    }
    for (auto _ : state) {
        ++raw[0];
        deflateReset(&stream);
        stream.next_in = raw;
        stream.avail_in = uInt(state.range(0));
        stream.next_out = out;
        stream.avail_out = sizeof out;
        if (deflate(&stream, Z_FINISH) != Z_STREAM_END) state.SkipWithError("deflate failed");
        benchmark::DoNotOptimize(stream.total_out);
    }
    deflateEnd(&stream);
}

}  // namespace

BENCHMARK(compressEachChunk)->Arg(6)->Arg(64);
BENCHMARK(resetOneStream)->Arg(6)->Arg(64);
BENCHMARK_MAIN();
