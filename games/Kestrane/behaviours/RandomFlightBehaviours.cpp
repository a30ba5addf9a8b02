/*
 * Both behaviours fly in a chain: pickTarget() hands the sibling FlyToPosition a point, and the
 * next "stopMoving" calls pickTarget() again until leave() drops the listener. They share the
 * helpers for direction, point and Def fields, and differ in the direction they start from and in
 * when they set the speed factor. Siblings are looked up at init stage 2 and resolved through
 * their handles at each use, so one that has gone is reported instead of being dereferenced.
 */
#include "Kestrane/behaviours/RandomFlightBehaviours.h"

#include <cmath>
#include "Kestrane/bird/BirdPosture.h"
#include "Kestrane/creatures/CreatureValues.h"
#include "Kestrane/creatures/FlyToPosition.h"
#include "components/box2d/Box2dBody.h"
#include "componentsystem/ComponentManager.h"
#include "core/EventJoin.h"
#include "core/Node.h"
#include "core/actions/ActionTargets.h"
#include "core/properties/PropertyRegistrar.h"
#include "platform/Logger.h"
#include "utils/Random.h"

namespace TulvarGames {

using namespace TUL;

namespace {

// The unit direction of v, or +x for a vector too short to have one.
V2f randomFlightDirection(V2f v) {
    // (3, 4) has length 5 and gives (0.6, 0.8). The threshold keeps a zero or tiny vector from
    // being divided by its own length.
    const f32 l = std::sqrt(v.x * v.x + v.y * v.y);
    return l > 0.000001f ? v / l : V2f(1.0f, 0.0f);
}

// The point a drawn distance from `from` along d turned counter-clockwise
// by `degrees`.
V2f randomFlightPoint(V2f from, V2f d, f32 degrees, V2f distanceRange) {
    // Degrees to radians. From (2, 3) with d = (1, 0), 90 degrees and a drawn distance of 5,
    // turned is about (0, 1) and the point (2, 8).
    const f32 a = degrees * 0.017453292f;
    // The rotation keeps the length of d, so d must be a unit vector or the drawn distance would
    // be scaled by it.
    const V2f turned(d.x * std::cos(a) - d.y * std::sin(a), d.x * std::sin(a) + d.y * std::cos(a));
    const f32 r = randomRange(distanceRange.x, distanceRange.y);
    return from + turned * r;
}

// Only the angle range differs between the two types. The defaults here repeat the initialisers in
// each Def, so a change to one has to be made in the other as well.
template <class D> void registerRandomFlightProperties(const char* defOwner, const char* owner, V2f angles) {
    const PropertyRegistrar<typename D::Def> defs{defOwner};
    defs.template field<f32>(ValueType::F32, "speed", "", &D::Def::speed, 1.0f);
    defs.template field<V2f>(ValueType::Vec2f, "curveAngleRange", "", &D::Def::curveAngleRange, angles);
    defs.template field<V2f>(ValueType::Vec2f, "targetDistanceRange", "", &D::Def::targetDistanceRange,
                             V2f(5.0f, 20.0f));
    const PropertyRegistrar<D> own{owner};
    own.template field<f32>(ValueType::F32, "speed", "", &D::speed, 1.0f);
    own.template field<V2f>(ValueType::Vec2f, "curveAngleRange", "", &D::curveAngleRange, angles);
    own.template field<V2f>(ValueType::Vec2f, "targetDistanceRange", "", &D::targetDistanceRange, V2f(5.0f, 20.0f));
}

// Must cover the same fields as writeRandomFlight, or a setting would be lost when a component is
// written to a Def and read back.
template <class D> void readRandomFlight(D& self, const typename D::Def& d) {
    self.speed = d.speed;
    self.curveAngleRange = d.curveAngleRange;
    self.targetDistanceRange = d.targetDistanceRange;
}

template <class D> void writeRandomFlight(const D& self, typename D::Def& d) {
    d.speed = self.speed;
    d.curveAngleRange = self.curveAngleRange;
    d.targetDistanceRange = self.targetDistanceRange;
}

} // namespace

// ---- FlyToRandomPositionBehaviour -------------------------------------------

TUL_REGISTER_COMPONENT(FlyToRandomPositionBehaviour, UpdatePhase::None)

void FlyToRandomPositionBehaviour::registerProperties() {
    registerRandomFlightProperties<FlyToRandomPositionBehaviour>(
        "FlyToRandomPositionBehaviour::Def", "FlyToRandomPositionBehaviour", V2f(-90.0f, 90.0f));
}

void FlyToRandomPositionBehaviour::onInitStage(const Component::Def* def, u32 stage) {
    Behaviour::onInitStage(def, stage);
    if (stage == 0) {
        m_flyToPosition = m_body = PoolHandle();
        // Cleared with the handles, so a component set up anew can log a missing sibling once
        // more.
        m_reportedNoFlight = m_reportedNoBody = false;
    } else if (stage == 2) {
        m_flyToPosition = siblingHandle<FlyToPosition>(m_node);
        m_body = siblingHandle<Box2dBody>(m_node);
    }
}

void FlyToRandomPositionBehaviour::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    Behaviour::readDef(def, false);
    readRandomFlight(*this, *static_cast<const Def*>(def));
    CreatureValues::refuseNonFinite(this);
    // Only stage 1 is run again, so the handles bound at stage 2 survive a new Def, and the new
    // ranges apply from the next draw.
    if (reinit) onInitStage(nullptr, 1);
}

void FlyToRandomPositionBehaviour::writeDef(Component::Def* def) const {
    if (!def) return;
    Behaviour::writeDef(def);
    writeRandomFlight(*this, *static_cast<Def*>(def));
}

Component::Def* FlyToRandomPositionBehaviour::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* FlyToRandomPositionBehaviour::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

// Not const: the report flag is passed along so that the missing sibling is logged once, whichever
// caller notices it first.
FlyToPosition* FlyToRandomPositionBehaviour::flyToPosition() {
    return liveSiblingOrReport<FlyToPosition>(m_flyToPosition, m_reportedNoFlight, m_node, "FlyToRandomPositionBehaviour",
                                              "FlyToPosition", "no target is set");
}

void FlyToRandomPositionBehaviour::enter(void* /*previousState*/) {
    applyActive(true);
    // Both listeners are joined before the first draw, so a "routed" sent while navigateTo() is
    // still running already reaches onRouted().
    joinNodeEvent<FlyToRandomPositionBehaviour, &FlyToRandomPositionBehaviour::onStopMoving>(this, m_node,
                                                                                              "stopMoving");
    joinNodeEvent<FlyToRandomPositionBehaviour, &FlyToRandomPositionBehaviour::onRouted>(this, m_node, "routed");
    pickTarget();
}

void FlyToRandomPositionBehaviour::leave(void* /*nextState*/) {
    applyActive(false);
    // The names have to match those joined in enter(); a listener left behind would go on drawing
    // targets in a state that is not this one.
    leaveNodeEvent(this, m_node, "stopMoving");
    leaveNodeEvent(this, m_node, "routed");
}

void FlyToRandomPositionBehaviour::pickTarget() {
    if (!m_node) return;
    FlyToPosition* fly = flyToPosition();
    // Fetched before either pointer is tested, so that when both siblings are missing both are
    // reported. The body only supplies the velocity.
    const Box2dBody* body = liveSiblingOrReport<Box2dBody>(m_body, m_reportedNoBody, m_node,
                                                           "FlyToRandomPositionBehaviour", "Box2dBody",
                                                           "no target is set");
    if (!fly || !body) return;
    // At rest the direction is +x, so with the default range of -90 to 90 degrees the first target
    // lies on the +x side of the bird.
    const V2f d = randomFlightDirection(body->velocity());
    const f32 a = randomRange(curveAngleRange.x, curveAngleRange.y);
    fly->navigateTo(randomFlightPoint(m_node->position(), d, a, targetDistanceRange));
}

void FlyToRandomPositionBehaviour::onRouted(void*) {
    FlyToPosition* fly = flyToPosition();
    // A route that falls short of its target leaves the speed factor as it was.
    if (fly && fly->isTargetReachable()) fly->setSpeedFactor(speed);
}

// ---- ZigZagFromTargetBehaviour ----------------------------------------------

TUL_REGISTER_COMPONENT(ZigZagFromTargetBehaviour, UpdatePhase::None)

void ZigZagFromTargetBehaviour::registerProperties() {
    registerRandomFlightProperties<ZigZagFromTargetBehaviour>("ZigZagFromTargetBehaviour::Def",
                                                              "ZigZagFromTargetBehaviour", V2f(-30.0f, 30.0f));
}

void ZigZagFromTargetBehaviour::onInitStage(const Component::Def* def, u32 stage) {
    IntruderBehaviour::onInitStage(def, stage);
    if (stage == 0) {
        m_flyToPosition = PoolHandle();
        m_reportedNoFlight = false;
    } else if (stage == 2) {
        // The intruder comes from the base, so FlyToPosition is the one sibling bound here.
        m_flyToPosition = siblingHandle<FlyToPosition>(m_node);
    }
}

void ZigZagFromTargetBehaviour::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    Behaviour::readDef(def, false);
    readRandomFlight(*this, *static_cast<const Def*>(def));
    CreatureValues::refuseNonFinite(this);
    if (reinit) onInitStage(nullptr, 1);
}

void ZigZagFromTargetBehaviour::writeDef(Component::Def* def) const {
    if (!def) return;
    Behaviour::writeDef(def);
    writeRandomFlight(*this, *static_cast<Def*>(def));
}

Component::Def* ZigZagFromTargetBehaviour::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* ZigZagFromTargetBehaviour::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

FlyToPosition* ZigZagFromTargetBehaviour::flyToPosition() {
    return liveSiblingOrReport<FlyToPosition>(m_flyToPosition, m_reportedNoFlight, m_node, "ZigZagFromTargetBehaviour",
                                              "FlyToPosition", "no target is set");
}

void ZigZagFromTargetBehaviour::enter(void* /*previousState*/) {
    applyActive(true);
    // Drawn before the listener is joined, so a "stopMoving" sent during this first navigateTo()
    // does not draw a second target on top of it.
    pickTarget();
    joinNodeEvent<ZigZagFromTargetBehaviour, &ZigZagFromTargetBehaviour::onStopMoving>(this, m_node, "stopMoving");
}

void ZigZagFromTargetBehaviour::leave(void* /*nextState*/) {
    applyActive(false);
    leaveNodeEvent(this, m_node, "stopMoving");
}

void ZigZagFromTargetBehaviour::pickTarget() {
    const f32 a = randomRange(curveAngleRange.x, curveAngleRange.y);
    const Node* threat = intruder();
    // With no intruder no flight starts from here, so the next draw needs another "stopMoving" or
    // a new entry into the state.
    if (!threat || !m_node) return;
    FlyToPosition* fly = flyToPosition();
    if (!fly) return;
    // Points from the intruder to the bird. With the intruder at (0, 0), the bird at (3, 4), an
    // angle of 0 and a distance of 10, the target is (9, 12). If both stand on the same spot, the
    // direction falls back to +x.
    const V2f d = randomFlightDirection(m_node->position() - threat->position());
    fly->navigateTo(randomFlightPoint(m_node->position(), d, a, targetDistanceRange));
    // Set at once, without waiting for "routed", so it applies whether or not the target proves
    // reachable.
    fly->setSpeedFactor(speed);
}

} // namespace TulvarGames
