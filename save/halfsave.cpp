// halfsave(img, name, 'Compression', c, 'Alpha', a, 'Attributes', s): writes
// a gray (H x W) or colour (H x W x 3) array as an OpenEXR file with half R,
// G, B channels (and A).
#include "attribute_values.h"
#include "exr_names.h"
#include "exr_save.h"
#include "file_name.h"
#include "host_call.h"
#include "options.h"
#include "report.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

// The class of img, as the error message names it.
bool checkImageClass(const mxArray* img, const mxArray* name, HostError& error)
{
    const char* cls = mxGetClassName(img);
    if ((mxIsChar(img) || mxIsClass(img, "string")) && (mxIsNumeric(name) || mxIsLogical(name))) {
        error.set("halfsave:badClass",
                  "the arguments look swapped: img is %s and name is %s; call halfsave(img, name)", cls,
                  mxGetClassName(name));
        return false;
    }
    if (mxIsSparse(img)) {
        error.set("halfsave:badClass", "img must be a full real array; got sparse %s (convert with full(img))", cls);
        return false;
    }
    if (!mxIsDouble(img) && !mxIsSingle(img)) {
        const bool numeric = mxIsNumeric(img) || mxIsLogical(img) || mxIsChar(img);
        error.set("halfsave:badClass", "img must be a real double or single array; got %s%s", cls,
                  numeric ? " (convert with double(img), or im2double(img) to scale integers to [0, 1])" : "");
        return false;
    }
    if (mxIsComplex(img)) {
        error.set("halfsave:badClass", "img must be real; got complex %s (pass real(img) or abs(img))", cls);
        return false;
    }
    return true;
}

// Height, width and the plane offset from img's extents.
bool checkImageShape(const mxArray* img, int32_t& height, int32_t& width, HostError& error)
{
    const mwSize dimensions = mxGetNumberOfDimensions(img);
    if (dimensions != 2 && dimensions != 3) {
        mexPrintf("**Error: img must be 2d or 3d matrix\n");
        error.set("halfsave:badDimensions", "img must be 2d or 3d matrix; got %d dimensions", int(dimensions));
        return false;
    }
    const mwSize* extent = mxGetDimensions(img);
    if (dimensions == 3 && extent[2] != 3) {
        if (extent[2] == 4)
            error.set("halfsave:badChannels",
                      "img must be H x W (gray) or H x W x 3 (colour); got 4 planes. To write the fourth as "
                      "alpha, call halfsave(img(:, :, 1:3), name, 'Alpha', img(:, :, 4))");
        else
            error.set("halfsave:badChannels", "img must be H x W (gray) or H x W x 3 (colour); got %llu planes",
                      (unsigned long long)extent[2]);
        return false;
    }
    if (extent[0] == 0 || extent[1] == 0) {
        error.set("halfsave:emptyImage", "img is empty (%llu x %llu); there is nothing to write",
                  (unsigned long long)extent[0], (unsigned long long)extent[1]);
        return false;
    }
    if (extent[0] > INT32_MAX || extent[1] > INT32_MAX) {
        error.set("halfsave:tooLarge", "img is %llu x %llu; OpenEXR allows at most %d pixels a side",
                  (unsigned long long)extent[0], (unsigned long long)extent[1], INT32_MAX);
        return false;
    }
    height = int32_t(extent[0]);
    width = int32_t(extent[1]);
    return true;
}

bool checkAlpha(const mxArray* alpha, int32_t height, int32_t width)
{
    return (mxIsDouble(alpha) || mxIsSingle(alpha)) && !mxIsComplex(alpha) && !mxIsSparse(alpha) &&
           mxGetNumberOfDimensions(alpha) == 2 && mxGetM(alpha) == size_t(height) && mxGetN(alpha) == size_t(width);
}

// What the options set: the file's settings and the alpha plane, checked
// against the image's size.
struct SaveCall {
    SaveSettings settings;
    std::string notice;  // a hint on the attributes, given as a warning
    const mxArray* alpha = nullptr;
    int32_t height = 0, width = 0;
};

bool readCompression(const mxArray* value, SaveCall& call, HostError&)
{
    int which = 0;
    if (!optionChoice(value, exrNames::compressions, exrNames::count(exrNames::compressions), which)) return false;
    call.settings.compression = Imf::Compression(which);  // the names are in the enumeration's order
    return true;
}

bool readAlpha(const mxArray* value, SaveCall& call, HostError&)
{
    if (!checkAlpha(value, call.height, call.width)) return false;
    call.alpha = value;
    return true;
}

// "one of 'none', 'rle', ..., 'dwab'"
const std::string compressionTakes = [] {
    std::string takes = "one of ";
    for (const char* name : exrNames::compressions) takes += std::string(takes.size() > 7 ? ", '" : "'") + name + "'";
    return takes;
}();

const Option<SaveCall> options[] = {
    {"Compression", compressionTakes.c_str(), readCompression},
    {"Alpha", "an H x W real, full double or single array, as tall and wide as img", readAlpha},
    {"Attributes", "a scalar struct whose fields are header attributes, such as struct('owner', 'me')",
     [](const mxArray* value, SaveCall& call, HostError& error) { return readAttributes(value, call.settings, call.notice, error); }},
    {"Threads", threadsTakes,
     [](const mxArray* value, SaveCall& call, HostError&) { return optionThreads(value, call.settings.threads); }},
};

// The image's planes and, with an alpha of the other class, alpha in the
// image's class: single -> double is exact, and double -> single is the
// first of the two roundings that every double sample takes to half, so
// the file gets the same halves either way.
template <typename Sample>
Outcome saveAs(const std::string& name, const mxArray* img, const mxArray* alpha, int32_t height, int32_t width,
               const SaveSettings& settings, int64_t& overflows)
{
    const bool colour = mxGetNumberOfDimensions(img) == 3;
    PlaneImageOf<Sample> image{static_cast<const Sample*>(mxGetData(img)), height, width,
                               colour ? int64_t(height) * width : 0};
    std::vector<Sample> converted;
    if (alpha && mxIsDouble(alpha) == mxIsDouble(img)) {
        image.alpha = static_cast<const Sample*>(mxGetData(alpha));
    } else if (alpha) {
        converted.resize(size_t(height) * size_t(width));
        if (mxIsDouble(alpha))
            for (size_t k = 0; k < converted.size(); ++k)
                converted[k] = Sample(static_cast<const double*>(mxGetData(alpha))[k]);
        else
            for (size_t k = 0; k < converted.size(); ++k)
                converted[k] = Sample(static_cast<const float*>(mxGetData(alpha))[k]);
        image.alpha = converted.data();
    }
    return saveRgbHalfExr(name.c_str(), image, settings, &overflows);
}

// Once a call, not once a sample: how many samples became +-Inf.
void reportOverflow(int64_t overflows, const char* name, HostError& warning)
{
    if (overflows == 0) return;
    warning.set("halfsave:overflow",
                "%lld sample%s written to \"%s\" lay beyond +-65504, the largest half, and became +-Inf; scale the "
                "image to keep them (warning('off', 'halfsave:overflow') silences this)",
                (long long)overflows, overflows == 1 ? "" : "s", ShownName(name).text);
}

// One call; every resource it takes is released when it returns. A
// warning waits in warning until the call's error, if any, is raised.
void saveCall(int nlhs, int nrhs, const mxArray* prhs[], HostError& error, HostError& warning)
{
    if (nrhs < 2) {
        error.set("halfsave:badArguments",
                  "halfsave takes an image, a file name and options, halfsave(img, name, ...); got %d input%s", nrhs,
                  nrhs == 1 ? "" : "s");
        return;
    }
    if (nlhs > 0) {
        error.set("halfsave:badArguments", "halfsave returns nothing; call it as halfsave(img, name)");
        return;
    }
    const mxArray* img = prhs[0];
    int32_t height = 0, width = 0;
    if (!checkImageClass(img, prhs[1], error) || !checkImageShape(img, height, width, error)) return;
    const CharName nameArray(prhs[1]);
    if (!checkFileName(nameArray.get(), "halfsave", error)) return;

    // Every option is read before any file is touched.
    SaveCall call;
    call.height = height;
    call.width = width;
    if (!readOptions("halfsave", options, nrhs, prhs, 2, call, error)) return;

    HostText text(nameArray.get());
    if (!text.get()) {
        error.set("halfsave:badName", "name cannot be converted to a file name");
        return;
    }
    const std::string name = expandHome(text.get());
    int64_t overflows = 0;
    const Outcome outcome =
        mxIsDouble(img) ? saveAs<double>(name, img, call.alpha, height, width, call.settings, overflows)
                        : saveAs<float>(name, img, call.alpha, height, width, call.settings, overflows);
    reportFailure("halfsave", outcome, name.c_str(), error);
    // One warning a call: an overflow, which changes the image, before a
    // hint on the attributes' names.
    if (!call.notice.empty()) warning.set("halfsave:attributeName", "%s", call.notice.c_str());
    if (outcome.ok()) reportOverflow(overflows, name.c_str(), warning);
}

}  // namespace

extern "C" void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[])
{
    (void)plhs;
    HostError warning;
    runCall("halfsave", [&](HostError& error) { saveCall(nlhs, nrhs, prhs, error, warning); });
    // Only once no error was raised; it may become one (warning('error', id)).
    warning.warnIfSet();
}
