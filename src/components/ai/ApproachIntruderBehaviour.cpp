/*
 * Drives a creature's Navigate after the intruder its WorldView reports, and can suspend that
 * chase for a while. On each fixed step chase() works out an aim, keeps the present route if the
 * aim is still near Navigate's target, and otherwise calls navigateTo. The "routed" event comes
 * back to onRouted, which sets pathBlocked for an unreachable, impassable aim, and the next
 * chase() that gets as far as that flag raises the aim or drops the flag. PauseApproachBehaviour
 * listens to the same event, switches the approach off when the target is unreachable, and lets a
 * delayed task switch it on again.
 */
#include "components/ai/ApproachIntruderBehaviour.h"

#include <cmath>
#include <vector>
#include "components/ai/LiveComponent.h"
#include "components/ai/Navigate.h"
#include "components/ai/Pathfinder.h"
#include "components/ai/WorldView.h"
#include "components/box2d/Box2dBody.h"
#include "componentsystem/ComponentManager.h"
#include "core/EventJoin.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/Tulvar.h"
#include "core/properties/PropertyRegistrar.h"
#include "core/tasks/Task.h"
#include "core/tasks/TaskManager.h"
#include "graphics/DebugDraw.h"
#include "utils/MathUtils.h"

namespace TUL {

TUL_REGISTER_COMPONENT(ApproachIntruderBehaviour, UpdatePhase::FixedLogic | UpdatePhase::DebugDraw)
TUL_REGISTER_COMPONENT(PauseApproachBehaviour, UpdatePhase::None)

namespace {

// The chaser's velocity for the meeting point: a speed of 30 √2 per second.
constexpr f32 kChaserVelocity = 30.0f;
// With the limit below, an aim is raised by at most 100 × 5 = 500 units.
constexpr f32 kLiftStep = 5.0f;
constexpr int kMaxLifts = 100;
// An aim this close to the creature is reached without the path finder.
constexpr f32 kNearAim = 8.0f;

// Keeps the type id of the component found, not the one asked for, because liveComponent is given
// this type together with the handle. Both are cleared when nothing is found, so an earlier
// binding does not linger.
void bindFirst(Node* node, u32 typeId, PoolHandle& handle, u32& type) {
    Component* found =
        node ? node->findComponent(static_cast<u16>(typeId), true, Symbol(), false, false) : nullptr;
    handle = found ? found->handle() : PoolHandle();
    type = found ? found->getType()->id : 0;
}

f32 approachIntruderBehaviourDistance(V2f a, V2f b) { return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y)); }

} // namespace

// ---- ApproachIntruderBehaviour ---------------------------------------------

void ApproachIntruderBehaviour::registerProperties() {
    using A = ApproachIntruderBehaviour;
    // Plain fields without setters suffice, since the values are read again whenever they are
    // used. The defaults must match those of the Def.
    const PropertyRegistrar<Def> defs{"ApproachIntruderBehaviour::Def"};
    defs.field<f32>(ValueType::F32, "lookAheadFactor", "", &Def::lookAheadFactor, 3.0f);
    defs.field<f32>(ValueType::F32, "newSearchFactor", "", &Def::newSearchFactor, 0.2f);
    defs.field<f32>(ValueType::F32, "intersectionFactor", "step=0.1 min=0 max=1", &Def::intersectionFactor, 0.0f);
    defs.field<bool>(ValueType::Bool, "visible", "", &Def::visible, false);
    defs.field<bool>(ValueType::Bool, "stopOnLostIntruder", "", &Def::stopOnLostIntruder, false);
    defs.field<V2f>(ValueType::Vec2f, "targetOffset", "", &Def::targetOffset, V2f(0.0f, 0.0f));
    const PropertyRegistrar<A> own{"ApproachIntruderBehaviour"};
    own.field<f32>(ValueType::F32, "lookAheadFactor", "", &A::lookAheadFactor, 3.0f);
    own.field<f32>(ValueType::F32, "newSearchFactor", "", &A::newSearchFactor, 0.2f);
    own.field<f32>(ValueType::F32, "intersectionFactor", "step=0.1 min=0 max=1", &A::intersectionFactor, 0.0f);
    own.field<bool>(ValueType::Bool, "visible", "", &A::visible, false);
    own.field<bool>(ValueType::Bool, "stopOnLostIntruder", "", &A::stopOnLostIntruder, false);
    own.field<V2f>(ValueType::Vec2f, "targetOffset", "", &A::targetOffset, V2f(0.0f, 0.0f));
    ComponentManager::setUpdatePeriod(s_componentType.id, UpdatePhase::FixedLogic, 1.0f / 60.0f);
}

void ApproachIntruderBehaviour::onInitStage(const Component::Def* def, u32 stage) {
    NavigateBehaviour::onInitStage(def, stage);
    if (stage == 0) {
        firstUpdate = false;
        pathBlocked = false;
        lastTarget = V2f(0.0f, 0.0f);
    } else if (stage == 2) {
        // Kept as handles, not pointers, so a component that goes away later is noticed at the
        // next lookup.
        bindFirst(m_node, WorldView::s_componentType.id, m_worldView, m_worldViewType);
        bindFirst(m_node, Pathfinder::s_componentType.id, m_pathfinder, m_pathfinderType);
        if (m_node)
            joinOnce<ApproachIntruderBehaviour, &ApproachIntruderBehaviour::onIntruderChanged>(
                this, EventManager::instance().getNodeEvent(m_node, "intruderChanged"));
    }
}

void ApproachIntruderBehaviour::release() { NavigateBehaviour::release(); }

WorldView* ApproachIntruderBehaviour::worldView() const {
    return static_cast<WorldView*>(liveComponent(m_worldViewType, m_worldView));
}

Pathfinder* ApproachIntruderBehaviour::pathfinder() const {
    return static_cast<Pathfinder*>(liveComponent(m_pathfinderType, m_pathfinder));
}

// Asked anew at each use and not stored, so a change in the WorldView takes effect at the next
// step; null without a view.
Node* ApproachIntruderBehaviour::intruder() {
    const WorldView* view = worldView();
    return view ? view->intruder() : nullptr;
}

void ApproachIntruderBehaviour::enter(void* previousState) {
    NavigateBehaviour::enter(previousState);
    // Makes the first chase() skip the comparison with Navigate's target, which may still stem
    // from another behaviour.
    firstUpdate = true;
    pathBlocked = false;
    if (m_node)
        joinOnce<ApproachIntruderBehaviour, &ApproachIntruderBehaviour::onRouted>(
            this, EventManager::instance().getNodeEvent(m_node, "routed"));
}

void ApproachIntruderBehaviour::leave(void* nextState) {
    NavigateBehaviour::leave(nextState);
    if (m_node) {
        if (Event* routed = EventManager::instance().getNodeEvent(m_node, "routed")) {
            // "routed" is joined in enter() and dropped here, so routes made for other behaviours
            // cannot set pathBlocked. "intruderChanged" is joined at init and is not dropped here.
            routed->disconnect(this);
            EventManager::instance().forgetListener(this, routed);
        }
    }
    // Undoes the setUsePathFinder(false) that chase() may have made, so that it does not outlast
    // this behaviour.
    if (Navigate* own = navigate()) own->resetUsePathFinder();
}

void ApproachIntruderBehaviour::update(u32 phase) {
    if (phase == UpdatePhase::FixedLogic)
        chase();
    else if (phase == UpdatePhase::DebugDraw)
        draw();
}

// Early returns leave Navigate with the target it has. The order matters: the distance test comes
// before firstUpdate is used up, and the blocked-aim handling works on the aim before targetOffset
// is added.
void ApproachIntruderBehaviour::chase() {
    Node* target = intruder();
    if (!target || !m_node) return;
    Navigate* own = navigate();
    const V2f ownPivot = m_node->pivotWorldPosition();
    const f32 d = approachIntruderBehaviourDistance(ownPivot, target->pivotWorldPosition());
    V2f aim = target->pivotWorldPosition();

    // At the default factor of 0 the body lookup and the interception are skipped and the aim
    // stays on the intruder's pivot.
    if (intersectionFactor > 1e-6f) {
        V2f velocity(0.0f, 0.0f);
        auto* body = static_cast<Box2dBody*>(target->getComponent(static_cast<u16>(Box2dBody::s_componentType.id)));
        // Without a physics body the intruder counts as standing still.
        if (body && body->b2body()) velocity = body->velocity();
        V2f meet;
        const V2f q = target->position();
        MathUtils::interceptPoint(meet, m_node->position(), V2f(kChaserVelocity, kChaserVelocity), q, velocity,
                                  lookAheadFactor);
        // Blends from the intruder's position (0) to the meeting point (1). With a factor of 0.25,
        // an intruder at x = 100 and a meeting point at x = 140, the aim is 75 + 35 = 110.
        const f32 f = intersectionFactor;
        aim = V2f((1.0f - f) * q.x + f * meet.x, (1.0f - f) * q.y + f * meet.y);
    }

    // Close enough: the Navigate goes on toward what it has.
    if (own && 1.1f * own->targetReachedDistance() > d) return;

    // The return above leaves the flag set, so the first real aim is still sent once the intruder
    // is farther off.
    if (firstUpdate) {
        firstUpdate = false;
    } else if (own && own->targetReachable) {
        // The tolerance grows with the distance, which saves searches while the intruder is far
        // away. At a distance of 100 and a factor of 0.2 it is 20 on each axis: an aim 15 off in x
        // and 19 in y keeps the route, one 21 off in x is sent. An unreachable target skips this
        // test, so it is tried again at each step.
        const f32 limit = d * newSearchFactor;
        const V2f current = own->target();
        if (std::fabs(aim.x - current.x) <= limit && std::fabs(aim.y - current.y) <= limit) return;
    }

    const Pathfinder* finder = pathfinder();
    if (pathBlocked && finder) {
        // The aim has come free, so the normal use of the path finder is restored.
        if (finder->isPassable(aim)) {
            pathBlocked = false;
            if (own) own->resetUsePathFinder();
        } else if (own && own->usePathFinder()) {
            // Looks for the first passable point at larger y. If the cells are blocked for the
            // next 12 units, 5 and 10 fail and 15 is taken. When all lifts fail, the last raised
            // aim is used.
            for (int i = 0; i < kMaxLifts; ++i) {
                aim.y += kLiftStep;
                if (finder->isPassable(aim)) break;
            }
            // Compared per axis with the creature's own pivot. Once the path finder is off, the
            // branch above no longer raises the aim; it comes back on when the aim is passable or
            // in leave().
            if (std::fabs(aim.x - ownPivot.x) <= kNearAim && std::fabs(aim.y - ownPivot.y) <= kNearAim)
                own->setUsePathFinder(false);
        }
    }

    bool canMove = true;
    bool reported = true;
    // The reported value counts only if the property could be read, so a creature without
    // MammalMovement may move.
    if (m_node->getComponentProperty("MammalMovement", "canMove", &reported)) canMove = reported;
    if (canMove) navigateTo(V2f(aim.x + targetOffset.x, aim.y + targetOffset.y));
    // After the call: a "routed" sent within it still sees the previous aim.
    lastTarget = aim;
}

// Yellow marks the last aim without targetOffset, white the intruder's pivot; the gap between them
// shows interception and lifting at work.
void ApproachIntruderBehaviour::draw() {
    if (!visible || !Tulvar::instance().debugStageActive()) return;
    Node* target = intruder();
    if (!target) return;
    drawCircle(lastTarget, color4f(1.0f, 1.0f, 0.0f, 1.0f), false, V2f(0.0f, 0.0f), 52, 3.0f, 7.0f);
    drawCircle(target->pivotWorldPosition(), color4f(1.0f, 1.0f, 1.0f, 1.0f), false, V2f(0.0f, 0.0f), 52, 3.0f,
               7.0f);
}

void ApproachIntruderBehaviour::onRouted(void* /*navigate*/) {
    const Navigate* own = navigate();
    const Pathfinder* finder = pathfinder();
    // All three conditions are needed: a route that fails although its aim is passable does not
    // set the flag, because raising the aim is meant for blocked cells only.
    if (own && finder && !own->targetReachable && !finder->isPassable(lastTarget)) pathBlocked = true;
}

void ApproachIntruderBehaviour::onIntruderChanged(void* /*intruder*/) {
    // Only a loss counts; a change to another intruder is left to chase(). Without the option
    // Navigate keeps its last target, as chase() does nothing while there is no intruder.
    if (!stopOnLostIntruder || intruder()) return;
    if (Navigate* own = navigate()) own->navigateToNode();
}

void ApproachIntruderBehaviour::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    // The base gets false so that a re-init is asked for once, at the end, when the fields of this
    // class are filled in too.
    NavigateBehaviour::readDef(def, false);
    const auto* own = static_cast<const Def*>(def);
    lookAheadFactor = own->lookAheadFactor;
    newSearchFactor = own->newSearchFactor;
    intersectionFactor = own->intersectionFactor;
    visible = own->visible;
    stopOnLostIntruder = own->stopOnLostIntruder;
    targetOffset = own->targetOffset;
    if (reinit) onInitStage(nullptr, 1);
}

void ApproachIntruderBehaviour::writeDef(Component::Def* def) const {
    if (!def) return;
    NavigateBehaviour::writeDef(def);
    // The cast is unchecked, so the caller must pass a Def of this very class.
    auto* own = static_cast<Def*>(def);
    own->lookAheadFactor = lookAheadFactor;
    own->newSearchFactor = newSearchFactor;
    own->intersectionFactor = intersectionFactor;
    own->visible = visible;
    own->stopOnLostIntruder = stopOnLostIntruder;
    own->targetOffset = targetOffset;
}

Component::Def* ApproachIntruderBehaviour::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* ApproachIntruderBehaviour::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

// ---- PauseApproachBehaviour ------------------------------------------------

void PauseApproachBehaviour::registerProperties() {
    const PropertyRegistrar<Def> defs{"PauseApproachBehaviour::Def"};
    defs.field<f32>(ValueType::F32, "pause", "step=0.33 min=-1 max=1000", &Def::pause, 2.0f);
    const PropertyRegistrar<PauseApproachBehaviour> own{"PauseApproachBehaviour"};
    own.rw<f32, &PauseApproachBehaviour::pause, &PauseApproachBehaviour::setPause>(
        ValueType::F32, "pause", "step=0.33 min=-1 max=1000", 2.0f);
}

void PauseApproachBehaviour::onInitStage(const Component::Def* def, u32 stage) {
    Behaviour::onInitStage(def, stage);
    if (stage != 3 || !m_node) return;
    // The approach of this behaviour's name, else the node's last one.
    const u16 approachType = static_cast<u16>(ApproachIntruderBehaviour::s_componentType.id);
    // A shared name pairs a pause with its approach when the node has several of them.
    Component* found = name().empty() ? nullptr : m_node->findComponent(approachType, true, name(), false, false);
    if (!found) {
        std::vector<Component*> all;
        m_node->getComponents(all, approachType, true, false, true);
        if (!all.empty()) found = all.back();
    }
    // With no approach on the node the handle is empty, and pauseApproach() and resume() then do
    // nothing.
    m_approach = found ? found->handle() : PoolHandle();
    m_approachType = found ? found->getType()->id : 0;
    EventManager& events = EventManager::instance();
    joinOnce<PauseApproachBehaviour, &PauseApproachBehaviour::onRouted>(this, events.getNodeEvent(m_node, "routed"));
    joinOnce<PauseApproachBehaviour, &PauseApproachBehaviour::onStopMoving>(
        this, events.getNodeEvent(m_node, "stopMoving"));
    // One task serves every pause and is scheduled again each time; the check keeps a repeated
    // stage 3 from making a second one.
    if (!TaskManager::instance().isValid(m_resumeTask))
        m_resumeTask = (new Task0<void, PauseApproachBehaviour>(this, &PauseApproachBehaviour::resume))->handle();
}

void PauseApproachBehaviour::release() {
    Behaviour::release();
    // The task holds a raw pointer to this component, so it must not stay scheduled after release.
    // The handle is cleared so that a later stage 3 makes a new task.
    TaskManager::instance().cancel(m_resumeTask, true);
    m_resumeTask = PoolHandle();
}

ApproachIntruderBehaviour* PauseApproachBehaviour::approach() const {
    return static_cast<ApproachIntruderBehaviour*>(liveComponent(m_approachType, m_approach));
}

void PauseApproachBehaviour::resume() {
    // Looked up again because the approach may have gone during the pause.
    if (ApproachIntruderBehaviour* chase = approach()) chase->applyActive(true);
}

void PauseApproachBehaviour::setPause(f32 seconds) {
    m_pause = seconds;
    // Before stage 3 neither the approach nor the task is bound, so the value is only stored.
    // Later a change starts a fresh pause at once: going from 2 to 5 seconds one second into a
    // pause resumes the chase 5 seconds from now, not 4.
    if (m_initStage < 3) return;
    TaskManager::instance().cancel(m_resumeTask, false);
    pauseApproach();
}

void PauseApproachBehaviour::pauseApproach() {
    if (!active()) return;
    ApproachIntruderBehaviour* chase = approach();
    if (!chase) return;
    chase->applyActive(false);
    // A pause of 0 or below schedules nothing, so the approach stays off until something else
    // activates it.
    if (m_pause > 0.0f) TaskManager::instance().schedule(m_resumeTask, false, false, m_pause);
}

void PauseApproachBehaviour::onRouted(void* /*navigate*/) {
    // Starts as true and is tested only after a successful read, so a node without a Navigate does
    // not cause a pause.
    bool reachable = true;
    if (m_node && m_node->getComponentProperty("Navigate", "targetReachable", &reachable) && !reachable)
        pauseApproach();
}

void PauseApproachBehaviour::enter(void* /*previousState*/) { applyActive(true); }

void PauseApproachBehaviour::leave(void* /*nextState*/) {
    applyActive(false);
    // Otherwise a resume still pending would switch the approach on after this behaviour has been
    // left.
    TaskManager::instance().cancel(m_resumeTask, false);
}

void PauseApproachBehaviour::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    Behaviour::readDef(def, false);
    // Goes through the setter, so on a component past init a new Def also restarts the pause.
    setPause(static_cast<const Def*>(def)->pause);
    if (reinit) onInitStage(nullptr, 1);
}

void PauseApproachBehaviour::writeDef(Component::Def* def) const {
    if (!def) return;
    Behaviour::writeDef(def);
    static_cast<Def*>(def)->pause = m_pause;
}

// Returns a new Def with the current values; no pointer to it is kept here, so it belongs to the
// caller.
Component::Def* PauseApproachBehaviour::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* PauseApproachBehaviour::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

} // namespace TUL
