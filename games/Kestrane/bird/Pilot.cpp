/*
 * Holds a bird's flap, fold and dash flags and carries them between the component, its Def and the
 * property system, next to what PilotBase stores. Flapping is the one flag whose change is
 * announced: the property, the setter and readDef all lead to setFlapping, which sends a node
 * event.
 */
#include "Kestrane/bird/Pilot.h"

#include "componentsystem/ComponentManager.h"
#include "core/EventManager.h"
#include "core/properties/PropertyRegistrar.h"

namespace TulvarGames {

using namespace TUL;

TUL_REGISTER_COMPONENT(Pilot, UpdatePhase::None)

void Pilot::registerProperties() {
    const PropertyRegistrar<Def> defs{"Pilot::Def"};
    defs.field<bool>(ValueType::Bool, "betterCorners", "", &Def::betterCorners, false);
    defs.field<bool>(ValueType::Bool, "isFolding", "", &Def::isFolding, false, false);
    defs.field<bool>(ValueType::Bool, "isFlapping", "", &Def::isFlapping, false, false);
    defs.field<bool>(ValueType::Bool, "isDashing", "", &Def::isDashing, false, false);

    const PropertyRegistrar<Pilot> own{"Pilot"};
    own.field<bool>(ValueType::Bool, "betterCorners", "", &Pilot::betterCorners, false);
    own.rw<bool, &Pilot::isFolding, &Pilot::setIsFolding>(ValueType::Bool, "isFolding", "", false, false);
    own.rw<bool, &Pilot::isFlapping, &Pilot::setIsFlapping>(ValueType::Bool, "isFlapping", "", false, false);
    own.field<bool>(ValueType::Bool, "isDashing", "", &Pilot::isDashing, false, false);
}

void Pilot::onInitStage(const Component::Def* def, u32 stage) {
    PilotBase::onInitStage(def, stage);
    if (stage == 0) m_isFolding = false;
}

void Pilot::setFlapping(bool on) {
    // Writing the value already held sends nothing, and without a node the flag changes silently.
    if (on != m_isFlapping && m_node) {
        if (Event* event = EventManager::instance().getNodeEvent(m_node, on ? "flapStarted" : "flapStopped"))
            event->send(nullptr);
    }
    // Assigned after the event, so the outer call has the last word: a listener of "flapStarted"
    // that calls setFlapping(false) still finds false, sends nothing, and the flag then becomes
    // true.
    m_isFlapping = on;
}

void Pilot::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    Component::readDef(def, false);
    const auto* own = static_cast<const Def*>(def);
    readPilotDef(*own);
    betterCorners = own->betterCorners;
    m_isFolding = own->isFolding;
    // Goes through the setter, so a definition that flips the flag sends the event. Its listeners
    // see the new corner and fold values but still the old isDashing.
    setFlapping(own->isFlapping);
    isDashing = own->isDashing;
    // Comes last, so that the stage runs with every field already copied.
    if (reinit) onInitStage(nullptr, 1);
}

void Pilot::writeDef(Component::Def* def) const {
    if (!def) return;
    Component::writeDef(def);
    auto* own = static_cast<Def*>(def);
    writePilotDef(*own);
    own->betterCorners = betterCorners;
    own->isFolding = m_isFolding;
    own->isFlapping = m_isFlapping;
    own->isDashing = isDashing;
}

Component::Def* Pilot::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* Pilot::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

} // namespace TulvarGames
