#include "append_parts.h"

#include "core_file.h"
#include "outcome.h"
#include "safe_text.h"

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

}  // namespace

// The file is opened once, as halfload opens it: a pipe or a device is
// refused at once rather than waited on, and its headers must pass the
// same strict parse before the library sizes anything by them. The
// library then reads it through that one descriptor.
bool ExistingParts::open(const char* name, const std::string& newName, int threads, Reason& reason)
{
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
    {
        CoreFile headers;
        if (!headers.open(*bytes, shown.text, why)) {
            if (headers.failure() == Failure::outOfMemory) throw std::bad_alloc();  // for the save's guard
            reason.format("its headers are damaged (%s); write a new file without 'Append'", why.text);
            return false;
        }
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
    for (const auto& attribute : attributes) {
        const auto* given = dynamic_cast<const Imf::ChromaticitiesAttribute*>(attribute.second.get());
        if (attribute.first != "chromaticities" || !given) continue;
        const auto* had = first.findTypedAttribute<Imf::ChromaticitiesAttribute>("chromaticities");
        if (!had || !(had->value() == given->value())) {
            reason.format("the parts of a file share their chromaticities, and its first part has %s; give the new "
                          "part its first part's, or leave them out",
                          had ? "others" : "none");
            return false;
        }
    }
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
