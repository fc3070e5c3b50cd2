// [img, alpha] = halfload(name, 'Part', P, 'Layer', L): reads the R, G, B
// samples of one image in an OpenEXR file as an H x W x 3 double array
// sized by its data window, and its A samples as an H x W one.
#include "exr_load.h"
#include "file_name.h"
#include "host_call.h"
#include "options.h"
#include "channel_copy.h"
#include "parallel_copy.h"
#include "pixel_copy.h"

#include <climits>
#include <new>
#include <string>
#include <vector>

namespace {

// Each failure's identifier and message: the file's name, then the reason.
struct Report {
    LoadStatus status;
    const char* id;
    const char* pattern;
};

const Report reports[] = {
    {LoadStatus::readFailed, "halfload:readFailed",
     "cannot read \"%s\": %s. Check the name and that it is an OpenEXR image"},
    {LoadStatus::damaged, "halfload:damaged", "cannot read \"%s\": %s; the file is damaged or not an OpenEXR image"},
    {LoadStatus::unsupported, "halfload:unsupported", "cannot read \"%s\": %s"},
    {LoadStatus::noColorChannels, "halfload:noColorChannels", "cannot read \"%s\" as an RGB image: %s"},
    {LoadStatus::noSuchPart, "halfload:noSuchPart", "cannot read the part asked for in \"%s\": %s"},
    {LoadStatus::noSuchLayer, "halfload:noSuchLayer", "cannot read the layer asked for in \"%s\": %s"},
    {LoadStatus::noSuchChannel, "halfload:noSuchChannel", "cannot read the channels asked for in \"%s\": %s"},
    {LoadStatus::outOfMemory, "halfload:outOfMemory", "cannot read \"%s\": %s; free memory and try again"},
};

void reportLoadFailure(const LoadOutcome& outcome, const char* name, HostError& error)
{
    const ShownName shown(name);
    for (const Report& report : reports)
        if (report.status == outcome.status) error.set(report.id, report.pattern, shown.text, outcome.reason.text);
}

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

const char* const optionNames[] = {"Part", "Layer", "Channels", "Threads"};
const char* const optionTakes[] = {"a part number counted from 1 or a part's name",
                                   "a layer name as text, '' for the channels without a prefix",
                                   "a channel's full name as text, or a cell array of them, such as {'Z', 'forward.u'}",
                                   threadsTakes};
const OptionTable options{"halfload", optionNames, optionTakes, 4};

// 'Channels': one name, or a non-empty cell array of distinct names.
bool readChannels(const mxArray* value, std::vector<std::string>& names, HostError& error)
{
    std::string one;
    if (optionText(value, one) && !one.empty()) {
        names.assign(1, one);
        return true;
    }
    if (!mxIsCell(value) || mxGetNumberOfElements(value) == 0) {
        badOption(options, 2, value, error);
        return false;
    }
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

// The part and layer asked for, or the channels; the first part's
// unprefixed colour when no option is given.
bool readRequest(int nlhs, int nrhs, const mxArray* prhs[], PartRequest& request, HostError& error)
{
    const mxArray* values[4];
    if (!readOptions(options, nrhs, prhs, 1, values, error)) return false;
    if (values[3] && !optionThreads(values[3], request.threads)) {
        badOption(options, 3, values[3], error);
        return false;
    }
    if (const mxArray* part = values[0]) {
        if (!optionPositiveInteger(part, INT_MAX, request.number)) {
            if (mxIsNumeric(part) || !optionText(part, request.name) || request.name.empty()) {
                badOption(options, 0, part, error);
                return false;
            }
            request.number = 0;
        }
    }
    if (values[1] && !optionText(values[1], request.layer)) {
        badOption(options, 1, values[1], error);
        return false;
    }
    if (!values[2]) return true;
    if (values[1]) {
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
    return readChannels(values[2], request.channels, error);
}

bool openReader(RgbaReader& reader, const std::string& name, const PartRequest& request, HostError& error)
{
    const LoadOutcome outcome = reader.open(name.c_str(), request);
    if (outcome.status == LoadStatus::ok) return true;
    reportLoadFailure(outcome, name.c_str(), error);
    return false;
}

// A result of planes planes that does not fit, said before any pixel is
// decoded.
void reportNoRoom(const RgbaReader& reader, const std::string& name, int planes, HostError& error)
{
    LoadOutcome outcome;
    outcome.status = LoadStatus::outOfMemory;
    outcome.reason.format("not enough memory for its %d x %d x %d result (%.0f MB)", reader.height(), reader.width(),
                          planes, double(reader.height()) * reader.width() * 8 * planes / 1e6);
    reportLoadFailure(outcome, name.c_str(), error);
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
    const LoadOutcome outcome = reader.read(channels);
    if (outcome.status != LoadStatus::ok) {
        mxDestroyArray(result);
        reportLoadFailure(outcome, name.c_str(), error);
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
    const LoadOutcome outcome = reader.read(image);
    if (outcome.status != LoadStatus::ok) {
        mxDestroyArray(result);
        if (alpha) mxDestroyArray(alpha);
        reportLoadFailure(outcome, name.c_str(), error);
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
    HostError error;
    try {
        loadCall(nlhs, plhs, nrhs, prhs, error);
    } catch (const std::bad_alloc&) {
        // A name or an option's text that did not fit in memory; the
        // arrays of the host are made through a trapped call.
        error.set("halfload:outOfMemory", "halfload ran out of memory; free memory and try again");
    }
    error.raiseIfFailed();
}
