/*
 * Keeps a node's movement commands and moves them to and from defs. A change of the grab wish is
 * also announced as a node event. readPilotDef and writePilotDef carry the shared fields, so that
 * a subclass can add its own before stage 1 is run again.
 */
#include "components/ai/PilotBase.h"

#include "componentsystem/ComponentManager.h"
#include "core/EventManager.h"
#include "core/properties/PropertyRegistrar.h"

namespace TUL {

TUL_REGISTER_COMPONENT(PilotBase, UpdatePhase::None)

void PilotBase::registerProperties() {
    const PropertyRegistrar<Def> defs{"PilotBase::Def"};
    defs.field<V2f>(ValueType::Vec2f, "direction", "", &Def::direction, V2f(0.0f, 0.0f));
    defs.field<bool>(ValueType::Bool, "enabled", "", &Def::enabled, true);
    defs.field<bool>(ValueType::Bool, "isGrabbing", "", &Def::isGrabbing, false, false);

    const PropertyRegistrar<PilotBase> own{"PilotBase"};
    own.rw<V2f, &PilotBase::direction, &PilotBase::setDirection>(ValueType::Vec2f, "direction", "", V2f(0.0f, 0.0f));
    own.rw<bool, &PilotBase::enabled, &PilotBase::setEnabled>(ValueType::Bool, "enabled", "", true);
    own.rw<bool, &PilotBase::isGrabbing, &PilotBase::setIsGrabbing>(ValueType::Bool, "isGrabbing", "", false, false);
}

void PilotBase::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    // Set directly, not through the virtual setEnabled, so an override is not called here. Def's
    // default is true: a default def read afterwards switches the pilot on.
    if (stage == 0) m_enabled = false;
}

void PilotBase::setEnabled(bool on) { m_enabled = on; }

void PilotBase::setGrabbing(bool on) {
    // Setting the same value again sends nothing, and without a node the flag changes silently.
    if (on != m_isGrabbing && m_node) {
        if (Event* event = EventManager::instance().getNodeEvent(m_node, on ? "grabStarted" : "grabStopped"))
            event->send(nullptr);
    }
    m_isGrabbing = on;
}

void PilotBase::readPilotDef(const Def& def) {
    m_direction = def.direction;
    // Virtual: an override already finds the new direction stored, but still the old grab flag.
    setEnabled(def.enabled);
    setGrabbing(def.isGrabbing);
}

void PilotBase::writePilotDef(Def& def) const {
    // direction() is (0, 0) while the pilot is off, so a stored (1, 0) is then written as (0, 0).
    def.direction = direction();
    def.enabled = m_enabled;
    def.isGrabbing = m_isGrabbing;
}

void PilotBase::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    Component::readDef(def, false);
    readPilotDef(*static_cast<const Def*>(def));
    if (reinit) onInitStage(nullptr, 1);
}

void PilotBase::writeDef(Component::Def* def) const {
    if (!def) return;
    Component::writeDef(def);
    writePilotDef(*static_cast<Def*>(def));
}

Component::Def* PilotBase::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* PilotBase::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

} // namespace TUL
