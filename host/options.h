// Name-value options after a call's required arguments, read as the host's
// own functions read them: names in any case, given as character vectors
// or string scalars (MATLAB's Name=Value syntax passes string scalars); a
// name given twice takes its last value. Every error is
// "<function>:badArguments" and says what the option takes, and all of
// them come before any file is touched.
#pragma once

#include "host_call.h"

#include <string>

struct OptionTable {
    const char* function;      // "halfload"
    const char* const* names;  // each option's spelling in messages: "Part"
    const char* const* takes;  // what each takes: "a part number from 1 or a part name"
    int count;
};

// values[k] becomes the value given for names[k], or stays null. False,
// with the error, for a name without a value, a name that is not text and
// a name that is not in the table.
bool readOptions(const OptionTable& table, int nrhs, const mxArray* prhs[], int first, const mxArray* values[],
                 HostError& error);

// A character row (or an empty character array) or a string scalar, as
// UTF-8 text. False for anything else.
bool optionText(const mxArray* value, std::string& text);

// Text naming one of names, in any case: which one. False for anything
// else.
bool optionChoice(const mxArray* value, const char* const names[], int count, int& which);

// A real, finite, whole number from 1 to max, of any numeric class.
bool optionPositiveInteger(const mxArray* value, double max, int& number);

// 'Threads': a whole number from 0 to 1024 (0 and 1 mean none), or 'auto'
// for the processor count the host reports. False for anything else.
bool optionThreads(const mxArray* value, int& count);
constexpr const char* threadsTakes =
    "a whole number of threads from 0 to 1024 (0 and 1: none, the default), or 'auto' for every processor";

// What a value is, for a message: a short text, a number or a class and
// size.
void describeValue(const mxArray* value, char* out, size_t cap);

// "<function>:badArguments": option k takes what the table says, and what
// it got instead.
void badOption(const OptionTable& table, int k, const mxArray* value, HostError& error);
