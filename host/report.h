// A core's outcome as the host's error: "<plugin>:<failure>" with the
// file's name and the reason, in the words of one table for all three
// plug-ins; and the one place where running out of memory in a plug-in's
// own steps becomes an error.
#pragma once

#include "host_call.h"
#include "outcome.h"

#include <new>

// Sets error for a failed outcome; leaves it alone for a good one. name is
// the file's name as the plug-in opened it.
void reportFailure(const char* plugin, const Outcome& outcome, const char* name, HostError& error);

// "<plugin>:outOfMemory" for memory that ran out in a plug-in's own steps.
void reportNoMemory(const char* plugin, HostError& error);

// The body of a mexFunction: call(error) runs with every resource of the
// call inside it, and the host's error is raised after it has returned.
template <typename Call>
void runCall(const char* plugin, Call call)
{
    HostError error;
    try {
        call(error);
    } catch (const std::bad_alloc&) {
        // A name, an option's text or a buffer of ours that did not fit;
        // the host's arrays are made through trapped calls.
        reportNoMemory(plugin, error);
    }
    error.raiseIfFailed();
}
