#include "append_parts.h"

#include "copied_chunks.h"
#include "core_file.h"
#include "release_gates.h"
#include "outcome.h"
#include "safe_text.h"

#include <OpenEXRConfig.h>

#include <ImfDeepScanLineInputPart.h>
#include <ImfDeepScanLineOutputPart.h>
#include <ImfDeepTiledInputPart.h>
#include <ImfDeepTiledOutputPart.h>
#include <ImfInputPart.h>
#include <ImfOutputPart.h>
#include <ImfPartType.h>
#include <ImfStandardAttributes.h>
#include <ImfTiledInputPart.h>
#include <ImfTiledOutputPart.h>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <new>
#include <system_error>

namespace {

template <typename Out, typename In>
void copyPart(Imf::MultiPartOutputFile& out, Imf::MultiPartInputFile& in, int part)
{
    In from(in, part);
    Out to(out, part);
    to.copyPixels(from);
}

// Whether the new part's attribute of this name and type, if it has one,
// is the value of the first part's; false with what to do.
template <typename Attribute>
bool sharesValue(const char* name, const Imf::Header& first,
                 const std::vector<std::pair<std::string, std::shared_ptr<Imf::Attribute>>>& attributes,
                 Reason& reason)
{
    for (const auto& attribute : attributes) {
        const auto* given = dynamic_cast<const Attribute*>(attribute.second.get());
        if (attribute.first != name || !given) continue;
        const auto* had = first.findTypedAttribute<Attribute>(name);
        if (!had || !(had->value() == given->value())) {
            reason.format("the parts of a file share their %s, and its first part has %s; give the new part its "
                          "first part's, or leave it out",
                          name, had ? "another" : "none");
            return false;
        }
    }
    return true;
}

#if HALFEXR_CPP_HEADERS_FROM_CORE
// The library's header of a part as the file holds it (see
// release_gates.h): without the attributes that the library added. A
// chlist attribute under another name the library has put among the
// part's channels, which its chunks, copied as they are, do not hold and
// its header would then claim: such a part is refused.
bool asStored(Imf::Header& header, const HeaderSpans& spans, int part, Reason& reason)
{
    if (size_t(part) >= spans.attributes.size()) {
        reason.format("its part %d is not among the headers that the strict parse read; write a new file without "
                      "'Append'", part + 1);
        return false;
    }
    const std::vector<StoredAttribute>& stored = spans.attributes[size_t(part)];
    for (const StoredAttribute& a : stored)
        if (a.type == "chlist" && a.name != "channels") {
            const ShownName shown(a.name.c_str());
            reason.format("its part %d holds a channel list under the name '%s', which OpenEXR %s reads into the "
                          "part's channels, so that the part cannot be copied as it is; write the new part to a "
                          "file of its own (OpenEXR 3.1 and 3.2 copy it)",
                          part + 1, shown.text, OPENEXR_VERSION_STRING);
            return false;
        }
    std::vector<std::string> added;
    for (Imf::Header::ConstIterator i = header.begin(); i != header.end(); ++i)
        if (std::none_of(stored.begin(), stored.end(), [&](const StoredAttribute& a) { return a.name == i.name(); }))
            added.push_back(i.name());
    for (const std::string& name : added) header.erase(name);
    return true;
}
#endif

}  // namespace

// The file is opened once, as halfload opens it: a pipe or a device is
// refused at once rather than waited on, and its headers must pass the
// same strict parse, and every chunk the checks of copiedChunksFit, before
// the library sizes anything by them. The library then reads it through
// that one descriptor.
bool ExistingParts::open(const char* name, const std::string& newName, int threads, Reason& reason)
{
    if (!lock_.acquire(std::filesystem::u8path(name), reason)) return false;
    auto bytes = std::make_unique<FileBytes>();
    Reason why;
    if (!bytes->open(name, why)) {
        std::error_code failed;
        if (!std::filesystem::exists(std::filesystem::u8path(name), failed) && !failed)
            reason.set("there is no such file; write it without 'Append' first");
        else
            reason.format("it cannot be read (%s); append to a regular OpenEXR file", why.text);
        return false;
    }
    unsigned char magic[4] = {};
    if (bytes->readAt(magic, 4, 0) != 4 || magic[0] != 0x76 || magic[1] != 0x2f || magic[2] != 0x31 ||
        magic[3] != 0x01) {
        reason.set("it is not an OpenEXR file; write a new file without 'Append', or append to an OpenEXR file");
        return false;
    }
    const ShownName shown(name);
    CoreFile core;
    if (!core.open(*bytes, shown.text, why)) {
        if (core.failure() == Failure::outOfMemory) throw std::bad_alloc();  // for the save's guard
        reason.format(core.failure() == Failure::unsupported ? "%s; write a new file without 'Append'"
                                                              : "its headers are damaged: %s; write a new file "
                                                                "without 'Append'",
                      why.text);
        return false;
    }
    if (!copiedChunksFit(core, *bytes, why)) {
        reason.format("its chunks are damaged: %s; write the new part to a file of its own", why.text);
        return false;
    }
    try {
        stream_ = std::make_unique<SourceStream>(*bytes, shown.text);
        bytes_ = std::move(bytes);
        file_ = std::make_unique<Imf::MultiPartInputFile>(*stream_, threads);
        bytes_->headersDone();
    } catch (const std::exception& e) {
        if (saysOutOfMemory(e.what())) throw;  // the save's guard reports it as running out of memory
        why.set(e.what());
        reason.format("its parts cannot be read (%s); write a new file without 'Append'", why.text);
        return false;
    }
    for (int p = 0; p < file_->parts(); ++p) {
        Imf::Header header = file_->header(p);
#if HALFEXR_CPP_HEADERS_FROM_CORE
        if (!asStored(header, core.spans(), p, reason)) return false;
#endif
        if (!header.hasName()) {
            reason.format("its part %d has no name, which every part of a file of several parts needs; write the "
                          "new part to a file of its own, or write that part again with a 'PartName' and append to "
                          "that file",
                          p + 1);
            return false;
        }
        if (header.name() == newName) {
            const ShownName part(newName.c_str());
            reason.format("its part %d is named '%s' already; give the new part another 'PartName'", p + 1,
                          part.text);
            return false;
        }
        // A single-part file may leave its type out; a file of several
        // parts states each.
        if (!header.hasType()) header.setType(header.hasTileDescription() ? Imf::TILEDIMAGE : Imf::SCANLINEIMAGE);
        headers_.push_back(header);
    }
    return true;
}

void ExistingParts::copyInto(Imf::MultiPartOutputFile& out)
{
    for (int p = 0; p < int(headers_.size()); ++p) {
        const std::string& type = headers_[size_t(p)].type();
        if (type == Imf::SCANLINEIMAGE)
            copyPart<Imf::OutputPart, Imf::InputPart>(out, *file_, p);
        else if (type == Imf::TILEDIMAGE)
            copyPart<Imf::TiledOutputPart, Imf::TiledInputPart>(out, *file_, p);
        else if (type == Imf::DEEPSCANLINE)
            copyPart<Imf::DeepScanLineOutputPart, Imf::DeepScanLineInputPart>(out, *file_, p);
        else
            copyPart<Imf::DeepTiledOutputPart, Imf::DeepTiledInputPart>(out, *file_, p);
    }
}

bool ExistingParts::share(PartLayout& layout,
                          const std::vector<std::pair<std::string, std::shared_ptr<Imf::Attribute>>>& attributes,
                          Reason& reason) const
{
    const Imf::Header& first = headers_.front();
    if (!sharesValue<Imf::ChromaticitiesAttribute>("chromaticities", first, attributes, reason) ||
        !sharesValue<Imf::TimeCodeAttribute>("timeCode", first, attributes, reason))
        return false;
    const Imath::Box2i& display = first.displayWindow();
    if (!layout.hasDisplayWindow) {
        layout.hasDisplayWindow = true;
        layout.displayWindow = display;
    } else if (layout.displayWindow != display) {
        reason.format("the parts of a file share one display window, and its is [%d %d %d %d]; give that "
                      "'DisplayWindow' or leave it out",
                      display.min.x, display.min.y, display.max.x, display.max.y);
        return false;
    }
    if (!layout.hasPixelAspectRatio) {
        layout.pixelAspectRatio = first.pixelAspectRatio();
    } else if (layout.pixelAspectRatio != first.pixelAspectRatio()) {
        reason.format("the parts of a file share one pixel aspect ratio, and its is %.9g; give that "
                      "'PixelAspectRatio' or leave it out",
                      double(first.pixelAspectRatio()));
        return false;
    }
    return true;
}
