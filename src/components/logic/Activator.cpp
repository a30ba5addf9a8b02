/*
 * Maps two named events to one method, setAllActive, called with true or false. Stage 2 turns the
 * selection settings into pool handles in collectTargets, stage 3 connects the events through
 * their setters, and stage 4 applies autoDeactivation. The order matters: a switch made before the
 * targets are collected would find an empty list and hit the whole node. m_bound records that
 * collecting has happened, and setActivationEvent tests it before it switches anything off.
 */
#include "components/logic/Activator.h"

#include <algorithm>
#include <cstring>
#include "componentsystem/ComponentManager.h"
#include "components/logic/UniqueObject.h"
#include "core/Node.h"
#include "core/UniqueObjectManager.h"
#include "core/actions/ActionTargets.h"
#include "core/properties/PropertyManager.h"
#include "core/properties/PropertyRegistrar.h"

namespace TUL {

TUL_REGISTER_COMPONENT(Activator, UpdatePhase::None)

namespace {

// Each tag marks one connection in m_connections, so one event can be replaced without touching
// the other.
constexpr EventConnections::Tag activationTag = 1;
constexpr EventConnections::Tag deactivationTag = 2;

bool listed(const FixedSymbolArray& names, Symbol name) {
    // Compares the text of the names, so upper and lower case differ. An empty list gives false.
    return std::any_of(names.begin(), names.end(),
                       [&](const FixedSymbol& entry) { return std::strcmp(entry.c_str(), name.c_str()) == 0; });
}

} // namespace

void Activator::registerProperties() {
    using Self = Activator;
    const PropertyRegistrar<Def> defs{"Activator::Def"};
    defs.field<Symbol>(ValueType::SymbolName, "activationEvent", "", &Def::activationEvent, Symbol());
    defs.field<Symbol>(ValueType::SymbolName, "deactivationEvent", "", &Def::deactivationEvent, Symbol());
    defs.field<Symbol>(ValueType::SymbolName, "componentName", "", &Def::componentName, Symbol());
    defs.field<FixedSymbolArray>(ValueType::FixedSymbolList, "components", "", &Def::components, {});
    defs.field<FixedSymbolArray>(ValueType::FixedSymbolList, "excludeComponents", "", &Def::excludeComponents, {});
    defs.field<bool>(ValueType::Bool, "recursive", "", &Def::recursive, false);
    defs.field<bool>(ValueType::Bool, "autoDeactivation", "", &Def::autoDeactivation, false);
    const PropertyRegistrar<Self> live{"Activator"};
    // Writes to these live properties pass through the setters, so a new event name is reconnected
    // and a new selection is collected. The Def fields above are plain data.
    live.rw<Symbol, &Self::activationEvent, &Self::setActivationEvent>(ValueType::SymbolName, "activationEvent", "",
                                                                       Symbol());
    live.rw<Symbol, &Self::deactivationEvent, &Self::setDeactivationEvent>(ValueType::SymbolName,
                                                                           "deactivationEvent", "", Symbol());
    live.rw<Symbol, &Self::componentName, &Self::setComponentName>(ValueType::SymbolName, "componentName", "",
                                                                   Symbol());
    live.rw<FixedSymbolArray, &Self::componentTypes, &Self::setComponentTypes>(ValueType::FixedSymbolList,
                                                                               "components", "", {});
    live.rw<FixedSymbolArray, &Self::excludeComponentTypes, &Self::setExcludeComponentTypes>(
        ValueType::FixedSymbolList, "excludeComponents", "", {});
    live.field<bool>(ValueType::Bool, "recursive", "", &Self::recursive, false);
    live.field<bool>(ValueType::Bool, "autoDeactivation", "", &Self::autoDeactivation, false);
    PropertyManager& pm = PropertyManager::instance();
    // The two switches can also be called as callback properties, with the same effect as the
    // events.
    pm.registerProperty(new CallbackProperty<Self, &Self::activateAll>("Activator", "activateAll", ""));
    pm.registerProperty(new CallbackProperty<Self, &Self::deactivateAll>("Activator", "deactivateAll", ""));
}

void Activator::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    switch (stage) {
    case 0:
        // The event names must be emptied here because their setters ignore an empty name: a Def
        // without an activation event would otherwise leave the name from an earlier use in place.
        // The selection needs no such reset, as its setters accept empty values.
        m_bound = false;
        m_activationEvent = Symbol();
        m_deactivationEvent = Symbol();
        m_targets.clear();
        m_connections.forget();
        break;
    case 2:
        collectTargets();
        m_bound = true;
        break;
    case 3:
        // A name set while loading was only stored, so it is passed through its own setter again,
        // which now connects it. An empty name returns at once and leaves that event unconnected.
        setActivationEvent(m_activationEvent);
        setDeactivationEvent(m_deactivationEvent);
        break;
    case 4:
        // Repeats the switch-off that setActivationEvent made at stage 3. Without an activation
        // event no event could switch the targets on again, so they are left as they are.
        if (!m_activationEvent.empty() && autoDeactivation)
            setAllActive(false);
        break;
    default:
        break;
    }
}

void Activator::release() {
    Component::release();
    // The base has disconnected every slot of the component.
    m_connections.forget();
    m_targets.clear();
}

void Activator::readDef(const Component::Def* base, bool reinit) {
    if (!base)
        return;
    Component::readDef(base, false);
    const Def& def = *static_cast<const Def*>(base);
    // The setters run before the new autoDeactivation is stored: a changed
    // activation event switches off under the value the component had.
    setActivationEvent(def.activationEvent);
    setDeactivationEvent(def.deactivationEvent);
    setComponentName(def.componentName);
    setComponentTypes(def.components);
    setExcludeComponentTypes(def.excludeComponents);
    recursive = def.recursive;
    autoDeactivation = def.autoDeactivation;
    // onInitStage has no case for stage 1, so only the base acts on it; the targets and
    // connections stay as the setters left them.
    if (reinit)
        onInitStage(nullptr, 1);
}

void Activator::writeDef(Component::Def* base) const {
    if (!base)
        return;
    Component::writeDef(base);
    Def& def = *static_cast<Def*>(base);
    def.activationEvent = m_activationEvent;
    def.deactivationEvent = m_deactivationEvent;
    def.componentName = m_componentName;
    def.components = m_components;
    def.excludeComponents = m_excludeComponents;
    def.recursive = recursive;
    def.autoDeactivation = autoDeactivation;
}

Component::Def* Activator::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* Activator::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

// A static function, because the connection takes a plain function and hands the listener back as
// a void pointer.
void Activator::activateThunk(void* listener, void*) { static_cast<Activator*>(listener)->setAllActive(true); }

void Activator::deactivateThunk(void* listener, void*) { static_cast<Activator*>(listener)->setAllActive(false); }

void Activator::setActivationEvent(Symbol name) {
    if (name.empty())
        return;
    // The old connection goes before the new one is made, so two activation events are never
    // connected at once.
    m_connections.disconnect(activationTag, this);
    m_activationEvent = name;
    // On a running component a new activation event switches the targets off, and they then wait
    // for that event.
    if (m_bound && autoDeactivation)
        setAllActive(false);
    if (initStage() > 2 && m_node)
        m_connections.connect(activationTag, m_node, name, this, &Activator::activateThunk);
}

void Activator::setDeactivationEvent(Symbol name) {
    if (name.empty())
        return;
    m_connections.disconnect(deactivationTag, this);
    // Unlike a new activation event, a new deactivation event switches nothing by itself.
    m_deactivationEvent = name;
    if (initStage() > 2 && m_node)
        m_connections.connect(deactivationTag, m_node, name, this, &Activator::deactivateThunk);
}

void Activator::setComponentName(Symbol name) {
    m_componentName = name;
    // Up to stage 2 the name is only stored, since stage 2 collects with the whole selection in
    // place.
    if (initStage() > 2)
        collectTargets();
}

void Activator::setComponentTypes(FixedSymbolArray types) {
    m_components = std::move(types);
    if (initStage() > 2)
        collectTargets();
}

void Activator::setExcludeComponentTypes(FixedSymbolArray names) {
    m_excludeComponents = std::move(names);
    if (initStage() > 2)
        collectTargets();
}

void Activator::collectTargets() {
    m_targets.clear();
    if (!m_node)
        return;
    const std::vector<Component*>& own = m_node->components();
    // The first setting that is not empty decides alone. With a componentName, the two lists are
    // not looked at even if no component bears that name; the target list then stays empty and
    // setAllActive switches the node.
    if (!m_componentName.empty()) {
        if (Component* named = ComponentManager::findComponentByName(m_componentName, own))
            m_targets.push_back(named->handle());
        return;
    }
    if (!m_components.empty()) {
        std::vector<Component*> found;
        for (const FixedSymbol& typeName : m_components) {
            // A name no type is registered under selects nothing.
            const u32 typeId = ComponentManager::typeIdOrNone(typeName);
            if (typeId == ComponentType::noId)
                continue;
            m_node->getComponents(found, static_cast<u16>(typeId), true, recursive, true);
        }
        for (Component* component : found)
            m_targets.push_back(component->handle());
        return;
    }
    // Only the node's own components are considered here, whatever recursive says. With components
    // a, b and this activator, excluding a collects b and the activator. Excluding both a and b
    // leaves just the activator, which setAllActive skips; as the list is not empty, the node is
    // not switched either.
    if (!m_excludeComponents.empty()) {
        for (Component* component : own)
            if (!listed(m_excludeComponents, component->name()))
                m_targets.push_back(component->handle());
    }
}

bool Activator::nodeSwitchRefused() const {
    // m_node is used untested because setAllActive has checked it before calling. A node without a
    // UniqueObject is never refused.
    const UniqueObject* unique = m_node->getComponent<UniqueObject>();
    if (!unique)
        return false;
    // Nothing files objects by holder yet, so only consumed and stored
    // objects are known to be gone.
    const UniqueObjectManager& records = UniqueObjectManager::instance();
    return records.isConsumed(unique) || records.isStored(unique);
}

void Activator::setAllActive(bool active) {
    if (!m_node)
        return;
    if (m_targets.empty()) {
        // Only switching on can be refused; switching the node off goes through even for a
        // consumed or stored object.
        if (active && nodeSwitchRefused())
            return;
        m_node->setActive(active);
        return;
    }
    // Copied: a target's applyActive may make us collect anew.
    const std::vector<PoolHandle> targets = m_targets;
    for (PoolHandle handle : targets) {
        // A handle whose component is gone gives null. The activator can be among its own targets,
        // by name, by type or through the exclusion list, and is passed over so that it does not
        // switch itself.
        Component* target = Actions::liveComponent<Component>(handle);
        if (!target || target == this)
            continue;
        target->applyActive(active);
    }
}

} // namespace TUL
