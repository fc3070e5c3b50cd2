// An attribute given as its stored bytes (halfinfo's Type and Bytes), held
// to OpenEXR's readers before anything is written: bytes that the library
// writes as they are given, or as the value its reader of the type took
// from them, and that its readers may then refuse, or read past into the
// next attribute.
#pragma once

#include "reason.h"

#include <ImfAttribute.h>

#include <string>

// True when OpenEXR's readers take the attribute as halfsave writes it
// under name: a one-pixel file that holds it beside the attributes every
// header has is opened as halfload opens a file, by the core's strict
// parse and the C++ library's rules (core_file), then by the C++ library.
// A type that neither knows stays bytes and always reads. False, with the
// readers' reason, for what they refuse: a box2i of 3 bytes, a compression
// beyond the last, a channel list without its end, a key code out of its
// range. Throws only std::bad_alloc.
bool readersTake(const std::string& name, const Imf::Attribute& attribute, Reason& reason);
