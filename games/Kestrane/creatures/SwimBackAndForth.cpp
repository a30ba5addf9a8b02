/*
 * Turns a fish by writing a new direction to its Pilot; the swimming itself is left to other
 * components. turnAround is the one place that picks a direction, and it also schedules the task
 * that calls it again, so a single turn starts an endless chain of timed ones. The chain starts on
 * entering the water, on a forced turn or on an obstacle ray in update, and is broken when the
 * brain enters "inAir". The water events keep m_water current, which decides both whether rays are
 * cast and whether a turn heads up or down.
 */
#include "Kestrane/creatures/SwimBackAndForth.h"

#include <cmath>
#include <cstring>
#include <string>
#include "Kestrane/bird/BirdPosture.h"
#include "Kestrane/bird/Pilot.h"
#include "Kestrane/creatures/CreatureBrain.h"
#include "Kestrane/creatures/CreatureValues.h"
#include "Kestrane/creatures/FishSupport.h"
#include "Kestrane/environment/Water.h"
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dFixture.h"
#include "components/box2d/Box2dQueries.h"
#include "components/motion/MotionSupport.h"
#include "componentsystem/ComponentManager.h"
#include "core/EventJoin.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/Tulvar.h"
#include "core/actions/ActionTargets.h"
#include "core/properties/PropertyRegistrar.h"
#include "core/stateMachine/State.h"
#include "core/tasks/Task.h"
#include "core/tasks/TaskManager.h"
#include "platform/Logger.h"
#include "utils/Random.h"

namespace TulvarGames {

using namespace TUL;

TUL_REGISTER_COMPONENT(SwimBackAndForth, UpdatePhase::FixedLogic)

namespace {

// The collision category "environment", and the group that is never an
// obstacle.
constexpr u16 swimBackAndForthRayMask = 2;
constexpr u16 swimBackAndForthIgnoredGroup = 1;
// Measured from the last turn caused by the ray; timed and forced turns do not restart it.
constexpr f32 swimBackAndForthRayPause = 0.5f;

f32 swimBackAndForthNow() { return MotionClock::engine().currentTime(); }

} // namespace

void SwimBackAndForth::registerProperties() {
    const PropertyRegistrar<Def> defs{"SwimBackAndForth::Def"};
    defs.field<V2f>(ValueType::Vec2f, "turnAroundPause", "", &Def::turnAroundPause, V2f(3.0f, 5.0f));
    defs.field<f32>(ValueType::F32, "raycastDistance", "step=1 min=0 max=1000", &Def::raycastDistance, 5.0f);

    using S = SwimBackAndForth;
    const PropertyRegistrar<S> own{"SwimBackAndForth"};
    own.field<V2f>(ValueType::Vec2f, "turnAroundPause", "", &S::turnAroundPause, V2f(3.0f, 5.0f));
    own.field<f32>(ValueType::F32, "raycastDistance", "step=1 min=0 max=1000", &S::raycastDistance, 5.0f);
    // The ray is cast about 30 times a second, spread over the steps.
    ComponentManager::setUpdatePeriod(s_componentType.id, UpdatePhase::FixedLogic, 2.0f * (1.0f / 60.0f));
}

// Stage 0 clears what a reused component slot may still hold, and stage 3 binds. The stage 1 that
// readDef asks for has no branch of its own here, so new values take effect without rebinding or
// rescheduling.
void SwimBackAndForth::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    using S = SwimBackAndForth;
    if (stage == 0) {
        m_lastTurnTime = 0.0f;
        m_turnTask = m_body = m_pilot = m_brain = m_water = PoolHandle();
    } else if (stage == 3) {
        if (!m_node) return;
        m_body = siblingHandle<Box2dBody>(m_node);
        m_brain = siblingHandle<CreatureBrain>(m_node);
        m_pilot = siblingHandle<Pilot>(m_node);
        if (m_pilot.isNull() || m_brain.isNull())
            TUL_LOG_ERROR("SwimBackAndForth on %s: no %s; it steers nothing%s", m_node->fullName().c_str(),
                          m_pilot.isNull() ? (m_brain.isNull() ? "Pilot, CreatureBrain" : "Pilot") : "CreatureBrain",
                          m_pilot.isNull() ? "" : " and sees no obstacle");
        // A task that is still valid is kept, so a repeated stage 3 does not leave a second turn
        // task behind.
        if (!TaskManager::instance().isValid(m_turnTask))
            m_turnTask = (new Task0<void, S>(this, &S::turnAround))->handle();
        m_lastTurnTime = 0.0f;
        EventManager& events = EventManager::instance();
        joinOnce<S, &S::onEnterSwim>(this, events.getNodeEvent(m_node, "enterSwim"));
        joinOnce<S, &S::onEnterInAir>(this, events.getNodeEvent(m_node, "enterInAir"));
        joinOnce<S, &S::onForceTurnAround>(this, events.getNodeEvent(m_node, "forceTurnAround"));
        joinOnce<S, &S::onWaterEntered>(this, events.getNodeEvent(m_node, "waterEntered"));
        joinOnce<S, &S::onWaterLeft>(this, events.getNodeEvent(m_node, "waterLeft"));
    }
}

void SwimBackAndForth::release() {
    Component::release();
    TaskManager::instance().cancel(m_turnTask, true);
    m_turnTask = PoolHandle();
}

void SwimBackAndForth::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    Component::readDef(def, false);
    const Def& d = *static_cast<const Def*>(def);
    turnAroundPause = d.turnAroundPause;
    raycastDistance = d.raycastDistance;
    CreatureValues::refuseNonFinite(this);
    if (reinit) onInitStage(nullptr, 1);
}

void SwimBackAndForth::writeDef(Component::Def* def) const {
    if (!def) return;
    Component::writeDef(def);
    Def& d = *static_cast<Def*>(def);
    d.turnAroundPause = turnAroundPause;
    d.raycastDistance = raycastDistance;
}

Component::Def* SwimBackAndForth::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* SwimBackAndForth::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

Pilot* SwimBackAndForth::pilot() const { return Actions::liveComponent<Pilot>(m_pilot); }
CreatureBrain* SwimBackAndForth::brain() const { return Actions::liveComponent<CreatureBrain>(m_brain); }
Water* SwimBackAndForth::currentWater() const { return Actions::liveComponent<Water>(m_water); }

// Any x that is not above 0 turns to +1, which also covers a missing pilot and one without a
// horizontal heading. The vertical part is at most 0.3 before normalising: (1, 0.3) has length
// about 1.044 and becomes about (0.96, 0.29), so the fish stays mostly level.
void SwimBackAndForth::turnAround() {
    Pilot* p = pilot();
    f32 x = 1.0f;
    if (p && p->enabled() && p->direction().x > 0.0f) x = -1.0f;
    f64 y = randomFraction() * 0.3;
    // With the surface at 100 the limit is 95: a fish at y 96 heads down, one at 94 heads up.
    // Without a known water y keeps its positive sign.
    if (m_node) {
        // Near the surface (or above it) down, deeper up.
        if (const Water* water = currentWater())
            if (water->surfaceHeight() - 5.0f < m_node->worldPosition().y) y = -y;
    }
    V2f direction(x, static_cast<f32>(y));
    const f32 length = std::sqrt(direction.x * direction.x + direction.y * direction.y);
    if (length > 1e-6f) direction /= length;
    if (p) p->setDirection(direction);
    // A random point between the two ends of the range: 3 and 5 with a fraction of 0.5 give 4
    // seconds.
    const f64 pause = turnAroundPause.x + randomFraction() * (turnAroundPause.y - turnAroundPause.x);
    TaskManager::instance().schedule(m_turnTask, false, false, static_cast<f32>(pause));
    // Sent last, so listeners find the new direction set and the next turn scheduled.
    if (m_node) EventManager::instance().send(m_node, "turnedAround", this);
}

void SwimBackAndForth::update(u32 /*phase*/) {
    if (!m_node || !currentWater()) return;
    const CreatureBrain* b = brain();
    if (!b) return;
    if (!fishBrainIsIn(b, "alarm") && !fishBrainIsIn(b, "routine")) return;
    const f32 now = swimBackAndForthNow();
    // The brain states are checked before the time, and an unexpired pause skips the cost of a
    // raycast.
    if (now - m_lastTurnTime < swimBackAndForthRayPause) return;
    const Pilot* p = pilot();
    f32 s = 0.0f;
    if (p && p->enabled()) {
        const f32 x = p->direction().x;
        s = x > 0.0f ? 1.0f : (x < 0.0f ? -1.0f : 0.0f);
    }
    // The ray is level even when the fish swims at a slant: from x 10 heading left with a distance
    // of 5 it ends at x 5.
    const V2f from = m_node->position();
    RaycastCallback ray(from, from + V2f(s * raycastDistance, 0.0f), false, swimBackAndForthRayMask,
                        swimBackAndForthIgnoredGroup);
    if (!ray.hit || fishIgnoresNode(ray.hit->getNode())) return;
    // The pending turn has to go before turnAround, which schedules the same task anew; cancelling
    // afterwards would remove the next turn and end the chain.
    TaskManager::instance().cancel(m_turnTask, false);
    turnAround();
    m_lastTurnTime = now;
}

void SwimBackAndForth::onEnterSwim(void* leftState) {
    // Fallen into the water: turn at the next task pass.
    const State* left = static_cast<const State*>(leftState);
    // Coming from any other state leaves the schedule as it is. The turn goes through the task, so
    // it does not run inside the brain's state change.
    if (left && std::strcmp(left->name.c_str(), "inAir") == 0)
        TaskManager::instance().schedule(m_turnTask, false, false, 0.0f);
}

void SwimBackAndForth::onEnterInAir(void* /*payload*/) { TaskManager::instance().cancel(m_turnTask, false); }

void SwimBackAndForth::onForceTurnAround(void* /*payload*/) {
    TaskManager::instance().cancel(m_turnTask, false);
    turnAround();
}

void SwimBackAndForth::onWaterEntered(void* water) {
    const auto* entered = static_cast<const Water*>(water);
    m_water = entered ? entered->handle() : PoolHandle();
}

// From here on update casts no ray, while timed turns go on until "inAir" cancels them.
void SwimBackAndForth::onWaterLeft(void* /*payload*/) { m_water = PoolHandle(); }

} // namespace TulvarGames
