#include "resources/TextureManager.h"

#include <cstring>
#include <string>
#include <tinyxml.h>
#include "platform/System.h"
#include "resources/ResourcePaths.h"
#include "utils/StringConversions.h"

namespace TUL {

TextureManager& TextureManager::instance() {
    static TextureManager manager;
    return manager;
}

void TextureManager::init() {
    m_defaultName = Sym::defaultTexture.empty() ? FixedSymbol("defaultTexture") : Sym::defaultTexture;
    const std::string global = System::getGlobalDataFolder().c_str();
    struct BuiltIn {
        const char* name;
        const char* file;
    };
    for (const BuiltIn& builtIn : {BuiltIn{"defaultSkin", "textures/editor/DarkSkin2.png"},
                                   BuiltIn{"editorFont", "fonts/editor/editor.png"}}) {
        Texture::Definition definition;
        definition.path = FixedSymbol(global + builtIn.file);
        if (Texture* texture = create(FixedSymbol(builtIn.name), definition)) {
            texture->setPersistent(true);
        } else {
            TUL_LOG_ERROR("Texture '%s' could not be read from '%s'", builtIn.name, definition.path.c_str());
        }
    }
}

Texture* TextureManager::create(FixedSymbol name, const Texture::Definition& definition) {
    if (find(name)) {
        return get(name);
    }
    auto texture = std::make_unique<Texture>(definition);
    if (!definition.path.empty() && !texture->loadImage()) {
        return nullptr;
    }
    texture->createGLTexture();
    if (definition.useKeyColor) {
        texture->detectKeyColorFrames();
    } else {
        texture->buildGridFrames(definition.cols, definition.rows);
    }
    if (!definition.keepBitmapData) {
        texture->freeImage();
    }
    return add(name, std::move(texture));
}

void TextureManager::clear() {
    frameRects.clear();
    unloadAll();
}

u32 TextureManager::renderTargetTexture(FixedSymbol name, u32 formatCode, u16 width, u16 height) {
    if (Texture* existing = find(name)) {
        return existing->glName();
    }
    Texture::Definition definition;
    definition.numChannels = static_cast<u16>(formatCode);
    definition.width = width;
    definition.height = height;
    Texture* texture = create(name, definition);
    return texture ? texture->glName() : 0;
}

i32 TextureManager::internFrameRect(const TextureImage::FrameRect& rect) {
    for (std::size_t i = 0; i < frameRects.size(); ++i) {
        if (frameRects[i].sameBits(rect)) {
            return static_cast<i32>(i);
        }
    }
    frameRects.push_back(rect);
    return static_cast<i32>(frameRects.size() - 1);
}

Texture::Definition* TextureManager::parseDefinition(const TiXmlElement& element, const char* packageFolder,
                                                     const char* baseFolder) {
    auto* definition = new Texture::Definition();
    for (const TiXmlAttribute* attribute = element.FirstAttribute(); attribute; attribute = attribute->Next()) {
        const char* key = attribute->Name();
        const char* value = attribute->Value();
        if (std::strcmp(key, "filename") == 0) {
            definition->path = ResourcePaths::resolve(packageFolder, baseFolder, value);
        } else if (std::strcmp(key, "cols") == 0) {
            StringUtils::fromStringU16(definition->cols, value);
        } else if (std::strcmp(key, "rows") == 0) {
            StringUtils::fromStringU16(definition->rows, value);
        } else if (std::strcmp(key, "numChannels") == 0) {
            StringUtils::fromStringU16(definition->numChannels, value);
        } else if (std::strcmp(key, "useKeyColor") == 0) {
            definition->useKeyColor = std::strcmp(value, "true") == 0;
        } else if (std::strcmp(key, "preMultiplyAlpha") == 0) {
            definition->preMultiplyAlpha = std::strcmp(value, "true") == 0;
        } else if (std::strcmp(key, "particleTexture") == 0) {
            definition->particleTexture = std::strcmp(value, "true") == 0;
        } else if (std::strcmp(key, "keepBitmapData") == 0) {
            definition->keepBitmapData = std::strcmp(value, "true") == 0;
        }
    }
    return definition;
}

void TextureManager::saveDefinitions(TiXmlNode& parent, FixedSymbol scope) const {
    const Texture::Definition& defaults = Texture::defaultDefinition();
    for (Texture* texture : resourcesOfScope(scope)) {
        const Texture::Definition& d = *texture->definition();
        TiXmlElement element("texture");
        element.SetAttribute("name", texture->name().c_str());
        element.SetAttribute("filename", ResourcePaths::afterFolder(d.path.c_str(), "/textures/").c_str());
        if (d.cols != defaults.cols) element.SetAttribute("cols", StringUtils::toStringU16(d.cols).c_str());
        if (d.rows != defaults.rows) element.SetAttribute("rows", StringUtils::toStringU16(d.rows).c_str());
        auto flag = [&](const char* key, bool value, bool defaultValue) {
            if (value != defaultValue) element.SetAttribute(key, StringUtils::toStringBool(value).c_str());
        };
        flag("useKeyColor", d.useKeyColor, defaults.useKeyColor);
        flag("preMultiplyAlpha", d.preMultiplyAlpha, defaults.preMultiplyAlpha);
        flag("particleTexture", d.particleTexture, defaults.particleTexture);
        flag("keepBitmapData", d.keepBitmapData, defaults.keepBitmapData);
        if (d.numChannels != defaults.numChannels) {
            element.SetAttribute("numChannels", StringUtils::toStringU16(d.numChannels).c_str());
        }
        parent.InsertEndChild(element);
    }
}

} // namespace TUL
