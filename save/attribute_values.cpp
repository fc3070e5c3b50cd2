#include "attribute_values.h"

#include "exr_limits.h"
#include "exr_names.h"
#include "options.h"
#include "stored_attribute.h"
#include "whole_number.h"

#include <ImfBoxAttribute.h>
#include <ImfChromaticitiesAttribute.h>
#include <ImfDeepImageStateAttribute.h>
#include <ImfDoubleAttribute.h>
#include <ImfEnvmapAttribute.h>
#include <ImfFloatAttribute.h>
#include <ImfFloatVectorAttribute.h>
#include <ImfHeader.h>
#include <ImfIntAttribute.h>
#include <ImfKeyCodeAttribute.h>
#include <ImfMatrixAttribute.h>
#include <ImfOpaqueAttribute.h>
#include <ImfPreviewImageAttribute.h>
#include <ImfRationalAttribute.h>
#include <ImfStdIO.h>
#include <ImfStringAttribute.h>
#include <ImfStringVectorAttribute.h>
#include <ImfTimeCodeAttribute.h>
#include <ImfVecAttribute.h>

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <initializer_list>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

using Attribute = std::shared_ptr<Imf::Attribute>;

using exrNames::CodeField;
using exrNames::Kind;
using exrNames::keyCodeFields;
using exrNames::timeCodeFields;

// What each standard kind takes, for messages.
const char* takes(Kind kind)
{
    switch (kind) {
    case Kind::text: return "text (a string attribute)";
    case Kind::number: return "a real scalar (a float attribute)";
    case Kind::pair: return "2 real numbers (a v2f attribute)";
    case Kind::chromaticities:
        return "1 x 8 finite reals [red.x red.y green.x green.y blue.x blue.y white.x white.y] or a struct with "
               "fields Red, Green, Blue, White, each [x y] (a chromaticities attribute)";
    case Kind::rational:
        return "[numerator denominator], a struct with fields Numerator and Denominator, or a real scalar that is "
               "such a fraction (a rational attribute)";
    case Kind::textList: return "a cell array of text (a stringvector attribute)";
    case Kind::matrix44: return "a 4 x 4 real matrix (an m44f attribute)";
    case Kind::box: return "4 whole numbers [xMin yMin xMax yMax] (a box2i attribute)";
    case Kind::envmap: return "'latlong' or 'cube' (an envmap attribute)";
    case Kind::deepState: return "'messy', 'sorted', 'nonOverlapping' or 'tidy' (a deepImageState attribute)";
    case Kind::keyCode:
        return "a struct with any of FilmMfcCode, FilmType, Prefix, Count, PerfOffset, PerfsPerFrame, "
               "PerfsPerCount (a keycode attribute)";
    case Kind::timeCode:
        return "a struct with any of Hours, Minutes, Seconds, Frame, DropFrame, ColorFrame, FieldPhase, Bgf0, "
               "Bgf1, Bgf2, UserData (a timecode attribute)";
    case Kind::preview:
        return "a struct with fields Width, Height and Pixels, a Height x Width x 4 uint8 array (a preview "
               "attribute)";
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

// Why a value of the right form was still refused, for the message.
using Why = std::string;

// A struct's fields, each one of the code's fields by name and a whole
// number (or logical) in its range, set by the given setter. False for
// anything else; why names a field out of its range.
template <typename Object, typename Set>
bool codeFields(const mxArray* v, const CodeField* table, int count, Object& object, Set set, Why& why)
{
    if (!mxIsStruct(v) || mxGetNumberOfElements(v) != 1) return false;
    for (int f = 0; f < mxGetNumberOfFields(v); ++f) {
        const char* given = mxGetFieldNameByNumber(v, f);
        int which = -1;
        for (int k = 0; k < count && which < 0; ++k)
            if (std::strcmp(given, table[k].name) == 0) which = k;
        std::vector<double> x;
        const mxArray* value = mxGetFieldByNumber(v, 0, f);
        const bool logical = value && mxIsLogical(value) && mxGetNumberOfElements(value) == 1;
        if (logical) x.assign(1, mxIsLogicalScalarTrue(value) ? 1.0 : 0.0);
        if (which < 0 || !value || (!logical && !reals(value, 1, x))) return false;
        const CodeField& field = table[which];
        if (!isWholeNumber(x[0], field.low, field.high)) {
            char got[128];
            describeValue(value, got, sizeof got);
            why = std::string("field ") + field.name + " takes " + wholeNumberTakes(field.low, field.high) +
                  "; got " + got;
            return false;
        }
        set(object, which, x[0]);
    }
    return true;
}

Attribute keyCode(const mxArray* v, Why& why)
{
    Imf::KeyCode code;
    const bool ok = codeFields(v, keyCodeFields, exrNames::count(keyCodeFields), code, [](Imf::KeyCode& c, int k, double x) {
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
    }, why);
    return ok ? std::make_shared<Imf::KeyCodeAttribute>(code) : nullptr;
}

Attribute timeCode(const mxArray* v, Why& why)
{
    Imf::TimeCode code;
    const bool ok = codeFields(v, timeCodeFields, exrNames::count(timeCodeFields), code, [](Imf::TimeCode& c, int k, double x) {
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
    }, why);
    return ok ? std::make_shared<Imf::TimeCodeAttribute>(code) : nullptr;
}

bool isRow(const mxArray* v, size_t n)
{
    return mxGetNumberOfDimensions(v) == 2 && mxGetM(v) == 1 && mxGetN(v) == n;
}

bool finiteRow(const mxArray* v, size_t n, std::vector<double>& x)
{
    if (!isRow(v, n) || !reals(v, n, x)) return false;
    for (double e : x)
        if (!std::isfinite(e)) return false;
    return true;
}

// A scalar struct with exactly these fields, in any order.
bool hasFields(const mxArray* v, std::initializer_list<const char*> names)
{
    if (!mxIsStruct(v) || mxGetNumberOfElements(v) != 1 || mxGetNumberOfFields(v) != int(names.size())) return false;
    for (const char* name : names)
        if (mxGetFieldNumber(v, name) < 0) return false;
    return true;
}

Attribute chromaticities(const mxArray* v)
{
    std::vector<double> c;
    if (hasFields(v, {"Red", "Green", "Blue", "White"})) {
        for (const char* corner : exrNames::chromaticityFields) {
            std::vector<double> pair;
            if (!finiteRow(mxGetField(v, 0, corner), 2, pair)) return nullptr;
            c.insert(c.end(), pair.begin(), pair.end());
        }
    } else if (!finiteRow(v, 8, c)) {
        return nullptr;
    }
    using V = Imath::V2f;
    return std::make_shared<Imf::ChromaticitiesAttribute>(
        Imf::Chromaticities(V(float(c[0]), float(c[1])), V(float(c[2]), float(c[3])), V(float(c[4]), float(c[5])),
                            V(float(c[6]), float(c[7]))));
}

// Video rates of the NTSC family, k * 1000 / 1001 frames a second, typed
// as their usual decimals (23.976, 29.97, 59.94): the library's own
// conversion would make 23.976 the exact 2997/125.
bool videoRate(double x, int& k)
{
    for (int rate : {24, 30, 48, 60, 120, 240})
        if (std::fabs(x - rate * 1000.0 / 1001.0) < 0.005) {
            k = rate;
            return true;
        }
    return false;
}

Attribute rational(const mxArray* v, Why& why)
{
    std::vector<double> x, d;
    if (hasFields(v, {"Numerator", "Denominator"})) {
        if (!reals(mxGetField(v, 0, "Numerator"), 1, x) || !reals(mxGetField(v, 0, "Denominator"), 1, d)) return nullptr;
        x.push_back(d[0]);
    } else if (!reals(v, mxGetNumberOfElements(v) == 1 ? 1 : 2, x)) {
        return nullptr;
    }
    if (x.size() == 2)
        return isWholeNumber(x[0], INT32_MIN, INT32_MAX) && isWholeNumber(x[1], 1, UINT32_MAX)
                   ? std::make_shared<Imf::RationalAttribute>(Imf::Rational(int(x[0]), unsigned(x[1])))
                   : nullptr;
    int k = 0;
    if (videoRate(x[0], k)) return std::make_shared<Imf::RationalAttribute>(Imf::Rational(k * 1000, 1001));
    // The library's fraction, if it stands for the number: it makes 3e9
    // and 1e300 1/0, and 1e-10 0/1.
    const Imf::Rational r = std::isfinite(x[0]) ? Imf::Rational(x[0]) : Imf::Rational(1, 0);
    if (r.d != 0 && std::fabs(double(r) - x[0]) <= 1e-6 * std::fabs(x[0])) return std::make_shared<Imf::RationalAttribute>(r);
    char got[64];
    std::snprintf(got, sizeof got, "%.17g", x[0]);
    why = std::string("a real scalar that is a fraction of a 32-bit numerator and denominator; got ") + got;
    return nullptr;
}

// halfinfo's preview: Width, Height and the Height x Width x 4 bytes.
Attribute preview(const mxArray* v)
{
    std::vector<double> w, h;
    if (!hasFields(v, {"Width", "Height", "Pixels"}) || !reals(mxGetField(v, 0, "Width"), 1, w) ||
        !reals(mxGetField(v, 0, "Height"), 1, h) || !isWholeNumber(w[0], 0, 1 << 15) ||
        !isWholeNumber(h[0], 0, 1 << 15))
        return nullptr;
    const mxArray* pixels = mxGetField(v, 0, "Pixels");
    const size_t width = size_t(w[0]), height = size_t(h[0]);
    const mwSize* dims = pixels ? mxGetDimensions(pixels) : nullptr;
    const bool fits = pixels && mxIsUint8(pixels) && !mxIsComplex(pixels) && mxGetNumberOfElements(pixels) == width * height * 4 &&
                      (width * height == 0 || (mxGetNumberOfDimensions(pixels) == 3 && size_t(dims[0]) == height && size_t(dims[1]) == width));
    if (!fits) return nullptr;
    const uint8_t* planes = static_cast<const uint8_t*>(mxGetData(pixels));
    std::vector<Imf::PreviewRgba> rgba(width * height);
    for (size_t r = 0; r < height; ++r)
        for (size_t c = 0; c < width; ++c) {
            const size_t at = r + c * height, plane = width * height;
            rgba[r * width + c] = Imf::PreviewRgba(planes[at], planes[at + plane], planes[at + 2 * plane], planes[at + 3 * plane]);
        }
    return std::make_shared<Imf::PreviewImageAttribute>(Imf::PreviewImage(unsigned(width), unsigned(height), rgba.data()));
}

// halfinfo's form of a type that it gives as bytes: the type name and the
// bytes. A type that the library knows (a layout's type under another
// name, a deepImageState, from 3.4 bytes) is read by the library's own
// reader of it, which must take the bytes whole: from 3.3 the library's
// writer refuses an attribute of a known type's name that is not its own
// class of it (Imf::Context::addHeader). Any other type keeps its bytes as
// they are.
Attribute opaque(const mxArray* v, Why& why)
{
    std::string type;
    if (!hasFields(v, {"Type", "Bytes"}) || !optionText(mxGetField(v, 0, "Type"), type) || type.empty() ||
        type.size() > 255)
        return nullptr;
    const mxArray* bytes = mxGetField(v, 0, "Bytes");
    if (!bytes || !mxIsUint8(bytes) || mxIsComplex(bytes) || mxGetNumberOfElements(bytes) > size_t(INT32_MAX))
        return nullptr;
    const size_t n = mxGetNumberOfElements(bytes);
    Imf::StdISStream in;
    in.str(std::string(n ? static_cast<const char*>(mxGetData(bytes)) : "", n));
    Imf::staticInitialize();  // the library's types are registered from the first header made
    const bool known = Imf::Attribute::knownType(type.c_str());
    const Attribute attribute(known ? Imf::Attribute::newAttribute(type.c_str()) : new Imf::OpaqueAttribute(type.c_str()));
    bool whole = true;
    try {
        attribute->readValueFrom(in, int(n), 2);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        whole = false;  // the reader ran out of bytes, or refused them
    }
    if (known && (!whole || in.tellg() != n)) {
        why = "its " + std::to_string(n) + " bytes are not one " + shortText(type) + " value, as OpenEXR reads one";
        return nullptr;
    }
    return attribute;
}

// One of the names, in any case, or its number.
bool enumerated(const mxArray* v, const char* const names[], int count, int& which)
{
    std::vector<double> x;
    if (reals(v, 1, x)) {
        if (!isWholeNumber(x[0], 0, count - 1)) return false;
        which = int(x[0]);
        return true;
    }
    return optionChoice(v, names, count, which);
}

// An attribute that takes the value over rather than copying it: a long
// text is then held once until the header takes it.
template <typename TypedAttribute, typename Value>
Attribute takeOver(Value& value)
{
    auto attribute = std::make_shared<TypedAttribute>();
    attribute->value() = std::move(value);
    return attribute;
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

Attribute standard(Kind kind, const mxArray* v, Why& why)
{
    std::string text;
    std::vector<std::string> list;
    std::vector<double> x;
    int which = 0;
    switch (kind) {
    case Kind::text:
        if (optionText(v, text)) return takeOver<Imf::StringAttribute>(text);
        break;
    case Kind::number:
        if (reals(v, 1, x)) return std::make_shared<Imf::FloatAttribute>(float(x[0]));
        break;
    case Kind::pair:
        if (reals(v, 2, x)) return std::make_shared<Imf::V2fAttribute>(Imath::V2f(float(x[0]), float(x[1])));
        break;
    case Kind::chromaticities: return chromaticities(v);
    case Kind::rational: return rational(v, why);
    case Kind::textList:
        if (textList(v, list)) return takeOver<Imf::StringVectorAttribute>(list);
        break;
    case Kind::matrix44:
        if (mxGetNumberOfDimensions(v) == 2 && mxGetM(v) == 4 && reals(v, 16, x))
            return std::make_shared<Imf::M44fAttribute>(matrixOf<Imath::M44f, float>(x, 4));
        break;
    case Kind::box:
        if (reals(v, 4, x) && isWholeNumber(x[0], INT32_MIN, INT32_MAX) &&
            isWholeNumber(x[1], INT32_MIN, INT32_MAX) && isWholeNumber(x[2], INT32_MIN, INT32_MAX) &&
            isWholeNumber(x[3], INT32_MIN, INT32_MAX))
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
    case Kind::keyCode: return keyCode(v, why);
    case Kind::timeCode: return timeCode(v, why);
    case Kind::preview: return preview(v);
    }
    return nullptr;
}

const char* genericTakes =
    "text, a cell array of text, a real scalar, 2, 3 or 4 reals, a single column, a 3 x 3 or 4 x 4 real matrix, "
    "or a struct as halfinfo gives a rational, chromaticities, key code, time code, preview or an unknown type";

// A struct in one of the forms that halfinfo gives, under any name.
Attribute record(const mxArray* v, Why& why)
{
    if (hasFields(v, {"Numerator", "Denominator"})) return rational(v, why);
    if (hasFields(v, {"Red", "Green", "Blue", "White"})) return chromaticities(v);
    if (hasFields(v, {"Width", "Height", "Pixels"})) return preview(v);
    if (hasFields(v, {"Type", "Bytes"})) return opaque(v, why);
    if (mxGetNumberOfFields(v) == exrNames::count(keyCodeFields) && mxGetFieldNumber(v, keyCodeFields[0].name) >= 0)
        return keyCode(v, why);
    if (mxGetNumberOfFields(v) == exrNames::count(timeCodeFields) && mxGetFieldNumber(v, timeCodeFields[0].name) >= 0)
        return timeCode(v, why);
    return nullptr;
}

// n reals as an int, float or double vector attribute of 2 or 3 elements,
// or a box of 4.
Attribute vector(const std::vector<double>& x, bool integer, bool single)
{
    using namespace Imath;
    if (x.size() == 2) {
        if (integer) return std::make_shared<Imf::V2iAttribute>(V2i(int(x[0]), int(x[1])));
        if (single) return std::make_shared<Imf::V2fAttribute>(V2f(float(x[0]), float(x[1])));
        return std::make_shared<Imf::V2dAttribute>(V2d(x[0], x[1]));
    }
    if (x.size() == 3) {
        if (integer) return std::make_shared<Imf::V3iAttribute>(V3i(int(x[0]), int(x[1]), int(x[2])));
        if (single) return std::make_shared<Imf::V3fAttribute>(V3f(float(x[0]), float(x[1]), float(x[2])));
        return std::make_shared<Imf::V3dAttribute>(V3d(x[0], x[1], x[2]));
    }
    if (integer) return std::make_shared<Imf::Box2iAttribute>(Box2i(V2i(int(x[0]), int(x[1])), V2i(int(x[2]), int(x[3]))));
    if (single)
        return std::make_shared<Imf::Box2fAttribute>(Box2f(V2f(float(x[0]), float(x[1])), V2f(float(x[2]), float(x[3]))));
    return nullptr;  // OpenEXR has no box of doubles
}

// Any other name: the type follows the value (see the header).
Attribute generic(const mxArray* v, Why& why)
{
    std::string text;
    std::vector<std::string> list;
    std::vector<double> x;
    if (optionText(v, text)) return takeOver<Imf::StringAttribute>(text);
    if (textList(v, list)) return takeOver<Imf::StringVectorAttribute>(list);
    if (mxIsStruct(v)) return record(v, why);
    if (!isReal(v) || mxGetNumberOfDimensions(v) != 2) return nullptr;
    const size_t n = mxGetNumberOfElements(v);
    const bool single = mxIsSingle(v), integer = mxIsInt32(v);
    if (!reals(v, n, x)) return nullptr;
    if (n == 1) {
        if (integer) return std::make_shared<Imf::IntAttribute>(int(x[0]));
        if (single) return std::make_shared<Imf::FloatAttribute>(float(x[0]));
        return std::make_shared<Imf::DoubleAttribute>(x[0]);
    }
    // A single column is a float vector: halfinfo gives one so.
    if (single && mxGetN(v) == 1) return std::make_shared<Imf::FloatVectorAttribute>(std::vector<float>(x.begin(), x.end()));
    if (mxGetM(v) == 1 && n >= 2 && n <= 4) return vector(x, integer, single);
    if (n == 2 || n == 3) return vector(x, integer, single);  // a column of 2 or 3 doubles or ints
    if (integer) return nullptr;
    if (mxGetM(v) == 3 && n == 9)
        return single ? Attribute(std::make_shared<Imf::M33fAttribute>(matrixOf<Imath::M33f, float>(x, 3)))
                      : Attribute(std::make_shared<Imf::M33dAttribute>(matrixOf<Imath::M33d, double>(x, 3)));
    if (mxGetM(v) == 4 && n == 16)
        return single ? Attribute(std::make_shared<Imf::M44fAttribute>(matrixOf<Imath::M44f, float>(x, 4)))
                      : Attribute(std::make_shared<Imf::M44dAttribute>(matrixOf<Imath::M44d, double>(x, 4)));
    return nullptr;
}

void badAttribute(const char* name, const char* what, const mxArray* value, const Why& why, HostError& error)
{
    if (!why.empty()) {
        error.set("halfsave:badArguments", "option 'Attributes': attribute '%s': %s", name, why.c_str());
        return;
    }
    char got[128];
    describeValue(value, got, sizeof got);
    error.set("halfsave:badArguments", "option 'Attributes': attribute '%s' takes %s; got %s", name, what, got);
}

// Names that the file could not hold apart: the host ends a field name at
// its first NUL, and OpenEXR holds at most 255 bytes of one. given: the
// names are 'AttributeNames' elements, not the fields' own.
bool namesApart(const std::vector<std::string>& names, bool given, HostError& error)
{
    const char* option = given ? "AttributeNames" : "Attributes";
    const char* item = given ? "element" : "field";
    std::unordered_map<std::string, size_t> seen;
    for (size_t f = 0; f < names.size(); ++f) {
        const std::string& name = names[f];
        if (name.empty()) {
            error.set("halfsave:badArguments", "option '%s': %s %zu %s; an attribute needs a name", option, item,
                      f + 1, given ? "is empty" : "has an empty name (or one that starts with a NUL)");
            return false;
        }
        if (name.size() > exrLimits::longestName) {
            error.set("halfsave:badArguments",
                      "option '%s': attribute '%s' has a name of %zu bytes; OpenEXR's names hold at most %zu", option,
                      shortText(name).c_str(), name.size(), exrLimits::longestName);
            return false;
        }
        const auto [at, fresh] = seen.emplace(name, f);
        if (!fresh) {
            error.set("halfsave:badArguments", "option '%s': %ss %zu and %zu both name attribute '%s'%s; give each "
                      "attribute its own name", option, item, at->second + 1, f + 1, shortText(name).c_str(),
                      given ? "" : " (a name ends at its first NUL)");
            return false;
        }
    }
    return true;
}

// The name each field of value takes in the file: its own, or with
// 'AttributeNames' (given) the text of the same place, so that names no
// field can have (halfinfo's AttributeNames) are written as they were.
bool namesOf(const mxArray* value, const mxArray* given, std::vector<std::string>& names, HostError& error)
{
    const int fields = mxGetNumberOfFields(value);
    if (!given) {
        for (int f = 0; f < fields; ++f) names.push_back(mxGetFieldNameByNumber(value, f));
        return namesApart(names, false, error);
    }
    char got[128];
    if (!mxIsCell(given) || mxGetNumberOfElements(given) != size_t(fields)) {
        describeValue(given, got, sizeof got);
        error.set("halfsave:badArguments", "option 'AttributeNames' takes a cell of %d text%s, one a field of "
                  "'Attributes' in their order, as halfinfo's AttributeNames; got %s", fields, fields == 1 ? "" : "s",
                  got);
        return false;
    }
    names.resize(size_t(fields));
    for (int f = 0; f < fields; ++f) {
        const mxArray* name = mxGetCell(given, size_t(f));
        if (!name || !optionText(name, names[size_t(f)])) {
            describeValue(name ? name : given, got, sizeof got);
            error.set("halfsave:badArguments", "option 'AttributeNames': element %d takes text, the name of field "
                      "'%s' of 'Attributes'; got %s", f + 1, mxGetFieldNameByNumber(value, f), got);
            return false;
        }
    }
    return namesApart(names, true, error);
}

// A standard name in another case ('Owner'): the attribute is written as
// given, an ordinary one of that name, and the caller is told once.
bool sameInAnyCase(const char* a, const char* b)
{
    for (; *a && *b; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
    return !*a && !*b;
}

void noteOtherCase(const char* name, std::string& notice)
{
    std::vector<const char*> names;
    for (const exrNames::Standard& s : exrNames::standards) names.push_back(s.name);
    for (const exrNames::OwnedAttribute& l : exrNames::ownedAttributes) names.push_back(l.name);
    for (const char* standard : names)
        if (notice.empty() && sameInAnyCase(name, standard))
            notice = "attribute '" + shortText(name) + "' is written as given, not as OpenEXR's standard '" + standard +
                     "' (names are case-sensitive); name it '" + standard + "' for the standard attribute";
}

// The library writes an attribute's size as a 32-bit count, so that a
// value of 2^31 bytes or more would be stored with another size (a 2 GB
// comments as an empty text). The bytes a value takes in the file, from
// the host's array before anything is copied: text as UTF-8, each text of
// a list with its 4-byte length, uint8 (a preview's pixels, an unknown
// type's bytes) a byte an element, other numbers 4 bytes an element (a
// float vector's; the fixed types are far below the limit), a struct its
// fields', halfinfo's form of an unknown type its bytes alone.
uint64_t utf8Bytes(const mxArray* text)
{
    const uint64_t units = mxGetNumberOfElements(text);
#if defined(HAVE_OCTAVE)
    return units;  // Octave's characters are UTF-8 bytes
#else
    uint64_t bytes = 0;
    const mxChar* chars = mxGetChars(text);
    // UTF-16 units: a surrogate pair's 4 bytes are 3 for its first unit
    // and 1 for its second.
    for (uint64_t k = 0; k < units; ++k) {
        const unsigned c = chars[k];
        bytes += c < 0x80 ? 1 : c < 0x800 ? 2 : (c >= 0xDC00 && c < 0xE000) ? 1 : 3;
    }
    return bytes;
#endif
}

uint64_t valueBytes(const mxArray* v)
{
    if (!v) return 0;
    if (mxIsChar(v)) return utf8Bytes(v);
    uint64_t bytes = 0;
    if (mxIsCell(v)) {
        for (size_t k = 0; k < mxGetNumberOfElements(v); ++k) bytes += 4 + valueBytes(mxGetCell(v, k));
        return bytes;
    }
    if (mxIsStruct(v)) {
        if (hasFields(v, {"Type", "Bytes"})) return valueBytes(mxGetField(v, 0, "Bytes"));
        for (size_t k = 0; k < mxGetNumberOfElements(v); ++k)
            for (int f = 0; f < mxGetNumberOfFields(v); ++f) bytes += valueBytes(mxGetFieldByNumber(v, k, f));
        return bytes;
    }
    return uint64_t(mxGetNumberOfElements(v)) * (mxIsUint8(v) ? 1 : 4);
}

bool valueFits(const char* name, const mxArray* v, HostError& error)
{
    const uint64_t bytes = valueBytes(v);
    if (bytes <= exrLimits::largestAttribute) return true;
    error.set("halfsave:tooLarge", "option 'Attributes': attribute '%s' takes %llu bytes; OpenEXR stores at most "
              "%llu in an attribute (put what is larger in a file of its own)", name, (unsigned long long)bytes,
              (unsigned long long)exrLimits::largestAttribute);
    return false;
}

// A standard attribute's value as halfinfo gives one that no other form
// holds: its type and the bytes, which storedBytesRead then holds to the
// readers. Its own type where the value has no other form (a comment with
// a NUL), or the type a writer stored it as instead (an int
// deepImageState), which the standard form would change. Null for any
// other value.
Attribute storedStandard(const mxArray* v, Why& why)
{
    if (!hasFields(v, {"Type", "Bytes"})) return nullptr;
    return opaque(v, why);
}

// An attribute given as its type and stored bytes (v) must be read by
// OpenEXR's readers as it is written (stored_attribute.h), whether the
// library took them as its type's value or keeps them as bytes.
bool storedBytesRead(const char* name, const mxArray* v, const Imf::Attribute& attribute, HostError& error)
{
    Reason reason;
    if (!hasFields(v, {"Type", "Bytes"}) || readersTake(name, attribute, reason)) return true;
    error.set("halfsave:badArguments", "option 'Attributes': attribute '%s': OpenEXR's readers refuse its Bytes as "
              "type '%s' (%s); give bytes of that type's form, or its value as halfinfo gives it",
              shortText(name).c_str(), shortText(attribute.typeName()).c_str(), reason.text);
    return false;
}

}  // namespace

bool readAttributes(const mxArray* value, const mxArray* names, SaveSettings& settings, std::string& notice,
                    HostError& error)
{
    if (!value) {
        if (names)
            error.set("halfsave:badArguments", "option 'AttributeNames' names the fields of 'Attributes', which is "
                      "not given; pass both, as halfinfo gives Attributes and AttributeNames");
        return !names;
    }
    if (!mxIsStruct(value) || mxGetNumberOfElements(value) != 1) {
        char got[128];
        describeValue(value, got, sizeof got);
        error.set("halfsave:badArguments",
                  "option 'Attributes' takes a scalar struct whose fields are the attributes, such as "
                  "struct('owner', 'me'); got %s",
                  got);
        return false;
    }
    std::vector<std::string> written;
    if (!namesOf(value, names, written, error)) return false;
    for (int f = 0; f < mxGetNumberOfFields(value); ++f) {
        const char* name = written[size_t(f)].c_str();
        const mxArray* v = mxGetFieldByNumber(value, 0, f);
        if (const exrNames::OwnedAttribute* owned = exrNames::ownedAttributeNamed(name)) {
            if (!owned->setBy) continue;  // the library writes it
            error.set("halfsave:badArguments", "option 'Attributes': attribute '%s' belongs to the file's layout; %s",
                      name, owned->setBy);
            return false;
        }
        if (!valueFits(shortText(name).c_str(), v, error)) return false;
        const exrNames::Standard* known = exrNames::standardNamed(name);
        Attribute attribute;
        Why why;
        try {
            if (v && known) attribute = storedStandard(v, why);
            if (v && !attribute) attribute = known ? standard(known->kind, v, why) : generic(v, why);
        } catch (const std::bad_alloc&) {
            throw;
        } catch (const std::exception&) {
            attribute = nullptr;  // the library refused the value
        }
        if (!attribute) {
            badAttribute(shortText(name).c_str(), known ? takes(known->kind) : genericTakes, v ? v : value, why, error);
            return false;
        }
        if (!storedBytesRead(name, v, *attribute, error)) return false;
        if (!known) noteOtherCase(name, notice);
        settings.attributes.emplace_back(name, attribute);
    }
    return true;
}
