#pragma once
// Switches chosen components of its node, or the node itself, when named
// events fire. The selection, tried in this order:
//   componentName      the one sibling of that instance name
//   components         every component of those types (derived types too)
//                      on the node, with "recursive" also in its subtree;
//                      a component of two listed types is listed twice
//   excludeComponents  every own component whose instance name is not
//                      listed (the activator itself included)
// Nothing selected: the node itself is switched, and switching it on is
// refused while its unique object is recorded as consumed or stored.
//
// Targets are kept as pool handles and looked up at each switch: a target
// that went back to its pool is skipped, never written.
//
// The activator's own activation does not touch its connections, so an
// activator that switched its node off still hears the event that switches
// it on again.
#include <vector>
#include "componentsystem/Component.h"
#include "components/logic/EventConnections.h"
#include "core/Symbol.h"
#include "core/properties/ValueType.h"
#include "memory/PoolHandle.h"

namespace TUL {

class Activator : public Component {
    TUL_COMPONENT(Activator, Component)
public:
    struct Def : Component::Def {
        Symbol activationEvent;
        Symbol deactivationEvent;
        Symbol componentName;
        FixedSymbolArray components;
        FixedSymbolArray excludeComponents;
        bool recursive = false;
        bool autoDeactivation = false;
    };

    Activator() : Component(&s_componentType) {}

    void onInitStage(const Component::Def* def, u32 stage) override;
    void release() override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    // An empty name is ignored: the old event stays connected. Otherwise
    // the old connection goes, and from stage 3 on the new one is made
    // (after switching the targets off, with autoDeactivation, once the
    // targets are collected).
    void setActivationEvent(Symbol name);
    void setDeactivationEvent(Symbol name);
    Symbol activationEvent() const { return m_activationEvent; }
    Symbol deactivationEvent() const { return m_deactivationEvent; }

    // The selection; after stage 2 each write collects the targets anew.
    void setComponentName(Symbol name);
    Symbol componentName() const { return m_componentName; }
    void setComponentTypes(FixedSymbolArray types);
    FixedSymbolArray componentTypes() const { return m_components; }
    void setExcludeComponentTypes(FixedSymbolArray names);
    FixedSymbolArray excludeComponentTypes() const { return m_excludeComponents; }

    void collectTargets();
    void setAllActive(bool active);
    void activateAll() { setAllActive(true); }
    void deactivateAll() { setAllActive(false); }

    // The collected targets in order; an empty list means the node.
    const std::vector<PoolHandle>& targets() const { return m_targets; }

    bool recursive = false;
    bool autoDeactivation = false;

private:
    static void activateThunk(void* listener, void* payload);
    static void deactivateThunk(void* listener, void* payload);
    bool nodeSwitchRefused() const;

    Symbol m_activationEvent;
    Symbol m_deactivationEvent;
    Symbol m_componentName;
    FixedSymbolArray m_components;
    FixedSymbolArray m_excludeComponents;
    bool m_bound = false;
    std::vector<PoolHandle> m_targets;
    EventConnections m_connections;
};

} // namespace TUL
