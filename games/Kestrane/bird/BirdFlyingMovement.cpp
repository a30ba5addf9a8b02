/*
 * Flies the bird with forces. In each fixed step update reads the state machine, the pilot and the
 * body, chooses a flight direction, hands the posture to the animator, and then applies wind,
 * trajectory, thrust, braking and buoyancy as the state allows. Flaps run through events:
 * onFlapStarted records the speed and asks for the build-up, and onFlapImpulse later gives the
 * stroke along the flight direction that update last chose. A flap that couldn't be built up at
 * once is remembered and asked for again when active flight begins. Some tuning values exist as a
 * current and a saved copy, so temporary changes can be undone.
 */
#include "Kestrane/bird/BirdFlyingMovement.h"
#include "Kestrane/GameTags.h"
#include "core/actions/ActionTargets.h"
#include "utils/MathConstants.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include "Kestrane/bird/BirdCollision.h"
#include "Kestrane/bird/BirdFoldMovement.h"
#include "Kestrane/bird/BirdPosture.h"
#include "Kestrane/bird/BirdStateMachine.h"
#include "Kestrane/bird/Grabber.h"
#include "Kestrane/bird/Pilot.h"
#include "Kestrane/environment/Grabable.h"
#include "Kestrane/wind/CarriedByWind.h"
#include "components/animation/PhysicsAnimator.h"
#include "components/box2d/Box2dBody.h"
#include "components/logic/Capacitor.h"
#include "components/motion/MotionSupport.h"
#include "componentsystem/ComponentManager.h"
#include "core/EventJoin.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/Tulvar.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"
#include "core/properties/PropertyRegistrar.h"
#include "core/stateMachine/State.h"
#include "core/tasks/Task.h"
#include "core/tasks/TaskManager.h"
#include "components/audio/SoundEvent.h"
#include "platform/Logger.h"
#include "utils/AngleUtils.h"

namespace TulvarGames {

using namespace TUL;

TUL_REGISTER_COMPONENT(BirdFlyingMovement, UpdatePhase::FixedMotion)

namespace {

f32 birdFlyingMovementLengthOf(const V2f& v) { return std::sqrt(v.x * v.x + v.y * v.y); }

// The turn from the body's angle `from` to the steered direction `to`. A
// turn about (within 0.35 rad of) half a turn goes through beak up, as a
// bird loops round: which way the shortest turn goes there depends on the
// last bit of the body's angle (the two builds' rounding told them apart),
// and the other way dived the bird through beak down.
f32 birdFlyingMovementTurn(f32 from, f32 to) {
    const f32 turn = angleDifference(from, to);
    if (std::fabs(turn) < Math::pi - 0.35f) return turn;
    // The same turn taken the other way round. From 0 to -3.0 the short turn is -3.0 and the other
    // 3.28; halfway, the sines are about -1 and 1, so the second is taken because it passes beak
    // up. The result can thus exceed half a turn, which the caller has to limit.
    const f32 other = turn > 0.0f ? turn - 2.0f * Math::pi : turn + 2.0f * Math::pi;
    return std::sin(from + other * 0.5f) > std::sin(from + turn * 0.5f) ? other : turn;
}

bool named(Symbol name, const char* text) { return std::strcmp(name.c_str(), text) == 0; }

// A flap from the ground pushes off it: a stroke steered along the ground
// (or into it) would only slide the bird over it, so its direction is
// lifted to at least 45 degrees off the surface, on the side the player
// steered; one steered straight into the ground goes straight up from it.
V2f pushedOffTheGround(V2f steered, V2f normal) {
    const f32 normalLength = birdFlyingMovementLengthOf(normal);
    // Without a usable normal there is no surface to push off from, and the steering stays as it
    // is.
    if (normalLength < 0.0001f) return steered;
    const V2f n(normal.x / normalLength, normal.y / normalLength);
    // How far the stroke already points away from the surface, as a cosine, given that the
    // steering is a unit vector.
    const f32 away = steered.x * n.x + steered.y * n.y;
    constexpr f32 least = 0.70710678f;
    if (away >= least) return steered;
    const V2f along(steered.x - n.x * away, steered.y - n.y * away);
    const f32 alongLength = birdFlyingMovementLengthOf(along);
    // Steered straight into the ground there is no sideways part to keep.
    if (alongLength < 0.0001f) return n;
    // Two perpendicular parts of 0.707 give a unit vector again, so the stroke keeps its strength.
    // On flat ground, steering (1, 0) becomes (0.707, 0.707).
    return V2f(along.x / alongLength * least + n.x * least, along.y / alongLength * least + n.y * least);
}

// The state given as an event's payload (the previous or the next state).
bool birdFlyingMovementStateNamed(void* payload, const char* text) {
    const State* state = static_cast<const State*>(payload);
    return state && named(state->name, text);
}

} // namespace

void BirdFlyingMovement::registerProperties() {
    using M = BirdFlyingMovement;
    const PropertyRegistrar<Def> defs{"BirdFlyingMovement::Def"};
    defs.field<f32>(ValueType::F32, "maxVelocity", "step=0.1 visible=true", &Def::maxVelocity, 85.0f);
    defs.field<f32>(ValueType::F32, "timeToFullspeed", "step=0.1 visible=true", &Def::timeToFullspeed, 3.0f);
    defs.field<f32>(ValueType::F32, "impulse", "", &Def::impulse, 70.0f);
    defs.field<f32>(ValueType::F32, "fullImpulseSpeedFactor", "step=0.1 visible=true", &Def::fullImpulseSpeedFactor,
                    1.0f);
    defs.field<f32>(ValueType::F32, "grabbedImpulse", "step=0.1 visible=true", &Def::grabbedImpulse, 22.0f);
    defs.field<f32>(ValueType::F32, "trajectory", "step=0.1 visible=true", &Def::trajectory, 7.0f);
    defs.field<f32>(ValueType::F32, "idleAirTrajectory", "step=0.1 visible=true", &Def::idleAirTrajectory, 3.5f);
    defs.field<f32>(ValueType::F32, "grabTrajectory", "step=0.1 visible=true", &Def::grabTrajectory, 1.2f);
    defs.field<V2f>(ValueType::Vec2f, "postureAdaptionFactors", "", &Def::postureAdaptionFactors, V2f(0.5f, 1.0f));
    defs.field<f32>(ValueType::F32, "windInfluence", "", &Def::windInfluence, 1.0f);
    defs.field<f32>(ValueType::F32, "windOffset", "", &Def::windOffset, 1.0f);
    defs.field<f32>(ValueType::F32, "counterWindFactor", "step=0.1 min=0", &Def::counterWindFactor, 1.0f);
    defs.field<f32>(ValueType::F32, "idleAirWindFactor", "step=0.5 min=0", &Def::idleAirWindFactor, 1.0f);
    defs.field<f32>(ValueType::F32, "idleAirGravityScale", "step=0.1 min=0", &Def::idleAirGravityScale, 0.2f);
    defs.field<f32>(ValueType::F32, "maxGlideVelocity", "step=0.1 min=0 visible=true", &Def::maxGlideVelocity, 60.0f);
    defs.field<V2f>(ValueType::Vec2f, "flapDurationRange", "", &Def::flapDurationRange, V2f(0.3f, 0.8f));
    defs.field<f32>(ValueType::F32, "flapBreakForce", "step=0.1 min=0", &Def::flapBreakForce, 10.0f);
    defs.field<f32>(ValueType::F32, "waterBuoyancy", "", &Def::waterBuoyancy, 90.0f);
    defs.field<f32>(ValueType::F32, "waterFullBuoyancyDuration", "", &Def::waterFullBuoyancyDuration, 1.0f);
    defs.field<V4f>(ValueType::Vec4f, "waterDirectionInfluence", "", &Def::waterDirectionInfluence,
                    V4f(0.0f, 30.0f, 0.8f, 0.12f));
    defs.field<f32>(ValueType::F32, "waterGrabBuoyancyFactor", "", &Def::waterGrabBuoyancyFactor, 1.0f);

    const PropertyRegistrar<M> own{"BirdFlyingMovement"};
    // Values with a saved copy are registered through their setSaved setters, so that a change
    // made through the property is kept by restoreSavedValues.
    own.rw<f32, &M::maxVelocity, &M::setSavedMaxVelocity>(ValueType::F32, "maxVelocity", "step=0.1 visible=true",
                                                          85.0f);
    own.rw<f32, &M::timeToFullspeed, &M::setSavedTimeToFullspeed>(ValueType::F32, "timeToFullspeed",
                                                                  "step=0.1 visible=true", 3.0f);
    own.rw<f32, &M::impulse, &M::setSavedImpulse>(ValueType::F32, "impulse", "", 70.0f);
    own.field<f32>(ValueType::F32, "fullImpulseSpeedFactor", "step=0.1 visible=true", &M::fullImpulseSpeedFactor,
                   1.0f);
    own.field<f32>(ValueType::F32, "grabbedImpulse", "step=0.1 visible=true", &M::grabbedImpulse, 22.0f);
    own.rw<f32, &M::trajectory, &M::setSavedTrajectory>(ValueType::F32, "trajectory", "step=0.1 visible=true", 7.0f);
    own.field<f32>(ValueType::F32, "idleAirTrajectory", "step=0.1 visible=true", &M::idleAirTrajectory, 3.5f);
    own.field<f32>(ValueType::F32, "grabTrajectory", "step=0.1 visible=true", &M::grabTrajectory, 1.2f);
    PropertyManager::instance().registerProperty(
        new WoProperty<M, f32, &M::setReduceTrajectory>(ValueType::F32, "BirdFlyingMovement", "reduceTrajectory",
                                                        "visible=false", true));
    own.field<V2f>(ValueType::Vec2f, "postureAdaptionFactors", "", &M::postureAdaptionFactors, V2f(0.5f, 1.0f));
    own.field<f32>(ValueType::F32, "windInfluence", "", &M::windInfluence, 1.0f);
    own.field<f32>(ValueType::F32, "windOffset", "", &M::windOffset, 1.0f);
    own.field<f32>(ValueType::F32, "counterWindFactor", "step=0.1 min=0", &M::counterWindFactor, 1.0f);
    own.field<f32>(ValueType::F32, "idleAirWindFactor", "step=0.5 min=0", &M::idleAirWindFactor, 1.0f);
    own.field<f32>(ValueType::F32, "idleAirGravityScale", "step=0.1 min=0", &M::idleAirGravityScale, 0.2f);
    own.rw<f32, &M::maxGlideVelocity, &M::setSavedMaxGlideVelocity>(ValueType::F32, "maxGlideVelocity",
                                                                    "step=0.1 min=0 visible=true", 60.0f);
    own.field<V2f>(ValueType::Vec2f, "flapDurationRange", "", &M::flapDurationRange, V2f(0.3f, 0.8f));
    own.field<f32>(ValueType::F32, "flapBreakForce", "step=0.1 min=0", &M::flapBreakForce, 10.0f);
    own.ro<bool, &M::idleAirFlap>(ValueType::Bool, "idleAirFlap");
    own.ro<bool, &M::hasGlideVelocity>(ValueType::Bool, "hasGlideVelocity");
    own.field<f32>(ValueType::F32, "waterBuoyancy", "", &M::waterBuoyancy, 90.0f);
    own.field<f32>(ValueType::F32, "waterFullBuoyancyDuration", "", &M::waterFullBuoyancyDuration, 1.0f);
    own.field<V4f>(ValueType::Vec4f, "waterDirectionInfluence", "", &M::waterDirectionInfluence,
                   V4f(0.0f, 30.0f, 0.8f, 0.12f));
    own.field<f32>(ValueType::F32, "waterGrabBuoyancyFactor", "", &M::waterGrabBuoyancyFactor, 1.0f);
}

// ---- Lifecycle ------------------------------------------------------------------

void BirdFlyingMovement::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0) {
        m_hasFlapped = m_flapOwed = idleAirFlapOn = m_flyFromIdleAir = m_roseInWater = false;
        m_trajectoryFactor = 1.0f;
        // Starts as a unit vector, because a flap may use it before any steering has set it.
        m_flightDirection = V2f(1.0f, 0.0f);
        m_flapDuration = m_speedAtFlap = m_flapStartedAt = 0.0f;
        m_waterEnteredTime = m_waterEnteredY = 0.0f;
        // A slot used again: its old task went with the old component.
        m_flyFromIdleAirTask = PoolHandle();
        m_grabber = m_body = m_stateMachine = m_pilot = m_physicsAnimator = m_capacitor = m_foldMovement =
            PoolHandle();
    } else if (stage == 3) {
        if (!m_node) return;
        bindSiblings();
        TaskManager& tasks = TaskManager::instance();
        // Running stage 3 again keeps a task that is still valid.
        if (!tasks.isValid(m_flyFromIdleAirTask))
            m_flyFromIdleAirTask =
                (new Task0<void, BirdFlyingMovement>(this, &BirdFlyingMovement::endFlyFromIdleAir))->handle();
        connectEvents();
    }
}

void BirdFlyingMovement::bindSiblings() {
    m_body = siblingHandle<Box2dBody>(m_node);
    m_stateMachine = siblingHandle<BirdStateMachine>(m_node);
    m_pilot = siblingHandle<Pilot>(m_node);
    m_physicsAnimator = siblingHandle<PhysicsAnimator>(m_node);
    m_foldMovement = siblingHandle<BirdFoldMovement>(m_node);
    m_grabber = siblingHandle<Grabber>(m_node);
    // The capacitor is found by name, and like the grabber it may be absent: neither is listed
    // among the missing siblings below, and their users test for null.
    m_capacitor = PoolHandle();
    const Symbol capacitorName = Symbol::find("flapImpulseCapacitor");
    // Both tests come first so that neither an empty name nor the id of an unregistered type goes
    // into the lookup.
    if (!capacitorName.empty() && Capacitor::s_componentType.id != ComponentType::noId)
        if (Component* found = m_node->findComponent(static_cast<u16>(Capacitor::s_componentType.id), false,
                                                     capacitorName, false, false))
            m_capacitor = found->handle();

    // Missing siblings are only reported. The component goes on, and each user of a handle tests
    // it for itself.
    const std::string missing = missingSiblings({{!m_body.isNull(), "Box2dBody"},
                                                 {!m_stateMachine.isNull(), "BirdStateMachine"},
                                                 {!m_pilot.isNull(), "Pilot"},
                                                 {!m_physicsAnimator.isNull(), "PhysicsAnimator"},
                                                 {!m_foldMovement.isNull(), "BirdFoldMovement"}});
    if (!missing.empty())
        TUL_LOG_ERROR("BirdFlyingMovement on %s: no %s; what needs it does nothing", m_node->fullName().c_str(),
                      missing.c_str());
}

void BirdFlyingMovement::connectEvents() {
    using M = BirdFlyingMovement;
    EventManager& events = EventManager::instance();
    joinOnce<M, &M::onFlapStarted>(this, events.getNodeEvent(m_node, "flapStarted"));
    joinOnce<M, &M::onFlapImpulse>(this, events.getNodeEvent(m_node, "enterDoTheFlap"));
    // A flap in the air and one in water share a handler, which tells them apart by the state.
    joinOnce<M, &M::onFlapImpulse>(this, events.getNodeEvent(m_node, "enterWaterflap"));
    joinOnce<M, &M::onEnterFly>(this, events.getNodeEvent(m_node, "enterFly"));
    joinOnce<M, &M::onExitActiveFlight>(this, events.getNodeEvent(m_node, "exitActiveFlight"));
    joinOnce<M, &M::onEnterActiveFlight>(this, events.getNodeEvent(m_node, "enterActiveFlight"));
    joinOnce<M, &M::onEnterIdleAir>(this, events.getNodeEvent(m_node, "enterIdleAir"));
    joinOnce<M, &M::onExitIdleAir>(this, events.getNodeEvent(m_node, "exitIdleAir"));
    joinOnce<M, &M::onWaterEntered>(this, events.getNodeEvent(m_node, "waterEntered"));
    // These two are global events, not events of this node.
    for (const char* name : {"userDataSaved", "transcendingNodeSaved"})
        joinOnce<M, &M::onSaved>(this, events.getEvent(FixedSymbol(name)));
}

void BirdFlyingMovement::release() {
    // The task points back at this component and must not outlive it.
    TaskManager::instance().cancel(m_flyFromIdleAirTask, true);
    m_flyFromIdleAirTask = PoolHandle();
    Component::release();
}

void BirdFlyingMovement::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    Component::readDef(def, false);
    const Def& d = *static_cast<const Def*>(def);
    // A definition sets both copies, so values read here are also the ones restored later.
    m_maxVelocity = m_savedMaxVelocity = d.maxVelocity;
    m_trajectory = m_savedTrajectory = d.trajectory;
    m_timeToFullspeed = m_savedTimeToFullspeed = d.timeToFullspeed;
    m_impulse = m_savedImpulse = d.impulse;
    m_maxGlideVelocity = m_savedMaxGlideVelocity = d.maxGlideVelocity;
    fullImpulseSpeedFactor = d.fullImpulseSpeedFactor;
    grabbedImpulse = d.grabbedImpulse;
    idleAirTrajectory = d.idleAirTrajectory;
    grabTrajectory = d.grabTrajectory;
    postureAdaptionFactors = d.postureAdaptionFactors;
    windInfluence = d.windInfluence;
    windOffset = d.windOffset;
    counterWindFactor = d.counterWindFactor;
    idleAirWindFactor = d.idleAirWindFactor;
    idleAirGravityScale = d.idleAirGravityScale;
    flapDurationRange = d.flapDurationRange;
    flapBreakForce = d.flapBreakForce;
    waterBuoyancy = d.waterBuoyancy;
    waterFullBuoyancyDuration = d.waterFullBuoyancyDuration;
    waterDirectionInfluence = d.waterDirectionInfluence;
    waterGrabBuoyancyFactor = d.waterGrabBuoyancyFactor;
    // Has to follow the assignments above: the thrust is recomputed whenever the maximum velocity
    // or the time to full speed changes.
    recomputeThrust();
    if (reinit) onInitStage(nullptr, 1);
}

void BirdFlyingMovement::writeDef(Component::Def* def) const {
    if (!def) return;
    Component::writeDef(def);
    Def& d = *static_cast<Def*>(def);
    d.maxVelocity = m_maxVelocity;
    d.timeToFullspeed = m_timeToFullspeed;
    d.impulse = m_impulse;
    d.fullImpulseSpeedFactor = fullImpulseSpeedFactor;
    d.grabbedImpulse = grabbedImpulse;
    d.trajectory = m_trajectory;
    d.idleAirTrajectory = idleAirTrajectory;
    d.grabTrajectory = grabTrajectory;
    d.postureAdaptionFactors = postureAdaptionFactors;
    d.windInfluence = windInfluence;
    d.windOffset = windOffset;
    d.counterWindFactor = counterWindFactor;
    d.idleAirWindFactor = idleAirWindFactor;
    d.idleAirGravityScale = idleAirGravityScale;
    d.maxGlideVelocity = m_maxGlideVelocity;
    d.flapDurationRange = flapDurationRange;
    d.flapBreakForce = flapBreakForce;
    d.waterBuoyancy = waterBuoyancy;
    d.waterFullBuoyancyDuration = waterFullBuoyancyDuration;
    d.waterDirectionInfluence = waterDirectionInfluence;
    d.waterGrabBuoyancyFactor = waterGrabBuoyancyFactor;
}

Component::Def* BirdFlyingMovement::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* BirdFlyingMovement::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

// ---- Values ---------------------------------------------------------------------

void BirdFlyingMovement::setSavedMaxVelocity(f32 v) {
    // Writes both copies, whereas setMaxVelocity changes only the current one and leaves the saved
    // value to return to.
    m_savedMaxVelocity = m_maxVelocity = v;
    recomputeThrust();
}

void BirdFlyingMovement::setSavedTimeToFullspeed(f32 t) {
    m_savedTimeToFullspeed = m_timeToFullspeed = t;
    recomputeThrust();
}

void BirdFlyingMovement::setSavedImpulse(f32 i) { m_savedImpulse = m_impulse = i; }
void BirdFlyingMovement::setSavedTrajectory(f32 t) { m_savedTrajectory = m_trajectory = t; }
void BirdFlyingMovement::setSavedMaxGlideVelocity(f32 v) { m_savedMaxGlideVelocity = m_maxGlideVelocity = v; }

void BirdFlyingMovement::setMaxVelocity(f32 v) {
    m_maxVelocity = v;
    recomputeThrust();
}

void BirdFlyingMovement::restoreSavedValues() {
    m_maxVelocity = m_savedMaxVelocity;
    m_impulse = m_savedImpulse;
    m_timeToFullspeed = m_savedTimeToFullspeed;
    m_maxGlideVelocity = m_savedMaxGlideVelocity;
    m_trajectory = m_savedTrajectory;
    // Comes last, so that the thrust is worked out from the restored values.
    recomputeThrust();
}

bool BirdFlyingMovement::hasGlideVelocity() const {
    const Box2dBody* b = body();
    // Strictly faster than the current maximum velocity, so a temporary change of that maximum
    // moves this limit too.
    return b && b->b2body() && b->velocityLength() > m_maxVelocity;
}

// ---- Siblings ---------------------------------------------------------------------

Box2dBody* BirdFlyingMovement::body() const { return Actions::liveComponent<Box2dBody>(m_body); }
BirdStateMachine* BirdFlyingMovement::stateMachine() const { return Actions::liveComponent<BirdStateMachine>(m_stateMachine); }
Pilot* BirdFlyingMovement::pilot() const { return Actions::liveComponent<Pilot>(m_pilot); }
PhysicsAnimator* BirdFlyingMovement::physicsAnimator() const { return Actions::liveComponent<PhysicsAnimator>(m_physicsAnimator); }
Grabber* BirdFlyingMovement::grabber() const { return Actions::liveComponent<Grabber>(m_grabber); }
Capacitor* BirdFlyingMovement::capacitor() const { return Actions::liveComponent<Capacitor>(m_capacitor); }
BirdFoldMovement* BirdFlyingMovement::foldMovement() const { return Actions::liveComponent<BirdFoldMovement>(m_foldMovement); }

void BirdFlyingMovement::playFlapSound(f32 volume) const {
    const Symbol flap = Symbol::find("flap");
    if (flap.empty() || !m_node || SoundEvent::s_componentType.id == ComponentType::noId) return;
    if (Component* sound =
            m_node->findComponent(static_cast<u16>(SoundEvent::s_componentType.id), true, flap, false, false))
        static_cast<SoundEvent*>(sound)->play(volume);
}

// ---- The fixed step ---------------------------------------------------------------

void BirdFlyingMovement::update(u32 /*phase*/) {
    Box2dBody* bodyComponent = body();
    BirdStateMachine* machine = stateMachine();
    b2Body* b = bodyComponent ? bodyComponent->b2body() : nullptr;
    // Only the body and the state machine are required; each of the other siblings is tested where
    // it is used.
    if (!b || !machine) return;
    // The name is read once and serves every exact comparison of this step through is(). inside()
    // asks the machine and also accepts an enclosing state: during "buildupFlap" the bird can be
    // inside "activeFlight" as well, and the thrust step relies on that.
    const Symbol s = machine->currentStateName();
    const auto is = [s](const char* name) { return named(s, name); };
    const auto inside = [machine](const char* name) {
        const Symbol symbol = Symbol::find(name);
        return !symbol.empty() && machine->isInState(symbol);
    };

    // 1. A sleeping bird idling in the air stays as it is.
    if (!b->IsAwake() && is("idleAir")) return;

    const V2f v = bodyComponent->velocity();
    const f32 speed = birdFlyingMovementLengthOf(v);
    f32 a = bodyComponent->angle();

    // 2. The capacitor's floor rises with the speed.
    if (Capacitor* cap = capacitor()) {
        // With a maxGlideVelocity of 60 and a factor of 1, a speed of 30 sets the floor to 0.5.
        // The charge multiplies the flap impulse, so a fast bird flaps with at least that share
        // even right after the charge was spent. A product of zero puts the floor at full
        // capacity.
        const f32 full = m_maxGlideVelocity * fullImpulseSpeedFactor;
        const f32 r = full != 0.0f ? speed / full : cap->capacity;
        cap->minCharge = std::min(r, cap->capacity);
        cap->charge = std::max(cap->charge, cap->minCharge);
    }

    // 3.-5.
    const f32 cappedSpeed = std::min(speed, m_maxGlideVelocity);
    const V2f velocityDirection = speed != 0.0f ? V2f(v.x / speed, v.y / speed) : V2f(0.0f, 0.0f);
    // These states take no steering here, so the direction follows the body and the next flap goes
    // where the beak points.
    if (is("idleAir") || is("burn")) m_flightDirection = V2f(std::cos(a), std::sin(a));
    Grabber* grab = grabber();
    const bool grabbing = grab && grab->isGrabbing();

    const Pilot* p = pilot();
    // Without a pilot the input is zero, which asks for no speed and gives no thrust.
    const V2f direction = p ? p->direction() : V2f(0.0f, 0.0f);
    const bool pilotOn = p && p->enabled();
    f32 inputLength = birdFlyingMovementLengthOf(direction);

    // 6. Posture.
    PhysicsAnimator* animator = physicsAnimator();
    if (inside("activeFlight") || inside("grab")) {
        if (inputLength > 0.0001f && pilotOn) {
            // Set only while there is steering; with none the last direction stays and still
            // serves for a flap.
            m_flightDirection = V2f(direction.x / inputLength, direction.y / inputLength);
            const f32 target = signedAngle(m_flightDirection);
            const f32 turn = birdFlyingMovementTurn(a, target);
            // The faster the bird, the smaller the part of a turn it takes at once. With a first
            // posture factor of 0.5, base is 1 at rest, 0.75 at half the glide limit and 0.5 at
            // the limit.
            const f32 share = m_maxGlideVelocity != 0.0f ? clampUnit(speed / m_maxGlideVelocity) : 1.0f;
            const f32 base = 1.0f + (postureAdaptionFactors.x - 1.0f) * share;
            // Large turns make up for that reduction. With a second factor of 1, a turn of 90
            // degrees gives 0.5, and at the glide limit the scale becomes 0.5 + 0.5 * 0.5 = 0.75,
            // a target 67.5 degrees away. A full half turn is not reduced at all.
            const f32 whole = postureAdaptionFactors.y != 0.0f
                                  ? clampUnit(std::fabs(turn) / Math::pi / postureAdaptionFactors.y)
                                  : 1.0f;
            // The animator turns the body by the wrapped difference to its
            // target: a turn scaled past half a turn would come out the
            // other way round.
            const f32 most = Math::pi - 0.05f;
            driveAnimatorTo(animator, a + std::clamp(turn * (base + (1.0f - base) * whole), -most, most));
        } else {
            releaseAnimator(animator);
        }
    } else if (inside("underWater") && !is("bath") && speed > 0.00001f) {
        const V4f& wdi = waterDirectionInfluence;
        // With limits of 0 and 30 and influences of 0.8 and 0.12, a speed of 15 lies halfway and
        // gives 0.46: a slow swimmer obeys the steering more than a fast one. Equal limits would
        // divide by zero and count as fully fast.
        const f32 w = wdi.x == wdi.y ? 1.0f : clampUnit((speed - wdi.x) / (wdi.y - wdi.x));
        f32 influence = wdi.z + (wdi.w - wdi.z) * w;
        // Swimming starts from the direction of travel and not from the beak, so without steering
        // the bird lines up with its movement.
        f32 swim = signedAngle(velocityDirection);
        // Remembered until the next entry into water, so the rule below leaves the first plunge
        // alone.
        if (swim > 0.0f) m_roseInWater = true;
        // A bird that carries something and sinks again after having risen is pointed straight up,
        // and the steering bends that with three times the influence, for example 0.36 instead of
        // 0.12.
        if (grabbing && m_roseInWater && swim < 0.0f) {
            influence *= 3.0f;
            swim = Math::pi * 0.5f;
        }
        if (inputLength > 0.00001f && pilotOn) {
            const f32 wanted = signedAngle(V2f(direction.x / inputLength, direction.y / inputLength));
            const f32 e = angleDifference(swim, wanted);
            const f32 sign = e > 0.0f ? 1.0f : (e < 0.0f ? -1.0f : 0.0f);
            // The correction counts at most 90 degrees. With an influence of 0.46, steering 60
            // degrees off turns the course by 27.6 degrees, and steering straight back by 41.4.
            swim += std::min(std::fabs(e), Math::pi * 0.5f) * sign * influence;
        }
        m_flightDirection = V2f(std::cos(swim), std::sin(swim));
        // Counts as full input from here on, so the trajectory force keeps the present speed under
        // water even when nobody steers.
        inputLength = 1.0f;
        driveAnimatorTo(animator, swim);
    } else {
        // In every other state the animator isn't held to a flight angle.
        releaseAnimator(animator);
    }

    // 7. The trajectory gain of the state.
    f32 t = m_trajectory;
    if (is("grab"))
        t = grabTrajectory;
    else if (is("idleAir"))
        t = idleAirTrajectory;
    // The gain turns a difference in velocity into a force: the higher it is, the sooner the
    // movement follows the beak.
    const f32 gain = m_trajectoryFactor * t;

    // 8. Wind: a side wind turns the bird, a head wind counts more.
    if (b->IsAwake() && !is("dash") && !is("dead") && !is("stunned") && !inside("underWater")) {
        const CarriedByWind* wind = m_node ? m_node->getComponent<CarriedByWind>() : nullptr;
        const f32 strength = wind ? birdFlyingMovementLengthOf(wind->appliedForce()) : 0.0f;
        if (strength > 0.0f) {
            const V2f f = wind->appliedForce();
            // The cosine between wind and flight: 1 for a tail wind, 0 for a side wind, -1 for a
            // head wind.
            const f32 c = (f.x / strength) * m_flightDirection.x + (f.y / strength) * m_flightDirection.y;
            const f32 e = is("idleAir") ? idleAirWindFactor : 1.0f;
            // Strongest from the side and zero along the flight. With a windInfluence of 1, a pure
            // side wind uses a sixth of its force here; applied at windOffset along the body's own
            // axis instead of at its centre, it turns the bird.
            const f32 turning = (windInfluence / 6.0f) * (1.0f - std::fabs(c)) * e;
            bodyComponent->applyForceAtLocalPosition(V2f(f.x * turning, f.y * turning), V2f(windOffset, 0.0f), true);
            // Only a negative cosine brings counterWindFactor in: with a factor of 2 and a cosine
            // of -0.5 the push is multiplied by 1.5. A factor of 1 makes all wind directions count
            // alike.
            const f32 pushing = (1.0f + (counterWindFactor - 1.0f) * clampUnit(-c)) * windInfluence * e;
            bodyComponent->applyForceAtCenter(V2f(f.x * pushing, f.y * pushing), true);
        }
    }

    // 9. The velocity the beak asks for.
    a = bodyComponent->angle();
    // Taken from the body's real angle and not from the wanted direction, so the bird's path bends
    // only as fast as its beak turns.
    const V2f facing(std::cos(a), std::sin(a));
    V2f target(0.0f, 0.0f);
    // For the listed states the target stays zero, so where the trajectory force applies to them
    // it works as a brake.
    if (!(is("idleAir") || is("burn") || is("idleGround") || is("springLocked") || is("biting"))) {
        // Just after idling in the air the beak may still point elsewhere, so for a short time the
        // steered direction is used.
        const V2f along = m_flyFromIdleAir ? m_flightDirection : facing;
        target = V2f(along.x * cappedSpeed * inputLength, along.y * cappedSpeed * inputLength);
    }

    // 10. The trajectory force.
    if (inside("activeFlight") || inside("underWater") || is("idleAir") || is("burn") || is("biting") || is("grab")) {
        const V2f now = bodyComponent->velocity();
        // This mainly turns the velocity, since the target is built from the bird's own speed.
        // Moving right at 10 with the beak straight up, full input and a gain of 7, the force is
        // (-70, 70): it takes speed from the old direction and adds it to the new one.
        bodyComponent->applyForceAtCenter(V2f((target.x - now.x) * gain, (target.y - now.y) * gain), true);
    }

    // 11. Thrust up to the top speed, and the build-up's brake.
    if ((inside("activeFlight") && !idleAirFlapOn) || inside("grab")) {
        // The limit follows the input: with a maximum velocity of 85, half input stops the thrust
        // at 38.25. A thrust that isn't finite is left out, because it would spoil the body's
        // velocity.
        if (cappedSpeed < inputLength * m_maxVelocity * 0.9f && std::isfinite(m_thrust)) {
            const V2f along = m_flyFromIdleAir ? m_flightDirection : facing;
            bodyComponent->applyForceAtCenter(V2f(along.x * m_thrust, along.y * m_thrust), true);
        }
        if (is("buildupFlap") && m_hasFlapped) {
            // The brake grows with the speed and acts against the beak: with a flapBreakForce of
            // 10 and a speed of 20 it is 200.
            const f32 brake = -flapBreakForce * cappedSpeed;
            bodyComponent->applyForceAtCenter(V2f(facing.x * brake, facing.y * brake), true);
        }
    }

    // 12. Buoyancy.
    if (inside("underWater") || (m_node && m_node->hasAnyTag(GameTag::underwater) && inside("grabbed"))) {
        f32 up = 0.0f;
        if (is("bath")) {
            // Holds a bathing bird at the height where it entered. With a buoyancy of 90 it gets
            // 45 when 1.5 units below and the full 90 from 3 units down; above the entry height
            // the force turns negative and pulls it back.
            up = std::min((m_waterEnteredY - bodyComponent->position().y) / 3.0f, 1.0f) * waterBuoyancy;
        } else {
            f32 g = 1.0f;
            if (grabbing) {
                // An object without a body counts as weighing one.
                const Node* held = grab->grabbedNode();
                const Box2dBody* heldBody = held ? held->getComponent<Box2dBody>() : nullptr;
                const f32 m = heldBody && heldBody->b2body() ? heldBody->mass() : 0.0f;
                // Only objects heavier than waterGrabBuoyancyFactor reduce the lift: with a factor
                // of 1, a mass of 2 halves it and a mass of 0.5 changes nothing.
                if (m > 0.0f) g = std::min(waterGrabBuoyancyFactor / m, 1.0f);
            }
            const f32 since = MotionClock::engine().currentTime() - m_waterEnteredTime;
            // The lift grows from zero at the moment of entry, so a dive isn't stopped at the
            // surface. With a duration of 1, half the lift is there after 0.5 s; a duration of
            // zero gives all of it at once.
            const f32 share =
                waterFullBuoyancyDuration > 0.0f ? std::min(since / waterFullBuoyancyDuration, 1.0f) : 1.0f;
            up = waterBuoyancy * g * share;
        }
        bodyComponent->applyForceAtCenter(V2f(0.0f, up), true);
    }
}

// ---- Events -------------------------------------------------------------------------

void BirdFlyingMovement::onFlapStarted(void*) {
    Box2dBody* bodyComponent = body();
    const BirdFoldMovement* fold = foldMovement();
    // The fold movement is required as well, since it tells whether the bird is above the clouds.
    if (!bodyComponent || !bodyComponent->b2body() || !fold || !m_node) return;
    const BirdStateMachine* machine = stateMachine();

    // Kept for onFlapImpulse, which compares it with the speed after the stroke.
    m_speedAtFlap = bodyComponent->velocityLength();
    const f32 r = m_maxGlideVelocity != 0.0f ? clampUnit(m_speedAtFlap / m_maxGlideVelocity) : 1.0f;
    m_hasFlapped = true;
    // A fast bird flaps more slowly: with a range of 0.3 to 0.8, half the glide limit gives 0.55.
    m_flapDuration = flapDurationRange.x + (flapDurationRange.y - flapDurationRange.x) * r;
    // Has to be noted now, because the state will have changed by the time of the stroke. It
    // halves the impulse and holds back the thrust until "fly" is entered.
    idleAirFlapOn = machine && named(machine->currentStateName(), "idleAir");
    // Above the clouds no flap is built up, but the part for a grabbed bird below still runs.
    if (!fold->isAboveClouds) {
        // Set before the event is sent, so that a stroke made in answer to it can clear the mark.
        m_flapOwed = true;
        m_flapStartedAt = MotionClock::engine().currentTime();
        EventManager::instance().send(m_node, "buildupFlap", nullptr);
    }

    // Held by another: the flap shakes the holder.
    const Symbol grabbed = Symbol::find("grabbed");
    if (!machine || grabbed.empty() || !machine->isInState(grabbed)) return;
    f32 i = grabbedImpulse;
    Grabable* grabable = m_node->getComponent<Grabable>();
    const std::vector<Node*> holders = grabable ? grabable->liveGrabbers() : std::vector<Node*>();
    // If several hold the bird, only the first one is shaken.
    Node* holder = holders.empty() ? nullptr : holders.front();
    if (holder) {
        // The type is looked up by name and may not be registered. A holder with this component
        // gets an eighth of the push: 22 becomes 2.75.
        const u32 mammal = ComponentManager::typeIdOrNone(Symbol::find("MammalMovement"));
        if (mammal != ComponentType::noId && holder->getComponent(static_cast<u16>(mammal))) i *= 0.125f;
        if (Box2dBody* held = holder->getComponent<Box2dBody>()) {
            // The push goes where the held bird's pilot steers; without steering it is zero.
            const V2f p = pilot() ? pilot()->direction() : V2f(0.0f, 0.0f);
            held->applyImpulseAtCenter(V2f(p.x * i, p.y * i), true);
        }
    }
    if (SoundEvent::s_componentType.id != ComponentType::noId)
        if (Component* sound = m_node->findComponent(static_cast<u16>(SoundEvent::s_componentType.id), true, Symbol(),
                                                     false, false))
            static_cast<SoundEvent*>(sound)->play(1.0f);
}

void BirdFlyingMovement::onFlapImpulse(void*) {
    Box2dBody* bodyComponent = body();
    if (!bodyComponent || !bodyComponent->b2body()) return;
    const BirdStateMachine* machine = stateMachine();
    const f32 speed = bodyComponent->velocityLength();

    // A flap state reached without a flap start: only the sound, by speed.
    if (!m_hasFlapped) {
        // Volume from 0.1 at rest to 0.5 at the maximum velocity; half that speed gives 0.3.
        const f32 r = m_maxVelocity != 0.0f ? clampUnit(speed / m_maxVelocity) : 1.0f;
        playFlapSound(0.1f + 0.4f * r);
        return;
    }

    const auto inside = [machine](const char* name) {
        const Symbol symbol = Symbol::find(name);
        return machine && !symbol.empty() && machine->isInState(symbol);
    };
    // The stroke is being made now, so entering active flight must not ask for it again.
    m_flapOwed = false;
    const Grabber* grab = grabber();
    const bool grabbing = grab && grab->isGrabbing();
    f32 i = m_impulse;
    // A bird that carries something under water strokes with the full impulse, without any of the
    // reductions below.
    if (!(inside("underWater") && grabbing)) {
        if (machine && named(machine->currentStateName(), "grabbed")) i = grabbedImpulse;
        if (const Capacitor* cap = capacitor(); cap && !inside("underWater")) i *= cap->charge;
        // The factors add up: an impulse of 70 with a charge of 0.5, started from idling, leaves
        // 17.5.
        if (idleAirFlapOn) i *= 0.5f;
    }
    // Uses the direction that update chose last, a unit vector, so the impulse alone sets the
    // strength.
    V2f stroke = m_flightDirection;
    if (const BirdCollision* ground = m_node ? m_node->getComponent<BirdCollision>() : nullptr;
        ground && ground->hasGroundCollision() && !inside("underWater"))
        stroke = pushedOffTheGround(stroke, ground->nearestHitNormal());
    bodyComponent->applyImpulseAtCenter(V2f(stroke.x * i, stroke.y * i), true);

    // The velocity is read again because an impulse changes it at once. With an impulse of 70,
    // going from 10 to 27.5 is a gain of 17.5 out of 35, and the sound plays at 0.75. A stroke
    // that only slows the bird plays at 0.5.
    const f32 gain =
        m_impulse != 0.0f ? clampUnit((bodyComponent->velocityLength() - m_speedAtFlap) / (0.5f * m_impulse)) : 1.0f;
    playFlapSound(0.5f + 0.5f * gain);
}

void BirdFlyingMovement::onEnterActiveFlight(void*) {
    // A flap pressed with the grab key, or in the frame the bird's state
    // changed (a standing bird seizing what lies beside it, or one that just
    // touched down), started where no flap is built up: it comes now that
    // the bird flies, unless it is older than keys pressed together. Sent
    // once flight has been entered, since entering it clears what was sent
    // before; a flap already building up is left alone.
    const BirdStateMachine* machine = stateMachine();
    if (!m_flapOwed || !machine) return;
    // Cleared before the tests, so an owed flap gets a single chance whether it is sent or not.
    m_flapOwed = false;
    const Symbol s = machine->currentStateName();
    if (named(s, "buildupFlap") || named(s, "doTheFlap")) return;
    if (MotionClock::engine().currentTime() - m_flapStartedAt > flapOwedFor) return;
    EventManager::instance().send(m_node, "buildupFlap", nullptr);
}

void BirdFlyingMovement::onEnterFly(void* previousState) {
    // Entering "fly" from any state ends the special treatment of a flap begun while idling.
    idleAirFlapOn = false;
    if (!birdFlyingMovementStateNamed(previousState, "idleAir")) return;
    m_flyFromIdleAir = true;
    TaskManager& tasks = TaskManager::instance();
    // Cancelled first so that coming from "idleAir" again starts a full half second; false keeps
    // the task for reuse.
    tasks.cancel(m_flyFromIdleAirTask, false);
    tasks.schedule(m_flyFromIdleAirTask, false, false, 0.5f);
}

void BirdFlyingMovement::onExitActiveFlight(void* nextState) {
    const State* next = static_cast<const State*>(nextState);
    // Only a grab holds a flap back; any other way out of flight drops it.
    if (!birdFlyingMovementStateNamed(nextState, "grab")) m_flapOwed = false;
    const Symbol activeFlight = Symbol::find("activeFlight");
    // A change between two states within active flight isn't an exit, so the animator's mirroring
    // stays as it is.
    if (next && !activeFlight.empty() && next->isWithin(activeFlight, true)) return;
    if (PhysicsAnimator* animator = physicsAnimator()) animator->mirrorTargets = true;
}

void BirdFlyingMovement::onEnterIdleAir(void*) {
    // Set on the physics body directly; the component's savedGravityScale is what onExitIdleAir
    // puts back.
    if (Box2dBody* b = body(); b && b->b2body()) b->b2body()->SetGravityScale(idleAirGravityScale);
}

void BirdFlyingMovement::onExitIdleAir(void*) {
    if (Box2dBody* b = body(); b && b->b2body()) b->b2body()->SetGravityScale(b->savedGravityScale());
}

void BirdFlyingMovement::onWaterEntered(void*) {
    // Starting point for the growing lift; the height below is the level a bathing bird is held
    // at.
    m_waterEnteredTime = MotionClock::engine().currentTime();
    if (const Box2dBody* b = body(); b && b->b2body()) m_waterEnteredY = b->position().y;
    // Each entry starts afresh, so a carrying bird may sink until it has risen once.
    m_roseInWater = false;
}

// After either save event the temporary values end and the saved ones apply again.
void BirdFlyingMovement::onSaved(void*) { restoreSavedValues(); }

} // namespace TulvarGames
