// Text that reaches a user's terminal from outside: names and messages taken
// from a file, from the system or from the library. Control bytes would
// drive the terminal (clear it, set its title) and invalid UTF-8 breaks the
// readers of a message, so both are written as \xHH. No host, no file: the
// plug-ins and their cores share it, and it is unit-tested alone.
#pragma once

#include <cstddef>

// Appends the first n bytes of text to out (capacity cap, used bytes
// already there), escaping C0 and C1 controls, DEL and every byte that is
// not part of a valid UTF-8 sequence. Never splits a character or an
// escape: what does not fit whole is left out. Returns the new used size;
// out stays terminated.
size_t appendSafe(char* out, size_t used, size_t cap, const char* text, size_t n);

// The same for a terminated text.
size_t appendSafe(char* out, size_t used, size_t cap, const char* text);

// Appends the terminated text, escaped as above, only when all of it fits:
// true with used moved on, or false with out as it was. For lists that
// must not end in part of an item.
bool appendWhole(char* out, size_t& used, size_t cap, const char* text);

// Makes text (terminated, capacity cap) safe in place: escaped, and when
// that does not fit, cut at a character boundary and ended with "...".
void makeSafe(char* text, size_t cap);

// A file name as messages show it: escaped, and shortened in the middle at
// character boundaries when longer than what a message should hold, so
// that the folder it starts with and the leaf it ends with both stay.
struct ShownName {
    static constexpr size_t keep = 120;  // bytes kept at each end
    char text[2 * keep + 8];

    explicit ShownName(const char* name);
};
