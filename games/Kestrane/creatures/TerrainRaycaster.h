#pragma once
// The ground ray of a walking creature: the nearest piece of ground along a
// segment that the creature may stand on, decided fixture by fixture. Not
// ground: sensors, fixtures the two collision filters keep apart (the
// group rule aside), water (noted, and passed through), static ground for
// a creature under water, the creature's own collision groups, fixtures
// either node filter refuses, semipermeable platforms met from below or
// let through by their pass filter, and dynamic bodies too light to carry
// it.
//
//   TerrainHit hit;
//   TerrainRaycaster ray(&hit, torsoFixture, groups, 2.0f);
//   if (ray.cast(wheel, wheel - V2f(0.0f, 1.0f))) standOn(hit.point);
//
// It lives on the caster's stack for one update and allocates nothing; one
// raycaster serves several casts in a row, each starting from a clean
// record. A segment that can't be measured (too short, or with a
// coordinate that is not finite) is never handed to the physics world,
// which would abort on it, and leaves the record as it was.
#include <vector>
#include <box2d/box2d.h>
#include "core/MathTypes.h"
#include "core/Types.h"
#include "memory/PoolHandle.h"

namespace TUL {
class Box2dFixture;
}

namespace TulvarGames {

struct TerrainHit {
    bool hit = false;
    // The kept hit is on a soft (semipermeable) node while the caster uses
    // semipermeability.
    bool soft = false;
    // Water was crossed after the last kept hit.
    bool water = false;
    TUL::V2f normal{0.0f, 0.0f};
    // Game units.
    TUL::V2f point{0.0f, 0.0f};
    // From the segment's start, physics units; the largest f32 without a hit.
    TUL::f32 distance = 3.4028235e38f;

    // The fixture hit. The record outlives its cast (a movement reads its
    // probes in later steps), so the fixture is held by its component's
    // handle and found again in that component's list: a fixture destroyed
    // since, with its component or its body, reads as none.
    b2Fixture* fixture() const;
    void setFixture(b2Fixture* hitFixture);
    TUL::PoolHandle fixtureOwner;
    // Compared with the owner's live fixtures, never followed by itself.
    const b2Fixture* fixtureKey = nullptr;
};

class TerrainRaycaster : public b2RayCastCallback {
public:
    TerrainRaycaster() = default;
    // The first three groups are ignored (fewer leave the rest at 0, which
    // never matches). The record is written only by casts.
    TerrainRaycaster(TerrainHit* result, TUL::Box2dFixture* fixture, const std::vector<TUL::i16>& groups,
                     TUL::f32 minMass);
    ~TerrainRaycaster() override = default;

    // Both points in game units.
    bool cast(TUL::V2f from, TUL::V2f to);
    // Both points in physics units. False, with the record untouched, for a
    // segment that is not measured or without a world (or record, or
    // caster fixture); otherwise whether ground was found.
    bool castPhysics(b2Vec2 from, b2Vec2 to);

    float ReportFixture(b2Fixture* hitFixture, const b2Vec2& point, const b2Vec2& normal, float fraction) override;

    b2Vec2 from{0.0f, 0.0f};
    b2Vec2 to{0.0f, 0.0f};
    TUL::Box2dFixture* fixture = nullptr;
    TUL::i16 ignoredGroups[3] = {0, 0, 0};
    TUL::f32 minMass = 0.0f;
    TUL::f32 bestDistanceSquared = 0.0f;
    TerrainHit* result = nullptr;
};

} // namespace TulvarGames
