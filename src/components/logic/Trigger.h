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
#include <algorithm>
#include <cstddef>
#include <utility>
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

// A set of node handles in ascending order, held in one array: intruders
// come and go every few steps, and the array keeps its room where a tree
// set would allocate a node for each one that comes.
class TriggerHandleSet {
public:
    using const_iterator = std::vector<PoolHandle>::const_iterator;
    bool insert(PoolHandle handle) {
        const auto at = std::lower_bound(m_handles.begin(), m_handles.end(), handle);
        if (at != m_handles.end() && *at == handle) return false;
        m_handles.insert(at, handle);
        return true;
    }
    std::size_t erase(PoolHandle handle) {
        const auto at = std::lower_bound(m_handles.begin(), m_handles.end(), handle);
        if (at == m_handles.end() || !(*at == handle)) return 0;
        m_handles.erase(at);
        return 1;
    }
    std::size_t count(PoolHandle handle) const {
        return std::binary_search(m_handles.begin(), m_handles.end(), handle) ? 1 : 0;
    }
    std::size_t size() const { return m_handles.size(); }
    bool empty() const { return m_handles.empty(); }
    void clear() { m_handles.clear(); }
    const_iterator begin() const { return m_handles.begin(); }
    const_iterator end() const { return m_handles.end(); }
    // Trades the handles for the list's (which must be empty, or sorted
    // and free of repeats).
    void swap(std::vector<PoolHandle>& list) { m_handles.swap(list); }

private:
    std::vector<PoolHandle> m_handles;
};

// The touching nodes by ascending handle, held in one array for the same
// reason. An insert or erase moves the records behind it: a reference to a
// record holds only until the table changes.
class TriggerContactTable {
public:
    using Entry = std::pair<PoolHandle, TriggerContact>;
    using iterator = std::vector<Entry>::iterator;
    using const_iterator = std::vector<Entry>::const_iterator;
    iterator find(PoolHandle handle) {
        const auto at = lowerBound(handle);
        return at != m_entries.end() && at->first == handle ? at : m_entries.end();
    }
    void emplace(PoolHandle handle, const TriggerContact& record) {
        const auto at = lowerBound(handle);
        if (at == m_entries.end() || !(at->first == handle)) m_entries.emplace(at, handle, record);
    }
    iterator erase(iterator at) { return m_entries.erase(at); }
    std::size_t size() const { return m_entries.size(); }
    bool empty() const { return m_entries.empty(); }
    void clear() { m_entries.clear(); }
    iterator begin() { return m_entries.begin(); }
    iterator end() { return m_entries.end(); }
    const_iterator begin() const { return m_entries.begin(); }
    const_iterator end() const { return m_entries.end(); }

private:
    iterator lowerBound(PoolHandle handle) {
        return std::lower_bound(m_entries.begin(), m_entries.end(), handle,
                                [](const Entry& entry, PoolHandle key) { return entry.first < key; });
    }
    std::vector<Entry> m_entries;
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

    const TriggerContactTable& contacts() const { return m_contacts; }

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
    TriggerContactTable m_contacts;
    TriggerHandleSet m_nodesInside;
    TriggerHandleSet m_pendingEnter;
    TriggerHandleSet m_pendingLeave;
    PoolHandle m_nodeFilter;
};

} // namespace TUL
