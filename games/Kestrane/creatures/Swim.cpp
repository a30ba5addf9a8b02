/*
 * Moves a fish in two ways. In routine, zigZag and zigZagUp it swims by single fin strokes that a
 * timer repeats, while in alarm and accomplished the component is active and update pushes it
 * steadily, down or up. Stage 2 adds the states inAir, zigZag and zigZagUp to the brain, and the
 * enter event of each state sets heading, rotation, timers and activity for it. A grabbed fish
 * dives, climbs away once it hits ground, then zigzags down until it hits ground again. Once
 * released it rises until it reaches the routine depth or the air.
 */
#include "Kestrane/creatures/Swim.h"

#include <cmath>
#include <cstring>
#include <string>
#include "Kestrane/bird/BirdPosture.h"
#include "Kestrane/creatures/CreatureBrain.h"
#include "Kestrane/creatures/CreatureValues.h"
#include "Kestrane/creatures/FishSupport.h"
#include "Kestrane/creatures/OrientToVelocity.h"
#include "Kestrane/environment/Buoyancy.h"
#include "Kestrane/environment/Water.h"
#include "components/box2d/Box2dBody.h"
#include "components/box2d/CollisionEvent.h"
#include "components/motion/MotionSupport.h"
#include "componentsystem/ComponentManager.h"
#include "core/EventJoin.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/Tulvar.h"
#include "core/actions/ActionManager.h"
#include "core/actions/ActionTargets.h"
#include "core/actions/BodyActions.h"
#include "core/actions/NodeActions.h"
#include "core/properties/PropertyManager.h"
#include "core/properties/PropertyRegistrar.h"
#include "core/stateMachine/Condition.h"
#include "core/stateMachine/State.h"
#include "core/stateMachine/Transition.h"
#include "core/tasks/Task.h"
#include "core/tasks/TaskManager.h"
#include "platform/Logger.h"
#include "utils/Random.h"

namespace TulvarGames {

using namespace TUL;

TUL_REGISTER_COMPONENT(Swim, UpdatePhase::FixedLogic)

namespace {

// The shortest time between a turn caused by a collision and the next collision that is looked at,
// on the engine's clock.
constexpr f32 swimCollisionPause = 0.5f;

f32 swimNow() { return MotionClock::engine().currentTime(); }

f32 swimRandom(V2f range) { return randomRange(range.x, range.y); }

// A zero vector comes back as it is, since it has no direction.
V2f swimNormalised(V2f v) {
    const f32 length = std::sqrt(v.x * v.x + v.y * v.y);
    return length > 0.0f ? v / length : v;
}

// Whether some fixture pair of the two bodies really overlaps, not only
// touches.
bool swimBodiesOverlap(const b2Body* a, const b2Body* b) {
    // Tests each child of each shape, because a chain shape has one child per edge and child 0
    // alone would cover only its first edge. The first overlapping pair ends the search.
    if (!a || !b) return false;
    for (const b2Fixture* fa = a->GetFixtureList(); fa; fa = fa->GetNext())
        for (const b2Fixture* fb = b->GetFixtureList(); fb; fb = fb->GetNext())
            for (int ca = 0; ca < fa->GetShape()->GetChildCount(); ++ca)
                for (int cb = 0; cb < fb->GetShape()->GetChildCount(); ++cb)
                    if (b2TestOverlap(fa->GetShape(), ca, fb->GetShape(), cb, a->GetTransform(), b->GetTransform()))
                        return true;
    return false;
}

// The bool property of the sibling, or a test that never holds without it.
void swimTest(PropertyTransition* transition, Component* owner, const char* className, const char* propertyName,
              bool expected) {
    const PropertyBase* property = PropertyManager::instance().findProperty(className, propertyName);
    if (owner && property)
        transition->addCondition(property, expected, owner);
    else
        transition->conditions.push_back(new Condition0(nullptr, nullptr, true));
}

} // namespace

void Swim::registerProperties() {
    const PropertyRegistrar<Def> defs{"Swim::Def"};
    defs.field<f32>(ValueType::F32, "diveSpeed", "step=1 min=0", &Def::diveSpeed, 500.0f);
    defs.field<V2f>(ValueType::Vec2f, "turnAroundPause", "", &Def::turnAroundPause, V2f(3.0f, 5.0f));
    defs.field<f32>(ValueType::F32, "finImpulse", "", &Def::finImpulse, 100.0f);
    defs.field<V2f>(ValueType::Vec2f, "finDuration", "", &Def::finDuration, V2f(0.05f, 0.2f));
    defs.field<V2f>(ValueType::Vec2f, "finPause", "", &Def::finPause, V2f(0.2f, 0.8f));
    defs.field<f32>(ValueType::F32, "interpolationFactor", "step=0.001 min=0 max=1", &Def::interpolationFactor, 0.01f);
    defs.field<V2f>(ValueType::Vec2f, "zigZagYRange", "step=0.1 min=0 max=1", &Def::zigZagYRange, V2f(0.2f, 0.5f));
    defs.field<V2f>(ValueType::Vec2f, "zigZagTurnAroundPause", "", &Def::zigZagTurnAroundPause, V2f(1.0f, 3.0f));
    defs.field<f32>(ValueType::F32, "zigZagFinImpulse", "step=10 min=0", &Def::zigZagFinImpulse, 3000.0f);
    defs.field<V2f>(ValueType::Vec2f, "zigZagFinPause", "", &Def::zigZagFinPause, V2f(0.1f, 0.2f));

    using S = Swim;
    const PropertyRegistrar<S> own{"Swim"};
    own.field<f32>(ValueType::F32, "diveSpeed", "step=1 min=0", &S::diveSpeed, 500.0f);
    own.field<V2f>(ValueType::Vec2f, "turnAroundPause", "", &S::turnAroundPause, V2f(3.0f, 5.0f));
    own.field<f32>(ValueType::F32, "finImpulse", "", &S::finImpulse, 100.0f);
    own.field<V2f>(ValueType::Vec2f, "finDuration", "", &S::finDuration, V2f(0.05f, 0.2f));
    own.field<V2f>(ValueType::Vec2f, "finPause", "", &S::finPause, V2f(0.2f, 0.8f));
    own.field<f32>(ValueType::F32, "interpolationFactor", "step=0.001 min=0 max=1", &S::interpolationFactor, 0.01f);
    own.field<V2f>(ValueType::Vec2f, "zigZagYRange", "step=0.1 min=0 max=1", &S::zigZagYRange, V2f(0.2f, 0.5f));
    own.field<V2f>(ValueType::Vec2f, "zigZagTurnAroundPause", "", &S::zigZagTurnAroundPause, V2f(1.0f, 3.0f));
    own.field<f32>(ValueType::F32, "zigZagFinImpulse", "step=10 min=0", &S::zigZagFinImpulse, 3000.0f);
    own.field<V2f>(ValueType::Vec2f, "zigZagFinPause", "", &S::zigZagFinPause, V2f(0.1f, 0.2f));
    // Read-only, but it has to be registered: buildStates finds it by this name to drive the
    // change to zigZagUp.
    own.ro<bool, &S::hitGround>(ValueType::Bool, "hitGround", "");
}

// ---- Lifecycle -------------------------------------------------------------------

void Swim::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    using S = Swim;
    EventManager& events = EventManager::instance();
    if (stage == 0) {
        m_hitGround = false;
        m_built = false;
        m_body = m_buoyancy = m_orient = m_brain = PoolHandle();
        m_turnTask = m_finTask = m_stroke = PoolHandle();
    } else if (stage == 2) {
        if (!m_node) return;
        bindSiblings();
        // The brain keeps the added states, so a second run of stage 2 must not build them again.
        // Only stage 0 clears the flag.
        if (!m_built) {
            m_built = true;
            buildStates();
        }
        TaskManager& tasks = TaskManager::instance();
        if (!tasks.isValid(m_turnTask)) m_turnTask = (new Task0<void, S>(this, &S::turnAround))->handle();
        if (!tasks.isValid(m_finTask)) m_finTask = (new Task0<void, S>(this, &S::sendFin))->handle();
        m_lastTurnTime = 0.0f;
        m_currentDirection = m_targetDirection = V2f(1.0f, 0.0f);
        m_stroke = PoolHandle();
        joinOnce<S, &S::onEnterRoutine>(this, events.getNodeEvent(m_node, "enterRoutine"));
        // The same test as in buildStates. With a diveSpeed of 0 the fish has neither the zigzag
        // states nor a reaction to alarm and accomplished, and only routine and inAir matter to
        // it.
        if (diveSpeed > 0.0f) {
            joinOnce<S, &S::onEnterAlarm>(this, events.getNodeEvent(m_node, "enterAlarm"));
            joinOnce<S, &S::onEnterAccomplished>(this, events.getNodeEvent(m_node, "enterAccomplished"));
            joinOnce<S, &S::onEnterZigZag>(this, events.getNodeEvent(m_node, "enterZigZag"));
            joinOnce<S, &S::onEnterZigZagUp>(this, events.getNodeEvent(m_node, "enterZigZagUp"));
        }
        joinOnce<S, &S::onEnterInAir>(this, events.getNodeEvent(m_node, "enterInAir"));
    } else if (stage == 3) {
        if (!m_node) return;
        // Collisions and strokes are listened to one stage later, when the siblings and states of
        // stage 2 are in place.
        joinOnce<S, &S::onCollision>(this, events.getNodeEvent(m_node, "onCollision"));
        joinOnce<S, &S::onFin>(this, events.getNodeEvent(m_node, "onFin"));
    }
}

void Swim::bindSiblings() {
    Box2dBody* own = m_node->getComponent<Box2dBody>();
    m_body = Actions::handleOf(own);
    // Kept for onEnterInAir, which gives the body this damping again.
    m_savedLinearDamping = own ? own->savedLinearDamping() : 0.0f;
    m_buoyancy = siblingHandle<Buoyancy>(m_node);
    m_orient = siblingHandle<OrientToVelocity>(m_node);
    m_brain = siblingHandle<CreatureBrain>(m_node);
    reportMissingFishSiblings("Swim", m_node,
                              {{m_body, "Box2dBody"}, {m_buoyancy, "Buoyancy"}, {m_orient, "OrientToVelocity"},
                               {m_brain, "CreatureBrain"}});
}

void Swim::buildStates() {
    CreatureBrain* b = brain();
    State* routine = b ? b->getState("routine") : nullptr;
    State* alarm = b ? b->getState("alarm") : nullptr;
    State* accomplished = b ? b->getState("accomplished") : nullptr;
    // Tested before the first new, so a brain lacking one of the three states gets no additions
    // and nothing is left allocated.
    if (!routine || !alarm || !accomplished) return;
    Component* floats = buoyancy();
    const PropertyBase* hit = PropertyManager::instance().findProperty("Swim", "hitGround");

    auto* inAir = new State("inAir", true, m_node);
    // One transition object serves several states: routine and accomplished here, and zigZagUp
    // further down.
    auto* toAir = new PropertyTransition(inAir);
    swimTest(toAir, floats, "Buoyancy", "isInsideWater", false);
    accomplished->addTransition(toAir);
    routine->addTransition(toAir);
    auto* backToRoutine = new PropertyTransition(routine);
    swimTest(backToRoutine, floats, "Buoyancy", "isInsideWater", true);
    swimTest(backToRoutine, floats, "Buoyancy", "aboveMaxBuoyancyDepth", true);
    inAir->addTransition(backToRoutine);
    // A rising fish thus has two ways out of accomplished: into the air, or back to routine in the
    // water.
    accomplished->addTransition(backToRoutine);

    if (diveSpeed > 0.0f) {
        auto* zigZagUp = new State("zigZagUp", true, m_node);
        auto* zigZag = new State("zigZag", true, m_node);
        auto* toZigZagUp = new PropertyTransition(zigZagUp);
        // Reads m_hitGround through the property, so the flag set in onCollision moves the brain
        // without an event.
        toZigZagUp->addCondition(hit, true, static_cast<Component*>(this));
        alarm->addTransition(toZigZagUp);
        zigZag->addTransition(toZigZagUp);
        // The climb ends by time: onEnterZigZagUp sends this event with a delay.
        zigZagUp->addTransition(new EventTransition(zigZag, m_node, "zigZagUpFinished"));
        zigZagUp->addTransition(toAir);
        auto* grabbed = new EventTransition(alarm, m_node, "onFishGrabbed");
        routine->addTransition(grabbed);
        accomplished->addTransition(grabbed);
        auto* released = new EventTransition(accomplished, m_node, "onFishReleased");
        alarm->addTransition(released);
        zigZag->addTransition(released);
        for (State* added : {zigZag, zigZagUp}) {
            const std::string name = added->name.c_str();
            if (!b->addState(name.c_str(), added)) {
                TUL_LOG_ERROR("Swim on %s: the brain has a state %s already; it is used as it is",
                              m_node->fullName().c_str(), name.c_str());
                delete added;
            }
        }
    }
    if (!b->addState("inAir", inAir)) {
        TUL_LOG_ERROR("Swim on %s: the brain has a state inAir already; it is used as it is",
                      m_node->fullName().c_str());
        delete inAir;
    }
}

void Swim::release() {
    Component::release();
    TaskManager& tasks = TaskManager::instance();
    // Both tasks point at this component and would call into it after its release.
    tasks.cancel(m_turnTask, true);
    tasks.cancel(m_finTask, true);
    m_turnTask = m_finTask = PoolHandle();
}

void Swim::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    Component::readDef(def, false);
    // The cast is unchecked, so the caller must pass a Swim::Def.
    const Def& d = *static_cast<const Def*>(def);
    diveSpeed = d.diveSpeed;
    turnAroundPause = d.turnAroundPause;
    finImpulse = d.finImpulse;
    finDuration = d.finDuration;
    finPause = d.finPause;
    interpolationFactor = d.interpolationFactor;
    zigZagYRange = d.zigZagYRange;
    zigZagTurnAroundPause = d.zigZagTurnAroundPause;
    zigZagFinImpulse = d.zigZagFinImpulse;
    zigZagFinPause = d.zigZagFinPause;
    CreatureValues::refuseNonFinite(this);
    // Stage 1 has no work of its own here. States and listeners stay as stage 2 made them, so a
    // diveSpeed changed between zero and above zero adds or removes none.
    if (reinit) onInitStage(nullptr, 1);
}

void Swim::writeDef(Component::Def* def) const {
    if (!def) return;
    Component::writeDef(def);
    Def& d = *static_cast<Def*>(def);
    d.diveSpeed = diveSpeed;
    d.turnAroundPause = turnAroundPause;
    d.finImpulse = finImpulse;
    d.finDuration = finDuration;
    d.finPause = finPause;
    d.interpolationFactor = interpolationFactor;
    d.zigZagYRange = zigZagYRange;
    d.zigZagTurnAroundPause = zigZagTurnAroundPause;
    d.zigZagFinImpulse = zigZagFinImpulse;
    d.zigZagFinPause = zigZagFinPause;
}

Component::Def* Swim::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* Swim::defaultDef() const {
    // Made at the first call and shared by all later ones; a caller must not delete it, unlike the
    // result of createDef.
    static const Def* defaults = new Def();
    return defaults;
}

Box2dBody* Swim::body() const { return Actions::liveComponent<Box2dBody>(m_body); }
Buoyancy* Swim::buoyancy() const { return Actions::liveComponent<Buoyancy>(m_buoyancy); }
OrientToVelocity* Swim::orient() const { return Actions::liveComponent<OrientToVelocity>(m_orient); }
CreatureBrain* Swim::brain() const { return Actions::liveComponent<CreatureBrain>(m_brain); }

bool Swim::inState(const char* name) const { return fishBrainIsIn(brain(), name); }

// ---- Motion ----------------------------------------------------------------------

void Swim::update(u32 /*phase*/) {
    const V2f gap = m_targetDirection - m_currentDirection;
    if (std::sqrt(gap.x * gap.x + gap.y * gap.y) > 1.1920929e-7f) {
        const f32 k = interpolationFactor;
        m_currentDirection = m_targetDirection * k + m_currentDirection * (1.0f - k);
    }
    // The blended heading is not normalised, so the push weakens during a turn: halfway, at (0.5,
    // -0.5), a diveSpeed of 500 gives a force of about 354.
    if (Box2dBody* b = body()) b->applyForceAtCenter(m_currentDirection * diveSpeed, false);
}

// Ends the timers and the current stroke but keeps both tasks for the next schedule. Callers that
// want strokes must call it before fin or turnAround, or it would cancel what those have just
// scheduled.
void Swim::stop() {
    TaskManager& tasks = TaskManager::instance();
    tasks.cancel(m_turnTask, false);
    tasks.cancel(m_finTask, false);
    ActionManager::instance().removeAction(m_stroke);
}

void Swim::setFreeRotation(bool free) {
    if (Box2dBody* b = body()) b->setFixedRotation(!free);
    if (OrientToVelocity* o = orient()) o->setActive(free);
    // Fixed rotation alone would hold the fish at whatever angle it had. This action is not stored
    // in m_stroke, so a stop right after it leaves the turning alone.
    if (!free && m_node) ActionManager::instance().runAction(new Actions::RotateNodeTo(m_node, 0.3f, 0.0f));
}

// Goes through the node's event rather than calling fin directly, so an "onFin" sent by other code
// makes the same stroke.
void Swim::sendFin() {
    if (m_node) EventManager::instance().send(m_node, "onFin", nullptr);
}

void Swim::onFin(void* /*payload*/) { fin(); }

void Swim::fin() {
    // Drops a stroke still waiting, so that an early call from turnAround or an event restarts the
    // rhythm instead of adding a second one.
    TaskManager::instance().cancel(m_finTask, false);
    // The brain must already name the new state when its enter event arrives, as the handlers call
    // this method at once.
    const bool zigZagging = inState("zigZag") || inState("zigZagUp");
    const f32 impulse = zigZagging ? zigZagFinImpulse : finImpulse;
    const V2f pause = zigZagging ? zigZagFinPause : finPause;
    const f32 duration = swimRandom(finDuration);
    // The heading is taken when the stroke starts; a later turn does not bend it.
    if (Box2dBody* b = body())
        m_stroke = ActionManager::instance().runAction(
            new Actions::ApplyAcceleration(b, m_currentDirection * impulse, V2f(0.0f, 0.0f), duration));
    // The pause counts from the start of the stroke. A duration of 0.15 and a pause of 0.6 leave
    // 0.45 without thrust. The timer goes on even without a body.
    TaskManager::instance().schedule(m_finTask, false, false, swimRandom(pause));
}

// Gives a full 1 or -1 whatever the size of x: a heading of 0.3 becomes -1.
f32 Swim::reversedSign(f32 x) const {
    if (x > 0.0f) return -1.0f;
    if (x < 0.0f) return 1.0f;
    // No horizontal heading to reverse: the fish keeps facing as it does.
    return m_node && m_node->scale().x < 0.0f ? -1.0f : 1.0f;
}

void Swim::face(f32 sign) {
    if (!m_node) return;
    V2f scale = m_node->scale();
    // The sign replaces the x scale and mirrors the node; y is kept.
    scale.x = sign;
    m_node->setScale(scale);
    m_node->invalidateTransform();
    m_node->markTransformChanged(true, true);
}

void Swim::turnAround() {
    const f32 s = reversedSign(m_currentDirection.x);
    m_currentDirection.x = s;
    face(s);
    f32 y = 0.0f;
    V2f pause = turnAroundPause;
    if (inState("zigZag")) {
        // Always downward, so the zigzag leads to the ground, where a hit starts the next climb. A
        // draw of 0.5 with s = 1 gives (1, -0.5), normalised to about (0.894, -0.447).
        y = -swimRandom(zigZagYRange);
        pause = zigZagTurnAroundPause;
    } else {
        // Shallower than the buoyancy's depth: down; deeper: up.
        const Buoyancy* floats = buoyancy();
        const bool shallow = floats && floats->currentDepth() < floats->maxBuoyancyDepth;
        // Keeps the fish near the depth it floats at. At depth 10 with a maximum of 20 and a
        // random fraction of 0.5, y is -0.15, a gentle slope down. Without a Buoyancy it counts as
        // deep and heads up.
        y = static_cast<f32>(randomFraction() * 0.3) * (shallow ? -1.0f : 1.0f);
    }
    // Has to be set before fin, which takes the heading for its stroke.
    m_currentDirection = swimNormalised(V2f(s, y));
    fin();
    // Each turn schedules the next, until stop cancels the task.
    TaskManager::instance().schedule(m_turnTask, false, false, swimRandom(pause));
}

// ---- Events ----------------------------------------------------------------------

void Swim::onEnterRoutine(void* /*payload*/) {
    setFreeRotation(false);
    // turnAround reverses this, so the routine begins toward negative x whatever the heading was
    // before.
    m_currentDirection = V2f(1.0f, 0.0f);
    turnAround();
    // Only the steady push of update ends here; the timers started by turnAround carry the
    // swimming on.
    setActive(false);
}

void Swim::onEnterAlarm(void* /*payload*/) {
    setFreeRotation(true);
    // Only the target is set. The current heading stays, so update eases the fish into the dive.
    m_targetDirection = V2f(0.0f, -1.0f);
    // A hit left from an earlier dive would send the brain on to zigZagUp at once.
    m_hitGround = false;
    stop();
    setActive(true);
}

void Swim::onEnterAccomplished(void* /*payload*/) {
    // Both headings are set, so there is no gap to close and the full push upward starts with the
    // next update.
    m_currentDirection = m_targetDirection = V2f(0.0f, 1.0f);
    stop();
    setActive(true);
}

void Swim::onEnterZigZag(void* /*payload*/) {
    setFreeRotation(false);
    m_currentDirection = V2f(1.0f, 0.0f);
    // Needed before turnAround, which starts new timers; this ends those of the climb.
    stop();
    turnAround();
    setActive(false);
}

void Swim::onEnterZigZagUp(void* /*payload*/) {
    setFreeRotation(false);
    setActive(false);
    // zigZag leaves on this same flag, so without the reset the fish would go straight back to
    // climbing. onCollision ignores this state, so the flag stays clear during the climb.
    m_hitGround = false;
    stop();
    const f32 s = reversedSign(m_currentDirection.x);
    // 70 degrees above the horizontal, on the reversed side.
    m_currentDirection = V2f(0.34202015f * s, 0.9396926f);
    face(s);
    // Starts the strokes, but no turn is scheduled, so the fish keeps this heading for the whole
    // climb. A zigZagFinImpulse of 3000 gives an acceleration of about 1026 sideways and 2819 up.
    fin();
    // Takes the upper end of the range, not a random value: 3 with the default of (1, 3).
    if (m_node) EventManager::instance().sendNodeEventDelayed(m_node, "zigZagUpFinished", this, zigZagTurnAroundPause.y);
}

void Swim::onEnterInAir(void* /*payload*/) {
    setFreeRotation(true);
    // No strokes or turns in the air; the routine starts them again once the fish is back in the
    // water.
    stop();
    if (Box2dBody* b = body()) b->setLinearDamping(m_savedLinearDamping);
}

void Swim::onCollision(void* payload) {
    const auto* impact = static_cast<const CollisionImpact*>(payload);
    if (!impact || !(inState("alarm") || inState("routine") || inState("zigZag"))) return;
    // The other body is null once the step's send is over, or gone.
    Box2dBody* other = impact->other ? Actions::liveComponent<Box2dBody>(impact->other->handle()) : nullptr;
    Node* otherNode = other ? other->getNode() : nullptr;
    const Box2dBody* own = body();
    if (!otherNode || !own) return;
    const f32 now = swimNow();
    // Only a collision turn in routine sets m_lastTurnTime. After one at 10.0, a contact at 10.4
    // is ignored and one at 10.6 counts. In the other states too, a hit must wait out this pause.
    if (!(now - m_lastTurnTime > swimCollisionPause)) return;
    // The fish swims inside the water's own body, which must count neither as wall nor as ground.
    if (ComponentManager::findComponent(Water::s_componentType.id, otherNode->components())) return;
    // The costliest test comes after the cheap ones, as it may walk through all fixture pairs.
    if (!swimBodiesOverlap(own->b2body(), other->b2body())) return;
    if (inState("routine")) {
        // Drops the turn still scheduled; turnAround then starts a fresh pause from this wall.
        stop();
        turnAround();
        m_lastTurnTime = now;
        return;
    }
    // The bird holding the fish is no ground (waters were left out above).
    if (fishIgnoresNode(otherNode)) return;
    // Reached only in alarm and zigZag, the two states with a transition that waits for this flag.
    m_hitGround = true;
}

} // namespace TulvarGames
