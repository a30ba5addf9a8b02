/*
 * Finds out whether a bird has ground beneath it and how its pilot steers relative to that ground.
 * An update casts a ray down from the node; a small callback object passes the reported fixtures
 * to the component, which filters them and keeps the nearest accepted hit. Once the cast is over,
 * that hit's normal decides the readings that last until the next cast. The two steering
 * judgements are worked out when read, from the stored normal and the pilot's direction at that
 * moment, so they can change between casts.
 */
#include "Kestrane/bird/BirdCollision.h"

#include <cfloat>
#include <cmath>
#include <string>
#include "Kestrane/bird/BirdPosture.h"
#include "Kestrane/bird/Pilot.h"
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dFixture.h"
#include "components/box2d/Box2dManager.h"
#include "components/box2d/SoftCollision.h"
#include "componentsystem/ComponentManager.h"
#include "core/Node.h"
#include "core/actions/ActionTargets.h"
#include "core/properties/PropertyRegistrar.h"
#include "platform/Logger.h"

namespace TulvarGames {

using namespace TUL;

TUL_REGISTER_COMPONENT(BirdCollision, UpdatePhase::FixedPostPhysics)

namespace {

// The game's collision categories that make ground, and water, which never does.
constexpr u16 environmentBits = 2;
constexpr u16 dynamicBits = 32;
constexpr u16 waterBits = 1024;
// The engine's tags of soft collision.
constexpr u64 useSemipermeabilityTag = SoftCollision::useSemipermeabilityTag;
constexpr u64 semipermeableTag = SoftCollision::semipermeableTag;
constexpr u64 softCollisionTag = SoftCollision::softCollisionTag;

// Hands the world's reports to the component.
class GroundRay : public b2RayCastCallback {
public:
    explicit GroundRay(BirdCollision& owner) : m_owner(owner) {}
    float ReportFixture(b2Fixture* fixture, const b2Vec2& point, const b2Vec2& normal, float fraction) override {
        return m_owner.reportFixture(fixture, point, normal, fraction);
    }

private:
    // Borrowed, not owned: the callback lives on the stack of update for one cast, so it can't
    // outlast the component.
    BirdCollision& m_owner;
};

} // namespace

void BirdCollision::registerProperties() {
    const PropertyRegistrar<Def> defs{"BirdCollision::Def"};
    // The defaults here repeat the initialisers of Def and of the component's own fields; a new
    // default has to be entered in all of these places.
    defs.field<f32>(ValueType::F32, "groundCollisionDistance", "", &Def::groundCollisionDistance, 3.0f);
    defs.field<f32>(ValueType::F32, "groundInclination", "", &Def::groundInclination, 0.6f);
    defs.field<f32>(ValueType::F32, "hardHeadedAngle", "", &Def::hardHeadedAngle, 0.3f);
    defs.field<f32>(ValueType::F32, "maxGroundVelocity", "", &Def::maxGroundVelocity, 9.0f);

    const PropertyRegistrar<BirdCollision> own{"BirdCollision"};
    own.field<f32>(ValueType::F32, "groundCollisionDistance", "", &BirdCollision::groundCollisionDistance, 3.0f);
    own.field<f32>(ValueType::F32, "groundInclination", "", &BirdCollision::groundInclination, 0.6f);
    own.field<f32>(ValueType::F32, "hardHeadedAngle", "", &BirdCollision::hardHeadedAngle, 0.3f);
    own.field<f32>(ValueType::F32, "maxGroundVelocity", "", &BirdCollision::maxGroundVelocity, 9.0f);
    own.ro<bool, &BirdCollision::hasGroundCollision>(ValueType::Bool, "hasGroundCollision");
    own.ro<V2f, &BirdCollision::groundCollisionNormal>(ValueType::Vec2f, "groundCollisionNormal");
    own.ro<bool, &BirdCollision::isHardHeaded>(ValueType::Bool, "isHardHeaded");
    own.ro<bool, &BirdCollision::isFlyingTowardsGround>(ValueType::Bool, "isFlyingTowardsGround");
    // About once per 0.2 s of scaled time per bird, spread over the steps.
    ComponentManager::setUpdatePeriod(s_componentType.id, UpdatePhase::FixedPostPhysics, 0.2f);
}

void BirdCollision::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0) {
        groundCollision = false;
        groundNormal = V2f(0.0f, 0.0f);
        m_nearestDistance = FLT_MAX;
        m_nearestNormal = V2f(0.0f, 0.0f);
        m_body = m_pilot = PoolHandle();
        // Cleared only here, so running stage 2 again doesn't log the same missing siblings twice.
        m_reportedMissing = false;
    } else if (stage == 2) {
        m_body = siblingHandle<Box2dBody>(m_node);
        m_pilot = siblingHandle<Pilot>(m_node);
        if (m_node && (m_body.isNull() || m_pilot.isNull()) && !m_reportedMissing) {
            m_reportedMissing = true;
            TUL_LOG_ERROR("BirdCollision on %s: no %s; it finds no ground", m_node->fullName().c_str(),
                          m_body.isNull() ? (m_pilot.isNull() ? "Box2dBody, Pilot" : "Box2dBody") : "Pilot");
        }
    }
}

u32 BirdCollision::applyActive(bool active) { return Component::applyActive(active); }

void BirdCollision::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    // The base gets false because the re-run of stage 1 is left to the end of this method, when
    // the fields below hold their new values.
    Component::readDef(def, false);
    const Def& d = *static_cast<const Def*>(def);
    groundCollisionDistance = d.groundCollisionDistance;
    groundInclination = d.groundInclination;
    hardHeadedAngle = d.hardHeadedAngle;
    maxGroundVelocity = d.maxGroundVelocity;
    if (reinit) onInitStage(nullptr, 1);
}

void BirdCollision::writeDef(Component::Def* def) const {
    if (!def) return;
    Component::writeDef(def);
    Def& d = *static_cast<Def*>(def);
    d.groundCollisionDistance = groundCollisionDistance;
    d.groundInclination = groundInclination;
    d.hardHeadedAngle = hardHeadedAngle;
    d.maxGroundVelocity = maxGroundVelocity;
}

Component::Def* BirdCollision::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* BirdCollision::defaultDef() const {
    // Made on the first call and never deleted, so the pointer stays valid and all instances share
    // it.
    static const Def* defaults = new Def();
    return defaults;
}

Box2dBody* BirdCollision::body() const { return Actions::liveComponent<Box2dBody>(m_body); }
Pilot* BirdCollision::pilot() const { return Actions::liveComponent<Pilot>(m_pilot); }

void BirdCollision::update(u32 /*phase*/) {
    m_nearestDistance = FLT_MAX;
    const Box2dBody* own = body();
    b2World* world = Box2dManager::world();
    // Without body, pilot, world or node nothing is cast, and the ground readings stay as the last
    // cast left them.
    if (!own || !own->b2body() || !pilot() || !world || !m_node) return;

    // Kept in game units, since reportFixture measures its distances from here after converting
    // the hit back.
    m_rayStart = m_node->position();
    const V2f end(m_rayStart.x, m_rayStart.y - groundCollisionDistance);
    const b2Vec2 from = Box2dManager::toPhysics(m_rayStart);
    const b2Vec2 to = Box2dManager::toPhysics(end);
    // Box2D aborts the program on a ray it can't measure: such a cast is
    // left out and finds no ground.
    const bool measurable = std::isfinite(from.x) && std::isfinite(from.y) && std::isfinite(to.x) &&
                            std::isfinite(to.y) && (to - from).LengthSquared() > 0.0f;
    if (measurable) {
        GroundRay ray(*this);
        // Box2D reports the fixtures during this call and in no fixed order, which is why the
        // nearest one has to be tracked rather than the first taken.
        world->RayCast(&ray, from, to);
    }
    // With no accepted hit the distance is still FLT_MAX and fails this test.
    if (measurable && m_nearestDistance < groundCollisionDistance) {
        // The limit is the upward part of a unit normal: at 0.6, a slope of 45 degrees (0.71) is
        // ground and one of 60 degrees (0.5) isn't. Only the nearest hit is judged, so a steep
        // face hides flat ground behind it.
        groundCollision = m_nearestNormal.y > groundInclination;
        if (groundCollision) groundNormal = m_nearestNormal;
    } else {
        groundCollision = false;
    }
}

float BirdCollision::reportFixture(b2Fixture* fixture, const b2Vec2& point, const b2Vec2& normal, float fraction) {
    if (!fixture) return -1.0f;
    const b2Filter& filter = fixture->GetFilterData();
    // 1. Environment or dynamic, never water.
    if ((filter.categoryBits & (environmentBits | dynamicBits)) == 0 || (filter.categoryBits & waterBits) != 0)
        return -1.0f;
    // 2. A soft collider counts only where it lets the bird stand on it.
    const auto* owner = reinterpret_cast<const Box2dFixture*>(fixture->GetUserData().pointer);
    const Node* ownerNode = owner ? owner->getNode() : nullptr;
    // A soft collider without the semipermeable tag is refused for every bird; one with it also
    // needs the bird's own node to carry useSemipermeabilityTag.
    if (ownerNode && ownerNode->hasAnyTag(softCollisionTag) &&
        !(ownerNode->hasAnyTag(semipermeableTag) && m_node && m_node->hasAnyTag(useSemipermeabilityTag)))
        return -1.0f;
    // 3. Not of the bird's own model. Group 0 is no group, and a body
    // without fixtures has none to compare.
    const Box2dBody* own = body();
    // The first fixture in the list speaks for the whole body.
    const b2Fixture* head = own && own->b2body() ? own->b2body()->GetFixtureList() : nullptr;
    const int16 ownGroup = head ? head->GetFilterData().groupIndex : 0;
    if (ownGroup != 0 && filter.groupIndex == ownGroup) return -1.0f;
    // 4.-5.
    if (fixture->IsSensor()) return -1.0f;
    const b2Body* other = fixture->GetBody();
    // The limit is held against the squared speed: the default of 9 accepts a body moving at 2.9
    // (8.41) and refuses one at 3. Static bodies pass at once, and the negated comparison also
    // refuses a speed that is not a number.
    if (other->GetType() != b2_staticBody && !(other->GetLinearVelocity().LengthSquared() < maxGroundVelocity))
        return -1.0f;
    // 6. Nearer than any hit accepted so far.
    const V2f at = Box2dManager::fromPhysics(point);
    const f32 dx = at.x - m_rayStart.x, dy = at.y - m_rayStart.y;
    const f32 distance = std::sqrt(dx * dx + dy * dy);
    // Of two hits at the same distance the one reported first stays.
    if (!(distance < m_nearestDistance)) return -1.0f;
    m_nearestDistance = distance;
    m_nearestNormal = V2f(normal.x, normal.y);
    return fraction;
}

f32 BirdCollision::steeringIntoGround() const {
    // The result runs from -1, straight into the ground, through 0, along it, to 1, straight away
    // from it. No pilot or no steering gives 0.
    const Pilot* p = pilot();
    V2f d = p ? p->direction() : V2f(0.0f, 0.0f);
    const f32 squared = d.x * d.x + d.y * d.y;
    if (squared != 0.0f) {
        const f32 length = std::sqrt(squared);
        d = V2f(d.x / length, d.y / length);
    }
    return d.x * groundNormal.x + d.y * groundNormal.y;
}

bool BirdCollision::isFlyingTowardsGround() const { return groundCollision && steeringIntoGround() < 0.0f; }

bool BirdCollision::isHardHeaded() const {
    // With 0.3 the threshold is -0.7. Over flat ground the direction (0.6, -0.8) gives -0.8 and is
    // head first, while (0.8, -0.6) gives -0.6 and merely flies towards the ground. A larger
    // hardHeadedAngle widens the range.
    return groundCollision && steeringIntoGround() < hardHeadedAngle - 1.0f;
}

} // namespace TulvarGames
