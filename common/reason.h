// A fixed-size text for the reason of a failure. The plug-ins raise the
// host's error only after every buffer and file object of the call is gone,
// so the reason must outlive them without owning heap memory. What it holds
// is always safe to show: the library's and the file's words are escaped.
#pragma once

#include "printf_format.h"
#include "safe_text.h"

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstring>

struct Reason {
    char text[1024] = "";

    // Keeps the text without its closing full stop, so that it reads well
    // inside a longer message.
    void set(const char* what)
    {
        if (!what) what = "unknown error";
        size_t n = std::strlen(what);
        while (n > 0 && (what[n - 1] == '.' || what[n - 1] == ' ' || what[n - 1] == '\n')) --n;
        text[0] = '\0';
        appendSafe(text, 0, sizeof text, what, n);
    }

    // The text that pattern makes of the arguments, as printf makes it,
    // cut short to fit and made safe.
    HALFEXR_PRINTF(2, 3) void format(const char* pattern, ...)
    {
        va_list args;
        va_start(args, pattern);
        vformat(pattern, args);
        va_end(args);
    }
    HALFEXR_PRINTF(2, 0) void vformat(const char* pattern, va_list args)
    {
        std::vsnprintf(text, sizeof text, pattern, args);
        makeSafe(text, sizeof text);
    }
};
