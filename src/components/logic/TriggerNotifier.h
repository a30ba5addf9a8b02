#pragma once
// Tells the nodes that enter a trigger volume about it: for each intruder of
// the trigger on its own node it sends named events on the intruder itself,
// resolved from the intruder ("parent.hit" reaches the intruder's parent),
// with the notifier as payload.
//
//   <Trigger sendStayEvent="1"/>
//   <TriggerNotifier notifyEnter="inZone" notifyStay="zoneTick" notifyLeave="outOfZone"/>
//
// Stays reach the intruder only while the trigger sends stay events. Nodes
// are kept by handle: a null intruder (gone before its leave) is ignored and
// the entries of dead nodes are dropped.
#include <map>
#include "componentsystem/Component.h"
#include "core/Symbol.h"
#include "memory/PoolHandle.h"

namespace TUL {

class Node;
class Trigger;

class TriggerNotifier : public Component {
    TUL_COMPONENT(TriggerNotifier, Component)
public:
    struct Def : Component::Def {
        Symbol triggerName;
        Symbol notifyEnter;
        Symbol notifyStay;
        Symbol notifyLeave;
    };

    TriggerNotifier() : Component(&s_componentType) {}

    void onInitStage(const Component::Def* def, u32 stage) override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    // The trigger bound at stage 2 while it lives, or null.
    Trigger* trigger() const;
    // Intruders with a stay event remembered.
    u32 stayEntryCount() const { return static_cast<u32>(m_stayEvents.size()); }

    Symbol triggerName;
    Symbol notifyEnter;
    Symbol notifyStay;
    Symbol notifyLeave;

private:
    void bind();
    void onEnter(Node* node);
    void onStay(Node* node);
    void onLeave(Node* node);
    void dropDeadEntries();

    PoolHandle m_trigger;
    // Per intruder handle, the key of the stay event resolved at its entry.
    std::map<PoolHandle, Symbol> m_stayEvents;
};

} // namespace TUL
