// The parts of an existing file that an append writes again before the new
// part: their headers as they are, and their chunks copied as they are
// stored, never decoded (deep and tiled parts included).
#pragma once

#include "byte_source.h"
#include "part_layout.h"
#include "reason.h"
#include "target_lock.h"

#include <ImfHeader.h>
#include <ImfMultiPartInputFile.h>
#include <ImfMultiPartOutputFile.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

class ExistingParts {
public:
    // Locks the file name (UTF-8), opens it and checks that a part named
    // newName can go after its parts: false, with what to do, when another
    // save held it too long, the file is missing or not a regular OpenEXR
    // file, its headers or any of its chunks are damaged, a part has no
    // name or one is newName already.
    bool open(const char* name, const std::string& newName, int threads, Reason& reason);
    // The parts of a file share their display window and pixel aspect
    // ratio: the layout's are the file's unless given, and must be the
    // file's when given. Chromaticities and a time code among the new
    // part's attributes must be the first part's: OpenEXR makes them
    // attributes that all parts share (its writer refuses other
    // chromaticities, yet writes another time code). False with what to
    // do.
    bool share(PartLayout& layout, const std::vector<std::pair<std::string, std::shared_ptr<Imf::Attribute>>>& attributes,
               Reason& reason) const;
    // The headers, for the new file's list of parts.
    const std::vector<Imf::Header>& headers() const { return headers_; }
    // Copies every part's chunks into parts 0, 1, ... of out.
    void copyInto(Imf::MultiPartOutputFile& out);
    // The lock taken before the file was read, for the new file's rename:
    // no other save may replace the file until the append has.
    TargetLock handOverLock() { return std::move(lock_); }

private:
    TargetLock lock_;
    std::unique_ptr<FileBytes> bytes_;  // the file, read by the library through stream_
    std::unique_ptr<SourceStream> stream_;
    std::unique_ptr<Imf::MultiPartInputFile> file_;
    std::vector<Imf::Header> headers_;
};
