/*
 * Lets colliding bodies through after a limited number of solid contacts, using one record per
 * body. Begin contact opens the record with the body's velocity, pre-solve counts and decides
 * whether the contact stays enabled, post-solve can give the velocity back, and the last end
 * contact closes the record. The final count then waits in m_recentlyEnded until update clears it
 * after the step, so a contact that breaks and returns within a step continues its old count. Init
 * stage 3 wires the events, possibly to an ancestor's component, whose records and filters are
 * then the ones used.
 */
#include "components/box2d/SoftCollision.h"

#include <algorithm>
#include <box2d/box2d.h>
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dFixture.h"
#include "components/box2d/Box2dManager.h"
#include "components/box2d/ContactInfo.h"
#include "components/logic/NodeFilter.h"
#include "componentsystem/ComponentManager.h"
#include "core/EventJoin.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/actions/ActionTargets.h"
#include "core/properties/PropertyRegistrar.h"

namespace TUL {

TUL_REGISTER_COMPONENT(SoftCollision, UpdatePhase::FixedPostPhysics)

namespace {

Node* softCollisionNodeOf(const Box2dBody* body) { return body ? body->getNode() : nullptr; }

using SoftCollisionHandler = void (*)(void* listener, void* payload);

// Turns a member function into the plain function pointer that the events take. Both casts are
// unchecked: the listener must be joined as a SoftCollision and the payload must be a ContactInfo.
template <void (SoftCollision::*Method)(const ContactInfo&)> void forward(void* self, void* payload) {
    (static_cast<SoftCollision*>(self)->*Method)(*static_cast<const ContactInfo*>(payload));
}

} // namespace

void SoftCollision::registerProperties() {
    const PropertyRegistrar<Def> defs{"SoftCollision::Def"};
    defs.field<bool>(ValueType::Bool, "applyToStaticColliders", "", &Def::applyToStaticColliders, false);
    defs.field<u32>(ValueType::U32, "numHardCollisions", "", &Def::numHardCollisions, 1u);
    defs.field<Symbol>(ValueType::SymbolName, "blockFilterName", "", &Def::blockFilterName, Symbol());
    defs.field<Symbol>(ValueType::SymbolName, "passFilterName", "", &Def::passFilterName, Symbol());
    defs.field<f32>(ValueType::F32, "semipermeableThreshold", "step=0.05 min=0 max=1", &Def::semipermeableThreshold,
                    0.6f);
    defs.field<bool>(ValueType::Bool, "isSemiPermeable", "", &Def::isSemiPermeable, true);
    defs.field<u8>(ValueType::U8, "forwardCount", "step=1 min=0 max=255", &Def::forwardCount, u8(0));

    using C = SoftCollision;
    const PropertyRegistrar<C> live{"SoftCollision"};
    live.field<bool>(ValueType::Bool, "applyToStaticColliders", "", &C::applyToStaticColliders, false);
    // This one goes through its setter, unlike the plain fields, because the node's tag has to
    // follow the value.
    live.rw<u32, &C::numHardCollisions, &C::setNumHardCollisions>(ValueType::U32, "numHardCollisions", "", 1u);
    live.field<Symbol>(ValueType::SymbolName, "blockFilterName", "", &C::blockFilterName, Symbol());
    live.field<Symbol>(ValueType::SymbolName, "passFilterName", "", &C::passFilterName, Symbol());
    live.field<f32>(ValueType::F32, "semipermeableThreshold", "step=0.05 min=0 max=1", &C::semipermeableThreshold,
                    0.6f);
    live.field<bool>(ValueType::Bool, "isSemiPermeable", "", &C::isSemiPermeable, true);
    live.field<u8>(ValueType::U8, "forwardCount", "step=1 min=0 max=255", &C::forwardCount, u8(0));
}

// ---- Lifecycle -------------------------------------------------------------------

void SoftCollision::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0) {
        // A component from the pool starts without the encounters of the
        // one it was before.
        m_records.clear();
        m_recentlyEnded.clear();
        m_passFilter = PoolHandle();
        m_blockFilter = PoolHandle();
    } else if (stage == 1) {
        // The re-init in readDef runs this stage alone, so it renews the tags but neither the
        // wiring nor the filters of stage 3.
        applyTags();
    } else if (stage == 3) {
        wireContacts();
        // Cleared before the early return below, so that no filter from an earlier binding stays
        // in use.
        m_blockFilter = m_passFilter = PoolHandle();
        const u32 filterType = NodeFilter::s_componentType.id;
        if (!m_node || filterType == ComponentType::noId) return;
        // By name only: an empty name binds no filter.
        auto find = [&](Symbol name) {
            Component* found =
                name.empty() ? nullptr : m_node->findComponent(static_cast<u16>(filterType), true, name, false, false);
            return found ? found->handle() : PoolHandle();
        };
        m_blockFilter = find(blockFilterName);
        m_passFilter = find(passFilterName);
    }
}

void SoftCollision::release() {
    // Records name bodies by handle; none of them matters to the next user
    // of this pool slot.
    m_records.clear();
    m_recentlyEnded.clear();
    m_passFilter = PoolHandle();
    m_blockFilter = PoolHandle();
    Component::release();
}

void SoftCollision::applyTags() {
    if (!m_node) return;
    m_node->addTags(softCollisionTag, false);
    if (isSemiPermeable) m_node->addTags(semipermeableTag, false);
}

void SoftCollision::wireContacts() {
    if (!m_node) return;
    // The component that handles this node's contacts.
    Node* at = m_node;
    // The climb stops at the root: with forwardCount 2 and only one ancestor, that ancestor is
    // taken. If the node reached has no SoftCollision, this component handles the contacts itself.
    for (u32 step = 0; step < forwardCount && at->parent(); ++step) at = at->parent();
    SoftCollision* handler = at->getComponent<SoftCollision>();
    if (!handler) handler = this;

    Box2dBody* body = m_node->getComponent<Box2dBody>();
    if (!body) return;
    EventManager& events = EventManager::instance();
    std::vector<Component*> fixtures;
    m_node->getComponents(fixtures, static_cast<u16>(Box2dFixture::s_componentType.id), false, false, true);
    // Begin and end events belong to single fixtures, while the solve events below belong to the
    // node. A body touching two fixtures therefore begins twice, which Record::contacts keeps
    // count of.
    for (Component* component : fixtures) {
        auto* fixture = static_cast<Box2dFixture*>(component);
        fixture->setUseBeginContactEvent(true);
        fixture->setUseEndContactEvent(true);
        joinOnce(handler, events.getEvent(fixture->beginContactEventKey()), &forward<&SoftCollision::onBeginContact>);
        joinOnce(handler, events.getEvent(fixture->endContactEventKey()), &forward<&SoftCollision::onEndContact>);
    }
    body->setUsePreSolveEvent(true);
    joinOnce(handler, events.getNodeEvent(m_node, "onPreSolveCollision"), &forward<&SoftCollision::onPreSolve>);
    // Only a single hard step gives the velocity back, so post-solve events are requested for that
    // case alone. The count is read when the wiring is done; changing it later does not add or
    // remove this connection.
    if (m_numHardCollisions == 1) {
        body->setUsePostSolveEvent(true);
        joinOnce(handler, events.getNodeEvent(m_node, "onPostSolveCollision"), &forward<&SoftCollision::onPostSolve>);
    }
}

void SoftCollision::readDef(const Component::Def* base, bool reinit) {
    if (!base) return;
    Component::readDef(base, false);
    const auto* def = static_cast<const Def*>(base);
    applyToStaticColliders = def->applyToStaticColliders;
    setNumHardCollisions(def->numHardCollisions);
    blockFilterName = def->blockFilterName;
    passFilterName = def->passFilterName;
    semipermeableThreshold = def->semipermeableThreshold;
    isSemiPermeable = def->isSemiPermeable;
    forwardCount = def->forwardCount;
    if (reinit) onInitStage(nullptr, 1);
}

void SoftCollision::writeDef(Component::Def* base) const {
    if (!base) return;
    Component::writeDef(base);
    auto* def = static_cast<Def*>(base);
    def->applyToStaticColliders = applyToStaticColliders;
    def->numHardCollisions = m_numHardCollisions;
    def->blockFilterName = blockFilterName;
    def->passFilterName = passFilterName;
    def->semipermeableThreshold = semipermeableThreshold;
    def->isSemiPermeable = isSemiPermeable;
    def->forwardCount = forwardCount;
}

Component::Def* SoftCollision::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* SoftCollision::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

void SoftCollision::setNumHardCollisions(u32 count) {
    m_numHardCollisions = count;
    if (!m_node) return;
    if (count == 1)
        m_node->addTags(singleSoftCollisionTag, false);
    else
        m_node->removeTags(singleSoftCollisionTag, false);
}

void SoftCollision::update(u32 phase) {
    if (phase != UpdatePhase::FixedPostPhysics) return;
    // Counts are carried over only within one step; a body that comes back later starts a new
    // encounter at zero.
    m_recentlyEnded.clear();
    // A body destroyed mid-encounter may never report its end.
    for (auto it = m_records.begin(); it != m_records.end();) {
        if (Actions::liveComponent<Component>(PoolHandle(it->first)))
            ++it;
        else
            it = m_records.erase(it);
    }
}

// ---- Records -------------------------------------------------------------------------

NodeFilter* SoftCollision::passFilter() const { return Actions::liveComponent<NodeFilter>(m_passFilter); }
NodeFilter* SoftCollision::blockFilter() const { return Actions::liveComponent<NodeFilter>(m_blockFilter); }

SoftCollision::Record* SoftCollision::findRecord(const Box2dBody* body) {
    // onEndContact and onPostSolve pass their body on unchecked and rely on null giving no record.
    if (!body) return nullptr;
    const auto it = m_records.find(body->handle().value());
    return it == m_records.end() ? nullptr : &it->second;
}

const SoftCollision::Record* SoftCollision::record(const Box2dBody* body) const {
    return const_cast<SoftCollision*>(this)->findRecord(body);
}

// ---- Contact handlers -----------------------------------------------------------------

void SoftCollision::onBeginContact(const ContactInfo& info) {
    Box2dBody* other = info.otherBody;
    if (!other) return;
    Node* otherNode = softCollisionNodeOf(other);
    // A body admitted by either filter gets no record and sends no event. The pass filter is asked
    // first here and in onPreSolve, so a body that both admit passes through.
    if (NodeFilter* pass = passFilter(); pass && pass->accepts(otherNode)) return;
    if (NodeFilter* block = blockFilter(); block && block->accepts(otherNode)) return;
    // A further fixture pair of the same encounter only raises the number of contacts; count and
    // velocity stay those of the first touch.
    if (Record* existing = findRecord(other)) {
        ++existing->contacts;
        return;
    }
    Record fresh;
    fresh.contacts = 1;
    const PoolHandle key = other->handle();
    // With one hard step, a body whose record ended at count 1 earlier in this step starts again
    // at 1, not 0. The next pre-solve then lets it pass instead of blocking it a second time.
    const auto ended = std::find_if(m_recentlyEnded.begin(), m_recentlyEnded.end(),
                                    [key](const std::pair<PoolHandle, u32>& entry) { return entry.first == key; });
    fresh.count = ended == m_recentlyEnded.end() ? 0 : ended->second;
    // Taken before the solver acts on this contact, so it is the undisturbed velocity that
    // onPostSolve can restore.
    fresh.velocity = other->velocity();
    // Stored before the event goes out, so a listener called during the send already finds the
    // record.
    m_records[key.value()] = fresh;
    EventManager::instance().send(m_node, "beginContact", otherNode);
}

void SoftCollision::onEndContact(const ContactInfo& info) {
    Box2dBody* other = info.otherBody;
    Record* existing = findRecord(other);
    if (!existing) return;
    if (existing->contacts != 1) {
        --existing->contacts;
        return;
    }
    // The count has to be saved before the erase, which leaves `existing` dangling.
    m_recentlyEnded.emplace_back(other->handle(), existing->count);
    m_records.erase(other->handle().value());
    EventManager::instance().send(m_node, "endContact", softCollisionNodeOf(other));
}

void SoftCollision::onPreSolve(const ContactInfo& info) {
    Box2dBody* other = info.otherBody;
    if (!info.contact || !other) return;
    const b2Body* otherB2 = info.otherB2Fixture ? info.otherB2Fixture->GetBody() : nullptr;
    // Unless static colliders are included, a contact with a static body stays solid and is not
    // counted, and the filters are not asked.
    if (!applyToStaticColliders && otherB2 && otherB2->GetType() == b2_staticBody) return;
    Node* otherNode = softCollisionNodeOf(other);
    if (NodeFilter* pass = passFilter(); pass && pass->accepts(otherNode)) {
        // Box2D enables a contact again in every step, so a contact that should stay open has to
        // be disabled in each pre-solve.
        info.contact->SetEnabled(false);
        return;
    }
    if (NodeFilter* block = blockFilter(); block && block->accepts(otherNode)) return;
    const Node* otherFixtureNode = info.otherFixture ? info.otherFixture->getNode() : nullptr;
    if (isSemiPermeable && otherFixtureNode && otherFixtureNode->hasAnyTag(useSemipermeabilityTag)) {
        f32 t = other->semipermeabilityAngle;
        // A body's own value wins if it lies within 0 to 1; anything outside means the collider's
        // threshold. With 0.6, a normal of (0, 1) blocks, while (1, 0) from the side or a slope
        // with y 0.5 lets the body pass. This branch returns before the counting below, so such
        // contacts never use up hard steps.
        if (t < 0.0f || t > 1.0f) t = semipermeableThreshold;
        const b2Vec2 n = Box2dManager::contactNormal(info);
        if (n.y < t) info.contact->SetEnabled(false);
        return;
    }
    Record* existing = findRecord(other);
    // This happens, for example, when the block filter admitted the body at its first touch, so
    // that no record was made, but no longer admits it now. Without a count the contact is let
    // through.
    if (!existing) {
        info.contact->SetEnabled(false);
        return;
    }
    // Testing before counting gives the exact number of hard contacts: with 2, the counts 0 and 1
    // block and 2 passes; with 0 nothing blocks. The count rises per contact, so two touching
    // fixture pairs add two in one step.
    if (existing->count >= m_numHardCollisions) info.contact->SetEnabled(false);
    ++existing->count;
}

void SoftCollision::onPostSolve(const ContactInfo& info) {
    Box2dBody* other = info.otherBody;
    Record* existing = findRecord(other);
    // A record implies a body, so `other` needs no test of its own. With one hard step, the first
    // counted pre-solve already brings the count to 1 and lets the restore happen in that same
    // step.
    if (!existing || existing->count < m_numHardCollisions) return;
    // Only x is tested: a body that met the collider moving straight up or
    // down keeps what the hard step gave it.
    if (existing->velocity.x != 0.0f) {
        other->setVelocity(existing->velocity);
        // Zero marks the velocity as used, so later solves of this encounter leave the body's
        // motion alone.
        existing->velocity = V2f(0.0f, 0.0f);
    }
}

} // namespace TUL
