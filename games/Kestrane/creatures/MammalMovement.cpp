/*
 * Moves a mammal made of a root body, torso fixtures and two wheels. In the FixedMotion phase rays
 * from the wheels fill probes and preview; locomotion later reads those stored results to push the
 * root, pin the wheels, turn the animal round and hand a target angle to the PhysicsAnimator. Init
 * stage 2 binds the parts as handles and creates reusable tasks, stage 3 passes the ground limit
 * on to the bodies, and release frees the tasks. A jump takes two steps: entering the state sets
 * jumpRequested, which makes locomotion brake, and jump() clears it and launches. Walk speed and
 * ground inclination exist as a current and a saved value, so that temporary changes can be
 * undone.
 */
#include "Kestrane/creatures/MammalMovement.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>
#include "Kestrane/GameTags.h"
#include "Kestrane/bird/Grabber.h"
#include "Kestrane/creatures/CreatureValues.h"
#include "Kestrane/creatures/MammalStateMachine.h"
#include "components/ai/PilotGround.h"
#include "components/animation/AnimationController.h"
#include "components/animation/PhysicsAnimator.h"
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dFixture.h"
#include "components/box2d/Box2dManager.h"
#include "components/box2d/Box2dRevoluteJoint.h"
#include "components/box2d/ContactInfo.h"
#include "components/box2d/SoftCollision.h"
#include "components/logic/NodeFilter.h"
#include "componentsystem/ComponentManager.h"
#include "core/EventJoin.h"
#include "core/EventManager.h"
#include "platform/Logger.h"
#include "core/Node.h"
#include "core/Tulvar.h"
#include "core/actions/ActionTargets.h"
#include "core/properties/PropertyRegistrar.h"
#include "core/tasks/Task.h"
#include "core/tasks/TaskManager.h"
#include "graphics/DebugDraw.h"
#include "utils/AngleUtils.h"

namespace TulvarGames {

using namespace TUL;

TUL_REGISTER_COMPONENT(MammalMovement, UpdatePhase::FixedMotion | UpdatePhase::FixedLogic | UpdatePhase::DebugDraw)

namespace {

constexpr f32 mmDegToRad = 0.017453292f;
constexpr f32 mmRadToDeg = 57.295776f;
constexpr f32 mmHalfPi = 1.5707964f;
constexpr f32 mmEpsilon = 1.1920929e-7f;
// How long a solver contact keeps a wheel "in contact".
constexpr f32 mmContactHold = 0.1f;

// Gives 0 for 0 and for NaN, so a missing direction produces no drive rather than a drive to one
// side.
f32 mmSign(f32 x) { return x > 0.0f ? 1.0f : (x < 0.0f ? -1.0f : 0.0f); }
f32 mmDot(V2f a, V2f b) { return a.x * b.x + a.y * b.y; }
f32 mmLength(V2f v) { return std::sqrt(v.x * v.x + v.y * v.y); }

// The Box2dFixture that owns a live b2Fixture, and its node.
Node* mmNodeOfFixture(b2Fixture* fixture) {
    if (!fixture) return nullptr;
    auto* owner = reinterpret_cast<Box2dFixture*>(fixture->GetUserData().pointer);
    return owner ? owner->getNode() : nullptr;
}

// False for a null fixture and for one without an owner, so callers can pass the result of a probe
// that hit nothing.
bool mmFixtureNodeHas(b2Fixture* fixture, u64 tag) {
    const Node* node = mmNodeOfFixture(fixture);
    return node && node->hasAnyTag(tag);
}

// The mass a jump launches: every body of the mammal's tree. The root's
// model mass stops at a child node without a body, and the wheels hang on
// such nodes (their suspensions), so it leaves them out.
f32 mmWholeMass(Node* node) {
    std::vector<Node*> tree;
    node->getDescendants(tree);
    // The root is added by hand to the list of its descendants, so that its own body is part of
    // the sum.
    tree.push_back(node);
    f32 total = 0.0f;
    for (Node* part : tree)
        if (const Box2dBody* body = part->getComponent<Box2dBody>()) total += body->mass();
    return total;
}


} // namespace

void MammalMovement::registerProperties() {
    using M = MammalMovement;
    // The Def and the component list the same fields with the same defaults. A new field needs an
    // entry in both lists and a line in readDef and writeDef, or it is lost between stored data
    // and the live component.
    const PropertyRegistrar<Def> defs{"MammalMovement::Def"};
    defs.field<f32>(ValueType::F32, "walkSpeed", "step=0.1", &Def::walkSpeed, 10.0f);
    defs.field<f32>(ValueType::F32, "acceleration", "", &Def::acceleration, 10.0f);
    defs.field<f32>(ValueType::F32, "deceleration", "", &Def::deceleration, 10.0f);
    defs.field<f32>(ValueType::F32, "gripForce", "", &Def::gripForce, 10.0f);
    defs.field<f32>(ValueType::F32, "torqueDeadZone", "", &Def::torqueDeadZone, 0.2f);
    defs.field<f32>(ValueType::F32, "maxRootTorque", "", &Def::maxRootTorque, 100.0f);
    defs.field<f32>(ValueType::F32, "jumpVelocity", "", &Def::jumpVelocity, 10.0f);
    defs.field<V2f>(ValueType::Vec2f, "jumpThreshold", "", &Def::jumpThreshold, V2f(0.0f, 0.0f));
    defs.field<f32>(ValueType::F32, "groundInclination", "", &Def::groundInclination, 0.6f);
    defs.field<f32>(ValueType::F32, "maxGroundDist", "min=0.01 step=0.1", &Def::maxGroundDist, 1.0f);
    defs.field<f32>(ValueType::F32, "turnAroundVelocityThreshold", "", &Def::turnAroundVelocityThreshold, 3.0f);
    defs.field<f32>(ValueType::F32, "postureFactor", "", &Def::postureFactor, 0.5f);
    defs.field<f32>(ValueType::F32, "maxJumpPostureAngle", "", &Def::maxJumpPostureAngle, 45.0f);
    defs.field<f32>(ValueType::F32, "runSpeedFactor", "", &Def::runSpeedFactor, 1.0f);
    defs.field<f32>(ValueType::F32, "previewDist", "min=0.001 step=0.1", &Def::previewDist, 0.1f);
    defs.field<f32>(ValueType::F32, "previewDistFall", "", &Def::previewDistFall, 0.1f);
    defs.field<f32>(ValueType::F32, "brakeThreshold", "", &Def::brakeThreshold, 0.1f);
    defs.field<f32>(ValueType::F32, "minObstacleMass", "", &Def::minObstacleMass, 2.0f);
    defs.field<f32>(ValueType::F32, "stickyDelay", "", &Def::stickyDelay, 0.05f);
    defs.field<f32>(ValueType::F32, "swimSpeed", "", &Def::swimSpeed, 10.0f);
    defs.field<f32>(ValueType::F32, "swimForce", "", &Def::swimForce, 5.0f);
    defs.field<f32>(ValueType::F32, "adaptiveGroundInclination", "", &Def::adaptiveGroundInclination, 0.0f);
    defs.field<f32>(ValueType::F32, "adaptiveGroundDuration", "", &Def::adaptiveGroundDuration, 0.2f);

    const PropertyRegistrar<M> own{"MammalMovement"};
    // Writes go through the setter, which changes the saved value with the current one. A plain
    // field would be undone at the next save, when the saved speed is copied back.
    own.rw<f32, &M::walkSpeed, &M::setSavedWalkSpeed>(ValueType::F32, "walkSpeed", "step=0.1", 10.0f);
    own.field<f32>(ValueType::F32, "acceleration", "", &M::acceleration, 10.0f);
    own.field<f32>(ValueType::F32, "deceleration", "", &M::deceleration, 10.0f);
    own.field<f32>(ValueType::F32, "gripForce", "", &M::gripForce, 10.0f);
    own.field<f32>(ValueType::F32, "torqueDeadZone", "", &M::torqueDeadZone, 0.2f);
    own.field<f32>(ValueType::F32, "maxRootTorque", "", &M::maxRootTorque, 100.0f);
    own.field<f32>(ValueType::F32, "jumpVelocity", "", &M::jumpVelocity, 10.0f);
    own.field<V2f>(ValueType::Vec2f, "jumpThreshold", "", &M::jumpThreshold, V2f(0.0f, 0.0f));
    // Like walkSpeed, this writes current and saved value together; the timed raise in locomotion
    // uses setGroundInclination instead and leaves the saved one alone.
    own.rw<f32, &M::groundInclination, &M::setSavedGroundInclination>(ValueType::F32, "groundInclination", "",
                                                                       0.6f);
    own.field<f32>(ValueType::F32, "maxGroundDist", "min=0.01 step=0.1", &M::maxGroundDist, 1.0f);
    own.field<f32>(ValueType::F32, "turnAroundVelocityThreshold", "", &M::turnAroundVelocityThreshold, 3.0f);
    own.field<f32>(ValueType::F32, "postureFactor", "", &M::postureFactor, 0.5f);
    own.field<f32>(ValueType::F32, "maxJumpPostureAngle", "", &M::maxJumpPostureAngle, 45.0f);
    own.field<f32>(ValueType::F32, "runSpeedFactor", "", &M::runSpeedFactor, 1.0f);
    own.field<f32>(ValueType::F32, "previewDist", "min=0.001 step=0.1", &M::previewDist, 0.1f);
    own.field<f32>(ValueType::F32, "previewDistFall", "", &M::previewDistFall, 0.1f);
    own.field<f32>(ValueType::F32, "brakeThreshold", "", &M::brakeThreshold, 0.1f);
    own.field<f32>(ValueType::F32, "minObstacleMass", "", &M::minObstacleMass, 2.0f);
    own.field<f32>(ValueType::F32, "stickyDelay", "", &M::stickyDelay, 0.05f);
    own.field<f32>(ValueType::F32, "swimSpeed", "", &M::swimSpeed, 10.0f);
    own.field<f32>(ValueType::F32, "swimForce", "", &M::swimForce, 5.0f);
    own.field<f32>(ValueType::F32, "adaptiveGroundInclination", "", &M::adaptiveGroundInclination, 0.0f);
    own.field<f32>(ValueType::F32, "adaptiveGroundDuration", "", &M::adaptiveGroundDuration, 0.2f);

    own.ro<bool, &M::nearGround>(ValueType::Bool, "nearGround");
    own.ro<bool, &M::nearGroundFront>(ValueType::Bool, "nearGroundFront");
    own.ro<bool, &M::nearGroundRear>(ValueType::Bool, "nearGroundRear");
    own.ro<bool, &M::groundAhead>(ValueType::Bool, "groundAhead");
    own.ro<bool, &M::hasRunSpeed>(ValueType::Bool, "hasRunSpeed");
    own.ro<bool, &M::isBraking>(ValueType::Bool, "isBraking");
    own.ro<bool, &M::canMove>(ValueType::Bool, "canMove");
    own.ro<bool, &M::needsToJump>(ValueType::Bool, "needsToJump");
    PropertyManager::instance().registerProperty(
        new WoProperty<M, bool, &M::setAnimateRootBody>(ValueType::Bool, "MammalMovement", "animateRootBody", "", true));
    PropertyManager::instance().registerProperty(new CallbackProperty<M, &M::jump>("MammalMovement", "jump", ""));

    // The probing is spread over the fixed steps: each mammal about every
    // 0.02 s of scaled time.
    ComponentManager::setUpdatePeriod(s_componentType.id, UpdatePhase::FixedMotion, 0.02f);
}

// The tasks go in release, while the task manager surely lives.
MammalMovement::~MammalMovement() = default;

// ---- Set-up and teardown --------------------------------------------------

void MammalMovement::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    // Stage 0 clears the results of earlier probing and lets the message about an incomplete rig
    // be logged again.
    if (stage == 0) {
        for (GroundProbe& probe : probes) probe.valid = probe.wheelContact = false;
        jumpRequested = alternateProbe = false;
        permeableDuration = 0.5f;
        m_lackReported = false;
    } else if (stage == 2) {
        bindRig();
    } else if (stage == 3) {
        // setGroundInclination only stores the value while m_initStage is 2 or lower, so the limit
        // read from the Def is passed on to the bodies from here, after bindRig has found them.
        setGroundInclination(m_groundInclination);
        rigReady();
    }
}

// Looks up the parts once and keeps handles instead of pointers, so a component that goes away
// later reads as null through the accessors. It may run again on the same object: the handles are
// found afresh, the events are joined once, and tasks that are still valid are kept.
void MammalMovement::bindRig() {
    if (!m_node) return;
    auto handleOf = [](Component* component) { return component ? component->handle() : PoolHandle(); };
    m_stateMachine = handleOf(m_node->findComponent(static_cast<u16>(MammalStateMachine::s_componentType.id), true,
                                                    Symbol(), true, false));
    m_pilot = handleOf(m_node->getComponent<PilotGround>());
    m_rootBody = handleOf(m_node->getComponent<Box2dBody>());
    m_torsoMain = handleOf(m_node->findComponent(static_cast<u16>(Box2dFixture::s_componentType.id), false,
                                                 Symbol("torsoMain"), false, false));
    // Cleared first so that a second binding does not keep an old back torso. The flag also picks
    // the rear wheel's path below and later tells rigComplete whether a back torso has to be
    // there.
    m_torsoBack = PoolHandle();
    m_hadTorsoBack = false;
    if (Node* back = m_node->findChild(Symbol("torsoBack"), false)) {
        if (Component* fixture = back->getComponent<Box2dFixture>()) {
            m_torsoBack = fixture->handle();
            m_hadTorsoBack = true;
        }
    }
    m_node->addTags(SoftCollision::useSemipermeabilityTag, true);
    m_animationController = handleOf(m_node->getComponent<AnimationController>());
    m_physicsAnimator = handleOf(m_node->getComponent<PhysicsAnimator>());
    m_grabber = handleOf(m_node->getComponent<Grabber>());

    subscribe();
    setupWheel("suspensionFront.wheel", Front);
    setupWheel(m_hadTorsoBack ? "torsoBack.suspensionBack.wheel" : "suspensionBack.wheel", Rear);

    // The tasks are created here but not scheduled. Their handles are reused for each later
    // timing, so cancel is called with false wherever the same task is scheduled again.
    TaskManager& tasks = TaskManager::instance();
    for (Side side : {Front, Rear}) {
        if (!tasks.isValid(m_stickyTasks[side]))
            m_stickyTasks[side] =
                (new Task2<void, MammalMovement, Side, bool>(this, &MammalMovement::pinWheel, side, true))->handle();
    }
    if (!tasks.isValid(m_softCollisionTask))
        m_softCollisionTask =
            (new Task2<void, MammalMovement, bool, f32>(this, &MammalMovement::softCollisionOff, false, 0.0f))
                ->handle();
    if (!tasks.isValid(m_restoreInclinationTask))
        m_restoreInclinationTask =
            (new Task0<void, MammalMovement>(this, &MammalMovement::restoreGroundInclination))->handle();
}

// Finds one wheel and prepares its contact reporting. A missing node leaves the handle null, which
// rigComplete later notices; the contact task is created in any case.
void MammalMovement::setupWheel(const char* path, Side side) {
    m_wheels[side] = PoolHandle();
    Node* wheelNode = m_node->findDescendant(path);
    if (wheelNode) {
        if (auto* fixture = wheelNode->getComponent<Box2dFixture>()) m_wheels[side] = fixture->handle();
        // The body is asked to send post-solve events, as onWheelPostSolve depends on them to
        // learn that the wheel touches something.
        if (auto* body = wheelNode->getComponent<Box2dBody>()) body->setUsePostSolveEvent(true);
    }
    if (!TaskManager::instance().isValid(m_wheelContactTasks[side]))
        m_wheelContactTasks[side] =
            (new Task1<void, MammalMovement, Side>(this, &MammalMovement::clearWheelContact, side))->handle();
    // A path that names no node would name the global event of that name.
    if (!wheelNode) return;
    char event[256];
    // For the front wheel this gives "suspensionFront.wheel.onPostSolveCollision", resolved
    // relative to the mammal's node.
    std::snprintf(event, sizeof(event), "%s.%s", path, "onPostSolveCollision");
    joinOnce<MammalMovement, &MammalMovement::onWheelPostSolve>(this,
                                                                EventManager::instance().getNodeEvent(m_node, event));
}

// Both save events lead to the same handler. The joins are made once per event, so running stage 2
// again does not make a handler run twice.
void MammalMovement::subscribe() {
    joinNodeEvent<MammalMovement, &MammalMovement::onEnterLand>(this, m_node, "enterLand");
    joinNodeEvent<MammalMovement, &MammalMovement::onEnterJump>(this, m_node, "enterJump");
    EventManager& events = EventManager::instance();
    joinOnce<MammalMovement, &MammalMovement::onUserDataSaved>(this, events.getEvent(Symbol("userDataSaved")));
    joinOnce<MammalMovement, &MammalMovement::onUserDataSaved>(this, events.getEvent(Symbol("transcendingNodeSaved")));
    joinNodeEvent<MammalMovement, &MammalMovement::onStateChanged>(this, m_node, "stateChanged");
    joinNodeEvent<MammalMovement, &MammalMovement::onNeedPermeability>(this, m_node, "needPermeability");
    joinNodeEvent<MammalMovement, &MammalMovement::onPathPointReached>(this, m_node, "pathPointReached");
}

// Cancels with true, unlike the timers that are reused, and then clears the handles; a later
// bindRig sees them as invalid and makes new tasks.
void MammalMovement::freeTasks() {
    TaskManager& tasks = TaskManager::instance();
    for (PoolHandle* task : {&m_wheelContactTasks[Front], &m_wheelContactTasks[Rear], &m_softCollisionTask,
                             &m_stickyTasks[Front], &m_stickyTasks[Rear], &m_restoreInclinationTask}) {
        if (!task->isNull()) tasks.cancel(*task, true);
        *task = PoolHandle();
    }
}

void MammalMovement::release() {
    // The tasks hold a pointer to this object, so they go before the base releases it.
    freeTasks();
    Component::release();
}

// A null Def changes nothing. The walk speed goes to both the current and the saved field; the
// inclination is saved first and then goes through setGroundInclination, so that bodies already
// bound receive it. The check for non-finite numbers comes after the assignments because it looks
// at the finished object.
void MammalMovement::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    Component::readDef(def, false);
    const Def& d = *static_cast<const Def*>(def);
    m_walkSpeed = m_savedWalkSpeed = d.walkSpeed;
    acceleration = d.acceleration;
    deceleration = d.deceleration;
    gripForce = d.gripForce;
    torqueDeadZone = d.torqueDeadZone;
    maxRootTorque = d.maxRootTorque;
    jumpVelocity = d.jumpVelocity;
    jumpThreshold = d.jumpThreshold;
    maxGroundDist = d.maxGroundDist;
    turnAroundVelocityThreshold = d.turnAroundVelocityThreshold;
    postureFactor = d.postureFactor;
    maxJumpPostureAngle = d.maxJumpPostureAngle;
    runSpeedFactor = d.runSpeedFactor;
    previewDist = d.previewDist;
    previewDistFall = d.previewDistFall;
    brakeThreshold = d.brakeThreshold;
    minObstacleMass = d.minObstacleMass;
    stickyDelay = d.stickyDelay;
    swimSpeed = d.swimSpeed;
    swimForce = d.swimForce;
    adaptiveGroundInclination = d.adaptiveGroundInclination;
    adaptiveGroundDuration = d.adaptiveGroundDuration;
    m_savedGroundInclination = d.groundInclination;
    setGroundInclination(d.groundInclination);
    CreatureValues::refuseNonFinite(this);
    if (reinit) onInitStage(nullptr, 1);
}

void MammalMovement::writeDef(Component::Def* def) const {
    if (!def) return;
    Component::writeDef(def);
    Def& d = *static_cast<Def*>(def);
    // The current values, not the saved ones.
    d.walkSpeed = m_walkSpeed;
    d.groundInclination = m_groundInclination;
    d.acceleration = acceleration;
    d.deceleration = deceleration;
    d.gripForce = gripForce;
    d.torqueDeadZone = torqueDeadZone;
    d.maxRootTorque = maxRootTorque;
    d.jumpVelocity = jumpVelocity;
    d.jumpThreshold = jumpThreshold;
    d.maxGroundDist = maxGroundDist;
    d.turnAroundVelocityThreshold = turnAroundVelocityThreshold;
    d.postureFactor = postureFactor;
    d.maxJumpPostureAngle = maxJumpPostureAngle;
    d.runSpeedFactor = runSpeedFactor;
    d.previewDist = previewDist;
    d.previewDistFall = previewDistFall;
    d.brakeThreshold = brakeThreshold;
    d.minObstacleMass = minObstacleMass;
    d.stickyDelay = stickyDelay;
    d.swimSpeed = swimSpeed;
    d.swimForce = swimForce;
    d.adaptiveGroundInclination = adaptiveGroundInclination;
    d.adaptiveGroundDuration = adaptiveGroundDuration;
}

Component::Def* MammalMovement::createDef() const {
    // Returns a new Def holding the current values. No pointer to it is kept here, so it belongs
    // to the caller.
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* MammalMovement::defaultDef() const {
    // Made at the first call, shared by later callers and never deleted.
    static const Def* defaults = new Def();
    return defaults;
}

// ---- The rig ----------------------------------------------------------------

Box2dBody* MammalMovement::rootBody() const { return Actions::liveComponent<Box2dBody>(m_rootBody); }
// This and the accessors beside it resolve a handle at each call and give null once the component
// is gone. Test the result, and do not store it from one step to the next.
Box2dFixture* MammalMovement::torsoMain() const { return Actions::liveComponent<Box2dFixture>(m_torsoMain); }
Box2dFixture* MammalMovement::torsoBack() const { return Actions::liveComponent<Box2dFixture>(m_torsoBack); }
Box2dFixture* MammalMovement::wheel(Side side) const { return Actions::liveComponent<Box2dFixture>(m_wheels[side]); }
MammalStateMachine* MammalMovement::stateMachine() const {
    return Actions::liveComponent<MammalStateMachine>(m_stateMachine);
}
PilotGround* MammalMovement::pilot() const { return Actions::liveComponent<PilotGround>(m_pilot); }
AnimationController* MammalMovement::animationController() const {
    return Actions::liveComponent<AnimationController>(m_animationController);
}
PhysicsAnimator* MammalMovement::physicsAnimator() const {
    return Actions::liveComponent<PhysicsAnimator>(m_physicsAnimator);
}
Grabber* MammalMovement::grabber() const { return Actions::liveComponent<Grabber>(m_grabber); }

// Tells whether update may use the parts without null checks. A Box2dBody component is not enough:
// the b2Body behind it must exist too, since probing and locomotion dereference it directly.
bool MammalMovement::rigComplete() const {
    Box2dBody* root = rootBody();
    if (!root || !root->body() || !torsoMain() || !stateMachine() || !pilot() || !animationController() ||
        !physicsAnimator())
        return false;
    // A back torso that was there and went takes its wheel with it.
    if (m_hadTorsoBack && !torsoBack()) return false;
    for (Side side : {Rear, Front}) {
        Box2dFixture* fixture = wheel(side);
        Box2dBody* body = fixture ? fixture->body() : nullptr;
        if (!body || !body->body()) return false;
    }
    return true;
}

bool MammalMovement::rigReady() {
    if (rigComplete()) return true;
    // Logs once until stage 0 clears the flag; otherwise an incomplete rig would write the message
    // at each update.
    if (!m_lackReported) {
        m_lackReported = true;
        TUL_LOG_ERROR("MammalMovement on %s: the rig lacks a part (root body, \"torsoMain\", pilot, state machine, "
                 "controller, physics animator or a wheel with fixture and body); it does not move",
                 m_node ? m_node->fullName().c_str() : "?");
    }
    return false;
}

// ---- Readings ---------------------------------------------------------------

namespace {

// Compares the name of the current state exactly; a null machine is in no state.
bool mmStateIs(const MammalStateMachine* machine, const char* name) {
    return machine && std::strcmp(machine->currentStateName().c_str(), name) == 0;
}

// Asks isInState instead of comparing the current name as mmStateIs does. Symbol::find may come
// back empty when nothing has used the name, and that counts as not idle.
bool mmInIdle(const MammalStateMachine* machine) {
    const Symbol idle = Symbol::find("idle");
    return machine && !idle.empty() && machine->isInState(idle);
}

} // namespace

bool MammalMovement::hasRunSpeed() const {
    const Box2dBody* root = rootBody();
    // Uses horizontal speed in either direction and a strict comparison: with a factor of 1 and a
    // walk speed of 10, a velocity of -10.5 counts and one of 10 does not.
    return root && std::fabs(root->velocity().x) > runSpeedFactor * m_walkSpeed;
}

// True while the body still moves although nothing steers it sideways: with a threshold of 0.1, a
// mammal sliding at 0.5 brakes, but not if its pilot is jumping or an enabled pilot has a
// horizontal direction.
bool MammalMovement::isBraking() const {
    const PilotGround* ground = pilot();
    const Box2dBody* root = rootBody();
    if (!ground || !root) return false;
    if (ground->isJumping) return false;
    if (ground->enabled() && ground->direction().x != 0.0f) return false;
    return root->velocityLength() > brakeThreshold;
}

bool MammalMovement::canMove() const {
    if (!rigComplete()) return false;
    const MammalStateMachine* machine = stateMachine();
    if (mmInIdle(machine)) return true;
    for (const char* state : {"run", "walk", "duck", "swim"})
        if (mmStateIs(machine, state)) return true;
    return false;
}

// Reading this also writes: a request within both thresholds clears the pilot's isJumping.
// Sideways requests count in both directions, vertical ones only upward. With thresholds of (2,
// 3), a request of (-2.5, 0) needs a jump and one of (1, -5) does not.
bool MammalMovement::needsToJump() const {
    PilotGround* ground = pilot();
    if (!ground) return false;
    const V2f jump = ground->requestedJump;
    if (std::fabs(jump.x) > jumpThreshold.x || jump.y > jumpThreshold.y) return true;
    ground->isJumping = false;
    return false;
}

// ---- Current and saved values -------------------------------------------------

void MammalMovement::setSavedWalkSpeed(f32 speed) { m_savedWalkSpeed = m_walkSpeed = speed; }

void MammalMovement::setSavedGroundInclination(f32 value) {
    m_savedGroundInclination = value;
    setGroundInclination(value);
}

// Changes the current limit only. The same number serves the rays, as the least normal.y of
// ground, and the bodies, as their semipermeabilityAngle, so a slope that stops counting as ground
// also becomes passable. Parts that are missing are skipped.
void MammalMovement::setGroundInclination(f32 value) {
    m_groundInclination = value;
    if (m_initStage <= 2) return;
    for (Box2dFixture* fixture : {wheel(Rear), wheel(Front), torsoMain(), torsoBack()})
        if (Box2dBody* body = fixture ? fixture->body() : nullptr) body->semipermeabilityAngle = value;
}

void MammalMovement::restoreGroundInclination() { setGroundInclination(m_savedGroundInclination); }

// ---- Events -------------------------------------------------------------------

void MammalMovement::onEnterLand(void*) {
    // Ends the pilot's jump on landing; isBraking stays false for as long as that flag is set.
    if (PilotGround* ground = pilot()) ground->isJumping = false;
}

// From here until jump() clears the flag, locomotion brakes the mammal instead of driving it, even
// if the wheels have no ground.
void MammalMovement::onEnterJump(void*) { jumpRequested = true; }

void MammalMovement::onWheelPostSolve(void* payload) {
    if (!payload) return;
    const auto& contact = *static_cast<const ContactInfo*>(payload);
    Box2dFixture* rear = wheel(Rear);
    // A contact that is not the rear wheel's is booked to the front; the two joined events come
    // from the wheels alone.
    const Side side = rear && contact.ownFixture == rear ? Rear : Front;
    probes[side].wheelContact = true;
    TaskManager& tasks = TaskManager::instance();
    // Restarts the hold time with each contact. Contacts at 0.00 s and 0.06 s keep the wheel in
    // contact until 0.16 s, so short gaps between solver reports do not unpin it.
    tasks.cancel(m_wheelContactTasks[side], false);
    tasks.schedule(m_wheelContactTasks[side], false, false, mmContactHold);
}

void MammalMovement::onUserDataSaved(void*) {
    // Nothing temporary reaches a save.
    m_walkSpeed = m_savedWalkSpeed;
    setSticky(Front, false);
    setSticky(Rear, false);
    setSoftCollisionFilter(false, 0.0f);
    m_groundInclination = m_savedGroundInclination;
}

// A new state starts unpinned and with the posture under the movement's control. The root must be
// awake, because update returns early for a sleeping body and the new state would get neither
// probing nor drive.
void MammalMovement::onStateChanged(void*) {
    animateRootBody = false;
    setSticky(Front, false);
    setSticky(Rear, false);
    Box2dBody* root = rootBody();
    if (b2Body* body = root ? root->body() : nullptr) {
        // Waking also starts its sleep time afresh.
        if (!body->IsAwake()) body->SetAwake(true);
    }
}

void MammalMovement::onNeedPermeability(void*) {
    // On soft ground the contacts are loosened for permeableDuration, which stage 0 sets to 0.5 s;
    // reaching the path point ends this earlier.
    if (standsOnSoftGround()) setSoftCollisionFilter(true, permeableDuration);
}

void MammalMovement::onPathPointReached(void*) { setSoftCollisionFilter(false, 0.0f); }

// Without ground under either wheel the answer is false. With both wheels grounded it is false
// only if both stand on heavyRock; one wheel on anything else is enough for true.
bool MammalMovement::standsOnSoftGround() const {
    if (probes[Rear].valid) {
        if (mmFixtureNodeHas(probes[Rear].hit.fixture(), GameTag::heavyRock) && probes[Front].valid)
            return !mmFixtureNodeHas(probes[Front].hit.fixture(), GameTag::heavyRock);
        return true;
    }
    return probes[Front].valid;
}

// ---- Update dispatch ------------------------------------------------------------

void MammalMovement::update(u32 phase) {
    if (phase == UpdatePhase::DebugDraw && trajectoryPoints.size() >= 2) {
        drawTrajectory();
        return;
    }
    // What follows uses the parts without null checks, so this test has to come first.
    if (!rigReady()) return;
    Box2dBody* root = rootBody();
    // A resting mammal that has fallen asleep costs nothing more; onStateChanged wakes it when its
    // state changes.
    if (!root->body()->IsAwake()) return;
    if (mmStateIs(stateMachine(), "dead")) {
        PhysicsAnimator* animator = physicsAnimator();
        // A dead mammal gives the root posture back once and is then neither probed nor driven.
        if (animator->isRemoteControlled()) animator->setRemoteControlled(false, false);
        return;
    }
    const PilotGround* ground = pilot();
    const V2f direction = ground->direction();
    const bool steering = ground->enabled() && (direction.x != 0.0f || direction.y != 0.0f);
    if (phase == UpdatePhase::FixedMotion)
        probeGround();
    else
        locomotion(steering);
}

// ---- Ground probing ----------------------------------------------------------------

bool MammalMovement::validateGroundHit(TerrainHit& hit) const {
    if (hit.hit) hit.hit = hit.normal.y > m_groundInclination;
    return hit.hit;
}

// An obstacle is something the preview ray hit but found too steep to walk on. Static bodies
// block, kinematic ones do not, and dynamic ones only above minObstacleMass: with a limit of 2, a
// body of mass 1.5 is no obstacle.
bool MammalMovement::hasObstacleAhead() const {
    b2Fixture* ahead = preview.hit.hit && !preview.valid ? preview.hit.fixture() : nullptr;
    if (!ahead) return false;
    b2Body* body = ahead->GetBody();
    if (!body) return false;
    if (body->GetType() == b2_staticBody) return true;
    if (body->GetType() != b2_dynamicBody) return false;
    // The same mass the terrain ray weighs ground by.
    return body->GetMass() > minObstacleMass;
}

// Midway between the wheels if both are grounded, for example (3, 1.5) for wheels at (2, 1) and
// (4, 2); otherwise the grounded wheel, and failing that the root. Without any of these, out stays
// as the caller set it.
void MammalMovement::groundPosition(V2f& out) const {
    const Box2dFixture* rear = wheel(Rear);
    const Box2dFixture* front = wheel(Front);
    const Box2dBody* rearBody = rear ? rear->body() : nullptr;
    const Box2dBody* frontBody = front ? front->body() : nullptr;
    const bool rearValid = probes[Rear].valid && rearBody;
    const bool frontValid = probes[Front].valid && frontBody;
    if (rearValid && frontValid) {
        const V2f a = rearBody->position();
        const V2f b = frontBody->position();
        out = V2f((a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f);
    } else if (rearValid) {
        out = rearBody->position();
    } else if (frontValid) {
        out = frontBody->position();
    } else if (const Box2dBody* root = rootBody()) {
        out = root->position();
    }
}

// Appends to the list without clearing it. The rays skip these collision groups, so the mammal
// neither finds its own torso as ground nor the object it carries.
void MammalMovement::collectIgnoredGroups(std::vector<i16>& out) const {
    out.reserve(out.size() + 2);
    if (const Box2dFixture* torso = torsoMain()) out.push_back(torso->filter().groupIndex);
    const Grabber* holder = grabber();
    if (!holder || !holder->isGrabbing()) return;
    // A held object need not have a fixture: then it adds no group.
    const Node* held = holder->grabbedNode();
    if (const Box2dFixture* fixture = held ? held->getComponent<Box2dFixture>() : nullptr)
        out.push_back(fixture->filter().groupIndex);
}

void MammalMovement::probeGround() {
    std::vector<i16> groups;
    collectIgnoredGroups(groups);
    const MammalStateMachine* machine = stateMachine();
    const AnimationController* controller = animationController();
    const bool mirrored = controller->isMirrored();

    // The rays run against these directions. At this point probes and preview still hold the
    // previous pass, so the last known slope decides where to look; they must be read before being
    // reset below.
    V2f up[2];
    if (mmStateIs(machine, "land") || preview.valid) {
        up[Rear] = up[Front] = preview.hit.normal;
    } else {
        for (Side side : {Rear, Front}) {
            const Side other = side == Rear ? Front : Rear;
            if (probes[side].valid) {
                up[side] = probes[side].hit.normal;
            } else if (probes[other].valid) {
                up[side] = probes[other].hit.normal;
            } else {
                // With no ground known to either wheel, the rays search diagonally, one down-left
                // and one down-right. A mirrored mammal swaps the two sides on alternate passes.
                const bool m = mirrored && !alternateProbe;
                up[side] = (m ? 1 : 0) == static_cast<int>(side) ? V2f(0.7f, 0.7f) : V2f(-0.7f, 0.7f);
            }
        }
    }
    alternateProbe = !alternateProbe;

    const bool jumping = mmStateIs(machine, "jump");
    Box2dFixture* torso = torsoMain();
    for (Side side : {Rear, Front}) {
        GroundProbe& probe = probes[side];
        probe.valid = false;
        // Skips the ray but leaves the hit itself untouched, since locomotion still reads its
        // normal while jumpRequested is set.
        if (jumping) continue;
        TerrainRaycaster ray(&probe.hit, torso, groups, minObstacleMass);
        const b2Vec2 start = wheel(side)->body()->body()->GetPosition();
        // The ray is maxGroundDist long for a unit normal. With a distance of 1, a wheel at (5, 2)
        // and a direction of (0.7, 0.7) it ends at (4.3, 1.3).
        const b2Vec2 end(start.x - maxGroundDist * up[side].x, start.y - maxGroundDist * up[side].y);
        if (Tulvar::instance().debugStageActive())
            drawLine(Box2dManager::fromPhysics(start), Box2dManager::fromPhysics(end), color4f(1.0f, 0.0f, 0.0f, 1.0f));
        // A position that is not a number casts no ray.
        if (!std::isnan(start.x)) ray.castPhysics(start, end);
        probe.valid = probe.hit.hit && probe.hit.normal.y > m_groundInclination;
    }

    // Reset before the early return, so that a mammal that stops steering or begins to flip does
    // not go on using an old preview.
    preview.hit.hit = false;
    preview.valid = false;
    const PilotGround* ground = pilot();
    const V2f direction = ground->direction();
    const bool steering = ground->enabled() && (direction.x != 0.0f || direction.y != 0.0f);
    const bool walking = mmStateIs(machine, "run") || mmStateIs(machine, "walk");
    const bool airborne = mmStateIs(machine, "fall") || mmStateIs(machine, "land");
    if (!steering || !(walking || airborne) || controller->flipTarget != 0.0f) return;

    TerrainRaycaster ray(&preview.hit, torso, groups, minObstacleMass);
    // Picks the wheel that leads in the direction of travel: the front one when the mammal moves
    // the way it faces, the rear one when it backs up.
    const Side k = (mirrored != (direction.x > 0.0f)) ? Front : Rear;
    const b2Vec2 start = wheel(k)->body()->body()->GetPosition();
    b2Vec2 end;
    if (walking && probes[k].valid) {
        // Looks along the ground, not straight ahead. With previewDist 0.1, moving right on a
        // slope whose normal is (-0.6, 0.8), d is 1 and the ray ends 0.8 further right and 0.6
        // higher.
        const V2f n = probes[k].hit.normal;
        const f32 d = mmSign(direction.x) * previewDist * 10.0f;
        end = b2Vec2(start.x + n.y * d, start.y - n.x * d);
    } else {
        // Without ground at the leading wheel the ray follows the flight, and the distance acts as
        // a time in seconds: at a velocity of (3, -10) a factor of 0.1 looks (0.3, -1) ahead.
        const b2Vec2 v = rootBody()->body()->GetLinearVelocity();
        const f32 f = mmStateIs(machine, "fall") ? previewDistFall : previewDist;
        end = b2Vec2(start.x + f * v.x, start.y + f * v.y);
    }
    ray.castPhysics(start, end);
    preview.valid = preview.hit.hit && preview.hit.normal.y > m_groundInclination;
}

// ---- Jump planning -----------------------------------------------------------------

f32 MammalMovement::gravity() const {
    const Box2dBody* root = rootBody();
    const b2Body* body = root ? root->body() : nullptr;
    // The size of the pull on this body, with the sign of the world's gravity removed; 0 without a
    // body, which makes the jump planning refuse the jump.
    return body ? std::fabs(Box2dManager::gravity().y) * body->GetGravityScale() : 0.0f;
}

namespace {

// The square of the launch speed that carries a body through the offset (dx, dy) when it leaves at
// this angle. With g 10, an offset of (4, 0) and 45 degrees it is 160 / 4 = 40, a speed of about
// 6.3. It is negative if the target lies above the launch line, which no speed can reach.
f32 mmSpeedSquared(f32 g, f32 dx, f32 dy, f32 angle) {
    const f32 c = std::cos(angle);
    return -g * dx * dx / (2.0f * c * c * (dy - std::tan(angle) * dx));
}

// The launch angle that puts the top of the arc at d, since the launch slope is twice the slope to
// the apex. For (2, 1) the tangent is 1 and the angle 45 degrees; for (-2, 1) it is 135, so the
// cosine carries the direction.
f32 mmApexAngle(V2f d) { return std::atan2(2.0f * d.y / std::fabs(d.x), mmSign(d.x)); }

} // namespace

f32 MammalMovement::apexJumpAngle(V2f apex) const {
    const Box2dBody* root = rootBody();
    const V2f from = root ? root->position() : V2f(0.0f, 0.0f);
    return mmApexAngle(V2f(apex.x - from.x, apex.y - from.y));
}

// Returns -1 if no speed reaches the target at this angle and 0 if the formula gives zero or no
// number; only a positive result is a jump.
f32 MammalMovement::jumpSpeed(V2f target, f32 angle) const {
    const Box2dBody* root = rootBody();
    const V2f from = root ? root->position() : V2f(0.0f, 0.0f);
    const f32 f = mmSpeedSquared(gravity(), target.x - from.x, target.y - from.y, angle);
    // Also a NaN (a target straight above or below) is no flight.
    if (!(f >= 0.0f)) return f < 0.0f ? -1.0f : 0.0f;
    return std::sqrt(f);
}

// Writes out even when it returns false, so use the vector only after a true result. The jump is
// refused above jumpVelocity: with a limit of 10, a needed speed of 12 fails.
bool MammalMovement::jumpVelocityTo(V2f target, V2f& out, f32 angle) const {
    const f32 s = jumpSpeed(target, angle);
    out = V2f(s * std::cos(angle), s * std::sin(angle));
    return s > 0.0f && s <= jumpVelocity;
}

bool MammalMovement::apexJumpVelocityTo(V2f apex, V2f& out) const {
    return jumpVelocityTo(apex, out, apexJumpAngle(apex));
}

// Flies the planned arc in five straight pieces and casts a ray along each, stopping at the first
// hit. The points are cleared first, so a jump refused for its speed leaves no path to draw.
bool MammalMovement::checkedJumpVelocityTo(V2f target, V2f& out, f32 angle) {
    trajectoryPoints.clear();
    if (!jumpVelocityTo(target, out, angle)) return false;
    const f32 s = mmLength(out);
    const f32 sc = s * std::cos(angle);
    // Twice the squared horizontal speed, so that the drop at a distance x is x * x * g / k
    // without working out a time.
    const f32 k = 2.0f * sc * sc;
    const f32 t = std::tan(angle);
    // The root needs no check here: without its body gravity is 0, the needed speed is not
    // positive, and the method has already returned false.
    const V2f position = rootBody()->position();
    // Signed, so a target to the left is walked in negative steps; the fifth point falls on the
    // target apart from rounding.
    const f32 step = (target.x - position.x) / 5.0f;
    const f32 g = gravity();
    std::vector<i16> groups;
    collectIgnoredGroups(groups);
    TerrainHit hit;
    TerrainRaycaster ray(&hit, torsoMain(), groups, minObstacleMass);
    V2f prev = position;
    for (int i = 1; i <= 5; ++i) {
        trajectoryPoints.push_back(prev);
        const f32 x = static_cast<f32>(i) * step;
        const V2f p(position.x + x, position.y + t * x - x * x * g / k);
        if (ray.cast(prev, p)) {
            trajectoryPoints.push_back(p);
            // Only a hit on the last segment, which ends at the target, lands.
            return std::fabs(target.x - p.x) <= 5e-05f && std::fabs(target.y - p.y) <= 5e-05f;
        }
        prev = p;
    }
    trajectoryPoints.push_back(prev);
    return true;
}

void MammalMovement::drawFlight(V2f from, f32 angle, f32 speed, u32 segments) const {
    const f32 t = std::tan(angle);
    // Steps of 3 along the launch line, projected onto x. Past 90 degrees the cosine is negative
    // and the arc is drawn to the left.
    const f32 h = 3.0f * std::cos(angle);
    const f32 sc = speed * std::cos(angle);
    const f32 k = 2.0f * sc * sc;
    const f32 g = gravity();
    V2f prev = from;
    for (u32 i = 0; i < segments; ++i) {
        const f32 x = static_cast<f32>(i) * h;
        const V2f p(from.x + x, from.y + t * x - x * x * g / k);
        drawLine(prev, p, color4f(0.0f, 1.0f, 1.0f, 1.0f));
        prev = p;
    }
}

void MammalMovement::drawJumpTrajectory(u32 segments, f32 angle, f32 speed) const {
    const Box2dBody* root = rootBody();
    if (root) drawFlight(root->position(), angle, speed, segments);
}

void MammalMovement::drawApexTrajectory(V2f from, V2f apex, u32 segments) const {
    const V2f d(apex.x - from.x, apex.y - from.y);
    const f32 angle = mmApexAngle(d);
    const f32 f = mmSpeedSquared(gravity(), d.x, d.y, angle);
    // A target that no speed reaches is drawn with speed 0.
    drawFlight(from, angle, f >= 0.0f ? std::sqrt(f) : 0.0f, segments);
}

void MammalMovement::drawTrajectory() const {
    for (std::size_t i = 1; i < trajectoryPoints.size(); ++i)
        drawLine(trajectoryPoints[i - 1], trajectoryPoints[i], color4f(0.0f, 1.0f, 1.0f, 1.0f));
    const Box2dBody* root = rootBody();
    const PilotGround* ground = pilot();
    if (root && ground && canMove()) {
        const V2f at = root->position();
        const V2f d = ground->direction();
        drawLine(at, V2f(at.x + 10.0f * d.x, at.y + 10.0f * d.y), color4f(1.0f, 1.0f, 1.0f, 1.0f));
    }
}

// ---- Locomotion ------------------------------------------------------------------------

void MammalMovement::locomotion(bool steering) {
    const MammalStateMachine* machine = stateMachine();
    PilotGround* ground = pilot();
    Box2dBody* root = rootBody();
    PhysicsAnimator* animator = physicsAnimator();
    AnimationController* controller = animationController();
    const V2f direction = ground->direction();
    const std::string state = machine->currentStateName().c_str();
    const bool idle = mmInIdle(machine);
    const u64 underwater = GameTag::underwater;

    // 1. Heading into a steep soft platform, raise the walkable limit to
    // just above its slope for a while: it stops being ground for the rays
    // and becomes passable for the contacts.
    if (adaptiveGroundInclination > 0.0f && state != "fall" && state != "land") {
        // A value of 1 can never pass the test below, so nothing happens without a soft hit ahead.
        f32 a = 1.0f;
        if (preview.hit.hit && preview.hit.soft) a = mmDot(direction, preview.hit.normal);
        // The dot product is negative when heading into the slope. With a setting of 0.3, moving
        // along (1, 0) against a normal of (-0.8, 0.6) gives -0.8 and raises the limit to 0.61,
        // just past that slope's 0.6. Pushing on restarts the timer.
        if (steering && a < -adaptiveGroundInclination) {
            setGroundInclination(std::fabs(preview.hit.normal.y) + 0.01f);
            TaskManager& tasks = TaskManager::instance();
            tasks.cancel(m_restoreInclinationTask, false);
            tasks.schedule(m_restoreInclinationTask, false, false, adaptiveGroundDuration);
        }
    }

    // 2. The root posture is the movement's, unless grabbed, dead or idling
    // with the animation in charge.
    const bool wantRemote = state != "grabbed" && state != "dead" && !(idle && animateRootBody);
    if (wantRemote != animator->isRemoteControlled()) animator->setRemoteControlled(wantRemote, true);

    // 3. Drive.
    const V2f velocity = root->velocity();
    if (state == "swim") {
        // A force in proportion to the missing speed, sideways only. With speed 10, force 5 and a
        // velocity of 4, steering right gives 30; letting go gives -20 and slows the swimmer.
        root->applyForceAtCenter(V2f((mmSign(direction.x) * swimSpeed - velocity.x) * swimForce, 0.0f), true);
    } else if ((state != "jump" || jumpRequested) && state != "fall" && state != "land" && state != "stunned") {
        // Each wheel adds its own share to the root, so two grounded wheels push about twice as
        // hard as one.
        for (Side side : {Rear, Front}) {
            const GroundProbe& probe = probes[side];
            if (!probe.valid && !jumpRequested) continue;
            const V2f n = probe.hit.normal;
            const V2f tangent(n.y, -n.x);
            const f32 a = steering ? mmDot(direction, tangent) : 0.0f;
            // Only the sign of the steering along the ground counts: a direction of (0.2, 0) on
            // flat ground already asks for full speed. While a jump is pending the target speed is
            // 0.
            const f32 sa = jumpRequested ? 0.0f : mmSign(a);
            f32 speed = m_walkSpeed * sa;
            if (!ground->isWalking) speed *= runSpeedFactor;
            const V2f target(speed * tangent.x, speed * tangent.y);
            const V2f dv(target.x - velocity.x, target.y - velocity.y);
            const f32 k = steering && !jumpRequested ? acceleration : deceleration;
            const f32 length = mmLength(dv);
            const f32 e = length > 0.0f ? dv.y / length : dv.y;
            V2f force;
            // Compares how steeply the wanted change points with the slope of the ground on that
            // side. On flat ground with k 10, a change of (2, 1) becomes a force of (20, 0), so
            // the drive does not lift the mammal, whereas (2, -1) is kept whole as (20, -10).
            if (e > mmSign(dv.x) * tangent.y) {
                // The change points above the ground: only its part along it.
                const f32 along = k * mmDot(dv, tangent);
                force = V2f(along * tangent.x, along * tangent.y);
            } else {
                force = V2f(k * dv.x, k * dv.y);
            }
            // Presses the mammal against the ground, opposite to its normal, so that it holds on
            // slopes. Without a fixture, or with one tagged underwater, there is no such pull.
            if (b2Fixture* under = probe.hit.fixture(); under && !mmFixtureNodeHas(under, underwater))
                force = V2f(force.x - gripForce * n.x, force.y - gripForce * n.y);
            root->applyForceAtCenter(force, true);
        }
    }

    // 4. Pin resting wheels.
    if (stickyDelay >= 0.0f && !m_node->hasAnyTag(underwater)) {
        updateSticky(Front);
        updateSticky(Rear);
    }

    // 5. Turn round toward the direction of motion.
    f32 limit = -1.0f;
    // The limit stays at -1 in other states, which then never turn the mammal round.
    if (state == "run" || state == "walk") limit = turnAroundVelocityThreshold;
    if (state == "swim") limit = 3.0f * turnAroundVelocityThreshold;
    if (limit >= 0.0f) {
        const bool mirrored = controller->isMirrored();
        // Turns only once the speed against the facing passes the limit, so that small jolts do
        // not flip the animal. With a threshold of 3 an unmirrored walker flips beyond -3, and a
        // swimmer beyond -9.
        if ((mirrored && velocity.x > limit) || (!mirrored && velocity.x < -limit)) controller->flip();
    }

    // 6.
    if (!wantRemote) return;
    // The animator reads the root's target angle and torque from this record; steps 7 and 8 fill
    // it.
    Animation::Keyframe& record = animator->startPose;
    b2Body* body = root->body();

    // 7. In the air the body tilts with its flight path.
    f32 f = -1.0f;
    if ((state == "fall" || state == "swim") && postureFactor > 0.0f) f = postureFactor;
    // After the launch the body follows its path completely, whereas falling and swimming move it
    // only by postureFactor: at 0.5 the target lies halfway between the present angle and the
    // clamped one.
    if (state == "jump" && !jumpRequested) f = 1.0f;
    // A body at rest has no flight direction, and dividing by its speed would fail.
    if (f > 0.0f && mmLength(velocity) > mmEpsilon) {
        const f32 length = mmLength(velocity);
        const V2f u(velocity.x / length, velocity.y / length);
        const V2f ref = controller->isMirrored() ? V2f(-1.0f, 0.0f) : V2f(1.0f, 0.0f);
        const f32 alpha =
            std::clamp(signedAngle(ref, u) * mmRadToDeg, -maxJumpPostureAngle, maxJumpPostureAngle);
        const f32 c = body->GetAngle();
        record.setTargetValue(c + f * angleDifference(c, alpha * mmDegToRad));
        record.setMaxTorqueFactor(maxRootTorque);
        animator->mirrorTargets = false;
    }

    // 8. On the ground it stands along the ground's normal.
    const bool landingAhead = state == "land" && preview.valid;
    if (!landingAhead) {
        // Without ground the angle from step 7 stands. With a grounded wheel, a falling or
        // swimming mammal goes on, and the ground's angle replaces it.
        if (!probes[Rear].valid && !probes[Front].valid) return;
        if (state == "jump" && !jumpRequested && !(idle && !animateRootBody)) return;
    }
    V2f n;
    if (state == "land" || preview.valid) {
        n = preview.hit.normal;
    } else {
        n = V2f(0.0f, 0.0f);
        for (const GroundProbe& probe : probes)
            if (probe.valid) n = V2f(n.x + probe.hit.normal.x, n.y + probe.hit.normal.y);
        const f32 length = mmLength(n);
        // With no valid probe, or with normals that cancel out, there is no direction to stand
        // along.
        if (length <= 0.0f) return;
        n = V2f(n.x / length, n.y / length);
    }
    f32 theta = std::acos(std::clamp(0.0f * n.x + n.y, -1.0f, 1.0f)) * mmRadToDeg;
    const f32 rad = theta * mmDegToRad;
    // acos loses the side of the lean, so the positive angle is tried first and negated if it does
    // not reproduce the normal. A normal of (-0.6, 0.8) gives about 36.9 degrees and (0.6, 0.8)
    // gives -36.9.
    if (!(std::fabs(n.x + std::sin(rad)) < 0.01f && std::fabs(n.y - std::cos(rad)) < 0.01f)) theta = -theta;
    const f32 phi = theta * mmDegToRad;
    const f32 d = std::fabs(angleDifference(body->GetAngle(), phi));
    f32 torque = maxRootTorque;
    if (state == "land" || !preview.valid || state == "eating") {
        f32 t = 1.0f;
        // Fades the torque from full at a quarter turn of error to none inside the dead zone, so a
        // mammal standing nearly right is left alone. With a zone of 0.2 an error of 0.885 gives
        // half the torque. The test avoids a division by zero.
        if (torqueDeadZone != mmHalfPi) t = std::clamp((d - mmHalfPi) / (torqueDeadZone - mmHalfPi), 0.0f, 1.0f);
        torque *= 1.0f - t;
    }
    record.setMaxTorqueFactor(torque);
    record.setTargetValue(m_node->scale().x < 0.0f ? -phi : phi);
    // Step 7 sets this to false and it keeps its value between steps, so both branches must write
    // it.
    animator->mirrorTargets = true;
}

// Launches the jump the pilot asked for. The request flag is cleared first, so the next locomotion
// step no longer brakes the mammal; without a pilot or root nothing else happens.
void MammalMovement::jump() {
    jumpRequested = false;
    PilotGround* ground = pilot();
    Box2dBody* root = rootBody();
    AnimationController* controller = animationController();
    if (!ground || !root) return;
    const V2f impulse = ground->requestedJump;
    // Faces the way of the jump before leaving the ground; a request with no sideways part counts
    // as facing right.
    if (controller && (impulse.x < 0.0f) != controller->isMirrored()) controller->setFlipped(!controller->isMirrored());
    // A duration of -1 starts no timer, so soft ground stays passable until another call removes
    // the tag, for example when a path point is reached.
    setSoftCollisionFilter(true, -1.0f);
    // Stops all the parts first, because the impulse adds to whatever motion is left and the
    // planned arc assumes a start from rest.
    root->setVelocityRecursive(V2f(0.0f, 0.0f));
    root->setAngularVelocityRecursive(0.0f);
    // The impulse gives the whole mammal, wheels and held load included,
    // the planned velocity; the root's model mass, which the mass-independent
    // impulse is scaled by, is the part of it that the factor leaves out.
    f32 m = 1.0f;
    if (root->modelMass() > 0.0f) {
        f32 launched = mmWholeMass(getNode());
        const Grabber* holder = grabber();
        if (holder && holder->isGrabbing()) {
            // A held object need not have a body: then it adds nothing.
            const Node* held = holder->grabbedNode();
            if (const Box2dBody* heldBody = held ? held->getComponent<Box2dBody>() : nullptr)
                launched += heldBody->modelMass();
        }
        // With a model mass of 4, a whole mammal of 6 and a load of 2, the factor is 8 / 4 = 2.
        if (launched > 0.0f) m = launched / root->modelMass();
    }
    root->applyImpulseAtCenter(V2f(m * impulse.x, m * impulse.y), true);
}

void MammalMovement::softCollisionOff(bool on, f32 duration) { setSoftCollisionFilter(on, duration); }

// Adds or removes the softcollision tag in the filters of wheels and torso. Without a filter on
// the rear wheel it does nothing; other parts that lack one are skipped. The tag is never added
// twice, and a filter is written only if its tags change.
void MammalMovement::setSoftCollisionFilter(bool on, f32 duration) {
    Box2dFixture* rear = wheel(Rear);
    if (!rear || !rear->nodeFilter()) return;
    const FixedSymbol tag("softcollision");
    for (Box2dFixture* fixture : {wheel(Front), rear, torsoMain(), torsoBack()}) {
        NodeFilter* filter = fixture ? fixture->nodeFilter() : nullptr;
        if (!filter) continue;
        std::vector<FixedSymbol> tags = filter->tags();
        const auto found = std::find(tags.begin(), tags.end(), tag);
        if (on && found == tags.end()) {
            tags.push_back(tag);
            filter->setTags(tags);
        } else if (!on && found != tags.end()) {
            tags.erase(found);
            filter->setTags(tags);
        }
    }
    if (on && duration > 0.0f) {
        TaskManager& tasks = TaskManager::instance();
        // Cancelled before it is scheduled, so a repeated request counts its full duration from
        // the latest call.
        tasks.cancel(m_softCollisionTask, false);
        tasks.schedule(m_softCollisionTask, false, false, duration);
    }
}

bool MammalMovement::isSemipermeable() const {
    // False while a timed softcollision period is still running, even though the node carries the
    // tag.
    return !TaskManager::instance().isScheduled(m_softCollisionTask) && m_node &&
           m_node->hasAnyTag(SoftCollision::useSemipermeabilityTag);
}

// Pins a wheel that rests on something while the mammal is idle, eating or sitting. The pin comes
// after stickyDelay, and the check for a scheduled task keeps later steps from starting the delay
// again; it is taken off as soon as contact or state no longer fit.
void MammalMovement::updateSticky(Side side) {
    const MammalStateMachine* machine = stateMachine();
    if (probes[side].wheelContact && (mmInIdle(machine) || mmStateIs(machine, "eating") || mmStateIs(machine, "sit"))) {
        TaskManager& tasks = TaskManager::instance();
        if (!stickyOn[side] && !tasks.isScheduled(m_stickyTasks[side]))
            tasks.schedule(m_stickyTasks[side], false, false, stickyDelay);
    } else if (stickyOn[side]) {
        setSticky(side, false);
    }
}

void MammalMovement::setSticky(Side side, bool on) {
    stickyOn[side] = on;
    // A pin that is still waiting must not come after the wheel has been released.
    if (!on) TaskManager::instance().cancel(m_stickyTasks[side], false);
    Box2dFixture* fixture = wheel(side);
    Node* wheelNode = fixture ? fixture->getNode() : nullptr;
    if (!wheelNode) return;
    auto* joint = static_cast<Box2dRevoluteJoint*>(wheelNode->findComponent(
        static_cast<u16>(Box2dRevoluteJoint::s_componentType.id), false, Symbol::find("stickyJoint"), false, false));
    if (!joint || Symbol::find("stickyJoint").empty()) return;
    // The joint already exists or is already gone as asked. This lets callers switch off freely,
    // as saving and state changes do.
    if ((joint->joint() != nullptr) == on) return;
    Node* groundNode = on && probes[side].hit.hit ? mmNodeOfFixture(probes[side].hit.fixture()) : nullptr;
    Box2dBody* wheelBody = fixture->body();
    if (on && groundNode && wheelBody) {
        // Fixes the wheel where it stands now: the other end goes to the node of the ground it was
        // probed on, with the anchor given in world coordinates, and the joint is created last,
        // when its settings are complete.
        joint->setBodyANode(groundNode);
        joint->setAnchorAInWorld(true);
        joint->setAnchorA(wheelBody->position());
        joint->createJoint(true);
    } else {
        joint->destroyJoint(false);
    }
}

} // namespace TulvarGames
