/*
 * Looks up a font's page texture by name on each call; sizes may come from the default texture,
 * the persistent mark can't.
 */
#include "resources/FontPage.h"

#include "resources/TextureManager.h"

namespace TUL::FontPage {

Size sizeOf(FixedSymbol fontName) {
    const Texture* page = TextureManager::instance().get(fontName);
    return page ? Size{page->width(), page->height()} : Size{};
}

void setPersistent(FixedSymbol fontName, bool persistent) {
    if (Texture* page = TextureManager::instance().find(fontName)) {
        page->setPersistent(persistent);
    }
}

} // namespace TUL::FontPage
