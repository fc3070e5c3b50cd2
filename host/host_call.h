// What the plug-ins need from the host beyond their own steps: an error that
// is raised only after the call's resources are gone, and the file name.
#pragma once

#include "mex.h"
#include "printf_format.h"
#include "safe_text.h"

#include <cstdarg>
#include <cstdio>

// The identifier and text of a failed call, kept in fixed buffers on the
// caller's stack. The plug-in fills it inside a function that owns every
// buffer and file object, and raises it after that function has returned:
// in Octave the host's error unwinds as a C++ exception, which must neither
// pass through a catch-all nor leave a resource of ours behind; in MATLAB it
// jumps over every destructor. The text is made safe for a terminal: it
// quotes names and the library's words.
struct HostError {
    char id[64] = "";
    char text[2048] = "";
    bool failed = false;

    // identifier is the whole "plugin:failure", such as
    // "halfsave:badArguments"; the text is what pattern makes of the rest.
    HALFEXR_PRINTF(3, 4) void set(const char* identifier, const char* pattern, ...)
    {
        std::snprintf(id, sizeof id, "%s", identifier);
        va_list args;
        va_start(args, pattern);
        setText(pattern, args);
        va_end(args);
    }

    // The same where the plug-in is named by the caller: the identifier
    // "<plugin>:<failure>", the one place that joins the two.
    HALFEXR_PRINTF(4, 5) void setFor(const char* plugin, const char* failure, const char* pattern, ...)
    {
        std::snprintf(id, sizeof id, "%s:%s", plugin, failure);
        va_list args;
        va_start(args, pattern);
        setText(pattern, args);
        va_end(args);
    }

    void raiseIfFailed() const
    {
        if (failed) mexErrMsgIdAndTxt(id, "%s", text);
    }

    // The same for a warning, which becomes an error where the user has
    // asked for that (warning('error', id)), so it too waits until the
    // call's resources are gone.
    void warnIfSet() const
    {
        if (failed) mexWarnMsgIdAndTxt(id, "%s", text);
    }

private:
    HALFEXR_PRINTF(2, 0) void setText(const char* pattern, va_list args)
    {
        std::vsnprintf(text, sizeof text, pattern, args);
        makeSafe(text, sizeof text);
        failed = true;
    }
};

// The file name as UTF-8 bytes, owned for the length of one call.
class HostText {
public:
    explicit HostText(const mxArray* text)
#if defined(HAVE_OCTAVE)
        // Octave's character arrays already hold UTF-8 bytes.
        : bytes_(mxArrayToString(text))
#else
        // MATLAB's mxArrayToString gives the locale's encoding.
        : bytes_(mxArrayToUTF8String(text))
#endif
    {
    }
    ~HostText() { mxFree(bytes_); }
    HostText(const HostText&) = delete;
    HostText& operator=(const HostText&) = delete;

    const char* get() const { return bytes_; }

private:
    char* bytes_;
};

// MATLAB users often pass names as string scalars ("out.exr"), which are not
// character arrays; the host's own char() turns one into one. Octave has no
// string class, so there this passes every name through untouched. The call
// is trapped: without a trap MATLAB never returns from a failing call, and
// its error would replace ours. A failed conversion leaves the string, which
// the name check then refuses.
class CharName {
public:
    explicit CharName(const mxArray* name) : name_(name)
    {
#if !defined(HAVE_OCTAVE)
        // (Octave has no string class; there its mxIsClass also leaks a
        // copy of the class name of every cell element or field it is asked
        // about.)
        if (mxIsClass(name, "string")) {
            mxArray* in = const_cast<mxArray*>(name);
            mxArray* failure = mexCallMATLABWithTrap(1, &converted_, 1, &in, "char");
            if (failure) {
                mxDestroyArray(failure);
                converted_ = nullptr;
            } else if (converted_) {
                name_ = converted_;
            }
        }
#endif
    }
    ~CharName()
    {
        if (converted_) mxDestroyArray(converted_);
    }
    CharName(const CharName&) = delete;
    CharName& operator=(const CharName&) = delete;

    const mxArray* get() const { return name_; }

private:
    const mxArray* name_;
    mxArray* converted_ = nullptr;
};

// A file name must be a non-empty character row vector without NUL: a NUL
// would silently cut the name and open another file than the one asked for.
inline bool checkFileName(const mxArray* name, const char* function, HostError& error)
{
    if (!mxIsChar(name)) {
        error.setFor(function, "badName", "name must be a file name (a character row vector); got %s",
                     mxGetClassName(name));
        return false;
    }
    const size_t length = mxGetNumberOfElements(name);
    if (length == 0 || mxGetNumberOfDimensions(name) != 2 || mxGetM(name) != 1) {
        error.setFor(function, "badName", "name must be a non-empty character row vector such as 'image.exr'");
        return false;
    }
    const mxChar* chars = mxGetChars(name);
    for (size_t i = 0; i < length; ++i) {
        if (chars[i] == 0) {
            error.setFor(function, "badName", "name contains a NUL character at position %zu; remove it", i + 1);
            return false;
        }
    }
    return true;
}
