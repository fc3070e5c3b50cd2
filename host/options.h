// Name-value options after a call's required arguments, read as the host's
// own functions read them: names in any case, given as character vectors
// or string scalars (MATLAB's Name=Value syntax passes string scalars); a
// name given twice is an error. Every error is
// "<function>:badArguments" and says what the option takes, and all of
// them come before any file is touched.
#pragma once

#include "host_call.h"

#include <cstddef>
#include <string>
#include <vector>

// One row of a plug-in's option table: the option's name as messages
// spell it, what it takes, and the function that reads its value into the
// call's settings. A reader returns false for a value it does not take;
// unless it set the error itself, the error then says what the row takes
// and what it got.
template <typename Settings>
struct Option {
    const char* name;   // "Part"
    const char* takes;  // "a part number counted from 1 or a part's name"
    bool (*read)(const mxArray* value, Settings& settings, HostError& error);
};

// Which row each name-value pair after first names: rows[k] for the pair
// at first + 2k. False, with the error, for a name without a value, a name
// that is not text, a name that is not in the table and a name given
// twice (in any case).
bool findOptions(const char* function, const char* const names[], const char* const takes[], int count, int nrhs,
                 const mxArray* prhs[], int first, int rows[], HostError& error);

// "<function>:badArguments": the option takes what its row says, and got
// value instead.
void badOption(const char* function, const char* name, const char* takes, const mxArray* value, HostError& error);

// Reads the options after the required arguments into settings, every
// given option's reader once, in the order of the table. False, with the
// error, at the first option that is not right.
template <typename Settings, size_t N>
bool readOptions(const char* function, const Option<Settings> (&table)[N], int nrhs, const mxArray* prhs[], int first,
                 Settings& settings, HostError& error)
{
    const char* names[N];
    const char* takes[N];
    for (size_t k = 0; k < N; ++k) {
        names[k] = table[k].name;
        takes[k] = table[k].takes;
    }
    const mxArray* values[N] = {};
    const int pairs = nrhs > first ? (nrhs - first + 1) / 2 : 0;
    int rows[N];  // a name given twice fails, so there are at most N pairs
    if (pairs > 0 && !findOptions(function, names, takes, int(N), nrhs, prhs, first, rows, error)) return false;
    for (int p = 0; p < pairs; ++p) values[rows[p]] = prhs[first + 2 * p + 1];
    for (size_t k = 0; k < N; ++k) {
        if (!values[k] || table[k].read(values[k], settings, error)) continue;
        if (!error.failed) badOption(function, table[k].name, table[k].takes, values[k], error);
        return false;
    }
    return true;
}

// A character row (or an empty character array) or a string scalar, as
// UTF-8 text. False for anything else.
bool optionText(const mxArray* value, std::string& text);

// Text naming one of names, in any case: which one. False for anything
// else.
bool optionChoice(const mxArray* value, const char* const names[], int count, int& which);

// A real, finite, whole number from 1 to max, of any numeric class.
bool optionPositiveInteger(const mxArray* value, double max, int& number);

// A vector of exactly n real, finite, whole numbers from low to high, of
// any numeric class, into numbers in storage order. False for anything
// else. Every option's whole numbers are read here, by the one rule of
// isWholeNumber (whole_number.h), which attribute values share.
bool optionWholeNumbers(const mxArray* value, double numbers[], size_t n, double low, double high);

// A row of real numbers (a scalar too), NaN and Inf included, of any
// numeric class, as doubles. False for anything else.
bool optionReals(const mxArray* value, std::vector<double>& numbers);

// 'Threads': a whole number from 0 to 1024 (0 and 1 mean none), or 'auto'
// for the processor count the host reports. False for anything else.
bool optionThreads(const mxArray* value, int& count);
constexpr const char* threadsTakes =
    "a whole number of threads from 0 to 1024 (0 and 1: none, the default), or 'auto' for every processor";

// Text for a message: at most 60 bytes, cut at a character's start and
// ended with "...".
std::string shortText(std::string text);

// What a value is, for a message: a short text, a number or a class and
// size.
void describeValue(const mxArray* value, char* out, size_t cap);
