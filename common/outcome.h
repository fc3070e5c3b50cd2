// How a call of a core (save, load, info) ended: what kind of failure, if
// any, and why, in the system's, the library's or our own words. The cores
// never throw; the plug-ins turn an outcome into the host's identifier and
// message through one table (host/report.h).
#pragma once

#include "printf_format.h"
#include "reason.h"

#include <cstdarg>
#include <exception>
#include <new>

enum class Failure {
    none,
    readFailed,       // the system failed to open or read the file
    damaged,          // the file is not what OpenEXR allows
    incomplete,       // a sound file that lacks chunks: a render interrupted, a copy cut short
    unsupported,      // a valid file of a kind the reader does not read
    noColorChannels,  // the layer asked for has no R, G, B or Y
    noSuchPart,
    noSuchLayer,
    noSuchChannel,
    noSuchLevel,
    wrongClass,  // channels that the class asked for cannot hold
    outOfMemory,
    emptyImage,   // an image without pixels: nothing to write
    tooLarge,     // an image that OpenEXR's readers would not take back
    writeFailed,  // the system failed to write the file
    badArguments,  // an image that does not fit the layout asked for
    cannotAppend,  // a file that takes no part of the kind appended
};

struct Outcome {
    Failure failure = Failure::none;
    Reason reason;  // why, when failure is not none; always safe to show

    bool ok() const { return failure == Failure::none; }
    // Sets the failure and its reason; false, to return at once.
    bool fail(Failure kind, const char* why)
    {
        failure = kind;
        reason.set(why);
        return false;
    }
    HALFEXR_PRINTF(3, 4) bool failFormat(Failure kind, const char* pattern, ...)
    {
        failure = kind;
        va_list args;
        va_start(args, pattern);
        reason.vformat(pattern, args);
        va_end(args);
        return false;
    }
    void outOfMemory() { fail(Failure::outOfMemory, "not enough memory"); }
    // What the library threw: its words, or null for something that is
    // not a std::exception.
    void libraryFailed(Failure kind, const char* what)
    {
        fail(kind, what ? what : "unknown error in the OpenEXR library");
    }
};

// Runs work(outcome), turning running out of memory into an outcome; what
// else the library throws is passed to other(outcome, what), what = null
// for something that is not a std::exception. For the cores' noexcept
// entry points, which must not let anything escape.
template <typename Work, typename Other>
Outcome guarded(Work work, Other other) noexcept
{
    Outcome outcome;
    try {
        work(outcome);
    } catch (const std::bad_alloc&) {
        outcome.outOfMemory();
    } catch (const std::exception& e) {
        other(outcome, e.what());
    } catch (...) {
        other(outcome, nullptr);
    }
    return outcome;
}

// The same where nothing but memory can fail by throwing: anything else
// thrown is a library error whose words are kept as damaged.
template <typename Work>
Outcome guarded(Work work) noexcept
{
    return guarded(work, [](Outcome& outcome, const char* what) { outcome.libraryFailed(Failure::damaged, what); });
}
