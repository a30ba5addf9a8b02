/*
 * Implements the part of reflected properties that does not depend on the value type. The
 * constructor stores the hint and derives the number format and the visible and sync flags from
 * it; the typed subclass then sets the value type's id and calls rejectType() on a mismatch. The
 * virtual defaults do nothing, so each kind overrides just what it supports. Typed access passes
 * through getChecked() and setChecked(), and the hint readers build on hintString().
 */
#include "core/properties/Property.h"

#include <cinttypes>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include "platform/Logger.h"

namespace TUL {
namespace {

// Relies on ValueType numbering these integer types in one unbroken run from I8 to U32.
bool isIntegerCode(u32 code) { return code >= ValueType::I8 && code <= ValueType::U32; }

// Precisions beyond this make no sense for any number type; negative ones
// would build a broken format.
constexpr long maxPrecision = 64;

// The number format of a property: the code's default, replaced for the
// numeric codes by one built from the hint's precision.
std::string buildFormat(u32 code, f32 hintPrecision, bool hasPrecision) {
    // The value is tested before rounding because lround() has no defined result for NaN or
    // numbers too large for a long; those become 0. Otherwise 2.5 rounds to 3, -4 is raised to 0
    // and 200 is cut to 64.
    auto precision = [&](long otherwise) {
        long p = otherwise;
        if (hasPrecision)
            p = std::isfinite(hintPrecision) && std::fabs(hintPrecision) < 1e6f ? std::lround(hintPrecision) : 0;
        if (p < 0) p = 0;
        if (p > maxPrecision) p = maxPrecision;
        return std::to_string(p);
    };
    switch (code) {
    case 6: case 8: case 10: case 30: case 32: case 45:
        // For integers the precision is a minimum digit count: precision=3 writes 7 as 007.
        return "%." + precision(1) + "i";
    case 7: case 9: case 11: case 29: case 31: case 44:
        return "%." + precision(1) + "u";
    case 37:
        return "%." + precision(1) + PRIi64;
    case 38:
        return "%." + precision(1) + PRIu64;
    case 12: case 15: case 16: case 18: case 20: case 23: case 24: case 25: case 26: case 27: case 28:
    case 46: case 47: case 54:
        return "%." + precision(3) + "f";
    case 13: case 19: case 21:
        return "%." + precision(3) + "lf";
    default:
        // Codes past the end of the format table use the SymbolName entry, so the lookup stays in
        // bounds. A precision hint has no effect here.
        return ValueType::defaultFormat(code < ValueType::formatTableSize ? code : u32(ValueType::SymbolName));
    }
}

} // namespace

PropertyBase::PropertyBase(u32 typeCode, const char* ownerClass, const char* name, const char* hint,
                           bool serialisable)
    : typeCode(typeCode), name(name), ownerClass(ownerClass), hint(hint ? hint : ""), serialisable(serialisable) {
    // In this body name, ownerClass and hint are the raw parameters, which hide the members of the
    // same names; a null one can't be joined to a string.
    std::string joined = std::string(ownerClass ? ownerClass : "") + "." + (name ? name : "");
    path = FixedSymbol(joined);
    // hintFloat() below gives 0 both for a missing key and for "precision=0", so presence is
    // passed on separately.
    bool hasPrecision = this->hint.find("precision") != std::string::npos;
    format = buildFormat(typeCode, hintFloat("precision", ' ', 0.0f), hasPrecision);
    visible = hintBool("visible", ' ', true);
    sync = hintBool("sync", ' ', true);
}

PropertyBase::~PropertyBase() = default;

void PropertyBase::invoke(void*) const {}
void PropertyBase::set(void*, const void*) const {}
bool PropertyBase::get(const void*, void*) const { return false; }
void PropertyBase::copy(const void*, void*) const {}
bool PropertyBase::isCallback() const { return false; }
bool PropertyBase::isDefault(const void*) const { return false; }
void PropertyBase::resetToDefault(void*) const {}
bool PropertyBase::equals(const void*, const void*) const { return false; }
void PropertyBase::fromText(void*, const char*) const {}
// A kind that does not override this has a text form only for the codes None and Callback, and
// that text is empty.
bool PropertyBase::toText(const void*, std::string& out) const {
    out.clear();
    return typeCode == ValueType::None || typeCode == ValueType::Callback;
}

bool PropertyBase::getChecked(const void* object, void* out, const void* typeId) const {
    if (!object || !out || typeId != valueTypeId) return false;
    // The ids matching is not enough: a kind without a getter still answers false through the base
    // get().
    return get(object, out);
}

bool PropertyBase::setChecked(void* object, const void* value, const void* typeId) const {
    // set() reports nothing back, so read-only kinds must be refused here; otherwise true would be
    // returned with nothing stored.
    if (!object || !value || typeId != valueTypeId || readOnly) return false;
    set(object, value);
    return true;
}

void PropertyBase::rejectType(const char* cppType) {
    int status = 0;
    // Returns a malloc'd buffer that must be freed, or null on failure, in which case the raw type
    // name is logged.
    char* readable = abi::__cxa_demangle(cppType, nullptr, nullptr, &status);
    TUL_LOG_ERROR("property '%s': value type %u (%s) can't hold a %s; it gets no value", path.c_str(), typeCode,
                  ValueType::name(typeCode), readable && status == 0 ? readable : cppType);
    std::free(readable);
    // Changed only after logging, so the message shows the code that was asked for.
    typeCode = ValueType::None;
    format.clear();
}

void PropertyBase::markReadOnly() {
    readOnly = true;
    // A caller that already spells the mark in its hint gets it once: the
    // editor reads the hint as given, and a doubled mark reads as two keys.
    static const char mark[] = " readonly=true ";
    // sizeof counts the terminating zero, hence the - 1. Only the exact mark at the very end, with
    // both blanks, is recognised.
    if (hint.size() >= sizeof mark - 1 && hint.compare(hint.size() - (sizeof mark - 1), sizeof mark - 1, mark) == 0)
        return;
    // The mark's leading blank ends the value before it: "min=0" still reads as 0.
    hint += mark;
}

std::string PropertyBase::hintString(const char* key, char separator, const std::string& otherwise) const {
    if (!key || !*key) return otherwise;
    // The first occurrence counts. In "step=0.1 min=0 " the key "min" is at 9, so the value starts
    // at 9 + 3 + 1 = 13 and ends at the blank at 14, giving "0".
    std::size_t at = hint.find(key);
    if (at == std::string::npos) return otherwise;
    // Past the key and its '='; a quote separator also opens the value.
    std::size_t start = at + std::strlen(key) + (separator == ' ' ? 1 : 2);
    // The key is present without a value, so the result is empty and not the fallback.
    if (start >= hint.size()) return "";
    std::size_t end = hint.find(separator, start);
    return hint.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

f32 PropertyBase::hintFloat(const char* key, char separator, f32 otherwise) const {
    if (!key || hint.find(key) == std::string::npos) return otherwise;
    std::string value = hintString(key, separator, "");
    return static_cast<f32>(StringUtils::parseF64(value.c_str()));
}

bool PropertyBase::hintBool(const char* key, char separator, bool otherwise) const {
    if (!key || hint.find(key) == std::string::npos) return otherwise;
    // Only the exact text "true" counts; "visible=1" hides the property.
    return hintString(key, separator, "") == "true";
}

std::string PropertyBase::hintText() const { return hintString("hint", '\'', ""); }

i32 PropertyBase::precision() const {
    f32 p = hintFloat("precision", ' ', isIntegerCode(typeCode) ? 0.0f : 3.0f);
    // Written as a negated range so that NaN also ends up here, before a cast that would be
    // undefined for it. The cast truncates: 2.7 gives 2, while buildFormat() rounds it to 3.
    if (!(p > -1000.0f && p < 1000.0f)) return 0;
    return static_cast<i32>(p);
}

f32 PropertyBase::step() const {
    bool wholeSteps = isIntegerCode(typeCode) || typeCode == ValueType::Rotation;
    return hintFloat("step", ' ', wholeSteps ? 1.0f : 0.1f);
}

// The limits are only reported to callers; the property kinds do not check them when storing a
// value.
f32 PropertyBase::maximum() const { return hintFloat("max", ' ', 99999.0f); }
f32 PropertyBase::minimum() const { return hintFloat("min", ' ', -99999.0f); }

} // namespace TUL
