/*
 * Turns engine values into text and back: numbers, vectors, matrices, lists, symbols and
 * rotations. toText and fromString pick the typed function by a ValueType code; the number
 * functions build on shared append and read helpers that run under a CLocaleScope, so the decimal
 * point is '.' in any process locale. Writers aim at text the readers take back: lists are joined
 * and split at commas, and an f32 gets more digits when a fixed-point format would lose its value.
 * fromString reports no errors and stores 0, false or an empty value for unreadable text;
 * isFiniteValueText is the stricter test for floating-point values.
 */
#include "utils/StringConversions.h"

#include <charconv>
#include <cinttypes>
#include <cmath>
#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <type_traits>
#include <locale.h>
#include "core/properties/EnumDescriptor.h"
#include "core/properties/ValueType.h"
#include "utils/MathConstants.h"

namespace TUL::StringUtils {
namespace {

// Switches the calling thread to the "C" locale for as long as it lives, so
// printf and strtod use '.' whatever locale the process has set.
class CLocaleScope {
public:
    // uselocale returns the locale the thread had before, so scopes can nest and each puts back
    // what it found. If newlocale failed, previous is 0: nothing was switched and the destructor
    // leaves the thread alone.
    CLocaleScope() : previous(cLocale() ? uselocale(cLocale()) : static_cast<locale_t>(0)) {}
    ~CLocaleScope() {
        if (previous) uselocale(previous);
    }
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
    static locale_t cLocale() {
        static locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
        return locale;
    }
    locale_t previous;
};

// printf into a growing string.
__attribute__((format(printf, 2, 3))) void appendFormat(std::string& out, const char* format, ...);
// Formats into a small stack buffer first. vsnprintf returns the full length even when it cuts the
// text, which tells whether a second pass into the string itself is needed. A negative length (a
// format error) appends nothing.
void appendFormat(std::string& out, const char* format, ...) {
    char small[64];
    va_list args;
    va_start(args, format);
    // The first vsnprintf uses up args, so the second pass needs its own copy, taken before that
    // call.
    va_list again;
    va_copy(again, args);
    int length = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    if (length >= 0) {
        if (static_cast<std::size_t>(length) < sizeof small) {
            out.append(small, static_cast<std::size_t>(length));
        } else {
            std::size_t start = out.size();
            // vsnprintf also writes a closing zero, so the string grows by one byte more than the
            // text and is cut back afterwards: 1e100 under "%f" has 108 characters and needs 109
            // bytes.
            out.resize(start + static_cast<std::size_t>(length) + 1);
            std::vsnprintf(&out[start], static_cast<std::size_t>(length) + 1, format, again);
            out.resize(start + static_cast<std::size_t>(length));
        }
    }
    va_end(again);
}

// Null and empty both mean the fallback. Another format reaches printf unchanged, so it has to
// take one argument of the type the caller passes.
const char* orDefault(const char* format, const char* fallback) { return format && *format ? format : fallback; }

// Removes trailing zeros of the fraction, keeping one digit after the point.
// Only a plain fixed-point text is touched (not "nan", "inf" or exponents).
void trimZeros(std::string& text, std::size_t start) {
    // Searching from start leaves the numbers already in the string alone while a vector or list
    // is being joined.
    std::size_t dot = text.find('.', start);
    if (dot == std::string::npos) return;
    for (std::size_t i = dot + 1; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9') return;
    // "1.500" loses two zeros and becomes "1.5"; "2.000" is cut to "2." and gets one zero back,
    // giving "2.0".
    std::size_t end = text.size();
    while (end > dot + 1 && text[end - 1] == '0') --end;
    text.resize(end);
    if (text.size() == dot + 1) text.push_back('0');
}

// Writers that append; all callers hold a CLocaleScope.
void appendF64(std::string& out, f64 value, const char* format, const char* fallback) {
    std::size_t start = out.size();
    // The vararg promotes floats to double either way.
    appendFormat(out, orDefault(format, fallback), value);
    trimZeros(out, start);
}
// Whether a format is a plain fixed-point one ("%.3f", "%f", "%.4lf").
bool isFixedPointFormat(const char* format) {
    // No format stands for the "%.3f" that appendF32 falls back to, which is fixed-point.
    if (!format || !*format) return true;
    const char* p = format;
    if (*p++ != '%') return false;
    if (*p == '.') {
        ++p;
        while (*p >= '0' && *p <= '9') ++p;
    }
    // Flags, a width or text around the number ("%5.2f", "%.2f m") make the answer false, and
    // appendF32 then keeps the format's text even if it loses digits.
    if (*p == 'l') ++p;
    return p[0] == 'f' && p[1] == '\0';
}

// Rounds to double and then to float, as fromStringF32 does, so a text that passes here gives the
// same float there. The comparison is by value: -0 and 0 count as equal.
bool readsBackAs(const std::string& out, std::size_t start, f32 value) {
    const f32 back = static_cast<f32>(std::strtod(out.c_str() + start, nullptr));
    return back == value;
}

// A float's fixed-point text keeps the value as long as its digits tell it
// from every other float; one they don't (0.0005 under "%.3f") gets the
// fewest digits that read back as the same float, so a file saved and read
// again never drifts. Every other value keeps the format's text.
void appendF32(std::string& out, f32 value, const char* format) {
    const std::size_t start = out.size();
    appendF64(out, value, format, "%.3f");
    // NaN has to be left out: it equals nothing, itself included, so both searches below would run
    // to their end for it.
    if (!std::isfinite(value) || !isFixedPointFormat(format) || readsBackAs(out, start, value)) return;
    // 0.0005 comes out of "%.3f" as "0.001", fails, and is settled by four digits as "0.0005"; 1/3
    // needs eight, "0.33333334". A coarser format starts at four digits too, and trimZeros takes
    // off the surplus: 0.25 under "%.1f" ends as "0.25".
    for (int digits = 4; digits <= 9; ++digits) {
        out.resize(start);
        appendFormat(out, "%.*f", digits, static_cast<double>(value));
        trimZeros(out, start);
        if (readsBackAs(out, start, value)) return;
    }
    // Nine digits tell every float apart; more are there for a read that
    // rounds twice (text to double to float).
    for (int digits = 1; digits <= 17; ++digits) {
        out.resize(start);
        // Tiny values get here: 1e-12 is "0.0" with up to nine decimals, while one significant
        // digit gives "1e-12". %g drops trailing zeros by itself, so trimZeros isn't needed.
        appendFormat(out, "%.*g", digits, static_cast<double>(value));
        if (readsBackAs(out, start, value)) return;
    }
}
void appendSigned(std::string& out, int value, const char* format) { appendFormat(out, orDefault(format, "%i"), value); }
void appendUnsigned(std::string& out, unsigned value, const char* format) {
    appendFormat(out, orDefault(format, "%u"), value);
}
void appendBool(std::string& out, bool value) { out += value ? "true" : "false"; }

// append gets the string and one component. It runs inside the scope held here, so it need not
// open its own. V2f(1, 0.5) becomes "1.0 0.5".
template <class Vec, class Append> std::string joinComponents(const Vec& v, Append append) {
    CLocaleScope c;
    std::string out;
    for (glm::length_t i = 0; i < Vec::length(); ++i) {
        if (i) out.push_back(' ');
        append(out, v[i]);
    }
    return out;
}

template <class Mat> std::string joinMatrix(const Mat& m, const char* format) {
    CLocaleScope c;
    std::string out;
    // Goes column by column, the order in which glm keeps the values, so an M23f is written in the
    // order m23Data gives.
    for (glm::length_t col = 0; col < Mat::length(); ++col)
        for (glm::length_t row = 0; row < Mat::col_type::length(); ++row) {
            if (col || row) out.push_back(' ');
            appendF32(out, m[col][row], format);
        }
    return out;
}

// Separators stand between elements, so an empty list gives an empty text, which forEachPiece
// reads back as no elements.
template <class List, class Append> std::string joinList(const List& list, const char* separator, Append append) {
    CLocaleScope c;
    std::string out;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (i) out += separator;
        append(out, list[i]);
    }
    return out;
}

// Number parsing; callers hold a CLocaleScope.
f64 readF64(const char* text, const char** end) {
    // A plain decimal number (what level files hold nearly everywhere) is
    // read by from_chars, which rounds as strtod does in the "C" locale and
    // stops where it stops, at a fraction of its cost. Anything else (a
    // '+', blanks, hexadecimal, inf, nan, a value out of range) goes to
    // strtod.
    const char first = text[0] == '-' ? text[1] : text[0];
    if (first >= '0' && first <= '9') {
        f64 value = 0.0;
        const auto [stop, error] = std::from_chars(text, text + std::strlen(text), value);
        // from_chars reads "0x10" as 0 and stops at the x, where strtod reads 16, so a stop there
        // is left to strtod. So is an out-of-range text such as "1e999", for which strtod gives
        // infinity.
        if (error == std::errc() && *stop != 'x' && *stop != 'X') {
            if (end) *end = stop;
            return value;
        }
    }
    char* stop = nullptr;
    f64 value = std::strtod(text, &stop);
    if (end) *end = stop;
    return value;
}
i64 readI64(const char* text, const char** end) {
    char* stop = nullptr;
    // Base 10 throughout: "010" is 10 and "0x10" is 0. strtoll stops at the first character that
    // doesn't fit ("12abc" is 12), gives 0 for text without a number and the nearest limit for one
    // beyond 64 bits.
    long long value = std::strtoll(text, &stop, 10);
    if (end) *end = stop;
    return static_cast<i64>(value);
}

const char* skipWhite(const char* p) {
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v') ++p;
    return p;
}

// Reads n components: leading white space skipped, then each component at
// the current position, then on past the next separator. Missing components
// are 0.
template <class Vec, class Read> void readComponents(Vec& out, const char* text, char separator, Read read) {
    using Component = typename Vec::value_type;
    // The zeros go in first, so a null, empty or short text still leaves a fully set value.
    for (glm::length_t i = 0; i < Vec::length(); ++i) out[i] = Component(0);
    if (!text) return;
    CLocaleScope c;
    // Needed before splitting at blanks: in " 3.0 4.0" the leading blank would otherwise count as
    // the separator after the first number, and 3 would be read twice.
    const char* p = skipWhite(text);
    for (glm::length_t i = 0; i < Vec::length() && *p; ++i) {
        out[i] = read(p, separator);
        // Moves on by the separator, not by where the number ended, so an unreadable component
        // gives 0 without shifting the later ones. "4;5" read into a V3i with ';' gives 4, 5, 0:
        // after the 5 no separator is left, p reaches the end and the loop stops.
        const char* next = std::strchr(p, separator);
        p = next ? next + 1 : p + std::strlen(p);
    }
}

f32 readFloatComponent(const char* p, char) { return static_cast<f32>(readF64(p, nullptr)); }
i32 readIntComponent(const char* p, char) { return static_cast<i32>(readI64(p, nullptr)); }
// Goes through the signed 64-bit reader and keeps the low 32 bits, so "-1" becomes 4294967295, and
// "4294967295" itself is read whole.
u32 readUnsignedComponent(const char* p, char) { return static_cast<u32>(readI64(p, nullptr)); }
bool readBoolComponent(const char* p, char separator) {
    const char* end = std::strchr(p, separator);
    std::size_t length = end ? static_cast<std::size_t>(end - p) : std::strlen(p);
    return length == 4 && std::memcmp(p, "true", 4) == 0;
}

// Calls piece(std::string) for every piece of the text between separators;
// a blank separator means ','. A trailing separator adds no piece.
template <class Piece> void forEachPiece(const char* text, char separator, Piece piece) {
    if (!text) return;
    // fromString passes ' ' for its lists, but the list writers join with commas and a point of a
    // V2f list has a blank inside, so splitting at blanks would tear points apart.
    if (separator == ' ') separator = ',';
    const char* p = text;
    const char* end = text + std::strlen(text);
    while (p < end) {
        const char* next = static_cast<const char*>(std::memchr(p, separator, static_cast<std::size_t>(end - p)));
        const char* stop = next ? next : end;
        piece(std::string(p, static_cast<std::size_t>(stop - p)));
        // After a closing separator p equals end and the loop stops, so "a," gives one piece,
        // while "a,,b" gives three with an empty one in the middle.
        p = next ? next + 1 : end;
    }
}

std::string stringConversionsTrimmed(const std::string& text) {
    std::size_t begin = 0, end = text.size();
    auto white = [](char ch) { return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\f' || ch == '\v'; };
    while (begin < end && white(text[begin])) ++begin;
    while (end > begin && white(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

} // namespace

// ---------------------------------------------------------------------------
// Writers

std::string toStringBool(bool value) { return value ? "true" : "false"; }

namespace {
// The small integer types print through int or unsigned, as printf promotes
// them.
template <class T> std::string smallIntegerText(T value, const char* format) {
    CLocaleScope c;
    std::string out;
    // Chosen at compile time by the type's sign, so the argument matches %i or %u: an i8 of -1
    // prints "-1" and a u8 of 255 prints "255".
    if constexpr (std::is_signed_v<T>)
        appendSigned(out, value, format);
    else
        appendUnsigned(out, value, format);
    return out;
}
} // namespace

std::string toStringI8(i8 value, const char* format) { return smallIntegerText(value, format); }
std::string toStringU8(u8 value, const char* format) { return smallIntegerText(value, format); }
std::string toStringI16(i16 value, const char* format) { return smallIntegerText(value, format); }
std::string toStringU16(u16 value, const char* format) { return smallIntegerText(value, format); }
std::string toStringI32(i32 value, const char* format) { return smallIntegerText(value, format); }
std::string toStringU32(u32 value, const char* format) { return smallIntegerText(value, format); }
// 64-bit values stay off the int path, which would cut them. A caller's format has to carry the
// 64-bit length, as PRIi64 does.
std::string toStringI64(i64 value, const char* format) {
    CLocaleScope c;
    std::string out;
    appendFormat(out, orDefault(format, "%" PRIi64), value);
    return out;
}
std::string toStringU64(u64 value, const char* format) {
    CLocaleScope c;
    std::string out;
    appendFormat(out, orDefault(format, "%" PRIu64), value);
    return out;
}
std::string toStringF32(f32 value, const char* format) {
    CLocaleScope c;
    std::string out;
    appendF32(out, value, format);
    return out;
}
// Unlike toStringF32 this adds no digits when the format loses some. rotationText builds on that
// when it compares two texts made with the same format.
std::string toStringF64(f64 value, const char* format) {
    CLocaleScope c;
    std::string out;
    appendF64(out, value, format, "%.6lf");
    return out;
}

std::string toStringV2f(const V2f& v, const char* format) {
    return joinComponents(v, [format](std::string& out, f32 x) { appendF32(out, x, format); });
}
std::string toStringV3f(const V3f& v, const char* format) {
    return joinComponents(v, [format](std::string& out, f32 x) { appendF32(out, x, format); });
}
std::string toStringV4f(const V4f& v, const char* format) {
    return joinComponents(v, [format](std::string& out, f32 x) { appendF32(out, x, format); });
}
std::string toStringV2i(const V2i& v, const char* format) {
    return joinComponents(v, [format](std::string& out, i32 x) { appendSigned(out, x, format); });
}
std::string toStringV3i(const V3i& v, const char* format) {
    return joinComponents(v, [format](std::string& out, i32 x) { appendSigned(out, x, format); });
}
std::string toStringV4i(const glm::ivec4& v, const char* format) {
    return joinComponents(v, [format](std::string& out, i32 x) { appendSigned(out, x, format); });
}
std::string toStringV2u(const V2u& v, const char* format) {
    return joinComponents(v, [format](std::string& out, u32 x) { appendUnsigned(out, x, format); });
}
std::string toStringV3u(const V3u& v, const char* format) {
    return joinComponents(v, [format](std::string& out, u32 x) { appendUnsigned(out, x, format); });
}
std::string toStringV4u(const glm::uvec4& v, const char* format) {
    return joinComponents(v, [format](std::string& out, u32 x) { appendUnsigned(out, x, format); });
}
std::string toStringV2bool(const V2bool& v) {
    return joinComponents(v, [](std::string& out, bool x) { appendBool(out, x); });
}
std::string toStringV3bool(const V3bool& v) {
    return joinComponents(v, [](std::string& out, bool x) { appendBool(out, x); });
}
std::string toStringV4bool(const V4bool& v) {
    return joinComponents(v, [](std::string& out, bool x) { appendBool(out, x); });
}
std::string toStringM23f(const M23f& m, const char* format) { return joinMatrix(m, format); }
std::string toStringM32f(const M32f& m, const char* format) { return joinMatrix(m, format); }
std::string toStringM33f(const M33f& m, const char* format) { return joinMatrix(m, format); }

std::string toStringSymbol(Symbol value) { return value.c_str(); }
std::string toStringFixedSymbol(FixedSymbol value) { return value.c_str(); }
namespace {
// A comma at the very end of a symbol list's text adds nothing when it is
// read, so a list whose last symbol is empty ends in one more comma: it
// reads back whole instead of losing an element at every save.
template <class List> std::string joinSymbols(const List& list) {
    std::string out = joinList(list, ",", [](std::string& text, const auto& s) { text += s.c_str(); });
    // A list of "a" and an empty symbol joins to "a," and gets a second comma; "a,," reads back as
    // both. A list of one empty symbol is ",", which keeps it apart from the empty list's empty
    // text.
    if (!list.empty() && list.back().empty()) out += ',';
    return out;
}
} // namespace

std::string toStringSymbolArray(const std::vector<Symbol>& list) { return joinSymbols(list); }
std::string toStringFixedSymbolArray(const std::vector<FixedSymbol>& list) { return joinSymbols(list); }
std::string toStringU8Array(const u8Array& list, const char* format) {
    return joinList(list, ", ", [format](std::string& out, u8 x) { appendUnsigned(out, x, format); });
}
std::string toStringI32Array(const i32Array& list, const char* format) {
    return joinList(list, ", ", [format](std::string& out, i32 x) { appendSigned(out, x, format); });
}
std::string toStringF32Array(const f32Array& list, const char* format) {
    return joinList(list, ", ", [format](std::string& out, f32 x) { appendF32(out, x, format); });
}
std::string toStringV2fArray(const V2fArray& list, const char* format) {
    // A blank inside a point and a comma between points keep the two levels apart: "1.0 2.0, 3.0
    // 4.0" splits at the comma into two points.
    return joinList(list, ", ", [format](std::string& out, const V2f& p) {
        appendF32(out, p.x, format);
        out.push_back(' ');
        appendF32(out, p.y, format);
    });
}

// ---------------------------------------------------------------------------
// Readers

f64 parseF64(const char* text, const char** end) {
    // Null gives 0 and a null end. For other text, end is where reading stopped, which is text
    // itself when no number was found, so a caller can tell "0" from "abc".
    if (!text) {
        if (end) *end = nullptr;
        return 0.0;
    }
    CLocaleScope c;
    return readF64(text, end);
}

i64 parseI64(const char* text, const char** end) {
    if (!text) {
        if (end) *end = nullptr;
        return 0;
    }
    CLocaleScope c;
    return readI64(text, end);
}

bool fromStringBool(const char* text) { return text && std::strcmp(text, "true") == 0; }
void fromStringBool(bool& out, const char* text) { out = fromStringBool(text); }
// Integers go through 64-bit parsing and are then cut to their width, so
// both builds agree ("-1" as u32 is 4294967295 on i386 too).
void fromStringI8(i8& out, const char* text) { out = static_cast<i8>(parseI64(text)); }
// The cut keeps the low bits and doesn't clamp: "300" becomes 44 and "-1" becomes 255.
void fromStringU8(u8& out, const char* text) { out = static_cast<u8>(parseI64(text)); }
void fromStringI16(i16& out, const char* text) { out = static_cast<i16>(parseI64(text)); }
void fromStringU16(u16& out, const char* text) { out = static_cast<u16>(parseI64(text)); }
void fromStringI32(i32& out, const char* text) { out = static_cast<i32>(parseI64(text)); }
void fromStringU32(u32& out, const char* text) { out = static_cast<u32>(parseI64(text)); }
void fromStringI64(i64& out, const char* text) { out = parseI64(text); }
// Needs strtoull of its own, because strtoll stops at 9223372036854775807, about half of what a
// u64 holds.
void fromStringU64(u64& out, const char* text) {
    if (!text) {
        out = 0;
        return;
    }
    CLocaleScope c;
    out = static_cast<u64>(std::strtoull(text, nullptr, 10));
}
void fromStringF32(f32& out, const char* text) { out = static_cast<f32>(parseF64(text)); }
void fromStringF64(f64& out, const char* text) { out = parseF64(text); }
void fromStringString(std::string& out, const char* text) { out = text ? text : ""; }

void fromStringV2f(V2f& out, const char* text, char s) { readComponents(out, text, s, readFloatComponent); }
void fromStringV3f(V3f& out, const char* text, char s) { readComponents(out, text, s, readFloatComponent); }
void fromStringV4f(V4f& out, const char* text, char s) { readComponents(out, text, s, readFloatComponent); }
void fromStringV2i(V2i& out, const char* text, char s) { readComponents(out, text, s, readIntComponent); }
void fromStringV3i(V3i& out, const char* text, char s) { readComponents(out, text, s, readIntComponent); }
void fromStringV4i(glm::ivec4& out, const char* text, char s) { readComponents(out, text, s, readIntComponent); }
void fromStringV2u(V2u& out, const char* text, char s) { readComponents(out, text, s, readUnsignedComponent); }
void fromStringV3u(V3u& out, const char* text, char s) { readComponents(out, text, s, readUnsignedComponent); }
void fromStringV4u(glm::uvec4& out, const char* text, char s) {
    readComponents(out, text, s, readUnsignedComponent);
}
void fromStringV2bool(V2bool& out, const char* text, char s) { readComponents(out, text, s, readBoolComponent); }
void fromStringV3bool(V3bool& out, const char* text, char s) { readComponents(out, text, s, readBoolComponent); }
void fromStringV4bool(V4bool& out, const char* text, char s) { readComponents(out, text, s, readBoolComponent); }

void fromStringSymbolArray(std::vector<Symbol>& out, const char* text, char separator) {
    // Emptied before anything is read, here and in the list readers below, so a null text leaves
    // an empty list.
    out.clear();
    // Symbol trims white space itself (and keeps at most 1023 characters).
    forEachPiece(text, separator, [&out](const std::string& piece) { out.emplace_back(piece); });
}
void fromStringFixedSymbolArray(std::vector<FixedSymbol>& out, const char* text, char separator) {
    out.clear();
    forEachPiece(text, separator, [&out](const std::string& piece) {
        std::string name = stringConversionsTrimmed(piece);
        // A blank piece becomes the default FixedSymbol instead of one made from an empty name,
        // and so keeps its place in the list.
        out.push_back(name.empty() ? FixedSymbol() : FixedSymbol(name));
    });
}
void fromStringU8Array(u8Array& out, const char* text, char separator) {
    out.clear();
    // Empty pieces count as elements of value 0, here and in the i32 and f32 lists: "1,,3" gives
    // 1, 0, 3.
    forEachPiece(text, separator,
                 [&out](const std::string& piece) { out.push_back(static_cast<u8>(parseI64(piece.c_str()))); });
}
void fromStringI32Array(i32Array& out, const char* text, char separator) {
    out.clear();
    forEachPiece(text, separator,
                 [&out](const std::string& piece) { out.push_back(static_cast<i32>(parseI64(piece.c_str()))); });
}
void fromStringF32Array(f32Array& out, const char* text, char separator) {
    out.clear();
    forEachPiece(text, separator,
                 [&out](const std::string& piece) { out.push_back(static_cast<f32>(parseF64(piece.c_str()))); });
}
void fromStringV2fArray(V2fArray& out, const char* text, char separator) {
    out.clear();
    forEachPiece(text, separator, [&out](const std::string& piece) {
        V2f point;
        fromStringV2f(point, piece.c_str(), ' ');
        out.push_back(point);
    });
}

// ---------------------------------------------------------------------------
// Rotations: degrees in the text, radians in the value

namespace {
// The degrees of a rotation, converted back with the reader's own factor in
// double precision. The format's text is kept when it reads back to the
// value, or to a value that writes the same text again (so a file saved
// again never changes). At large angles the format's digits may not tell
// two floats apart: more digits are written then, which read back exactly.
std::string rotationText(f32 radians, const char* format) {
    const char* first = format && *format ? format : "%.3f";
    // The f32 0x3FC90FDA gives about 89.999998 degrees, which "%.3f" and the trimming turn into
    // "90.0", and 90 reads back to the same bits.
    const f64 degrees = static_cast<f64>(radians) / Math::radiansPerDegreeText;
    std::string out = toStringF64(degrees, first);
    if (!std::isfinite(degrees)) return out;
    const f32 back = Math::radiansFromDegreesText(parseF64(out.c_str()));
    // Math::halfPi (0x3FC90FDB) is the second case: it is written "90.0", which reads back one
    // step lower as 0x3FC90FDA, and that value writes "90.0" again, so the text stands. memcmp
    // compares bits, which tells -0 from 0.
    if (std::memcmp(&back, &radians, sizeof back) == 0 ||
        toStringF64(static_cast<f64>(back) / Math::radiansPerDegreeText, first) == out)
        return out;
    // Tried from coarse to fine, stopping at the first text that reads back bit for bit; if none
    // does, the "%.17f" text is what is returned.
    for (const char* finer : {"%.6f", "%.9f", "%.17f"}) {
        out = toStringF64(degrees, finer);
        const f32 again = Math::radiansFromDegreesText(parseF64(out.c_str()));
        if (std::memcmp(&again, &radians, sizeof again) == 0) break;
    }
    return out;
}
} // namespace

// ---------------------------------------------------------------------------
// Typed values

bool isFiniteValueText(u32 code, const char* text) {
    // How many numbers the text must hold, no fewer and no more. The readers above fill gaps with
    // 0 and step over unreadable parts, so such input can be noticed only by a test on the text
    // itself.
    int components = 0;
    bool single = true;  // f32 precision
    switch (code) {
    case ValueType::Rotation:
    case ValueType::F32: components = 1; break;
    case ValueType::F64: components = 1; single = false; break;
    case ValueType::Vec2f: components = 2; break;
    case ValueType::Color3f:
    case ValueType::Vec3f: components = 3; break;
    case ValueType::Color4f:
    case ValueType::Vec4f: components = 4; break;
    // Other codes pass without a look at the text, even a null one; the float lists are among
    // them.
    default: return true;
    }
    if (!text) return false;
    CLocaleScope c;
    const char* p = skipWhite(text);
    for (int i = 0; i < components; ++i) {
        if (!*p) return false;
        char* end = nullptr;
        const f64 value = std::strtod(p, &end);
        // end == p means that no number was found. A number must be followed by white space or the
        // end of the text, so "1.5x" and "1,2" fail here.
        if (end == p || (*end && !std::strchr(" \t\n\r\f\v", *end))) return false;
        // strtod reads "inf" and "nan" as numbers, so they are refused here. "1e39" is finite as
        // f64 but beyond the range of f32, so it passes for F64 and fails for the others.
        if (!std::isfinite(value) || (single && !std::isfinite(static_cast<f32>(value)))) return false;
        p = skipWhite(end);
    }
    // Leftover text is refused too: "1 2 3" fails for a Vec2f.
    return *p == '\0';
}

// ---------------------------------------------------------------------------
// Dispatch

void fromString(void* destination, u32 code, const char* text) {
    // The casts below go by the code alone, so destination has to point to a constructed object of
    // the type stored for that code.
    if (!destination) return;
    // Null is read as empty text: numbers become 0, bools false, strings and lists empty.
    if (!text) text = "";
    if (ValueType::isEnum(code)) {
        auto& value = *static_cast<ValueType::EnumStorage*>(destination);
        const EnumDescriptor* descriptor = EnumDescriptor::find(code);
        FixedSymbol name = FixedSymbol::find(text);
        // A code without a descriptor, or a text whose name isn't found, stores 0, so the old
        // value does not survive.
        value = descriptor && name ? descriptor->valueOf(name) : 0;
        return;
    }
    switch (code) {
    case ValueType::Bool: fromStringBool(*static_cast<bool*>(destination), text); break;
    case ValueType::I8: fromStringI8(*static_cast<i8*>(destination), text); break;
    case ValueType::U8: fromStringU8(*static_cast<u8*>(destination), text); break;
    case ValueType::I16: fromStringI16(*static_cast<i16*>(destination), text); break;
    case ValueType::U16: fromStringU16(*static_cast<u16*>(destination), text); break;
    case ValueType::I32: fromStringI32(*static_cast<i32*>(destination), text); break;
    case ValueType::U32: fromStringU32(*static_cast<u32*>(destination), text); break;
    case ValueType::I64: fromStringI64(*static_cast<i64*>(destination), text); break;
    case ValueType::U64: fromStringU64(*static_cast<u64*>(destination), text); break;
    case ValueType::F32: fromStringF32(*static_cast<f32*>(destination), text); break;
    case ValueType::F64: fromStringF64(*static_cast<f64*>(destination), text); break;
    case ValueType::Color3f:
    case ValueType::Vec3f: fromStringV3f(*static_cast<V3f*>(destination), text, ' '); break;
    case ValueType::Color4f:
    case ValueType::Vec4f: fromStringV4f(*static_cast<V4f*>(destination), text, ' '); break;
    case ValueType::String: fromStringString(*static_cast<std::string*>(destination), text); break;
    case ValueType::Vec2f: fromStringV2f(*static_cast<V2f*>(destination), text, ' '); break;
    case ValueType::Vec2u: fromStringV2u(*static_cast<V2u*>(destination), text, ' '); break;
    case ValueType::Vec2i: fromStringV2i(*static_cast<V2i*>(destination), text, ' '); break;
    case ValueType::Vec3u: fromStringV3u(*static_cast<V3u*>(destination), text, ' '); break;
    case ValueType::Vec3i: fromStringV3i(*static_cast<V3i*>(destination), text, ' '); break;
    case ValueType::Vec2bool: fromStringV2bool(*static_cast<V2bool*>(destination), text, ' '); break;
    case ValueType::Vec3bool: fromStringV3bool(*static_cast<V3bool*>(destination), text, ' '); break;
    case ValueType::Vec4bool: fromStringV4bool(*static_cast<V4bool*>(destination), text, ' '); break;
    // These codes differ in meaning but are all stored as a Symbol, so a single assignment serves
    // them.
    case ValueType::SymbolName:
    case ValueType::ObjectName:
    case ValueType::Path:
    case ValueType::StateName:
    case ValueType::TextureName:
    case ValueType::MaterialName:
    case ValueType::SoundName: *static_cast<Symbol*>(destination) = Symbol(text); break;
    case ValueType::FixedSymbolName:
        *static_cast<FixedSymbol*>(destination) = *text ? FixedSymbol(text) : FixedSymbol();
        break;
    case ValueType::SymbolList: fromStringSymbolArray(*static_cast<std::vector<Symbol>*>(destination), text, ' '); break;
    case ValueType::FixedSymbolList:
        fromStringFixedSymbolArray(*static_cast<std::vector<FixedSymbol>*>(destination), text, ' ');
        break;
    case ValueType::U8List: fromStringU8Array(*static_cast<u8Array*>(destination), text, ' '); break;
    case ValueType::I32List: fromStringI32Array(*static_cast<i32Array*>(destination), text, ' '); break;
    case ValueType::V2fList: fromStringV2fArray(*static_cast<V2fArray*>(destination), text, ' '); break;
    case ValueType::F32List: fromStringF32Array(*static_cast<f32Array*>(destination), text, ' '); break;
    case ValueType::Rotation: {
        // Degrees in the text, converted in double precision and rounded
        // to single precision once.
        *static_cast<f32*>(destination) = Math::radiansFromDegreesText(parseF64(text));
        break;
    }
    default: break;
    }
}

bool toText(std::string& out, u32 code, const void* value, const char* format) {
    // Emptied before value is read, so value must not point to out itself. It also means that a
    // false return leaves an empty text.
    out.clear();
    // These two count as written, with an empty text and even without a value, so they are tested
    // before the null check.
    if (code == ValueType::None || code == ValueType::Callback) return true;
    if (!value || !ValueType::hasTextForm(code)) return false;
    // Without a format the code's own default applies (e.g. "%.4f" for
    // colours); the element writers fall back to theirs otherwise.
    if (!format || !*format) {
        // The result is dereferenced at once, so defaultFormat has to return a string, empty for
        // no default. Empty becomes null, which sends the number writers to their own fallback,
        // such as "%.3f" for f32. A "%.4f" for colours is still fixed-point, so appendF32 can add
        // digits to it.
        const char* fallback = ValueType::defaultFormat(code);
        format = *fallback ? fallback : nullptr;
    }
    if (ValueType::isEnum(code)) {
        const EnumDescriptor* descriptor = EnumDescriptor::find(code);
        if (descriptor) out = descriptor->nameOf(*static_cast<const ValueType::EnumStorage*>(value)).c_str();
        return true;
    }
    switch (code) {
    case ValueType::Bool: out = toStringBool(*static_cast<const bool*>(value)); break;
    case ValueType::I8: out = toStringI8(*static_cast<const i8*>(value), format); break;
    case ValueType::U8: out = toStringU8(*static_cast<const u8*>(value), format); break;
    case ValueType::I16: out = toStringI16(*static_cast<const i16*>(value), format); break;
    case ValueType::U16: out = toStringU16(*static_cast<const u16*>(value), format); break;
    case ValueType::I32: out = toStringI32(*static_cast<const i32*>(value), format); break;
    case ValueType::U32: out = toStringU32(*static_cast<const u32*>(value), format); break;
    case ValueType::I64: out = toStringI64(*static_cast<const i64*>(value), format); break;
    case ValueType::U64: out = toStringU64(*static_cast<const u64*>(value), format); break;
    case ValueType::F32: out = toStringF32(*static_cast<const f32*>(value), format); break;
    case ValueType::F64: out = toStringF64(*static_cast<const f64*>(value), format); break;
    case ValueType::Color3f:
    case ValueType::Vec3f: out = toStringV3f(*static_cast<const V3f*>(value), format); break;
    case ValueType::Color4f:
    case ValueType::Vec4f: out = toStringV4f(*static_cast<const V4f*>(value), format); break;
    case ValueType::String: out = *static_cast<const std::string*>(value); break;
    case ValueType::Vec2f: out = toStringV2f(*static_cast<const V2f*>(value), format); break;
    case ValueType::Vec2u: out = toStringV2u(*static_cast<const V2u*>(value), format); break;
    case ValueType::Vec2i: out = toStringV2i(*static_cast<const V2i*>(value), format); break;
    case ValueType::Vec3u: out = toStringV3u(*static_cast<const V3u*>(value), format); break;
    case ValueType::Vec3i: out = toStringV3i(*static_cast<const V3i*>(value), format); break;
    case ValueType::Vec2bool: out = toStringV2bool(*static_cast<const V2bool*>(value)); break;
    case ValueType::Vec3bool: out = toStringV3bool(*static_cast<const V3bool*>(value)); break;
    case ValueType::Vec4bool: out = toStringV4bool(*static_cast<const V4bool*>(value)); break;
    case ValueType::SymbolName:
    case ValueType::FixedSymbolName:
    case ValueType::ObjectName:
    case ValueType::Path:
    case ValueType::StateName:
    case ValueType::TextureName:
    case ValueType::MaterialName:
    case ValueType::SoundName: out = static_cast<const Symbol*>(value)->c_str(); break;
    case ValueType::SymbolList: out = toStringSymbolArray(*static_cast<const std::vector<Symbol>*>(value)); break;
    case ValueType::FixedSymbolList:
        out = toStringFixedSymbolArray(*static_cast<const std::vector<FixedSymbol>*>(value));
        break;
    case ValueType::U8List: out = toStringU8Array(*static_cast<const u8Array*>(value), format); break;
    case ValueType::I32List: out = toStringI32Array(*static_cast<const i32Array*>(value), format); break;
    case ValueType::V2fList: out = toStringV2fArray(*static_cast<const V2fArray*>(value), format); break;
    case ValueType::F32List: out = toStringF32Array(*static_cast<const f32Array*>(value), format); break;
    // The f32 holds radians but its text is in degrees. Written like a plain F32 it would come out
    // in radians, which fromString would then convert as if they were degrees.
    case ValueType::Rotation: out = rotationText(*static_cast<const f32*>(value), format); break;
    // Reached by a code that hasTextForm accepts but that has no case above; out is still empty
    // then.
    default: return false;
    }
    return true;
}

} // namespace TUL::StringUtils
