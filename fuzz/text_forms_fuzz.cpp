// The text forms of the value types read every text; and a value written
// and read back is a fixed point after one round trip (text, value, text,
// value gives the same value), so saving a file again never drifts it.
// The first byte picks the value type, the rest is the text.
#include <cstring>
#include <string>
#include "FuzzFiles.h"
#include "core/properties/ValueType.h"
#include "utils/StringConversions.h"

namespace {
using namespace TUL;
// Value types held in plain memory (no symbols, strings or lists).
const u32 plainCodes[] = {ValueType::Bool,    ValueType::I32,     ValueType::U32,    ValueType::I64,
                          ValueType::U64,     ValueType::F32,     ValueType::F64,    ValueType::Vec2f,
                          ValueType::Vec4f,   ValueType::Color3f, ValueType::Color4f, ValueType::Rotation};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const u32 code = plainCodes[data[0] % (sizeof plainCodes / sizeof plainCodes[0])];
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    alignas(16) unsigned char first[64] = {}, second[64] = {}, third[64] = {};
    StringUtils::fromString(first, code, text.c_str());
    std::string written;
    StringUtils::toText(written, code, first);
    StringUtils::fromString(second, code, written.c_str());
    std::string again;
    StringUtils::toText(again, code, second);
    StringUtils::fromString(third, code, again.c_str());
    // NaN never equals itself: compare the texts, which name it alike.
    if (std::memcmp(second, third, sizeof second) != 0 && written != again) std::abort();
    return 0;
}
