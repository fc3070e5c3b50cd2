// info = halfinfo(name): what an OpenEXR file holds, one struct element for
// each part, from its headers alone.
#include "exr_info.h"
#include "file_name.h"
#include "host_call.h"
#include "options.h"
#include "report.h"

#include <string>
#include <vector>

namespace {

// An empty vector gives a 1 x 0 double, not a null pointer. The new array belongs to the caller
// until it is put into a struct, a cell or plhs.
mxArray* row(const std::vector<double>& x)
{
    mxArray* a = mxCreateDoubleMatrix(1, x.size(), mxREAL);
    for (size_t k = 0; k < x.size(); ++k) mxGetPr(a)[k] = x[k];
    return a;
}

// A 1 x n cell of strings. mxSetCell stores the pointer itself, so each string belongs to the cell
// from then on and must not be destroyed or stored elsewhere.
mxArray* texts(const std::vector<std::string>& list)
{
    mxArray* cell = mxCreateCellMatrix(1, list.size());
    for (size_t k = 0; k < list.size(); ++k) mxSetCell(cell, k, mxCreateString(list[k].c_str()));
    return cell;
}

// A 1 x 1 struct from two parallel lists: values[k] goes under names[k], so both need the same
// length. The struct takes the arrays over without copying them, so each must be newly made and
// used once.
mxArray* record(const std::vector<const char*>& names, const std::vector<mxArray*>& values)
{
    mxArray* s = mxCreateStructMatrix(1, 1, int(names.size()), const_cast<const char**>(names.data()));
    for (size_t k = 0; k < names.size(); ++k) mxSetFieldByNumber(s, 0, int(k), values[k]);
    return s;
}

// Calls itself for a record's fields, so a nested value becomes a nested struct: chromaticities,
// for one, give a struct of four 1 x 2 singles.
mxArray* hostValue(const InfoValue& v)
{
    switch (v.kind) {
    case InfoValue::Kind::text: return mxCreateString(v.text.c_str());
    case InfoValue::Kind::texts: return texts(v.texts);
    case InfoValue::Kind::numbers: {
        // The numbers travel as doubles whatever their type. Every int32 and every float fits a
        // double exactly, so the narrowing below gives back the value that the file held.
        const mxClassID cls = v.numberClass == InfoValue::Class::single  ? mxSINGLE_CLASS
                              : v.numberClass == InfoValue::Class::int32 ? mxINT32_CLASS
                                                                         : mxDOUBLE_CLASS;
        // Both sides are column-major, so one running index copies a matrix without a transpose:
        // in a 3 x 3, row 1, column 2 (from 0) is element 1 + 2 * 3 = 7 in both. numbers must hold
        // rows * cols elements.
        mxArray* a = mxCreateNumericMatrix(v.rows, v.cols, cls, mxREAL);
        for (size_t k = 0; k < v.numbers.size(); ++k) {
            if (cls == mxSINGLE_CLASS) static_cast<float*>(mxGetData(a))[k] = float(v.numbers[k]);
            else if (cls == mxINT32_CLASS) static_cast<int32_t*>(mxGetData(a))[k] = int32_t(v.numbers[k]);
            else mxGetPr(a)[k] = v.numbers[k];
        }
        return a;
    }
    case InfoValue::Kind::record: {
        std::vector<const char*> names;
        std::vector<mxArray*> values;
        for (size_t k = 0; k < v.names.size(); ++k) {
            // These pointers look into v.names, which must stay unchanged until record has made
            // the struct.
            names.push_back(v.names[k].c_str());
            values.push_back(hostValue(v.values[k]));
        }
        return record(names, values);
    }
    case InfoValue::Kind::bytes: {
        // An attribute stored as no bytes has dims {1, 0}, which gives a 1 x 0 uint8 array and
        // leaves nothing to copy.
        std::vector<mwSize> dims(v.dims.begin(), v.dims.end());
        mxArray* a = mxCreateNumericArray(dims.size(), dims.data(), mxUINT8_CLASS, mxREAL);
        if (!v.bytes.empty()) std::copy(v.bytes.begin(), v.bytes.end(), static_cast<uint8_t*>(mxGetData(a)));
        return a;
    }
    }
    // Each kind returns above; this gives an empty matrix should the value be none of them.
    return mxCreateDoubleMatrix(0, 0, mxREAL);
}

mxArray* channels(const std::vector<ChannelInfo>& list)
{
    // The position of a name here is the field number used in the loop below, so the two change
    // together.
    const char* names[] = {"Name", "Type", "XSampling", "YSampling", "PLinear"};
    mxArray* s = mxCreateStructMatrix(1, list.size(), 5, names);
    for (size_t k = 0; k < list.size(); ++k) {
        mxSetFieldByNumber(s, k, 0, mxCreateString(list[k].name.c_str()));
        mxSetFieldByNumber(s, k, 1, mxCreateString(list[k].type.c_str()));
        mxSetFieldByNumber(s, k, 2, mxCreateDoubleScalar(list[k].xSampling));
        mxSetFieldByNumber(s, k, 3, mxCreateDoubleScalar(list[k].ySampling));
        mxSetFieldByNumber(s, k, 4, mxCreateLogicalScalar(list[k].pLinear));
    }
    return s;
}

mxArray* attributes(const PartInfo& part)
{
    // One field name for each attribute, in the same order, so k serves both lists. Names may
    // change on the way: "a.b" and "a_b" become a_b and a_b_2, and the AttributeNames field keeps
    // the names as they were.
    const std::vector<std::string> fields = fieldNames(part.attributeNames);
    std::vector<const char*> names;
    std::vector<mxArray*> values;
    for (size_t k = 0; k < fields.size(); ++k) {
        names.push_back(fields[k].c_str());
        values.push_back(hostValue(part.attributeValues[k]));
    }
    return record(names, values);
}

// The order is that of the values array in hostInfo, which fills the fields by number. A field
// added here needs its value at the same place there.
const char* const partFields[] = {"Name", "Type", "DataWindow", "DisplayWindow", "Size", "Channels", "Layers",
                                  "Compression", "LineOrder", "PixelAspectRatio", "ScreenWindowCenter",
                                  "ScreenWindowWidth", "Tiles", "Attributes", "AttributeNames", "FileSize",
                                  "MultiPart", "MissingChunks"};

mxArray* hostInfo(const ExrInfo& info)
{
    const int count = int(sizeof partFields / sizeof partFields[0]);
    mxArray* s = mxCreateStructMatrix(1, info.parts.size(), count, const_cast<const char**>(partFields));
    for (size_t p = 0; p < info.parts.size(); ++p) {
        const PartInfo& part = info.parts[p];
        const std::vector<double> data(part.dataWindow, part.dataWindow + 4);
        const std::vector<double> display(part.displayWindow, part.displayWindow + 4);
        // A part without tiles gets a 0 x 0 double, so isempty on the host tells the two cases
        // apart.
        mxArray* tiles = part.tiled ? record({"XSize", "YSize", "Mode", "Rounding", "Levels"},
                                             {mxCreateDoubleScalar(part.tileWidth), mxCreateDoubleScalar(part.tileHeight),
                                              mxCreateString(part.levelMode.c_str()),
                                              mxCreateString(part.roundingMode.c_str()),
                                              row({double(part.levels[0]), double(part.levels[1])})})
                                    : mxCreateDoubleMatrix(0, 0, mxREAL);
        // Size is height first, as the host's size gives it: a data window of 0 0 1919 1079 gives
        // [1080 1920]. FileSize and MultiPart belong to the whole file and are repeated in each
        // part's element.
        mxArray* values[] = {mxCreateString(part.name.c_str()),
                             mxCreateString(part.type.c_str()),
                             row(data),
                             row(display),
                             row({double(part.height), double(part.width)}),
                             channels(part.channels),
                             texts(part.layers),
                             mxCreateString(part.compression.c_str()),
                             mxCreateString(part.lineOrder.c_str()),
                             mxCreateDoubleScalar(part.pixelAspectRatio),
                             row({part.screenWindowCenter[0], part.screenWindowCenter[1]}),
                             mxCreateDoubleScalar(part.screenWindowWidth),
                             tiles,
                             attributes(part),
                             texts(part.attributeNames),
                             mxCreateDoubleScalar(double(info.fileSize)),
                             mxCreateLogicalScalar(info.multiPart),
                             mxCreateDoubleScalar(double(part.missingChunks))};
        // Reads count entries, so the values array must have no fewer than partFields.
        for (int f = 0; f < count; ++f) mxSetFieldByNumber(s, p, f, values[f]);
    }
    return s;
}

// halfinfo takes no options: reading headers has no use for threads or
// any other setting, and an option that changed nothing would only seem
// to. Whatever follows the name is refused as an unknown option is.
bool noOptions(int nrhs, const mxArray* prhs[], HostError& error)
{
    // True lets the call go on. Otherwise only the first extra argument is looked at, and the
    // error is filled in before false is returned.
    if (nrhs < 2) return true;
    std::string given;
    if (optionText(prhs[1], given)) {
        error.set("halfinfo:badArguments", "unknown option '%s'; halfinfo takes none: info = halfinfo(name)",
                  shortText(given).c_str());
    } else {
        char what[128];
        describeValue(prhs[1], what, sizeof what);
        error.set("halfinfo:badArguments",
                  "argument 2 must be an option name, and halfinfo takes none: info = halfinfo(name); got %s", what);
    }
    return false;
}

// One call; every resource it takes is released when it returns.
void infoCall(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[], HostError& error)
{
    // Comes before anything reads prhs[0], which does not exist in a call without inputs.
    if (nrhs < 1) {
        error.set("halfinfo:badArguments", "halfinfo takes a file name, info = halfinfo(name); got no input");
        return;
    }
    // A call with nlhs of 0 passes: the host still takes plhs[0] and shows it as ans.
    if (nlhs > 1) {
        error.set("halfinfo:badArguments", "halfinfo returns one output, info = halfinfo(name); asked for %d", nlhs);
        return;
    }
    const CharName nameArray(prhs[0]);
    if (!checkFileName(nameArray.get(), "halfinfo", error)) return;
    if (!noOptions(nrhs, prhs, error)) return;
    HostText text(nameArray.get());
    if (!text.get()) {
        error.set("halfinfo:badName", "name cannot be converted to a file name");
        return;
    }
    const std::string name = expandHome(text.get());
    ExrInfo info;
    // The reader closes the file before it returns and makes no host arrays; those are built only
    // after success, from info alone.
    const Outcome outcome = readExrInfo(name.c_str(), info);
    if (!outcome.ok()) {
        reportFailure("halfinfo", outcome, name.c_str(), error);
        return;
    }
    plhs[0] = hostInfo(info);
}

}  // namespace

// infoCall reports a failure by filling error and returning, so its strings and the ExrInfo are
// destroyed before runCall has control again.
extern "C" void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[])
{
    runCall("halfinfo", [&](HostError& error) { infoCall(nlhs, plhs, nrhs, prhs, error); });
}
