/*
 * Grows a node step by step and turns what its body touches into pushes and delayed damage. Stage
 * 2 of the init binds body, fixture and marker by handle and joins the node's pre-solve event,
 * which feeds onContact. onContact pushes at once but leaves the damage to a task, listed in
 * m_pendingHits so that it can be cancelled; sendPendingDamage then reaches the victim by handle.
 * update works apart from the contacts: it changes the scale, rebuilds the fixtures and tests for
 * the end.
 */
#include "Kestrane/environment/Shockwave.h"

#include <algorithm>
#include <cmath>
#include <box2d/box2d.h>
#include "Kestrane/GameState.h"
#include "Kestrane/gameplay/Health.h"
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dFixture.h"
#include "components/box2d/Box2dManager.h"
#include "components/box2d/ContactInfo.h"
#include "components/logic/NodeFilter.h"
#include "components/motion/MotionSupport.h"
#include "componentsystem/ComponentManager.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/NodeUtils.h"
#include "core/Rect2f.h"
#include "core/Tulvar.h"
#include "core/actions/ActionTargets.h"
#include "core/properties/PropertyRegistrar.h"
#include "core/tasks/Task.h"
#include "core/tasks/TaskManager.h"

namespace TulvarGames {

using namespace TUL;

TUL_REGISTER_COMPONENT(Shockwave, UpdatePhase::FixedMotion)

namespace {

using PendingBlast = Task2<void, Shockwave, PoolHandle, f32>;

f32 shockwaveDistance(V2f a, V2f b) {
    const f32 dx = a.x - b.x;
    const f32 dy = a.y - b.y;
    return std::sqrt(dx * dx + dy * dy);
}

} // namespace

void Shockwave::registerProperties() {
    const PropertyRegistrar<Def> defs{"Shockwave::Def"};
    defs.field<f32>(ValueType::F32, "expansionVelocity", "", &Def::expansionVelocity, 10.0f);
    defs.field<f32>(ValueType::F32, "fallOffFactor", "", &Def::fallOffFactor, 10.0f);
    defs.field<f32>(ValueType::F32, "force", "", &Def::force, 10.0f);
    defs.field<f32>(ValueType::F32, "damage", "", &Def::damage, 1000.0f);
    defs.field<FixedSymbolArray>(ValueType::FixedSymbolList, "damageTags", "", &Def::damageTags, FixedSymbolArray());

    using C = Shockwave;
    const PropertyRegistrar<C> live{"Shockwave"};
    live.field<f32>(ValueType::F32, "expansionVelocity", "", &C::expansionVelocity, 10.0f);
    live.field<f32>(ValueType::F32, "fallOffFactor", "", &C::fallOffFactor, 10.0f);
    live.field<f32>(ValueType::F32, "force", "", &C::force, 10.0f);
    live.field<f32>(ValueType::F32, "damage", "", &C::damage, 1000.0f);
    // Goes through the setter rather than the field, so a live change also recomputes the mask
    // that onContact tests.
    live.rw<FixedSymbolArray, &C::damageTags, &C::setDamageTags>(ValueType::FixedSymbolList, "damageTags", "",
                                                                 FixedSymbolArray());
}

void Shockwave::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0) {
        m_endMarker = PoolHandle();
        m_fixture = PoolHandle();
        m_body = PoolHandle();
        m_pendingHits.clear();
    } else if (stage == 2 && m_node) {
        Box2dBody* own = m_node->getComponent<Box2dBody>();
        m_body = own ? own->handle() : PoolHandle();
        if (own) own->setUsePreSolveEvent(true);
        Box2dFixture* shape = m_node->getComponent<Box2dFixture>();
        m_fixture = shape ? shape->handle() : PoolHandle();
        EventManager& events = EventManager::instance();
        Event* record = events.getNodeEvent(m_node, "onPreSolveCollision");
        // Running stage 2 again must not connect a second time, or each contact would push and
        // damage twice.
        if (record && !record->isConnected(this)) {
            record->connect(this, [](void* self, void* payload) {
                if (payload) static_cast<Shockwave*>(self)->onContact(*static_cast<const ContactInfo*>(payload));
            });
            events.addListener(this, record);
        }
        m_endMarker = PoolHandle();
        if (!m_node->children().empty()) {
            Node* marker = m_node->children().front();
            m_endMarker = marker->handle();
            // Off its parent's transform the marker no longer follows the wave, so it is put at
            // the wave's position once, here. If the wave moves later the marker stays behind,
            // which does not matter to update: it compares sizes, not places.
            const V2f at = m_node->position();
            marker->setUseParentTransform(false);
            marker->invalidateTransform();
            marker->markTransformChanged(true, true);
            marker->setPosition(at);
            marker->invalidateTransform();
            marker->markTransformChanged(true, true);
        }
    }
}

// The queued tasks hold a plain pointer to this component, so they have to be cancelled before it
// is released.
void Shockwave::cancelPending() {
    TaskManager& tasks = TaskManager::instance();
    for (PoolHandle hit : m_pendingHits) tasks.cancel(hit, true);
    m_pendingHits.clear();
}

void Shockwave::release() {
    cancelPending();
    m_endMarker = PoolHandle();
    m_fixture = PoolHandle();
    m_body = PoolHandle();
    Component::release();
}

void Shockwave::readDef(const Component::Def* base, bool reinit) {
    if (!base) return;
    Component::readDef(base, false);
    const auto* def = static_cast<const Def*>(base);
    expansionVelocity = def->expansionVelocity;
    fallOffFactor = def->fallOffFactor;
    force = def->force;
    damage = def->damage;
    setDamageTags(def->damageTags);
    // Stage 1 has no branch in onInitStage above: a re-read changes the numbers and tags but keeps
    // the handles, the event connection and the marker.
    if (reinit) onInitStage(nullptr, 1);
}

void Shockwave::writeDef(Component::Def* base) const {
    if (!base) return;
    Component::writeDef(base);
    auto* def = static_cast<Def*>(base);
    def->expansionVelocity = expansionVelocity;
    def->fallOffFactor = fallOffFactor;
    def->force = force;
    def->damage = damage;
    def->damageTags = m_damageTags;
}

Component::Def* Shockwave::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* Shockwave::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

// List and mask must change together: writeDef saves the list, onContact tests the mask.
void Shockwave::setDamageTags(const std::vector<FixedSymbol>& tags) {
    m_damageTags = tags;
    m_damageTagMask = NodeUtils::tagMask(tags);
}

Node* Shockwave::endMarker() const { return Node::get(m_endMarker); }
Box2dBody* Shockwave::body() const { return Box2dBody::fromHandle(m_body); }
Box2dFixture* Shockwave::fixture() const { return Actions::liveComponent<Box2dFixture>(m_fixture); }

// ---- Growth ------------------------------------------------------------------------

void Shockwave::update(u32) {
    Box2dFixture* shape = fixture();
    if (!shape || !m_node) return;
    // The growth is added to the scale, not multiplied. With expansionVelocity 20 and a time scale
    // of 1 each step adds 20 / 180 = 0.11 to both axes, so 180 steps add 20.
    const f32 a = expansionVelocity * static_cast<f32>(MotionClock::engine().effectiveTimeScale() / 180.0);
    const V2f scale = m_node->scale();
    m_node->setScale(V2f(scale.x + a, scale.y + a));
    m_node->invalidateTransform();
    m_node->markTransformChanged(true, true);
    // Box2D shapes keep the size they were made with, so the fixtures are rebuilt after the new
    // scale is set, not before.
    shape->createFixtures(true);

    const Rect2f bounds = m_node->getWorldBounds();
    Rect2f limit;
    if (Node* marker = endMarker()) limit = marker->getWorldBounds();
    // One axis is enough, and equal size does not end the wave: against a marker of 8 by 8, a wave
    // of 8 by 8 goes on and one of 8.1 by 8 stops.
    if (bounds.width() > limit.width() || bounds.height() > limit.height()) m_node->setActive(false);
}

// ---- Contacts ----------------------------------------------------------------------

void Shockwave::onContact(const ContactInfo& contact) {
    Box2dBody* other = contact.otherBody;
    Node* otherNode = other ? other->getNode() : nullptr;
    if (!contact.contact || !other || !otherNode || !m_node) return;
    if (Box2dFixture* shape = fixture())
        if (NodeFilter* filter = shape->nodeFilter(); filter && !filter->accepts(otherNode)) return;
    // Comes after the filter, so a rejected node keeps its collision. Box2D enables a contact
    // again for the next step, so this is repeated at each pre-solve, and the push below with it.
    contact.contact->SetEnabled(false);

    const V2f c = m_node->position();
    const V2f p = Box2dManager::contactPoint(contact, 0);
    const V2f b = other->position();
    // C is centre to contact point, H is body to contact point, M is centre to body.
    const f32 C = shockwaveDistance(c, p);
    const f32 H = shockwaveDistance(b, p);
    const f32 M = shockwaveDistance(b, c);
    // M divides both the direction and the damage below, so a body at the centre gets neither push
    // nor hit.
    if (M < centreEpsilon) return;
    // The force falls off only when the contact point lies farther out than the body's position.
    // With force 40 and fallOffFactor 10, C = 2.5, M = 2 and H = 0.5 give 40 / (0.5 * 10) = 8;
    // with C = 1.5 the full 40 applies.
    const f32 magnitude = C > M ? force / (H * fallOffFactor) : force;
    const V2f push((b.x - c.x) / M * magnitude, (b.y - c.y) / M * magnitude);
    other->applyForceAtLocalPosition(push, Box2dManager::localContactPoint(contact, other), false);

    if (otherNode->hasAnyTag(m_damageTagMask) && otherNode->hasAnyTag(Health::aliveTag)) {
        // The amount is fixed now, from the distance at contact: damage 1000 gives 250 at distance
        // 4 and 2000 at 0.5. Pre-solve runs inside the physics step, where Box2D forbids creating
        // or destroying bodies, so what the damage sets off waits for the task.
        auto* task = new PendingBlast(this, &Shockwave::sendPendingDamage, otherNode->handle(), damage / M);
        if (task->handle().isNull()) return;
        TaskManager& tasks = TaskManager::instance();
        // Hits whose task is no longer valid are dropped before the new one is listed, which keeps
        // the list from growing as long as the wave touches something.
        m_pendingHits.erase(std::remove_if(m_pendingHits.begin(), m_pendingHits.end(),
                                           [&tasks](PoolHandle hit) { return !tasks.isValid(hit); }),
                            m_pendingHits.end());
        m_pendingHits.push_back(task->handle());
        tasks.schedule(task->handle(), true, false, 0.0f);
    }
}

void Shockwave::sendPendingDamage(PoolHandle node, f32 amount) {
    if (Node* victim = Node::get(node)) sendDamage(victim, amount);
}

void Shockwave::sendDamage(Node* node, f32 amount) {
    if (!node) return;
    // The record lives on the stack and is sent by address, so a listener has to copy what it
    // wants to keep.
    Damage record;
    record.amount = amount;
    record.type = Damage::Ballistic;
    record.angularImpulse = 1.0f;
    record.recoverDuration = 1.0f;
    EventManager::instance().send(node, "damage", &record);
}

} // namespace TulvarGames
