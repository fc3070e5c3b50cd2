// A fixed-size text for the reason of a failure. The plug-ins raise the
// host's error only after every buffer and file object of the call is gone,
// so the reason must outlive them without owning heap memory.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstring>

struct Reason {
    char text[1024] = "";

    // Keeps the text without its closing full stop, so that it reads well
    // inside a longer message.
    void set(const char* what)
    {
        std::snprintf(text, sizeof text, "%s", what ? what : "unknown error");
        size_t end = std::strlen(text);
        while (end > 0 && (text[end - 1] == '.' || text[end - 1] == ' ' || text[end - 1] == '\n')) text[--end] = '\0';
    }

    template <typename... Args>
    void format(const char* pattern, Args... args)
    {
        std::snprintf(text, sizeof text, pattern, args...);
    }
};
