/*
 * Makes textures by name and stores the frame rectangles they share. Files, built-in editor images
 * and render targets all go through create, which refuses oversized frame sets and hands the
 * finished texture to the base manager. Rectangles are only appended until clear empties the
 * table, so a position from internFrameRect stays valid until then. A hash index beside the table
 * finds equal rectangles, and the two must change together.
 */
#include "resources/TextureManager.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <tinyxml.h>
#include "platform/System.h"
#include "resources/ResourcePaths.h"
#include "utils/StringConversions.h"

namespace TUL {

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
        // A failure is logged and the loop goes on, so one missing file doesn't stop the other
        // texture from loading.
        if (Texture* texture = create(FixedSymbol(builtIn.name), definition)) {
            texture->setPersistent(true);
        } else {
            TUL_LOG_ERROR("Texture '%s' could not be read from '%s'", builtIn.name, definition.path.c_str());
        }
    }
}

// A texture already loaded under the name is returned whatever the new definition says. Otherwise
// the steps run in a fixed order: limits and pixels are checked before the GL texture is made, and
// the decoded image is freed last because the earlier steps may need it.
Texture* TextureManager::create(FixedSymbol name, const Texture::Definition& definition) {
    if (find(name)) {
        return get(name);
    }
    // Widened to u64 because two 16-bit counts can multiply past a signed 32-bit int. A grid of
    // 256 x 256 is exactly 65536 and passes; 257 x 256 is 65792 and is refused before any file is
    // read.
    if (!definition.useKeyColor && u64(definition.cols) * definition.rows > maxFramesPerTexture) {
        TUL_LOG_ERROR("could not load texture %s: a grid of %u x %u frames is more than the %u a texture may have",
                      name.c_str(), definition.cols, definition.rows, maxFramesPerTexture);
        return nullptr;
    }
    auto texture = std::make_unique<Texture>(definition);
    std::string problem;
    // An empty path skips decoding, which is how renderTargetTexture gets a texture without a
    // file.
    if (!definition.path.empty() && !texture->loadImage(&problem)) {
        TUL_LOG_ERROR("could not load texture %s from '%s': %s", name.c_str(), definition.path.c_str(),
                      problem.c_str());
        return nullptr;
    }
    if (definition.useKeyColor && !texture->detectKeyColorFrames(maxFramesPerTexture)) {
        TUL_LOG_ERROR("could not load texture %s: its key-colour sheet has more than the %u sprites a texture may have",
                      name.c_str(), maxFramesPerTexture);
        return nullptr;
    }
    texture->createGLTexture();
    if (!definition.useKeyColor) {
        texture->buildGridFrames(definition.cols, definition.rows);
    }
    if (!definition.keepBitmapData) {
        texture->freeImage();
    }
    return add(name, std::move(texture));
}

void TextureManager::clear() {
    // The index holds positions in frameRects, so emptying only one of the two would leave
    // positions past the end or rectangles that can't be found. The next internFrameRect call
    // allocates the index afresh.
    frameRects.clear();
    frameIndex.clear();
    comparisons = 0;
    unloadAll();
}

// Returns 0, GL's name for no texture, when creation fails. Callers should use the name returned
// by the latest call, since a change of size or format replaces the texture: going from 800 x 600
// to 1024 x 768 unloads the first one.
u32 TextureManager::renderTargetTexture(FixedSymbol name, u32 formatCode, u16 width, u16 height) {
    if (Texture* existing = find(name)) {
        // A target made again at another size or format (a window resize)
        // needs a texture of that size, not the old one.
        const Texture::Definition* kept = existing->definition();
        if (kept->width == width && kept->height == height && kept->numChannels == formatCode) {
            return existing->glName();
        }
        // Must come before create, which would otherwise hand back the old texture. The pointers
        // existing and kept are not to be used after this.
        unload(name);
    }
    Texture::Definition definition;
    definition.numChannels = static_cast<u16>(formatCode);
    definition.width = width;
    definition.height = height;
    Texture* texture = create(name, definition);
    return texture ? texture->glName() : 0;
}

namespace {
// Works on the bits of the floats, as sameBits does, so rectangles that compare equal also hash
// equal. 0.0 and -0.0 differ in both.
std::size_t frameRectHash(const TextureImage::FrameRect& rect) {
    u64 hash = 0xcbf29ce484222325ull;
    for (f32 value : rect.uv) {
        u32 bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        hash = (hash ^ bits) * 0x100000001b3ull;
    }
    // Grid and pixel coordinates are often short binary fractions, whose low
    // bits are all zero: mix every bit into the low ones the table uses.
    hash ^= hash >> 33;
    // Multiplying carries only towards higher bits, so the right shifts are what bring high bits
    // down. 0.5, for instance, is 0x3F000000, with its low 24 bits all zero.
    hash *= 0xff51afd7ed558ccdull;
    hash ^= hash >> 33;
    hash *= 0xc4ceb9fe1a85ec53ull;
    hash ^= hash >> 33;
    return static_cast<std::size_t>(hash);
}
} // namespace

// The slot count must be a power of two, for the mask to work, and larger than the number of
// rectangles, or the search for a free slot would never end. With 64 slots the mask is 63: a hash
// of 130 starts at slot 2, and a probe at slot 63 goes on at 0.
void TextureManager::rebuildFrameIndex(std::size_t slots) {
    frameIndex.assign(slots, -1);
    const std::size_t mask = slots - 1;
    // The stored rectangles are already distinct, so they are placed without being compared, and
    // their positions don't change.
    for (std::size_t at = 0; at < frameRects.size(); ++at) {
        std::size_t slot = frameRectHash(frameRects[at]) & mask;
        while (frameIndex[slot] >= 0) slot = (slot + 1) & mask;
        frameIndex[slot] = static_cast<i32>(at);
    }
}

i32 TextureManager::internFrameRect(const TextureImage::FrameRect& rect) {
    // At most half full, so probes stay short.
    if ((frameRects.size() + 1) * 2 > frameIndex.size()) {
        // The minimum of 64 serves the first call, when doubling an empty index would give no
        // slots. With 64 slots, 32 rectangles fit; the next call makes it (32 + 1) * 2 = 66 and
        // doubles the index to 128.
        rebuildFrameIndex(std::max<std::size_t>(64, frameIndex.size() * 2));
    }
    const std::size_t mask = frameIndex.size() - 1;
    for (std::size_t slot = frameRectHash(rect) & mask;; slot = (slot + 1) & mask) {
        const i32 at = frameIndex[slot];
        // Entries are never removed singly, so a free slot proves that the rectangle isn't stored.
        // The size before push_back is the position it will get.
        if (at < 0) {
            frameIndex[slot] = static_cast<i32>(frameRects.size());
            frameRects.push_back(rect);
            return frameIndex[slot];
        }
        ++comparisons;
        // A taken slot may hold a different rectangle that hashed to it or was pushed along by
        // probing, so only the comparison decides.
        if (frameRects[static_cast<std::size_t>(at)].sameBits(rect)) {
            return at;
        }
    }
}

Texture::Definition* TextureManager::parseDefinition(const TiXmlElement& element, const char* packageFolder,
                                                     const char* baseFolder) {
    auto* definition = new Texture::Definition();
    // Attributes not named here are ignored, and those missing from the element leave the
    // definition's defaults in place. Flags are true only for the exact text "true"; "1" or "True"
    // gives false.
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
        // Compares with the default instead of testing for true: a flag that is on by default has
        // to be written when it is off, or it would be read back as on.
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
        // TinyXML inserts a copy, so the local element may go out of scope.
        parent.InsertEndChild(element);
    }
}

} // namespace TUL
