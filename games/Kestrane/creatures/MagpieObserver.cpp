#include "Kestrane/creatures/MagpieObserver.h"

#include "componentsystem/ComponentManager.h"

namespace TulvarGames {

using namespace TUL;

TUL_REGISTER_COMPONENT(MagpieObserver, UpdatePhase::None)

void MagpieObserver::registerProperties() {}

void MagpieObserver::onInitStage(const Component::Def* def, u32 stage) {
    CreaturesObserver::onInitStage(def, stage);
    if (stage == 0) {
        closest = nullptr;
        magpies.clear();
        player = nullptr;
    }
}

Component::Def* MagpieObserver::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* MagpieObserver::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

} // namespace TulvarGames
