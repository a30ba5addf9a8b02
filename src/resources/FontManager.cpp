/*
 * Creates fonts, registers them by name and converts their definitions from and to the elements of
 * a resource file. Creation names the font, reads its file and hands ownership to the base class's
 * table. The built-in editor font takes the same path at start-up.
 */
#include "resources/FontManager.h"

#include <memory>
#include <string>
#include <tinyxml.h>
#include "platform/System.h"
#include "resources/ResourcePaths.h"

namespace TUL {

FontManager& FontManager::instance() {
    static FontManager manager;
    return manager;
}

void FontManager::init() {
    setDefaultName(FixedSymbol("defaultFont"));
    const FixedSymbol editorFont("editorFont");
    // A repeated call ends here once the font is registered, so the editor font isn't built a
    // second time.
    if (find(editorFont)) {
        return;
    }
    Font::Definition definition;
    definition.path = FixedSymbol(std::string(System::getGlobalDataFolder().c_str()) + "fonts/editor/editor.fnt");
    if (Font* font = create(editorFont, definition)) {
        font->setPersistent(true);
    }
}

Font* FontManager::create(FixedSymbol name, const Font::Definition& definition) {
    auto font = std::make_unique<Font>(definition);
    font->setName(name);
    // A failed load doesn't stop the registration: the name then finds a font without glyphs.
    font->load(definition.path.c_str());
    return add(name, std::move(font));
}

Font::Definition* FontManager::parseDefinition(const TiXmlElement& element, const char* packageFolder,
                                               const char* baseFolder) {
    auto* definition = new Font::Definition;
    definition->path = ResourcePaths::resolve(packageFolder, baseFolder, element.Attribute("filename"));
    return definition;
}

void FontManager::saveDefinitions(TiXmlNode& parent, FixedSymbol scope) const {
    for (Font* font : resourcesOfScope(scope)) {
        auto* element = new TiXmlElement("font");
        element->SetAttribute("name", font->name().c_str());
        const std::string file = ResourcePaths::afterFolder(font->definition()->path.c_str(), "/fonts/");
        element->SetAttribute("filename", file.c_str());
        // The parent node takes ownership of the linked element, so it isn't deleted here.
        parent.LinkEndChild(element);
    }
}

} // namespace TUL
