// The one rule for a number that must be whole, from any option, field or
// attribute value read as a double, and the words that messages give it.
#pragma once

#include <cmath>
#include <cstdio>
#include <string>

// Finite, without a fraction and from low to high: NaN, the infinities and
// 2.5 are none.
inline bool isWholeNumber(double x, double low, double high)
{
    return std::isfinite(x) && x == std::floor(x) && x >= low && x <= high;
}

// "a whole number from 0 to 23": what such a value takes, for a message.
// The bounds are whole, so %.0f writes them exactly.
inline std::string wholeNumberTakes(double low, double high)
{
    char text[96];
    std::snprintf(text, sizeof text, "a whole number from %.0f to %.0f", low, high);
    return text;
}
