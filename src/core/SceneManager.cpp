#include "core/SceneManager.h"

#include "core/ConfigurationManager.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/PropertyReference.h"
#include "core/SceneState.h"
#include "core/Symbol.h"
#include "core/TemplateManager.h"
#include "core/UndoManager.h"
#include "core/actions/ActionManager.h"
#include "core/tasks/TaskManager.h"

namespace TUL {

SceneManager& SceneManager::instance() {
    static SceneManager* manager = new SceneManager();
    return *manager;
}

void SceneManager::unload() {
    EventManager& events = EventManager::instance();
    events.sendKey(Symbol("unloadLevel"), nullptr);
    // Nothing scheduled may fire into the objects about to go.
    ActionManager::instance().clear();
    // Undo entries point at the scene's nodes and definitions.
    UndoManager::instance().clear();
    TaskManager::instance().clear();
    ConfigurationManager::instance().clear(true);
    TemplateManager::instance().clear();
    PropertyReferenceManager::instance().releaseAll(FixedSymbol("temp"));
    SceneState::setLoadState(SceneState::Unloading);
    Node::destroyAll();
    events.clear();
    Symbol::clearLevelTable();
    levelLoaded = false;
}

void SceneManager::shutdown() {
    if (levelLoaded) unload();
}

} // namespace TUL
