/*
 * Builds message text in fixed-size buffers: appendList takes items through appendWhole until one
 * does not fit, then appendFormat adds the count of the rest.
 */
#include "text_list.h"

#include "safe_text.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

void appendFormat(char* out, size_t cap, const char* pattern, ...)
{
    const size_t used = std::strlen(out);
    if (used + 1 >= cap) return;
    va_list args;
    va_start(args, pattern);
    std::vsnprintf(out + used, cap - used, pattern, args);
    va_end(args);
}

void appendList(char* out, size_t cap, const std::vector<std::string>& items)
{
    // The subtraction is unsigned, so cap must be at least 32.
    const size_t room = cap - 32;  // kept for ", and N more"
    size_t used = std::strlen(out);
    const size_t start = used;
    size_t listed = 0;
    while (listed < items.size()) {
        size_t at = used;
        if ((used == start || appendWhole(out, at, room, ", ")) && appendWhole(out, at, room, items[listed].c_str())) {
            used = at;
            ++listed;
        } else {
            // The separator may already be written when the item after it fails, so the text is
            // cut back to the last whole item.
            out[used] = '\0';
            break;
        }
    }
    if (listed < items.size()) appendFormat(out, cap, ", and %zu more", items.size() - listed);
}

std::vector<std::string> quoted(const std::vector<std::string>& names)
{
    std::vector<std::string> out;
    for (const std::string& name : names) out.push_back("'" + name + "'");
    return out;
}
