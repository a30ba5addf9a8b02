/*
 * Steers a node from point to point of another node's path, one fixed step at a time. Init stage 3
 * binds path, body and activator as handles and picks the nearest point; update then advances the
 * index, turns the node and pushes or moves it toward m_target. With resetOnEnd, reaching the wrap
 * point makes update switch the node off and schedule the task created in stage 3, which calls
 * reset. m_target links the two: update leaves the wrap point in it, and reset puts the node
 * there.
 */
#include "components/box2d/FollowPath.h"

#include <algorithm>
#include <cmath>
#include "components/box2d/Box2dBody.h"
#include "components/logic/Activator.h"
#include "components/motion/MotionSupport.h"
#include "components/motion/Path.h"
#include "componentsystem/ComponentManager.h"
#include "core/Node.h"
#include "core/Tulvar.h"
#include "core/actions/ActionTargets.h"
#include "core/properties/PropertyRegistrar.h"
#include "core/tasks/Task.h"
#include "core/tasks/TaskManager.h"
#include "utils/AngleUtils.h"

namespace TUL {

TUL_REGISTER_COMPONENT(FollowPath, UpdatePhase::FixedLogic)

namespace {

constexpr f32 followPathFullTurn = 6.2831855f;
constexpr f32 halfTurn = 3.1415927f;

} // namespace

void FollowPath::registerProperties() {
    // The defaults stand here, in the live table below, in Def and in the members, so a changed
    // default has to be changed in all four.
    const PropertyRegistrar<Def> defs{"FollowPath::Def"};
    defs.field<Symbol>(ValueType::ObjectName, "pathNodeName", "", &Def::pathNodeName, Symbol());
    defs.field<f32>(ValueType::F32, "speed", "step=0.5 min=0", &Def::speed, 10.0f);
    defs.field<f32>(ValueType::F32, "inertia", "step=0.05 min=0 max=0.995", &Def::inertia, 0.0f);
    defs.field<bool>(ValueType::Bool, "strict", "", &Def::strict, false);
    defs.field<bool>(ValueType::Bool, "damped", "", &Def::damped, false);
    defs.field<bool>(ValueType::Bool, "clockwise", "", &Def::clockwise, true);
    defs.field<bool>(ValueType::Bool, "resetOnEnd", "", &Def::resetOnEnd, false);
    defs.field<f32>(ValueType::F32, "resetDelay", "step=0.25 min=0 max=100", &Def::resetDelay, 0.0f);
    defs.field<bool>(ValueType::Bool, "orient", "", &Def::orient, true);
    defs.field<f32>(ValueType::F32, "orientationOffset", "step=0.1 min=0 max=6.2832", &Def::orientationOffset, 0.0f);
    defs.field<f32>(ValueType::F32, "rotationSpeed", "step=1 min=0", &Def::rotationSpeed, 150.0f);
    defs.field<f32>(ValueType::F32, "rotationInertia", "step=0.05 min=0 max=1", &Def::rotationInertia, 0.8f);
    defs.field<f32>(ValueType::F32, "reachedDistance", "step=0.1 min=0", &Def::reachedDistance, 5.0f);

    using C = FollowPath;
    const PropertyRegistrar<C> live{"FollowPath"};
    live.field<Symbol>(ValueType::ObjectName, "pathNodeName", "", &C::pathNodeName, Symbol());
    live.field<f32>(ValueType::F32, "speed", "step=0.5 min=0", &C::speed, 10.0f);
    live.field<f32>(ValueType::F32, "inertia", "step=0.05 min=0 max=0.995", &C::inertia, 0.0f);
    live.field<bool>(ValueType::Bool, "strict", "", &C::strict, false);
    live.field<bool>(ValueType::Bool, "damped", "", &C::damped, false);
    live.field<bool>(ValueType::Bool, "clockwise", "", &C::clockwise, true);
    live.field<bool>(ValueType::Bool, "resetOnEnd", "", &C::resetOnEnd, false);
    live.field<f32>(ValueType::F32, "resetDelay", "step=0.25 min=0 max=100", &C::resetDelay, 0.0f);
    live.field<bool>(ValueType::Bool, "orient", "", &C::orient, true);
    live.field<f32>(ValueType::F32, "orientationOffset", "step=0.1 min=0 max=6.2832", &C::orientationOffset, 0.0f);
    live.field<f32>(ValueType::F32, "rotationSpeed", "step=1 min=0", &C::rotationSpeed, 150.0f);
    live.field<f32>(ValueType::F32, "rotationInertia", "step=0.05 min=0 max=1", &C::rotationInertia, 0.8f);
    live.field<f32>(ValueType::F32, "reachedDistance", "step=0.1 min=0", &C::reachedDistance, 5.0f);
    // Read-only, because update overwrites it with the velocity it aims at.
    live.ro<V2f, &C::currentSpeed>(ValueType::Vec2f, "currentSpeed");
}

// ---- Lifecycle -------------------------------------------------------------------

void FollowPath::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0) {
        // Stage 0 only clears state; the handles stay null until stage 3, and until then update
        // returns at once because path() is null.
        m_path = m_pathNode = m_body = m_activator = PoolHandle();
        m_index = 0;
        m_resetTask = PoolHandle();
        m_smoothed = m_currentSpeed = V2f(0.0f, 0.0f);
        m_error = 0.0f;
    } else if (stage == 1) {
        if (m_node) m_node->makeDynamic(true);
    } else if (stage == 3 && m_node) {
        m_path = m_pathNode = PoolHandle();
        if (!pathNodeName.empty()) {
            if (Node* pathNode = Node::lookup(pathNodeName)) {
                m_pathNode = pathNode->handle();
                if (Path* found = pathNode->getComponent<Path>()) m_path = found->handle();
            }
        }
        if (Path* followed = path(); followed && !followed->points.empty()) {
            Node* pathNode = followed->getNode();
            // The path's points are local to its node, so the follower's position is converted
            // into that space before the search. The follower first heads for this nearest point,
            // not for point 0.
            const u32 closest = followed->closestPointIndex(pathNode->worldToLocal(m_node->position()));
            m_index = static_cast<i32>(closest);
            m_target = worldPoint(followed, m_index);
        }
        Box2dBody* ownBody = m_node->getComponent<Box2dBody>();
        m_body = ownBody ? ownBody->handle() : PoolHandle();
        Activator* ownActivator = m_node->getComponent<Activator>();
        m_activator = ownActivator ? ownActivator->handle() : PoolHandle();
        TaskManager& tasks = TaskManager::instance();
        // The task is created once and reused by later resets; the validity test keeps a repeated
        // stage 3 from making a second one.
        if (!tasks.isValid(m_resetTask)) m_resetTask = (new Task0<void, FollowPath>(this, &FollowPath::reset))->handle();
    }
}

void FollowPath::release() {
    // The task holds a raw pointer to this component, so a reset still waiting for its delay must
    // be cancelled before the component is released.
    if (!m_resetTask.isNull()) TaskManager::instance().cancel(m_resetTask, true);
    m_resetTask = PoolHandle();
    m_path = m_pathNode = m_body = m_activator = PoolHandle();
    Component::release();
}

void FollowPath::readDef(const Component::Def* base, bool reinit) {
    if (!base) return;
    // The base is told not to reinitialise, so that this happens once, below, after all fields are
    // copied.
    Component::readDef(base, false);
    const auto* def = static_cast<const Def*>(base);
    pathNodeName = def->pathNodeName;
    speed = def->speed;
    inertia = def->inertia;
    strict = def->strict;
    damped = def->damped;
    clockwise = def->clockwise;
    resetOnEnd = def->resetOnEnd;
    resetDelay = def->resetDelay;
    orient = def->orient;
    orientationOffset = def->orientationOffset;
    rotationSpeed = def->rotationSpeed;
    rotationInertia = def->rotationInertia;
    reachedDistance = def->reachedDistance;
    // Only stage 1 is repeated. The path is looked up in stage 3, so a new pathNodeName has no
    // effect on the bound path until that stage runs again.
    if (reinit) onInitStage(nullptr, 1);
}

void FollowPath::writeDef(Component::Def* base) const {
    if (!base) return;
    Component::writeDef(base);
    auto* def = static_cast<Def*>(base);
    def->pathNodeName = pathNodeName;
    def->speed = speed;
    def->inertia = inertia;
    def->strict = strict;
    def->damped = damped;
    def->clockwise = clockwise;
    def->resetOnEnd = resetOnEnd;
    def->resetDelay = resetDelay;
    def->orient = orient;
    def->orientationOffset = orientationOffset;
    def->rotationSpeed = rotationSpeed;
    def->rotationInertia = rotationInertia;
    def->reachedDistance = reachedDistance;
}

Component::Def* FollowPath::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* FollowPath::defaultDef() const {
    // One shared instance, made on the first call and kept for the life of the program; createDef
    // instead allocates a new one with the current values.
    static const Def* defaults = new Def();
    return defaults;
}

// ---- Helpers ------------------------------------------------------------------------

Path* FollowPath::path() const {
    // The path's node may have gone with it.
    if (!Node::get(m_pathNode)) return nullptr;
    return Actions::liveComponent<Path>(m_path);
}
// Callers must test the result for null: without a body, update moves the node directly and reset
// places only the node.
Box2dBody* FollowPath::body() const { return Actions::liveComponent<Box2dBody>(m_body); }
Activator* FollowPath::activator() const { return Actions::liveComponent<Activator>(m_activator); }

V2f FollowPath::worldPoint(Path* followed, i32 index) {
    // Does no checks of its own: the path needs a node and at least one point, which both callers
    // make sure of first.
    return followed->getNode()->localToWorld(followed->pointAt(index));
}

void FollowPath::setNodeActive(bool active) {
    // A node with an Activator is switched through it, both off at the wrap point and on again in
    // reset, so the two calls stay a pair.
    if (Activator* switcher = activator())
        switcher->setAllActive(active);
    else if (m_node)
        m_node->setActive(active);
}

void FollowPath::markMoved() {
    // Has to follow each direct change of the node's position or rotation. It uses m_node
    // unchecked, so callers test it first.
    m_node->invalidateTransform();
    m_node->markTransformChanged(true, true);
}

// ---- Update ---------------------------------------------------------------------------

void FollowPath::update(u32 /*phase*/) {
    Path* followed = path();
    if (!followed || !m_node) return;
    const i32 count = static_cast<i32>(followed->points.size());
    if (count == 0) return;

    const V2f position = m_node->position();
    // m_target is a stored world position, renewed only when the index changes. If the path's node
    // moves in between, the follower notices at the next point.
    f32 d = glm::length(m_target - position);
    if (d < reachedDistance) {
        if (clockwise)
            m_index = m_index + 1 >= count ? 0 : m_index + 1;
        else
            m_index = m_index - 1 < 0 ? count - 1 : m_index - 1;
        m_target = worldPoint(followed, m_index);
        d = glm::length(m_target - position);
        // The index has already advanced here. With 4 points, clockwise goes 3 to 0 and wraps at
        // 0, while the other way goes 0 to 3 and wraps at 3. The reset thus starts when the wrap
        // point becomes the target, not when the node arrives there.
        const i32 wrapPoint = clockwise ? 0 : count - 1;
        if (resetOnEnd && m_index == wrapPoint) {
            setNodeActive(false);
            TaskManager::instance().schedule(m_resetTask, false, false, resetDelay);
            return;
        }
    }
    // Guards the division below: on top of the target there is no direction to head in.
    if (d < 1e-6f) return;
    const V2f u = (m_target - position) / d;

    Box2dBody* driven = body();
    // Without a body the node moves by itself in every fixed step: by the
    // step's own length of engine time, so that its speed does not depend
    // on how many steps a frame holds.
    const f32 stepLength = static_cast<f32>(MotionClock::engine().effectiveTimeScale() / 180.0);

    if (orient) {
        const f32 current = driven ? driven->angle() : m_node->rotation();
        // The turn from straight up, through degrees and back as before.
        const f32 a = signedAngle(V2f(0.0f, 1.0f), u) * 57.295776f * 0.017453292f;
        // The difference can exceed half a turn, so it is folded to take the short way round. An
        // angle of 3 with a current angle of -3 gives 6, which becomes about -0.283.
        f32 e = std::fmod(a - (current + orientationOffset), followPathFullTurn);
        if (e > halfTurn)
            e -= followPathFullTurn;
        else if (e < -halfTurn)
            e += followPathFullTurn;
        m_error = e;
        if (driven) {
            // The angular velocity brakes the turn: with the defaults, an error of 0.5 at 0.25
            // radians per second gives (0.5 - 0.2) * 150 = 45. Torque reaches zero once the
            // velocity equals e / rotationInertia.
            driven->applyTorque((e - rotationInertia * driven->angularVelocity()) * rotationSpeed, true);
        } else {
            // Turns by a share of the remaining error: at time scale 1 the default 150 closes
            // 150/180, about 83%, per step. rotationInertia plays no part here.
            m_node->setRotation(m_node->rotation() + e * rotationSpeed * stepLength);
            markMoved();
        }
    }

    f32 s = speed;
    // Slows down within five times reachedDistance. With the defaults that is 25 units, so at
    // distance 10 the speed falls from 10 to 4. A reachedDistance of zero divides to infinity,
    // which the clamp turns into full speed.
    if (damped) s = speed * std::clamp(d / (5.0f * reachedDistance), 0.0f, 1.0f);

    if (driven) {
        const V2f v = driven->velocity();
        // The gap between wanted and present velocity, so sideways drift is countered as well as
        // lack of speed. The inertia setting is not used for a driven body.
        const V2f correction(s * u.x - v.x, s * u.y - v.y);
        if (strict)
            driven->applyImpulseAtCenter(correction, true);
        else
            driven->applyForceAtCenter(correction, true);
    } else {
        // Blends the new direction into the old: at inertia 0.9 each step takes over a tenth, so
        // the node starts slowly and rounds its corners. At 1 it would never leave its initial
        // zero, which is why the property stops at 0.995.
        m_smoothed = u * (1.0f - inertia) + m_smoothed * inertia;
        m_node->setPosition(m_node->position() + m_smoothed * (s * stepLength));
        markMoved();
    }
    m_currentSpeed = u * s;
}

// ---- Reset ------------------------------------------------------------------------------

void FollowPath::reset() {
    if (!m_node) return;
    // The body and the node are both moved, and before the node is switched on, so that it resumes
    // at the wrap point. Standing on its target, it then takes the next point in its first update,
    // provided reachedDistance is above zero.
    if (Box2dBody* driven = body()) driven->setPosition(m_target);
    m_node->setPosition(m_target);
    markMoved();
    setNodeActive(true);
}

} // namespace TUL
