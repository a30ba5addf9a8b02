#pragma once
// One image packing many sprites, described by an XML file. Loading an
// atlas registers its sprites by name in one table for the whole program
// and makes its image a texture under the atlas's own name. The texture
// belongs to the texture manager, which unloads it at the next scene load
// (no resource file defines it), so the atlas takes it again at each
// refresh.
#include <map>
#include <vector>
#include "core/Symbol.h"
#include "core/Types.h"
#include "resources/ResourceManager.h"

class TiXmlElement;
class TiXmlNode;

namespace TUL {

class Texture;

class TextureAtlas : public Resource {
public:
    struct Definition : Resource::Definition {
        FixedSymbol path;
    };
    struct Sprite {
        FixedSymbol name;
        i16 x = 0, y = 0, w = 0, h = 0;
        i16 oX = 0, oY = 0, oW = 0, oH = 0;
    };
    // Sprite name -> sprite, for every loaded atlas. A name keeps the first
    // sprite registered under it; when the atlas holding it is unloaded,
    // another loaded atlas listing the name takes it over.
    static std::map<FixedSymbol, Sprite>& spriteTable();

    explicit TextureAtlas(const Definition& definition) : own(definition) {}
    ~TextureAtlas() override;

    Definition* definition() override { return &own; }

    // Reads the atlas file; false (one log line, no sprites) when it is
    // missing or has no "TextureAtlas" element.
    bool load(const char* path);
    void parseSprite(const TiXmlElement& element);
    // The texture of the atlas's name, created from the atlas image when
    // the texture manager hasn't got it.
    void acquireTexture();
    void releaseSprites();

    FixedSymbol imagePath() const { return image; }
    i32 width() const { return imageWidth; }
    i32 height() const { return imageHeight; }
    Texture* texture() const { return atlasTexture; }
    const std::vector<FixedSymbol>& spriteNames() const { return sprites; }

private:
    Definition own;
    FixedSymbol image;
    i32 imageWidth = 0, imageHeight = 0;
    Texture* atlasTexture = nullptr;
    std::vector<FixedSymbol> sprites;
    // Every sprite the atlas lists, and the names whose table entries it
    // holds (registered first, or taken over from an atlas unloaded).
    std::vector<Sprite> listed;
    std::vector<FixedSymbol> ownSprites;
};

class TextureAtlasManager : public ResourceManager<TextureAtlas> {
public:
    static TextureAtlasManager& instance();

    TextureAtlas* create(FixedSymbol name, const TextureAtlas::Definition& definition) override;
    // Takes the (renewed) texture again.
    void reload(FixedSymbol name, const TextureAtlas::Definition& definition) override;

    static TextureAtlas::Definition* parseDefinition(const TiXmlElement& element, const char* packageFolder,
                                                     const char* baseFolder);
    void saveDefinitions(TiXmlNode& parent, FixedSymbol scope) const;

private:
    TextureAtlasManager() = default;
};

} // namespace TUL
