#include "Kestrane/fire/Burnable.h"

#include "componentsystem/ComponentManager.h"
#include "core/EventManager.h"
#include "core/properties/PropertyRegistrar.h"

namespace TulvarGames {

using namespace TUL;

TUL_REGISTER_COMPONENT(Burnable, UpdatePhase::None)

void Burnable::registerProperties() {
    PropertyRegistrar<Def>{"Burnable::Def"}.field<bool>(ValueType::Bool, "isBurning", "", &Def::isBurning, false,
                                                        false);
    PropertyRegistrar<Burnable>{"Burnable"}.rw<bool, &Burnable::burning, &Burnable::setBurning>(
        ValueType::Bool, "isBurning", "", false, false);
}

void Burnable::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0) isBurning = false;
}

void Burnable::readDef(const Component::Def* base, bool reinit) {
    if (!base) return;
    Component::readDef(base, false);
    setBurning(static_cast<const Def*>(base)->isBurning);
    if (reinit) onInitStage(nullptr, 1);
}

void Burnable::writeDef(Component::Def* base) const {
    if (!base) return;
    Component::writeDef(base);
    static_cast<Def*>(base)->isBurning = isBurning;
}

Component::Def* Burnable::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* Burnable::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

void Burnable::setBurning(bool burning) {
    if (burning == isBurning) return;
    isBurning = burning;
    if (m_node) EventManager::instance().send(m_node, burning ? "onIgnition" : "onExtinction", this);
}

} // namespace TulvarGames
