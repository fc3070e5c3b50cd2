// File names as the host's own file functions take them.
#pragma once

#include <string>

// name with a leading "~" or "~user" expanded to that home folder, as
// Octave's and MATLAB's save and fopen do on Linux and macOS. A name
// without one, or whose user is unknown, comes back as it is; Windows
// names are never expanded.
std::string expandHome(const char* name);
