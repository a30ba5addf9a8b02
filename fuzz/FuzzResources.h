#pragma once
// What the resource fuzz targets share: the game's own data copied below
// the run's folder (which becomes the working folder, so "./data/" is that
// copy), a recording GL layer in place of a driver, and one level "K.fuzz"
// whose resources file ("./data/Kestrane/levels/fuzz.resources.xml") the
// scene loader reads and the editor's save writes back, with the files the
// resources keep (animation bundles, force grids).
//
// A round trip: load the level's resources, describe what loaded, save;
// unload everything, load what was saved, describe again: the same; save
// again: every written file the same bytes.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <tinyxml.h>
#include <unistd.h>
#include <vector>
#include "FuzzFiles.h"
#include "componentsystem/StartupCallbacks.h"
#include "core/SceneManager.h"
#include "core/Symbol.h"
#include "platform/OpenGL/RecordingBackend.h"
#include "platform/System.h"
#include "resources/AnimationManager.h"
#include "resources/FontManager.h"
#include "resources/ForceGridResourceManager.h"
#include "resources/LanguageManager.h"
#include "resources/MaterialManager.h"
#include "resources/ShaderManager.h"
#include "resources/TextureAtlas.h"
#include "resources/TextureManager.h"

namespace KestraneFuzz {

// The game data of the copy, as the resource files name their folders.
inline const char* gameData() { return "./data/Kestrane/"; }
inline std::string resourcesFile() { return std::string(gameData()) + "levels/fuzz.resources.xml"; }
inline std::string bundleFile(const char* bundle) { return std::string(gameData()) + "animations/" + bundle + ".xml"; }
inline std::string fontFile() { return std::string(gameData()) + "fonts/fuzz.fnt"; }
inline std::string atlasFile() { return std::string(gameData()) + "atlases/fuzz.xml"; }
inline std::string languageFile() { return std::string(gameData()) + "languages/Fuzz.strings"; }
inline std::string imageFile() { return std::string(gameData()) + "textures/fuzz.img"; }
inline std::string forceGridFile() { return std::string(gameData()) + "forcegrids/fuzz.bfg"; }

// The folders where resources write files of their own (bundles, force
// grids), set back between inputs: the fixtures' bundles, no force grid.
inline std::vector<std::string> writtenFolders() {
    return {std::string(gameData()) + "animations/", std::string(gameData()) + "forcegrids/"};
}
inline void emptyWrittenFolders() {
    for (const std::string& folder : writtenFolders()) {
        TUL::System::removeDirectory(folder.c_str(), true);
        TUL::System::createDirectory(folder.c_str());
    }
    TUL::System::copyDirectory((std::string(gameData()) + "animations").c_str(), (runFolder() + "bundles").c_str(),
                               false);
}

inline void startResources() {
    static const bool started = [] {
        const std::string& run = runFolder();
        // The game's own data and the fixtures' bundles and atlases: what
        // the seeds name is there to be loaded.
        TUL::System::copyDirectory((run + "data").c_str(), KESTRANE_SOURCE_DIR "/data", true);
        TUL::System::copyDirectory((run + "data/Kestrane/atlases").c_str(),
                                   KESTRANE_SOURCE_DIR "/tests/fixtures/resources/atlases", false);
        TUL::System::copyDirectory((run + "bundles").c_str(),
                                   KESTRANE_SOURCE_DIR "/tests/fixtures/resources/animations", false);
        if (::chdir(run.c_str()) != 0) std::abort();
        TUL::System::setGameName("Kestrane", "Wings of Kestrane");
        TUL::registerPredefinedSymbols();
        TUL::runInitCallbacks();
        static TUL::GL::RecordingBackend gl;
        for (const char* folder : {"levels", "animations", "forcegrids", "languages", "textures", "atlases", "fonts"})
            TUL::System::createDirectory((std::string(gameData()) + folder).c_str());
        TUL::AnimationManager::instance().setBundleFolders(gameData(), gameData());
        TUL::ForceGridResourceManager::instance().setCurrentLevel("K.fuzz", gameData());
        emptyWrittenFolders();
        return true;
    }();
    (void)started;
}

// The files of the level: its resources file alone, in the level scope.
inline TUL::SceneManager::LevelFiles levelFiles() {
    TUL::SceneManager::LevelFiles files;
    files.globalDataFolder = TUL::System::getGlobalDataFolder().c_str();
    files.gameDataFolder = TUL::System::getGameDataFolder().c_str();
    files.dataFolder = files.globalDataFolder;
    files.projectFolder = files.gameDataFolder;
    files.levelName = "fuzz";
    files.resourcesFiles = {{resourcesFile(), TUL::Symbol("level")}};
    return files;
}

// Everything every manager holds goes, as at a scene change to a level
// without resources and an engine shutdown; the atlases before the
// textures they draw from.
inline void unloadResources() {
    TUL::LanguageManager::instance().clear();
    TUL::ForceGridResourceManager::instance().clear();
    TUL::FontManager::instance().clear();
    TUL::AnimationManager::instance().clear();
    TUL::TextureAtlasManager::instance().clear();
    TUL::MaterialManager::instance().clear();
    TUL::TextureManager::instance().clear();
    TUL::ShaderManager::instance().clear();
    TUL::TextureAtlas::spriteTable().clear();
}

namespace detail {

inline std::string hexFloat(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%a", static_cast<double>(value));
    return text;
}

template <class Manager> std::vector<std::string> sortedNames(const Manager& manager) {
    std::vector<std::string> names;
    for (const auto& entry : manager.resources()) names.push_back(entry.first.c_str());
    std::sort(names.begin(), names.end());
    return names;
}

inline void describeTextures(std::string& out) {
    TUL::TextureManager& textures = TUL::TextureManager::instance();
    for (const std::string& name : sortedNames(textures)) {
        TUL::Texture* texture = textures.find(TUL::FixedSymbol(name));
        out += "texture " + name + " " + texture->definition()->path.c_str() + " " + std::to_string(texture->width()) +
               "x" + std::to_string(texture->height()) + " channels " + std::to_string(texture->channelCode()) +
               " grid " + std::to_string(texture->gridCols()) + "x" + std::to_string(texture->gridRows()) + "\n";
        for (TUL::u32 frame = 0; frame < texture->frameCount(); ++frame) {
            out += " frame";
            for (float uv : texture->frameRect(frame).uv) out += " " + hexFloat(uv);
            out += "\n";
        }
    }
}

inline void describeAtlases(std::string& out) {
    TUL::TextureAtlasManager& atlases = TUL::TextureAtlasManager::instance();
    for (const std::string& name : sortedNames(atlases)) {
        TUL::TextureAtlas* atlas = atlases.find(TUL::FixedSymbol(name));
        out += "atlas " + name + " " + atlas->imagePath().c_str() + " " + std::to_string(atlas->width()) + "x" +
               std::to_string(atlas->height()) + "\n";
        for (TUL::FixedSymbol sprite : atlas->spriteNames()) out += std::string(" sprite ") + sprite.c_str() + "\n";
    }
    for (const auto& [name, sprite] : TUL::TextureAtlas::spriteTable()) {
        char text[160];
        std::snprintf(text, sizeof text, " %d %d %d %d %d %d %d %d", sprite.x, sprite.y, sprite.w, sprite.h,
                      sprite.oX, sprite.oY, sprite.oW, sprite.oH);
        out += std::string("table ") + name.c_str() + text + "\n";
    }
}

inline void describeFonts(std::string& out) {
    TUL::FontManager& fonts = TUL::FontManager::instance();
    for (const std::string& name : sortedNames(fonts)) {
        TUL::Font* font = fonts.find(TUL::FixedSymbol(name));
        char head[256];
        std::snprintf(head, sizeof head, " size %d line %d base %d scale %dx%d spacing %a %a page %d", font->size,
                      font->lineHeight, font->base, font->scaleW, font->scaleH, static_cast<double>(font->spacingX),
                      static_cast<double>(font->spacingY), font->hasPage ? 1 : 0);
        out += "font " + name + " " + font->definition()->path.c_str() + head + "\n";
        for (const auto& [code, glyph] : font->glyphs()) {
            char text[256];
            std::snprintf(text, sizeof text, " glyph %d id %d at %a %a size %a %a offset %d %d advance %d page %d",
                          code, glyph.id, static_cast<double>(glyph.x), static_cast<double>(glyph.y),
                          static_cast<double>(glyph.width), static_cast<double>(glyph.height), glyph.xoffset,
                          glyph.yoffset, glyph.xadvance, glyph.page);
            out += text;
            for (const auto& [next, amount] : glyph.kerning)
                out += " " + std::to_string(next) + ":" + std::to_string(amount);
            out += "\n";
        }
        for (const auto& [glyphName, code] : font->namedGlyphs())
            out += " named " + glyphName + " " + std::to_string(code) + "\n";
    }
}

inline void describeLanguages(std::string& out) {
    TUL::LanguageManager& languages = TUL::LanguageManager::instance();
    for (const std::string& name : sortedNames(languages)) {
        out += "language " + name + "\n";
        for (const auto& [key, value] : languages.find(TUL::FixedSymbol(name))->strings)
            out += " [" + key + "] = [" + value + "]\n";
    }
}

inline void describeForceGrids(std::string& out) {
    TUL::ForceGridResourceManager& grids = TUL::ForceGridResourceManager::instance();
    for (const std::string& name : sortedNames(grids)) {
        TUL::ForceGridResource* grid = grids.find(TUL::FixedSymbol(name));
        out += "forcegrid " + name + " " + std::to_string(grid->cells.x) + "x" + std::to_string(grid->cells.y) +
               " " + std::to_string(grid->forces.size()) + " forces\n";
        const std::string bytes = TUL::ForceGridResourceManager::encode(grid->forces);
        char hex[3];
        std::string line;
        for (unsigned char byte : bytes) {
            std::snprintf(hex, sizeof hex, "%02x", byte);
            line += hex;
        }
        out += " " + line + "\n";
    }
}

inline void describeAnimations(std::string& out) {
    TUL::AnimationManager& animations = TUL::AnimationManager::instance();
    for (const std::string& name : sortedNames(animations)) {
        TUL::Animation* animation = animations.find(TUL::FixedSymbol(name));
        TiXmlElement element("animation");
        TUL::AnimationManager::writeAnimation(element, *animation);
        TiXmlPrinter printer;
        element.Accept(&printer);
        out += "animation " + name + " keyframes " + std::to_string(animation->keyframes.size()) + " " +
               printer.CStr() + "\n";
    }
}

} // namespace detail

// What the managers hold: their definitions of the level scope as the
// editor would write them (those that write no files of their own), and
// what each kind read from its own files.
inline std::string describeResources() {
    TiXmlElement root("root");
    const TUL::FixedSymbol level("level");
    TUL::FontManager::instance().saveDefinitions(root, level);
    TUL::MaterialManager::instance().saveDefinitions(root, level);
    TUL::ShaderManager::instance().saveDefinitions(root, level);
    TUL::TextureManager::instance().saveDefinitions(root, level);
    TUL::TextureAtlasManager::instance().saveDefinitions(root, level);
    TUL::LanguageManager::instance().saveDefinitions(root, level);
    TiXmlPrinter printer;
    root.Accept(&printer);
    std::string out = printer.CStr();
    detail::describeTextures(out);
    detail::describeAtlases(out);
    detail::describeFonts(out);
    detail::describeLanguages(out);
    detail::describeForceGrids(out);
    detail::describeAnimations(out);
    return out;
}

// The level's resources loaded; what loaded described.
inline std::string loadLevelResources() {
    TUL::SceneManager::instance().loadResources(levelFiles(), TUL::FixedSymbol());
    return describeResources();
}


// The bytes of the level's resources file and of every file in the
// folders where resources write their own.
inline std::string writtenFiles() {
    std::string bytes = "=== " + resourcesFile() + "\n" + readFile(resourcesFile());
    for (const std::string& folder : writtenFolders()) {
        std::vector<std::string> names;
        TUL::System::listFiles(names, folder.c_str());
        std::sort(names.begin(), names.end());
        for (const std::string& name : names) bytes += "=== " + folder + name + "\n" + readFile(folder + name);
    }
    return bytes;
}

// The editor's save of the level's resources file, and what its resources
// write of their own; the bytes of all of it.
inline std::string saveLevelResources() {
    TUL::SceneManager::saveFile(TUL::SceneManager::PartKind::Resource, TUL::Symbol("level"), resourcesFile());
    return writtenFiles();
}

// The whole round trip of the level's resources file as it stands (the
// input written there, and whatever files the target put beside it), then
// the written folders are emptied for the next input.
inline void resourcesRoundTrip() {
    const std::string first = loadLevelResources();
    const std::string saved = saveLevelResources();
    unloadResources();
    const std::string second = loadLevelResources();
    expectSame("the resources loaded from what was saved", first, second);
    const std::string savedAgain = saveLevelResources();
    expectSame("the files saved again", saved, savedAgain);
    unloadResources();
    emptyWrittenFolders();
}

} // namespace KestraneFuzz
