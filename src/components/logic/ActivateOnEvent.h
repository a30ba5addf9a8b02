#pragma once
// Two small components that switch their own node when an event of the
// node's tree fires: ActivateOnEvent switches it on, DeactivateOnEvent off.
// The event name is resolved relative to the root of the node's tree (a
// plain name is the root's event, a leading "." a global one) and connected
// once, at stage 3; later renames move nothing.
//
// The switch waits for the end of the frame: the handler schedules a task,
// which holds the node's pool handle and leaves alone a node that is gone by
// then. An inactive component still schedules, so a node that switched
// itself off can be switched on again.
#include "componentsystem/Component.h"
#include "components/logic/EventConnections.h"
#include "core/Symbol.h"

namespace TUL {

class ActivateOnEvent : public Component {
    TUL_COMPONENT(ActivateOnEvent, Component)
public:
    struct Def : Component::Def {
        Symbol event = FixedSymbol("die");
    };

    ActivateOnEvent() : Component(&s_componentType) {}

    void onInitStage(const Component::Def* def, u32 stage) override;
    void release() override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    void scheduleActivation(void* sender);

    Symbol event = FixedSymbol("die");

private:
    EventConnections m_connections;
};

class DeactivateOnEvent : public Component {
    TUL_COMPONENT(DeactivateOnEvent, Component)
public:
    struct Def : Component::Def {
        Symbol event = FixedSymbol("die");
    };

    DeactivateOnEvent() : Component(&s_componentType) {}

    void onInitStage(const Component::Def* def, u32 stage) override;
    void release() override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    void scheduleDeactivation(void* sender);

    Symbol event = FixedSymbol("die");

private:
    EventConnections m_connections;
};

} // namespace TUL
