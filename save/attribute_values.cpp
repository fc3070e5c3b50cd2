#include "attribute_values.h"

#include "exr_names.h"
#include "options.h"

#include <ImfBoxAttribute.h>
#include <ImfChromaticitiesAttribute.h>
#include <ImfDeepImageStateAttribute.h>
#include <ImfDoubleAttribute.h>
#include <ImfEnvmapAttribute.h>
#include <ImfFloatAttribute.h>
#include <ImfIntAttribute.h>
#include <ImfKeyCodeAttribute.h>
#include <ImfMatrixAttribute.h>
#include <ImfRationalAttribute.h>
#include <ImfStringAttribute.h>
#include <ImfStringVectorAttribute.h>
#include <ImfTimeCodeAttribute.h>
#include <ImfVecAttribute.h>

#include <cmath>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <vector>

namespace {

using Attribute = std::shared_ptr<Imf::Attribute>;

using exrNames::Kind;

// What each standard kind takes, for messages.
const char* takes(Kind kind)
{
    switch (kind) {
    case Kind::text: return "text (a string attribute)";
    case Kind::number: return "a real scalar (a float attribute)";
    case Kind::pair: return "2 real numbers (a v2f attribute)";
    case Kind::chromaticities:
        return "1 x 8 reals [red.x red.y green.x green.y blue.x blue.y white.x white.y] or a struct with fields "
               "Red, Green, Blue, White, each [x y] (a chromaticities attribute)";
    case Kind::rational: return "[numerator denominator] or a real scalar (a rational attribute)";
    case Kind::textList: return "a cell array of text (a stringvector attribute)";
    case Kind::matrix44: return "a 4 x 4 real matrix (an m44f attribute)";
    case Kind::box: return "4 integers [xMin yMin xMax yMax] (a box2i attribute)";
    case Kind::envmap: return "'latlong' or 'cube' (an envmap attribute)";
    case Kind::deepState: return "'messy', 'sorted', 'nonOverlapping' or 'tidy' (a deepImageState attribute)";
    case Kind::keyCode:
        return "a struct with any of FilmMfcCode, FilmType, Prefix, Count, PerfOffset, PerfsPerFrame, "
               "PerfsPerCount (a keycode attribute)";
    case Kind::timeCode:
        return "a struct with any of Hours, Minutes, Seconds, Frame, DropFrame, ColorFrame, FieldPhase, Bgf0, "
               "Bgf1, Bgf2, UserData (a timecode attribute)";
    }
    return "";
}

bool isReal(const mxArray* v) { return mxIsNumeric(v) && !mxIsComplex(v) && !mxIsSparse(v); }

// The samples of a real array of n elements, in storage (column-major)
// order.
bool reals(const mxArray* v, size_t n, std::vector<double>& out)
{
    if (!isReal(v) || mxGetNumberOfElements(v) != n) return false;
    out.resize(n);
    if (mxIsDouble(v)) {
        std::memcpy(out.data(), mxGetData(v), n * sizeof(double));
        return true;
    }
    // Any other numeric class, element by element through a double.
    for (size_t k = 0; k < n; ++k) {
        if (mxIsSingle(v)) out[k] = static_cast<const float*>(mxGetData(v))[k];
        else if (mxIsInt32(v)) out[k] = static_cast<const int32_t*>(mxGetData(v))[k];
        else if (mxIsUint32(v)) out[k] = static_cast<const uint32_t*>(mxGetData(v))[k];
        else if (mxIsInt16(v)) out[k] = static_cast<const int16_t*>(mxGetData(v))[k];
        else if (mxIsUint16(v)) out[k] = static_cast<const uint16_t*>(mxGetData(v))[k];
        else if (mxIsInt8(v)) out[k] = static_cast<const int8_t*>(mxGetData(v))[k];
        else if (mxIsUint8(v)) out[k] = static_cast<const uint8_t*>(mxGetData(v))[k];
        else if (mxIsInt64(v)) out[k] = double(static_cast<const int64_t*>(mxGetData(v))[k]);
        else if (mxIsUint64(v)) out[k] = double(static_cast<const uint64_t*>(mxGetData(v))[k]);
        else return false;
    }
    return true;
}

bool isInteger(double x, double low, double high) { return std::isfinite(x) && x == std::floor(x) && x >= low && x <= high; }

bool isVector(const mxArray* v) { return mxGetNumberOfDimensions(v) == 2 && (mxGetM(v) == 1 || mxGetN(v) == 1); }

bool textList(const mxArray* v, std::vector<std::string>& out)
{
    if (!mxIsCell(v)) return false;
    const size_t n = mxGetNumberOfElements(v);
    out.resize(n);
    for (size_t k = 0; k < n; ++k) {
        const mxArray* item = mxGetCell(v, k);
        if (!item || !optionText(item, out[k])) return false;
    }
    return true;
}

// A struct's named integer fields, each set by the given setter; false
// for a field of another name or a value that is not a whole number.
template <typename Object, typename Set>
bool fields(const mxArray* v, const char* const names[], int count, Object& object, Set set)
{
    if (!mxIsStruct(v) || mxGetNumberOfElements(v) != 1) return false;
    for (int f = 0; f < mxGetNumberOfFields(v); ++f) {
        const char* given = mxGetFieldNameByNumber(v, f);
        int which = -1;
        for (int k = 0; k < count && which < 0; ++k)
            if (std::strcmp(given, names[k]) == 0) which = k;
        std::vector<double> x;
        const mxArray* value = mxGetFieldByNumber(v, 0, f);
        const bool logical = value && mxIsLogical(value) && mxGetNumberOfElements(value) == 1;
        if (logical) x.assign(1, mxIsLogicalScalarTrue(value) ? 1.0 : 0.0);
        if (which < 0 || !value || (!logical && !reals(value, 1, x)) || !isInteger(x[0], 0, 4294967295.0))
            return false;
        set(object, which, x[0]);  // the library's setters throw on values out of range
    }
    return true;
}

Attribute keyCode(const mxArray* v)
{
    using exrNames::keyCodeFields;
    Imf::KeyCode code;
    const bool ok = fields(v, keyCodeFields, exrNames::count(keyCodeFields), code, [](Imf::KeyCode& c, int k, double x) {
        const int n = int(x);
        switch (k) {
        case 0: c.setFilmMfcCode(n); break;
        case 1: c.setFilmType(n); break;
        case 2: c.setPrefix(n); break;
        case 3: c.setCount(n); break;
        case 4: c.setPerfOffset(n); break;
        case 5: c.setPerfsPerFrame(n); break;
        default: c.setPerfsPerCount(n); break;
        }
    });
    return ok ? std::make_shared<Imf::KeyCodeAttribute>(code) : nullptr;
}

Attribute timeCode(const mxArray* v)
{
    using exrNames::timeCodeFields;
    Imf::TimeCode code;
    const bool ok = fields(v, timeCodeFields, exrNames::count(timeCodeFields), code, [](Imf::TimeCode& c, int k, double x) {
        switch (k) {
        case 0: c.setHours(int(x)); break;
        case 1: c.setMinutes(int(x)); break;
        case 2: c.setSeconds(int(x)); break;
        case 3: c.setFrame(int(x)); break;
        case 4: c.setDropFrame(x != 0); break;
        case 5: c.setColorFrame(x != 0); break;
        case 6: c.setFieldPhase(x != 0); break;
        case 7: c.setBgf0(x != 0); break;
        case 8: c.setBgf1(x != 0); break;
        case 9: c.setBgf2(x != 0); break;
        default: c.setUserData(unsigned(x)); break;
        }
    });
    return ok ? std::make_shared<Imf::TimeCodeAttribute>(code) : nullptr;
}

Attribute chromaticities(const mxArray* v)
{
    std::vector<double> c;
    if (mxIsStruct(v) && mxGetNumberOfElements(v) == 1 && mxGetNumberOfFields(v) == 4) {
        for (const char* corner : exrNames::chromaticityFields) {
            const mxArray* xy = mxGetField(v, 0, corner);
            std::vector<double> pair;
            if (!xy || !reals(xy, 2, pair)) return nullptr;
            c.insert(c.end(), pair.begin(), pair.end());
        }
    } else if (!reals(v, 8, c)) {
        return nullptr;
    }
    using V = Imath::V2f;
    return std::make_shared<Imf::ChromaticitiesAttribute>(
        Imf::Chromaticities(V(float(c[0]), float(c[1])), V(float(c[2]), float(c[3])), V(float(c[4]), float(c[5])),
                            V(float(c[6]), float(c[7]))));
}

// One of the names, in any case, or its number.
bool enumerated(const mxArray* v, const char* const names[], int count, int& which)
{
    std::vector<double> x;
    if (reals(v, 1, x)) {
        if (!isInteger(x[0], 0, count - 1)) return false;
        which = int(x[0]);
        return true;
    }
    return optionChoice(v, names, count, which);
}

template <typename M, typename Element>
M matrixOf(const std::vector<double>& x, int n)
{
    M m;
    // The host's element (i, j) lies at i + j * n.
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) m[i][j] = Element(x[size_t(i + j * n)]);
    return m;
}

Attribute standard(Kind kind, const mxArray* v)
{
    std::string text;
    std::vector<std::string> list;
    std::vector<double> x;
    int which = 0;
    switch (kind) {
    case Kind::text:
        if (optionText(v, text)) return std::make_shared<Imf::StringAttribute>(text);
        break;
    case Kind::number:
        if (reals(v, 1, x)) return std::make_shared<Imf::FloatAttribute>(float(x[0]));
        break;
    case Kind::pair:
        if (reals(v, 2, x)) return std::make_shared<Imf::V2fAttribute>(Imath::V2f(float(x[0]), float(x[1])));
        break;
    case Kind::chromaticities: return chromaticities(v);
    case Kind::rational:
        if (reals(v, 2, x) && isInteger(x[0], INT32_MIN, INT32_MAX) && isInteger(x[1], 1, UINT32_MAX))
            return std::make_shared<Imf::RationalAttribute>(Imf::Rational(int(x[0]), unsigned(x[1])));
        if (reals(v, 1, x) && std::isfinite(x[0]))
            return std::make_shared<Imf::RationalAttribute>(Imf::Rational(x[0]));
        break;
    case Kind::textList:
        if (textList(v, list)) return std::make_shared<Imf::StringVectorAttribute>(list);
        break;
    case Kind::matrix44:
        if (mxGetNumberOfDimensions(v) == 2 && mxGetM(v) == 4 && reals(v, 16, x))
            return std::make_shared<Imf::M44fAttribute>(matrixOf<Imath::M44f, float>(x, 4));
        break;
    case Kind::box:
        if (reals(v, 4, x) && isInteger(x[0], INT32_MIN, INT32_MAX) && isInteger(x[1], INT32_MIN, INT32_MAX) &&
            isInteger(x[2], INT32_MIN, INT32_MAX) && isInteger(x[3], INT32_MIN, INT32_MAX))
            return std::make_shared<Imf::Box2iAttribute>(
                Imath::Box2i(Imath::V2i(int(x[0]), int(x[1])), Imath::V2i(int(x[2]), int(x[3]))));
        break;
    case Kind::envmap:
        if (enumerated(v, exrNames::envmaps, exrNames::count(exrNames::envmaps), which))
            return std::make_shared<Imf::EnvmapAttribute>(Imf::Envmap(which));
        break;
    case Kind::deepState:
        if (enumerated(v, exrNames::deepStates, exrNames::count(exrNames::deepStates), which))
            return std::make_shared<Imf::DeepImageStateAttribute>(Imf::DeepImageState(which));
        break;
    case Kind::keyCode: return keyCode(v);
    case Kind::timeCode: return timeCode(v);
    }
    return nullptr;
}

const char* genericTakes =
    "text, a cell array of text, a real scalar, 2 or 3 reals, or a 3 x 3 or 4 x 4 real matrix";

// Any other name: the type follows the value (see the header).
Attribute generic(const mxArray* v)
{
    std::string text;
    std::vector<std::string> list;
    std::vector<double> x;
    if (optionText(v, text)) return std::make_shared<Imf::StringAttribute>(text);
    if (textList(v, list)) return std::make_shared<Imf::StringVectorAttribute>(list);
    if (!isReal(v) || mxGetNumberOfDimensions(v) != 2) return nullptr;
    const size_t n = mxGetNumberOfElements(v);
    const bool single = mxIsSingle(v), integer = mxIsInt32(v);
    if (!reals(v, n, x)) return nullptr;
    if (n == 1) {
        if (integer) return std::make_shared<Imf::IntAttribute>(int(x[0]));
        if (single) return std::make_shared<Imf::FloatAttribute>(float(x[0]));
        return std::make_shared<Imf::DoubleAttribute>(x[0]);
    }
    if ((n == 2 || n == 3) && isVector(v)) {
        if (n == 2) {
            if (integer) return std::make_shared<Imf::V2iAttribute>(Imath::V2i(int(x[0]), int(x[1])));
            if (single) return std::make_shared<Imf::V2fAttribute>(Imath::V2f(float(x[0]), float(x[1])));
            return std::make_shared<Imf::V2dAttribute>(Imath::V2d(x[0], x[1]));
        }
        if (integer) return std::make_shared<Imf::V3iAttribute>(Imath::V3i(int(x[0]), int(x[1]), int(x[2])));
        if (single) return std::make_shared<Imf::V3fAttribute>(Imath::V3f(float(x[0]), float(x[1]), float(x[2])));
        return std::make_shared<Imf::V3dAttribute>(Imath::V3d(x[0], x[1], x[2]));
    }
    if (integer) return nullptr;
    if (mxGetM(v) == 3 && n == 9)
        return single ? Attribute(std::make_shared<Imf::M33fAttribute>(matrixOf<Imath::M33f, float>(x, 3)))
                      : Attribute(std::make_shared<Imf::M33dAttribute>(matrixOf<Imath::M33d, double>(x, 3)));
    if (mxGetM(v) == 4 && n == 16)
        return single ? Attribute(std::make_shared<Imf::M44fAttribute>(matrixOf<Imath::M44f, float>(x, 4)))
                      : Attribute(std::make_shared<Imf::M44dAttribute>(matrixOf<Imath::M44d, double>(x, 4)));
    return nullptr;
}

void badAttribute(const char* name, const char* what, const mxArray* value, HostError& error)
{
    char got[128];
    describeValue(value, got, sizeof got);
    error.set("halfsave:badArguments", "option 'Attributes': attribute '%s' takes %s; got %s", name, what, got);
}

}  // namespace

bool readAttributes(const mxArray* value, SaveSettings& settings, HostError& error)
{
    if (!mxIsStruct(value) || mxGetNumberOfElements(value) != 1) {
        char got[128];
        describeValue(value, got, sizeof got);
        error.set("halfsave:badArguments",
                  "option 'Attributes' takes a scalar struct whose fields are the attributes, such as "
                  "struct('owner', 'me'); got %s",
                  got);
        return false;
    }
    for (int f = 0; f < mxGetNumberOfFields(value); ++f) {
        const char* name = mxGetFieldNameByNumber(value, f);
        const mxArray* v = mxGetFieldByNumber(value, 0, f);
        if (const exrNames::Layout* owned = exrNames::layoutNamed(name)) {
            error.set("halfsave:badArguments", "option 'Attributes': attribute '%s' belongs to the file's layout; %s",
                      name, owned->setBy);
            return false;
        }
        const exrNames::Standard* known = exrNames::standardNamed(name);
        Attribute attribute;
        try {
            if (v) attribute = known ? standard(known->kind, v) : generic(v);
        } catch (const std::bad_alloc&) {
            throw;
        } catch (const std::exception&) {
            attribute = nullptr;  // a key or time code field out of its range
        }
        if (!attribute) {
            badAttribute(name, known ? takes(known->kind) : genericTakes, v ? v : value, error);
            return false;
        }
        settings.attributes.emplace_back(name, attribute);
    }
    return true;
}
