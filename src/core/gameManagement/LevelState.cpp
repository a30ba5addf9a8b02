#include "core/gameManagement/LevelState.h"

#include <string>

#include "core/EventManager.h"
#include "core/SceneManager.h"
#include "core/Tulvar.h"
#include "core/gameManagement/GameStateManager.h"
#include "platform/Logger.h"

namespace TUL {

namespace {
u32 g_loadCounter = 0;

std::string trimmed(const std::string& text) {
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
    if (!Tulvar::running)
        return;
    // The event's name is built whole: a long kind never cuts it into the
    // name of another kind's event.
    const std::string event = trimmed("onStartLevel" + std::string(kind.c_str()));
    EventManager::instance().sendKey(Symbol(event.c_str()), this);
    TUL_LOG("%u: Loading level %s of kind %s", g_loadCounter, name.c_str(), kind.c_str());
    ++g_loadCounter;
}

void LevelState::onExit() { SceneManager::instance().unload(); }

u32 LevelState::loadCounter() { return g_loadCounter; }
void LevelState::resetLoadCounter() { g_loadCounter = 0; }

void StartupState::onEnter() { GameStateManager::instance().startGame(); }

} // namespace TUL
