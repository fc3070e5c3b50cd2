// seconds = stream_floor(img)        reads every sample of img once, in
//                                    storage order, the order the memory
//                                    streams fastest
// seconds = stream_floor(img, rows)  the same in strips of rows rows, the
//                                    order a save hands scan lines to the
//                                    library in: each column's run of rows
//                                    samples in each plane, strip by strip
// The least any save plug-in must spend on its input, doing nothing with
// it. img is H x W or H x W x 3 double.
#include <mex.h>

#include <chrono>
#include <cstdint>
#include <cstring>

namespace {

uint64_t word(const char* bytes, size_t i)
{
    uint64_t w;
    std::memcpy(&w, bytes + i * 8, 8);
    return w;
}

// Four independent chains keep several loads in flight; the compiler
// vectorizes them.
uint64_t readRun(const char* bytes, size_t first, size_t end)
{
    uint64_t a = 0, b = 0, c = 0, d = 0;
    size_t i = first;
    for (; i + 4 <= end; i += 4)
        a ^= word(bytes, i), b ^= word(bytes, i + 1), c ^= word(bytes, i + 2), d ^= word(bytes, i + 3);
    for (; i < end; ++i) a ^= word(bytes, i);
    return a ^ b ^ c ^ d;
}

uint64_t readStrips(const char* bytes, size_t height, size_t width, size_t planes, size_t rows)
{
    uint64_t all = 0;
    for (size_t y = 0; y < height; y += rows) {
        const size_t end = y + rows < height ? y + rows : height;
        for (size_t x = 0; x < width; ++x)
            for (size_t k = 0; k < planes; ++k) {
                const size_t column = (k * width + x) * height;
                // The runs of the column four ahead, which the hardware
                // does not foresee (the same help the save's copy gets).
                if (x + 4 < width)
                    for (size_t r = y; r < end; r += 8) __builtin_prefetch(bytes + (column + 4 * height + r) * 8);
                all ^= readRun(bytes, column + y, column + end);
            }
    }
    return all;
}

}  // namespace

extern "C" void mexFunction(int, mxArray* plhs[], int nrhs, const mxArray* prhs[])
{
    if (nrhs < 1 || nrhs > 2 || !mxIsDouble(prhs[0]) || mxIsComplex(prhs[0]) || mxGetNumberOfDimensions(prhs[0]) > 3)
        mexErrMsgIdAndTxt("stream_floor:badArguments", "stream_floor(img[, rows]) takes a real H x W [x 3] double array");
    const char* bytes = static_cast<const char*>(mxGetData(prhs[0]));
    const mwSize* extent = mxGetDimensions(prhs[0]);
    const size_t planes = mxGetNumberOfDimensions(prhs[0]) == 3 ? extent[2] : 1;
    const size_t rows = nrhs == 2 ? size_t(mxGetScalar(prhs[1])) : 0;
    const auto start = std::chrono::steady_clock::now();
    const uint64_t all = rows ? readStrips(bytes, extent[0], extent[1], planes, rows)
                              : readRun(bytes, 0, mxGetNumberOfElements(prhs[0]));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The result depends on every word, so no compiler may skip the reads.
    if (all == 0x5eed) mexPrintf(" ");
    plhs[0] = mxCreateDoubleScalar(seconds);
}
