/*
 * Turns a damage record into a knock-back in two steps. The "stun" event sets the damping at once
 * but only stores the impulse; the event for entering the stunned or water-damage state then
 * changes collision filters and gravity and releases that impulse. The exit events undo the
 * physics, while "recover" and "revive" end only the stunned mark. There is no update phase:
 * everything is driven by events joined at stage 2, and body and Health are looked up through
 * handles on each use.
 */
#include "Kestrane/gameplay/Stunnable.h"

#include <cstring>
#include <vector>
#include "Kestrane/GameState.h"
#include "Kestrane/gameplay/Health.h"
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dFixture.h"
#include "componentsystem/ComponentManager.h"
#include "componentsystem/ComponentPool.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/actions/ActionTargets.h"
#include "core/properties/PropertyRegistrar.h"
#include "core/stateMachine/State.h"
#include "platform/Logger.h"

namespace TulvarGames {

using namespace TUL;

TUL_REGISTER_COMPONENT(Stunnable, UpdatePhase::None)

namespace {

// Visits children before their parent and passes on one fixture per node, the one getComponent
// returns; nodes without a fixture are walked through but not touched.
template <class F> void forSubtree(Node* node, F&& apply) {
    // Over a copy: a fixture's filter change may reach listeners that
    // change the tree.
    const std::vector<Node*> children = node->children();
    for (Node* child : children) forSubtree(child, apply);
    if (auto* fixture = node->getComponent<Box2dFixture>()) apply(fixture);
}

} // namespace

void Stunnable::registerProperties() {
    const PropertyRegistrar<Def> defs{"Stunnable::Def"};
    defs.field<f32>(ValueType::F32, "hitImpulse", "", &Def::hitImpulse, 40.0f);
    defs.field<f32>(ValueType::F32, "angularDamping", "", &Def::angularDamping, 3.0f);
    defs.field<f32>(ValueType::F32, "linearDamping", "", &Def::linearDamping, 3.0f);
    defs.field<f32>(ValueType::F32, "angularImpulse", "", &Def::angularImpulse, 15.0f);
    defs.field<SymbolArray>(ValueType::SymbolList, "worldColliders", "", &Def::worldColliders, SymbolArray());
    defs.field<SymbolArray>(ValueType::SymbolList, "worldExcluders", "", &Def::worldExcluders, SymbolArray());
    defs.field<f32>(ValueType::F32, "deathImpulseAmplifier", "step=1 min=0 max=100000", &Def::deathImpulseAmplifier,
                    10.0f);

    const PropertyRegistrar<Stunnable> own{"Stunnable"};
    own.rw<f32, &Stunnable::hitImpulse, &Stunnable::setHitImpulse>(ValueType::F32, "hitImpulse", "", 40.0f);
    own.field<f32>(ValueType::F32, "angularDamping", "", &Stunnable::angularDamping, 3.0f);
    own.field<f32>(ValueType::F32, "linearDamping", "", &Stunnable::linearDamping, 3.0f);
    own.rw<f32, &Stunnable::angularImpulse, &Stunnable::setAngularImpulse>(ValueType::F32, "angularImpulse", "",
                                                                           15.0f);
    own.field<SymbolArray>(ValueType::SymbolList, "worldColliders", "", &Stunnable::worldColliders, SymbolArray());
    own.field<SymbolArray>(ValueType::SymbolList, "worldExcluders", "", &Stunnable::worldExcluders, SymbolArray());
    own.field<f32>(ValueType::F32, "deathImpulseAmplifier", "step=1 min=0 max=100000",
                   &Stunnable::deathImpulseAmplifier, 10.0f);
    own.ro<bool, &Stunnable::stunned>(ValueType::Bool, "stunned");
    own.ro<V2f, &Stunnable::cachedPosition>(ValueType::Vec2f, "cachedPosition");
}

void Stunnable::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0) {
        m_stunned = false;
        m_pending = false;
        m_reportedNoBody = false;
        m_reportedEmptyPayload = false;
        m_pendingImpulse = V2f(0.0f, 0.0f);
        m_pendingAngularImpulse = 0.0f;
        m_cachedPosition = V2f(0.0f, 0.0f);
        m_health = PoolHandle();
        m_body = PoolHandle();
        return;
    }
    // Binding waits for stage 2. A missing body is logged once until stage 0 clears the flag, and
    // the events are joined all the same, so the stunned mark and tag work without physics.
    if (stage != 2 || !m_node) return;
    const Health* health = m_node->getComponent<Health>();
    m_health = health ? health->handle() : PoolHandle();
    const Box2dBody* body = m_node->getComponent<Box2dBody>();
    m_body = body ? body->handle() : PoolHandle();
    if (!body && !m_reportedNoBody) {
        m_reportedNoBody = true;
        TUL_LOG_ERROR("Stunnable on %s: no Box2dBody; a stun only marks the node", m_node->name().c_str());
    }
    subscribe();
}

void Stunnable::subscribe() {
    EventManager& events = EventManager::instance();
    // Skips an event that is missing or already connected, so running stage 2 again does not make
    // a handler run twice for one event. The handlers capture nothing and get the component back
    // through their first argument.
    auto join = [&](Event* event, EventHandler handler) {
        if (!event || event->isConnected(this)) return;
        event->connect(this, handler);
        events.addListener(this, event);
    };
    join(events.getNodeEvent(m_node, "stun"), [](void* self, void* payload) {
        static_cast<Stunnable*>(self)->onStunEvent(payload);
    });
    for (const char* name : {"recover", "revive"})
        join(events.getNodeEvent(m_node, name), [](void* self, void*) { static_cast<Stunnable*>(self)->recover(); });
    for (const char* name : {"enterStunned", "enterWaterDamage"})
        join(events.getNodeEvent(m_node, name),
             [](void* self, void*) { static_cast<Stunnable*>(self)->enterStunPhysics(); });
    for (const char* name : {"exitStunned", "exitWaterDamage", "exitDead"})
        join(events.getNodeEvent(m_node, name), [](void* self, void* payload) {
            static_cast<Stunnable*>(self)->onExitEvent(payload);
        });
    // These two are global events, not events of this node, so a save reaches every Stunnable that
    // has joined them.
    for (const char* name : {"userDataSaved", "transcendingNodeSaved"})
        join(events.getEvent(FixedSymbol(name)),
             [](void* self, void*) { static_cast<Stunnable*>(self)->restoreFiltersOnSave(); });
}

Box2dBody* Stunnable::body() const { return Actions::liveComponent<Box2dBody>(m_body); }

Health* Stunnable::health() const { return Actions::liveComponent<Health>(m_health); }

void Stunnable::onStunEvent(void* payload) {
    if (!payload) {
        if (!m_reportedEmptyPayload) {
            m_reportedEmptyPayload = true;
            TUL_LOG_ERROR("Stunnable on %s: \"stun\" arrived without a damage record and is ignored",
                          m_node ? m_node->name().c_str() : "?");
        }
        return;
    }
    // The payload is cast without a type check: whoever sends "stun" must pass a Damage, and it is
    // read only during this call.
    onStun(*static_cast<const Damage*>(payload));
}

void Stunnable::onExitEvent(void* payload) { exitStunPhysics(static_cast<const State*>(payload)); }

void Stunnable::onStun(const Damage& damage) {
    // With the default hitImpulse of 40, a direction of (0.6, 0.8) gives an impulse of (24, 32). A
    // damping factor of 0.5 turns the default 3 into 1.5; a factor of -1 gives -3, which stun
    // ignores, so the body keeps its damping.
    stun(V2f(m_hitImpulse * damage.direction.x, m_hitImpulse * damage.direction.y),
         m_angularImpulse * damage.angularImpulse, linearDamping * damage.linearDampingFactor,
         angularDamping * damage.angularDampingFactor);
}

void Stunnable::stun(V2f impulse, f32 angularImpulse, f32 linear, f32 angular) {
    if (Box2dBody* b = body()) {
        // Written so that NaN fails the test as well.
        if (linear >= 0.0f) b->setLinearDamping(linear);
        if (angular >= 0.0f) b->setAngularDamping(angular);
    }
    // The impulse is stored rather than applied, because the stun filters and gravity are not set
    // until the state machine enters its state. It is in place before the tag is added, so code
    // that reacts to the tag already finds it pending.
    m_pendingAngularImpulse = angularImpulse;
    m_pendingImpulse = impulse;
    if (m_node) m_cachedPosition = m_node->worldPosition();
    m_pending = true;
    m_stunned = true;
    if (m_node) m_node->addTags(stunnedTag, false);
}

// Clears only the mark and the tag. Damping, gravity and filters come back with the exit event of
// the state.
void Stunnable::recover() {
    m_stunned = false;
    if (m_node) m_node->removeTags(stunnedTag, false);
}

void Stunnable::enterStunPhysics() {
    if (!m_node) return;
    // The colliding parts gain the dynamic category, and normally the mask bits 2 | 32 = 34 for
    // environment and dynamic bodies. For a player without the alive tag no mask bits are added.
    // The excluders get the same 34 in their exclude mask instead.
    const bool deadPlayer = m_node->hasAllTags(playerTag) && !m_node->hasAllTags(aliveTag);
    const u16 maskBits = deadPlayer ? 0 : worldBits;
    // Copies: a filter change reaches listeners that may edit the lists.
    const SymbolArray colliders = worldColliders;
    const SymbolArray excluders = worldExcluders;
    for (Symbol path : colliders) modifyFilters(path, dynamicCategory, maskBits, 0);
    for (Symbol path : excluders) modifyFilters(path, 0, 0, worldBits);
    // An underwater node keeps the gravity scale it has; exitStunPhysics makes the same exception.
    if (!m_node->hasAllTags(underwaterTag))
        if (Box2dBody* b = body()) b->setGravityScaleRecursive(1.0f);
    applyPendingImpulse();
}

void Stunnable::applyPendingImpulse() {
    if (!m_pending || !m_node) return;
    // Cleared before anything is applied, so a second enter event does not push the body again. If
    // the body is gone, the impulse is dropped and not kept for later.
    m_pending = false;
    Box2dBody* b = body();
    if (!b) return;
    const f32 amplifier = m_node->hasAllTags(playerTag | aliveTag) ? deathImpulseAmplifier : 1.0f;
    const V2f scale = m_node->scale();
    // A node mirrored on one axis spins the other way: a pending angular impulse of 15 is applied
    // as -15 before amplification. The linear impulse is not flipped.
    const f32 sign = scale.x < 0.0f ? -1.0f : scale.y < 0.0f ? -1.0f : 1.0f;
    b->applyAngularImpulse(sign * m_pendingAngularImpulse * amplifier, false);
    b->applyImpulseAtCenter(V2f(amplifier * m_pendingImpulse.x, amplifier * m_pendingImpulse.y), true);
}

void Stunnable::exitStunPhysics(const State* entered) {
    if (!m_node) return;
    // On the way from stunned to dead, the stun damping, gravity and filters stay in force. They
    // are put back when the dead state is left, through "exitDead".
    if (entered && std::strcmp(entered->name.c_str(), "dead") == 0) return;
    if (Box2dBody* b = body()) {
        b->resetLinearDamping();
        b->resetAngularDamping();
        if (!m_node->hasAllTags(underwaterTag)) b->resetGravityScale();
    }
    const SymbolArray colliders = worldColliders;
    const SymbolArray excluders = worldExcluders;
    for (Symbol path : colliders) resetFilters(path);
    for (Symbol path : excluders) resetFilters(path);
}

void Stunnable::restoreFiltersOnSave() {
    // A creature that is not alive keeps its stun filters in the save. For a living one only the
    // filters are reset; damping, gravity and the stunned mark stay as they are.
    if (!m_node || !isHealthAlive(health())) return;
    const SymbolArray colliders = worldColliders;
    const SymbolArray excluders = worldExcluders;
    for (Symbol path : colliders) resetFilters(path);
    for (Symbol path : excluders) resetFilters(path);
}

void Stunnable::modifyFilters(Symbol path, u16 categoryBits, u16 maskBits, u16 excludeBits) {
    // A path that finds no node is skipped without a message, so a list may name parts that this
    // creature lacks.
    Node* part = m_node ? m_node->findDescendant(path.c_str()) : nullptr;
    if (!part) return;
    forSubtree(part, [&](Box2dFixture* fixture) {
        fixture->modifyCollisionCategory(categoryBits, 0);
        fixture->modifyCollisionMask(maskBits, 0);
        fixture->modifyExcludeMask(excludeBits, 0);
    });
}

void Stunnable::resetFilters(Symbol path) {
    Node* part = m_node ? m_node->findDescendant(path.c_str()) : nullptr;
    if (!part) return;
    // Goes back to the defined filters instead of taking the added bits away: a fixture whose own
    // category already held 32 would otherwise lose it. It therefore does no harm to call this for
    // parts that were never changed.
    forSubtree(part, [](Box2dFixture* fixture) {
        fixture->resetCollisionCategory();
        fixture->resetCollisionMask();
        fixture->resetExcludeMask();
    });
}

void Stunnable::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    Component::readDef(def, false);
    const auto* own = static_cast<const Def*>(def);
    m_hitImpulse = own->hitImpulse;
    angularDamping = own->angularDamping;
    linearDamping = own->linearDamping;
    m_angularImpulse = own->angularImpulse;
    worldColliders = own->worldColliders;
    worldExcluders = own->worldExcluders;
    deathImpulseAmplifier = own->deathImpulseAmplifier;
    // Stage 1 has no work of this class's own, so reading a definition again neither runs the
    // reset of stage 0 nor the binding of stage 2 from here.
    if (reinit) onInitStage(nullptr, 1);
}

void Stunnable::writeDef(Component::Def* def) const {
    if (!def) return;
    Component::writeDef(def);
    auto* own = static_cast<Def*>(def);
    own->hitImpulse = m_hitImpulse;
    own->angularDamping = angularDamping;
    own->linearDamping = linearDamping;
    own->angularImpulse = m_angularImpulse;
    own->worldColliders = worldColliders;
    own->worldExcluders = worldExcluders;
    own->deathImpulseAmplifier = deathImpulseAmplifier;
}

Component::Def* Stunnable::createDef() const {
    // The new definition carries the current values, including changes made since it was read; no
    // pointer to it is kept here.
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* Stunnable::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

} // namespace TulvarGames
