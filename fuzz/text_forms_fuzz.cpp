// The text forms of the value types read every text, and the text of a
// value read from any text is a fixed point: read and written again it
// stays the same, so saving a file again never drifts it. Every value type
// with a text form is covered: numbers, vectors, colours, matrices,
// strings, symbols and their lists, number lists and every enumeration.
// The first byte picks the type, the rest is the text.
#include <cstring>
#include <string>
#include <vector>
#include "FuzzFiles.h"
#include "componentsystem/StartupCallbacks.h"
#include "core/Symbol.h"
#include "core/properties/ValueType.h"
#include "utils/StringConversions.h"

namespace {
using namespace TUL;

// Every code that carries a value with a text form (no pointers).
const std::vector<u32>& codes() {
    static const std::vector<u32> list = [] {
        std::vector<u32> out;
        for (u32 code = 1; code <= ValueType::LastCode; ++code) {
            if (code == ValueType::Pointer) continue;
            const bool hasValue = ValueType::visit(code, false, [](auto) { return true; });
            if (!hasValue) continue;
            alignas(64) unsigned char probe[256] = {};
            std::string text;
            const bool written = ValueType::visit(code, false, [&](auto tag) {
                using T = typename decltype(tag)::type;
                static_assert(sizeof(T) <= sizeof probe);
                T* value = new (probe) T();
                const bool ok = StringUtils::toText(text, code, value);
                value->~T();
                return ok;
            });
            if (written) out.push_back(code);
        }
        return out;
    }();
    return list;
}

template <class T> void roundTrip(u32 code, const std::string& input) {
    T first{}, second{};
    StringUtils::fromString(&first, code, input.c_str());
    std::string written, again;
    StringUtils::toText(written, code, &first);
    StringUtils::fromString(&second, code, written.c_str());
    StringUtils::toText(again, code, &second);
    // Compared as texts: NaN never equals itself, and the text is what a
    // file holds.
    KestraneFuzz::expectSame(("value type " + std::to_string(code) + ", read from [" + input + "]").c_str(), written,
                             again);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool started = [] {
        KestraneFuzz::silenceEngine();
        registerPredefinedSymbols();
        // The enumerations' names.
        runInitCallbacks();
        return true;
    }();
    (void)started;
    if (size < 1) return 0;
    const std::vector<u32>& list = codes();
    const u32 code = list[data[0] % list.size()];
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    if (text.find('\0') != std::string::npos) return 0;  // a text of a file holds none
    ValueType::visit(code, 0, [&](auto tag) {
        roundTrip<typename decltype(tag)::type>(code, text);
        return 0;
    });
    // Level symbols made from the texts go with the level.
    Symbol::clearLevelTable();
    return 0;
}
