/*
 * Moves a pickup from its launch to its collection by the player. Dispensing or spawning throws
 * the item out through launch(), and a timed task later ends that spawn phase. When a living
 * player's sensor fixture touches the item, flyTo() stores the collector and switches the
 * component on, and update() then steers the item once per call. Contact with a solid fixture of
 * the player during a flight announces the collection and schedules the removal. The stored
 * collector handle is the state that tells a resting item from a flying one, and siblings, player
 * and tasks are likewise held by handle.
 */
#include "Kestrane/gameplay/Dispensible.h"

#include <algorithm>
#include <cmath>
#include <box2d/box2d.h>

#include "Kestrane/GameState.h"
#include "Kestrane/gameplay/Health.h"
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dFixture.h"
#include "components/box2d/ContactInfo.h"
#include "components/logic/NodeFilter.h"
#include "componentsystem/ComponentManager.h"
#include "core/EventJoin.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/Tulvar.h"
#include "core/actions/ActionTargets.h"
#include "core/properties/PropertyRegistrar.h"
#include "core/tasks/Task.h"
#include "core/tasks/TaskManager.h"
#include "utils/Random.h"

namespace TulvarGames {

using namespace TUL;

TUL_REGISTER_COMPONENT(Dispensible, UpdatePhase::FixedLogic)

namespace {

// A zero vector comes back unchanged instead of being divided by zero, so an item exactly on its
// target gets no direction. For example (3, 4) has length 5 and becomes (0.6, 0.8).
V2f dispensibleNormalised(V2f v) {
    const f32 length = std::sqrt(v.x * v.x + v.y * v.y);
    return length > 0.0f ? v * (1.0f / length) : v;
}

} // namespace

// The same nine fields are registered twice, for the Def and for the live component, with equal
// defaults. A new field or a changed default has to go into both lists, and a new field into
// readDef() and writeDef() as well.
void Dispensible::registerProperties() {
    const PropertyRegistrar<Def> defs{"Dispensible::Def"};
    defs.field<f32>(ValueType::F32, "acceleration", "", &Def::acceleration, 0.8f);
    defs.field<f32>(ValueType::F32, "maxSpeed", "", &Def::maxSpeed, 150.0f);
    defs.field<f32>(ValueType::F32, "forceFactor", "", &Def::forceFactor, 3.0f);
    defs.field<f32>(ValueType::F32, "gravityScale", "", &Def::gravityScale, 0.1f);
    defs.field<f32>(ValueType::F32, "spawnTimeout", "", &Def::spawnTimeout, 1.0f);
    defs.field<f32>(ValueType::F32, "spawnerSpeedFactor", "", &Def::spawnerSpeedFactor, 40.0f);
    defs.field<V2f>(ValueType::Vec2f, "spawnSpeedRange", "", &Def::spawnSpeedRange, V2f(10.0f, 30.0f));
    defs.field<bool>(ValueType::Bool, "ignoreFullyHealed", "", &Def::ignoreFullyHealed, false);
    defs.field<bool>(ValueType::Bool, "ignoreLives", "", &Def::ignoreLives, false);

    using D = Dispensible;
    const PropertyRegistrar<D> own{"Dispensible"};
    own.field<f32>(ValueType::F32, "acceleration", "", &D::acceleration, 0.8f);
    own.field<f32>(ValueType::F32, "maxSpeed", "", &D::maxSpeed, 150.0f);
    own.field<f32>(ValueType::F32, "forceFactor", "", &D::forceFactor, 3.0f);
    own.field<f32>(ValueType::F32, "gravityScale", "", &D::gravityScale, 0.1f);
    own.field<f32>(ValueType::F32, "spawnTimeout", "", &D::spawnTimeout, 1.0f);
    own.field<f32>(ValueType::F32, "spawnerSpeedFactor", "", &D::spawnerSpeedFactor, 40.0f);
    own.field<V2f>(ValueType::Vec2f, "spawnSpeedRange", "", &D::spawnSpeedRange, V2f(10.0f, 30.0f));
    own.field<bool>(ValueType::Bool, "ignoreFullyHealed", "", &D::ignoreFullyHealed, false);
    own.field<bool>(ValueType::Bool, "ignoreLives", "", &D::ignoreLives, false);
}

// Stage 0 clears the handles, stage 2 binds siblings and joins events, and stage 4 looks up the
// player. Stages 1 and 3 add nothing here beyond the base class.
void Dispensible::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0) {
        m_playerHealth = m_body = m_fixture = m_collector = PoolHandle();
        m_spawnTask = m_collectTask = PoolHandle();
        homing = false;
    } else if (stage == 2 && m_node) {
        EventManager& events = EventManager::instance();
        joinOnce(this, events.getNodeEvent(m_node, "dispensed"), [](void* self, void* payload) {
            static_cast<Dispensible*>(self)->onDispensed(static_cast<Node*>(payload));
        });
        joinOnce(this, events.getNodeEvent(m_node, "spawned"), [](void* self, void* payload) {
            static_cast<Dispensible*>(self)->onSpawned(static_cast<Node*>(payload));
        });
        joinOnce(this, events.getNodeEvent(m_node, "environment_onBeginContact"), [](void* self, void* payload) {
            if (payload) static_cast<Dispensible*>(self)->onBeginContact(*static_cast<const ContactInfo*>(payload));
        });
        joinOnce(this, events.getEvent(FixedSymbol("userDataSaved")),
                 [](void* self, void*) { static_cast<Dispensible*>(self)->settle(); });
        const Box2dBody* ownBody = m_node->getComponent<Box2dBody>();
        m_body = ownBody ? ownBody->handle() : PoolHandle();
        // The fixture is looked up by the name "environment", the same word that prefixes the
        // begin-contact event joined above.
        auto* ownFixture = static_cast<Box2dFixture*>(m_node->findComponent(
            static_cast<u16>(Box2dFixture::s_componentType.id), false, Symbol("environment"), false, false));
        m_fixture = ownFixture ? ownFixture->handle() : PoolHandle();
        if (ownFixture) ownFixture->setUseBeginContactEvent(true);
        // One task object serves every launch, so it is made here only when no handle is held.
        // launch() merely schedules it and therefore relies on this stage having run.
        if (m_spawnTask.isNull()) m_spawnTask = (new Task0<void, Dispensible>(this, &Dispensible::endSpawnPhase))->handle();
        m_collector = PoolHandle();
        homing = false;
        // Pre-solve is needed only by items that can be refused for full health or full lives.
        // Both flags are read at this point, so they must be set before stage 2 for the join to
        // happen.
        if (ignoreFullyHealed || ignoreLives) {
            joinOnce(this, events.getNodeEvent(m_node, "onPreSolveCollision"), [](void* self, void* payload) {
                if (payload) static_cast<Dispensible*>(self)->onPreSolve(*static_cast<const ContactInfo*>(payload));
            });
            if (Box2dBody* live = body()) live->setUsePreSolveEvent(true);
        }
    } else if (stage == 4) {
        // An item rests switched off until flyTo() turns it on, as update() has nothing to do
        // without a collector.
        applyActive(false);
        const Node* player = currentPlayerNode();
        const Health* health = player ? player->getComponent<Health>() : nullptr;
        m_playerHealth = health ? health->handle() : PoolHandle();
    }
}

// Both tasks carry a raw pointer to this component, so they are cancelled here; one left scheduled
// would call into a released object.
void Dispensible::release() {
    Component::release();
    TaskManager& tasks = TaskManager::instance();
    tasks.cancel(m_spawnTask, true);
    tasks.cancel(m_collectTask, true);
    m_spawnTask = m_collectTask = PoolHandle();
}

void Dispensible::readDef(const Component::Def* base, bool reinit) {
    if (!base) return;
    // The base is told not to reinitialise yet, so that the fields below are in place before the
    // stage 1 call at the end. A null def leaves everything as it was.
    Component::readDef(base, false);
    const auto* def = static_cast<const Def*>(base);
    acceleration = def->acceleration;
    maxSpeed = def->maxSpeed;
    forceFactor = def->forceFactor;
    gravityScale = def->gravityScale;
    spawnTimeout = def->spawnTimeout;
    spawnerSpeedFactor = def->spawnerSpeedFactor;
    spawnSpeedRange = def->spawnSpeedRange;
    ignoreFullyHealed = def->ignoreFullyHealed;
    ignoreLives = def->ignoreLives;
    if (reinit) onInitStage(nullptr, 1);
}

void Dispensible::writeDef(Component::Def* base) const {
    if (!base) return;
    Component::writeDef(base);
    auto* def = static_cast<Def*>(base);
    def->acceleration = acceleration;
    def->maxSpeed = maxSpeed;
    def->forceFactor = forceFactor;
    def->gravityScale = gravityScale;
    def->spawnTimeout = spawnTimeout;
    def->spawnerSpeedFactor = spawnerSpeedFactor;
    def->spawnSpeedRange = spawnSpeedRange;
    def->ignoreFullyHealed = ignoreFullyHealed;
    def->ignoreLives = ignoreLives;
}

Component::Def* Dispensible::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* Dispensible::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

// Each of these lookups can return null once its target has gone, so callers test the result at
// every use and don't keep the pointer.
Health* Dispensible::playerHealth() const { return Actions::liveComponent<Health>(m_playerHealth); }
Box2dBody* Dispensible::body() const { return Actions::liveComponent<Box2dBody>(m_body); }
Box2dFixture* Dispensible::fixture() const { return Actions::liveComponent<Box2dFixture>(m_fixture); }
Node* Dispensible::collector() const { return m_collector.isNull() ? nullptr : Node::get(m_collector); }

// Turns v by a random angle between -maxDegrees and +maxDegrees, keeping its length. The factor
// converts degrees to radians for cos and sin; a turn of 90 degrees takes (1, 0) to (0, 1).
V2f Dispensible::rotateRandomly(const V2f& v, f32 maxDegrees) {
    const f32 angle = randomRange(-maxDegrees, maxDegrees) * 0.017453292f;
    const f32 c = std::cos(angle), s = std::sin(angle);
    return V2f(v.x * c - v.y * s, v.x * s + v.y * c);
}

void Dispensible::onDispensed(Node* dispenser) { onSpawned(dispenser); }

// The item leaves in a random direction, the slower the faster its spawner moves. With a
// spawnerSpeedFactor of 40 and a drawn speed of 20, a spawner at speed 10 gives t = 0.25 and a
// launch at 15; at 40 or more the launch speed is 0. A spawner without a body, or no spawner,
// leaves the drawn speed whole.
void Dispensible::onSpawned(Node* spawner) {
    const V2f direction = rotateRandomly(V2f(1.0f, 0.0f), 180.0f);
    const f32 s = randomRange(spawnSpeedRange.x, spawnSpeedRange.y);
    f32 speed = s;
    if (const Box2dBody* spawnerBody = spawner ? spawner->getComponent<Box2dBody>() : nullptr) {
        // Starting at 1 covers a factor of zero: the division is skipped and the item starts at
        // rest.
        f32 t = 1.0f;
        if (spawnerSpeedFactor != 0.0f) t = std::clamp(spawnerBody->velocityLength() / spawnerSpeedFactor, 0.0f, 1.0f);
        speed = s * (1.0f - t);
    }
    launch(direction * speed, true);
}

// Sets up the temporary state of the spawn phase: light gravity and changed masks. The parts end
// separately: endSpawnPhase() takes back the exclude mask and sets gravity to zero after
// spawnTimeout, while onSleep() resets the collision mask once the body rests.
void Dispensible::launch(const V2f& velocity, bool collideWithEnvironment) {
    Box2dBody* ownBody = body();
    if (ownBody && ownBody->b2body()) ownBody->b2body()->SetGravityScale(gravityScale);
    if (Box2dFixture* ownFixture = fixture()) {
        if (collideWithEnvironment) ownFixture->modifyCollisionMask(environmentCategory | dynamicCategory, 0);
        ownFixture->modifyExcludeMask(playerCategory | sliverCategory, 0);
    }
    TaskManager::instance().schedule(m_spawnTask, false, false, spawnTimeout);
    if (m_node)
        joinOnce(this, EventManager::instance().getNodeEvent(m_node, "sleep"),
                 [](void* self, void*) { static_cast<Dispensible*>(self)->onSleep(); });
    if (ownBody) ownBody->setVelocity(velocity);
}

// True from a launch until onSleep() has disconnected. The const_cast is there because this method
// is const while the listener is passed as a non-const pointer.
bool Dispensible::listensForSleep() const {
    if (!m_node) return false;
    const Event* event = EventManager::instance().findEvent(EventManager::eventKey(m_node, "sleep"));
    return event && event->isConnected(const_cast<Dispensible*>(this));
}

// Leaves the event after one use; the next launch() joins it again.
void Dispensible::onSleep() {
    // At rest the launch's extra collisions have done their work.
    if (Box2dFixture* ownFixture = fixture()) ownFixture->resetCollisionMask();
    if (!m_node) return;
    EventManager& events = EventManager::instance();
    if (Event* event = events.findEvent(EventManager::eventKey(m_node, "sleep"))) {
        event->disconnect(this);
        events.forgetListener(this, event);
    }
}

// Box2D enables a contact again at each step, so disabling it holds for the current step only and
// this has to run on every pre-solve. Contacts with anything but the bound player's node are left
// alone.
void Dispensible::onPreSolve(const ContactInfo& contact) {
    Health* health = playerHealth();
    if (!health || !contact.contact) return;
    Node* other = contact.otherFixture ? contact.otherFixture->getNode() : nullptr;
    if (!other && contact.otherBody) other = contact.otherBody->getNode();
    if (!other || other != health->getNode()) return;
    // An ignored item passes through the player instead of bouncing off.
    if (ignores(other)) contact.contact->SetEnabled(false);
}

// Gravity goes to zero, not back to an earlier value, so from here on the item floats. settle()
// calls this too, possibly before the scheduled run, and a second run sets the same values again.
void Dispensible::endSpawnPhase() {
    if (Box2dFixture* ownFixture = fixture()) ownFixture->resetExcludeMask();
    Box2dBody* ownBody = body();
    if (ownBody && ownBody->b2body()) ownBody->b2body()->SetGravityScale(0.0f);
}

// Lives are checked on the candidate, but health on the player bound at stage 4. The last line
// applies whatever the flags say: without a living player health the item is ignored.
bool Dispensible::ignores(Node* candidate) {
    Health* health = playerHealth();
    if (ignoreLives && hasFullLives(candidate)) return true;
    if (ignoreFullyHealed && isHealthFull(health)) return true;
    return !isHealthAlive(health);
}

// Handles two kinds of touch by a living player. A sensor fixture starts the flight unless one is
// under way or the item is ignored; a solid fixture collects, but only when a collector is already
// set. A solid touch that comes first therefore does nothing.
void Dispensible::onBeginContact(const ContactInfo& contact) {
    Box2dFixture* other = contact.otherFixture;
    Node* node = other ? other->getNode() : nullptr;
    if (!node || !m_node) return;
    if (NodeFilter* filter = other->nodeFilter(); filter && !filter->accepts(m_node)) return;
    if (!node->hasAllTags(playerTag | aliveTag)) return;
    if (other->sensor()) {
        if (!hasCollector() && !ignores(node)) flyTo(node, true);
        return;
    }
    if (!hasCollector()) return;
    // Inside the physics step: the fixture goes quiet now, the node goes
    // when the task manager runs at the end of the frame.
    if (Box2dFixture* ownFixture = fixture()) ownFixture->applyActive(false);
    EventManager::instance().send(m_node, "dispensibleCollected", node);
    // Several solid fixtures can touch in one step; a removal already scheduled is not scheduled
    // again.
    if (!m_collectTask.isNull() && TaskManager::instance().isScheduled(m_collectTask)) return;
    // The collector travels as a handle because its node may be gone by the time the task runs.
    auto* task = new Task1<void, Dispensible, PoolHandle>(this, &Dispensible::finishCollection, node->handle());
    m_collectTask = TaskManager::instance().schedule(task->handle(), true, false, 0.0f);
}

void Dispensible::finishCollection(PoolHandle collectorHandle) {
    // Cleared before collect(), which may destroy the node: a release() that follows then finds no
    // handle and does not cancel the task now running.
    m_collectTask = PoolHandle();
    collect(Node::get(collectorHandle));
}

void Dispensible::collect(Node* by) {
    (void)by;
    if (!m_node) return;
    // While saving is disabled, a node with a scope is only switched off and stays in existence;
    // otherwise it is destroyed. After the destroy neither m_node nor this component may be used.
    if (Tulvar::instance().isSavingDisabled() && !m_node->scope().empty()) {
        m_node->setActive(false);
        return;
    }
    Node::destroy(m_node, false);
}

// Runs on "userDataSaved" and brings the item to rest with its masks reset. The collector is kept,
// so an item in flight starts again from zero speed at its next update.
void Dispensible::settle() {
    endSpawnPhase();
    if (Box2dBody* ownBody = body()) ownBody->setVelocity(V2f(0.0f, 0.0f));
    if (Box2dFixture* ownFixture = fixture()) {
        ownFixture->resetCollisionMask();
        ownFixture->applyActive(true);
    }
}

// The damping goes to zero so that it doesn't eat the speed that update() adds. Resetting the
// exclude mask ends the launch's exclusion early, without waiting for the spawn task.
void Dispensible::flyTo(Node* target, bool homingFlight) {
    m_collector = target ? target->handle() : PoolHandle();
    homing = homingFlight;
    applyActive(true);
    Box2dBody* ownBody = body();
    if (ownBody && ownBody->b2body()) ownBody->b2body()->SetLinearDamping(0.0f);
    if (Box2dFixture* ownFixture = fixture()) {
        ownFixture->resetExcludeMask();
        ownFixture->modifyCollisionMask(environmentCategory | dynamicCategory, 1);
    }
}

// With the collector cleared, a later sensor touch can start a new flight.
void Dispensible::dropCollector() {
    m_collector = PoolHandle();
    if (Box2dFixture* ownFixture = fixture()) ownFixture->resetCollisionMask();
    applyActive(false);
}

void Dispensible::update(u32 phase) {
    (void)phase;
    if (m_collector.isNull() || !m_node) return;
    Box2dBody* ownBody = body();
    Node* target = collector();
    // A collector that went, or a player that died, ends the flight: the
    // item floats where it is.
    if (!target || (homing && !target->hasAllTags(aliveTag))) {
        dropCollector();
        return;
    }
    if (!ownBody || !ownBody->b2body()) return;
    const f32 speed = ownBody->velocityLength();
    if (homing) {
        const V2f d = dispensibleNormalised(target->worldPosition() - m_node->position());
        // The velocity is replaced, so the item turns to its target at once. Acceleration is added
        // per call, not per second: with 0.8 and a maxSpeed of 150 an item at rest goes 0.8, 1.6,
        // 2.4 and settles at 150.8, as the cap applies before the addition.
        ownBody->setVelocity(d * (std::min(maxSpeed, speed) + acceleration));
        return;
    }
    const V2f d = dispensibleNormalised(target->pivotWorldPosition() - ownBody->position());
    // Here maxSpeed is a lower bound: at speed 10 the desired speed is 150, at 160 it is 160.8.
    const V2f desired = d * std::max(maxSpeed, speed + acceleration);
    // A new random strength at each call makes the pull uneven. With a forceFactor of 3 the
    // velocity difference is multiplied by something between 0 and 6.
    const f32 r = randomRange(0.0f, 2.0f);
    ownBody->applyForceAtCenter((desired - ownBody->velocity()) * (r * forceFactor), true);
}

} // namespace TulvarGames
