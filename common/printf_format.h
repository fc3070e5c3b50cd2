// Marks a printf-style function of ours, so that the compilers check every
// call's arguments against its pattern as they check printf's (-Wformat=2).
// PATTERN is the pattern's argument position and FIRST that of the first
// argument it formats, or 0 where they come as a va_list; a member
// function's hidden this counts as position 1. Other compilers check
// nothing and the mark is empty.
#pragma once

#if defined(__GNUC__) || defined(__clang__)
#define HALFEXR_PRINTF(PATTERN, FIRST) __attribute__((__format__(__printf__, PATTERN, FIRST)))
#else
#define HALFEXR_PRINTF(PATTERN, FIRST)
#endif
