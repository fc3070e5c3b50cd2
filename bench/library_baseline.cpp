// seconds = library_baseline('write', source, target)
// seconds = library_baseline('read', source)
// seconds = library_baseline('decode', source)
//
// What the library alone spends on the pixels that halfsave and halfload
// move: 'write' reads source into a ready half buffer (not timed), then
// times writing it to target with halfsave's header settings through the
// library's own file; 'read' times reading source into a new half buffer;
// 'decode' times the library's fastest read of the benchmark scene on one
// thread, which any reader of it pays: one 32-line chunk (PIZ's) at a time
// into one reused strip of records, which stays in the caches (a 128-line
// strip took 0.24 s against 0.18 s).
// One thread, as the plug-ins use. The timings are taken inside the call,
// so the host's own call overhead counts against the plug-ins only.
#include <ImfHeader.h>
#include <ImfRgbaFile.h>
#include <mex.h>

#include <chrono>
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>

namespace {

using Clock = std::chrono::steady_clock;

struct Pixels {
    std::unique_ptr<Imf::Rgba[]> data;
    int width = 0, height = 0;
};

Pixels readAll(const char* name)
{
    Imf::RgbaInputFile file(name, 0);
    const Imath::Box2i window = file.dataWindow();
    Pixels p;
    p.width = window.max.x - window.min.x + 1;
    p.height = window.max.y - window.min.y + 1;
    p.data.reset(new Imf::Rgba[size_t(p.width) * size_t(p.height)]);
    file.setFrameBuffer(p.data.get() - window.min.x - window.min.y * p.width, 1, size_t(p.width));
    file.readPixels(window.min.y, window.max.y);
    return p;
}

double timedWrite(const char* source, const char* target)
{
    const Pixels p = readAll(source);
    const Clock::time_point start = Clock::now();
    {
        Imf::Header header(p.width, p.height, 1.0f, Imath::V2f(0, 0), 1.0f, Imf::INCREASING_Y, Imf::PIZ_COMPRESSION);
        Imf::RgbaOutputFile file(target, header, Imf::WRITE_RGB, 0);
        file.setFrameBuffer(p.data.get(), 1, size_t(p.width));
        file.writePixels(p.height);
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double timedRead(const char* source)
{
    const Clock::time_point start = Clock::now();
    const Pixels p = readAll(source);
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double timedDecode(const char* source)
{
    const Clock::time_point start = Clock::now();
    Imf::RgbaInputFile file(source, 0);
    const Imath::Box2i window = file.dataWindow();
    const int width = window.max.x - window.min.x + 1, rows = 32;
    std::unique_ptr<Imf::Rgba[]> strip(new Imf::Rgba[size_t(width) * rows]);
    for (int y = window.min.y; y <= window.max.y; y += rows) {
        file.setFrameBuffer(strip.get() - window.min.x - ptrdiff_t(y) * width, 1, size_t(width));
        file.readPixels(y, std::min(window.max.y, y + rows - 1));
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

extern "C" void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[])
{
    char mode[8] = "", source[4096] = "", target[4096] = "", failure[1024] = "";
    if (nrhs < 2 || mxGetString(prhs[0], mode, sizeof mode) || mxGetString(prhs[1], source, sizeof source) ||
        (nrhs > 2 && mxGetString(prhs[2], target, sizeof target)))
        mexErrMsgIdAndTxt("library_baseline:badArguments",
                          "library_baseline('write', source, target), ('read', source) or ('decode', source)");
    double seconds = 0;
    try {
        seconds = std::strcmp(mode, "write") == 0    ? timedWrite(source, target)
                  : std::strcmp(mode, "decode") == 0 ? timedDecode(source)
                                                     : timedRead(source);
    } catch (const std::exception& e) {
        std::snprintf(failure, sizeof failure, "%s", e.what());
    }
    if (failure[0]) mexErrMsgIdAndTxt("library_baseline:failed", "%s", failure);
    plhs[0] = mxCreateDoubleScalar(seconds);
    (void)nlhs;
}
