/*
 * Measures how hard a node's body is hit and sends an event for hits that pass a rule. Within a
 * physics step the pre-solve callback stores the approach speeds, the post-solve callback weights
 * them with the solver's impulses and adds them up per other body, and update() judges the sums
 * after the step. Both lists live for one step, while the last impact and the squash value carry
 * over to later ones. The specific variant shares the measuring and replaces the rule, adding a
 * limit for stationary bodies and a direction.
 */
#include "components/box2d/CollisionEvent.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <box2d/box2d.h>
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dFixture.h"
#include "components/box2d/Box2dManager.h"
#include "components/box2d/ContactInfo.h"
#include "components/logic/NodeFilter.h"
#include "components/motion/MotionSupport.h"
#include "componentsystem/ComponentManager.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/Tulvar.h"
#include "core/actions/ActionTargets.h"
#include "core/properties/PropertyRegistrar.h"
#include "platform/Logger.h"

namespace TUL {

// The phase must follow the physics step: update() judges what the solver callbacks of that step
// have gathered.
TUL_REGISTER_COMPONENT(CollisionEvent, UpdatePhase::FixedPostPhysics)
TUL_REGISTER_COMPONENT(CollisionEventSpecific, UpdatePhase::FixedPostPhysics)

namespace {

V2f toV2f(const b2Vec2& v) { return V2f(v.x, v.y); }

// The velocity of the body's material point at p (physics units).
b2Vec2 pointVelocity(const b2Body* body, const b2Vec2& p) {
    // Box2D's linear velocity is that of the mass centre, so the turning part is added for p. With
    // v = (1, 0), w = 2 and p one unit above the centre the result is (-1, 0).
    const b2Vec2 v = body->GetLinearVelocity();
    const f32 w = body->GetAngularVelocity();
    const b2Vec2 c = body->GetWorldCenter();
    return b2Vec2(v.x - w * (p.y - c.y), v.y + w * (p.x - c.x));
}

} // namespace

void CollisionEvent::registerProperties() {
    // The body is read at stage 2: a node without one can't measure hits.
    // Set afresh at every registration, as the type's own names are.
    s_componentType.requiredTypes.assign(1, FixedSymbol("Box2dBody"));

    const PropertyRegistrar<Def> defs{"CollisionEvent::Def"};
    defs.field<f32>(ValueType::F32, "minInterval", "", &Def::minInterval, 0.5f);
    defs.field<f32>(ValueType::F32, "threshold", "", &Def::threshold, 0.2f);
    defs.field<f32>(ValueType::F32, "squashThreshold", "", &Def::squashThreshold, 0.0f);
    defs.field<f32>(ValueType::F32, "squashAngle", "", &Def::squashAngle, -0.5f);
    defs.field<Symbol>(ValueType::SymbolName, "event", "", &Def::event, FixedSymbol("collision"));
    defs.field<bool>(ValueType::Bool, "done", "", &Def::done, false);
    defs.field<bool>(ValueType::Bool, "once", "", &Def::once, false);

    using C = CollisionEvent;
    const PropertyRegistrar<C> live{"CollisionEvent"};
    live.field<f32>(ValueType::F32, "minInterval", "", &C::minInterval, 0.5f);
    live.field<f32>(ValueType::F32, "threshold", "", &C::threshold, 0.2f);
    live.field<f32>(ValueType::F32, "squashThreshold", "", &C::squashThreshold, 0.0f);
    live.field<f32>(ValueType::F32, "squashAngle", "", &C::squashAngle, -0.5f);
    live.field<Symbol>(ValueType::SymbolName, "event", "", &C::event, FixedSymbol("collision"));
    live.field<bool>(ValueType::Bool, "done", "", &C::done, false);
    live.field<bool>(ValueType::Bool, "once", "", &C::once, false);
}

void CollisionEventSpecific::registerProperties() {
    const PropertyRegistrar<Def> defs{"CollisionEventSpecific::Def"};
    defs.field<f32>(ValueType::F32, "thresholdStationary", "", &Def::thresholdStationary, -1.0f);
    // The range follows from the test against 1 - tolerance: 0 asks for exact alignment, 2 lowers
    // the limit to -1, the opposite direction.
    defs.field<f32>(ValueType::F32, "directionTolerance", "step=0.05 min=0 max=2", &Def::directionTolerance, 0.3f);
    defs.field<V2f>(ValueType::Vec2f, "direction", "", &Def::direction, V2f(0.0f, 0.0f));

    using C = CollisionEventSpecific;
    const PropertyRegistrar<C> live{"CollisionEventSpecific"};
    live.field<f32>(ValueType::F32, "thresholdStationary", "", &C::thresholdStationary, -1.0f);
    live.field<f32>(ValueType::F32, "directionTolerance", "step=0.05 min=0 max=2", &C::directionTolerance, 0.3f);
    // Goes through the setter, which also renews the unit vector used by the rule.
    live.rw<V2f, &C::direction, &C::setDirection>(ValueType::Vec2f, "direction", "", V2f(0.0f, 0.0f));
}

// ---- Lifecycle -------------------------------------------------------------------

void CollisionEvent::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0) {
        m_body = PoolHandle();
        m_filter = PoolHandle();
        m_squash = 0.0f;
        // A unit vector to start from, as the first squash test already compares with a previous
        // normal.
        m_previousNormal = V2f(1.0f, 0.0f);
        m_approach.clear();
        m_impacts.clear();
        m_lastImpact = CollisionImpact();
    } else if (stage == 2) {
        Box2dBody* own = m_node ? m_node->getComponent<Box2dBody>() : nullptr;
        if (!own) {
            TUL_LOG("%s on node '%s' has no Box2dBody: it measures no collisions", getType()->className,
                    m_node ? m_node->fullName().c_str() : "");
            return;
        }
        m_body = own->handle();
        // Both events are needed: the first delivers the speeds before the solver changes them,
        // the second the impulses it applied.
        own->setUsePreSolveEvent(true);
        own->setUsePostSolveEvent(true);
        // Subscribes to the two events; before stage 2 applyActive() leaves the subscription
        // alone.
        applyActive(true);
    } else if (stage == 4) {
        m_filter = PoolHandle();
        const u32 filterType = NodeFilter::s_componentType.id;
        // The filter is the NodeFilter that bears this component's own instance name. Without a
        // name there is no filter and any other node is admitted.
        if (m_name.empty() || !m_node || filterType == ComponentType::noId) return;
        if (Component* found = m_node->findComponent(static_cast<u16>(filterType), true, m_name, false, false))
            m_filter = found->handle();
    }
}

void CollisionEvent::release() {
    m_approach.clear();
    m_impacts.clear();
    m_body = PoolHandle();
    m_filter = PoolHandle();
    Component::release();
}

u32 CollisionEvent::applyActive(bool active) {
    const u32 state = Component::applyActive(active);
    if (m_initStage >= 2) {
        // Without a body there is nothing to measure, so activation then leaves the component
        // unsubscribed.
        subscribe(active && body());
        if (!active) {
            // Whatever a step recorded before the switch is no hit of the
            // next time the component runs.
            m_approach.clear();
            m_impacts.clear();
        }
    }
    return state;
}

// May be called repeatedly with the same value: a second connection would count a hit twice, so
// isConnected() is asked first. Switching off uses a plain lookup and passes over events that were
// not found.
void CollisionEvent::subscribe(bool on) {
    if (!m_node) return;
    EventManager& events = EventManager::instance();
    Event* pre = on ? events.getNodeEvent(m_node, "onPreSolveCollision")
                    : events.findEvent(EventManager::eventKey(m_node, "onPreSolveCollision"));
    Event* post = on ? events.getNodeEvent(m_node, "onPostSolveCollision")
                     : events.findEvent(EventManager::eventKey(m_node, "onPostSolveCollision"));
    if (on) {
        if (pre && !pre->isConnected(this)) {
            pre->connect(this, [](void* self, void* payload) {
                static_cast<CollisionEvent*>(self)->onPreSolve(*static_cast<const ContactInfo*>(payload));
            });
            events.addListener(this, pre);
        }
        if (post && !post->isConnected(this)) {
            post->connect(this, [](void* self, void* payload) {
                static_cast<CollisionEvent*>(self)->onPostSolve(*static_cast<const ContactInfo*>(payload));
            });
            events.addListener(this, post);
        }
        return;
    }
    for (Event* record : {pre, post}) {
        if (!record) continue;
        record->disconnect(this);
        events.forgetListener(this, record);
    }
}

// Kept apart from readDef() so that CollisionEventSpecific can read the shared fields from its own
// definition type.
void CollisionEvent::readOwnDef(const Def& def) {
    minInterval = def.minInterval;
    threshold = def.threshold;
    squashThreshold = def.squashThreshold;
    squashAngle = def.squashAngle;
    event = def.event;
    done = def.done;
    once = def.once;
}

void CollisionEvent::writeOwnDef(Def& def) const {
    def.minInterval = minInterval;
    def.threshold = threshold;
    def.squashThreshold = squashThreshold;
    def.squashAngle = squashAngle;
    def.event = event;
    // Saved with the settings, so a "once" event that has fired stays spent after loading.
    def.done = done;
    def.once = once;
}

// The base is called with false because the fields below must be read before stage 1 runs again.
void CollisionEvent::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    Component::readDef(def, false);
    readOwnDef(*static_cast<const Def*>(def));
    if (reinit) onInitStage(nullptr, 1);
}

void CollisionEvent::writeDef(Component::Def* def) const {
    if (!def) return;
    Component::writeDef(def);
    writeOwnDef(*static_cast<Def*>(def));
}

Component::Def* CollisionEvent::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* CollisionEvent::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

Box2dBody* CollisionEvent::body() const { return Actions::liveComponent<Box2dBody>(m_body); }

NodeFilter* CollisionEvent::filter() const { return Actions::liveComponent<NodeFilter>(m_filter); }

bool CollisionEvent::admitsOther(const ContactInfo& info) const {
    NodeFilter* bound = filter();
    if (!bound) return true;
    Node* other = info.otherFixture ? info.otherFixture->getNode() : nullptr;
    return bound->accepts(other);
}

// ---- Measuring -------------------------------------------------------------------

CollisionEvent::Approach* CollisionEvent::findApproach(const b2Fixture* own, const b2Fixture* other) {
    // A pair is keyed by own and other fixture in that order. The returned pointer aims into the
    // vector and holds until the next push_back.
    for (Approach& approach : m_approach)
        if (approach.own == own && approach.other == other) return &approach;
    return nullptr;
}

// Runs before the solver, while the bodies still have the velocities they met with. The speeds
// stored here are picked up by onPostSolve() for the same fixture pair.
void CollisionEvent::onPreSolve(const ContactInfo& info) {
    // This also stops a spent "once" event: without stored speeds onPostSolve() adds no candidate.
    if (!isActive() || (once && done)) return;
    if (!info.contact || info.contact->GetManifold()->pointCount == 0) return;
    if (!admitsOther(info)) return;
    // One world manifold gives both the points and the normal (from the own
    // fixture toward the other, as Box2dManager::contactNormal turns it).
    b2WorldManifold manifold;
    info.contact->GetWorldManifold(&manifold);
    // Box2D's normal points from fixture A to fixture B, so it is turned round when the own
    // fixture is B.
    const V2f n = toV2f(info.ownB2Fixture == info.contact->GetFixtureA() ? manifold.normal : -manifold.normal);
    Approach* approach = findApproach(info.ownB2Fixture, info.otherB2Fixture);
    if (!approach) {
        m_approach.push_back(Approach{info.ownB2Fixture, info.otherB2Fixture, ApproachSpeeds()});
        approach = &m_approach.back();
    }
    ApproachSpeeds& speeds = approach->speeds;
    // A repeated call for the pair replaces the old speeds; clearing first keeps a former second
    // point from surviving in a contact that now has one.
    speeds = ApproachSpeeds();
    const b2Body* own = info.ownB2Fixture->GetBody();
    const b2Body* other = info.otherB2Fixture->GetBody();
    const i32 count = std::min(info.contact->GetManifold()->pointCount, static_cast<i32>(b2_maxManifoldPoints));
    for (i32 i = 0; i < count; ++i) {
        const b2Vec2& p = manifold.points[i];
        const V2f u = Box2dManager::fromPhysics(pointVelocity(own, p) - pointVelocity(other, p));
        const f32 length = std::sqrt(u.x * u.x + u.y * u.y);
        // Just the part along the normal counts: a relative velocity of (3, 4) against the normal
        // (0, 1) gives 4, and pure sliding gives 0.
        speeds.values[i] = length > FLT_EPSILON ? std::fabs(u.x * n.x + u.y * n.y) : length;
    }
    // A squash above its limit has to last until update() has judged it, so it is dropped here, at
    // the next pre-solve, and not right after the step.
    if (m_squash > squashThreshold) m_squash = 0.0f;
}

// Strength is the sum of normal impulse times approach speed: impulses 2 and 2 with speeds 3 and 1
// give 8. A pair without stored speeds adds no strength, though its impulses still enter the
// squash value.
void CollisionEvent::onPostSolve(const ContactInfo& info) {
    if (!info.contact || !info.impulse) return;
    if (!admitsOther(info)) return;
    const Approach* pair = findApproach(info.ownB2Fixture, info.otherB2Fixture);
    // The impulses have the same order as the manifold points, so index i also finds the speed
    // stored for that point.
    const i32 count = std::min(info.impulse->count, static_cast<i32>(b2_maxManifoldPoints));
    f32 sum = 0.0f;
    bool added = false;
    // The contact's normal, the same for each of its points: made once.
    V2f m(0.0f, 0.0f);
    bool normalMade = false;
    for (i32 i = 0; i < count; ++i) {
        const f32 t = info.impulse->normalImpulses[i];
        // A point above the limit is left out of both strength and squash, while the contact's
        // other point still counts.
        if (t > impulseLimit) continue;
        if (squashThreshold > 0.0f) {
            if (!normalMade) {
                m = toV2f(Box2dManager::contactNormal(info));
                normalMade = true;
            }
            // The dot product is the cosine between this normal and the previous one. With
            // squashAngle -0.5, normals more than 120 degrees apart, such as (0, 1) and (0, -1),
            // add the impulse; closer ones set the sum back to zero.
            if (squashAngle > m_previousNormal.x * m.x + m_previousNormal.y * m.y)
                m_squash += t;
            else
                m_squash = 0.0f;
            m_previousNormal = m;
        }
        if (pair) {
            sum += t * pair->speeds.values[i];
            added = true;
        }
    }
    if (!added) return;
    const b2Body* otherBody = info.otherB2Fixture->GetBody();
    // One candidate per other body: contacts through several of its fixtures add to one strength,
    // while normal and point stay those of the first contact.
    auto entry = std::find_if(m_impacts.begin(), m_impacts.end(),
                              [otherBody](const Candidate& c) { return c.key == otherBody; });
    if (entry == m_impacts.end()) {
        Candidate candidate;
        candidate.key = otherBody;
        // Held as a handle because the body may be gone by the time update() looks at it. The key
        // is merely compared, never followed.
        if (info.otherBody) candidate.other = info.otherBody->handle();
        candidate.normal = toV2f(Box2dManager::contactNormal(info));
        candidate.point = Box2dManager::contactPoint(info, 0);
        m_impacts.push_back(candidate);
        entry = m_impacts.end() - 1;
    }
    entry->strength += sum;
}

void CollisionEvent::update(u32 phase) {
    if (phase == UpdatePhase::FixedPostPhysics) processImpacts();
}

// An accepted impact becomes m_lastImpact at once, so the next candidate is judged against it.
// With the base rule and a minInterval of 0 or more, a second body hit in the same step has a time
// difference of 0 and is rejected. However many impacts pass, one event is sent, carrying the last
// accepted one.
void CollisionEvent::processImpacts() {
    bool accepted = false;
    const f32 now = static_cast<f32>(MotionClock::engine().stepTime());
    for (const Candidate& entry : m_impacts) {
        CollisionImpact candidate;
        candidate.strength = entry.strength;
        candidate.time = now;
        candidate.point = entry.point;
        candidate.normal = entry.normal;
        // Null when the body has gone since the contact; the base rule does not look at it, the
        // specific rule rejects it.
        candidate.other = Actions::liveComponent<Box2dBody>(entry.other);
        if (!rejectsImpact(candidate, candidate.normal)) {
            m_lastImpact = candidate;
            accepted = true;
        }
    }
    // Emptied before the event goes out, so listeners run with this step's records already gone.
    m_approach.clear();
    m_impacts.clear();
    if (accepted && !event.empty() && m_node) {
        // Listeners get a pointer to the member itself: the body in it can be used during the
        // call, but is cleared right after.
        EventManager::instance().send(m_node, event.c_str(), &m_lastImpact);
        done = true;
    }
    // The record outlives the step; the body it names may not.
    m_lastImpact.other = nullptr;
}

bool CollisionEvent::rejectsImpact(const CollisionImpact& candidate, const V2f& /*normal*/) {
    // Either measure is enough: a weak hit still passes when the squash value exceeds its
    // threshold. A strength equal to the threshold passes too.
    if (threshold > candidate.strength && squashThreshold >= m_squash) return true;
    // Applies to squashes as well. With minInterval 0.5 and the last impact at 10.0, a hit at 10.5
    // is rejected and one at 10.6 passes.
    return candidate.time - m_lastImpact.time <= minInterval;
}

// ---- The specific rule --------------------------------------------------------------

void CollisionEventSpecific::setDirection(V2f direction) {
    m_direction = direction;
    const f32 length = std::sqrt(direction.x * direction.x + direction.y * direction.y);
    // (3, 4) becomes (0.6, 0.8). A zero length or one that is not finite gives (0, 0), which the
    // rule takes as no direction wanted; the value as given stays in m_direction for saving.
    m_normalizedDirection = length > 0.0f && std::isfinite(length) ? direction / length : V2f(0.0f, 0.0f);
}

void CollisionEventSpecific::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    Component::readDef(def, false);
    const auto* own = static_cast<const Def*>(def);
    readOwnDef(*own);
    thresholdStationary = own->thresholdStationary;
    directionTolerance = own->directionTolerance;
    // The setter, not a plain assignment, so the unit vector follows the direction read.
    setDirection(own->direction);
    if (reinit) onInitStage(nullptr, 1);
}

void CollisionEventSpecific::writeDef(Component::Def* def) const {
    if (!def) return;
    Component::writeDef(def);
    auto* own = static_cast<Def*>(def);
    writeOwnDef(*own);
    own->thresholdStationary = thresholdStationary;
    own->directionTolerance = directionTolerance;
    own->direction = m_direction;
}

Component::Def* CollisionEventSpecific::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* CollisionEventSpecific::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

// Unlike the base rule, a squash here overrides the interval as well as the strength limit. The
// direction test comes last and holds for squashes too.
bool CollisionEventSpecific::rejectsImpact(const CollisionImpact& candidate, const V2f& normal) {
    if (!candidate.other) return true;
    const bool squashed = m_squash > squashThreshold;
    const f32 sinceLast = candidate.time - m_lastImpact.time;
    if (sinceLast > minInterval) {
        const b2Body* other = candidate.other->b2body();
        // Static, kinematic and sleeping bodies count as stationary, as does one without a Box2D
        // body.
        const bool stationary = !other || other->GetType() != b2_dynamicBody || !other->IsAwake();
        // A negative thresholdStationary, the default, means that stationary bodies use the
        // ordinary threshold; 0 is a real limit and lets any strength through.
        const f32 limit = thresholdStationary >= 0.0f && stationary ? thresholdStationary : threshold;
        if (limit > candidate.strength && !squashed) return true;
    } else if (!squashed) {
        return true;
    }
    if (m_normalizedDirection.x == 0.0f && m_normalizedDirection.y == 0.0f) return false;
    const f32 alignment = m_normalizedDirection.x * normal.x + m_normalizedDirection.y * normal.y;
    // The normal points from the own fixture to the other one. Tolerance 0.3 asks for a cosine of
    // at least 0.7, so normals up to about 45 degrees off the direction pass.
    return alignment < 1.0f - directionTolerance;
}

} // namespace TUL
