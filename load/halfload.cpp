// [img, alpha] = halfload(name, 'Part', P, 'Layer', L): reads the R, G, B
// samples of one image in an OpenEXR file as an H x W x 3 double array
// sized by its data window, and its A samples as an H x W one.
#include "exr_load.h"
#include "file_name.h"
#include "host_call.h"
#include "options.h"
#include "report.h"
#include "channel_copy.h"
#include "parallel_copy.h"
#include "pixel_copy.h"

#include <climits>
#include <new>
#include <string>
#include <vector>

namespace {

// The arguments of builtin('zeros', height, width, planes), made before any
// file is opened: in MATLAB a failed allocation of the host's ends the call
// at once, past our destructors, so nothing of ours may be open then. The
// sizes are filled in once the header is read.
class ZerosCall {
public:
    explicit ZerosCall(int planes)
        : args_{mxCreateString("zeros"), mxCreateDoubleScalar(0), mxCreateDoubleScalar(0),
                mxCreateDoubleScalar(planes)},
          planes_(planes)
    {
    }
    ~ZerosCall()
    {
        for (mxArray* arg : args_) mxDestroyArray(arg);
    }
    ZerosCall(const ZerosCall&) = delete;
    ZerosCall& operator=(const ZerosCall&) = delete;

    // The host's own zeros(), never one of the user's (builtin skips any
    // zeros.m on the path, which could hand out an array that others
    // share). Octave returns an array it made itself to the caller as it
    // stands, while an mxCreateNumericArray array is copied once more on
    // the way out (0.40 s against 0.23 s for a 9.4-megapixel result). The
    // call is trapped, so that running out of memory is an error of ours,
    // in either host. Null when it failed.
    mxArray* make(int32_t height, int32_t width)
    {
        *mxGetPr(args_[1]) = double(height);
        *mxGetPr(args_[2]) = double(width);
        mxArray* made = nullptr;
        mxArray* failure = nullptr;
        try {
            failure = mexCallMATLABWithTrap(1, &made, 4, args_, "builtin");
        } catch (const std::bad_alloc&) {
            // Octave's trap takes the interpreter's errors only; running out
            // of memory inside a built-in reaches its caller as this.
            return nullptr;
        }
        if (failure) {
            mxDestroyArray(failure);
            return nullptr;
        }
        // zeros(h, w, 1) is h x w.
        const mwSize* extent = made ? mxGetDimensions(made) : nullptr;
        if (made && mxIsDouble(made) && !mxIsComplex(made) && extent[0] == mwSize(height) &&
            extent[1] == mwSize(width) && mxGetNumberOfElements(made) == size_t(height) * size_t(width) * planes_ &&
            mxGetData(made))
            return made;
        if (made) mxDestroyArray(made);
        return nullptr;
    }

private:
    mxArray* args_[4];
    size_t planes_;
};

// What the options ask for; Layer may be given as ''.
struct LoadCall {
    PartRequest request;
    bool layer = false;
};

// 'Part': a number from 1, or a part's name.
bool readPart(const mxArray* value, LoadCall& call, HostError&)
{
    PartRequest& request = call.request;
    if (optionPositiveInteger(value, INT_MAX, request.number)) return true;
    if (mxIsNumeric(value) || !optionText(value, request.name) || request.name.empty()) return false;
    request.number = 0;
    return true;
}

bool readLayer(const mxArray* value, LoadCall& call, HostError&)
{
    call.layer = true;
    return optionText(value, call.request.layer);
}

// 'Channels': one name, or a non-empty cell array of distinct names.
bool readChannels(const mxArray* value, LoadCall& call, HostError& error)
{
    std::vector<std::string>& names = call.request.channels;
    std::string one;
    if (optionText(value, one) && !one.empty()) {
        names.assign(1, one);
        return true;
    }
    if (!mxIsCell(value) || mxGetNumberOfElements(value) == 0) return false;
    for (size_t k = 0; k < mxGetNumberOfElements(value); ++k) {
        const mxArray* item = mxGetCell(value, k);
        if (!item || !optionText(item, one) || one.empty()) {
            char got[128];
            describeValue(item ? item : value, got, sizeof got);
            error.set("halfload:badArguments", "option 'Channels' takes channel names as text; element %zu is %s",
                      k + 1, got);
            return false;
        }
        for (const std::string& earlier : names)
            if (earlier == one) {
                error.set("halfload:badArguments", "option 'Channels' names '%s' twice; name each channel once",
                          one.substr(0, 200).c_str());
                return false;
            }
        names.push_back(one);
    }
    return true;
}

const Option<LoadCall> options[] = {
    {"Part", "a part number counted from 1 or a part's name", readPart},
    {"Layer", "a layer name as text, '' for the channels without a prefix", readLayer},
    {"Channels", "a channel's full name as text, or a cell array of them, such as {'Z', 'forward.u'}", readChannels},
    {"Threads", threadsTakes,
     [](const mxArray* value, LoadCall& call, HostError&) { return optionThreads(value, call.request.threads); }},
};

// The part and layer asked for, or the channels; the first part's
// unprefixed colour when no option is given.
bool readRequest(int nlhs, int nrhs, const mxArray* prhs[], PartRequest& request, HostError& error)
{
    LoadCall call;
    if (!readOptions("halfload", options, nrhs, prhs, 1, call, error)) return false;
    request = call.request;
    if (request.channels.empty()) return true;
    if (call.layer) {
        error.set("halfload:badArguments",
                  "options 'Channels' and 'Layer' do not combine: channel names are full names, such as "
                  "'diffuse.R'; drop 'Layer'");
        return false;
    }
    if (nlhs > 1) {
        error.set("halfload:badArguments",
                  "with 'Channels' halfload returns one output: alpha is a channel like any other; name it, as in "
                  "halfload(name, 'Channels', {'R', 'G', 'B', 'A'})");
        return false;
    }
    return true;
}

bool openReader(RgbaReader& reader, const std::string& name, const PartRequest& request, HostError& error)
{
    const Outcome outcome = reader.open(name.c_str(), request);
    reportFailure("halfload", outcome, name.c_str(), error);
    return outcome.ok();
}

// A result of planes planes that does not fit, said before any pixel is
// decoded.
void reportNoRoom(const RgbaReader& reader, const std::string& name, int planes, HostError& error)
{
    Outcome outcome;
    outcome.failFormat(Failure::outOfMemory, "not enough memory for its %d x %d x %d result (%.0f MB)",
                       reader.height(), reader.width(), planes,
                       double(reader.height()) * reader.width() * 8 * planes / 1e6);
    reportFailure("halfload", outcome, name.c_str(), error);
}

// halfload(name, 'Channels', names): one plane for each channel, in the
// order asked, made before anything is decoded.
void loadChannels(const std::string& name, const PartRequest& request, mxArray* plhs[], HostError& error)
{
    const int count = int(request.channels.size());
    ZerosCall zeros(count);
    RgbaReader reader;
    if (!openReader(reader, name, request, error)) return;
    mxArray* result = zeros.make(reader.height(), reader.width());
    if (!result) {
        reportNoRoom(reader, name, count, error);
        return;
    }
    LoadedChannels channels;
    const Outcome outcome = reader.read(channels);
    if (!outcome.ok()) {
        mxDestroyArray(result);
        reportFailure("halfload", outcome, name.c_str(), error);
        return;
    }
    double* plane = static_cast<double*>(mxGetData(result));
    const size_t planeSize = size_t(channels.height) * size_t(channels.width);
    for (size_t k = 0; k < channels.samples.size(); ++k) {
        const ChannelFacts& c = channels.channels[k];
        channelToPlane(ChannelSamples{channels.samples[k].data(), c.isUint, c.xSampling, c.ySampling},
                       channels.height, channels.width, plane + k * planeSize);
    }
    plhs[0] = result;
}

// One call; every resource it takes is released when it returns.
void loadCall(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[], HostError& error)
{
    if (nrhs < 1) {
        error.set("halfload:badArguments",
                  "halfload takes a file name and options, img = halfload(name, 'Part', P, 'Layer', L); got no input");
        return;
    }
    if (nlhs > 2) {
        error.set("halfload:badArguments",
                  "halfload returns at most two outputs, [img, alpha] = halfload(name, ...); asked for %d", nlhs);
        return;
    }
    const CharName nameArray(prhs[0]);
    if (!checkFileName(nameArray.get(), "halfload", error)) return;
    PartRequest request;
    if (!readRequest(nlhs, nrhs, prhs, request, error)) return;

    HostText text(nameArray.get());
    if (!text.get()) {
        error.set("halfload:badName", "name cannot be converted to a file name");
        return;
    }
    const std::string name = expandHome(text.get());
    if (!request.channels.empty()) {
        loadChannels(name, request, plhs, error);
        return;
    }
    ZerosCall zeros(3);
    ZerosCall zerosAlpha(1);
    const bool wantAlpha = nlhs == 2;
    RgbaReader reader;
    if (!openReader(reader, name, request, error)) return;
    // The result is made before any pixel is decoded, so that an image too
    // large for memory fails at once; it reaches plhs only once it is full.
    mxArray* result = zeros.make(reader.height(), reader.width());
    mxArray* alpha = result && wantAlpha ? zerosAlpha.make(reader.height(), reader.width()) : nullptr;
    if (!result || (wantAlpha && !alpha)) {
        if (result) mxDestroyArray(result);
        reportNoRoom(reader, name, wantAlpha ? 4 : 3, error);
        return;
    }
    LoadedImage image;
    const Outcome outcome = reader.read(image);
    if (!outcome.ok()) {
        mxDestroyArray(result);
        if (alpha) mxDestroyArray(alpha);
        reportFailure("halfload", outcome, name.c_str(), error);
        return;
    }
    rgbaToPlanesOnThreads(image.pixels.get(), image.height, image.width, static_cast<double*>(mxGetData(result)),
                          reader.threads());
    plhs[0] = result;
    if (alpha) {
        rgbaAlphaToPlane(image.pixels.get(), image.height, image.width, static_cast<double*>(mxGetData(alpha)));
        plhs[1] = alpha;
    }
}

}  // namespace

extern "C" void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[])
{
    runCall("halfload", [&](HostError& error) { loadCall(nlhs, plhs, nrhs, prhs, error); });
}
