// img = halfload(name): reads an OpenEXR file's R, G, B samples as an
// H x W x 3 double array sized by its data window.
#include "exr_load.h"
#include "file_name.h"
#include "host_call.h"
#include "pixel_copy.h"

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
        error.set("halfload:noColorChannels",
                  "cannot read \"%s\" as an RGB image: %s. Extract the layer you want with another tool", shown.text,
                  why);
        break;
    case LoadStatus::outOfMemory:
        error.set("halfload:outOfMemory", "cannot read \"%s\": %s; free memory and try again", shown.text, why);
        break;
    }
}

// The arguments of builtin('zeros', height, width, 3), made before any file
// is opened: in MATLAB a failed allocation of the host's ends the call at
// once, past our destructors, so nothing of ours may be open then. The
// sizes are filled in once the header is read.
class ZerosCall {
public:
    ZerosCall()
        : args_{mxCreateString("zeros"), mxCreateDoubleScalar(0), mxCreateDoubleScalar(0), mxCreateDoubleScalar(3)}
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
        const mwSize* extent = made ? mxGetDimensions(made) : nullptr;
        if (made && mxIsDouble(made) && !mxIsComplex(made) && mxGetNumberOfDimensions(made) == 3 &&
            extent[0] == mwSize(height) && extent[1] == mwSize(width) && extent[2] == 3 && mxGetData(made))
            return made;
        if (made) mxDestroyArray(made);
        return nullptr;
    }

private:
    mxArray* args_[4];
};

// One call; every resource it takes is released when it returns.
void loadCall(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[], HostError& error)
{
    if (nrhs != 1) {
        error.set("halfload:badArguments", "halfload takes one input, img = halfload(name); got %d", nrhs);
        return;
    }
    if (nlhs > 1) {
        error.set("halfload:badArguments", "halfload returns one output, img = halfload(name); asked for %d", nlhs);
        return;
    }
    const CharName nameArray(prhs[0]);
    if (!checkFileName(nameArray.get(), "halfload", error)) return;

    HostText text(nameArray.get());
    if (!text.get()) {
        error.set("halfload:badName", "name cannot be converted to a file name");
        return;
    }
    ZerosCall zeros;
    const std::string name = expandHome(text.get());
    RgbaReader reader;
    LoadOutcome outcome = reader.open(name.c_str());
    if (outcome.status != LoadStatus::ok) {
        reportLoadFailure(outcome, name.c_str(), error);
        return;
    }
    // The result is made before any pixel is decoded, so that an image too
    // large for memory fails at once; it reaches plhs only once it is full.
    mxArray* result = zeros.make(reader.height(), reader.width());
    if (!result) {
        outcome.status = LoadStatus::outOfMemory;
        outcome.reason.format("not enough memory for its %d x %d x 3 result (%.0f MB)", reader.height(),
                              reader.width(), double(reader.height()) * reader.width() * 24 / 1e6);
        reportLoadFailure(outcome, name.c_str(), error);
        return;
    }
    LoadedImage image;
    outcome = reader.read(image);
    if (outcome.status != LoadStatus::ok) {
        mxDestroyArray(result);
        reportLoadFailure(outcome, name.c_str(), error);
        return;
    }
    rgbaToPlanes(image.pixels.get(), image.height, image.width, static_cast<double*>(mxGetData(result)));
    plhs[0] = result;
}

}  // namespace

extern "C" void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[])
{
    HostError error;
    loadCall(nlhs, plhs, nrhs, prhs, error);
    error.raiseIfFailed();
}
