#include "safe_text.h"

#include <cstdio>
#include <cstring>

namespace {

// The length of the valid UTF-8 sequence at s (at most n bytes), or 0.
// Overlong forms, surrogates and code points beyond U+10FFFF are invalid.
size_t sequenceLength(const unsigned char* s, size_t n)
{
    const unsigned c = s[0];
    size_t length;
    unsigned low = 0x80, high = 0xBF;  // allowed range of the second byte
    if (c < 0x80)
        return 1;
    else if (c >= 0xC2 && c <= 0xDF)
        length = 2;
    else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        if (c == 0xE0) low = 0xA0;
        if (c == 0xED) high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        if (c == 0xF0) low = 0x90;
        if (c == 0xF4) high = 0x8F;
    } else
        return 0;
    if (n < length || s[1] < low || s[1] > high) return 0;
    for (size_t k = 2; k < length; ++k)
        if (s[k] < 0x80 || s[k] > 0xBF) return 0;
    return length;
}

bool isControl(const unsigned char* s, size_t length)
{
    if (length == 1) return s[0] < 0x20 || s[0] == 0x7F;
    return length == 2 && s[0] == 0xC2 && s[1] < 0xA0;  // U+0080..U+009F
}

// appendSafe, also telling how many bytes of text it took.
size_t escapeInto(char* out, size_t used, size_t cap, const char* text, size_t n, size_t& taken)
{
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    size_t at = 0;
    while (at < n) {
        const size_t length = sequenceLength(s + at, n - at);
        if (length && !isControl(s + at, length)) {
            if (used + length >= cap) break;
            std::memcpy(out + used, s + at, length);
            used += length;
            at += length;
            continue;
        }
        // Each byte of a control or of an invalid sequence on its own.
        const size_t bytes = length ? length : 1;
        if (used + 4 * bytes >= cap) break;
        for (size_t k = 0; k < bytes; ++k, used += 4) std::snprintf(out + used, 5, "\\x%02x", unsigned(s[at + k]));
        at += bytes;
    }
    out[used] = '\0';
    taken = at;
    return used;
}

}  // namespace

size_t appendSafe(char* out, size_t used, size_t cap, const char* text, size_t n)
{
    if (used >= cap) return used;
    size_t taken;
    return escapeInto(out, used, cap, text, n, taken);
}

size_t appendSafe(char* out, size_t used, size_t cap, const char* text)
{
    return appendSafe(out, used, cap, text ? text : "", text ? std::strlen(text) : 0);
}

bool appendWhole(char* out, size_t& used, size_t cap, const char* text)
{
    if (used >= cap) return false;
    const size_t n = std::strlen(text);
    size_t taken;
    const size_t end = escapeInto(out, used, cap, text, n, taken);
    if (taken < n) {
        out[used] = '\0';
        return false;
    }
    used = end;
    return true;
}

void makeSafe(char* text, size_t cap)
{
    if (cap < 8) {
        if (cap) text[0] = '\0';
        return;
    }
    // The messages here are at most 2 kB; a longer text is taken in part,
    // and escaping leaves no partial character of the cut.
    char copy[4096];
    size_t n = std::strlen(text);
    if (n >= sizeof copy) n = sizeof copy - 1;
    std::memcpy(copy, text, n);
    copy[n] = '\0';
    size_t taken;
    size_t used = escapeInto(text, 0, cap, copy, n, taken);
    if (taken < n) {
        // Room for the closing "..." that says the text was cut.
        used = escapeInto(text, 0, cap - 3, copy, n, taken);
        std::memcpy(text + used, "...", 4);
    }
}

ShownName::ShownName(const char* name)
{
    const size_t n = std::strlen(name);
    size_t taken;
    size_t used = escapeInto(text, 0, 2 * keep + 1, name, n, taken);
    if (taken == n) return;
    // Head: whole characters while they fit in keep bytes.
    used = escapeInto(text, 0, keep + 1, name, n, taken);
    std::memcpy(text + used, "...", 4);
    used += 3;
    // Tail: the longest suffix that starts on a character and fits in keep
    // bytes once escaped.
    char tail[keep + 1];
    for (size_t start = n > keep ? n - keep : 0; start < n; ++start) {
        if ((static_cast<unsigned char>(name[start]) & 0xC0) == 0x80) continue;
        const size_t length = escapeInto(tail, 0, sizeof tail, name + start, n - start, taken);
        if (taken == n - start) {
            std::memcpy(text + used, tail, length + 1);
            return;
        }
    }
}
