#pragma once
// What the node and template fuzz targets share: the engine's symbols,
// component types and a node pool, made once per run as a game makes them
// at start-up, and a clean scene after each input, as a level unload leaves.
#include <cstddef>
#include <cstdint>
#include <string>
#include "FuzzFiles.h"
#include "componentsystem/ComponentManager.h"
#include "componentsystem/StartupCallbacks.h"
#include "core/Node.h"
#include "core/SceneState.h"
#include "core/Symbol.h"
#include "core/TemplateManager.h"
#include "resources/TextureManager.h"

namespace KestraneFuzz {

inline void startEngine() {
    static const bool started = [] {
        TUL::registerPredefinedSymbols();
        TUL::runInitCallbacks();
        TUL::ComponentManager::init();
        TUL::ComponentManager::initPools();
        TUL::SceneState::setLoadState(TUL::SceneState::Loading);
        TUL::Node::initPool(256);
        return true;
    }();
    (void)started;
}

inline void unloadScene() {
    TUL::SceneState::setLoadState(TUL::SceneState::Unloading);
    TUL::Node::destroyAll();
    TUL::TemplateManager::instance().clear();
    // A level's render targets (the GPU simulations') keep their textures in
    // the texture manager, which a level unload empties.
    TUL::TextureManager::instance().unloadAll();
    TUL::SceneState::setLoadState(TUL::SceneState::Loading);
    TUL::Node::initPool(256);
}

// One scene file through a loader: the input written as the file, loaded and
// saved, and what was saved loaded once more and saved again: the same
// nodes, so the same bytes. The scene is emptied between.
inline void loadSaveAndLoadAgain(const uint8_t* data, size_t size, const char* fileName,
                                 bool (*loadAndSave)(const std::string& path)) {
    startEngine();
    const std::string path = runFolder() + fileName;
    writeInput(path, data, size);
    if (loadAndSave(path)) {
        const std::string saved = readFile(path);
        unloadScene();
        if (!loadAndSave(path)) fail("what was saved did not load", saved, readFile(path));
        expectSame("loaded from what was saved, saved again", saved, readFile(path));
    }
    unloadScene();
}

} // namespace KestraneFuzz
