/*
 * Turns the name-value arguments of a call into checked C++ values. findOptions first settles
 * which table row each pair names; the reader of that row then converts the value through the
 * option functions here. Text goes through optionText and whole numbers through
 * optionWholeNumbers, so the choice, thread and flag readers follow the same rules. These
 * functions refuse a value by returning false and set no error themselves; badOption words the
 * refusal, with describeValue saying what was given.
 */
#include "options.h"

#include "whole_number.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>

namespace {

// Names match in any case, as the hosts' own options do.
bool sameName(const std::string& given, const char* name)
{
    if (given.size() != std::strlen(name)) return false;
    // The casts are needed because tolower is undefined for a negative char, which a UTF-8 byte
    // above 127 is where char is signed.
    for (size_t k = 0; k < given.size(); ++k)
        if (std::tolower(static_cast<unsigned char>(given[k])) != std::tolower(static_cast<unsigned char>(name[k])))
            return false;
    return true;
}

}  // namespace

namespace {

// Element k of a real numeric array as a double, whatever its class.
double elementAsDouble(const mxArray* value, size_t k)
{
    // k must be below the element count and the array full and real, which the callers check
    // first: a sparse array stores fewer elements than it counts.
    const void* data = mxGetData(value);
    switch (mxGetClassID(value)) {
    case mxDOUBLE_CLASS: return static_cast<const double*>(data)[k];
    case mxSINGLE_CLASS: return static_cast<const float*>(data)[k];
    case mxINT8_CLASS: return static_cast<const int8_t*>(data)[k];
    case mxUINT8_CLASS: return static_cast<const uint8_t*>(data)[k];
    case mxINT16_CLASS: return static_cast<const int16_t*>(data)[k];
    case mxUINT16_CLASS: return static_cast<const uint16_t*>(data)[k];
    case mxINT32_CLASS: return static_cast<const int32_t*>(data)[k];
    case mxUINT32_CLASS: return static_cast<const uint32_t*>(data)[k];
    // Above 2^53 a 64-bit integer may round: 9007199254740993 becomes 9007199254740992.
    case mxINT64_CLASS: return double(static_cast<const int64_t*>(data)[k]);
    case mxUINT64_CLASS: return double(static_cast<const uint64_t*>(data)[k]);
    default: return NAN;
    }
}

// A number as the host shows it: NaN and Inf in its spelling, not the C
// library's "nan" and "inf".
std::string hostNumber(double v)
{
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v < 0 ? "-Inf" : "Inf";
    // Seventeen digits tell any two doubles apart, so 3 shows as "3" but 0.1 as
    // "0.10000000000000001". The longest result, with sign, point and exponent, is 24 characters
    // and fits.
    char number[32];
    std::snprintf(number, sizeof number, "%.17g", v);
    return number;
}

}  // namespace

std::string shortText(std::string text)
{
    constexpr size_t longest = 60;
    if (text.size() <= longest) return text;
    // Back to the start of a character: a cut inside one would show as a
    // broken byte.
    size_t cut = longest;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    // cut is the first byte left out. If a two-byte character fills bytes 59 and 60, byte 60 is a
    // continuation byte, so cut steps back to 59 and 59 bytes are kept.
    return text.substr(0, cut) + "...";
}

void describeValue(const mxArray* value, char* out, size_t cap)
{
    std::string text;
    const size_t n = mxGetNumberOfElements(value);
    // A long text is counted, not copied: a message shows 60 bytes of it,
    // and a copy of 2 GB could fail where the refusal must not.
    constexpr size_t copied = size_t(1) << 16;
    // This test must precede optionText, which would make the copy.
    if (mxIsChar(value) && mxGetNumberOfDimensions(value) == 2 && mxGetM(value) == 1 && n > copied) {
        std::snprintf(out, cap, "a text of %zu characters", n);
    } else if (optionText(value, text)) {
        std::snprintf(out, cap, "'%s'", shortText(text).c_str());
    } else if (mxIsChar(value) && mxGetNumberOfDimensions(value) == 2 && mxGetM(value) == 1) {
        size_t at = 0;
        while (at < n && mxGetChars(value)[at] != 0) ++at;
        std::snprintf(out, cap, "text with a NUL character at position %zu", at + 1);
    } else if (mxIsNumeric(value) && !mxIsComplex(value) && !mxIsSparse(value) && n == 1) {
        std::snprintf(out, cap, "%s", hostNumber(mxGetScalar(value)).c_str());
    } else {
        // Every extent: mxGetN folds the trailing ones into the second.
        std::string extent;
        for (mwSize k = 0; k < mxGetNumberOfDimensions(value); ++k)
            extent += (k ? "x" : "") + std::to_string(size_t(mxGetDimensions(value)[k]));
        // A short real vector, such as a box, shows its values too: the
        // class and size alone do not say what is wrong with [5 0 4 9].
        std::string values;
        // With the values, the box is described as "a 1x4 double [5 0 4 9]"; an empty array gets
        // no brackets.
        if (mxIsNumeric(value) && !mxIsComplex(value) && !mxIsSparse(value) && n <= 4) {
            for (size_t k = 0; k < n; ++k) values += (k ? " " : " [") + hostNumber(elementAsDouble(value, k));
            if (n) values += "]";
        }
        std::snprintf(out, cap, "a %s %s%s%s%s", extent.c_str(), mxIsSparse(value) ? "sparse " : "",
                      mxIsComplex(value) ? "complex " : "", mxGetClassName(value), values.c_str());
    }
}

namespace {

// "'Layer' and 'Part'"
std::string namesOf(const char* const names[], int count)
{
    std::string list;
    for (int k = 0; k < count; ++k) {
        // Three names give "'A', 'B' and 'C'"; a single name gets no separator.
        if (k) list += k + 1 == count ? " and " : ", ";
        list += std::string("'") + names[k] + "'";
    }
    return list;
}

}  // namespace

bool optionText(const mxArray* value, std::string& text)
{
    // chars owns any converted array, so the array pointer below is valid only until this function
    // returns.
    const CharName chars(value);
    const mxArray* array = chars.get();
    if (!mxIsChar(array)) return false;
    // Tested before the shape, because '' is 0x0 and would fail the one-row test.
    if (mxGetNumberOfElements(array) == 0) {
        text.clear();
        return true;
    }
    if (mxGetNumberOfDimensions(array) != 2 || mxGetM(array) != 1) return false;
    // A NUL would cut the text short and name something else.
    const mxChar* units = mxGetChars(array);
    for (size_t k = 0; k < mxGetNumberOfElements(array); ++k)
        if (units[k] == 0) return false;
    const HostText bytes(array);
    if (!bytes.get()) return false;
    // Copied, since HostText frees its bytes on return.
    text = bytes.get();
    return true;
}

bool optionChoice(const mxArray* value, const char* const names[], int count, int& which)
{
    std::string text;
    if (!optionText(value, text)) return false;
    for (int k = 0; k < count; ++k)
        if (sameName(text, names[k])) {
            which = k;
            return true;
        }
    return false;
}

bool optionPositiveInteger(const mxArray* value, double max, int& number)
{
    double v = 0;
    if (!optionWholeNumbers(value, &v, 1, 1, max)) return false;
    // max must lie within int's range, or this cast would be undefined.
    number = int(v);
    return true;
}

bool optionWholeNumbers(const mxArray* value, double numbers[], size_t n, double low, double high)
{
    // A row or a column passes, provided it has exactly n elements.
    if (!mxIsNumeric(value) || mxIsComplex(value) || mxIsSparse(value) || mxGetNumberOfElements(value) != n ||
        mxGetNumberOfDimensions(value) != 2 || (mxGetM(value) != 1 && mxGetN(value) != 1))
        return false;
    for (size_t k = 0; k < n; ++k) {
        const double v = elementAsDouble(value, k);
        if (!isWholeNumber(v, low, high)) return false;
        // Stored as each element passes, so a refusal can leave numbers partly filled: [5 0.5 4 9]
        // writes the 5 and then fails.
        numbers[k] = v;
    }
    return true;
}

bool optionReals(const mxArray* value, std::vector<double>& numbers)
{
    // Unlike optionWholeNumbers this takes no column, and an empty array is refused too.
    if (!mxIsNumeric(value) || mxIsComplex(value) || mxIsSparse(value) || mxGetNumberOfElements(value) == 0 ||
        mxGetNumberOfDimensions(value) != 2 || mxGetM(value) != 1)
        return false;
    numbers.clear();
    for (size_t k = 0; k < mxGetNumberOfElements(value); ++k) numbers.push_back(elementAsDouble(value, k));
    return true;
}

// The host's own count: Octave's nproc, else MATLAB's maxNumCompThreads,
// else the processors the system reports. Trapped calls: a missing
// function is no error of the user's.
int hostProcessorCount()
{
    mxArray* nproc = mxCreateString("nproc");
    // Going through builtin reaches Octave's own nproc even if a user's function of that name is
    // on the path.
    const struct {
        const char* function;
        int count;
        mxArray** args;
    } calls[] = {{"builtin", 1, &nproc}, {"maxNumCompThreads", 0, nullptr}};
    int found = 0;
    for (const auto& call : calls) {
        mxArray* out = nullptr;
        mxArray* failure = mexCallMATLABWithTrap(1, &out, call.count, call.args, call.function);
        if (failure) {
            mxDestroyArray(failure);
        } else if (out) {
            // Read before out is destroyed. A result that is not a single number counts as 0, so
            // the loop goes on to the next function.
            const double v = mxIsNumeric(out) && mxGetNumberOfElements(out) == 1 ? mxGetScalar(out) : 0;
            mxDestroyArray(out);
            if (v >= 1) {
                // Limited while still a double, because casting a huge value or Inf to int would
                // be undefined.
                found = int(std::min(v, 1024.0));
                break;
            }
        }
    }
    mxDestroyArray(nproc);
    // hardware_concurrency may return 0 when it cannot tell, hence the minimum of 1.
    return found ? found : std::max(1, int(std::min(std::thread::hardware_concurrency(), 1024u)));
}

bool optionThreads(const mxArray* value, int& count)
{
    static const char* const automatic[] = {"auto"};
    int which = 0;
    if (optionChoice(value, automatic, 1, which)) {
        count = hostProcessorCount();
        return true;
    }
    double v = 0;
    // Text other than 'auto' also arrives here and is refused, as a character array is not
    // numeric.
    if (!optionWholeNumbers(value, &v, 1, 0, 1024)) return false;
    count = int(v);
    return true;
}

bool findOptions(const char* function, const char* const names[], const char* const takes[], int count, int nrhs,
                 const mxArray* prhs[], int first, int rows[], HostError& error)
{
    for (int at = first; at < nrhs; at += 2) {
        std::string given;
        if (!optionText(prhs[at], given)) {
            char what[128];
            describeValue(prhs[at], what, sizeof what);
            // at counts from 0, the message from 1.
            error.setFor(function, "badArguments", "argument %d must be an option name (%s); got %s", at + 1,
                         namesOf(names, count).c_str(), what);
            return false;
        }
        int found = -1;
        for (int k = 0; k < count && found < 0; ++k)
            if (sameName(given, names[k])) found = k;
        if (found < 0) {
            error.setFor(function, "badArguments", "unknown option '%s'; the options are %s",
                         shortText(given).c_str(), namesOf(names, count).c_str());
            return false;
        }
        // Checked once the name is known, so that the message can say what the option takes. With
        // first 2 and nrhs 5, the name at index 4 has no value.
        if (at + 1 >= nrhs) {
            error.setFor(function, "badArguments", "option '%s' has no value; it takes %s", names[found], takes[found]);
            return false;
        }
        // Rows are compared rather than spellings, so "part" after "Part" is caught.
        for (int earlier = first; earlier < at; earlier += 2)
            if (rows[(earlier - first) / 2] == found) {
                error.setFor(function, "badArguments", "option '%s' is given more than once; give it once",
                             names[found]);
                return false;
            }
        // Stored after the duplicate check, so a pair beyond count has already failed and cannot
        // write past count entries. With first 2, the name at index 4 fills rows[1].
        rows[(at - first) / 2] = found;
    }
    return true;
}

void badOption(const char* function, const char* name, const char* takes, const mxArray* value, HostError& error)
{
    char what[128];
    // The value's description is cut to fit the buffer if need be; a quoted text needs at most 65
    // bytes.
    describeValue(value, what, sizeof what);
    error.setFor(function, "badArguments", "option '%s' takes %s; got %s", name, takes, what);
}

bool optionFlag(const mxArray* value, bool& flag)
{
    if (mxGetNumberOfElements(value) != 1 || mxIsComplex(value)) return false;
    // Logicals need their own branch, because mxIsNumeric is false for them and optionWholeNumbers
    // would refuse true.
    if (mxIsLogical(value)) {
        flag = *mxGetLogicals(value);
        return true;
    }
    double v = 0;
    if (!optionWholeNumbers(value, &v, 1, 0, 1)) return false;
    flag = v != 0;
    return true;
}
