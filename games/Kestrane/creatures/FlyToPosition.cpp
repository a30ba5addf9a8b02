/*
 * Turns Navigate's planned path into steering for a bird that needs room to turn. computePath
 * decides whether the leg can be flown straight and leaves the answer in lineOfSight, which steer
 * reads to back away from a near target and drawHeading reads to choose what to draw. steer
 * compares the wanted direction with the body's velocity, hands the Pilot a shortened vector and
 * sets turningHard. isPointReached tells when a path point is done, with its own distance for the
 * last one.
 */
#include "Kestrane/creatures/FlyToPosition.h"

#include <cmath>
#include "Kestrane/bird/BirdFlyingMovement.h"
#include "Kestrane/creatures/CreatureValues.h"
#include "components/ai/LiveComponent.h"
#include "components/ai/PilotBase.h"
#include "components/box2d/Box2dManager.h"
#include "componentsystem/ComponentManager.h"
#include "core/EventJoin.h"
#include "core/Node.h"
#include "core/PropertyReference.h"
#include "core/properties/PropertyRegistrar.h"
#include "components/ai/Pathfinder.h"
#include "graphics/DebugDraw.h"

namespace TulvarGames {

using namespace TUL;

TUL_REGISTER_COMPONENT(FlyToPosition, UpdatePhase::FixedMotion | UpdatePhase::DebugDraw)

namespace {

// The collision category of the level's solid scenery.
constexpr u16 flyToPositionEnvironment = 0x0002;
// Offsets shorter than this give no direction to steer along.
constexpr f32 flyToPositionNoOffset = 1e-6f;
// Legs shorter than this are free without a ray.
constexpr f32 flyToPositionNoRay = 0.001f;

} // namespace

void FlyToPosition::registerProperties() {
    using M = FlyToPosition;
    const PropertyRegistrar<Def> defs{"FlyToPosition::Def"};
    defs.field<f32>(ValueType::F32, "speedFactor", "step=0.1 min=0 max=100", &Def::speedFactor, 1.0f);
    defs.field<f32>(ValueType::F32, "waitingDistance", "min=0", &Def::waitingDistance, 0.0f, false);
    defs.field<f32>(ValueType::F32, "minSpeed", "", &Def::minSpeed, 20.0f);
    defs.field<f32>(ValueType::F32, "directSightDistance", "", &Def::directSightDistance, 60.0f);
    defs.field<f32>(ValueType::F32, "fullSpeedFactor", "", &Def::fullSpeedFactor, 0.9f);
    defs.field<f32>(ValueType::F32, "fullStopFactor", "", &Def::fullStopFactor, 0.2f);

    const PropertyRegistrar<M> own{"FlyToPosition"};
    // The setters of speedFactor and waitingDistance write the current and the saved value
    // together, so a later reset returns to what was set here.
    own.rw<f32, &M::speedFactor, &M::setSavedSpeedFactor>(ValueType::F32, "speedFactor", "step=0.1 min=0 max=100",
                                                          1.0f);
    own.rw<f32, &M::getWaitingDistance, &M::setSavedWaitingDistance>(ValueType::F32, "waitingDistance", "min=0",
                                                                     0.0f, false);
    own.field<f32>(ValueType::F32, "minSpeed", "", &M::minSpeed, 20.0f);
    own.field<f32>(ValueType::F32, "directSightDistance", "", &M::directSightDistance, 60.0f);
    own.field<f32>(ValueType::F32, "fullSpeedFactor", "", &M::fullSpeedFactor, 0.9f);
    own.field<f32>(ValueType::F32, "fullStopFactor", "", &M::fullStopFactor, 0.2f);
    PropertyManager& pm = PropertyManager::instance();
    // Write-only, and it touches the current factor alone: with a saved factor of 1, writing 2
    // doubles the steering vector until resetSpeedFactor brings back 1.
    pm.registerProperty(
        new WoProperty<M, f32, &M::setSpeedFactor>(ValueType::F32, "FlyToPosition", "overrideSpeedFactor",
                                                   "visible=false", true));
    pm.registerProperty(
        new CallbackProperty<M, &M::resetSpeedFactor>("FlyToPosition", "resetSpeedFactor", "visible=false"));
    own.ro<bool, &M::isTurningHard>(ValueType::Bool, "isTurningHard");
}

void FlyToPosition::onInitStage(const Component::Def* def, u32 stage) {
    Navigate::onInitStage(def, stage);
    // Forgets what an earlier use of this object had bound; bodyVelocity reads (0, 0) until stage
    // 2 binds the velocity again.
    if (stage == 0) {
        m_velocity = nullptr;
        m_velocityReleaseCount = 0;
        m_flyingMovement = PoolHandle();
        lineOfSight = turningHard = false;
    } else if (stage == 2) {
        if (!m_node) return;
        PropertyReferenceManager& references = PropertyReferenceManager::instance();
        // The count is kept beside the pointer: bodyVelocity compares it with the manager's
        // present count before it touches the reference.
        m_velocityReleaseCount = references.releaseCount();
        m_velocity = references.getClassReference(m_node, "Box2dBody", "velocity", FixedSymbol("temp"));
        Component* flight = ComponentManager::findComponent(BirdFlyingMovement::s_componentType.id, m_node->components());
        m_flyingMovement = flight ? flight->handle() : PoolHandle();
    } else if (stage == 4) {
        // Joined after every sibling's stage-3 joins, so that it runs first
        // (listeners are called newest first): a component that answers the
        // same "exitStunned" with a new target (the random flight) keeps it.
        joinNodeEvent<FlyToPosition, &FlyToPosition::onExitStunned>(this, m_node, "exitStunned");
    }
}

void FlyToPosition::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    Navigate::readDef(def, false);
    const auto* own = static_cast<const Def*>(def);
    // Both copies start from the Def, so an override in force before the reread is gone.
    m_speedFactor = m_savedSpeedFactor = own->speedFactor;
    waitingDistance = savedWaitingDistance = own->waitingDistance;
    minSpeed = own->minSpeed;
    directSightDistance = own->directSightDistance;
    fullSpeedFactor = own->fullSpeedFactor;
    fullStopFactor = own->fullStopFactor;
    CreatureValues::refuseNonFinite(this);
    if (reinit) onInitStage(nullptr, 1);
}

void FlyToPosition::writeDef(Component::Def* def) const {
    if (!def) return;
    Navigate::writeDef(def);
    auto* own = static_cast<Def*>(def);
    own->speedFactor = m_speedFactor;
    own->waitingDistance = waitingDistance;
    own->minSpeed = minSpeed;
    own->directSightDistance = directSightDistance;
    own->fullSpeedFactor = fullSpeedFactor;
    own->fullStopFactor = fullStopFactor;
}

Component::Def* FlyToPosition::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* FlyToPosition::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

BirdFlyingMovement* FlyToPosition::flyingMovement() const {
    return static_cast<BirdFlyingMovement*>(liveComponent(BirdFlyingMovement::s_componentType.id, m_flyingMovement));
}

V2f FlyToPosition::bodyVelocity() const {
    V2f velocity(0.0f, 0.0f);
    // A level unload deletes the references in bulk: one of an earlier
    // level is never reached.
    if (!m_velocity || m_velocityReleaseCount != PropertyReferenceManager::instance().releaseCount())
        return velocity;
    // The value is read only if the property is bound and really holds a V2f; a failed read also
    // gives zero, which steer treats as a bird at rest.
    if (!m_velocity->property || !m_velocity->property->holdsType<V2f>() || !m_velocity->get(&velocity))
        return V2f(0.0f, 0.0f);
    return velocity;
}

// ---- Planning --------------------------------------------------------------------

void FlyToPosition::computePath() {
    // Navigate plans first; what follows only judges its result and may replace it.
    Navigate::computePath();
    // Cleared before the early returns, so an empty path or a leg that is too long never keeps the
    // sight of an earlier plan.
    lineOfSight = false;
    if (path.empty()) return;
    const V2f start = path.front().position;
    // Disabled points at the end are passed over. If no later point is enabled, the search stops
    // at the first point and the leg has length 0.
    auto last = std::prev(path.end());
    while (last != path.begin() && !last->enabled) --last;
    const V2f end = last->position;
    const f32 length = glm::length(end - start);
    // Not below for a leg whose end is no number: the path stays and no ray
    // is cast.
    if (!(length < directSightDistance)) return;

    bool checkVisibility = false;
    // With "checkVisibility" set, perception alone decides: no ray is cast, and a missing or
    // unreadable "intruderVisible" counts as no sight.
    if (m_node && m_node->getComponentProperty("Observer", "checkVisibility", &checkVisibility) && checkVisibility) {
        bool visible = false;
        lineOfSight = m_node->getComponentProperty("WorldView", "intruderVisible", &visible) && visible;
    } else {
        // Sight is assumed and ReportFixture takes it away during the cast. A leg of almost no
        // length skips the ray, since Box2D needs two distinct end points; without a physics world
        // the leg also counts as free.
        lineOfSight = true;
        if (length > flyToPositionNoRay)
            if (b2World* world = Box2dManager::world())
                world->RayCast(this, Box2dManager::toPhysics(start), Box2dManager::toPhysics(end));
    }
    if (!lineOfSight) return;
    // Both ends were copied by value above, so clearing the path does not lose them. The points
    // between them are dropped.
    path.clear();
    path.push_back(PathPoint{start, true, 0});
    path.push_back(PathPoint{end, true, 0});
}

float FlyToPosition::ReportFixture(b2Fixture* fixture, const b2Vec2&, const b2Vec2&, float) {
    // Sensors and fixtures of other categories do not block the sight.
    if (fixture && !fixture->IsSensor() && (fixture->GetFilterData().categoryBits & flyToPositionEnvironment) != 0) {
        lineOfSight = false;
        // To Box2D, 0 ends the cast: one blocking fixture is enough, and it need not be the
        // nearest.
        return 0.0f;
    }
    // To Box2D, -1 means to ignore this fixture and go on with the ray at its full length.
    return -1.0f;
}

// ---- Steering --------------------------------------------------------------------

void FlyToPosition::steer(const V2f& offset) {
    PilotBase* driven = pilot();
    const f32 d = glm::length(offset);
    // Written as a negated comparison so that an offset that is not a number also ends here,
    // before the division by its length.
    if (!(d >= flyToPositionNoOffset)) {
        turningHard = false;
        if (driven) driven->setDirection(offset);
        return;
    }
    V2f u = offset / d;
    // Example: at distance 20 with a waitingDistance of 30 the direction is reversed. Without
    // sight the bird keeps following the path, however near the point is.
    if (lineOfSight && d - waitingDistance < 0.0f) u = -u;

    const V2f v = bodyVelocity();
    const f32 s = glm::length(v);
    f32 a = 1.0f;
    if (s > minSpeed) {
        // Maps the angle between flight and wish to 0..1: same direction 1, right angle 0.5,
        // opposite 0. At minSpeed or below the heading does not count and a stays 1; that also
        // avoids dividing by a speed of zero as long as minSpeed is not negative.
        a = (glm::dot(v / s, u) + 1.0f) / 2.0f;
        a = a < 0.0f ? 0.0f : (a > 1.0f ? 1.0f : a);
    }
    // Leaving the hover the bird turns on the spot: that is no hard turn.
    if (const BirdFlyingMovement* flight = flyingMovement())
        turningHard = flight->flyFromIdleAir() ? false : a < fullStopFactor;
    // With the defaults a right angle gives (0.5 / 0.9) squared, about 0.31 of full thrust, while
    // anything above 0.9 gets all of it. The hard turn flag needs a below 0.2, a heading more than
    // about 127 degrees off.
    const f32 k = a > fullSpeedFactor ? 1.0f : (a / fullSpeedFactor) * (a / fullSpeedFactor);
    if (driven) driven->setDirection(u * m_speedFactor * k);
}

bool FlyToPosition::isPointReached(const V2f& offset) {
    const f32 d = glm::length(offset);
    // std::next must not be called on the end iterator, so a missing current point is answered
    // first.
    if (currentPathPoint == path.end()) return d < pointReachedDistance;
    auto next = std::next(currentPathPoint);
    while (next != path.end() && !next->enabled) ++next;
    // No enabled point follows, so this one counts as the last even when disabled points stand
    // behind it.
    if (next == path.end()) return d <= targetReachedDistance();
    return d < pointReachedDistance;
}

// ---- The step ----------------------------------------------------------------------

void FlyToPosition::update(u32 phase) {
    Navigate::update(phase);
    // Navigate gets every phase; the heading is drawn in the debug phase alone, and only for a
    // visible component with a reachable target.
    if (phase == UpdatePhase::DebugDraw && visible && currentRoutePoint != route.end() && targetReachable)
        drawHeading();
}

void FlyToPosition::drawHeading() {
    if (!m_node || currentPathPoint == path.end()) return;
    const V4f green(0.0f, 1.0f, 0.0f, 1.0f);
    // Flying by the path finder's route, the finder draws its path; in
    // sight of the target, or without a finder, the line to the current
    // point stands for it.
    const Pathfinder* finder = !lineOfSight && usePathFinder() ? m_node->getComponent<Pathfinder>() : nullptr;
    if (finder)
        finder->debugDraw(false);
    else
        drawLine(m_node->worldPosition(), currentPathPoint->position, green);
    // Red marks a creature that keeps a waiting distance, green one that flies right up to its
    // point.
    const V4f colour = waitingDistance > flyToPositionNoOffset ? V4f(1.0f, 0.0f, 0.0f, 1.0f) : green;
    drawCircle(currentPathPoint->position, colour, false, V2f(0.0f, 0.0f), 52, pointReachedDistance, 7.0f);
}

} // namespace TulvarGames
