/*
 * Turns an atlas's XML description into sprites that the whole program can look up by name, and
 * ties the atlas to the texture made from its image. Creating an atlas names it, reads its file
 * and then takes the texture, in that order, because the later steps use the name and the image
 * path. The sprite table is shared between atlases, so each one remembers which entries it holds
 * and passes them on when it is destroyed.
 */
#include "resources/TextureAtlas.h"

#include <algorithm>
#include <string>
#include <tinyxml.h>
#include "platform/Logger.h"
#include "platform/System.h"
#include "resources/ResourcePaths.h"
#include "resources/TextureManager.h"
#include "utils/StringConversions.h"
#include "utils/XmlUtils.h"

namespace TUL {

std::map<FixedSymbol, TextureAtlas::Sprite>& TextureAtlas::spriteTable() {
    static std::map<FixedSymbol, Sprite> table;
    return table;
}

TextureAtlas::~TextureAtlas() {
    releaseSprites();
}

bool TextureAtlas::load(const char* path) {
    TiXmlDocument document;
    // The null and empty tests come first, so the loader is given a real path. A failure here or
    // at the root test returns before the image, the size or the sprites are touched.
    if (!path || !*path || !XmlUtils::tryLoadDocument(&document, path, false)) {
        TUL_LOG_ERROR("Texture atlas '%s': can't read '%s'", name().c_str(), path ? path : "");
        return false;
    }
    const TiXmlElement* root = document.RootElement();
    // The element may be the root itself or a direct child of another root; it isn't looked for
    // any deeper.
    if (root && std::string(root->Value()) != "TextureAtlas") {
        root = root->FirstChildElement("TextureAtlas");
    }
    if (!root) {
        TUL_LOG_ERROR("Texture atlas '%s': '%s' has no TextureAtlas element", name().c_str(), path);
        return false;
    }
    if (const char* imagePath = root->Attribute("imagePath")) {
        image = FixedSymbol(imagePath);
    }
    if (const char* text = root->Attribute("width")) StringUtils::fromStringI32(imageWidth, text);
    if (const char* text = root->Attribute("height")) StringUtils::fromStringI32(imageHeight, text);
    for (const TiXmlElement* sprite = root->FirstChildElement("sprite"); sprite;
         sprite = sprite->NextSiblingElement("sprite")) {
        parseSprite(*sprite);
    }
    return true;
}

void TextureAtlas::parseSprite(const TiXmlElement& element) {
    Sprite sprite;
    sprite.name = FixedSymbol(element.Attribute("n"));
    struct Field {
        const char* key;
        i16* value;
    };
    // Pairs each attribute with the member it fills. A missing attribute leaves its member at 0:
    // with only x = 4 and w = 16 given, the other six stay 0.
    for (const Field& field : {Field{"x", &sprite.x}, {"y", &sprite.y}, {"w", &sprite.w}, {"h", &sprite.h},
                               {"oX", &sprite.oX}, {"oY", &sprite.oY}, {"oW", &sprite.oW}, {"oH", &sprite.oH}}) {
        if (const char* text = element.Attribute(field.key)) StringUtils::fromStringI16(*field.value, text);
    }
    sprites.push_back(sprite.name);
    listed.push_back(sprite);
    // emplace leaves an existing entry alone and tells whether it inserted. When two atlases list
    // the same name, the first one loaded gets it in ownSprites and the second has it only in
    // listed.
    if (spriteTable().emplace(sprite.name, sprite).second) {
        ownSprites.push_back(sprite.name);
    }
    TUL_LOG("Loading atlas sprite %s", sprite.name.c_str());
}

void TextureAtlas::acquireTexture() {
    TextureManager& textures = TextureManager::instance();
    // Assigned even when nothing is found, so the pointer to a texture since unloaded isn't kept
    // if the image path is then refused.
    atlasTexture = textures.find(name());
    if (atlasTexture) {
        return;
    }
    if (!image.empty() && !ResourcePaths::isSafeRelativePath(image.c_str())) {
        TUL_LOG_ERROR("Texture atlas '%s': image path '%s' refused", name().c_str(), image.c_str());
        return;
    }
    Texture::Definition definition;
    definition.path = FixedSymbol(std::string(System::getGameDataFolder().c_str()) + "textures/atlases/" + image.c_str());
    atlasTexture = textures.create(name(), definition);
}

void TextureAtlas::releaseSprites() {
    for (FixedSymbol sprite : ownSprites) {
        spriteTable().erase(sprite);
        // Another loaded atlas that lists the name takes the entry over, so
        // its sprite stays whichever atlas happened to load first.
        for (const auto& [otherName, other] : TextureAtlasManager::instance().resources()) {
            // Skipping this atlas also keeps the push_back below from growing the very vector that
            // the outer loop is walking.
            if (other == this) continue;
            const auto found = std::find_if(other->listed.begin(), other->listed.end(),
                                            [&](const Sprite& listedSprite) { return listedSprite.name == sprite; });
            if (found == other->listed.end()) continue;
            spriteTable().emplace(sprite, *found);
            other->ownSprites.push_back(sprite);
            // Stopping at the first heir keeps the entry in one atlas's ownSprites.
            break;
        }
    }
    ownSprites.clear();
}

TextureAtlasManager& TextureAtlasManager::instance() {
    static TextureAtlasManager manager;
    return manager;
}

TextureAtlas* TextureAtlasManager::create(FixedSymbol name, const TextureAtlas::Definition& definition) {
    if (TextureAtlas* loaded = find(name)) {
        return loaded;
    }
    auto atlas = std::make_unique<TextureAtlas>(definition);
    atlas->setName(name);
    if (atlas->load(definition.path.c_str())) {
        atlas->acquireTexture();
    }
    // An atlas whose file failed is added too, without sprites or texture, so asking for the name
    // again returns it and doesn't read the file again.
    return add(name, std::move(atlas));
}

void TextureAtlasManager::reload(FixedSymbol name, const TextureAtlas::Definition& /*definition*/) {
    // The XML isn't read again and the sprite entries stay as they are; only the texture pointer
    // is renewed.
    if (TextureAtlas* atlas = find(name)) {
        atlas->acquireTexture();
    }
}

TextureAtlas::Definition* TextureAtlasManager::parseDefinition(const TiXmlElement& element, const char* packageFolder,
                                                               const char* baseFolder) {
    // No pointer to the definition is kept here, so the caller takes ownership of it.
    auto* definition = new TextureAtlas::Definition();
    definition->path = ResourcePaths::resolve(packageFolder, baseFolder, element.Attribute("filename"));
    return definition;
}

void TextureAtlasManager::saveDefinitions(TiXmlNode& parent, FixedSymbol scope) const {
    for (TextureAtlas* atlas : resourcesOfScope(scope)) {
        TiXmlElement element("atlas");
        element.SetAttribute("name", atlas->name().c_str());
        element.SetAttribute("filename", ResourcePaths::afterFolder(atlas->definition()->path.c_str(), "/atlases/").c_str());
        parent.InsertEndChild(element);
    }
}

} // namespace TUL
