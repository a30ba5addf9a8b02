#pragma once
// The fonts by name. Every font draws from the texture of its own name, so
// the scene refreshes textures before fonts. "editorFont" is built in and
// persistent: the editor draws with it in every scene.
#include "resources/Font.h"
#include "resources/ResourceManager.h"

class TiXmlElement;
class TiXmlNode;

namespace TUL {

class FontManager : public ResourceManager<Font> {
public:
    static FontManager& instance();

    // Start-up, after the texture manager's: the default name "defaultFont"
    // and the persistent "editorFont" from the global data folder.
    void init();
    // Reads the font file; a file that can't be read gives a font without
    // glyphs, registered all the same (it draws nothing).
    Font* create(FixedSymbol name, const Font::Definition& definition) override;

    // A definition from a "font" element of a resource file: its
    // "filename" below the package's or the base fonts folder.
    static Font::Definition* parseDefinition(const TiXmlElement& element, const char* packageFolder,
                                             const char* baseFolder);
    // The "font" elements of one scope's loaded fonts, in name order.
    void saveDefinitions(TiXmlNode& parent, FixedSymbol scope) const;

private:
    FontManager() = default;
};

} // namespace TUL
