// [img, alpha] = halfload(name, 'Part', P, 'Layer', L, ...): reads the R,
// G, B samples of one image in an OpenEXR file as an H x W x 3 array sized
// by its data window (or the level or region asked for), and its A samples
// as an H x W one, in the class asked for; or channels by name. With a cell
// array of names, a cell array of such images, the files spread over the
// threads asked for.
#include "batch_call.h"
#include "exr_load.h"
#include "file_batch.h"
#include "file_name.h"
#include "host_call.h"
#include "options.h"
#include "report.h"
#include "whole_number.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <new>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

const char* const classNames[] = {"double", "single", "uint32"};
const mxClassID classIds[] = {mxDOUBLE_CLASS, mxSINGLE_CLASS, mxUINT32_CLASS};
const size_t classBytes[] = {8, 4, 4};

// The arguments of builtin('zeros', height, width, planes, class), made
// before any file is opened: in MATLAB a failed allocation of the host's
// ends the call at once, past our destructors, so nothing of ours may be
// open then. The sizes are filled in once the header is read.
class ZerosCall {
public:
    ZerosCall(int planes, SampleClass sampleClass)
        : args_{mxCreateString("zeros"), mxCreateDoubleScalar(0), mxCreateDoubleScalar(0),
                mxCreateDoubleScalar(planes), mxCreateString(classNames[int(sampleClass)])},
          planes_(planes), class_(classIds[int(sampleClass)])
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
    mxArray* make(int64_t height, int64_t width)
    {
        *mxGetPr(args_[1]) = double(height);
        *mxGetPr(args_[2]) = double(width);
        mxArray* made = nullptr;
        mxArray* failure = nullptr;
        try {
            failure = mexCallMATLABWithTrap(1, &made, 5, args_, "builtin");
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
        if (made && mxGetClassID(made) == class_ && !mxIsComplex(made) && extent[0] == mwSize(height) &&
            extent[1] == mwSize(width) && mxGetNumberOfElements(made) == size_t(height) * size_t(width) * planes_ &&
            (mxGetData(made) || mxGetNumberOfElements(made) == 0))
            return made;
        if (made) mxDestroyArray(made);
        return nullptr;
    }

private:
    mxArray* args_[5];
    size_t planes_;
    mxClassID class_;
};

// What the options ask for; Layer may be given as ''.
struct LoadCall {
    PartRequest request;
    bool layer = false;
    bool progress = false;
    std::vector<double> missing;  // 'Missing' as given, checked against the planes once all are read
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
    std::unordered_set<std::string> seen;
    for (size_t k = 0; k < mxGetNumberOfElements(value); ++k) {
        const mxArray* item = mxGetCell(value, k);
        if (!item || !optionText(item, one) || one.empty()) {
            char got[128];
            describeValue(item ? item : value, got, sizeof got);
            error.set("halfload:badArguments", "option 'Channels' takes channel names as text; element %zu is %s",
                      k + 1, got);
            return false;
        }
        if (!seen.insert(one).second) {
            error.set("halfload:badArguments", "option 'Channels' names '%s' twice; name each channel once",
                      one.substr(0, 200).c_str());
            return false;
        }
        names.push_back(one);
    }
    return true;
}

// 'Level': k, or [kx ky], counted from 1.
bool readLevel(const mxArray* value, LoadCall& call, HostError&)
{
    double level[2];
    const size_t n = mxIsNumeric(value) ? mxGetNumberOfElements(value) : 0;
    if ((n != 1 && n != 2) || !optionWholeNumbers(value, level, n, 1, INT_MAX)) return false;
    call.request.levelX = int(level[0]) - 1;
    call.request.levelY = int(level[n - 1]) - 1;
    return true;
}

// 'Region': [xMin yMin xMax yMax], not inverted, each side at most
// 2^31 - 1 pixels.
bool readRegion(const mxArray* value, LoadCall& call, HostError&)
{
    double box[4];
    if (!optionWholeNumbers(value, box, 4, INT32_MIN, INT32_MAX) || box[0] > box[2] || box[1] > box[3] ||
        box[2] - box[0] >= INT32_MAX || box[3] - box[1] >= INT32_MAX)
        return false;
    call.request.hasRegion = true;
    for (int k = 0; k < 4; ++k) call.request.region[k] = int32_t(box[k]);
    return true;
}

bool readClass(const mxArray* value, LoadCall& call, HostError&)
{
    int which = 0;
    if (!optionChoice(value, classNames, 3, which)) return false;
    call.request.sampleClass = SampleClass(which);
    return true;
}

// 'Deep': 'composite' (a flat image) or 'samples' (a struct of them).
bool readDeep(const mxArray* value, LoadCall& call, HostError&)
{
    static const char* const ways[] = {"composite", "samples"};
    int which = 0;
    if (!optionChoice(value, ways, 2, which)) return false;
    call.request.deepSamples = which == 1;
    return true;
}

// 'Missing': a value for the pixels of chunks that the file lacks; how
// many values it takes is checked once the other options are read.
bool readMissing(const mxArray* value, LoadCall& call, HostError&)
{
    call.request.fillMissing = true;
    return optionReals(value, call.missing);
}

constexpr const char* missingTakes =
    "the value of the pixels of the chunks that the file lacks: a real scalar such as NaN or 0, or a row with a "
    "value for each channel (R G B, or R G B A for colour)";

const Option<LoadCall> options[] = {
    {"Part", "a part number counted from 1 or a part's name", readPart},
    {"Layer", "a layer name as text, '' for the channels without a prefix", readLayer},
    {"Channels", "a channel's full name as text, or a cell array of them, such as {'Z', 'forward.u'}", readChannels},
    {"Threads", threadsTakes,
     [](const mxArray* value, LoadCall& call, HostError&) { return optionThreads(value, call.request.threads); }},
    {"Level", "a level counted from 1: k for a mip level, [kx ky] for a rip level", readLevel},
    {"Region",
     "a box [xMin yMin xMax yMax] of whole pixel coordinates, as DataWindow gives it, with xMin <= xMax and "
     "yMin <= yMax, at most 2147483647 pixels wide and high",
     readRegion},
    {"Class", "'double', 'single' or 'uint32' (uint32 with 'Channels' naming uint channels)", readClass},
    {"Deep", "'composite' for a deep part composited into a flat image, or 'samples' for its samples as they are",
     readDeep},
    {"Missing", missingTakes, readMissing},
    {"Progress", progressTakes,
     [](const mxArray* value, LoadCall& call, HostError&) { return optionFlag(value, call.progress); }},
};

// 'Deep', 'samples' and 'Channels' name channels themselves, and give
// them as one output: no 'Layer', no second output. option is the option
// as the messages name it; the advice follows each message's first words.
bool oneNamedOutput(int nlhs, const LoadCall& call, const char* option, const char* layerAdvice,
                    const char* outputAdvice, HostError& error)
{
    if (call.layer) {
        error.set("halfload:badArguments", "options %s and 'Layer' do not combine: %s", option, layerAdvice);
        return false;
    }
    if (nlhs > 1) {
        error.set("halfload:badArguments", "with %s halfload returns one output%s", option, outputAdvice);
        return false;
    }
    return true;
}

// A deep part's samples come as one struct, of every channel of the part
// or of those named; a layer is no more than channel names. With
// 'Missing', the pixels of the chunks that the file lacks have no
// samples, whatever its value.
bool samplesRequest(int nlhs, const LoadCall& call, HostError& error)
{
    return oneNamedOutput(nlhs, call, "'Deep', 'samples'",
                          "name the layer's channels with 'Channels', such as {'diffuse.R', 'diffuse.A'}",
                          ", a struct with Counts, Names and Samples", error);
}

// The fill of each plane from 'Missing': one value for all, or one for
// each channel, where colour takes R G B (alpha 0: nothing is there) or
// R G B A. In uint32 each must be a whole number that class holds.
bool readFill(const LoadCall& call, PartRequest& request, HostError& error)
{
    if (!request.fillMissing) return true;
    const std::vector<double>& given = call.missing;
    const bool colour = request.channels.empty();
    const size_t planes = colour ? 4 : request.channels.size();
    const bool fits = given.size() == 1 || given.size() == planes || (colour && given.size() == 3);
    if (!fits) {
        error.set("halfload:badArguments",
                  "option 'Missing' takes one value, or one for each of the %zu %s; got %zu", colour ? 3 : planes,
                  colour ? "colour channels R G B (R G B A with alpha)" : "channels named", given.size());
        return false;
    }
    request.fill.assign(planes, given[0]);
    for (size_t k = 0; k < given.size(); ++k) request.fill[k] = given[k];
    if (colour && given.size() == 3) request.fill[3] = 0;
    if (request.sampleClass != SampleClass::uint32) return true;
    for (double v : request.fill)
        if (!isWholeNumber(v, 0, 4294967295.0)) {
            error.set("halfload:badArguments",
                      "option 'Missing' with 'Class', 'uint32' takes whole numbers from 0 to 4294967295; got %g", v);
            return false;
        }
    return true;
}

// The part, layer, level, box and class asked for, or the channels; the
// first part's unprefixed colour, all of it, as doubles when no option is
// given.
bool readRequest(int nlhs, int nrhs, const mxArray* prhs[], LoadCall& call, HostError& error)
{
    if (!readOptions("halfload", options, nrhs, prhs, 1, call, error)) return false;
    if (call.request.deepSamples) return samplesRequest(nlhs, call, error);
    if (!readFill(call, call.request, error)) return false;
    const PartRequest& request = call.request;
    if (request.channels.empty() && request.sampleClass == SampleClass::uint32) {
        error.set("halfload:badArguments",
                  "option 'Class', 'uint32' holds uint channels only: name them with 'Channels', as in "
                  "halfload(name, 'Channels', 'id', 'Class', 'uint32'); colour reads as 'double' or 'single'");
        return false;
    }
    if (request.channels.empty()) return true;
    return oneNamedOutput(nlhs, call, "'Channels'", "channel names are full names, such as 'diffuse.R'; drop 'Layer'",
                          ": alpha is a channel like any other; name it, as in "
                          "halfload(name, 'Channels', {'R', 'G', 'B', 'A'})",
                          error);
}

bool openReader(ExrReader& reader, const std::string& name, const PartRequest& request, HostError& error)
{
    const Outcome outcome = reader.open(name.c_str(), request);
    reportFailure("halfload", outcome, name.c_str(), error);
    return outcome.ok();
}

// A result of planes planes that does not fit, said before any pixel is
// decoded.
void reportNoRoom(const ExrReader& reader, const std::string& name, int planes, SampleClass sampleClass,
                  HostError& error)
{
    Outcome outcome;
    const int k = int(sampleClass);
    outcome.failFormat(Failure::outOfMemory, "not enough memory for its %d x %d x %d %s result (%.0f MB)",
                       reader.height(), reader.width(), planes, classNames[k],
                       double(reader.height()) * reader.width() * double(classBytes[k]) * planes / 1e6);
    reportFailure("halfload", outcome, name.c_str(), error);
}

// The planes of a result, one after another, and for colour the alpha
// plane (or null) after them.
std::vector<void*> planesOf(mxArray* result, int planes, size_t elementBytes, mxArray* alpha, bool colour)
{
    std::vector<void*> out;
    char* base = static_cast<char*>(mxGetData(result));
    const size_t plane = mxGetNumberOfElements(result) / size_t(planes) * elementBytes;
    for (int k = 0; k < planes; ++k) out.push_back(base + size_t(k) * plane);
    if (colour) out.push_back(alpha ? mxGetData(alpha) : nullptr);
    return out;
}

// Once a call, not once a sample: how many samples the colour read
// rounded to half changed, and the call that reads them exactly.
void reportRounding(const Rounding& rounding, const std::string& name, HostError& warning)
{
    if (rounding.samples == 0 || rounding.channels.empty()) return;
    std::string names, call = "halfload(name, ";
    if (rounding.parts > 1) call += "'Part', " + std::to_string(rounding.part) + ", ";
    for (const std::string& channel : rounding.channels)
        names += (names.empty() ? "'" : ", '") + channel.substr(0, 200) + "'";
    const bool one = rounding.channels.size() == 1;
    call += "'Channels', " + (one ? names : "{" + names + "}") + ")";
    warning.set("halfload:rounded",
                "%lld sample%s of \"%s\" changed as the colour read rounded its channel%s %s of float or uint "
                "samples to half, as OpenEXR's RGBA interface does (those beyond half's range to +-Inf); read %s "
                "exactly with %s (warning('off', 'halfload:rounded') silences this)",
                (long long)rounding.samples, rounding.samples == 1 ? "" : "s", ShownName(name.c_str()).text,
                one ? "" : "s", names.c_str(), one ? "it" : "them", call.c_str());
}

// Once a call: how many chunks the part read lacks, which read as the
// fill, or for deep samples, which have none there.
void reportMissing(int64_t missing, int64_t chunks, const std::string& name, HostError& warning,
                   bool samples = false)
{
    if (missing == 0) return;
    warning.set("halfload:incomplete",
                "\"%s\" lacks %lld of the %lld chunks of the part read, as a render that was interrupted or a copy "
                "cut short leaves them; their pixels %s (warning('off', 'halfload:incomplete') silences this)",
                ShownName(name.c_str()).text, (long long)missing, (long long)chunks,
                samples ? "have no samples, a count of 0" : "hold the value of 'Missing'");
}

// The struct of a deep part's samples, made once the file is closed; it
// takes counts and the columns.
mxArray* samplesStruct(mxArray* counts, const std::vector<std::string>& names, std::vector<mxArray*>& columns)
{
    const char* fields[] = {"Counts", "Names", "Samples"};
    mxArray* result = mxCreateStructMatrix(1, 1, 3, fields);
    mxArray* nameCells = mxCreateCellMatrix(1, names.size());
    mxArray* sampleCells = mxCreateCellMatrix(1, names.size());
    for (size_t k = 0; k < names.size(); ++k) {
        mxSetCell(nameCells, k, mxCreateString(names[k].c_str()));
        mxSetCell(sampleCells, k, columns[k]);
    }
    columns.clear();
    mxSetField(result, 0, "Counts", counts);
    mxSetField(result, 0, "Names", nameCells);
    mxSetField(result, 0, "Samples", sampleCells);
    return result;
}

// Host arrays held until they reach the result; destroyed otherwise.
struct HeldArrays {
    HeldArrays() = default;
    HeldArrays(const HeldArrays&) = delete;
    HeldArrays& operator=(const HeldArrays&) = delete;
    ~HeldArrays()
    {
        if (counts) mxDestroyArray(counts);
        for (mxArray* column : columns) mxDestroyArray(column);
    }
    mxArray* counts = nullptr;
    std::vector<mxArray*> columns;
};

// The host's arrays of a deep part's samples, on the host's thread: the
// counts, sized by the header, and once the counts are read and checked
// the samples' columns, sized by them, each made before the samples are
// decoded into it.
struct SamplesMaker {
    explicit SamplesMaker(SampleClass sampleClass)
        : sampleClass(sampleClass), zerosCounts(1, SampleClass::uint32), zerosColumn(1, sampleClass)
    {
    }

    bool makeCounts(const ExrReader& reader, const std::string& name, HeldArrays& held, HostError& error)
    {
        held.counts = zerosCounts.make(reader.height(), reader.width());
        if (!held.counts) reportNoRoom(reader, name, 1, SampleClass::uint32, error);
        return held.counts != nullptr;
    }

    // A column of total samples for each of the channels, and their data.
    Outcome makeColumns(size_t channels, uint64_t total, HeldArrays& held, std::vector<void*>& data)
    {
        Outcome outcome;
        for (size_t k = 0; k < channels; ++k) {
            mxArray* column = total <= uint64_t(INT64_MAX) / 8 ? zerosColumn.make(int64_t(total), 1) : nullptr;
            if (!column) {
                const size_t bytes = classBytes[int(sampleClass)];
                outcome.failFormat(Failure::outOfMemory,
                                   "not enough memory for its %llu samples of %zu channels as %s (%.0f MB)",
                                   (unsigned long long)total, channels, classNames[int(sampleClass)],
                                   double(total) * double(bytes) * double(channels) / 1e6);
                return outcome;
            }
            held.columns.push_back(column);
            data.push_back(mxGetData(column));
        }
        return outcome;
    }

    const SampleClass sampleClass;
    ZerosCall zerosCounts;
    ZerosCall zerosColumn;
};

// The channels a reader reads, by name.
std::vector<std::string> channelNames(const ExrReader& reader)
{
    std::vector<std::string> names;
    for (const ChannelFacts& c : reader.channels()) names.push_back(c.name);
    return names;
}

// halfload(name, 'Deep', 'samples', ...): the counts straight into the
// host's array, then the columns.
void loadSamples(mxArray* plhs[], const std::string& name, const PartRequest& request, HostError& error,
                 HostError& warning)
{
    SamplesMaker maker(request.sampleClass);
    HeldArrays held;
    std::vector<std::string> names;
    {
        ExrReader reader;
        if (!openReader(reader, name, request, error)) return;
        names = channelNames(reader);
        if (!maker.makeCounts(reader, name, held, error)) return;
        uint64_t total = 0;
        Outcome outcome = reader.readCounts(static_cast<uint32_t*>(mxGetData(held.counts)), total);
        std::vector<void*> columns;
        if (outcome.ok()) outcome = maker.makeColumns(names.size(), total, held, columns);
        if (outcome.ok()) outcome = reader.readSamples(columns);
        if (!outcome.ok()) {
            reportFailure("halfload", outcome, name.c_str(), error);
            return;
        }
        reportMissing(reader.missingChunks(), reader.chunks(), name, warning, true);
    }
    plhs[0] = samplesStruct(held.counts, names, held.columns);
    held.counts = nullptr;
}

// The result of one file, made on the host's thread before any pixel is
// decoded, so that an image too large for memory fails at once: the planes
// and, when asked for, alpha. Both null, with the error set, when it did
// not fit.
struct Result {
    mxArray* image = nullptr;
    mxArray* alpha = nullptr;
    // Their planes, taken on the host's thread: Octave's mxGetData keeps
    // a record of the pointers it hands out, which no other thread may
    // touch.
    std::vector<void*> planes;

    void release()
    {
        if (image) mxDestroyArray(image);
        if (alpha) mxDestroyArray(alpha);
        image = alpha = nullptr;
    }
};

// The host's zeros for every file of a call.
struct ResultMaker {
    ResultMaker(const PartRequest& request, bool wantAlpha)
        : colour(request.channels.empty()), planes(colour ? 3 : int(request.channels.size())),
          sampleClass(request.sampleClass), wantAlpha(wantAlpha), zeros(planes, sampleClass),
          zerosAlpha(1, sampleClass)
    {
    }

    bool make(const ExrReader& reader, const std::string& name, Result& result, HostError& error)
    {
        result.image = zeros.make(reader.height(), reader.width());
        result.alpha = result.image && wantAlpha ? zerosAlpha.make(reader.height(), reader.width()) : nullptr;
        if (result.image && (!wantAlpha || result.alpha)) {
            result.planes = planesOf(result.image, planes, classBytes[int(sampleClass)], result.alpha, colour);
            return true;
        }
        result.release();
        reportNoRoom(reader, name, planes + (wantAlpha ? 1 : 0), sampleClass, error);
        return false;
    }

    // On any thread.
    static Outcome read(ExrReader& reader, const Result& result) { return reader.read(result.planes); }

    const bool colour;
    const int planes;
    const SampleClass sampleClass;
    const bool wantAlpha;
    ZerosCall zeros;
    ZerosCall zerosAlpha;
};

void loadOne(int nlhs, mxArray* plhs[], const std::string& name, const PartRequest& request, HostError& error,
             HostError warnings[2])
{
    ResultMaker maker(request, nlhs == 2);
    ExrReader reader;
    if (!openReader(reader, name, request, error)) return;
    Result result;
    if (!maker.make(reader, name, result, error)) return;
    const Outcome outcome = maker.read(reader, result);
    if (!outcome.ok()) {
        result.release();
        reportFailure("halfload", outcome, name.c_str(), error);
        return;
    }
    plhs[0] = result.image;
    if (result.alpha) plhs[1] = result.alpha;
    reportMissing(reader.missingChunks(), reader.chunks(), name, warnings[0]);
    reportRounding(reader.rounded(), name, warnings[1]);
}

// A cell array of the results, of the names' size.
mxArray* cellOf(const mxArray* names, std::vector<Result>& results, mxArray* Result::*member)
{
    mxArray* cell = mxCreateCellArray(mxGetNumberOfDimensions(names), mxGetDimensions(names));
    for (size_t k = 0; k < results.size(); ++k) {
        mxSetCell(cell, k, results[k].*member);
        results[k].*member = nullptr;
    }
    return cell;
}

// After a batch of files: false when it stopped, with the error of the
// first file of the list that failed (its host step's own, or its
// outcome's) and its index; an interrupt the host raises once all is gone.
bool batchSucceeded(const FileBatchResult& ran, size_t hostFailed, const HostError& hostError,
                    const std::vector<Outcome>& outcomes, const std::vector<std::string>& names, HostError& error)
{
    const size_t count = names.size();
    if (!ran.stopped && ran.failed == count) return true;
    if (ran.failed == count) return false;
    if (ran.failed == hostFailed)
        error = hostError;
    else
        reportFailure("halfload", outcomes[ran.failed], names[ran.failed].c_str(), error);
    noteListIndex(error, ran.failed, count);
    return false;
}

// One warning of missing chunks a call, as for one file: the first such
// file's, of the chunks it lacks of all its part's.
void warnFirstMissing(const std::vector<std::pair<int64_t, int64_t>>& missing, const std::vector<std::string>& names,
                      bool samples, HostError& warning)
{
    for (size_t k = 0; k < names.size() && !warning.failed; ++k)
        if (missing[k].first) {
            reportMissing(missing[k].first, missing[k].second, names[k], warning, samples);
            noteListIndex(warning, k, names.size());
        }
}

// A list's names, and how its files go over the threads asked for: with
// at least as many files as threads, each file whole on one of them;
// with fewer, one file at a time, its chunks over the threads.
struct ListSpread {
    std::vector<std::string> names;
    int workers = 1;      // that read files at once
    PartRequest request;  // each file's, with the threads it gets
    // With a file on each worker, the library's threads for the files of
    // the last round, held by the call: once fewer files are left than
    // workers, the host has no more arrays to make and threads go idle, so
    // those files spread their chunks over the pool too, rather than the
    // call waiting on the last file's one thread (0.08 s of 1.2 s for 32
    // frames of 1920 x 1080 on 8 threads).
    std::unique_ptr<LibraryThreads> pool;

    PartRequest requestOf(size_t k) const
    {
        PartRequest own = request;
        if (pool && k + size_t(workers) >= names.size()) own.pooled = pool->count();
        return own;
    }
};

bool spreadList(const mxArray* nameCell, const LoadCall& call, ListSpread& list, HostError& error)
{
    if (!readNameList(nameCell, "halfload", list.names, error)) return false;
    const int threads = std::max(call.request.threads, 1);
    const bool fileEach = list.names.size() >= size_t(threads);
    list.workers = fileEach ? threads : 1;
    list.request = call.request;
    list.request.threads = fileEach ? 0 : threads;
    if (fileEach && threads > 1) list.pool = std::make_unique<LibraryThreads>(threads);
    return true;
}

// Many files, spread as spreadList says. A file's failure stops the call
// with the first failing file of the list; nothing made is returned then.
void loadList(int nlhs, mxArray* plhs[], const mxArray* nameCell, const LoadCall& call, HostInterrupt& interrupt,
              HostError& error, HostError warnings[2])
{
    ListSpread list;
    if (!spreadList(nameCell, call, list, error)) return;
    const std::vector<std::string>& names = list.names;
    const size_t count = names.size();
    const PartRequest& request = list.request;

    ResultMaker maker(request, nlhs == 2);
    std::vector<std::unique_ptr<ExrReader>> readers(count);  // only those in flight are open
    std::vector<Result> results(count);
    std::vector<Outcome> outcomes(count);
    std::vector<std::pair<int64_t, int64_t>> missing(count);  // chunks lacked, of all the part's
    std::vector<Rounding> rounded(count);                     // colour samples the read rounded
    std::vector<HostError> hostErrors(1);  // the host step's error, for the file that failed there
    size_t hostFailed = count;
    ProgressLine progress(call.progress, count);

    FileBatchSteps steps;
    steps.open = [&](size_t k) {
        readers[k] = std::make_unique<ExrReader>();
        outcomes[k] = readers[k]->open(names[k].c_str(), list.requestOf(k));
        if (!outcomes[k].ok()) readers[k].reset();
        return outcomes[k].ok();
    };
    steps.host = [&](size_t k) {
        if (maker.make(*readers[k], names[k], results[k], hostErrors[0])) return true;
        hostFailed = k;
        readers[k].reset();
        return false;
    };
    steps.finish = [&](size_t k) {
        outcomes[k] = maker.read(*readers[k], results[k]);
        missing[k] = {readers[k]->missingChunks(), readers[k]->chunks()};
        rounded[k] = readers[k]->rounded();
        readers[k].reset();
        return outcomes[k].ok();
    };
    steps.tick = [&](size_t done) {
        progress.show(done);
        return interrupt.check();
    };
    const FileBatchResult ran = runFileBatch(count, list.workers, steps);
    if (!batchSucceeded(ran, hostFailed, hostErrors[0], outcomes, names, error)) {
        for (Result& result : results) result.release();
        return;
    }
    plhs[0] = cellOf(nameCell, results, &Result::image);
    if (nlhs == 2) plhs[1] = cellOf(nameCell, results, &Result::alpha);
    // One warning of each kind a call, as for one file: the first such
    // file's.
    warnFirstMissing(missing, names, false, warnings[0]);
    for (size_t k = 0; k < count && !warnings[1].failed; ++k) {
        reportRounding(rounded[k], names[k], warnings[1]);
        if (warnings[1].failed) noteListIndex(warnings[1], k, count);
    }
}

// The deep samples of many files, spread as loadList spreads them: each
// file's counts into a buffer of its own on its worker, then on the host's
// thread the arrays, the counts copied in, and the samples on the worker.
void loadSampleList(mxArray* plhs[], const mxArray* nameCell, const LoadCall& call, HostInterrupt& interrupt,
                    HostError& error, HostError& warning)
{
    ListSpread list;
    if (!spreadList(nameCell, call, list, error)) return;
    const std::vector<std::string>& names = list.names;
    const size_t count = names.size();
    const PartRequest& request = list.request;

    SamplesMaker maker(request.sampleClass);
    std::vector<std::unique_ptr<ExrReader>> readers(count);  // only those in flight are open
    std::vector<std::vector<uint32_t>> counts(count);         // likewise
    std::vector<uint64_t> totals(count);
    std::vector<std::vector<std::string>> channels(count);
    std::vector<HeldArrays> held(count);
    std::vector<std::vector<void*>> columns(count);
    std::vector<Outcome> outcomes(count);
    std::vector<std::pair<int64_t, int64_t>> missing(count);
    std::vector<HostError> hostErrors(1);
    size_t hostFailed = count;
    ProgressLine progress(call.progress, count);

    FileBatchSteps steps;
    steps.open = [&](size_t k) {
        outcomes[k] = guarded([&](Outcome& outcome) {
            readers[k] = std::make_unique<ExrReader>();
            outcome = readers[k]->open(names[k].c_str(), list.requestOf(k));
            if (!outcome.ok()) return;
            channels[k] = channelNames(*readers[k]);
            counts[k].assign(size_t(readers[k]->height()) * size_t(readers[k]->width()), 0u);
            outcome = readers[k]->readCounts(counts[k].data(), totals[k]);
        });
        if (!outcomes[k].ok()) {
            readers[k].reset();
            counts[k] = std::vector<uint32_t>();
        }
        return outcomes[k].ok();
    };
    steps.host = [&](size_t k) {
        Outcome outcome;
        if (maker.makeCounts(*readers[k], names[k], held[k], hostErrors[0])) {
            std::copy(counts[k].begin(), counts[k].end(), static_cast<uint32_t*>(mxGetData(held[k].counts)));
            outcome = maker.makeColumns(channels[k].size(), totals[k], held[k], columns[k]);
            if (outcome.ok()) return true;
            reportFailure("halfload", outcome, names[k].c_str(), hostErrors[0]);
        }
        hostFailed = k;
        readers[k].reset();
        return false;
    };
    steps.finish = [&](size_t k) {
        outcomes[k] = readers[k]->readSamples(columns[k]);
        missing[k] = {readers[k]->missingChunks(), readers[k]->chunks()};
        readers[k].reset();
        counts[k] = std::vector<uint32_t>();
        return outcomes[k].ok();
    };
    steps.tick = [&](size_t done) {
        progress.show(done);
        return interrupt.check();
    };
    const FileBatchResult ran = runFileBatch(count, list.workers, steps);
    if (!batchSucceeded(ran, hostFailed, hostErrors[0], outcomes, names, error)) return;
    mxArray* cell = mxCreateCellArray(mxGetNumberOfDimensions(nameCell), mxGetDimensions(nameCell));
    for (size_t k = 0; k < count; ++k) {
        mxSetCell(cell, k, samplesStruct(held[k].counts, channels[k], held[k].columns));
        held[k].counts = nullptr;
    }
    plhs[0] = cell;
    warnFirstMissing(missing, names, true, warning);
}

// One call; every resource it takes is released when it returns. Its
// warnings, one of each kind, wait until the call's error, if any, is
// raised.
void loadCall(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[], HostInterrupt& interrupt,
              HostError& error, HostError warnings[2])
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
    if (mxIsCell(prhs[0])) {
        LoadCall call;
        if (!readRequest(nlhs, nrhs, prhs, call, error)) return;
        if (call.request.deepSamples)
            loadSampleList(plhs, prhs[0], call, interrupt, error, warnings[0]);
        else
            loadList(nlhs, plhs, prhs[0], call, interrupt, error, warnings);
        return;
    }
    const CharName nameArray(prhs[0]);
    if (!checkFileName(nameArray.get(), "halfload", error)) return;
    LoadCall call;
    if (!readRequest(nlhs, nrhs, prhs, call, error)) return;

    HostText text(nameArray.get());
    if (!text.get()) {
        error.set("halfload:badName", "name cannot be converted to a file name");
        return;
    }
    const std::string name = expandHome(text.get());
    if (call.request.deepSamples) {
        loadSamples(plhs, name, call.request, error, warnings[0]);
        return;
    }
    loadOne(nlhs, plhs, name, call.request, error, warnings);
}

}  // namespace

extern "C" void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[])
{
    HostError warnings[2];  // the part's missing chunks, then the colour's rounding
    HostInterrupt interrupt;
    runCall("halfload", [&](HostError& error) { loadCall(nlhs, plhs, nrhs, prhs, interrupt, error, warnings); });
    interrupt.raiseIfCaught();
    // Only once no error was raised, with every resource of the call
    // gone: each may become an error (warning('error', id)), which ends
    // the call there.
    for (const HostError& warning : warnings) warning.warnIfSet();
}
