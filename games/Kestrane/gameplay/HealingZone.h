#pragma once
// Heals whoever stays in an area: each node that enters (by default through
// the trigger on the zone's own node) gets a repeating task that sends it
// "heal" every `healingInterval` seconds until it leaves. Health reads the
// payload as a pointer to the amount, and a zone heals 1.0 per tick.
//
//   <Trigger/><HealingZone healingInterval="1"/>
//   <HealingZone enterEventName="poolEntered" leaveEventName="poolLeft"/>
//
// Every node inside has its own task, kept by handle: a leave whose payload
// is such a node ends its task, any other leave ends them all, and a task
// whose node has gone ends itself.
#include <map>
#include "componentsystem/Component.h"
#include "core/Symbol.h"
#include "memory/PoolHandle.h"

namespace TUL {
class Node;
}

namespace TulvarGames {

class HealingZone : public TUL::Component {
    TUL_COMPONENT(HealingZone, TUL::Component)
public:
    struct Def : TUL::Component::Def {
        TUL::f32 healingInterval = 1.0f;
        TUL::Symbol enterEventName;
        TUL::Symbol leaveEventName;
    };

    HealingZone() : TUL::Component(&s_componentType) {}

    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    void release() override;
    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;

    TUL::Symbol enterEventName() const { return m_enterEventName; }
    TUL::Symbol leaveEventName() const { return m_leaveEventName; }
    // Leave the event connected so far and connect to the one named: the
    // node's own "onEnter" / "onExit" for the empty name, else the global
    // event of that name.
    void setEnterEventName(TUL::Symbol name);
    void setLeaveEventName(TUL::Symbol name);

    // The enter handler: a new heal period for the node.
    void startHealing(TUL::Node* entering);
    // The leave handler (payload: the leaving node, or null).
    void stopHealing(TUL::Node* leaving);
    // One heal of the node the task was made for.
    void healTick(TUL::PoolHandle target);

    // The heal sent with every tick.
    static constexpr TUL::f32 healAmount = 1.0f;

    TUL::f32 healingInterval = 1.0f;

private:
    TUL::Symbol reconnect(TUL::Symbol oldKey, const char* ownEvent, TUL::Symbol name, bool enter);
    void stopTask(TUL::PoolHandle target);

    TUL::Symbol m_enterEventName;
    TUL::Symbol m_leaveEventName;
    // Keys of the events connected to (looked up at each use: a record is
    // never held across frames).
    TUL::Symbol m_enterKey;
    TUL::Symbol m_leaveKey;
    // The heal task of each node inside, by the node's handle.
    std::map<TUL::PoolHandle, TUL::PoolHandle> m_tasks;
};

} // namespace TulvarGames
