// seconds = library_baseline('write', source, target)
// seconds = library_baseline('read', source)
//
// What the library alone spends on the pixels that halfsave and halfload
// move: 'write' reads source into a ready half buffer (not timed), then
// times writing it to target with halfsave's header settings through the
// library's own file; 'read' times reading source into a new half buffer.
// One thread, as the plug-ins use. The timings are taken inside the call,
// so the host's own call overhead counts against the plug-ins only.
#include <ImfHeader.h>
#include <ImfRgbaFile.h>
#include <mex.h>

#include <chrono>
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

}  // namespace

extern "C" void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[])
{
    char mode[8] = "", source[4096] = "", target[4096] = "", failure[1024] = "";
    if (nrhs < 2 || mxGetString(prhs[0], mode, sizeof mode) || mxGetString(prhs[1], source, sizeof source) ||
        (nrhs > 2 && mxGetString(prhs[2], target, sizeof target)))
        mexErrMsgIdAndTxt("library_baseline:badArguments", "library_baseline('write', source, target) or ('read', source)");
    double seconds = 0;
    try {
        seconds = std::strcmp(mode, "write") == 0 ? timedWrite(source, target) : timedRead(source);
    } catch (const std::exception& e) {
        std::snprintf(failure, sizeof failure, "%s", e.what());
    }
    if (failure[0]) mexErrMsgIdAndTxt("library_baseline:failed", "%s", failure);
    plhs[0] = mxCreateDoubleScalar(seconds);
    (void)nlhs;
}
