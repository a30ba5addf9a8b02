/*
 * Publishes one input mapping, made of a key, mouse button, joystick button and axis, to the
 * mapping manager while the component is active. apply files the entry and records the name and
 * input it was filed under; withdraw removes it by that record. Stage 2, activation and the
 * setters lead to apply, while deactivation and release lead to withdraw.
 */
#include "components/ui/KeyMapping.h"

#include "componentsystem/ComponentManager.h"
#include "core/Node.h"
#include "core/properties/PropertyRegistrar.h"
#include "platform/MappingManager.h"

namespace TUL {

TUL_REGISTER_COMPONENT(KeyMapping, UpdatePhase::None)

void KeyMapping::registerProperties() {
    const PropertyRegistrar<Def> defs{"KeyMapping::Def"};
    defs.field<i32>(ValueType::MouseButton, "mouseButton", "", &Def::mouseButton, 5);
    defs.field<i32>(ValueType::JoyButton, "joyButton", "", &Def::joyButton, 17);
    defs.field<i32>(ValueType::JoyAxis, "joyAxis", "", &Def::joyAxis, 43);
    defs.field<i32>(ValueType::Keys, "key", "", &Def::key, 305);
    defs.field<Symbol>(ValueType::SymbolName, "event", "", &Def::event, Symbol());
    defs.field<Symbol>(ValueType::SymbolName, "path", "", &Def::path, Symbol());
    defs.field<Symbol>(ValueType::SymbolName, "mapping", "", &Def::mapping, Symbol());
    defs.field<i32>(ValueType::I32, "inputID", "", &Def::inputID, 0);

    using K = KeyMapping;
    const PropertyRegistrar<K> own{"KeyMapping"};
    // The setters republish the entry, so an edit to a property takes effect at once.
    own.rw<i32, &K::mouseButton, &K::setMouseButton>(ValueType::MouseButton, "mouseButton", "", 5);
    own.rw<i32, &K::joyButton, &K::setJoyButton>(ValueType::JoyButton, "joyButton", "", 17);
    own.rw<i32, &K::joyAxis, &K::setJoyAxis>(ValueType::JoyAxis, "joyAxis", "", 43);
    own.rw<i32, &K::key, &K::setKey>(ValueType::Keys, "key", "", 305);
    own.rw<Symbol, &K::event, &K::setEvent>(ValueType::SymbolName, "event", "", Symbol());
    own.rw<Symbol, &K::path, &K::setPath>(ValueType::SymbolName, "path", "", Symbol());
    own.rw<Symbol, &K::mapping, &K::setMapping>(ValueType::SymbolName, "mapping", "", Symbol());
    // A plain field: a new value is used the next time apply runs, and the old entry is still
    // found through m_publishedInput.
    own.field<i32>(ValueType::I32, "inputID", "", &K::inputID, 0);
}

void KeyMapping::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 2) apply();
}

void KeyMapping::release() {
    // Runs before the base release, so that no entry for this component stays in the manager.
    withdraw();
    Component::release();
}

u32 KeyMapping::applyActive(bool active) {
    const u32 state = Component::applyActive(active);
    if (active)
        apply();
    else
        withdraw();
    return state;
}

void KeyMapping::apply() {
    // Before stage 2 the calls from applyActive and the setters end here, and values are only
    // stored. Stage 2 then publishes them together.
    if (initStage() < 2) return;
    // A republish replaces the old entry, wherever it was filed.
    withdraw();
    MappingManager& mappings = MappingManager::instance();
    mappings.setMapping(m_mapping.c_str(), inputID, m_joyButton, m_joyAxis, m_key, m_mouseButton);
    m_published = true;
    // Records what was really filed, since the fields may change before withdraw. If "jump" on
    // input 0 is renamed to "leap", the removal must still ask for "jump" on input 0.
    m_publishedMapping = m_mapping.c_str();
    m_publishedInput = inputID;
    m_publishedEvent.clear();
    // The event is bound under its own name and the path under the mapping's name. Both need a
    // node and are skipped when left empty.
    if (!m_event.empty() && getNode()) {
        mappings.bindNodeEvents(m_event.c_str(), inputID, getNode());
        m_publishedEvent = m_event.c_str();
    }
    if (!m_path.empty() && getNode()) mappings.bindPropertyPath(m_mapping.c_str(), inputID, getNode(), m_path.c_str());
}

void KeyMapping::withdraw() {
    // The flag makes a second withdraw do nothing, so the callers need not know whether an entry
    // exists.
    if (!m_published) return;
    m_published = false;
    MappingManager::instance().removeMapping(m_publishedMapping.c_str(), m_publishedInput);
}

// Shared body of the setters: the old entry goes, the field changes, and the new entry is filed if
// one was published or stage 2 has been reached.
template <class T> void KeyMapping::replace(T& field, const T& value) {
    const bool wasPublished = m_published;
    withdraw();
    field = value;
    if (wasPublished || initStage() >= 2) apply();
}

void KeyMapping::setMouseButton(i32 value) { replace(m_mouseButton, value); }
void KeyMapping::setJoyButton(i32 value) { replace(m_joyButton, value); }
void KeyMapping::setJoyAxis(i32 value) { replace(m_joyAxis, value); }
void KeyMapping::setKey(i32 value) { replace(m_key, value); }
void KeyMapping::setEvent(Symbol value) { replace(m_event, value); }
void KeyMapping::setPath(Symbol value) { replace(m_path, value); }
void KeyMapping::setMapping(Symbol value) { replace(m_mapping, value); }

void KeyMapping::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    Component::readDef(def, false);
    // An unchecked cast: a def that is not null must be a KeyMapping::Def.
    const Def& d = *static_cast<const Def*>(def);
    setMouseButton(d.mouseButton);
    setJoyButton(d.joyButton);
    setJoyAxis(d.joyAxis);
    setKey(d.key);
    setEvent(d.event);
    setPath(d.path);
    setMapping(d.mapping);
    inputID = d.inputID;
    // Comes last, so that the stages run with all the new values in place.
    if (reinit) onInitStage(nullptr, 1);
}

void KeyMapping::writeDef(Component::Def* def) const {
    if (!def) return;
    Component::writeDef(def);
    Def& d = *static_cast<Def*>(def);
    d.mouseButton = m_mouseButton;
    d.joyButton = m_joyButton;
    d.joyAxis = m_joyAxis;
    d.key = m_key;
    d.event = m_event;
    d.path = m_path;
    d.mapping = m_mapping;
    d.inputID = inputID;
}

Component::Def* KeyMapping::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* KeyMapping::defaultDef() const {
    // Built on the first call and shared by all instances, so callers get it as const and must not
    // delete it.
    static const Def* defaults = new Def();
    return defaults;
}

} // namespace TUL
