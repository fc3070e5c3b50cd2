#include "report.h"

#include <cstring>

namespace {

// Each failure's identifier suffix and message: what could not be done,
// the file's name, what the name is read as, then the reason and what to
// do. A row for one plug-in comes before the row for all of them. The
// words are fields rather than patterns of their own, so that the one
// pattern that joins them is checked against its arguments.
struct Report {
    Failure failure;
    const char* plugin;  // null: every plug-in
    const char* id;
    const char* action;  // before the quoted name
    const char* aside;   // after the quoted name, before the reason
    const char* advice;  // after the reason
};

const Report reports[] = {
    {Failure::readFailed, nullptr, "readFailed", "cannot read", "", ". Check the name and that it is an OpenEXR image"},
    {Failure::damaged, nullptr, "damaged", "cannot read", "", "; the file is damaged or not an OpenEXR image"},
    {Failure::incomplete, nullptr, "incomplete", "cannot read all of", "", ""},  // the reason says what reads it
    {Failure::unsupported, nullptr, "unsupported", "cannot read", "", ""},
    {Failure::noColorChannels, nullptr, "noColorChannels", "cannot read", " as an RGB image", ""},
    {Failure::noSuchPart, nullptr, "noSuchPart", "cannot read the part asked for in", "", ""},
    {Failure::noSuchLayer, nullptr, "noSuchLayer", "cannot read the layer asked for in", "", ""},
    {Failure::noSuchChannel, nullptr, "noSuchChannel", "cannot read the channels asked for in", "", ""},
    {Failure::noSuchLevel, nullptr, "noSuchLevel", "cannot read the level asked for in", "", ""},
    {Failure::wrongClass, nullptr, "badClass", "cannot read the channels asked for in", " in that class", ""},
    {Failure::outOfMemory, "halfsave", "outOfMemory", "cannot write", "", "; free memory or save a smaller image"},
    {Failure::outOfMemory, nullptr, "outOfMemory", "cannot read", "", "; free memory and try again"},
    {Failure::emptyImage, nullptr, "emptyImage", "cannot write", "", "; there is nothing to write"},
    {Failure::tooLarge, nullptr, "tooLarge", "cannot write", "", "; save the image in narrower pieces"},
    {Failure::writeFailed, nullptr, "writeFailed", "cannot write", "",
     ". Check that the folder exists, can be written and has room"},
    {Failure::badArguments, nullptr, "badArguments", "cannot write", "", ""},
    {Failure::cannotAppend, nullptr, "cannotAppend", "cannot append a part to", "", ""},
};

}  // namespace

void reportFailure(const char* plugin, const Outcome& outcome, const char* name, HostError& error)
{
    if (outcome.ok()) return;
    const ShownName shown(name);
    for (const Report& report : reports) {
        if (report.failure != outcome.failure || (report.plugin && std::strcmp(report.plugin, plugin) != 0)) continue;
        error.setFor(plugin, report.id, "%s \"%s\"%s: %s%s", report.action, shown.text, report.aside,
                     outcome.reason.text, report.advice);
        return;
    }
}

void reportNoMemory(const char* plugin, HostError& error)
{
    error.setFor(plugin, "outOfMemory", "%s ran out of memory; free memory and try again", plugin);
}
