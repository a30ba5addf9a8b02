#include "Kestrane/levels/CreditsLevel.h"

#include <cstdlib>
#include "Kestrane/GameState.h"
#include "Kestrane/GameSymbols.h"
#include "core/EventManager.h"
#include "core/Tulvar.h"
#include "core/gameManagement/GameStateManager.h"
#include "core/gameManagement/PackageManager.h"

namespace TulvarGames {

using namespace TUL;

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
        event->connect(this, [](void*, void*) { CreditsLevel::goToStartLevel(); });
        events.addListener(this, event);
    }
}

} // namespace TulvarGames
