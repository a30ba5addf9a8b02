/*
 * Finds the nearest ground along a segment by letting Box2D report the fixtures it crosses and
 * turning down those the creature can't stand on. cast converts to physics units and hands over to
 * castPhysics, which refuses unusable segments, clears the record and starts the ray.
 * ReportFixture is called back while that ray runs and writes each nearer accepted hit into the
 * record. TerrainHit outlives the ray, so it names its fixture by the owning component's handle
 * plus a pointer that serves as a key.
 */
#include "Kestrane/creatures/TerrainRaycaster.h"

#include <cfloat>
#include <cmath>
#include "Kestrane/GameTags.h"
#include "components/ai/LiveComponent.h"
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dFixture.h"
#include "components/box2d/Box2dListener.h"
#include "components/box2d/Box2dManager.h"
#include "components/box2d/SoftCollision.h"
#include "components/logic/NodeFilter.h"
#include "componentsystem/DataChecks.h"
#include "core/Node.h"

namespace TulvarGames {

using namespace TUL;

namespace {

constexpr f32 terrainRaycasterNoDistance = 3.4028235e38f;
// The collision category that marks water.
constexpr u16 terrainRaycasterWaterBit = 1024;

bool terrainRaycasterFinite(const b2Vec2& v) { return std::isfinite(v.x) && std::isfinite(v.y); }

} // namespace

TerrainRaycaster::TerrainRaycaster(TerrainHit* hitRecord, Box2dFixture* casterFixture, const std::vector<i16>& groups,
                                   f32 lightestGround)
    : fixture(casterFixture), minMass(lightestGround), result(hitRecord) {
    for (std::size_t i = 0; i < 3 && i < groups.size(); ++i) ignoredGroups[i] = groups[i];
}

bool TerrainRaycaster::cast(V2f start, V2f end) {
    return castPhysics(Box2dManager::toPhysics(start), Box2dManager::toPhysics(end));
}

bool TerrainRaycaster::castPhysics(b2Vec2 start, b2Vec2 end) {
    if (std::fabs(start.x - end.x) < FLT_EPSILON && std::fabs(start.y - end.y) < FLT_EPSILON) return false;
    // A NaN fails the length test above too; Box2D would abort on it.
    if (!terrainRaycasterFinite(start) || !terrainRaycasterFinite(end)) {
        // The creature stands at a place that is no number (a level put it
        // there, or a force that was): said once a level for each caster.
        if (fixture) {
            const V2f at = Box2dManager::fromPhysics(start);
            DataChecks::reportOnce(fixture, "position", DataChecks::text(at.x) + " " + DataChecks::text(at.y),
                                   "gives a ground ray that is not a finite number", "the ray is not cast");
        }
        return false;
    }
    b2World* world = Box2dManager::world();
    if (!world || !result || !fixture) return false;
    from = start;
    to = end;
    // The normal and the point are not cleared, so after a miss they still hold values from an
    // earlier cast; read them only when hit is set.
    result->hit = false;
    result->soft = false;
    result->water = false;
    result->setFixture(nullptr);
    bestDistanceSquared = terrainRaycasterNoDistance;
    world->RayCast(this, from, to);
    result->distance = result->hit ? std::sqrt(bestDistanceSquared) : terrainRaycasterNoDistance;
    return result->hit;
}

b2Fixture* TerrainHit::fixture() const {
    const auto* owner =
        static_cast<const Box2dFixture*>(TUL::liveComponent(Box2dFixture::s_componentType.id, fixtureOwner));
    if (!owner || !fixtureKey) return nullptr;
    // Only addresses are compared here, so a key whose fixture is gone is never dereferenced.
    for (b2Fixture* live : owner->fixtures())
        if (live == fixtureKey) return live;
    return nullptr;
}

void TerrainHit::setFixture(b2Fixture* hitFixture) {
    const auto* owner = hitFixture ? reinterpret_cast<const Box2dFixture*>(hitFixture->GetUserData().pointer) : nullptr;
    fixtureOwner = owner ? owner->handle() : TUL::PoolHandle();
    fixtureKey = owner ? hitFixture : nullptr;
}

// Box2D reports fixtures in no order of distance. Returning -1 goes on as if the fixture were not
// there, so each refusal below leaves the ray at its present length.
float TerrainRaycaster::ReportFixture(b2Fixture* hitFixture, const b2Vec2& point, const b2Vec2& normal,
                                      float fraction) {
    constexpr float skip = -1.0f;
    if (!hitFixture || hitFixture->IsSensor()) return skip;
    auto* owner = reinterpret_cast<Box2dFixture*>(hitFixture->GetUserData().pointer);
    // A fixture that no component owns any more is about to go.
    if (!owner) return skip;

    // The contact rule without its group rule: the caster's own groups are
    // the caller's to ignore.
    const b2Filter& words = hitFixture->GetFilterData();
    // Works on a copy with group 0: in Box2D an equal non-zero group would decide the contact
    // before categories and masks are looked at.
    CollisionFilter caster = fixture->filter();
    caster.groupIndex = 0;
    const CollisionFilter hit{words.categoryBits, words.maskBits, owner->notExcludedBits(), 0};
    if (!collisionRule(caster, hit)) return skip;

    if (words.categoryBits & terrainRaycasterWaterBit) {
        result->water = true;
        return skip;
    }
    Node* casterNode = fixture->getNode();
    Node* hitNode = owner->getNode();
    const b2Body* hitBody = hitFixture->GetBody();
    if (casterNode && casterNode->hasAnyTag(GameTag::underwater) && hitBody->GetType() == b2_staticBody) return skip;
    // Unused slots of ignoredGroups hold 0, so without this test each fixture that has no group
    // would match one of them and be skipped.
    if (words.groupIndex != 0)
        for (i16 group : ignoredGroups)
            if (group == words.groupIndex) return skip;
    if (NodeFilter* own = fixture->nodeFilter(); own && !own->accepts(hitNode)) return skip;
    if (NodeFilter* theirs = owner->nodeFilter(); theirs && !theirs->accepts(casterNode)) return skip;

    SoftCollision* softCollision = nullptr;
    if (casterNode && hitNode && casterNode->hasAnyTag(SoftCollision::useSemipermeabilityTag))
        softCollision = hitNode->getComponent<SoftCollision>();
    const bool soft = softCollision != nullptr;
    if (soft) {
        if (softCollision->isSemiPermeable) {
            const Box2dBody* casterBody = fixture->body();
            // The caster's own threshold counts when it lies in 0 to 1; otherwise the platform's
            // does. With 0.7, a flat top (normal.y 1) is kept, while a slope with normal.y 0.6 or
            // an underside with -1 is passed through.
            f32 threshold = casterBody ? casterBody->semipermeabilityAngle : -1.0f;
            if (threshold < 0.0f || threshold > 1.0f) threshold = softCollision->semipermeableThreshold;
            if (normal.y < threshold) return skip;
        }
        if (NodeFilter* pass = softCollision->passFilter(); pass && pass->accepts(casterNode)) return skip;
    } else if (hitBody->GetType() == b2_dynamicBody && hitBody->GetMass() < minMass) {
        return skip;
    }

    const f32 distanceSquared = (point - from).LengthSquared();
    // Squared distances suffice for the comparison; castPhysics takes the one root at the end. A
    // kept hit also drops the water noted so far.
    if (distanceSquared < bestDistanceSquared) {
        result->hit = true;
        result->normal = V2f(normal.x, normal.y);
        result->water = false;
        result->point = Box2dManager::fromPhysics(point);
        result->setFixture(hitFixture);
        result->soft = soft;
        bestDistanceSquared = distanceSquared;
    }
    // Clips the ray at this hit, so Box2D goes on looking only in front of it.
    return fraction;
}

} // namespace TulvarGames
