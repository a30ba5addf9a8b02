/*
 * Drives a playable level as a state: entry loads the scene, looks up a label and announces the
 * level, each update rewrites or hides that label, and exit unloads the scene. The label is held
 * as a pool handle, which onEnter and onExit reset and update resolves again before each use. One
 * load counter, shared by all level states, numbers the log lines.
 */
#include "core/gameManagement/LevelState.h"

#include <cstdio>
#include <string>

#include "components/rendering/BitmapFontLabel.h"
#include "componentsystem/ComponentManager.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/SceneManager.h"
#include "core/Tulvar.h"
#include "core/gameManagement/GameStateManager.h"
#include "core/gameManagement/PackageManager.h"
#include "platform/Logger.h"

namespace TUL {

namespace {
u32 g_loadCounter = 0;

// Blanks inside the text stay: for " a b" first is 1 and last is 3, so three characters are kept.
// Text of nothing but blanks gives an empty string.
std::string levelStateTrimmed(const std::string& text) {
    const char* blanks = " \t\r\n";
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return std::string();
    const std::size_t last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}
} // namespace

LevelState::LevelState(Symbol levelName_, Symbol kind_, const std::vector<FixedSymbol>& environments_)
    : State(nullptr, false, nullptr), environments(environments_), levelName(levelName_.c_str()),
      kind(kind_.c_str()) {}

void LevelState::onEnter() {
    SceneManager::instance().loadLevel(this);
    statsLabel = PoolHandle();
    // With the engine not running, entry ends here: no event is sent and the counter keeps its
    // value.
    if (!Tulvar::running)
        return;
    if (Node* node = Node::findNode(Symbol("editModeStatsLabel")))
        if (Component* label = ComponentManager::findComponent(BitmapFontLabel::s_componentType.id, node->components()))
            statsLabel = label->handle();
    // The event's name is built whole: a long kind never cuts it into the
    // name of another kind's event.
    const std::string event = levelStateTrimmed("onStartLevel" + std::string(kind.c_str()));
    EventManager::instance().sendKey(Symbol(event.c_str()), this);
    TUL_LOG("%u: Loading level %s of kind %s", g_loadCounter, name.c_str(), kind.c_str());
    // Counted after the log line, so the first load is logged as 0.
    ++g_loadCounter;
}

void LevelState::onExit() {
    statsLabel = PoolHandle();
    SceneManager::instance().unload();
}

void LevelState::update() {
    StateMachine* machine = &GameStateManager::instance().stateMachine();
    State::update();
    // A transition may have left this level: its label is gone with it.
    if (machine->current != this || statsLabel.isNull())
        return;
    // The cast relies on the lookup asking for the same component type id that onEnter used.
    auto* label = static_cast<BitmapFontLabel*>(
        ComponentManager::getComponentIfValid(BitmapFontLabel::s_componentType.id, statsLabel));
    if (!label) {
        statsLabel = PoolHandle();
        return;
    }
    Tulvar& engine = Tulvar::instance();
    if (!engine.isSavingDisabled()) {
        if (label->isActive())
            label->applyActive(false);
        return;
    }
    if (!label->isActive())
        label->applyActive(true);
    const PackageInfo* package = PackageManager::getActivePackage();
    const std::string stateName = machine->getCurrentStateName().c_str();
    const std::size_t dot = stateName.find('.');
    // Cut at the first dot, so "arena.cave.2" gives "cave.2"; a state name without a dot gives an
    // empty level.
    const std::string level = dot == std::string::npos ? std::string() : stateName.substr(dot + 1);
    char line[512];
    // The cast drops the fraction: a time scale of 0.125 is shown as 12%.
    std::snprintf(line, sizeof line, "%2.1fFPS [%3d%%] %s - %s", static_cast<double>(engine.fps()),
                  static_cast<int>(engine.effectiveTimeScale() * 100.0), package ? package->friendlyName.c_str() : "",
                  level.c_str());
    label->setText(line);
}

u32 LevelState::loadCounter() { return g_loadCounter; }
void LevelState::resetLoadCounter() { g_loadCounter = 0; }

void StartupState::onEnter() { GameStateManager::instance().startGame(); }

} // namespace TUL
