// The copies in pieces on the library's worker threads, when a call has
// started some (LibraryThreads): a save's channel copy by rows, the load
// copy by columns. Each piece converts its own samples exactly as one copy
// of the whole would, so the results are the same bit for bit. With
// threads of 0 or 1 a copy runs whole on the calling thread.
#pragma once

#include <cstdint>
#include <functional>

// Runs copy over [begin, end) in two pieces a thread, each a multiple of
// step long but the last, and waits until every piece is done; with
// threads of 0 or 1, as one piece on the calling thread.
//
// A piece may throw. On the library's threads, the pieces that have not
// started once one has thrown are skipped; when every piece has ended,
// the first exception thrown is thrown again on the calling thread (the
// others are dropped), as one piece on the calling thread would throw
// it, so that the core's guard makes it the call's failure: outOfMemory
// for std::bad_alloc. Nothing thrown ever ends a worker thread.
void forPiecesOnThreads(int64_t begin, int64_t end, int64_t step, int threads,
                        const std::function<void(int64_t, int64_t)>& copy);
