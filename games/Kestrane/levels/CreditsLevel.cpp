#include "Kestrane/levels/CreditsLevel.h"

#include <cstdlib>
#include "Kestrane/GameState.h"
#include "Kestrane/GameSymbols.h"
#include "core/EventManager.h"
#include "core/Tulvar.h"
#include "core/gameManagement/GameStateManager.h"
#include "core/gameManagement/PackageManager.h"
#include "core/tasks/TaskBase.h"
#include "core/tasks/TaskManager.h"
#include "ui/tulved/GUIManager.h"

namespace TulvarGames {

using namespace TUL;

namespace {

// "roundOver" comes from the credits level's own components while they
// run: the level they belong to must not be unloaded under them, so the
// start level is requested at the end of the frame, once however often
// the event comes before then.
class StartLevelTask : public TaskBase {
public:
    StartLevelTask() { s_pending = true; }
    ~StartLevelTask() override { s_pending = false; }
    void run() override {
        // A "roundOver" of the level entered next is heard again.
        s_pending = false;
        CreditsLevel::goToStartLevel();
        // The end of the game returns to its start as the program opens
        // it: on the main menu over the paused start level. The change is
        // over (and ended unpaused); the pause brings the menu through
        // "pauseToggled", as any pause does.
        const GameStateManager& states = GameStateManager::instance();
        if (Tulvar::running && !dynamic_cast<CreditsLevel*>(states.currentLevelState()) &&
            !GUIManager::instance().editorEnabled)
            Tulvar::instance().setPaused(true);
    }
    static bool pending() { return s_pending; }

private:
    static inline bool s_pending = false;
};

void goToStartLevelAtFrameEnd() {
    if (StartLevelTask::pending()) return;
    TaskBase* task = new StartLevelTask();
    TaskManager::instance().schedule(task->handle(), true, false, 0.0f);
}

} // namespace

CreditsLevel::CreditsLevel(const std::vector<FixedSymbol>& environments) : CirrelanLevel(environments) {
    kind = GameSym::Credits;
}

CreditsLevel::~CreditsLevel() {
    EventManager& events = EventManager::instance();
    const Symbol key = Symbol::find("roundOver");
    if (Event* event = key ? events.findEvent(key) : nullptr; event && event->isConnected(this)) {
        event->disconnect(this);
        events.forgetListener(this, event);
    }
}

void CreditsLevel::goToStartLevel() {
    const PackageInfo* package = PackageManager::getActivePackage();
    if (!package) return;
    GameStateManager::instance().requestLevel(Symbol(package->startKind), Symbol(package->startLevel));
}

void CreditsLevel::onEnter() {
    const u32 slot = static_cast<u32>(std::rand() % static_cast<int>(playerSlotCount));
    assignPlayer(0, slot);
    setPlayerDevice(0, 0);
    CirrelanLevel::onEnter();
    if (!Tulvar::running) return;
    EventManager& events = EventManager::instance();
    if (Event* event = events.getEvent(Symbol("roundOver")); event && !event->isConnected(this)) {
        event->connect(this, [](void*, void*) { goToStartLevelAtFrameEnd(); });
        events.addListener(this, event);
    }
}

} // namespace TulvarGames
