// halfsave's 'Attributes' option: a scalar struct whose fields become header
// attributes of the same names, typed as follows.
//
// The standard attributes that OpenEXR defines take their standard types,
// so that other readers understand them:
//   owner, comments, capDate, renderingTransform, lookModTransform,
//   wrapmodes                                      text -> string
//   whiteLuminance, xDensity, utcOffset, longitude, latitude, altitude,
//   focus, expTime, aperture, isoSpeed, dwaCompressionLevel
//                                                  real scalar -> float
//   adoptedNeutral                                 2 reals -> v2f
//   chromaticities   1 x 8 finite [red.x red.y green.x green.y blue.x blue.y
//                    white.x white.y], or a struct with fields Red, Green,
//                    Blue, White, each [x y]     -> chromaticities
//   framesPerSecond  [numerator denominator], halfinfo's struct with
//                    Numerator and Denominator, or a real scalar: 23.976,
//                    29.97, 59.94 ... as 24000/1001, 30000/1001, ...;
//                    others made a fraction as OpenEXR does, refused
//                    when none stands for them (3e9, 1e-10)  -> rational
//   multiView        cell array of text           -> stringvector
//   worldToCamera, worldToNDC  4 x 4 reals        -> m44f
//   originalDataWindow  [xMin yMin xMax yMax] integers -> box2i
//   envmap           'latlong' or 'cube'          -> envmap
//   deepImageState   'messy', 'sorted', 'nonOverlapping' or 'tidy'
//   keyCode          struct, any of FilmMfcCode, FilmType, Prefix, Count,
//                    PerfOffset, PerfsPerFrame, PerfsPerCount
//   timeCode         struct, any of Hours, Minutes, Seconds, Frame,
//                    DropFrame, ColorFrame, FieldPhase, Bgf0, Bgf1, Bgf2,
//                    UserData
//   preview          struct with Width, Height and Pixels (H x W x 4 uint8)
// Any other name takes its type from the value: text -> string; a cell
// array of text -> stringvector; a real scalar -> double (float for
// single, int for int32); 2 or 3 reals -> v2d, v3d (v2f, v3f; v2i, v3i);
// a row of 4 single or int32 -> box2f, box2i [xMin yMin xMax yMax]; a
// single column of n -> floatvector; 3 x 3 and 4 x 4 reals -> m33d, m44d
// (m33f, m44f for single), element (i, j) being row i, column j of the
// file's matrix; a struct in the form halfinfo gives a rational,
// chromaticities, key code, time code or preview -> that type, and
// struct('Type', t, 'Bytes', b) -> an attribute of type t holding the
// bytes b, which a standard name takes too with its own type (halfinfo's
// form of a text holding a NUL); bytes of a type the library knows are
// written only as its readers read them (stored_attribute.h). So
// halfinfo's Attributes come back with their types. A value of 2^31 bytes
// or more is tooLarge, before anything is copied.
// Attributes that the file's layout owns are refused, naming the option
// that sets them; chunkCount and version, which the library writes from
// the layout, are skipped. Field names must stay apart in the file: none
// empty, none over 255 bytes, none equal up to a NUL.
// names, halfsave's 'AttributeNames' (null when not given), is a cell of
// texts, one a field in field order, that the attributes are written under
// instead: halfinfo's AttributeNames, the file's own names, which no field
// name can be ('2d', 'a b', longer than 63 characters); every rule above
// then holds for them. value null: no 'Attributes' (an error with names).
// notice gets a hint for a standard name in another case ('Owner').
#pragma once

#include "exr_save.h"
#include "host_call.h"

#include <string>

bool readAttributes(const mxArray* value, const mxArray* names, SaveSettings& settings, std::string& notice,
                    HostError& error);
