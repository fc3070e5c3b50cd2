#include "library_threads.h"

#include <ImfThreading.h>

#include <exception>

LibraryThreads::LibraryThreads(int count) noexcept
{
    if (count <= 1) return;
    try {
        previous_ = Imf::globalThreadCount();
        Imf::setGlobalThreadCount(count);
        count_ = count;
    } catch (const std::exception&) {
        // No thread could be started (a limit of the system's): the
        // library does the work on this thread.
        try {
            Imf::setGlobalThreadCount(previous_);
        } catch (const std::exception&) {
        }
    }
}

LibraryThreads::~LibraryThreads()
{
    if (!count_) return;
    try {
        Imf::setGlobalThreadCount(previous_);
    } catch (const std::exception&) {
        // Only starting threads can fail, and previous_ were running before.
    }
}
