#include "batch_call.h"

#include "file_name.h"

#include <cstdio>
#include <cstring>

bool readNameList(const mxArray* cell, const char* plugin, std::vector<std::string>& names, HostError& error)
{
    const size_t count = mxGetNumberOfElements(cell);
    names.clear();
    names.reserve(count);
    for (size_t k = 0; k < count; ++k) {
        const mxArray* item = mxGetCell(cell, k);
        if (!item) {
            error.setFor(plugin, "badName", "element %zu of the names is empty; every element must be a file name",
                         k + 1);
            return false;
        }
        const CharName nameArray(item);
        if (!checkFileName(nameArray.get(), plugin, error)) {
            noteListIndex(error, k, count);
            return false;
        }
        HostText text(nameArray.get());
        if (!text.get()) {
            error.setFor(plugin, "badName", "element %zu of the names cannot be converted to a file name", k + 1);
            return false;
        }
        names.push_back(expandHome(text.get()));
    }
    return true;
}

void noteListIndex(HostError& error, size_t index, size_t count)
{
    const size_t used = std::strlen(error.text);
    std::snprintf(error.text + used, sizeof error.text - used, " (file %zu of %zu in the list)", index + 1, count);
}

ProgressLine::ProgressLine(bool on, size_t total)
    : on_(on), total_(total), start_(std::chrono::steady_clock::now())
{
}

ProgressLine::~ProgressLine() { end(); }

void ProgressLine::end()
{
    if (shown_ && !ended_) mexPrintf("\n");
    ended_ = true;
}

void ProgressLine::show(size_t done)
{
    if (!on_) return;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    const double rate = seconds > 0 ? double(done) / seconds : 0;
    char left[32] = "?";
    if (rate > 0) std::snprintf(left, sizeof left, "%.0f s", double(total_ - done) / rate);
    // The spaces at the end cover a longer line shown before.
    // The line ends with the last file, so that what the host shows next
    // (a warning) starts on a line of its own.
    ended_ = done == total_;
    mexPrintf("\r%zu of %zu files, %.1f files/s, %s left    %s", done, total_, rate, left, ended_ ? "\n" : "");
    shown_ = true;
}

bool HostInterrupt::check() noexcept
{
    if (caught_) return false;
    try {
        // The host's output flushed, as its own long operations do, so
        // that a progress line shows while the call runs.
#if defined(HAVE_OCTAVE)
        mexEvalString("fflush(stdout);");
#else
        mexEvalString("drawnow;");
#endif
    } catch (...) {
        caught_ = std::current_exception();
        return false;
    }
    return true;
}
