/*
 * Carries out a bird's dash by reacting to its state machine's events and checking the current
 * state in each fixed step. Entering the build-up brakes the bird, switches its flight component
 * off and schedules a task that announces the end of the build-up. Leaving it for the dash
 * launches the bird at dashTarget and records dashStart; leaving it for another state cancels the
 * task. During the dash, update watches distance and speed while the trigger handler deals the
 * damage, and both report the end as an event. Leaving the dash brakes the bird and gives control
 * back to the flight component.
 */
#include "Kestrane/bird/BirdDashMovement.h"

#include <cmath>
#include <cstring>
#include "Kestrane/GameState.h"
#include "Kestrane/bird/BirdFlyingMovement.h"
#include "Kestrane/bird/BirdPosture.h"
#include "Kestrane/bird/BirdStateMachine.h"
#include "components/animation/PhysicsAnimator.h"
#include "components/box2d/Box2dBody.h"
#include "components/particlesystems/ParticleSystem.h"
#include "components/rendering/SpriteRenderer.h"
#include "componentsystem/ComponentManager.h"
#include "core/EventJoin.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/actions/ActionManager.h"
#include "core/actions/ActionTargets.h"
#include "core/properties/PropertyRegistrar.h"
#include "core/stateMachine/State.h"
#include "core/tasks/Task.h"
#include "core/tasks/TaskManager.h"
#include "utils/AngleUtils.h"

namespace TulvarGames {

using namespace TUL;

TUL_REGISTER_COMPONENT(BirdDashMovement, UpdatePhase::FixedMotion)

namespace {

constexpr f32 toDegrees = 57.295776f;
constexpr f32 toRadians = 0.017453292f;

// State events carry a State pointer as payload; a null payload matches no name.
bool birdDashMovementStateNamed(const void* payload, const char* text) {
    const State* state = static_cast<const State*>(payload);
    return state && std::strcmp(state->name.c_str(), text) == 0;
}

f32 birdDashMovementLengthOf(V2f v) { return std::sqrt(v.x * v.x + v.y * v.y); }

} // namespace

void BirdDashMovement::registerProperties() {
    using M = BirdDashMovement;
    const char* hint = "step=0.1 min=0";
    const PropertyRegistrar<Def> defs{"BirdDashMovement::Def"};
    defs.field<f32>(ValueType::F32, "dashImpulse", hint, &Def::dashImpulse, 100.0f);
    defs.field<f32>(ValueType::F32, "dashDamping", hint, &Def::dashDamping, 5.0f);
    defs.field<f32>(ValueType::F32, "maxDistance", hint, &Def::maxDistance, 10.0f);
    defs.field<f32>(ValueType::F32, "preDashAngle", hint, &Def::preDashAngle, 45.0f);
    defs.field<f32>(ValueType::F32, "buildupDuration", hint, &Def::buildupDuration, 0.3f);
    defs.field<f32>(ValueType::F32, "buildupTimeScale", hint, &Def::buildupTimeScale, 0.1f);
    defs.field<f32>(ValueType::F32, "damage", hint, &Def::damage, 10.0f);

    const PropertyRegistrar<M> own{"BirdDashMovement"};
    own.rw<f32, &M::dashImpulse, &M::setDashImpulse>(ValueType::F32, "dashImpulse", hint, 100.0f);
    own.field<f32>(ValueType::F32, "dashDamping", hint, &M::dashDamping, 5.0f);
    own.field<f32>(ValueType::F32, "maxDistance", hint, &M::maxDistance, 10.0f);
    own.field<f32>(ValueType::F32, "preDashAngle", hint, &M::preDashAngle, 45.0f);
    own.field<f32>(ValueType::F32, "buildupDuration", hint, &M::buildupDuration, 0.3f);
    own.field<f32>(ValueType::F32, "buildupTimeScale", hint, &M::buildupTimeScale, 0.1f);
    own.field<f32>(ValueType::F32, "damage", hint, &M::damage, 10.0f);
    own.ro<bool, &M::canDash>(ValueType::Bool, "canDash");
}

void BirdDashMovement::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    using M = BirdDashMovement;
    if (stage == 0) {
        // Dashing stays forbidden until stage 2 has run.
        m_canDash = false;
        m_body = m_stateMachine = m_physicsAnimator = PoolHandle();
    } else if (stage == 2) {
        m_canDash = true;
        m_body = siblingHandle<Box2dBody>(m_node);
    } else if (stage == 3) {
        if (!m_node) return;
        EventManager& events = EventManager::instance();
        joinOnce<M, &M::onEnterBuildupDash>(this, events.getNodeEvent(m_node, "enterBuildupDash"));
        joinOnce<M, &M::onExitBuildupDash>(this, events.getNodeEvent(m_node, "exitBuildupDash"));
        joinOnce<M, &M::onExitDash>(this, events.getNodeEvent(m_node, "exitDash"));
        joinOnce<M, &M::onDashTriggerEnter>(this, events.getNodeEvent(m_node, "dashTrigger_onEnter"));
        // The dash's own effects stay off; others may switch them on.
        if (Node* contrail = m_node->findChild(Symbol("dashContrail"), false))
            if (ParticleSystem* particles = contrail->getComponent<ParticleSystem>()) particles->applyEnabled(false);
        if (Node* triangle = m_node->findChild(Symbol("dashTriangle"), false))
            if (SpriteRenderer* sprite = triangle->getComponent<SpriteRenderer>()) sprite->setVisible(false);
        m_stateMachine = siblingHandle<BirdStateMachine>(m_node);
        m_physicsAnimator = siblingHandle<PhysicsAnimator>(m_node);
        // A re-run of the set-up keeps the one task.
        if (!TaskManager::instance().isValid(m_buildupTask))
            m_buildupTask = (new Task0<void, M>(this, &M::sendBuildupFinished))->handle();
    }
}

void BirdDashMovement::release() {
    // The task holds a plain pointer to this component, so it has to be destroyed before the
    // component goes. The true destroys it; onExitBuildupDash passes false to keep it for the next
    // build-up.
    TaskManager::instance().cancel(m_buildupTask, true);
    m_buildupTask = PoolHandle();
    Component::release();
}

u32 BirdDashMovement::applyActive(bool active) { return Component::applyActive(active); }

void BirdDashMovement::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    Component::readDef(def, false);
    // The cast is unchecked: the caller must pass a Def of this component's own type.
    const Def& d = *static_cast<const Def*>(def);
    m_dashImpulse = d.dashImpulse;
    dashDamping = d.dashDamping;
    maxDistance = d.maxDistance;
    preDashAngle = d.preDashAngle;
    buildupDuration = d.buildupDuration;
    buildupTimeScale = d.buildupTimeScale;
    damage = d.damage;
    // Stage 1 has no branch of its own in onInitStage, so siblings, handlers and task are left
    // alone.
    if (reinit) onInitStage(nullptr, 1);
}

void BirdDashMovement::writeDef(Component::Def* def) const {
    if (!def) return;
    Component::writeDef(def);
    Def& d = *static_cast<Def*>(def);
    d.dashImpulse = m_dashImpulse;
    d.dashDamping = dashDamping;
    d.maxDistance = maxDistance;
    d.preDashAngle = preDashAngle;
    d.buildupDuration = buildupDuration;
    d.buildupTimeScale = buildupTimeScale;
    d.damage = damage;
}

Component::Def* BirdDashMovement::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* BirdDashMovement::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

Box2dBody* BirdDashMovement::body() const {
    // A component whose physics body isn't built counts as missing, so callers get by with one
    // null test.
    Box2dBody* b = Actions::liveComponent<Box2dBody>(m_body);
    return b && b->b2body() ? b : nullptr;
}
BirdStateMachine* BirdDashMovement::stateMachine() const { return Actions::liveComponent<BirdStateMachine>(m_stateMachine); }
PhysicsAnimator* BirdDashMovement::physicsAnimator() const {
    return Actions::liveComponent<PhysicsAnimator>(m_physicsAnimator);
}

bool BirdDashMovement::inState(const char* name) const {
    const BirdStateMachine* machine = stateMachine();
    // Compares the name of the current state alone; without a state machine the bird is in no
    // state.
    return machine && std::strcmp(machine->currentStateName().c_str(), name) == 0;
}

void BirdDashMovement::setFlightActive(bool on) {
    // The flight component is looked up at each call, so one that was removed is simply passed
    // over.
    if (BirdFlyingMovement* flight = m_node ? m_node->getComponent<BirdFlyingMovement>() : nullptr)
        flight->applyActive(on);
}

// ---- The phases of the dash ---------------------------------------------------

void BirdDashMovement::onEnterBuildupDash(void*) {
    // Stays false until the dash is left, so canDash reports false during build-up and dash.
    m_canDash = false;
    TaskManager::instance().schedule(m_buildupTask, false, false, buildupDuration);
    // The bird nearly stops while it takes aim.
    if (Box2dBody* b = body()) b->setLinearDamping(100.0f);
    // Otherwise the flight would go on steering the animator and pushing the body while the dash
    // does the same.
    setFlightActive(false);
}

void BirdDashMovement::sendBuildupFinished() {
    // Only announces the end; the launch waits until the state machine leaves the build-up for
    // "dash".
    if (m_node) EventManager::instance().send(m_node, "buildupDashFinished", this);
}

void BirdDashMovement::onExitBuildupDash(void* nextState) {
    Box2dBody* b = body();
    // The launch sits in the exit of the build-up because the payload names the next state, which
    // tells a launch from an interruption.
    if (birdDashMovementStateNamed(nextState, "dash")) {
        if (b) {
            const V2f d(dashTarget.x - b->position().x, dashTarget.y - b->position().y);
            const f32 length = birdDashMovementLengthOf(d);
            // The impulse doesn't depend on the distance: from (0, 0) to a target at (3, 4) the
            // unit vector is (0.6, 0.8), and an impulse of 100 becomes (60, 80). A target at the
            // bird's own position gives no impulse instead of a division by zero.
            const V2f u = length > 0.0f ? V2f(d.x / length, d.y / length) : V2f(0.0f, 0.0f);
            b->applyImpulseAtCenter(V2f(u.x * m_dashImpulse, u.y * m_dashImpulse), true);
            dashStart = b->position();
            const f32 a = signedAngle(u);
            // The body is turned at once and the animator gets the same angle, since its last
            // target was the raised posture of the build-up.
            b->setAngle(a);
            driveAnimatorTo(physicsAnimator(), a);
        }
    } else {
        // Interrupted: the launch must not come.
        TaskManager::instance().cancel(m_buildupTask, false);
    }
    // Needed on both ways out: the damping of 100 set on entry would hold the bird nearly still in
    // whatever state follows.
    if (b) b->resetLinearDamping();
}

void BirdDashMovement::onExitDash(void*) {
    if (Box2dBody* b = body()) {
        // The opposite impulse works against the dash's remaining speed before the flight takes
        // over.
        const V2f v = b->velocity();
        b->applyImpulseAtCenter(V2f(-v.x, -v.y), true);
    }
    m_canDash = true;
    // The animator is let go before the flight, which drives it too, is switched on again.
    releaseAnimator(physicsAnimator());
    setFlightActive(true);
}

void BirdDashMovement::onDashTriggerEnter(void* payload) {
    Node* hit = static_cast<Node*>(payload);
    // A leave of a node that died is announced with null.
    if (!hit || !m_node || !inState("dash")) return;
    EventManager& events = EventManager::instance();
    if (state() == 1) {
        Damage record;
        record.amount = damage;
        record.type = Damage::Ballistic;
        const V2f from = m_node->worldPosition();
        const V2f to = hit->worldPosition();
        V2f direction(to.x - from.x, to.y - from.y);
        const f32 length = birdDashMovementLengthOf(direction);
        // If both nodes share one position the direction stays zero.
        if (length > 0.0f) direction = V2f(direction.x / length, direction.y / length);
        record.direction = direction;
        record.angularImpulse = 1.0f;
        record.recoverDuration = 1.0f;
        // The record lives on this stack frame, so a receiver that needs it later has to copy it.
        events.send(hit, "damage", &record);
        events.send(m_node, "dashFinished", this);
        events.send(m_node, "dashHit", hit);
    }
    // Tested after the damage was sent, so a victim that died of it is reported to the bird's own
    // node.
    if (!isNodeAlive(hit)) events.send(m_node, "killed", hit);
}

// ---- The fixed step ---------------------------------------------------------------

void BirdDashMovement::update(u32 /*phase*/) {
    Box2dBody* b = body();
    if (!b || !m_node) return;
    if (inState("buildupDash")) {
        // The engine's own limiter: the slow motion lasts one frame at a time.
        ActionManager::instance().limitFrameTimeScale(buildupTimeScale);
        const V2f d(dashTarget.x - b->position().x, dashTarget.y - b->position().y);
        const f32 length = birdDashMovementLengthOf(d);
        // Too near the target there is no usable direction, and the posture stays as it was.
        if (length < 1.1920929e-7f) return;
        PhysicsAnimator* animator = physicsAnimator();
        if (!animator) return;
        Animation::Keyframe* held = &animator->startPose;
        // Remote control is switched on once; later steps reuse the start pose and only move its
        // target.
        if (!animator->isRemoteControlled()) held = animator->setRemoteControlled(true, true);
        // The mirrored case is handled by the sign of preDashAngle below.
        animator->mirrorTargets = false;
        const f32 theta = signedAngle(V2f(d.x / length, d.y / length)) * toDegrees;
        const V2f scale = m_node->scale();
        const bool mirrored = scale.x < 0.0f || scale.y < 0.0f;
        // preDashAngle is in degrees, hence the conversion there and back. With 45 and a target
        // straight to the right (0 degrees) the bird aims for 45 degrees, or for -45 when either
        // scale is negative.
        const f32 posture = (mirrored ? theta - preDashAngle : theta + preDashAngle) * toRadians;
        if (held) held->setTargetValue(posture);
    } else if (inState("dash")) {
        const V2f p = m_node->worldPosition();
        const V2f moved(p.x - dashStart.x, p.y - dashStart.y);
        // The speed test ends a dash that was stopped short: with a maxDistance of 10, a bird that
        // slows to 1.5 after 4 units is finished. The launch impulse comes on leaving the
        // build-up, before this test can run.
        if (birdDashMovementLengthOf(moved) > maxDistance || b->velocityLength() < 2.0f)
            EventManager::instance().send(m_node, "dashFinished", this);
    }
}

} // namespace TulvarGames
