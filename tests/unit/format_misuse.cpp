// Calls of our printf-style functions, each with an argument that does not
// match its pattern under one MISUSE_ name; built alone (format_checks in
// tests/CMakeLists.txt), each must fail on the compiler's format warning,
// so that no function loses its HALFEXR_PRINTF mark unnoticed. Without a
// MISUSE_ name the file holds well-formed calls only and must build.
#include "host_call.h"
#include "outcome.h"

#include <cstdarg>
#include <cstdint>

void wellFormed(Outcome& outcome, HostError& error, int64_t rows)
{
    outcome.reason.format("%lld rows", static_cast<long long>(rows));
    outcome.failFormat(Failure::damaged, "%lld rows", static_cast<long long>(rows));
    error.set("halfload:badArguments", "%lld rows", static_cast<long long>(rows));
    error.setFor("halfload", "badArguments", "%lld rows", static_cast<long long>(rows));
}

void misused(Outcome& outcome, HostError& error, int64_t rows)
{
#if defined(MISUSE_reason_format)
    outcome.reason.format("%d rows", rows);
#elif defined(MISUSE_outcome_failFormat)
    outcome.failFormat(Failure::damaged, "%d rows", rows);
#elif defined(MISUSE_HostError_set)
    error.set("halfload:badArguments", "%s rows", rows);
#elif defined(MISUSE_HostError_setFor)
    error.setFor("halfload", "badArguments", "%d rows", rows);
#endif
    (void)outcome;
    (void)error;
    (void)rows;
}

// The va_list form: the compiler checks the pattern alone.
void forwarded(Reason& reason, va_list args)
{
#if defined(MISUSE_reason_vformat)
    reason.vformat("%y rows", args);
#endif
    (void)reason;
    (void)args;
}
