// seconds = stream_floor(img): the least any save plug-in must spend on its
// input, reading every sample of img once, in storage order (the order the
// memory streams fastest), and doing nothing with it.
#include <mex.h>

#include <chrono>
#include <cstdint>
#include <cstring>

extern "C" void mexFunction(int, mxArray* plhs[], int nrhs, const mxArray* prhs[])
{
    if (nrhs != 1 || !mxIsDouble(prhs[0]) || mxIsComplex(prhs[0]))
        mexErrMsgIdAndTxt("stream_floor:badArguments", "stream_floor(img) takes a real double array");
    const char* bytes = static_cast<const char*>(mxGetData(prhs[0]));
    const size_t words = mxGetNumberOfElements(prhs[0]);
    const auto start = std::chrono::steady_clock::now();
    // Four independent chains keep several loads in flight.
    uint64_t a = 0, b = 0, c = 0, d = 0;
    const auto word = [bytes](size_t i) {
        uint64_t w;
        std::memcpy(&w, bytes + i * 8, 8);
        return w;
    };
    size_t i = 0;
    for (; i + 4 <= words; i += 4) a ^= word(i), b ^= word(i + 1), c ^= word(i + 2), d ^= word(i + 3);
    for (; i < words; ++i) a ^= word(i);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The result depends on every word, so no compiler may skip the reads.
    if ((a ^ b ^ c ^ d) == 0x5eed) mexPrintf(" ");
    plhs[0] = mxCreateDoubleScalar(seconds);
}
