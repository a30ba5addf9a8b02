/*
 * Turns the pilot's direction into forces, impulses and tilt on the fish's Box2D body, as the
 * current state of the state machine asks. update does the continuous part: the swimming force,
 * the dead fish's turn, posture and facing. The enter events of the states do the switching of
 * gravity, animator control and the two tasks. The rhythm of the strokes runs through the state
 * machine: fin sends "fin", which takes "swim" to "finning", and the next "enterSwim" schedules
 * the following stroke.
 */
#include "Kestrane/creatures/FishMovement.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include "Kestrane/GameTags.h"
#include "Kestrane/bird/BirdPosture.h"
#include "Kestrane/bird/Pilot.h"
#include "Kestrane/creatures/CreatureValues.h"
#include "Kestrane/creatures/FishStateMachine.h"
#include "Kestrane/creatures/FishSupport.h"
#include "components/animation/AnimationController.h"
#include "components/animation/PhysicsAnimator.h"
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dFixture.h"
#include "components/logic/Trigger.h"
#include "componentsystem/ComponentManager.h"
#include "core/EventJoin.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/actions/ActionTargets.h"
#include "core/properties/PropertyRegistrar.h"
#include "core/stateMachine/State.h"
#include "core/tasks/Task.h"
#include "core/tasks/TaskManager.h"
#include "platform/Logger.h"
#include "utils/Random.h"

namespace TulvarGames {

using namespace TUL;

TUL_REGISTER_COMPONENT(FishMovement, UpdatePhase::FixedLogic)

namespace {

constexpr f32 fishMovementPi = 3.1415927f;
constexpr f32 fishMovementTwoPi = 6.2831855f;

f32 fishMovementLength(V2f v) { return std::sqrt(v.x * v.x + v.y * v.y); }

// Compares by text. A null state matches no name, so callers can pass on what a missing state
// machine gives them.
bool fishMovementStateIs(const State* state, const char* name) {
    return state && std::strcmp(state->name.c_str(), name) == 0;
}

} // namespace

// Each value is registered twice under one name, as a field of Def and on the live component. The
// defaults repeat the initialisers of both declarations in the header, so a changed default has to
// change in all these places.
void FishMovement::registerProperties() {
    const PropertyRegistrar<Def> defs{"FishMovement::Def"};
    defs.field<V2f>(ValueType::Vec2f, "verticalFactor", "", &Def::verticalFactor, V2f(1.0f, 0.1f));
    defs.field<f32>(ValueType::F32, "speed", "step=0.5 min=0", &Def::speed, 10.0f);
    defs.field<V2f>(ValueType::Vec2f, "finPause", "", &Def::finPause, V2f(2.0f, 6.0f));
    defs.field<V2f>(ValueType::Vec2f, "finImpulse", "", &Def::finImpulse, V2f(30.0f, 100.0f));
    defs.field<V2f>(ValueType::Vec2f, "zappelPause", "", &Def::zappelPause, V2f(0.1f, 1.0f));
    defs.field<V2f>(ValueType::Vec2f, "zappelImpulse", "step=0.5 min=0", &Def::zappelImpulse, V2f(20.0f, 25.0f));
    defs.field<V2f>(ValueType::Vec2f, "horizontalLimits", "", &Def::horizontalLimits, V2f(-1.0f, -1.0f));
    defs.field<f32>(ValueType::F32, "flipThreshold", "step=0.5 min=0 max=50", &Def::flipThreshold, 0.2f);
    defs.field<f32>(ValueType::F32, "postureFactor", "step=0.1", &Def::postureFactor, 0.5f);
    defs.field<f32>(ValueType::F32, "inAirGravityScale", "step=0.1", &Def::inAirGravityScale, 3.0f);
    defs.field<f32>(ValueType::F32, "diveGravityScale", "step=0.05 min=0 max=1", &Def::diveGravityScale, 1.0f);
    defs.field<f32>(ValueType::F32, "maxAngle", "step=0.05 min=0 max=1", &Def::maxAngle, 0.2f);

    using M = FishMovement;
    const PropertyRegistrar<M> own{"FishMovement"};
    own.field<V2f>(ValueType::Vec2f, "verticalFactor", "", &M::verticalFactor, V2f(1.0f, 0.1f));
    own.field<f32>(ValueType::F32, "speed", "step=0.5 min=0", &M::speed, 10.0f);
    own.field<V2f>(ValueType::Vec2f, "finPause", "", &M::finPause, V2f(2.0f, 6.0f));
    own.field<V2f>(ValueType::Vec2f, "finImpulse", "", &M::finImpulse, V2f(30.0f, 100.0f));
    own.field<V2f>(ValueType::Vec2f, "zappelPause", "", &M::zappelPause, V2f(0.1f, 1.0f));
    own.field<V2f>(ValueType::Vec2f, "zappelImpulse", "step=0.5 min=0", &M::zappelImpulse, V2f(20.0f, 25.0f));
    own.field<V2f>(ValueType::Vec2f, "horizontalLimits", "", &M::horizontalLimits, V2f(-1.0f, -1.0f));
    // Goes through the setter, unlike the plain fields, so that a write to the property sets the
    // live and the saved threshold together. Written to the live one alone, the value would be
    // lost at the next restoreSavedFlipThreshold.
    own.rw<f32, &M::flipThreshold, &M::setSavedFlipThreshold>(ValueType::F32, "flipThreshold",
                                                              "step=0.5 min=0 max=50", 0.2f);
    own.field<f32>(ValueType::F32, "postureFactor", "step=0.1 ", &M::postureFactor, 0.5f);
    own.field<f32>(ValueType::F32, "inAirGravityScale", "step=0.1 ", &M::inAirGravityScale, 3.0f);
    own.field<f32>(ValueType::F32, "diveGravityScale", "step=0.05 min=0 max=1", &M::diveGravityScale, 1.0f);
    own.field<f32>(ValueType::F32, "maxAngle", "step=0.05 min=0 max=1", &M::maxAngle, 0.2f);
}

// ---- Lifecycle -------------------------------------------------------------------

void FishMovement::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    using M = FishMovement;
    EventManager& events = EventManager::instance();
    if (stage == 0) {
        m_startX = 0.0f;
        m_body = m_controller = m_animator = m_fleeTrigger = m_machine = m_pilot = PoolHandle();
        // Only forgets the handles; freeing the tasks is the work of release. The null handles
        // make stage 3 create new tasks.
        m_finTask = m_zappelTask = PoolHandle();
    } else if (stage == 2) {
        if (!m_node) return;
        bindSiblings();
        m_node->addTags(GameTag::fish, false);
        // FishStateMachine enters "inAir" at its stage 4, and onEnterInAir schedules m_zappelTask
        // straight away. The subscriptions, and the tasks of stage 3, therefore belong to earlier
        // stages than that.
        joinOnce<M, &M::onEnterSwim>(this, events.getNodeEvent(m_node, "enterSwim"));
        joinOnce<M, &M::onEnterInAir>(this, events.getNodeEvent(m_node, "enterInAir"));
        joinOnce<M, &M::onEnterDead>(this, events.getNodeEvent(m_node, "enterDead"));
        joinOnce<M, &M::onFleeTriggerEnter>(this, events.getNodeEvent(m_node, "fleeTrigger_onEnter"));
        for (const char* name : {"userDataSaved", "transcendingNodeSaved"})
            joinOnce<M, &M::onSaved>(this, events.getEvent(FixedSymbol(name)));
    } else if (stage == 3) {
        TaskManager& tasks = TaskManager::instance();
        // The tasks are made once and then rescheduled by handle, so a repeated stage 3 keeps
        // those that are still valid. The stroke task carries the factor 1, a stroke of plain
        // strength.
        if (!tasks.isValid(m_finTask)) m_finTask = (new Task1<void, M, f32>(this, &M::fin, 1.0f))->handle();
        if (!tasks.isValid(m_zappelTask)) m_zappelTask = (new Task0<void, M>(this, &M::zappel))->handle();
    } else if (stage == 4) {
        // The reference for horizontalLimits, read from the same position() that swimStep later
        // compares with it.
        if (m_node) m_startX = m_node->position().x;
    }
}

void FishMovement::bindSiblings() {
    m_body = siblingHandle<Box2dBody>(m_node);
    m_controller = siblingHandle<AnimationController>(m_node);
    m_animator = siblingHandle<PhysicsAnimator>(m_node);
    m_machine = siblingHandle<FishStateMachine>(m_node);
    m_pilot = siblingHandle<Pilot>(m_node);
    // Exact type and name: a fish has no flee trigger by any other name.
    const Symbol fleeName = Symbol::find("fleeTrigger");
    Component* trigger = fleeName.empty() ? nullptr
                                          : m_node->findComponent(static_cast<u16>(Trigger::s_componentType.id),
                                                                  false, fleeName, false, false);
    m_fleeTrigger = Actions::handleOf(trigger);

    // The flee trigger is not in this list, so a fish without one is set up without a log entry;
    // onEnterSwim then skips its search for intruders.
    reportMissingFishSiblings("FishMovement", m_node,
                              {{m_body, "Box2dBody"}, {m_controller, "AnimationController"},
                               {m_animator, "PhysicsAnimator"}, {m_machine, "FishStateMachine"}, {m_pilot, "Pilot"}});
}

void FishMovement::release() {
    Component::release();
    TaskManager& tasks = TaskManager::instance();
    // Both tasks call methods of this object, so they must not outlive its use. The true frees
    // them; the false passed elsewhere only stops a task that will be scheduled again.
    tasks.cancel(m_finTask, true);
    tasks.cancel(m_zappelTask, true);
    m_finTask = m_zappelTask = PoolHandle();
}

// The cast is unchecked: def has to be a FishMovement::Def. The base gets false for reinit so that
// stage 1 is left to the end, after the values are in place. onInitStage has no branch of its own
// for stage 1, so siblings, tasks and start position stay as they are.
void FishMovement::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    Component::readDef(def, false);
    const Def& d = *static_cast<const Def*>(def);
    verticalFactor = d.verticalFactor;
    speed = d.speed;
    finPause = d.finPause;
    finImpulse = d.finImpulse;
    zappelPause = d.zappelPause;
    zappelImpulse = d.zappelImpulse;
    horizontalLimits = d.horizontalLimits;
    // A new definition sets both thresholds, which ends any temporary live value.
    m_flipThreshold = m_savedFlipThreshold = d.flipThreshold;
    postureFactor = d.postureFactor;
    inAirGravityScale = d.inAirGravityScale;
    diveGravityScale = d.diveGravityScale;
    maxAngle = d.maxAngle;
    CreatureValues::refuseNonFinite(this);
    if (reinit) onInitStage(nullptr, 1);
}

void FishMovement::writeDef(Component::Def* def) const {
    if (!def) return;
    Component::writeDef(def);
    Def& d = *static_cast<Def*>(def);
    d.verticalFactor = verticalFactor;
    d.speed = speed;
    d.finPause = finPause;
    d.finImpulse = finImpulse;
    d.zappelPause = zappelPause;
    d.zappelImpulse = zappelImpulse;
    d.horizontalLimits = horizontalLimits;
    // Takes the live threshold: a temporary value from setFlipThreshold is written too, unless
    // restoreSavedFlipThreshold has run before.
    d.flipThreshold = m_flipThreshold;
    d.postureFactor = postureFactor;
    d.inAirGravityScale = inAirGravityScale;
    d.diveGravityScale = diveGravityScale;
    d.maxAngle = maxAngle;
}

Component::Def* FishMovement::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

// One shared object, made at the first call and kept; callers must not delete it, unlike the new
// Def that createDef hands out.
const Component::Def* FishMovement::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

// ---- Siblings --------------------------------------------------------------------

Box2dBody* FishMovement::body() const { return Actions::liveComponent<Box2dBody>(m_body); }
AnimationController* FishMovement::controller() const {
    return Actions::liveComponent<AnimationController>(m_controller);
}
PhysicsAnimator* FishMovement::animator() const { return Actions::liveComponent<PhysicsAnimator>(m_animator); }
Trigger* FishMovement::fleeTrigger() const { return Actions::liveComponent<Trigger>(m_fleeTrigger); }
FishStateMachine* FishMovement::machine() const { return Actions::liveComponent<FishStateMachine>(m_machine); }
Pilot* FishMovement::pilot() const { return Actions::liveComponent<Pilot>(m_pilot); }

// ---- Flip threshold --------------------------------------------------------------

void FishMovement::setSavedFlipThreshold(f32 threshold) { m_savedFlipThreshold = m_flipThreshold = threshold; }

void FishMovement::restoreSavedFlipThreshold() { m_flipThreshold = m_savedFlipThreshold; }

void FishMovement::onSaved(void* /*payload*/) { restoreSavedFlipThreshold(); }

// ---- Update ----------------------------------------------------------------------

void FishMovement::update(u32 /*phase*/) {
    if (!m_node) return;
    const FishStateMachine* states = machine();
    const State* current = states ? states->getCurrentState() : nullptr;
    if (!current) return;
    const V2f& scale = m_node->scale();
    const bool mirrored = scale.x < 0.0f || scale.y < 0.0f;
    const Symbol alive = Symbol::find("alive");
    // Asks for the parent state, so posture and facing are handled in all four states below
    // "alive". In the air postureAndFacing returns early, because onEnterInAir has ended the
    // remote control. The force belongs to "swim" alone; during "finning" the body moves on the
    // impulse of the stroke.
    if (!alive.empty() && states->isInState(alive)) {
        Box2dBody* b = body();
        if (!b) return;
        if (fishMovementStateIs(current, "swim")) swimStep(b);
        postureAndFacing(b, mirrored);
    } else if (fishMovementStateIs(current, "dead")) {
        deadStep();
    }
}

void FishMovement::swimStep(Box2dBody* b) {
    const Pilot* p = pilot();
    // With a disabled or missing pilot the direction is zero, and the force below becomes minus
    // the velocity, which brakes the fish.
    const V2f raw = p && p->enabled() ? p->direction() : V2f(0.0f, 0.0f);
    const f32 length = fishMovementLength(raw);
    const V2f n = length > 0.0f ? raw / length : raw;
    if (horizontalLimits.x >= 0.0f) {
        // Outside its range and still heading outwards: the steering is
        // asked again in every step until it turns.
        const f32 x = m_node->position().x;
        // With a start at 100 and limits (5, 8) the range is 95 to 108: at x = 94 a heading to the
        // left sends the event, one to the right does not. A negative horizontalLimits.x switches
        // off both sides, whatever y holds.
        if ((x < m_startX - horizontalLimits.x && n.x < 1e-6f) || (x > m_startX + horizontalLimits.y && n.x > 1e-6f))
            EventManager::instance().send(m_node, "forceTurnAround", this);
    }
    // Maps the heading from straight down (0) to straight up (1) and blends the two vertical
    // factors by it. With the defaults m is 10 straight down, 0.55 * 10 = 5.5 on the level and 1
    // straight up.
    const f32 t = std::clamp((n.y + 1.0f) * 0.5f, 0.0f, 1.0f);
    const f32 m = (verticalFactor.x + (verticalFactor.y - verticalFactor.x) * t) * speed;
    // Towards the velocity raw x m; the raw direction keeps a slow pilot slow.
    b->applyForceAtCenter(raw * m - b->velocity(), true);
}

void FishMovement::deadStep() {
    PhysicsAnimator* a = animator();
    if (!a) return;
    if (m_node->hasAnyTag(GameTag::underwater)) {
        // Slowly belly up.
        if (Animation::Keyframe* held = a->setRemoteControlled(true, false)) {
            // Half a turn from upright, set again in each step under water; the low velocity
            // factor is what makes the turn slow.
            held->setTarget(fishMovementPi);
            held->setMaxTorqueFactor(1.0f);
            held->setMaxVelocityFactor(0.01f);
        }
    } else if (a->isRemoteControlled()) {
        // Only once: releasing starts the animator's track again.
        a->setRemoteControlled(false, false);
    }
}

void FishMovement::postureAndFacing(Box2dBody* b, bool mirrored) {
    PhysicsAnimator* a = animator();
    // Remote control is the switch for this method: onEnterSwim turns it on and onEnterInAir off.
    if (!a || !a->isRemoteControlled()) return;
    const V2f v = b->velocity();
    const f32 length = fishMovementLength(v);
    // A body at rest has no course, and its velocity can't be normalised; the last posture and
    // facing stay.
    if (length <= 1.1920929e-7f) return;
    const V2f n = v / length;
    const f32 s = mirrored ? -1.0f : 1.0f;
    // The angle between the facing (s, 0) and the course, signed by the
    // side the course lies on.
    const f32 a0 = std::acos(std::clamp(s * n.x, -1.0f, 1.0f));
    // The two factors convert to degrees and back, so the angle equals a0 up to rounding.
    const f32 angle = 57.295776f * a0 * 0.017453292f;
    // The facing turned counter-clockwise by the angle. If it meets the course, the angle counts
    // as positive, otherwise as negative. Unmirrored with velocity (3, -4), n is (0.6, -0.8), the
    // angle 0.927 and turned (0.6, 0.8): no match, so -0.927 is clamped to -0.2 at the default
    // maxAngle.
    const V2f turned(s * std::cos(angle), s * std::sin(angle));
    const bool counterClockwise = std::fabs(turned.x - n.x) <= 0.01f && std::fabs(turned.y - n.y) <= 0.01f;
    const f32 posture = std::clamp(counterClockwise ? angle : -angle, -maxAngle, maxAngle);

    // At the default threshold this needs a horizontal speed above 0.22, a little more than the
    // 0.2 of the flip below. Slower than that, the previous target stays.
    if (std::fabs(v.x) > 1.1f * m_flipThreshold) {
        a->startPose.setTarget(posture);
        // The remainder lies within one full turn either way, so a single correction gives the
        // shorter way round. Posture 0.2 and body angle 6.2 give -6.0, corrected to 0.28: no jump.
        // Only a gap above 0.9 radians is closed at once; smaller ones are left to the animator.
        f32 e = std::fmod(posture - b->angle(), fishMovementTwoPi);
        if (e > fishMovementPi)
            e -= fishMovementTwoPi;
        else if (e < -fishMovementPi)
            e += fishMovementTwoPi;
        if (std::fabs(e) > 0.9f) b->setAngle(posture);
    }

    AnimationController* c = controller();
    if (!c) return;
    bool flipped = false;
    // Speeds between minus and plus the threshold keep the present facing, so a fish drifting
    // around zero does not flip to and fro.
    if (mirrored && v.x > m_flipThreshold) {
        c->setFlipped(false);
        flipped = true;
    } else if (!mirrored && v.x < -m_flipThreshold) {
        c->setFlipped(true);
        flipped = true;
    }
    if (!flipped) return;
    // The turn makes its own stroke, so the pending one is dropped. The next is scheduled when
    // "swim" is entered again.
    TaskManager::instance().cancel(m_finTask, false);
    fin(1.0f);
}

// ---- Strokes and wriggles ---------------------------------------------------------

V2f FishMovement::strokeDirection() const {
    const Pilot* p = pilot();
    if (!p || !p->enabled()) return V2f(0.0f, 0.0f);
    const V2f d = p->direction();
    const f32 length = fishMovementLength(d);
    // A zero direction stays zero instead of being divided by its length; fin then sends its event
    // with an impulse of zero.
    return length > 0.0f ? d / length : d;
}

void FishMovement::fin(f32 factor) {
    if (m_node) EventManager::instance().send(m_node, "fin", this);
    // The strength is drawn anew for each stroke. A draw of 50 with direction (0.6, 0.8) and
    // factor 1.3 gives the impulse (39, 52).
    const f32 r = randomRange(finImpulse.x, finImpulse.y);
    const V2f n = strokeDirection();
    if (Box2dBody* b = body()) b->applyImpulseAtCenter(n * r * factor, true);
}

void FishMovement::zappel() {
    const f32 r = randomRange(zappelImpulse.x, zappelImpulse.y);
    if (Box2dBody* b = body()) {
        // Against the spin: the body rocks to and fro.
        const f32 sign = b->angularVelocity() < 0.0f ? 1.0f : -1.0f;
        b->applyAngularImpulse(sign * r, true);
    }
    // Outside the test for a body, so the chain goes on without one. It keeps itself alive until
    // onEnterSwim or onEnterDead cancels the task.
    TaskManager::instance().schedule(m_zappelTask, false, false, randomRange(zappelPause.x, zappelPause.y));
}

void FishMovement::resetBodyOverrides() {
    if (Box2dBody* b = body()) {
        b->resetLinearDamping();
        b->resetGravityScale();
    }
}

// ---- State events ----------------------------------------------------------------

void FishMovement::onEnterSwim(void* /*payload*/) {
    if (const Trigger* trigger = fleeTrigger()) {
        // onFleeTriggerEnter ignores a node that enters while the fish is in the air, so those
        // already inside are looked up here. Handles of nodes that are gone are passed over. Only
        // when no node is found does the method go on to set up the swim.
        for (PoolHandle handle : trigger->nodesInside()) {
            if (Node* intruder = Node::get(handle)) {
                onFleeTriggerEnter(intruder);
                return;
            }
        }
    }
    TaskManager& tasks = TaskManager::instance();
    tasks.cancel(m_zappelTask, false);
    // Every pass that gets here starts a new random pause, also on the return from "finning"; that
    // is what makes the strokes repeat.
    tasks.schedule(m_finTask, false, false, randomRange(finPause.x, finPause.y));
    PhysicsAnimator* a = animator();
    if (a) a->setRemoteControlled(true, true);
    if (Box2dBody* b = body())
        if (b2Body* b2 = b->b2body()) b2->SetGravityScale(diveGravityScale);
    // The posture is a world angle: not mirrored with the node.
    if (a) a->mirrorTargets = false;
}

void FishMovement::onEnterInAir(void* /*payload*/) {
    TaskManager::instance().cancel(m_finTask, false);
    // Has to come before SetGravityScale below, which it would otherwise undo.
    resetBodyOverrides();
    if (PhysicsAnimator* a = animator()) {
        a->setRemoteControlled(false, false);
        a->mirrorTargets = true;
    }
    if (Box2dBody* b = body())
        if (b2Body* b2 = b->b2body()) b2->SetGravityScale(inAirGravityScale);
    // The first wriggle comes at once and schedules the following ones.
    zappel();
}

void FishMovement::onEnterDead(void* /*payload*/) {
    resetBodyOverrides();
    if (m_node) {
        auto* fixture = static_cast<Box2dFixture*>(m_node->findComponent(
            static_cast<u16>(Box2dFixture::s_componentType.id), true, Symbol(), false, false));
        if (fixture) fixture->setDensity(0.5f);
    }
    TaskManager& tasks = TaskManager::instance();
    tasks.cancel(m_finTask, false);
    // Needed because zappel reschedules itself and would keep a dead fish wriggling.
    tasks.cancel(m_zappelTask, false);
}

void FishMovement::onFleeTriggerEnter(void* payload) {
    // A null node is one that died inside the trigger: nothing to flee from.
    Node* intruder = static_cast<Node*>(payload);
    const FishStateMachine* states = machine();
    const State* current = states ? states->getCurrentState() : nullptr;
    // The trigger reports in every state, but only a swimming or stroking fish reacts.
    if (!intruder || !m_node || !(fishMovementStateIs(current, "swim") || fishMovementStateIs(current, "finning")))
        return;
    V2f d = intruder->worldPosition() - m_node->worldPosition();
    const f32 length = fishMovementLength(d);
    if (length > 0.0f) d = d / length;
    const V2f n = strokeDirection();
    // A positive dot product means that the fish is heading towards the intruder, less than a
    // quarter turn off. Heading sideways or away, or without any direction, it keeps its course.
    if (n.x * d.x + n.y * d.y > 0.0f) {
        // Half a turn, through the f32 sine of pi, as a rotation by pi gives.
        constexpr f32 s = -8.742278e-8f;
        if (Pilot* p = pilot()) {
            const V2f old = p->direction();
            p->setDirection(V2f(-old.x - s * old.y, s * old.x - old.y));
        }
    }
    // fin asks the pilot again, so the turn has to come first for the stroke to lead away. It is
    // 1.3 times as strong as a regular stroke of the same draw, and comes even if no turn was
    // needed.
    fin(1.3f);
}

} // namespace TulvarGames
