#include "stored_attribute.h"

#include "byte_source.h"
#include "core_file.h"

#include <ImfChannelList.h>
#include <ImfHeader.h>
#include <ImfMultiPartInputFile.h>
#include <ImfStdIO.h>
#include <ImfVersion.h>
#include <ImfXdr.h>

#include <cstring>
#include <exception>
#include <new>

namespace {

// The file: magic number and version (with long names when the name or
// type needs them, as the library's writer sets it), the header, the
// offset table of its one chunk, and the chunk: row 0, two bytes, one half
// of 0 for its R channel.
std::string oneAttributeFile(const std::string& name, const Imf::Attribute& attribute)
{
    Imf::Header header(1, 1);
    header.compression() = Imf::NO_COMPRESSION;
    header.channels().insert("R", Imf::Channel(Imf::HALF));
    header.insert(name, attribute);
    const bool longNames = name.size() > 31 || std::strlen(attribute.typeName()) > 31;
    Imf::StdOSStream out;
    Imf::Xdr::write<Imf::StreamIO>(out, Imf::MAGIC);
    Imf::Xdr::write<Imf::StreamIO>(out, Imf::EXR_VERSION | (longNames ? Imf::LONG_NAMES_FLAG : 0));
    header.writeTo(out);
    Imf::Xdr::write<Imf::StreamIO>(out, uint64_t(out.tellp()) + 8);
    Imf::Xdr::write<Imf::StreamIO>(out, 0);
    Imf::Xdr::write<Imf::StreamIO>(out, 2);
    Imf::Xdr::write<Imf::StreamIO>(out, uint16_t(0));
    return out.str();
}

}  // namespace

bool readersTake(const std::string& name, const Imf::Attribute& attribute, Reason& reason)
{
    try {
        const std::string file = oneAttributeFile(name, attribute);
        MemoryBytes bytes(file.data(), file.size());
        CoreFile parsed;
        if (!parsed.open(bytes, name.c_str(), reason)) return false;
        SourceStream stream(bytes, name.c_str());
        Imf::MultiPartInputFile library(stream);
        return true;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {
        reason.set(e.what());
        return false;
    }
}
