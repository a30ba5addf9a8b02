/*
 * Makes a grabbed fish drag its captor down in a zigzag and turn upwards once it is let go. In
 * "zigZag" it picks points below itself, left and right in turn, and hands them to the node's
 * navigation; a timer, contacts and "forceTurnAround" change the side. In "accomplished" it steers
 * the Pilot itself. Stage 2 binds the siblings and builds the state, stage 3 needs that state for
 * the player's transition, and stage 4 switches everything off until the brain's events turn it
 * on.
 */
#include "Kestrane/creatures/DiveOnGrabbed.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>
#include "Kestrane/bird/BirdPosture.h"
#include "Kestrane/bird/Pilot.h"
#include "Kestrane/creatures/CreatureBrain.h"
#include "Kestrane/creatures/CreatureValues.h"
#include "Kestrane/creatures/FishMovement.h"
#include "Kestrane/creatures/FishSupport.h"
#include "Kestrane/creatures/FlyToPosition.h"
#include "Kestrane/environment/Buoyancy.h"
#include "Kestrane/environment/Water.h"
#include "components/ai/Pathfinder.h"
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dFixture.h"
#include "components/box2d/ContactInfo.h"
#include "components/motion/MotionSupport.h"
#include "componentsystem/ComponentManager.h"
#include "core/EventJoin.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/Tulvar.h"
#include "core/actions/ActionTargets.h"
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

TUL_REGISTER_COMPONENT(DiveOnGrabbed, UpdatePhase::FixedLogic)

namespace {

// The least time between two unforced turns. Without it, several contacts in quick succession
// would flip the fish back and forth on the spot.
constexpr f32 diveTurnPause = 0.2f;
constexpr f32 diveZigZagFlipThreshold = 5.0f;

f32 diveNow() { return MotionClock::engine().currentTime(); }

} // namespace

void DiveOnGrabbed::registerProperties() {
    const PropertyRegistrar<Def> defs{"DiveOnGrabbed::Def"};
    defs.field<V2f>(ValueType::Vec2f, "horizontalDistanceRange", "", &Def::horizontalDistanceRange, V2f(5.0f, 10.0f));
    defs.field<f32>(ValueType::F32, "interpolationFactor", "step=0.001 min=0 max=1", &Def::interpolationFactor, 0.01f);
    defs.field<V2f>(ValueType::Vec2f, "turnAroundPause", "", &Def::turnAroundPause, V2f(3.0f, 5.0f));
    defs.field<f32>(ValueType::F32, "newTargetDistance", "", &Def::newTargetDistance, 2.0f);
    defs.field<f32>(ValueType::F32, "lookDownAngle", "step=1 min=0 max=90", &Def::lookDownAngle, 20.0f);
    defs.field<f32>(ValueType::F32, "zigZagSpeedFactor", "step=0.33 min=0 max=100", &Def::zigZagSpeedFactor, 3.0f);
    defs.field<f32>(ValueType::F32, "groundBuffer", "step=0.5 min=0 max=100", &Def::groundBuffer, 6.0f);
    defs.field<f32>(ValueType::F32, "minDiveDepth", "step=0.05 min=0 max=1", &Def::minDiveDepth, 0.5f);

    using D = DiveOnGrabbed;
    // The live component repeats the Def's properties. Keep the defaults of both lists equal:
    // refuseNonFinite falls back on the component's property, not on the Def's.
    const PropertyRegistrar<D> own{"DiveOnGrabbed"};
    own.field<V2f>(ValueType::Vec2f, "horizontalDistanceRange", "", &D::horizontalDistanceRange, V2f(5.0f, 10.0f));
    own.field<f32>(ValueType::F32, "interpolationFactor", "step=0.001 min=0 max=1", &D::interpolationFactor, 0.01f);
    own.field<V2f>(ValueType::Vec2f, "turnAroundPause", "", &D::turnAroundPause, V2f(3.0f, 5.0f));
    own.field<f32>(ValueType::F32, "newTargetDistance", "", &D::newTargetDistance, 2.0f);
    own.field<f32>(ValueType::F32, "lookDownAngle", "step=1 min=0 max=90", &D::lookDownAngle, 20.0f);
    own.field<f32>(ValueType::F32, "zigZagSpeedFactor", "step=0.33 min=0 max=100", &D::zigZagSpeedFactor, 3.0f);
    own.field<f32>(ValueType::F32, "groundBuffer", "step=0.5 min=0 max=100", &D::groundBuffer, 6.0f);
    own.field<f32>(ValueType::F32, "minDiveDepth", "step=0.05 min=0 max=1", &D::minDiveDepth, 0.5f);
}

// ---- Lifecycle -------------------------------------------------------------------

void DiveOnGrabbed::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    using D = DiveOnGrabbed;
    EventManager& events = EventManager::instance();
    if (stage == 0) {
        // Stage 0 drops all handles and flags, so a component that is set up again binds its
        // siblings and builds its states afresh.
        m_steerTarget = V2f(0.0f, -1.0f);
        m_steerFactor = 0.5f;
        m_deepEnough = false;
        m_directionSign = 1;
        m_lastTurnTime = 0.0f;
        m_retrying = false;
        m_built = false;
        m_reportedNoSpeedFactor = false;
        m_turnTask = m_body = m_pilot = m_brain = m_movement = m_navigation = m_pathfinder = m_buoyancy =
            m_playerPilot = PoolHandle();
    } else if (stage == 2) {
        if (!m_node) return;
        bindSiblings();
        // Once per set-up: a repeated stage 2 would add the same transitions to the brain's states
        // again.
        if (!m_built) {
            m_built = true;
            buildStates();
        }
    } else if (stage == 3) {
        if (!m_node) return;
        // Only created here; scheduleTurn starts it. The bound false makes a timed turn an
        // unforced one, subject to the pause in turn.
        if (!TaskManager::instance().isValid(m_turnTask))
            m_turnTask = (new Task1<void, D, bool>(this, &D::turn, false))->handle();
        // The player's grab, read through its handle: a player that has
        // gone lets go.
        Node* player = Node::find(Symbol("thePlayer"));
        const Pilot* playerPilot = player ? player->getComponent<Pilot>() : nullptr;
        CreatureBrain* b = brain();
        State* zigZag = b ? b->getState("zigZag") : nullptr;
        State* accomplished = b ? b->getState("accomplished") : nullptr;
        // Without a player's Pilot at this point the transition is left out, and "onFishReleased"
        // remains the way from zigZag to accomplished.
        if (playerPilot && zigZag && accomplished) {
            m_playerPilot = playerPilot->handle();
            auto* released = new PropertyTransition(accomplished);
            released->conditions.push_back(Condition0::ofMethod<D, &D::playerReleased>(this, true));
            zigZag->addTransition(released);
        }
        joinOnce<D, &D::onEnterAccomplished>(this, events.getNodeEvent(m_node, "enterAccomplished"));
        joinOnce<D, &D::onExitAccomplished>(this, events.getNodeEvent(m_node, "exitAccomplished"));
        joinOnce<D, &D::onEnterZigZag>(this, events.getNodeEvent(m_node, "enterZigZag"));
        joinOnce<D, &D::onExitZigZag>(this, events.getNodeEvent(m_node, "exitZigZag"));
        if (auto* fixture = m_node->getComponent<Box2dFixture>()) {
            fixture->setUseBeginContactEvent(true);
            // A named fixture sends "<name>_onBeginContact".
            joinOnce<D, &D::onBeginContact>(this, events.getEvent(fixture->beginContactEventKey()));
        }
        joinOnce<D, &D::onForceTurnAround>(this, events.getNodeEvent(m_node, "forceTurnAround"));
    } else if (stage == 4) {
        // Both start switched off; onEnterZigZag turns them on.
        Component::applyActive(false);
        if (Navigate* fly = navigation()) fly->setActive(false);
    }
}

void DiveOnGrabbed::bindSiblings() {
    m_body = siblingHandle<Box2dBody>(m_node);
    m_pilot = siblingHandle<Pilot>(m_node);
    m_navigation = siblingHandle<FlyToPosition>(m_node);
    m_pathfinder = siblingHandle<Pathfinder>(m_node);
    m_buoyancy = siblingHandle<Buoyancy>(m_node);
    m_brain = siblingHandle<CreatureBrain>(m_node);
    m_movement =
        Actions::handleOf(ComponentManager::findComponent(FishMovement::s_componentType.id, m_node->components()));
    reportMissingFishSiblings("DiveOnGrabbed", m_node,
                              {{m_body, "Box2dBody"}, {m_pilot, "Pilot"}, {m_navigation, "FlyToPosition"},
                               {m_pathfinder, "Pathfinder"}, {m_buoyancy, "Buoyancy"}, {m_brain, "CreatureBrain"},
                               {m_movement, "FishMovement"}});
}

void DiveOnGrabbed::buildStates() {
    CreatureBrain* b = brain();
    State* routine = b ? b->getState("routine") : nullptr;
    State* accomplished = b ? b->getState("accomplished") : nullptr;
    // Both states come from the brain and are the ends of the transitions below, so without them
    // nothing is built.
    if (!routine || !accomplished) return;
    State* zigZag = new State("zigZag", true, m_node);
    if (!b->addState("zigZag", zigZag)) {
        TUL_LOG_ERROR("DiveOnGrabbed on %s: the brain has a state zigZag already; it is used as it is",
                      m_node->fullName().c_str());
        // addState refused it, so it still belongs to this method.
        delete zigZag;
        zigZag = b->getState("zigZag");
    }
    auto* grabbed = new EventTransition(zigZag, m_node, "onFishGrabbed");
    routine->addTransition(grabbed);
    // A fish caught again before it has calmed down dives again straight from accomplished.
    accomplished->addTransition(grabbed);
    zigZag->addTransition(new EventTransition(accomplished, m_node, "onFishReleased"));
    // The way back to routine carries one condition for each of the two Buoyancy properties, read
    // from this fish's own Buoyancy and compared with true.
    auto* back = new PropertyTransition(routine);
    const PropertyManager& pm = PropertyManager::instance();
    Component* floats = buoyancy();
    for (const char* name : {"isInsideWater", "aboveMaxBuoyancyDepth"}) {
        const PropertyBase* property = pm.findProperty("Buoyancy", name);
        if (floats && property)
            back->addCondition(property, true, floats);
        else
            back->conditions.push_back(new Condition0(nullptr, nullptr, true));
    }
    accomplished->addTransition(back);
}

void DiveOnGrabbed::release() {
    Component::release();
    // The task calls into this component, so it must not outlive it. The cancels in turn and
    // onExitZigZag pass false instead, because they schedule the same task again later.
    TaskManager::instance().cancel(m_turnTask, true);
    m_turnTask = PoolHandle();
}

u32 DiveOnGrabbed::applyActive(bool active) {
    // A request to switch on is granted in these three states only: in routine, setActive(true)
    // from outside arrives at the base as false. Switching off always passes.
    const bool allowed = inState("alarm") || inState("accomplished") || inState("zigZag");
    return Component::applyActive(active && allowed);
}

void DiveOnGrabbed::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    Component::readDef(def, false);
    const Def& d = *static_cast<const Def*>(def);
    horizontalDistanceRange = d.horizontalDistanceRange;
    interpolationFactor = d.interpolationFactor;
    turnAroundPause = d.turnAroundPause;
    newTargetDistance = d.newTargetDistance;
    lookDownAngle = d.lookDownAngle;
    zigZagSpeedFactor = d.zigZagSpeedFactor;
    groundBuffer = d.groundBuffer;
    minDiveDepth = d.minDiveDepth;
    CreatureValues::refuseNonFinite(this);
    // This class does nothing in stage 1, so handles, states and the turn task survive a reinit.
    if (reinit) onInitStage(nullptr, 1);
}

void DiveOnGrabbed::writeDef(Component::Def* def) const {
    if (!def) return;
    Component::writeDef(def);
    Def& d = *static_cast<Def*>(def);
    d.horizontalDistanceRange = horizontalDistanceRange;
    d.interpolationFactor = interpolationFactor;
    d.turnAroundPause = turnAroundPause;
    d.newTargetDistance = newTargetDistance;
    d.lookDownAngle = lookDownAngle;
    d.zigZagSpeedFactor = zigZagSpeedFactor;
    d.groundBuffer = groundBuffer;
    d.minDiveDepth = minDiveDepth;
}

Component::Def* DiveOnGrabbed::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* DiveOnGrabbed::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

// Siblings are resolved from their handles at each use, not kept as pointers, so callers must
// expect null for one that is gone.
Box2dBody* DiveOnGrabbed::body() const { return Actions::liveComponent<Box2dBody>(m_body); }
Pilot* DiveOnGrabbed::pilot() const { return Actions::liveComponent<Pilot>(m_pilot); }
CreatureBrain* DiveOnGrabbed::brain() const { return Actions::liveComponent<CreatureBrain>(m_brain); }
FishMovement* DiveOnGrabbed::movement() const { return Actions::liveComponent<FishMovement>(m_movement); }
Navigate* DiveOnGrabbed::navigation() const { return Actions::liveComponent<Navigate>(m_navigation); }
Pathfinder* DiveOnGrabbed::pathfinder() const { return Actions::liveComponent<Pathfinder>(m_pathfinder); }
Buoyancy* DiveOnGrabbed::buoyancy() const { return Actions::liveComponent<Buoyancy>(m_buoyancy); }

bool DiveOnGrabbed::inState(const char* name) const { return fishBrainIsIn(brain(), name); }

bool DiveOnGrabbed::playerReleased() const {
    const Pilot* player = Actions::liveComponent<Pilot>(m_playerPilot);
    return !player || !player->isGrabbing();
}

// ---- Steering --------------------------------------------------------------------

void DiveOnGrabbed::update(u32 /*phase*/) {
    if (inState("accomplished")) {
        Pilot* p = pilot();
        if (!p) return;
        V2f d = p->enabled() ? p->direction() : V2f(0.0f, 0.0f);
        const f32 length = std::sqrt(d.x * d.x + d.y * d.y);
        // A disabled pilot or one at rest gives a zero vector, which must not be divided by its
        // length.
        if (length > 1e-6f) d /= length;
        const V2f gap = m_steerTarget - d;
        // Each step moves the direction a fixed share towards the target. With a factor of 0.02,
        // heading (1, 0) and target (0, 1) give (0.98, 0.02); the next step scales that to length
        // 1 before blending again. A direction already on target is passed on as it is.
        if (std::sqrt(gap.x * gap.x + gap.y * gap.y) > 1.1920929e-7f)
            d = m_steerTarget * m_steerFactor + d * (1.0f - m_steerFactor);
        p->setDirection(d);
    } else if (inState("zigZag")) {
        if (!m_deepEnough) {
            const Buoyancy* floats = buoyancy();
            // Latched until the next zigZag begins: from then on newTarget also refuses points
            // above the minimum dive depth, so the fish does not climb back into the shallows.
            if (floats && floats->currentDepthPercent() > minDiveDepth) m_deepEnough = true;
        }
    }
}

void DiveOnGrabbed::scheduleTurn() {
    // A lower bound of 0.3 or less switches timed turns off; contacts and "forceTurnAround" can
    // still turn the fish. With the default range the next turn comes 3 to 5 after this call.
    if (turnAroundPause.x > 0.3f)
        TaskManager::instance().schedule(m_turnTask, false, false, randomRange(turnAroundPause.x, turnAroundPause.y));
}

void DiveOnGrabbed::setNavigationSpeedFactor(bool override) {
    Navigate* fly = navigation();
    if (!fly) return;
    // Set through the navigation's own properties: a navigation without a
    // speed factor flies as it does.
    const PropertyManager& pm = PropertyManager::instance();
    // The lookup uses the navigation's actual class, since the pointer is only typed as its base
    // Navigate.
    const char* className = fly->getType() ? fly->getType()->name.c_str() : "";
    const PropertyBase* property =
        pm.findProperty(className, override ? "overrideSpeedFactor" : "resetSpeedFactor");
    if (!property) {
        if (!m_reportedNoSpeedFactor)
            TUL_LOG("DiveOnGrabbed on %s: the navigation has no speed factor; it zig-zags at its own speed",
                    m_node ? m_node->fullName().c_str() : "");
        m_reportedNoSpeedFactor = true;
        return;
    }
    if (override)
        property->setValue(static_cast<void*>(fly), zigZagSpeedFactor);
    else
        property->invoke(static_cast<void*>(fly));
}

void DiveOnGrabbed::onEnterZigZag(void* /*payload*/) {
    const Pilot* p = pilot();
    // The dive begins on the side the fish is already heading for; with no sideways heading or a
    // disabled pilot it goes right.
    m_directionSign = p && p->enabled() && p->direction().x < 0.0f ? -1 : 1;
    // The side and this flag must be set before newTarget, which reads both.
    m_deepEnough = false;
    if (Navigate* fly = navigation()) fly->setActive(true);
    setNavigationSpeedFactor(true);
    // Sluggish turns while it drags the bird along.
    if (FishMovement* m = movement()) m->setFlipThreshold(diveZigZagFlipThreshold);
    newTarget();
    scheduleTurn();
    setActive(true);
}

// The component stays active, because accomplished goes on steering in update. The raised flip
// threshold stays too; onExitAccomplished restores it and switches the component off.
void DiveOnGrabbed::onExitZigZag(void* /*payload*/) {
    if (Navigate* fly = navigation()) fly->setActive(false);
    setNavigationSpeedFactor(false);
    TaskManager::instance().cancel(m_turnTask, false);
}

void DiveOnGrabbed::onEnterAccomplished(void* /*payload*/) {
    m_steerTarget = V2f(0.0f, 1.0f);
    // The default interpolationFactor of 0.01 gives a share of 0.02 per step.
    m_steerFactor = 2.0f * interpolationFactor;
}

void DiveOnGrabbed::onExitAccomplished(void* /*payload*/) {
    if (FishMovement* m = movement()) m->restoreSavedFlipThreshold();
    setActive(false);
}

void DiveOnGrabbed::onForceTurnAround(void* /*payload*/) {
    // Unforced, so repeated events within the pause turn the fish once.
    if (inState("zigZag")) turn(false);
}

void DiveOnGrabbed::turn(bool forced) {
    if (!forced) {
        const f32 now = diveNow();
        // After a turn at 10.0 a request at 10.1 is dropped and one at 10.3 turns again. Forced
        // turns skip this test and leave the stored time alone.
        if (now - m_lastTurnTime < diveTurnPause) return;
        m_lastTurnTime = now;
    }
    // The running timer is stopped first, so the next timed turn is counted from this one.
    TaskManager::instance().cancel(m_turnTask, false);
    m_directionSign = -m_directionSign;
    newTarget();
    scheduleTurn();
}

void DiveOnGrabbed::newTarget() {
    if (!m_node) return;
    const Buoyancy* floats = buoyancy();
    const std::vector<Water*> waters = floats ? floats->waters() : std::vector<Water*>();
    // Held out of the water: no target, the navigation keeps its own.
    if (waters.empty()) return;
    const f32 d = randomRange(horizontalDistanceRange.x, horizontalDistanceRange.y);
    const f32 h = static_cast<f32>(m_directionSign) * d;
    // The sign is in both the distance and the angle, so the point lies below the fish on either
    // side. For a distance of 8 and 20 degrees, sign 1 gives about (7.5, -2.7) and sign -1 gives
    // (-7.5, -2.7).
    const f32 a = -lookDownAngle * static_cast<f32>(m_directionSign) * 0.017453292f;
    V2f candidate = m_node->position() + V2f(h * std::cos(a), h * std::sin(a));
    if (const Pathfinder* finder = pathfinder()) {
        if (!finder->isPassable(candidate)) {
            // Out of the obstacle, then once more; a ground that never ends
            // (no lift, no grid) gives no target.
            int lifts = 0;
            // With a groundBuffer of 6, a point blocked at y -10 and free at -4 ends at 2, one
            // further buffer above the first free height. The limit on lifts ends the loop when
            // groundBuffer is 0.
            while (!finder->isPassable(candidate) && lifts < maxLifts) {
                candidate.y += groundBuffer;
                ++lifts;
            }
            if (!finder->isPassable(candidate)) return;
            candidate.y += groundBuffer;
        }
    }
    const Water* water = waters.back();
    const f32 surface = water->surfaceHeight();
    // Two ceilings apply. Every point must lie at least maxBuoyancyDepth below the surface; once
    // the fish has been deep enough, also minDiveDepth of the water's depth. With the surface at
    // 10, a depth of 8 and 0.5, the second ceiling is 6, so a point at 7 is refused only after the
    // flag is set. A non-empty list of waters implies that floats is not null here.
    const bool tooShallow = (m_deepEnough && candidate.y > surface - minDiveDepth * water->depth()) ||
                            candidate.y > surface - floats->maxBuoyancyDepth;
    if (tooShallow) {
        // One try on the other side; the height is the same there, so a
        // second failure keeps the current target.
        if (m_retrying) return;
        m_retrying = true;
        // Forced, because the turn that led here may have just stored its time and the pause would
        // swallow this one. If both sides fail, the sign has flipped twice and is back where it
        // was.
        turn(true);
        m_retrying = false;
        return;
    }
    m_target = candidate;
    if (Navigate* fly = navigation()) fly->navigateTo(m_target);
}

void DiveOnGrabbed::onBeginContact(void* payload) {
    const auto* info = static_cast<const ContactInfo*>(payload);
    if (!info || !info->contact || !inState("zigZag")) return;
    const Node* other = info->otherFixture ? info->otherFixture->getNode() : nullptr;
    if (fishIgnoresNode(other)) return;
    b2WorldManifold manifold;
    info->contact->GetWorldManifold(&manifold);
    const V2f n(manifold.normal.x, manifold.normal.y);
    const Box2dBody* own = body();
    // Box2D's world normal points from fixture A to fixture B, so it is reversed when the fish is
    // A.
    const bool ownIsA = own && own->b2body() && info->contact->GetFixtureA()->GetBody() == own->b2body();
    // From the other body towards the fish.
    const V2f m = ownIsA ? -n : n;
    // A push mostly upwards means ground below, up to a slope of about 53 degrees. The fish keeps
    // its side and only picks a new point.
    if (m.y > 0.6f) {
        newTarget();
        return;
    }
    const V2f& scale = m_node->scale();
    const V2f f = scale.x < 0.0f || scale.y < 0.0f ? V2f(-0.0f, -1.0f) : V2f(0.0f, 1.0f);
    // A wall pushing sideways gives 0 and turns the fish. For an unmirrored fish, an m.y between
    // 0.5 and 0.6 does neither: too steep for ground, too flat for a wall.
    if (f.x * m.x + f.y * m.y < 0.5f) turn(false);
}

} // namespace TulvarGames
