// What a plug-in's call over a cell array of file names shares with the
// others: the names, the error that says which file of the list failed, and
// the progress line.
#pragma once

#include "host_call.h"

#include <chrono>
#include <cstddef>
#include <exception>
#include <string>
#include <vector>

// Every element of a cell array as a file name, checked as a one-file
// call checks its name and with "~" expanded, before any file is touched.
// False, with plugin's badName error naming the element, for one that is
// not a file name.
bool readNameList(const mxArray* cell, const char* plugin, std::vector<std::string>& names, HostError& error);

// Adds which file of the list the error is about to its message: "(file k
// of n in the list)", with k counted from 1.
void noteListIndex(HostError& error, size_t index, size_t count);

// One line in the host's terminal, rewritten in place: files done of the
// total, the rate and the time left. Off, it shows nothing.
class ProgressLine {
public:
    ProgressLine(bool on, size_t total);
    // Ends the line, if one was shown.
    ~ProgressLine();
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    // Writes the line; HostInterrupt::check shows it.
    void show(size_t done);
    // Ends the line, if one was shown, so that what follows starts a line.
    void end();

private:
    bool on_;
    bool shown_ = false;
    bool ended_ = false;
    size_t total_;
    std::chrono::steady_clock::time_point start_;
};

// The user's interrupt (Ctrl-C) between files. Octave keeps an interrupt
// until the host next runs a statement and raises it there as an exception
// of its own, which must not unwind through the batch while its threads
// run. So the batch lets the host run one, flushing its output, at each
// tick, catches the interrupt, stops and joins its threads, and raises it
// again once every resource of the call is gone.
class HostInterrupt {
public:
    // False once the host raised an interrupt, now or before.
    bool check() noexcept;
    // Raises the caught interrupt again, in mexFunction after the call.
    void raiseIfCaught() const
    {
        if (caught_) std::rethrow_exception(caught_);
    }

private:
    std::exception_ptr caught_;
};
