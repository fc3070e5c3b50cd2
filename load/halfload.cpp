// [img, alpha] = halfload(name, 'Part', P, 'Layer', L): reads the R, G, B
// samples of one image in an OpenEXR file as an H x W x 3 double array
// sized by its data window, and its A samples as an H x W one.
#include "exr_load.h"
#include "file_name.h"
#include "host_call.h"
#include "options.h"
#include "pixel_copy.h"

#include <climits>
#include <new>
#include <string>

namespace {

void reportLoadFailure(const LoadOutcome& outcome, const char* name, HostError& error)
{
    const ShownName shown(name);
    const char* why = outcome.reason.text;
    switch (outcome.status) {
    case LoadStatus::ok:
        break;
    case LoadStatus::readFailed:
        error.set("halfload:readFailed", "cannot read \"%s\": %s. Check the name and that it is an OpenEXR image",
                  shown.text, why);
        break;
    case LoadStatus::damaged:
        error.set("halfload:damaged", "cannot read \"%s\": %s; the file is damaged or not an OpenEXR image",
                  shown.text, why);
        break;
    case LoadStatus::unsupported:
        error.set("halfload:unsupported", "cannot read \"%s\": %s", shown.text, why);
        break;
    case LoadStatus::noColorChannels:
        error.set("halfload:noColorChannels", "cannot read \"%s\" as an RGB image: %s", shown.text, why);
        break;
    case LoadStatus::noSuchPart:
        error.set("halfload:noSuchPart", "cannot read the part asked for in \"%s\": %s", shown.text, why);
        break;
    case LoadStatus::noSuchLayer:
        error.set("halfload:noSuchLayer", "cannot read the layer asked for in \"%s\": %s", shown.text, why);
        break;
    case LoadStatus::outOfMemory:
        error.set("halfload:outOfMemory", "cannot read \"%s\": %s; free memory and try again", shown.text, why);
        break;
    }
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

const char* const optionNames[] = {"Part", "Layer"};
const char* const optionTakes[] = {"a part number counted from 1 or a part's name",
                                   "a layer name as text, '' for the channels without a prefix"};
const OptionTable options{"halfload", optionNames, optionTakes, 2};

// The part and layer asked for; the first part's unprefixed channels when
// neither option is given.
bool readRequest(int nrhs, const mxArray* prhs[], PartRequest& request, HostError& error)
{
    const mxArray* values[2];
    if (!readOptions(options, nrhs, prhs, 1, values, error)) return false;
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
    return true;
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
    if (!readRequest(nrhs, prhs, request, error)) return;

    HostText text(nameArray.get());
    if (!text.get()) {
        error.set("halfload:badName", "name cannot be converted to a file name");
        return;
    }
    ZerosCall zeros(3);
    ZerosCall zerosAlpha(1);
    const bool wantAlpha = nlhs == 2;
    const std::string name = expandHome(text.get());
    RgbaReader reader;
    LoadOutcome outcome = reader.open(name.c_str(), request);
    if (outcome.status != LoadStatus::ok) {
        reportLoadFailure(outcome, name.c_str(), error);
        return;
    }
    // The result is made before any pixel is decoded, so that an image too
    // large for memory fails at once; it reaches plhs only once it is full.
    mxArray* result = zeros.make(reader.height(), reader.width());
    mxArray* alpha = result && wantAlpha ? zerosAlpha.make(reader.height(), reader.width()) : nullptr;
    if (!result || (wantAlpha && !alpha)) {
        if (result) mxDestroyArray(result);
        outcome.status = LoadStatus::outOfMemory;
        outcome.reason.format("not enough memory for its %d x %d x %d result (%.0f MB)", reader.height(),
                              reader.width(), wantAlpha ? 4 : 3,
                              double(reader.height()) * reader.width() * (wantAlpha ? 32 : 24) / 1e6);
        reportLoadFailure(outcome, name.c_str(), error);
        return;
    }
    LoadedImage image;
    outcome = reader.read(image);
    if (outcome.status != LoadStatus::ok) {
        mxDestroyArray(result);
        if (alpha) mxDestroyArray(alpha);
        reportLoadFailure(outcome, name.c_str(), error);
        return;
    }
    rgbaToPlanes(image.pixels.get(), image.height, image.width, static_cast<double*>(mxGetData(result)));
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
