/*
 * Turns the physics contacts of its own node's fixtures into enter, stay and leave events that
 * carry the other node. The contact handlers send none of these themselves: they keep one record
 * per touching node in m_contacts and queue changes in m_pendingEnter and m_pendingLeave. update,
 * registered for the phase after physics, empties those sets and sends leaves first, then enters,
 * then stays. Stage 2 has to work out the event keys and bind the fixtures before contacts can
 * arrive, and stage 4 looks up the trigger's own node filter. When a filter is in force, touching
 * nodes are also followed for tag and rule changes, which can make them enter or leave without
 * moving.
 */
#include "components/logic/Trigger.h"

#include <algorithm>
#include <cstdio>
#include <box2d/box2d.h>
#include "components/box2d/Box2dFixture.h"
#include "components/box2d/Box2dListener.h"
#include "components/box2d/Box2dManager.h"
#include "components/box2d/ContactInfo.h"
#include "components/logic/NodeFilter.h"
#include "componentsystem/ComponentManager.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/actions/ActionTargets.h"
#include "core/properties/PropertyRegistrar.h"

namespace TUL {

TUL_REGISTER_COMPONENT(Trigger, UpdatePhase::FixedPostPhysics)

void Trigger::registerProperties() {
    const PropertyRegistrar<Def> defs{"Trigger::Def"};
    defs.field<Symbol>(ValueType::ObjectName, "fixture", "", &Def::fixture, Symbol());
    defs.field<bool>(ValueType::Bool, "reactOnCenter", "", &Def::reactOnCenter, false);
    defs.field<bool>(ValueType::Bool, "sensorizeFixture", "", &Def::sensorizeFixture, true);
    defs.field<bool>(ValueType::Bool, "useFixtureFilter", "", &Def::useFixtureFilter, true);
    defs.field<bool>(ValueType::Bool, "sendStayEvent", "", &Def::sendStayEvent, false);
    defs.field<Symbol>(ValueType::SymbolName, "enterEventName", "", &Def::enterEventName, Symbol());
    defs.field<Symbol>(ValueType::SymbolName, "leaveEventName", "", &Def::leaveEventName, Symbol());

    using T = Trigger;
    const PropertyRegistrar<T> live{"Trigger"};
    live.field<Symbol>(ValueType::ObjectName, "fixture", "", &T::fixture, Symbol());
    live.field<bool>(ValueType::Bool, "reactOnCenter", "", &T::reactOnCenter, false);
    live.field<bool>(ValueType::Bool, "sensorizeFixture", "", &T::sensorizeFixture, true);
    live.field<bool>(ValueType::Bool, "useFixtureFilter", "", &T::useFixtureFilter, true);
    live.field<bool>(ValueType::Bool, "sendStayEvent", "", &T::sendStayEvent, false);
    // The names go through their setters because each has an event key derived from it; storing
    // the name alone would leave events going out under the old key.
    live.rw<Symbol, &T::enterEventName, &T::setEnterEventName>(ValueType::SymbolName, "enterEventName", "", Symbol());
    live.rw<Symbol, &T::leaveEventName, &T::setLeaveEventName>(ValueType::SymbolName, "leaveEventName", "", Symbol());
    live.ro<u32, &T::numNodesInside>(ValueType::U32, "numNodesInside");
    live.ro<bool, &T::hasIntruders>(ValueType::Bool, "hasIntruders");
}

// ---- Lifecycle ------------------------------------------------------------------------

void Trigger::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    switch (stage) {
    case 0:
        m_active = true;
        fixture = Symbol();
        m_enterEventName = Symbol();
        m_leaveEventName = Symbol();
        m_enterKey = m_stayKey = m_leaveKey = Symbol();
        m_nodeFilter = PoolHandle();
        m_fixtures.clear();
        m_contacts.clear();
        m_nodesInside.clear();
        m_pendingEnter.clear();
        m_pendingLeave.clear();
        break;
    case 2: {
        // Worked out again although readDef has set the names: without a node the setters can only
        // produce empty keys.
        resolveEvents();
        bindFixtures();
        EventManager& events = EventManager::instance();
        // A change of the filter rules on the trigger's own node can alter the verdict on each
        // node that touches it, so the whole contact map is checked again.
        if (Event* rules = m_node ? events.getNodeEvent(m_node, "filterRulesChanged") : nullptr) {
            if (!rules->isConnected(this)) {
                rules->connect(this, [](void* self, void*) { static_cast<Trigger*>(self)->reevaluateAll(); });
                events.addListener(this, rules);
            }
        }
        // Activating before stage 2 only records the flag, so it is handed to the bound fixtures
        // now.
        applyActive(m_active);
        break;
    }
    case 4:
        m_nodeFilter = PoolHandle();
        // The filter is searched by the trigger's own name; an unnamed trigger gets none and
        // relies on the filters of its fixtures.
        if (m_node && !m_name.empty()) {
            if (Component* found = m_node->findComponent(static_cast<u16>(NodeFilter::s_componentType.id), true,
                                                         m_name, false, false))
                m_nodeFilter = found->handle();
        }
        break;
    default:
        break;
    }
}

void Trigger::bindFixtures() {
    m_fixtures.clear();
    if (!m_node) return;
    EventManager& events = EventManager::instance();
    for (Component* component : m_node->components()) {
        if (component->getType() != &Box2dFixture::s_componentType || component->state() == 0) continue;
        // An empty fixture name takes all live Box2dFixture components of the node.
        if (!fixture.empty() && component->name() != fixture) continue;
        auto* own = static_cast<Box2dFixture*>(component);
        m_fixtures.push_back(own->handle());
        // Box2D sensors report touches without pushing bodies apart. With sensorizeFixture off,
        // the fixture keeps whatever sensor state it has.
        if (sensorizeFixture) own->setSensor(true);
        // The handlers below depend on these two switches; touches are counted, so begins and ends
        // are both needed.
        own->setUseBeginContactEvent(true);
        own->setUseEndContactEvent(true);
        // Unnamed fixtures of one node share their event records: one
        // connection each serves them all.
        Event* begin = events.getEvent(own->beginContactEventKey());
        if (begin && !begin->isConnected(this)) {
            begin->connect(this, [](void* self, void* payload) {
                if (payload) static_cast<Trigger*>(self)->onBeginContact(*static_cast<const ContactInfo*>(payload));
            });
            events.addListener(this, begin);
        }
        Event* end = events.getEvent(own->endContactEventKey());
        if (end && !end->isConnected(this)) {
            end->connect(this, [](void* self, void* payload) {
                if (payload) static_cast<Trigger*>(self)->onEndContact(*static_cast<const ContactInfo*>(payload));
            });
            events.addListener(this, end);
        }
    }
}

void Trigger::release() {
    Component::release();
    m_fixtures.clear();
    m_contacts.clear();
    m_nodesInside.clear();
    m_pendingEnter.clear();
    m_pendingLeave.clear();
}

// Activity is passed on to the fixtures rather than to the base class. Deactivating reaches them
// even before stage 2, when fixtures() finds them by searching the node.
u32 Trigger::applyActive(bool active) {
    m_active = active;
    if (m_initStage >= 2 || !active)
        for (Box2dFixture* own : fixtures()) own->applyActive(active);
    return m_state;
}

void Trigger::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    // The base must not re-initialise yet: this class's own fields are still the old ones at this
    // point.
    Component::readDef(def, false);
    const auto* own = static_cast<const Def*>(def);
    fixture = own->fixture;
    reactOnCenter = own->reactOnCenter;
    sensorizeFixture = own->sensorizeFixture;
    useFixtureFilter = own->useFixtureFilter;
    sendStayEvent = own->sendStayEvent;
    setEnterEventName(own->enterEventName);
    setLeaveEventName(own->leaveEventName);
    // Stage 1 has no case of its own in onInitStage, so this runs the base class's part alone.
    if (reinit) onInitStage(nullptr, 1);
}

void Trigger::writeDef(Component::Def* def) const {
    if (!def) return;
    Component::writeDef(def);
    auto* own = static_cast<Def*>(def);
    own->fixture = fixture;
    own->reactOnCenter = reactOnCenter;
    own->sensorizeFixture = sensorizeFixture;
    own->useFixtureFilter = useFixtureFilter;
    own->sendStayEvent = sendStayEvent;
    own->enterEventName = m_enterEventName;
    own->leaveEventName = m_leaveEventName;
}

Component::Def* Trigger::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* Trigger::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

// ---- Events ---------------------------------------------------------------------------

Symbol Trigger::defaultEventKey(const char* suffix) const {
    // A composed name keeps at most 255 characters.
    char name[256];
    if (m_name.empty())
        std::snprintf(name, sizeof name, "%s", suffix);
    else
        std::snprintf(name, sizeof name, "%s_%s", m_name.c_str(), suffix);
    return EventManager::eventKey(m_node, name);
}

Symbol Trigger::namedEventKey(Symbol name, const char* suffix) const {
    if (!m_node) return Symbol();
    if (name.empty()) return defaultEventKey(suffix);
    // A name given by the level is keyed to the root instead of the trigger's node, so triggers
    // under one root that use the same name send the same event.
    return EventManager::eventKey(m_node->root(), name.c_str());
}

// The trigger's events carry the node that entered, stays or left, under
// whatever name the level gives them: their records refuse anything else.
void Trigger::setEnterEventName(Symbol name) {
    m_enterEventName = name;
    m_enterKey = namedEventKey(name, "onEnter");
    EventManager::instance().requirePayload(m_enterKey, PayloadKind::Node);
}

void Trigger::setLeaveEventName(Symbol name) {
    m_leaveEventName = name;
    m_leaveKey = namedEventKey(name, "onExit");
    EventManager::instance().requirePayload(m_leaveKey, PayloadKind::Node);
}

void Trigger::resolveEvents() {
    setEnterEventName(m_enterEventName);
    setLeaveEventName(m_leaveEventName);
    // The stay event has no name of its own to set, so its key comes from the default form alone.
    m_stayKey = m_node ? defaultEventKey("onStay") : Symbol();
    EventManager::instance().requirePayload(m_stayKey, PayloadKind::Node);
}

Event* Trigger::enterEvent() {
    // A caller may ask for the event before stage 2 has run; the keys are then worked out on the
    // spot, which needs the node to be set.
    if (m_enterKey.empty()) resolveEvents();
    return EventManager::instance().getEvent(m_enterKey);
}

Event* Trigger::stayEvent() {
    if (m_stayKey.empty()) resolveEvents();
    return EventManager::instance().getEvent(m_stayKey);
}

Event* Trigger::leaveEvent() {
    if (m_leaveKey.empty()) resolveEvents();
    return EventManager::instance().getEvent(m_leaveKey);
}

// ---- Queries --------------------------------------------------------------------------

std::vector<Box2dFixture*> Trigger::fixtures() const {
    std::vector<Box2dFixture*> found;
    if (m_initStage < 2 && m_fixtures.empty()) {
        // Before binding, the fixtures the trigger will use.
        if (!m_node) return found;
        for (Component* component : m_node->components())
            if (component->getType() == &Box2dFixture::s_componentType && component->state() != 0 &&
                (fixture.empty() || component->name() == fixture))
                found.push_back(static_cast<Box2dFixture*>(component));
        return found;
    }
    // The handles were taken at binding; a fixture removed since then is left out here.
    for (PoolHandle handle : m_fixtures)
        if (auto* own = Actions::liveComponent<Box2dFixture>(handle)) found.push_back(own);
    return found;
}

// Event records can be shared between fixtures, so the contact handlers use this to drop contacts
// of fixtures the trigger did not bind.
bool Trigger::ownsFixture(const Box2dFixture* own) const {
    return own && std::find(m_fixtures.begin(), m_fixtures.end(), own->handle()) != m_fixtures.end();
}

Node* Trigger::firstNodeInside() const {
    // A node that has died stays in the set until update has sent its leave, so dead handles are
    // skipped.
    for (PoolHandle handle : m_nodesInside)
        if (Node* node = Node::get(handle)) return node;
    return nullptr;
}

// The point tested is the node's position, not the middle of its shapes, and lying in one of the
// fixtures is enough.
bool Trigger::containsCenterOf(Node* node) const {
    if (!node) return false;
    for (Box2dFixture* own : fixtures())
        if (own->testPoint(node->position())) return true;
    return false;
}

namespace {

// The fixtures of the world whose bounds touch a box; the exact test
// comes after.
class TriggerOverlapQuery : public b2QueryCallback {
public:
    bool ReportFixture(b2Fixture* fixture) override {
        found.push_back(fixture);
        // Returning true makes Box2D go on with the query; false would end it at the first
        // fixture.
        return true;
    }
    std::vector<b2Fixture*> found;
};

// What the world's contact search and its collision filter would let
// touch: two owned fixtures of different bodies, at least one of them
// moving, that the filter pairs.
bool triggerPairMayTouch(b2Fixture* own, b2Fixture* other) {
    if (other == own || other->GetBody() == own->GetBody()) return false;
    if (own->GetUserData().pointer == 0 || other->GetUserData().pointer == 0) return false;
    if (other->GetBody()->GetUserData().pointer == 0 || !other->GetBody()->IsEnabled()) return false;
    // Box2D makes no contact between two bodies when neither is dynamic: a kinematic platform
    // crossing a static trigger is refused here, a dynamic crate goes on to the filter.
    if (own->GetBody()->GetType() != b2_dynamicBody && other->GetBody()->GetType() != b2_dynamicBody) return false;
    Box2dListener* filter = Box2dManager::listener();
    return !filter || filter->ShouldCollide(own, other);
}

} // namespace

// Asks the world directly and neither reads nor changes the contact records, so the answer does
// not wait for an update and no event is sent. The filters and the centre rule are applied as for
// contacts.
std::vector<Node*> Trigger::overlappingNodes() const {
    std::vector<Node*> nodes;
    if (!Box2dManager::world()) return nodes;
    for (Box2dFixture* own : fixtures()) {
        PoolHandle fixtureFilter;
        if (useFixtureFilter)
            if (NodeFilter* filter = own->nodeFilter()) fixtureFilter = filter->handle();
        for (b2Fixture* shape : own->fixtures()) {
            if (!shape) continue;
            // A chain shape has one child per edge, each with its own bounds, so all children have
            // to be tried.
            const i32 children = shape->GetShape()->GetChildCount();
            for (i32 child = 0; child < children; ++child) {
                TriggerOverlapQuery query;
                Box2dManager::world()->QueryAABB(&query, shape->GetAABB(child));
                for (b2Fixture* other : query.found) {
                    // As for contacts, sensors never enter.
                    if (other->IsSensor() || !triggerPairMayTouch(shape, other)) continue;
                    bool touching = false;
                    // The query compares boxes only. A circle near the corner of a square can
                    // share its box without touching it, so the shapes themselves are tested.
                    for (i32 otherChild = 0; !touching && otherChild < other->GetShape()->GetChildCount(); ++otherChild)
                        touching = b2TestOverlap(shape->GetShape(), child, other->GetShape(), otherChild,
                                                 shape->GetBody()->GetTransform(), other->GetBody()->GetTransform());
                    if (!touching) continue;
                    // The pointer is not null here, because triggerPairMayTouch has refused
                    // fixtures without user data.
                    auto* owner = reinterpret_cast<Box2dFixture*>(other->GetUserData().pointer);
                    Node* node = owner->getNode();
                    // One node can be found through several fixtures or chain children; it is
                    // listed once.
                    if (!node || std::find(nodes.begin(), nodes.end(), node) != nodes.end()) continue;
                    if (!passes(node, fixtureFilter)) continue;
                    if (reactOnCenter && !containsCenterOf(node)) continue;
                    nodes.push_back(node);
                }
            }
        }
    }
    return nodes;
}

NodeFilter* Trigger::nodeFilter() const { return Actions::liveComponent<NodeFilter>(m_nodeFilter); }

// Both filters have to accept the node when both exist, the trigger's own being asked first. With
// neither, each node passes.
bool Trigger::passes(Node* node, PoolHandle fixtureFilter) const {
    if (NodeFilter* own = nodeFilter())
        if (!own->accepts(node)) return false;
    if (NodeFilter* filter = Actions::liveComponent<NodeFilter>(fixtureFilter)) return filter->accepts(node);
    return true;
}

// Tells whether the verdict on a node can change during its contact, which is what makes following
// it worthwhile.
bool Trigger::filterInForce(PoolHandle fixtureFilter) const {
    return !m_nodeFilter.isNull() || (useFixtureFilter && !fixtureFilter.isNull());
}

// ---- Contacts -------------------------------------------------------------------------

void Trigger::onBeginContact(const ContactInfo& info) {
    Box2dFixture* other = info.otherFixture;
    // Other sensors are ignored, so two triggers that overlap do not enter each other.
    if (!other || other->sensor() || !ownsFixture(info.ownFixture)) return;
    Node* node = other->getNode();
    if (!node) return;
    const PoolHandle handle = node->handle();
    auto found = m_contacts.find(handle);
    if (found != m_contacts.end()) {
        // Contacts are counted per node, not per fixture: a body whose two fixtures both reach the
        // trigger has a count of 2 and entered once, with the first.
        ++found->second.touchCount;
        return;
    }
    TriggerContact record;
    // The filter of the fixture touched first is kept in the record and used for as long as the
    // node's contact lasts.
    if (useFixtureFilter)
        if (NodeFilter* filter = info.ownFixture->nodeFilter()) record.fixtureFilter = filter->handle();
    record.accepted = passes(node, record.fixtureFilter);
    record.touchCount = 1;
    if (record.accepted && !reactOnCenter) {
        // A leave still waiting means the node went out and came back since the last update.
        // Dropping that leave cancels the two out: no event is sent and the node stays in
        // m_nodesInside.
        if (!m_pendingLeave.erase(handle)) m_pendingEnter.insert(handle);
    }
    // Has to precede the emplace, which copies the record: follow sets its followed flag, and
    // unfollow does nothing without it.
    if (filterInForce(record.fixtureFilter)) follow(node, record);
    m_contacts.emplace(handle, record);
}

void Trigger::onEndContact(const ContactInfo& info) {
    Box2dFixture* other = info.otherFixture;
    if (!other || other->sensor() || !ownsFixture(info.ownFixture)) return;
    Node* node = other->getNode();
    if (!node) return;
    const PoolHandle handle = node->handle();
    auto found = m_contacts.find(handle);
    // An end without a counted begin, such as for a touch that began before the handlers were
    // connected, changes nothing.
    if (found == m_contacts.end() || found->second.touchCount == 0) return;
    TriggerContact& record = found->second;
    // Queued at the last touch only. With a count of 2, the first end just lowers it to 1. In
    // centre mode a node whose centre never came inside has no entry to take back.
    if (record.accepted && (record.centerInside || !reactOnCenter) && record.touchCount == 1) {
        // A node that came and went between two updates still has its enter waiting; removing it
        // means neither event is sent.
        if (!m_pendingEnter.erase(handle)) m_pendingLeave.insert(handle);
    }
    if (--record.touchCount == 0) {
        unfollow(handle, record);
        m_contacts.erase(found);
    }
}

void Trigger::follow(Node* node, TriggerContact& record) {
    EventManager& events = EventManager::instance();
    Event* tags = events.getNodeEvent(node, "tagsChanged");
    Event* rules = events.getNodeEvent(node, "filterRulesChanged");
    // One connection per event is enough, since the handler finds the affected record through the
    // payload; a second would do the work twice.
    if (tags && !tags->isConnected(this)) {
        tags->connect(this, [](void* self, void* payload) {
            auto* trigger = static_cast<Trigger*>(self);
            auto* changed = static_cast<Node*>(payload);
            if (!changed) return;
            auto found = trigger->m_contacts.find(changed->handle());
            if (found != trigger->m_contacts.end()) trigger->reevaluate(found->first, found->second);
        });
        events.addListener(this, tags);
    }
    if (rules && !rules->isConnected(this)) {
        // The handler takes no node from the payload, so the verdict on all touching nodes is
        // worked out again.
        rules->connect(this, [](void* self, void*) { static_cast<Trigger*>(self)->reevaluateAll(); });
        events.addListener(this, rules);
    }
    record.followed = true;
}

void Trigger::unfollow(PoolHandle node, TriggerContact& record) {
    if (!record.followed) return;
    record.followed = false;
    // The node may be gone: its event keys come from its handle alone.
    Node* live = Node::get(node);
    if (!live) return;
    EventManager& events = EventManager::instance();
    for (const char* name : {"tagsChanged", "filterRulesChanged"}) {
        Event* event = events.findEvent(EventManager::eventKey(live, name));
        if (!event) continue;
        event->disconnect(this);
        events.forgetListener(this, event);
    }
}

// Compares the new verdict with the stored one and queues an event only when it has changed, so
// repeated notices with the same result are harmless. A dead node is left to dropDeadContacts.
void Trigger::reevaluate(PoolHandle handle, TriggerContact& record) {
    Node* node = Node::get(handle);
    if (!node) return;
    const bool accepted = passes(node, record.fixtureFilter);
    if (record.accepted && !accepted) {
        record.accepted = false;
        m_pendingLeave.insert(handle);
    } else if (!record.accepted && accepted) {
        record.accepted = true;
        m_pendingEnter.insert(handle);
    }
}

void Trigger::reevaluateAll() {
    // reevaluate changes records and the pending sets but adds or removes no contact, which keeps
    // this loop over the map valid.
    for (auto& [handle, record] : m_contacts) reevaluate(handle, record);
}

void Trigger::dropDeadContacts() {
    for (auto it = m_contacts.begin(); it != m_contacts.end();) {
        if (Node::get(it->first)) {
            ++it;
            continue;
        }
        // Gone without an end of contact: what was announced leaves, what
        // was not yet announced is forgotten.
        m_pendingEnter.erase(it->first);
        if (m_nodesInside.count(it->first)) m_pendingLeave.insert(it->first);
        it->second.followed = false;  // its events went with it
        // erase returns the next entry; the old iterator may not be advanced after it.
        it = m_contacts.erase(it);
    }
}

// ---- Update ---------------------------------------------------------------------------

void Trigger::update(u32 /*phase*/) {
    dropDeadContacts();

    // The staying nodes are gathered in a list whose room is kept from one
    // update to the next, so a body resting in a trigger costs no
    // allocation a step. It is taken out of its keeping for the update (a
    // listener that runs another trigger's update gets one of its own) and
    // put back, emptied, on every way out.
    // The leaves and entries of this update are taken out the same way.
    static std::vector<PoolHandle> s_keptStays, s_keptLeaves, s_keptEnters;
    struct KeptList {
        std::vector<PoolHandle>& keeping;
        std::vector<PoolHandle> list;
        // The swap leaves the static list empty, so an update nested inside this one starts with
        // its own list instead of writing into this one.
        explicit KeptList(std::vector<PoolHandle>& from) : keeping(from) { list.swap(keeping); }
        ~KeptList() {
            list.clear();
            // The larger buffer is kept: if a nested update gave back room for 8 handles and this
            // list has room for 64, the 64 go back.
            if (list.capacity() > keeping.capacity()) list.swap(keeping);
        }
    } kept(s_keptStays);
    std::vector<PoolHandle>& stays = kept.list;
    for (auto& [handle, record] : m_contacts) {
        if (!record.accepted) continue;
        bool stay = true;
        if (reactOnCenter) {
            const bool inside = containsCenterOf(Node::get(handle));
            // In centre mode a stay needs the centre inside both now and at the previous update.
            // The update that first finds it inside queues an enter instead.
            stay = inside && record.centerInside;
            if (inside && !record.centerInside) {
                record.centerInside = true;
                m_pendingEnter.insert(handle);
            } else if (!inside && record.centerInside) {
                record.centerInside = false;
                m_pendingLeave.insert(handle);
            }
        }
        if (stay && sendStayEvent) stays.push_back(handle);
    }
    // A node gets no stay in the update that announces its entry. This has to run before
    // m_pendingEnter is swapped out below, because afterwards the set no longer holds the new
    // entries.
    if (sendStayEvent)
        stays.erase(std::remove_if(stays.begin(), stays.end(),
                                   [this](PoolHandle handle) { return m_pendingEnter.count(handle) != 0; }),
                    stays.end());

    // Listeners may end the trigger or change its sets: work on copies and
    // stop once the trigger is released.
    // The pending sets trade their handles for the kept lists' room.
    KeptList keptLeaves(s_keptLeaves), keptEnters(s_keptEnters);
    // After the swaps the pending sets are empty, so whatever a listener queues during the sends
    // waits for the next update.
    m_pendingLeave.swap(keptLeaves.list);
    m_pendingEnter.swap(keptEnters.list);
    const std::vector<PoolHandle>& leaves = keptLeaves.list;
    const std::vector<PoolHandle>& enters = keptEnters.list;
    const PoolHandle self = m_handle;
    // Comparing the handle as well catches a trigger that a listener released and that is already
    // in use again under another handle, where the state alone would look alive.
    auto released = [this, self] { return m_state == 0 || m_handle != self; };

    EventManager& events = EventManager::instance();
    // Leaves go before enters: in centre mode a node that lost contact and came back between two
    // updates is in both lists, and this order ends with it inside.
    for (PoolHandle handle : leaves) {
        m_nodesInside.erase(handle);
        // The set is changed before the send, so a listener reading numNodesInside sees the count
        // without this node. For a node that has died, send is given null. The record is looked up
        // for each handle, so no event pointer is held across a send.
        if (Event* event = events.findEvent(m_leaveKey)) event->send(Node::get(handle));
        if (released()) return;
    }
    for (PoolHandle handle : enters) {
        Node* node = Node::get(handle);
        // An earlier listener may have destroyed this node; its handle must not get into
        // m_nodesInside then, as no leave would be queued for it from here.
        if (node) m_nodesInside.insert(handle);
        if (Event* event = events.findEvent(m_enterKey)) event->send(node);
        if (released()) return;
    }
    if (!sendStayEvent) return;
    for (PoolHandle handle : stays) {
        Node* node = Node::get(handle);
        // Unlike enters and leaves, a stay for a node that died during the sends above is skipped.
        if (!node) continue;
        if (Event* event = events.findEvent(m_stayKey)) event->send(node);
        if (released()) return;
    }
}

} // namespace TUL
