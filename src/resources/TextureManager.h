#pragma once
// The texture manager: textures by name, and the one table of frame
// rectangles that all textures share (equal rectangles are stored once).
#include <vector>
#include "resources/ResourceManager.h"
#include "resources/Texture.h"

class TiXmlElement;
class TiXmlNode;

namespace TUL {

class TextureManager : public ResourceManager<Texture> {
public:
    static TextureManager& instance();

    // Start-up: the default name, and the persistent editor textures
    // "defaultSkin" and "editorFont" from the global data folder.
    void init();
    // Returns the loaded texture of that name when there is one; else
    // decodes, uploads and frames a new one. Null when the image can't be
    // read.
    Texture* create(FixedSymbol name, const Texture::Definition& definition) override;
    // Empties the frame table, then unloads everything.
    void clear() override;

    // A definition from a "texture" element of a resource file.
    static Texture::Definition* parseDefinition(const TiXmlElement& element, const char* packageFolder,
                                                const char* baseFolder);
    // The "texture" elements of one scope's loaded textures, in name order.
    void saveDefinitions(TiXmlNode& parent, FixedSymbol scope) const;

    // The position of the first equal rectangle in the table, appended when
    // there is none.
    i32 internFrameRect(const TextureImage::FrameRect& rect);
    const TextureImage::FrameRect& frameRect(i32 index) const { return frameRects[static_cast<std::size_t>(index)]; }
    std::size_t frameRectCount() const { return frameRects.size(); }

    // Render targets' textures: the GL name of the texture of that name,
    // created without a file (cleared to the format code's storage) when
    // missing.
    u32 renderTargetTexture(FixedSymbol name, u32 formatCode, u16 width, u16 height);

private:
    TextureManager() = default;
    std::vector<TextureImage::FrameRect> frameRects;
};

} // namespace TUL
