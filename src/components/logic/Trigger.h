#pragma once
// A trigger volume: turns the contacts of its node's fixture components into
// the node events "onEnter", "onStay" and "onExit" (after the trigger's name
// and "_" for a named trigger), sent after the physics step of the fixed
// step, so listeners may change the world.
//
//   <Box2dFixture pathNode="area"/>
//   <Trigger sendStayEvent="1"/>
//   <NodeFilter tags="player" exclude="0"/>   <!-- only with the trigger's name -->
//
// Contacts are only recorded while the world steps; phase 16 announces the
// leaves, then the entries (each by ascending node handle), then the stays.
// Intruders are kept by handle: one that dies without an end of contact
// is dropped at the next update, with a leave carrying a null node if it
// was inside. Listeners must accept a null node.
#include <map>
#include <set>
#include <vector>
#include "componentsystem/Component.h"
#include "core/Symbol.h"
#include "memory/PoolHandle.h"

namespace TUL {

class Box2dFixture;
class Event;
class Node;
class NodeFilter;
struct ContactInfo;

// What a trigger knows of one touching node.
struct TriggerContact {
    // Fixture pairs of the node touching the trigger's fixtures; wide
    // enough never to wrap.
    u32 touchCount = 0;
    // With reactOnCenter: the node's position was inside at the last update.
    bool centerInside = false;
    // The node passed the filters when last tested.
    bool accepted = false;
    // Whether the trigger follows the node's "tagsChanged" and
    // "filterRulesChanged".
    bool followed = false;
    // The filter of the fixture that first reported the node, or none.
    PoolHandle fixtureFilter;
};

class Trigger : public Component {
    TUL_COMPONENT(Trigger, Component)
public:
    struct Def : Component::Def {
        Symbol fixture;
        bool reactOnCenter = false;
        bool sensorizeFixture = true;
        bool useFixtureFilter = true;
        bool sendStayEvent = false;
        Symbol enterEventName;
        Symbol leaveEventName;
    };

    Trigger() : Component(&s_componentType) {}

    void onInitStage(const Component::Def* def, u32 stage) override;
    void release() override;
    // Keeps the pool state: an inactive trigger still updates, so that the
    // leaves of its ended contacts go out.
    u32 applyActive(bool active) override;
    bool isActive() const override { return m_active; }
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    // Phase 16, after the physics step.
    void update(u32 phase);

    // The trigger's fixture components that still live, in the node's order.
    std::vector<Box2dFixture*> fixtures() const;

    Symbol enterEventName() const { return m_enterEventName; }
    void setEnterEventName(Symbol name);
    Symbol leaveEventName() const { return m_leaveEventName; }
    void setLeaveEventName(Symbol name);
    // The event records the trigger sends (created on demand); null while
    // the trigger has no node.
    Event* enterEvent();
    Event* stayEvent();
    Event* leaveEvent();
    // Resolves the three event records from the names; stage 2 does it, and
    // a component that binds before the trigger reached stage 2 may too.
    void resolveEvents();

    u32 numNodesInside() const { return static_cast<u32>(m_nodesInside.size()); }
    bool hasIntruders() const { return !m_nodesInside.empty(); }
    // The nodes inside by handle, in the trigger's order, as a copy: a
    // reader that moves bodies may change the set while it walks. A handle
    // may name a node that died since the last update.
    std::vector<PoolHandle> nodesInside() const { return {m_nodesInside.begin(), m_nodesInside.end()}; }
    // The live node inside with the lowest handle, or null.
    Node* firstNodeInside() const;
    // Whether the node's own position lies in one of the fixtures.
    bool containsCenterOf(Node* node) const;
    // The nodes that overlap the trigger's fixtures where the bodies stand
    // now and that it would let in: what the world's next step will report
    // as entries. For a reader that cannot wait for a step (a level that
    // opens paused); the trigger itself changes nothing and sends nothing.
    std::vector<Node*> overlappingNodes() const;
    NodeFilter* nodeFilter() const;

    const std::map<PoolHandle, TriggerContact>& contacts() const { return m_contacts; }

    Symbol fixture;
    bool reactOnCenter = false;
    bool sensorizeFixture = true;
    bool useFixtureFilter = true;
    bool sendStayEvent = false;

private:
    void bindFixtures();
    void onBeginContact(const ContactInfo& info);
    void onEndContact(const ContactInfo& info);
    bool passes(Node* node, PoolHandle fixtureFilter) const;
    bool filterInForce(PoolHandle fixtureFilter) const;
    void follow(Node* node, TriggerContact& record);
    void unfollow(PoolHandle node, TriggerContact& record);
    void reevaluate(PoolHandle node, TriggerContact& record);
    void reevaluateAll();
    void dropDeadContacts();
    Symbol defaultEventKey(const char* suffix) const;
    Symbol namedEventKey(Symbol name, const char* suffix) const;
    bool ownsFixture(const Box2dFixture* fixture) const;

    Symbol m_enterEventName;
    Symbol m_leaveEventName;
    Symbol m_enterKey;
    Symbol m_stayKey;
    Symbol m_leaveKey;
    bool m_active = true;
    std::vector<PoolHandle> m_fixtures;
    std::map<PoolHandle, TriggerContact> m_contacts;
    std::set<PoolHandle> m_nodesInside;
    std::set<PoolHandle> m_pendingEnter;
    std::set<PoolHandle> m_pendingLeave;
    PoolHandle m_nodeFilter;
};

} // namespace TUL
