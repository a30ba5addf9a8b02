/*
 * Turns a trigger's "onEnter" into a call to Burnable::extinguish() on the parent of the node that
 * entered. The remaining methods only carry extinguishSpeed between Def, component and property
 * system.
 */
#include "Kestrane/fire/Extinguisher.h"

#include "Kestrane/fire/Burnable.h"
#include "Kestrane/fire/FireSupport.h"
#include "componentsystem/ComponentManager.h"
#include "core/Node.h"
#include "core/properties/PropertyRegistrar.h"

namespace TulvarGames {

using namespace TUL;

TUL_REGISTER_COMPONENT(Extinguisher, UpdatePhase::None)

void Extinguisher::registerProperties() {
    PropertyRegistrar<Def>{"Extinguisher::Def"}.field<f32>(ValueType::F32, "extinguishSpeed", "",
                                                           &Def::extinguishSpeed, 20.0f);
    PropertyRegistrar<Extinguisher>{"Extinguisher"}.field<f32>(ValueType::F32, "extinguishSpeed", "",
                                                               &Extinguisher::extinguishSpeed, 20.0f);
}

void Extinguisher::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage != 2) return;
    // The payload arrives untyped and is cast without a check, so whoever sends "onEnter" on this
    // node must pass a Node or null.
    joinNodeEvent(this, m_node, "onEnter", [](void* self, void* payload) {
        static_cast<Extinguisher*>(self)->onEnter(static_cast<Node*>(payload));
    });
}

void Extinguisher::readDef(const Component::Def* base, bool reinit) {
    if (!base) return;
    Component::readDef(base, false);
    extinguishSpeed = static_cast<const Def*>(base)->extinguishSpeed;
    // The event is joined at stage 2, not in stage 1, so a reread Def changes just the value.
    if (reinit) onInitStage(nullptr, 1);
}

void Extinguisher::writeDef(Component::Def* base) const {
    if (!base) return;
    Component::writeDef(base);
    static_cast<Def*>(base)->extinguishSpeed = extinguishSpeed;
}

Component::Def* Extinguisher::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* Extinguisher::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

void Extinguisher::onEnter(Node* node) {
    // The trigger reports a node that died meanwhile as null.
    Node* parent = node ? node->parent() : nullptr;
    // A root node that enters is ignored, even if it carries a Burnable itself; the search goes
    // exactly one level up. On a parent that isn't burning, extinguish() returns without sending
    // an event.
    if (!parent) return;
    if (auto* fire = parent->getComponent<Burnable>()) fire->extinguish();
}

} // namespace TulvarGames
