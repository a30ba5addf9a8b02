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
    // Created on first use. Always inlined: every drawn sprite asks for its
    // frame's rectangle once per frame, inside its own update.
    [[gnu::always_inline]] static TextureManager& instance() {
        static TextureManager manager;
        return manager;
    }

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

    // The position of the equal rectangle in the table, appended when there
    // is none. Found through a hash of the rectangle's bits, so a texture of
    // many frames costs each frame one lookup.
    i32 internFrameRect(const TextureImage::FrameRect& rect);
    const TextureImage::FrameRect& frameRect(i32 index) const { return frameRects[static_cast<std::size_t>(index)]; }
    std::size_t frameRectCount() const { return frameRects.size(); }
    // Rectangles compared by internFrameRect since the table was last
    // emptied (the work that interning took).
    u64 frameRectComparisons() const { return comparisons; }

    // A texture may have this many frames (a grid of cols x rows, or the
    // sprites of a key-colour sheet); one that asks for more is not loaded.
    static constexpr u32 maxFramesPerTexture = 65536;

    // Render targets' textures: the GL name of the texture of that name,
    // created without a file (cleared to the format code's storage) when
    // missing.
    u32 renderTargetTexture(FixedSymbol name, u32 formatCode, u16 width, u16 height);

private:
    TextureManager() = default;
    void rebuildFrameIndex(std::size_t slots);
    std::vector<TextureImage::FrameRect> frameRects;
    // Open addressing over frameRects: positions in it, -1 for a free slot.
    std::vector<i32> frameIndex;
    u64 comparisons = 0;
};

} // namespace TUL
