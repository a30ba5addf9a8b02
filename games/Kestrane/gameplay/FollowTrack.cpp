/*
 * Steers a physics body along a track with forces and impulses instead of setting its position.
 * Init stage 3 resolves the path node, its components and the node's own body into handles; each
 * update turns those handles back into objects, asks the race track for the nearest position and
 * applies a pull, a push and a velocity correction. The last stored position and the whole-track
 * flag carry over from step to step and narrow the next search. A step that returns early leaves
 * both as they were.
 */
#include "Kestrane/gameplay/FollowTrack.h"

#include <algorithm>
#include <cmath>

#include "componentsystem/ComponentManager.h"
#include "components/box2d/Box2dBody.h"
#include "components/motion/Path.h"
#include "core/Node.h"
#include "core/properties/PropertyRegistrar.h"
#include "core/tasks/Task.h"
#include "core/tasks/TaskManager.h"
#include "graphics/DebugDraw.h"
#include "platform/Logger.h"
#include "utils/MathUtils.h"

namespace TulvarGames {

using namespace TUL;

TUL_REGISTER_COMPONENT(FollowTrack, UpdatePhase::FixedLogic)

void FollowTrack::registerProperties() {
    // The same fields are registered for the definition and for the live component. Their defaults
    // repeat the initialisers in the header, so a change to one has to be made in all places. The
    // ranges are not enforced in this class: readDef copies values as they come.
    const PropertyRegistrar<Def> defs{"FollowTrack::Def"};
    defs.field<Symbol>(ValueType::ObjectName, "pathNodeName", "", &Def::pathNodeName, Symbol());
    defs.field<f32>(ValueType::F32, "speed", "step=0.1 min=0.1 max=25", &Def::speed, 10.0f);
    defs.field<f32>(ValueType::F32, "directionalStrength", "step=0.1 min=0 max=5", &Def::directionalStrength, 0.1f);
    defs.field<bool>(ValueType::Bool, "clockwise", "", &Def::clockwise, true);
    defs.field<bool>(ValueType::Bool, "orient", "", &Def::orient, true);
    defs.field<f32>(ValueType::F32, "rotationSpeed", "step=1 min=0", &Def::rotationSpeed, 150.0f);
    defs.field<f32>(ValueType::F32, "rotationInertia", "step=0.05 min=0 max=1", &Def::rotationInertia, 0.8f);
    using F = FollowTrack;
    const PropertyRegistrar<F> own{"FollowTrack"};
    own.field<Symbol>(ValueType::ObjectName, "pathNodeName", "", &F::pathNodeName, Symbol());
    own.field<f32>(ValueType::F32, "speed", "step=0.1 min=0.1 max=25", &F::speed, 10.0f);
    own.field<f32>(ValueType::F32, "directionalStrength", "step=0.1 min=0 max=5", &F::directionalStrength, 0.1f);
    own.field<bool>(ValueType::Bool, "clockwise", "", &F::clockwise, true);
    own.field<bool>(ValueType::Bool, "orient", "", &F::orient, true);
    own.field<f32>(ValueType::F32, "rotationSpeed", "step=1 min=0", &F::rotationSpeed, 150.0f);
    own.field<f32>(ValueType::F32, "rotationInertia", "step=0.05 min=0 max=1", &F::rotationInertia, 0.8f);
    own.ro<V2f, &F::lastSpeed>(ValueType::Vec2f, "lastSpeed");
}

void FollowTrack::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0) {
        m_pathNode = m_path = m_raceTrack = m_body = m_placeTask = PoolHandle();
        m_lastPosition = TrackPosition();
        m_trackPoint = V2f(0.0f, 0.0f);
        m_lastSpeed = V2f(0.0f, 0.0f);
        m_searchWhole = true;
        m_reportedMissing = false;
        return;
    }
    if (stage != 3 || !m_node) return;
    m_reportedMissing = false;
    // New bindings may mean another track, so the old segment is no longer a usable hint and the
    // next search covers everything.
    m_searchWhole = true;
    m_lastPosition = TrackPosition();
    if (!pathNodeName.empty()) {
        Node* pathNode = Node::lookup(pathNodeName);
        m_pathNode = pathNode ? pathNode->handle() : PoolHandle();
        const Path* path = pathNode ? pathNode->getComponent<Path>() : nullptr;
        m_path = path ? path->handle() : PoolHandle();
        if (path && !path->points.empty()) {
            // The path's points are local to its node, so the position is converted before the
            // search and the result converted back. This picks a point of the path, not a spot
            // between two points; update later replaces it with the nearest spot on a segment.
            const V2f local = pathNode->worldToLocal(m_node->position());
            const u32 nearest = path->closestPointIndex(local);
            m_trackPoint = pathNode->localToWorld(path->pointAt(static_cast<i32>(nearest)));
        }
        const RaceTrack* track = pathNode ? pathNode->getComponent<RaceTrack>() : nullptr;
        m_raceTrack = track ? track->handle() : PoolHandle();
    }
    const Box2dBody* body = m_node->getComponent<Box2dBody>();
    m_body = body ? body->handle() : PoolHandle();
    // A stage 3 run again replaces the task of the one before.
    if (!m_placeTask.isNull()) TaskManager::instance().cancel(m_placeTask, true);
    // The task refers to this component by pointer; the handle is kept so that release can cancel
    // it.
    m_placeTask = (new Task0<void, FollowTrack>(this, &FollowTrack::placeOnTrack))->handle();
}

void FollowTrack::release() {
    // Cancelled before the base's release so that the task cannot outlive the component it would
    // call.
    TaskManager::instance().cancel(m_placeTask, true);
    m_placeTask = PoolHandle();
    Component::release();
}

void FollowTrack::readDef(const Component::Def* base, bool reinit) {
    if (!base) return;
    // False holds back the re-initialisation, which runs once at the end when all fields are
    // copied. A changed path node name takes effect at the next stage 3, where it is looked up.
    Component::readDef(base, false);
    const auto* def = static_cast<const Def*>(base);
    pathNodeName = def->pathNodeName;
    speed = def->speed;
    directionalStrength = def->directionalStrength;
    clockwise = def->clockwise;
    orient = def->orient;
    rotationSpeed = def->rotationSpeed;
    rotationInertia = def->rotationInertia;
    if (reinit) onInitStage(nullptr, 1);
}

void FollowTrack::writeDef(Component::Def* base) const {
    if (!base) return;
    Component::writeDef(base);
    auto* def = static_cast<Def*>(base);
    def->pathNodeName = pathNodeName;
    def->speed = speed;
    def->directionalStrength = directionalStrength;
    def->clockwise = clockwise;
    def->orient = orient;
    def->rotationSpeed = rotationSpeed;
    def->rotationInertia = rotationInertia;
}

Component::Def* FollowTrack::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* FollowTrack::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

void FollowTrack::reportMissing(const char* what) {
    // One flag serves all reasons: after "no path node" is logged, a missing body stays silent
    // until stage 0 or 3 clears it. Without the flag an incomplete set-up would log in every fixed
    // step.
    if (m_reportedMissing) return;
    m_reportedMissing = true;
    TUL_LOG_ERROR("FollowTrack on %s: %s (path node \"%s\"); the body is not driven",
                  m_node ? m_node->fullName().c_str() : "?", what, pathNodeName.c_str());
}

void FollowTrack::update(u32 /*phase*/) {
    if (!m_node) return;
    // Resolved anew in each step, since any of these objects may have been destroyed since the
    // last one.
    Node* pathNode = Node::get(m_pathNode);
    Path* path = Path::fromHandle(m_path);
    RaceTrack* track = RaceTrack::fromHandle(m_raceTrack);
    Box2dBody* body = Box2dBody::fromHandle(m_body);
    if (!pathNode) return reportMissing("no path node");
    if (!path) return reportMissing("the path node has no path");
    if (!track) return reportMissing("the path node has no race track");
    if (!body) return reportMissing("the node has no body");
    const u32 count = static_cast<u32>(path->points.size());
    if (count < 2) return reportMissing("the track has fewer than two points");

    const V2f at = m_node->worldPosition();
    const TrackPosition r = track->findNearestSegment(at, m_lastPosition, m_searchWhole);
    // At the start of its segment or before it: the direction is not yet
    // that segment's.
    if (r.t < 1e-6f) return;
    m_trackPoint = track->pointOnSegment(r);
    const V2f q = m_node->position();
    const V2f d = m_trackPoint - q;
    // The last segment ends at the first point: with 5 points, segment 3 ends at point 4 and
    // segment 4 at point 0.
    const u32 next = r.segment + 1 < count ? r.segment + 1 : 0u;
    const V2f segmentEnd = pathNode->localToWorld(path->pointAt(static_cast<i32>(next)));
    const V2f w = segmentEnd - q;
    const f32 dd = d.x * d.x + d.y * d.y;
    const f32 ww = w.x * w.x + w.y * w.y;
    // Both lengths are divisors below. The limit is on squares, so it means a distance of 0.001
    // units; nearer than that to either point, the step applies no force.
    if (dd < 1e-6f || ww < 1e-6f) return;

    const f32 dLength = std::sqrt(dd);
    // The distance caps the pull so that it fades out close to the track. With strength 0.1, a
    // body 4 units away is pulled with 0.1 and one 0.05 units away with 0.05.
    const f32 pull = std::min(directionalStrength, dLength);
    body->applyForceAtCenter(V2f(d.x / dLength * pull, d.y / dLength * pull), true);
    const f32 wLength = std::sqrt(ww);
    const V2f u(w.x / wLength, w.y / wLength);
    body->applyForceAtCenter(V2f(u.x * speed, u.y * speed), true);
    const V2f v = body->velocity();
    // Corrects a fraction of the velocity error, sideways drift included. With speed 10, strength
    // 0.1, direction (1, 0) and velocity (4, 2) the impulse is (0.6, -0.2); at exactly the wanted
    // velocity it is zero.
    body->applyImpulseAtCenter(
        V2f((u.x * speed - v.x) * directionalStrength, (u.y * speed - v.y) * directionalStrength), true);

    const M23f identity = MathUtils::m23Identity();
    drawCenteredBox(m_trackPoint, V2f(1.0f, 1.0f), identity, color4f(1.0f, 1.0f, 0.0f, 1.0f));
    drawCenteredBox(segmentEnd, V2f(1.0f, 1.0f), identity, color4f(1.0f, 0.0f, 1.0f, 1.0f));

    // This is the offset to the track point times the speed, not the body's velocity. It is only
    // published as a property; the motion does not read it.
    m_lastSpeed = V2f(d.x * speed, d.y * speed);
    // While the segment stays the same, the stored position keeps the value from the step that
    // entered it.
    if (r.segment != m_lastPosition.segment) m_lastPosition = r;
    m_searchWhole = false;
}

void FollowTrack::placeOnTrack() {
    if (!m_node) return;
    // Body and node get the same point so that they agree at once; without a live body only the
    // node is moved.
    if (Box2dBody* body = Box2dBody::fromHandle(m_body)) body->setPosition(m_trackPoint);
    m_node->setPosition(m_trackPoint);
    m_node->invalidateTransform();
    m_node->markTransformChanged(true, true);
}

} // namespace TulvarGames
