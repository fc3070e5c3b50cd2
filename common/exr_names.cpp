#include "exr_names.h"

#include <cstring>

namespace exrNames {

namespace {

template <typename Entry, size_t N>
const Entry* named(const Entry (&entries)[N], const char* name)
{
    for (const Entry& entry : entries)
        if (std::strcmp(entry.name, name) == 0) return &entry;
    return nullptr;
}

}  // namespace

const Standard* standardNamed(const char* name) { return named(standards, name); }
const OwnedAttribute* ownedAttributeNamed(const char* name) { return named(ownedAttributes, name); }

}  // namespace exrNames
