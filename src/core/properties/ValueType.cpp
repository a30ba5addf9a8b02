/*
 * Answers questions about a value-type code from one constant table indexed by the code itself.
 * The three lookups are independent, keep no state and accept any number: a code beyond their
 * range gives an empty string or false instead of reading past the table.
 */
#include "core/properties/ValueType.h"

#include <cinttypes>

namespace TUL::ValueType {

namespace {

// One row of the table. Rows are matched to codes by position alone, so a row left out or added in
// the middle shifts every later code. A row too few still compiles and leaves the last one with
// null pointers.
struct CodeInfo {
    const char* name;
    // Holds at most one conversion, also for vectors and lists: V3f has "%.3f", enough for a
    // single component.
    const char* format;
    // Independent of the format: "path" has a text form but no format, while "M44f" has a format
    // but no text form.
    bool text;
};

// Indexed by code. Free codes have an empty name.
const CodeInfo codeTable[LastCode + 1] = {
    /* 0 */ {"none", "", false},
    /* 1 */ {"bool", "%s", true},
    /* 2 */ {"", "", false},
    /* 3 */ {"", "", false},
    /* 4 */ {"", "", false},
    /* 5 */ {"char", "%c", false},
    /* 6 */ {"i8", "%i", true},
    /* 7 */ {"u8", "%u", true},
    /* 8 */ {"i16", "%i", true},
    /* 9 */ {"u16", "%u", true},
    /* 10 */ {"i32", "%i", true},
    /* 11 */ {"u32", "%u", true},
    /* 12 */ {"f32", "%.3f", true},
    /* 13 */ {"f64", "%.6lf", true},
    /* 14 */ {"", "", false},
    /* 15 */ {"color3f", "%.4f", true},
    /* 16 */ {"color4f", "%.4f", true},
    /* 17 */ {"string", "%s", true},
    /* 18 */ {"", "%.3f", false},
    /* 19 */ {"", "%.6lf", false},
    /* 20 */ {"V3f", "%.3f", true},
    /* 21 */ {"", "%.6lf", false},
    /* 22 */ {"", "", false},
    /* 23 */ {"V2f", "%.3f", true},
    /* 24 */ {"V4f", "%.3f", true},
    /* 25 */ {"M23f", "%.3f", false},
    /* 26 */ {"M32f", "%.3f", false},
    /* 27 */ {"M33f", "%.3f", false},
    /* 28 */ {"M44f", "%.3f", false},
    /* 29 */ {"V2u", "%u", true},
    /* 30 */ {"V2i", "%i", true},
    /* 31 */ {"V3u", "%u", true},
    /* 32 */ {"V3i", "%i", true},
    /* 33 */ {"V2bool", "%s", true},
    /* 34 */ {"V3bool", "%s", true},
    /* 35 */ {"V4bool", "%s", true},
    /* 36 */ {"pointer", "%p", false},
    /* 37 */ {"i64", "%" PRIi64, true},
    /* 38 */ {"u64", "%" PRIu64, true},
    /* 39 */ {"Symbol", "%s", true},
    /* 40 */ {"FixedSymbol", "%s", true},
    /* 41 */ {"SymbolArray", "", true},
    /* 42 */ {"FixedSymbolArray", "", true},
    /* 43 */ {"callback", "", false},
    /* 44 */ {"u8Array", "%u", true},
    /* 45 */ {"i32Array", "%i", true},
    /* 46 */ {"V2fArray", "%.3f", true},
    /* 47 */ {"f32Array", "%.3f", true},
    /* 48 */ {"objectName", "%s", true},
    /* 49 */ {"path", "", true},
    /* 50 */ {"stateName", "", true},
    /* 51 */ {"textureName", "", true},
    /* 52 */ {"materialName", "%s", true},
    /* 53 */ {"soundName", "%s", true},
    /* 54 */ {"rotation", "", true},
    /* 55 */ {"BodyType", "", true},
    /* 56 */ {"ShapeType", "", true},
    /* 57 */ {"ForceAdaption", "", true},
    /* 58 */ {"Shape", "", true},
    /* 59 */ {"ControllerType", "", true},
    /* 60 */ {"Layer", "", true},
    /* 61 */ {"", "", true},
    /* 62 */ {"WrapMode", "", true},
    /* 63 */ {"BlendFactor", "", true},
    /* 64 */ {"StretchMode", "", true},
    /* 65 */ {"AnimationType", "", true},
    /* 66 */ {"SoundType", "", true},
    /* 67 */ {"MusicTiming", "", true},
    /* 68 */ {"SpeakerType", "", true},
    /* 69 */ {"Geometry", "", true},
    /* 70 */ {"PulserKind", "", true},
    /* 71 */ {"CollisionCategory", "", true},
    /* 72 */ {"Conditional", "", true},
    /* 73 */ {"JoyButton", "", true},
    /* 74 */ {"JoyAxis", "", true},
    /* 75 */ {"MouseButton", "", true},
    /* 76 */ {"Keys", "", true},
    /* 77 */ {"Tags", "", true},
    /* 78 */ {"", "", true},
    /* 79 */ {"", "", true},
    /* 80 */ {"ForceType", "", true},
    /* 81 */ {"", "", true},
    /* 82 */ {"DamageKind", "", true},
};

} // namespace

// The code is unsigned, so the upper bound is the only check needed. Free codes and codes from 83
// up both give "", never null.
const char* name(u32 code) { return code <= LastCode ? codeTable[code].name : ""; }

// Stops at formatTableSize, not at LastCode: codes 81 and 82 get "" without a table read, which
// matches their rows. A format doesn't imply a name; code 18 has "%.3f" but no name.
const char* defaultFormat(u32 code) { return code < formatTableSize ? codeTable[code].format : ""; }

// The range test must come first, as it guards the index. Every code from 55 to 82 answers true,
// even unnamed ones such as 61, so a true result doesn't promise a name.
bool hasTextForm(u32 code) { return code <= LastCode && codeTable[code].text; }

} // namespace TUL::ValueType
