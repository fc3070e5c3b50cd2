/*
 * Puts a home folder in place of a leading "~" or "~user", taken from HOME for a bare "~" and
 * otherwise from the password database.
 */
#include "file_name.h"

#include <cstdlib>
#include <cstring>

#ifndef _WIN32
#include <pwd.h>
#include <unistd.h>
#endif

std::string expandHome(const char* name)
{
#ifdef _WIN32
    return name;
#else
    if (name[0] != '~') return name;
    // rest keeps its slash: "~ann/a.exr" gives user "ann" and rest "/a.exr", while "~" alone gives
    // an empty user and a null rest.
    const char* rest = std::strchr(name, '/');
    const std::string user = rest ? std::string(name + 1, rest) : std::string(name + 1);
    const char* home = nullptr;
    if (user.empty()) home = std::getenv("HOME");
    if (!home || !home[0]) {
        // getpwnam_r's buffer on the stack: nothing of ours outlives the call.
        char buffer[4096];
        struct passwd entry, *found = nullptr;
        const int failed = user.empty() ? getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found)
                                        : getpwnam_r(user.c_str(), &entry, buffer, sizeof buffer, &found);
        if (failed || !found || !found->pw_dir) return name;
        return std::string(found->pw_dir) + (rest ? rest : "");
    }
    return std::string(home) + (rest ? rest : "");
#endif
}
