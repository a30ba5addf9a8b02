/*
 * Steers a bird through a dive: the flight component is switched off, the body is turned along its
 * velocity, and one force per fixed step pushes it. The state machine's enter and exit events lead
 * to startDive and endDive, and update works between the two on siblings that set-up bound as pool
 * handles. The downward pull and the top speed are each kept as a saved and a working value;
 * update reads the working one, which the save events reset.
 */
#include "Kestrane/bird/BirdFoldMovement.h"
#include "core/actions/ActionTargets.h"
#include "utils/AngleUtils.h"
#include "utils/MathConstants.h"

#include <cmath>
#include <cstring>
#include <string>
#include "Kestrane/bird/BirdPosture.h"
#include "Kestrane/bird/BirdStateMachine.h"
#include "Kestrane/bird/Pilot.h"
#include "Kestrane/wind/CarriedByWind.h"
#include "components/animation/NodeAnimator.h"
#include "components/animation/PhysicsAnimator.h"
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dManager.h"
#include "componentsystem/ComponentManager.h"
#include "core/EventJoin.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/gameManagement/GameStateManager.h"
#include "core/properties/PropertyRegistrar.h"
#include "core/stateMachine/State.h"
#include "platform/Logger.h"

namespace TulvarGames {

using namespace TUL;

TUL_REGISTER_COMPONENT(BirdFoldMovement, UpdatePhase::FixedMotion)

namespace {


// Compares the State that an event carries with a name. A null payload matches no name, so the
// skydive handlers then treat it as a real start or end.
bool birdFoldMovementStateNamed(void* payload, const char* text) {
    const State* state = static_cast<const State*>(payload);
    return state && std::strcmp(state->name.c_str(), text) == 0;
}

} // namespace

void BirdFoldMovement::registerProperties() {
    using M = BirdFoldMovement;
    // The defaults repeat the member initialisers of Def and of the component, so a changed
    // default has to be changed in all of these places.
    const PropertyRegistrar<Def> defs{"BirdFoldMovement::Def"};
    defs.field<f32>(ValueType::F32, "postureFactor", "step=1.0", &Def::postureFactor, 100.0f);
    defs.field<f32>(ValueType::F32, "horizontalSlowDownFactor", "step=0.1 min=0", &Def::horizontalSlowDownFactor,
                    0.2f);
    defs.field<f32>(ValueType::F32, "downwardForce", "step=0.1 min=0", &Def::downwardForce, 1.2f);
    defs.field<f32>(ValueType::F32, "maxSpeed", "step=1.0 min=0", &Def::maxSpeed, 60.0f);
    defs.field<f32>(ValueType::F32, "maxSideSpeed", "step=0.1 min=0", &Def::maxSideSpeed, 5.0f);
    defs.field<f32>(ValueType::F32, "skyDiveDownwardForce", "step=0.1 min=0", &Def::skyDiveDownwardForce, 0.2f);
    defs.field<f32>(ValueType::F32, "skyDiveMaxSpeed", "step=1.0 min=0", &Def::skyDiveMaxSpeed, 130.0f);
    defs.field<f32>(ValueType::F32, "skyDiveMaxSideSpeed", "step=0.1 min=0", &Def::skyDiveMaxSideSpeed, 3.0f);
    defs.field<f32>(ValueType::F32, "skyDiveWindInfluence", "step=0.1 min=0", &Def::skyDiveWindInfluence, 3.0f);
    defs.field<bool>(ValueType::Bool, "isAboveClouds", "", &Def::isAboveClouds, false);

    const PropertyRegistrar<M> own{"BirdFoldMovement"};
    own.field<f32>(ValueType::F32, "postureFactor", "step=1.0 ", &M::postureFactor, 100.0f);
    own.field<f32>(ValueType::F32, "horizontalSlowDownFactor", "step=0.1 min=0 ", &M::horizontalSlowDownFactor,
                   0.2f);
    // Unlike the plain fields, downwardForce and maxSpeed are written through a setter. Setting
    // 2.0 fills both the saved and the working value, so a later restoreSavedValues keeps 2.0.
    own.rw<f32, &M::downwardForce, &M::setSavedDownwardForce>(ValueType::F32, "downwardForce", "step=0.1 min=0",
                                                              1.2f);
    own.rw<f32, &M::maxSpeed, &M::setSavedMaxSpeed>(ValueType::F32, "maxSpeed", "step=1.0 min=0", 60.0f);
    own.field<f32>(ValueType::F32, "maxSideSpeed", "step=0.1 min=0", &M::maxSideSpeed, 5.0f);
    own.field<f32>(ValueType::F32, "skyDiveDownwardForce", "step=0.1 min=0", &M::skyDiveDownwardForce, 0.2f);
    own.field<f32>(ValueType::F32, "skyDiveMaxSpeed", "step=1.0 min=0", &M::skyDiveMaxSpeed, 130.0f);
    own.field<f32>(ValueType::F32, "skyDiveMaxSideSpeed", "step=0.1 min=0", &M::skyDiveMaxSideSpeed, 3.0f);
    own.field<f32>(ValueType::F32, "skyDiveWindInfluence", "step=0.1 min=0", &M::skyDiveWindInfluence, 3.0f);
    own.field<bool>(ValueType::Bool, "isAboveClouds", "", &M::isAboveClouds, false);
}

void BirdFoldMovement::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    using M = BirdFoldMovement;
    EventManager& events = EventManager::instance();
    if (stage == 0) {
        m_pilot = m_physicsAnimator = m_body = m_stateMachine = PoolHandle();
    } else if (stage == 2) {
        m_pilot = siblingHandle<Pilot>(m_node);
        m_physicsAnimator = siblingHandle<PhysicsAnimator>(m_node);
        for (const char* name : {"userDataSaved", "transcendingNodeSaved"})
            joinOnce<M, &M::onSaved>(this, events.getEvent(FixedSymbol(name)));
    } else if (stage == 3) {
        if (!m_node) return;
        joinOnce<M, &M::onEnterNosedive>(this, events.getNodeEvent(m_node, "enterNosedive"));
        joinOnce<M, &M::onExitNosedive>(this, events.getNodeEvent(m_node, "exitNosedive"));
        joinOnce<M, &M::onEnterSkydive>(this, events.getNodeEvent(m_node, "enterSkydive"));
        joinOnce<M, &M::onExitSkydive>(this, events.getNodeEvent(m_node, "exitSkydive"));
        joinOnce<M, &M::onLeaveTheClouds>(this, events.getNodeEvent(m_node, "enterDead"));
        // In a chase the bird's death off screen or sudden death ends the
        // high dive too.
        if (std::strcmp(GameStateManager::instance().getCurrentLevelKind().c_str(), "Chase") == 0) {
            joinOnce<M, &M::onLeaveTheClouds>(this, events.getNodeEvent(m_node, "onOffscreenDeath"));
            joinOnce<M, &M::onLeaveTheClouds>(this, events.getEvent(FixedSymbol("onSuddenDeath")));
        }
        m_body = siblingHandle<Box2dBody>(m_node);
        m_stateMachine = siblingHandle<BirdStateMachine>(m_node);
        const std::string missing = missingSiblings({{!m_pilot.isNull(), "Pilot"},
                                                     {!m_physicsAnimator.isNull(), "PhysicsAnimator"},
                                                     {!m_body.isNull(), "Box2dBody"},
                                                     {!m_stateMachine.isNull(), "BirdStateMachine"}});
        if (!missing.empty())
            TUL_LOG_ERROR("BirdFoldMovement on %s: no %s; what needs it does nothing", m_node->fullName().c_str(),
                          missing.c_str());
        // It runs only between the start and the end of a dive.
        Component::applyActive(false);
    }
}

// Guards the way in, not the way out: switching off passes straight to the base class. A missing
// pilot counts as one that does not fold, so isAboveClouds alone decides then.
u32 BirdFoldMovement::applyActive(bool active) {
    if (active) {
        const Pilot* p = pilot();
        if (!(p && p->isFolding()) && !isAboveClouds) return state();
    }
    return Component::applyActive(active);
}

void BirdFoldMovement::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    // The base gets false for reinit, so that set-up runs after the fields below are filled in. It
    // is then stage 1, for which this class does nothing of its own, so handles and event joins
    // stay as they are.
    Component::readDef(def, false);
    const Def& d = *static_cast<const Def*>(def);
    postureFactor = d.postureFactor;
    horizontalSlowDownFactor = d.horizontalSlowDownFactor;
    // Both values of a pair start equal, so a restore before any scaling changes nothing.
    m_savedDownwardForce = m_downwardForce = d.downwardForce;
    m_savedMaxSpeed = m_maxSpeed = d.maxSpeed;
    maxSideSpeed = d.maxSideSpeed;
    skyDiveDownwardForce = d.skyDiveDownwardForce;
    skyDiveMaxSpeed = d.skyDiveMaxSpeed;
    skyDiveMaxSideSpeed = d.skyDiveMaxSideSpeed;
    skyDiveWindInfluence = d.skyDiveWindInfluence;
    isAboveClouds = d.isAboveClouds;
    if (reinit) onInitStage(nullptr, 1);
}

void BirdFoldMovement::writeDef(Component::Def* def) const {
    if (!def) return;
    Component::writeDef(def);
    Def& d = *static_cast<Def*>(def);
    d.postureFactor = postureFactor;
    d.horizontalSlowDownFactor = horizontalSlowDownFactor;
    d.downwardForce = m_downwardForce;
    d.maxSpeed = m_maxSpeed;
    d.maxSideSpeed = maxSideSpeed;
    d.skyDiveDownwardForce = skyDiveDownwardForce;
    d.skyDiveMaxSpeed = skyDiveMaxSpeed;
    d.skyDiveMaxSideSpeed = skyDiveMaxSideSpeed;
    d.skyDiveWindInfluence = skyDiveWindInfluence;
    d.isAboveClouds = isAboveClouds;
}

Component::Def* BirdFoldMovement::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* BirdFoldMovement::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

void BirdFoldMovement::restoreSavedValues() {
    m_downwardForce = m_savedDownwardForce;
    m_maxSpeed = m_savedMaxSpeed;
}

// These accessors resolve the handle at each use, because a sibling may go before the bird does;
// callers must test for null.
Box2dBody* BirdFoldMovement::body() const { return Actions::liveComponent<Box2dBody>(m_body); }
Pilot* BirdFoldMovement::pilot() const { return Actions::liveComponent<Pilot>(m_pilot); }
PhysicsAnimator* BirdFoldMovement::physicsAnimator() const { return Actions::liveComponent<PhysicsAnimator>(m_physicsAnimator); }
BirdStateMachine* BirdFoldMovement::stateMachine() const { return Actions::liveComponent<BirdStateMachine>(m_stateMachine); }

// ---- The dive -------------------------------------------------------------------

void BirdFoldMovement::startDive() {
    applyActive(true);
    if (!m_node) return;
    // The flight is found by its type name, and noId means that no such type is registered. It has
    // to rest during the dive, or two components would steer one body.
    const u32 flightType = ComponentManager::typeIdOrNone(Symbol::find("BirdFlyingMovement"));
    if (flightType != ComponentType::noId)
        if (Component* flight = m_node->getComponent(static_cast<u16>(flightType))) flight->applyActive(false);
    if (PhysicsAnimator* animator = physicsAnimator()) {
        animator->setRemoteControlled(true, true);
        animator->mirrorTargets = false;
    }
}

void BirdFoldMovement::endDive() {
    applyActive(false);
    if (!m_node) return;
    const u32 flightType = ComponentManager::typeIdOrNone(Symbol::find("BirdFlyingMovement"));
    if (flightType != ComponentType::noId)
        if (Component* flight = m_node->getComponent(static_cast<u16>(flightType))) flight->applyActive(true);
    // The search accepts derived animators and takes the first one. Remote control stays on after
    // the dive; releaseAnimator is what ends it.
    if (Component* first = m_node->findComponent(static_cast<u16>(NodeAnimator::s_componentType.id), true, Symbol(),
                                                 false, false))
        static_cast<NodeAnimator*>(first)->setRemoteControlled(true, false);
}

void BirdFoldMovement::onEnterNosedive(void*) { startDive(); }
void BirdFoldMovement::onExitNosedive(void*) { endDive(); }

void BirdFoldMovement::onEnterSkydive(void* previousState) {
    // Grabbing in the high dive and back is one dive.
    if (!birdFoldMovementStateNamed(previousState, "skygrab")) startDive();
}

// Leaving for "skygrab" keeps the component active and the flight off. Leaving for "nosedive" does
// end this dive, and the enterNosedive event starts the next one.
void BirdFoldMovement::onExitSkydive(void* nextState) {
    if (!birdFoldMovementStateNamed(nextState, "skygrab")) endDive();
}

void BirdFoldMovement::onLeaveTheClouds(void*) { isAboveClouds = false; }
void BirdFoldMovement::onSaved(void*) { restoreSavedValues(); }

// ---- The fixed step ---------------------------------------------------------------

void BirdFoldMovement::update(u32 /*phase*/) {
    Box2dBody* bodyComponent = body();
    const Pilot* p = pilot();
    if (!bodyComponent || !bodyComponent->b2body() || !p) return;

    // Posture: the beak along the direction of flight (straight down at rest).
    V2f v = bodyComponent->velocity();
    const f32 speed = std::sqrt(v.x * v.x + v.y * v.y);
    const V2f u = speed > 0.0f ? V2f(v.x / speed, v.y / speed) : V2f(0.0f, -1.0f);
    const f32 theta = signedAngle(u) * 57.295776f;
    const f32 a = bodyComponent->angle();
    // The gap is brought into -pi to pi so that the bird turns the short way. A flight direction
    // of 170 degrees with the body at -170 gives 340, which becomes -20; fmod first removes whole
    // turns from the gap.
    f32 d = std::fmod(theta * 0.017453292f - a, Math::twoPi);
    if (d > Math::pi)
        d -= Math::twoPi;
    else if (d < -Math::pi)
        d += Math::twoPi;
    // The factor puts the target far past the wanted angle: at 100, a gap of 0.1 rad gives a
    // target 10 rad away, and a gap of 0 leaves the present angle. At 1 the target would be the
    // flight direction itself.
    if (PhysicsAnimator* animator = physicsAnimator(); animator && animator->isRemoteControlled())
        animator->startPose.setTargetValue(a + d * postureFactor);

    // The force of the dive.
    const BirdStateMachine* machine = stateMachine();
    // The posture is set by now, so a bird without a state machine still turns but gets no force.
    if (!machine) return;
    const f32 sx = p->enabled() ? p->direction().x : 0.0f;
    const V2f g = Box2dManager::gravity();
    V2f force(0.0f, 0.0f);
    if (std::strcmp(machine->currentStateName().c_str(), "nosedive") == 0) {
        // With gravity at -10, no steering and a vertical fall, t is (0, -12). Its length of 12
        // against a top of 60 gives r = 0.2 and e = 1.8, so the target becomes 60 * 1.8 = 108
        // downward. A length of 90 gives e = 1 and is cut to 60.
        V2f t(sx * maxSideSpeed - v.x * horizontalSlowDownFactor, m_downwardForce * g.y);
        const f32 length = std::sqrt(t.x * t.x + t.y * t.y);
        const f32 top = m_maxSpeed;
        f32 e = 1.0f;
        // A top of 0 skips the division and leaves e at 1. The scaling below then makes t zero,
        // and the force just opposes the present velocity.
        if (top != 0.0f) {
            const f32 r = length / top;
            e = r < 0.0f ? 2.0f : (r <= 1.0f ? 2.0f - r : 1.0f);
        }
        // A short pull is stretched toward 2M - L, a long one cut to M.
        if (length > 1e-6f) t = V2f(t.x / length * top * e, t.y / length * top * e);
        v = bodyComponent->velocity();
        // The force is the gap to the target velocity, so it fades as the bird gets there and
        // turns into a brake beyond it: target -108 at speed -100 gives -8.
        force = V2f(t.x - v.x, t.y - v.y);
    } else {
        // This branch serves every state but "nosedive", so "skygrab" is pulled the same way as
        // "skydive".
        force = V2f(sx * skyDiveMaxSideSpeed, g.y * skyDiveDownwardForce);
        // Past the limit the brake grows with the excess instead of capping the speed: with a
        // limit of 130, falling at -131 adds 100 upward and falling at -130 adds nothing.
        if (v.y < -skyDiveMaxSpeed) force.y -= (v.y + skyDiveMaxSpeed) * 100.0f;
        if (const CarriedByWind* wind = m_node ? m_node->getComponent<CarriedByWind>() : nullptr) {
            // At a factor of 3 a wind force of (2, 0) adds (6, 0) to the dive's own force.
            const V2f f = wind->appliedForce();
            if (std::sqrt(f.x * f.x + f.y * f.y) > 0.0f)
                force = V2f(force.x + f.x * skyDiveWindInfluence, force.y + f.y * skyDiveWindInfluence);
        }
    }
    bodyComponent->applyForceAtCenter(force, true);
}

} // namespace TulvarGames
