#pragma once
// What the node and template fuzz targets share: the engine's symbols,
// component types and a node pool, made once per run as a game makes them
// at start-up, and a clean scene after each input, as a level unload leaves.
#include "componentsystem/ComponentManager.h"
#include "componentsystem/StartupCallbacks.h"
#include "core/Node.h"
#include "core/SceneState.h"
#include "core/Symbol.h"
#include "core/TemplateManager.h"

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
    TUL::SceneState::setLoadState(TUL::SceneState::Loading);
    TUL::Node::initPool(256);
}

} // namespace KestraneFuzz
