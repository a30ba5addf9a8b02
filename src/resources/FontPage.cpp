#include "resources/FontPage.h"

#include <map>

namespace TUL::FontPage {
namespace {
std::map<FixedSymbol, Size>& pages() {
    static std::map<FixedSymbol, Size> table;
    return table;
}
} // namespace

Size sizeOf(FixedSymbol fontName) {
    auto found = pages().find(fontName);
    if (found == pages().end()) {
        found = pages().find(FixedSymbol("defaultTexture"));
    }
    return found == pages().end() ? Size{} : found->second;
}

void setPersistent(FixedSymbol /*fontName*/, bool /*persistent*/) {}

namespace StandIn {
void registerPage(FixedSymbol textureName, Size size) { pages()[textureName] = size; }
void unregisterPage(FixedSymbol textureName) { pages().erase(textureName); }
} // namespace StandIn

} // namespace TUL::FontPage
