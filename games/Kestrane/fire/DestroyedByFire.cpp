/*
 * Listens for "onExtinction" on its own node from init stage 2 and answers by destroying that
 * node.
 */
#include "Kestrane/fire/DestroyedByFire.h"

#include "Kestrane/fire/FireSupport.h"
#include "componentsystem/ComponentManager.h"
#include "core/Node.h"

namespace TulvarGames {

using namespace TUL;

TUL_REGISTER_COMPONENT(DestroyedByFire, UpdatePhase::None)

void DestroyedByFire::registerProperties() {}

void DestroyedByFire::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage != 2) return;
    // The payload is passed on but not looked at, so the event that IntervalIgnite sends when it
    // is deactivated counts just like one from Burnable.
    joinNodeEvent(this, m_node, "onExtinction", [](void* self, void* payload) {
        static_cast<DestroyedByFire*>(self)->onExtinction(payload);
    });
}

void DestroyedByFire::readDef(const Component::Def* base, bool reinit) {
    if (!base) return;
    Component::readDef(base, false);
    if (reinit) onInitStage(nullptr, 1);
}

Component::Def* DestroyedByFire::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* DestroyedByFire::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

// The component goes down with its node, so no member may be used after the destroy call.
void DestroyedByFire::onExtinction(void*) {
    // The send that brought us here survives its listeners being released.
    if (m_node) Node::destroy(m_node, true);
}

} // namespace TulvarGames
