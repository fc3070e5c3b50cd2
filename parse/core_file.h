// A file's headers parsed by OpenEXR's core C library, strictly: the
// common first step of halfload's checks, of halfinfo and of an append.
#pragma once

#include "byte_source.h"
#include "header_rules.h"
#include "outcome.h"
#include "reason.h"

#include <openexr.h>

class CoreFile {
public:
    CoreFile() = default;
    ~CoreFile();
    CoreFile(const CoreFile&) = delete;
    CoreFile& operator=(const CoreFile&) = delete;

    // Parses every header of source; false, with the core's first report
    // or our own reason, for a file that any report or a header the C++
    // reader would read differently marks as damaged, or whose compression
    // the linked library lacks (then failure() is unsupported). name is
    // used in the core's messages only. The source must outlive this
    // object.
    bool open(ByteSource& source, const char* name, Reason& reason);
    // Why open failed: damaged or unsupported.
    Failure failure() const { return failure_; }

    exr_const_context_t context() const { return context_; }
    const HeaderSpans& spans() const { return spans_; }
    // The core reported something since open (the first report is in the
    // reason given to open).
    bool reported() const { return state_.reported; }

    struct State {
        ByteSource* source = nullptr;
        Reason* reason = nullptr;
        bool reported = false;
    };

private:
    exr_context_t context_ = nullptr;
    HeaderSpans spans_;
    State state_;
    Failure failure_ = Failure::damaged;
};
