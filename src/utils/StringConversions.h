#pragma once
// Text forms of values: the form in which level, template and settings files
// store property values and in which the editor shows them.
//
//   numbers      printf format; floats with trailing zeros trimmed to one
//                decimal ("1.0", "2.5", "-0.0"; "100" under "%.0f")
//   vectors      numbers separated by single blanks ("1.0 2.5")
//   bools        "true" / "false"; only the exact text "true" reads as true
//   lists        numbers and points joined by ", ", symbols by ","
//   rotations    degrees in the text, radians in memory
//   enumerations the enumerator's name
//
// Everything is read and written in the "C" numeric locale, whatever locale
// the process has set. Texts are built in std::string and never cut (only
// a level symbol keeps its 1023 characters). 32- and 64-bit integers are
// read through 64-bit parsing and then cut to their width, so both builds
// read the same: "-1" as a u32 is 4294967295.
//
// A null format means the value type's default format (ValueType.h).
#include <string>
#include <vector>
#include <glm/glm.hpp>
#include "core/MathTypes.h"
#include "core/Symbol.h"
#include "core/Types.h"

namespace TUL::StringUtils {

// ---------------------------------------------------------------------------
// The general reader and writer, dispatched on a value-type code. The value
// pointer points to the code's C++ type (ValueType.h; for enumerations a
// ValueType::EnumStorage, 64 bits).

// Parses the text into *destination. Codes without a reader leave it alone;
// a null text reads as an empty one.
void fromString(void* destination, u32 code, const char* text);
// Replaces `out` with the value's text. Returns false (out empty) for codes
// without a text form; codes 0 and 43 give "" and true.
bool toText(std::string& out, u32 code, const void* value, const char* format = nullptr);

// ---------------------------------------------------------------------------
// Writers.

std::string toStringBool(bool value);
std::string toStringI8(i8 value, const char* format = nullptr);
std::string toStringU8(u8 value, const char* format = nullptr);
std::string toStringI16(i16 value, const char* format = nullptr);
std::string toStringU16(u16 value, const char* format = nullptr);
std::string toStringI32(i32 value, const char* format = nullptr);
std::string toStringU32(u32 value, const char* format = nullptr);
// The format must be a 64-bit one (PRIi64 / PRIu64); null gives the whole
// value in decimal.
std::string toStringI64(i64 value, const char* format = nullptr);
std::string toStringU64(u64 value, const char* format = nullptr);
// snprintf with the format (null: "%.3f" / "%.6lf"), then trailing zeros
// after the decimal point are removed, keeping at least one digit.
std::string toStringF32(f32 value, const char* format = nullptr);
std::string toStringF64(f64 value, const char* format = nullptr);

std::string toStringV2f(const V2f& value, const char* format = nullptr);
std::string toStringV3f(const V3f& value, const char* format = nullptr);
std::string toStringV4f(const V4f& value, const char* format = nullptr);
std::string toStringV2i(const V2i& value, const char* format = nullptr);
std::string toStringV3i(const V3i& value, const char* format = nullptr);
std::string toStringV4i(const glm::ivec4& value, const char* format = nullptr);
std::string toStringV2u(const V2u& value, const char* format = nullptr);
std::string toStringV3u(const V3u& value, const char* format = nullptr);
std::string toStringV4u(const glm::uvec4& value, const char* format = nullptr);
std::string toStringV2bool(const V2bool& value);
std::string toStringV3bool(const V3bool& value);
std::string toStringV4bool(const V4bool& value);
// Matrices: the floats in storage order (column by column), single blanks.
std::string toStringM23f(const M23f& value, const char* format = nullptr);
std::string toStringM32f(const M32f& value, const char* format = nullptr);
std::string toStringM33f(const M33f& value, const char* format = nullptr);

std::string toStringSymbol(Symbol value);
std::string toStringFixedSymbol(FixedSymbol value);
// Names joined by "," ("a,b,c"); an empty symbol gives an empty piece
// ("a,,c"); an empty list gives "".
std::string toStringSymbolArray(const std::vector<Symbol>& value);
std::string toStringFixedSymbolArray(const std::vector<FixedSymbol>& value);
// Elements joined by ", "; an empty list gives "".
std::string toStringU8Array(const u8Array& value, const char* format = nullptr);
std::string toStringI32Array(const i32Array& value, const char* format = nullptr);
std::string toStringF32Array(const f32Array& value, const char* format = nullptr);
std::string toStringV2fArray(const V2fArray& value, const char* format = nullptr);

// ---------------------------------------------------------------------------
// Readers. Unparsable numbers read as 0 (parsing stops at the first
// character that can't belong to the number); null or empty texts read as
// 0, false, the empty symbol or the empty list.

// True exactly when the whole text is "true".
bool fromStringBool(const char* text);
void fromStringBool(bool& out, const char* text);
void fromStringI8(i8& out, const char* text);
void fromStringU8(u8& out, const char* text);
void fromStringI16(i16& out, const char* text);
void fromStringU16(u16& out, const char* text);
void fromStringI32(i32& out, const char* text);
void fromStringU32(u32& out, const char* text);
void fromStringI64(i64& out, const char* text);
void fromStringU64(u64& out, const char* text);
void fromStringF32(f32& out, const char* text);
void fromStringF64(f64& out, const char* text);
void fromStringString(std::string& out, const char* text);

// Component lists: leading white space is skipped, then each component is
// read at the current position and the reader moves past the next
// `separator`; components missing at the end are 0 (false). "1,2" with the
// blank separator reads (1, 0): the comma is no separator.
void fromStringV2f(V2f& out, const char* text, char separator = ' ');
void fromStringV3f(V3f& out, const char* text, char separator = ' ');
void fromStringV4f(V4f& out, const char* text, char separator = ' ');
void fromStringV2i(V2i& out, const char* text, char separator = ' ');
void fromStringV3i(V3i& out, const char* text, char separator = ' ');
void fromStringV4i(glm::ivec4& out, const char* text, char separator = ' ');
void fromStringV2u(V2u& out, const char* text, char separator = ' ');
void fromStringV3u(V3u& out, const char* text, char separator = ' ');
void fromStringV4u(glm::uvec4& out, const char* text, char separator = ' ');
void fromStringV2bool(V2bool& out, const char* text, char separator = ' ');
void fromStringV3bool(V3bool& out, const char* text, char separator = ' ');
void fromStringV4bool(V4bool& out, const char* text, char separator = ' ');

// Element lists (a blank separator means ','): the list is cleared, then
// every piece up to the next separator becomes one element; a trailing
// separator adds nothing ("a,b," is two elements, ",a" an empty symbol and
// "a", "1,,2" is 1, 0, 2). Symbols are trimmed; numbers and points are read
// at the start of their piece.
void fromStringSymbolArray(std::vector<Symbol>& out, const char* text, char separator = ' ');
void fromStringFixedSymbolArray(std::vector<FixedSymbol>& out, const char* text, char separator = ' ');
void fromStringU8Array(u8Array& out, const char* text, char separator = ' ');
void fromStringI32Array(i32Array& out, const char* text, char separator = ' ');
void fromStringF32Array(f32Array& out, const char* text, char separator = ' ');
void fromStringV2fArray(V2fArray& out, const char* text, char separator = ' ');

// Whether a typed text is a value of a floating-point type (f32, f64,
// rotations, vectors and colours of floats): exactly as many numbers as the
// type has components, separated by white space, each read whole and
// finite at the type's precision ("nan nan", "1e39 5" for a V2f, "" and
// "1" are not). True for every other code: their readers check their own.
bool isFiniteValueText(u32 code, const char* text);

// ---------------------------------------------------------------------------
// Number parsing in the "C" locale, for other readers of text (hints).
// `end` (when given) receives the first character not used.
f64 parseF64(const char* text, const char** end = nullptr);
i64 parseI64(const char* text, const char** end = nullptr);

} // namespace TUL::StringUtils
