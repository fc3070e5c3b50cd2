// Lists in the cores' messages: names joined into a fixed-size text,
// escaped, and cut at a whole name, so that what follows them still fits.
#pragma once

#include "printf_format.h"

#include <cstddef>
#include <string>
#include <vector>

// printf at the end of the terminated text out, within its capacity.
HALFEXR_PRINTF(3, 4) void appendFormat(char* out, size_t cap, const char* pattern, ...);

// Items joined by ", " onto the end of out, escaped, cut at a whole item,
// and ended with ", and N more" when they do not all fit in cap.
void appendList(char* out, size_t cap, const std::vector<std::string>& items);

// Each name between single quotes, as the messages show names.
std::vector<std::string> quoted(const std::vector<std::string>& names);
