#include "Kestrane/bird/BirdStateMachine.h"

#include "componentsystem/ComponentManager.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"

namespace TulvarGames {

using namespace TUL;

TUL_REGISTER_COMPONENT(BirdStateMachine, UpdatePhase::None)

void BirdStateMachine::registerProperties() {
    PropertyManager& pm = PropertyManager::instance();
    pm.registerProperty(new Property<Def, bool>(ValueType::Bool, "BirdStateMachine::Def", "isInGame", "", true, &Def::isInGame, false));
    pm.registerProperty(new Property<BirdStateMachine, bool>(ValueType::Bool, "BirdStateMachine", "isInGame", "", true, &BirdStateMachine::isInGame, false));
}

void BirdStateMachine::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    Component::readDef(def, false);
    const Def& d = *static_cast<const Def*>(def);
    isInGame = d.isInGame;
    afterRead();
    if (reinit) onInitStage(nullptr, 1);
}

void BirdStateMachine::writeDef(Component::Def* def) const {
    if (!def) return;
    Component::writeDef(def);
    Def& d = *static_cast<Def*>(def);
    d.isInGame = isInGame;
}

Component::Def* BirdStateMachine::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* BirdStateMachine::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

} // namespace TulvarGames
