// Input placeholders of texts: "{jump}" shows what the player pressed to jump.
#include <cctype>
#include "core/properties/EnumDescriptor.h"
#include "core/properties/ValueType.h"
#include "resources/Font.h"

namespace TUL {
namespace {

// Gives an empty string when no enumeration is registered under the code. The value is widened
// through i64 so that a negative one keeps its sign bits.
std::string enumeratorName(u32 code, i32 value) {
    const EnumDescriptor* descriptor = EnumDescriptor::find(code);
    if (!descriptor) {
        return std::string();
    }
    return descriptor->nameOf(static_cast<u64>(static_cast<i64>(value))).c_str();
}

void upperCase(std::string& text) {
    for (char& c : text) {
        // The cast matters: toupper is undefined for the negative values a plain char can hold.
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
}

} // namespace

std::string Font::displayNameOf(const std::string& action, const InputBinding& binding) {
    std::string display;
    // A mapped pad button counts only while a pad is connected. With button 3, no pad, mouse
    // button 5 and key 42, the first two tests fail and the key's name is shown.
    if (binding.button != 17 && binding.padConnected) {
        display = enumeratorName(ValueType::JoyButton, binding.button);
    } else if (binding.mouseButton != 5) {
        display = enumeratorName(ValueType::MouseButton, binding.mouseButton);
    } else if (binding.keyCode != 305) {
        display = enumeratorName(ValueType::Keys, binding.keyCode);
    } else {
        display = action;
    }
    upperCase(display);
    return display;
}

std::string Font::expandPlaceholders(const std::string& text) {
    std::string out = text;
    std::size_t at = 0;
    while (at < out.size()) {
        if (out[at] != '{') {
            ++at;
            continue;
        }
        const std::size_t close = out.find('}', at + 1);
        if (close == std::string::npos) {
            break;
        }
        // In "Press {Jump}" at is 6 and close is 11: four characters are taken, and six are
        // replaced below, braces included.
        std::string action = out.substr(at + 1, close - at - 1);
        for (char& c : action) {
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        out.replace(at, close - at + 1, displayNameOf(action, bindingOf(action)));
        // Scanning goes on after the place of the "{", inside the name put there.
        ++at;
    }
    return out;
}

} // namespace TUL
