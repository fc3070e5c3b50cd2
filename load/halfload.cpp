// img = halfload(name): reads an OpenEXR file's R, G, B samples as an
// H x W x 3 double array sized by its data window.
#include "exr_load.h"
#include "host_call.h"
#include "pixel_copy.h"

namespace {

void reportLoadFailure(const LoadOutcome& outcome, const char* name, HostError& error)
{
    switch (outcome.status) {
    case LoadStatus::ok:
        break;
    case LoadStatus::readFailed:
        error.set("halfload:readFailed", "cannot read \"%s\": %s. Check the name and that it is an OpenEXR image",
                  name, outcome.reason.text);
        break;
    case LoadStatus::damaged:
        error.set("halfload:damaged", "cannot read \"%s\": %s; the file is damaged or not an OpenEXR image", name,
                  outcome.reason.text);
        break;
    case LoadStatus::unsupported:
        error.set("halfload:unsupported", "cannot read \"%s\": %s", name, outcome.reason.text);
        break;
    case LoadStatus::noColorChannels:
        error.set("halfload:noColorChannels",
                  "cannot read \"%s\" as an RGB image: %s. Extract the layer you want with another tool", name,
                  outcome.reason.text);
        break;
    case LoadStatus::badDataWindow:
        error.set("halfload:badDataWindow", "cannot read \"%s\": %s; the file is damaged", name,
                  outcome.reason.text);
        break;
    case LoadStatus::outOfMemory:
        error.set("halfload:outOfMemory", "cannot read \"%s\": %s; free memory and try again", name,
                  outcome.reason.text);
        break;
    }
}

// An array the host made itself with its own zeros(): Octave returns such an
// array to the caller as it stands, while an array made by
// mxCreateNumericArray is copied once more on the way out (measured in
// Octave 7: 0.40 s against 0.23 s for a 9.4-megapixel result). Anything but
// a real, full double array of exactly the asked size, as a zeros() of the
// user's own could give, is thrown away for mxCreateNumericArray's.
mxArray* createResult(mwSize height, mwSize width)
{
    const mwSize dims[3] = {height, width, 3};
    mxArray* args[3] = {mxCreateDoubleScalar(double(height)), mxCreateDoubleScalar(double(width)),
                        mxCreateDoubleScalar(3)};
    mxArray* made = nullptr;
    mxArray* failure = mexCallMATLABWithTrap(1, &made, 3, args, "zeros");
    for (mxArray* arg : args) mxDestroyArray(arg);
    if (failure) mxDestroyArray(failure);
    const bool fits = !failure && made && mxIsDouble(made) && !mxIsComplex(made) && !mxIsSparse(made) &&
                      mxGetNumberOfDimensions(made) == 3 && mxGetDimensions(made)[0] == dims[0] &&
                      mxGetDimensions(made)[1] == dims[1] && mxGetDimensions(made)[2] == 3 && mxGetData(made);
    if (fits) return made;
    if (made) mxDestroyArray(made);
    return mxCreateNumericArray(3, dims, mxDOUBLE_CLASS, mxREAL);
}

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

    HostText name(nameArray.get());
    if (!name.get()) {
        error.set("halfload:badName", "name cannot be converted to a file name");
        return;
    }
    LoadedImage image;
    const LoadOutcome outcome = loadRgbaExr(name.get(), image);
    if (outcome.status != LoadStatus::ok) {
        reportLoadFailure(outcome, name.get(), error);
        return;
    }
    // Created only now, after every pixel was read: a failed read leaves no result.
    mxArray* result = createResult(mwSize(image.height), mwSize(image.width));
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
