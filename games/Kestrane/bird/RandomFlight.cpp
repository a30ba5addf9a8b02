/*
 * Steers a node by giving its FlyToPosition one random target after another. The next pick comes
 * from a timed task, from update when the target is reached, or from an event handler, and each
 * completed pick rearms the one task. isFree blocks every pick, while outsideTrigger blocks the
 * one in update and turns the one after being freed into a flight back to the volume. Stage 3
 * finds the navigation and makes the tasks that the first pick in stage 4 relies on.
 */
#include "Kestrane/bird/RandomFlight.h"

#include <cmath>
#include "Kestrane/creatures/FlyToPosition.h"
#include "components/ai/LiveComponent.h"
#include "components/box2d/Box2dBody.h"
#include "componentsystem/ComponentManager.h"
#include "core/EventJoin.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/properties/PropertyRegistrar.h"
#include "core/tasks/Task.h"
#include "core/tasks/TaskManager.h"
#include "utils/Random.h"

namespace TulvarGames {

using namespace TUL;

TUL_REGISTER_COMPONENT(RandomFlight, UpdatePhase::FixedLogic)

namespace {

// The wait between a report of an unreachable route and the flight back to the volume's centre.
constexpr f32 kReturnDelay = 5.0f;
// At or below this speed the velocity gives no usable direction, and dividing by it could produce
// infinities or NaN.
constexpr f32 kRestSpeed = 1e-6f;
// curveAngleRange is in degrees, while cos and sin take radians: 90 becomes about 1.5708.
constexpr f32 randomFlightKDegrees = 3.14159265358979f / 180.0f;

} // namespace

void RandomFlight::registerProperties() {
    const PropertyRegistrar<Def> defs{"RandomFlight::Def"};
    defs.field<V2f>(ValueType::Vec2f, "keepTargetRange", "", &Def::keepTargetRange, V2f(0.3f, 2.0f));
    defs.field<V2f>(ValueType::Vec2f, "curveAngleRange", "", &Def::curveAngleRange, V2f(-90.0f, 90.0f));
    defs.field<V2f>(ValueType::Vec2f, "targetDistanceRange", "", &Def::targetDistanceRange, V2f(5.0f, 20.0f));
    defs.field<Symbol>(ValueType::ObjectName, "keepInsideTrigger", "", &Def::keepInsideTrigger, Symbol());
    const PropertyRegistrar<RandomFlight> own{"RandomFlight"};
    own.field<V2f>(ValueType::Vec2f, "keepTargetRange", "", &RandomFlight::keepTargetRange, V2f(0.3f, 2.0f));
    own.field<V2f>(ValueType::Vec2f, "curveAngleRange", "", &RandomFlight::curveAngleRange, V2f(-90.0f, 90.0f));
    own.field<V2f>(ValueType::Vec2f, "targetDistanceRange", "", &RandomFlight::targetDistanceRange,
                   V2f(5.0f, 20.0f));
    own.field<Symbol>(ValueType::ObjectName, "keepInsideTrigger", "", &RandomFlight::keepInsideTrigger, Symbol());
}

FlyToPosition* RandomFlight::flyToPosition() const {
    // The component is kept as a handle and looked up on every call, because it can disappear in
    // between. Callers have to check for null.
    return static_cast<FlyToPosition*>(liveComponent(FlyToPosition::s_componentType.id, m_flyToPosition));
}

Node* RandomFlight::trigger() const { return Node::get(m_trigger); }

void RandomFlight::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    TaskManager& tasks = TaskManager::instance();
    // The task handles are not reset here: stage 3 tests them and keeps tasks that are still
    // valid.
    if (stage == 0) {
        outsideTrigger = false;
        isFree = true;
        m_trigger = PoolHandle();
        m_flyToPosition = PoolHandle();
        m_picking = false;
    } else if (stage == 3 && m_node) {
        Component* fly = ComponentManager::findComponent(FlyToPosition::s_componentType.id, m_node->components());
        m_flyToPosition = fly ? fly->handle() : PoolHandle();
        if (!tasks.isValid(m_newTargetTask))
            m_newTargetTask = (new Task0<void, RandomFlight>(this, &RandomFlight::pickTarget))->handle();
        if (!tasks.isValid(m_returnTask))
            m_returnTask = (new Task0<void, RandomFlight>(this, &RandomFlight::returnIntoTrigger))->handle();
        Node* volume = keepInsideTrigger.empty() ? nullptr : Node::find(keepInsideTrigger);
        // Without a name, or with one that is not found, the handle stays empty and no exit or
        // enter event is joined. outsideTrigger then stays false and the bird roams without
        // bounds.
        m_trigger = volume ? volume->handle() : PoolHandle();
        if (volume) {
            joinNodeEvent<RandomFlight, &RandomFlight::onTriggerExit>(this, volume, "onExit");
            joinNodeEvent<RandomFlight, &RandomFlight::onTriggerEnter>(this, volume, "onEnter");
        }
        // The pairs are not symmetric: a grab ends the picking, but only the end of the stun
        // resumes it, so the bird gets no targets from here in between.
        joinNodeEvent<RandomFlight, &RandomFlight::onCaught>(this, m_node, "enterGrabbed");
        joinNodeEvent<RandomFlight, &RandomFlight::onFreed>(this, m_node, "exitStunned");
        joinNodeEvent<RandomFlight, &RandomFlight::onCaught>(this, m_node, "enterFollow");
        joinNodeEvent<RandomFlight, &RandomFlight::onFreed>(this, m_node, "exitFollow");
        joinNodeEvent<RandomFlight, &RandomFlight::onRouted>(this, m_node, "routed");
    } else if (stage == 4) {
        pickTarget();
    }
}

void RandomFlight::release() {
    TaskManager& tasks = TaskManager::instance();
    // Elsewhere the tasks are cancelled with false and scheduled again. Here true is passed and
    // the handles are dropped, so a later stage 3 makes new tasks.
    tasks.cancel(m_newTargetTask, true);
    tasks.cancel(m_returnTask, true);
    m_newTargetTask = m_returnTask = PoolHandle();
    Component::release();
}

void RandomFlight::pickTarget() {
    if (!isFree || !m_node) return;
    FlyToPosition* fly = flyToPosition();
    auto* body =
        static_cast<Box2dBody*>(ComponentManager::findComponent(Box2dBody::s_componentType.id, m_node->components()));
    if (!fly || !body) return;

    const f32 angle = randomRange(curveAngleRange.x, curveAngleRange.y) * randomFlightKDegrees;
    V2f direction = body->velocity();
    const f32 speed = std::sqrt(direction.x * direction.x + direction.y * direction.y);
    // A bird at rest is treated as heading along +x, so the random angle alone decides its
    // direction.
    direction = speed <= kRestSpeed ? V2f(1.0f, 0.0f) : V2f(direction.x / speed, direction.y / speed);
    const f32 c = std::cos(angle);
    const f32 s = std::sin(angle);
    // Rotates the unit direction by the angle. With velocity (0, 4) the direction is (0, 1);
    // turned by 90 degrees it becomes (-1, 0), and a distance of 10 from position (2, 3) puts the
    // target at (-8, 3).
    const V2f turned(direction.x * c - direction.y * s, direction.x * s + direction.y * c);
    const f32 distance = randomRange(targetDistanceRange.x, targetDistanceRange.y);
    const V2f target = m_node->position() + turned * distance;

    // Held only for the length of the request, so that onRouted can tell a report from inside this
    // call from a later one, which has to start a pick itself.
    m_picking = true;
    fly->navigateTo(target);
    m_picking = false;

    TaskManager& tasks = TaskManager::instance();
    // When the pick came from update or an event, the previous wait may still be running, and its
    // expiry would cut the new target short.
    tasks.cancel(m_newTargetTask, false);
    f32 keep = randomRange(keepTargetRange.x, keepTargetRange.y);
    // The navigation may have gone with a handler of the route report.
    fly = flyToPosition();
    // An unreachable target is held for the lower bound only: 0.3 with the default range, instead
    // of up to 2.0.
    if (fly && !fly->isTargetReachable()) keep = keepTargetRange.x;
    tasks.schedule(m_newTargetTask, false, false, keep);
}

void RandomFlight::returnIntoTrigger() {
    // A pending random pick would replace the way back with another target. Random picks resume
    // through update once the target is reached and the bird is inside.
    TaskManager::instance().cancel(m_newTargetTask, false);
    Node* volume = trigger();
    FlyToPosition* fly = flyToPosition();
    if (volume && fly) fly->navigateTo(volume->pivotWorldPosition());
}

void RandomFlight::update(u32 /*phase*/) {
    // While the bird is outside, reaching a target does not lead to a random one, which could take
    // it further away.
    if (!isFree || outsideTrigger) return;
    FlyToPosition* fly = flyToPosition();
    if (fly && fly->targetReached()) pickTarget();
}

void RandomFlight::onTriggerExit(void* node) {
    // The volume reports other nodes too, so only the own node may change the state.
    if (static_cast<Node*>(node) != m_node) return;
    // A bird carried out while caught only has the exit recorded; onFreed sends it back later.
    if (isFree) returnIntoTrigger();
    outsideTrigger = true;
}

void RandomFlight::onTriggerEnter(void* node) {
    if (static_cast<Node*>(node) == m_node) outsideTrigger = false;
}

void RandomFlight::onCaught(void* /*payload*/) {
    isFree = false;
    TaskManager::instance().cancel(m_newTargetTask, false);
}

void RandomFlight::onFreed(void* /*payload*/) {
    isFree = true;
    if (outsideTrigger)
        returnIntoTrigger();
    else
        pickTarget();
}

void RandomFlight::onRouted(void* /*navigate*/) {
    // Only a property that was read and says false goes on. A node where the read fails is treated
    // like one with a reachable target.
    bool reachable = true;
    if (!m_node || !m_node->getComponentProperty("Navigate", "targetReachable", &reachable) || reachable) return;
    TaskManager& tasks = TaskManager::instance();
    // Each further unreachable report restarts the wait, so the return counts from the latest one.
    tasks.cancel(m_returnTask, false);
    // Inside a pick the running pick schedules the next one itself.
    if (!m_picking) pickTarget();
    tasks.schedule(m_returnTask, false, false, kReturnDelay);
}

void RandomFlight::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    Component::readDef(def, false);
    const auto* own = static_cast<const Def*>(def);
    keepTargetRange = own->keepTargetRange;
    curveAngleRange = own->curveAngleRange;
    targetDistanceRange = own->targetDistanceRange;
    keepInsideTrigger = own->keepInsideTrigger;
    // Stage 1 does nothing of its own here. A changed keepInsideTrigger is therefore stored at
    // once, but the volume is looked up only in stage 3.
    if (reinit) onInitStage(nullptr, 1);
}

void RandomFlight::writeDef(Component::Def* def) const {
    if (!def) return;
    Component::writeDef(def);
    auto* own = static_cast<Def*>(def);
    own->keepTargetRange = keepTargetRange;
    own->curveAngleRange = curveAngleRange;
    own->targetDistanceRange = targetDistanceRange;
    own->keepInsideTrigger = keepInsideTrigger;
}

Component::Def* RandomFlight::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* RandomFlight::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

} // namespace TulvarGames
