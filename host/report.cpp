#include "report.h"

#include <cstdio>
#include <cstring>

namespace {

// Each failure's identifier suffix and message: the file's name, then the
// reason. A row for one plug-in comes before the row for all of them.
struct Report {
    Failure failure;
    const char* plugin;  // null: every plug-in
    const char* id;
    const char* pattern;
};

const Report reports[] = {
    {Failure::readFailed, nullptr, "readFailed", "cannot read \"%s\": %s. Check the name and that it is an OpenEXR image"},
    {Failure::damaged, nullptr, "damaged", "cannot read \"%s\": %s; the file is damaged or not an OpenEXR image"},
    {Failure::unsupported, nullptr, "unsupported", "cannot read \"%s\": %s"},
    {Failure::noColorChannels, nullptr, "noColorChannels", "cannot read \"%s\" as an RGB image: %s"},
    {Failure::noSuchPart, nullptr, "noSuchPart", "cannot read the part asked for in \"%s\": %s"},
    {Failure::noSuchLayer, nullptr, "noSuchLayer", "cannot read the layer asked for in \"%s\": %s"},
    {Failure::noSuchChannel, nullptr, "noSuchChannel", "cannot read the channels asked for in \"%s\": %s"},
    {Failure::noSuchLevel, nullptr, "noSuchLevel", "cannot read the level asked for in \"%s\": %s"},
    {Failure::wrongClass, nullptr, "badClass", "cannot read the channels asked for in \"%s\" in that class: %s"},
    {Failure::outOfMemory, "halfsave", "outOfMemory", "cannot write \"%s\": %s; free memory or save a smaller image"},
    {Failure::outOfMemory, nullptr, "outOfMemory", "cannot read \"%s\": %s; free memory and try again"},
    {Failure::emptyImage, nullptr, "emptyImage", "cannot write \"%s\": %s; there is nothing to write"},
    {Failure::tooLarge, nullptr, "tooLarge", "cannot write \"%s\": %s; save the image in narrower pieces"},
    {Failure::writeFailed, nullptr, "writeFailed",
     "cannot write \"%s\": %s. Check that the folder exists, can be written and has room"},
    {Failure::badArguments, nullptr, "badArguments", "cannot write \"%s\": %s"},
    {Failure::cannotAppend, nullptr, "cannotAppend", "cannot append a part to \"%s\": %s"},
};

}  // namespace

void reportFailure(const char* plugin, const Outcome& outcome, const char* name, HostError& error)
{
    if (outcome.ok()) return;
    const ShownName shown(name);
    for (const Report& report : reports) {
        if (report.failure != outcome.failure || (report.plugin && std::strcmp(report.plugin, plugin) != 0)) continue;
        char id[64];
        std::snprintf(id, sizeof id, "%s:%s", plugin, report.id);
        error.set(id, report.pattern, shown.text, outcome.reason.text);
        return;
    }
}

void reportNoMemory(const char* plugin, HostError& error)
{
    char id[64];
    std::snprintf(id, sizeof id, "%s:outOfMemory", plugin);
    error.set(id, "%s ran out of memory; free memory and try again", plugin);
}
