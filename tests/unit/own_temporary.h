// A temporary file name of this process's own, so that test runs side by
// side (two builds, two checkouts) never share a file.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>

inline std::string ownTemporary(const std::string& name)
{
    return (std::filesystem::temp_directory_path() / ("halfexr_" + std::to_string(getpid()) + "_" + name)).string();
}
