#pragma once
// The navigation of a flying creature: a Navigate whose route, path and
// pilot switching are Navigate's, with four changes for flight.
//
// - A path leg shorter than directSightDistance is tested for a straight
//   flight: by the node's perception when its Observer has
//   "checkVisibility" (the WorldView's "intruderVisible"), else by a ray
//   through the physics world that only a solid "environment" fixture
//   stops. With sight the leg becomes the straight pair of its ends.
// - With sight and nearer to its point than waitingDistance, the bird backs
//   away: it keeps that distance from what it flies to.
// - The steering vector shrinks while the bird's velocity still points
//   elsewhere (a bird cannot turn on the spot); a strong disagreement is
//   published as "isTurningHard", which the bird's state machine turns on.
// - The last point of a path counts as reached within targetReachedDistance
//   (inclusive), the points before it within pointReachedDistance.
//
//   <Pilot/>
//   <FlyToPosition usePathFinder="false" directSightDistance="40"/>
//   <BirdFlyingMovement/>
//
// speedFactor and waitingDistance exist twice: the current value, which
// behaviours change for a while, and the saved one from the Def and the
// properties; only those writers and resetSpeedFactor bring the saved one
// back (the save events restore Navigate's settings, not these).
//
// The body's velocity is read through a property reference resolved at
// stage 2 and held with the reference manager's release count; the flying
// movement by handle. Either may be gone: a gone body reads (0, 0), a gone
// flight leaves isTurningHard as it is.
#include <box2d/box2d.h>
#include "components/ai/Navigate.h"
#include "memory/PoolHandle.h"

namespace TUL {
class PropertyReference;
}

namespace TulvarGames {

class BirdFlyingMovement;

class FlyToPosition : public TUL::Navigate, public b2RayCastCallback {
    TUL_COMPONENT(FlyToPosition, TUL::Navigate)
public:
    struct Def : TUL::Navigate::Def {
        TUL::f32 speedFactor = 1.0f;
        TUL::f32 waitingDistance = 0.0f;
        TUL::f32 minSpeed = 20.0f;
        TUL::f32 directSightDistance = 60.0f;
        TUL::f32 fullSpeedFactor = 0.9f;
        TUL::f32 fullStopFactor = 0.2f;
    };

    FlyToPosition() : TUL::Navigate(&s_componentType) {}

    // Navigate's stages; stage 0 forgets the siblings and the flags, stage
    // 2 binds the body's velocity and the flight, stage 4 joins
    // "exitStunned".
    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    void readDef(const TUL::Component::Def* def, bool reinit) override;
    // The values in force: current speed factor and waiting distance.
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;

    void computePath() override;
    void steer(const TUL::V2f& offset) override;
    bool isPointReached(const TUL::V2f& offset) override;
    // Navigate's step, then (debug phase) where the bird heads.
    void update(TUL::u32 phase) override;

    // Ends the cast at the first solid "environment" fixture.
    float ReportFixture(b2Fixture* fixture, const b2Vec2& point, const b2Vec2& normal, float fraction) override;

    bool isTurningHard() const { return turningHard; }
    // The last planned leg was free for a straight flight.
    bool hasDirectSight() const { return lineOfSight; }

    TUL::f32 speedFactor() const { return m_speedFactor; }
    TUL::f32 savedSpeedFactor() const { return m_savedSpeedFactor; }
    void setSavedSpeedFactor(TUL::f32 factor) { m_speedFactor = m_savedSpeedFactor = factor; }
    // The current factor only.
    void setSpeedFactor(TUL::f32 factor) { m_speedFactor = factor; }
    void resetSpeedFactor() { m_speedFactor = m_savedSpeedFactor; }

    TUL::f32 getWaitingDistance() const { return waitingDistance; }
    // Sets the current and the saved distance alike.
    void setSavedWaitingDistance(TUL::f32 distance) {
        waitingDistance = distance;
        savedWaitingDistance = distance;
    }

    // The body's velocity in game units per second; (0, 0) without a body.
    TUL::V2f bodyVelocity() const;

    // Current values that other components write directly.
    TUL::f32 waitingDistance = 0.0f;
    TUL::f32 savedWaitingDistance = 0.0f;
    TUL::f32 minSpeed = 20.0f;
    TUL::f32 directSightDistance = 60.0f;
    TUL::f32 fullSpeedFactor = 0.9f;
    TUL::f32 fullStopFactor = 0.2f;
    bool turningHard = false;
    bool lineOfSight = false;

private:
    BirdFlyingMovement* flyingMovement() const;
    void onExitStunned(void*) { navigateToNode(); }
    void drawHeading();

    TUL::f32 m_speedFactor = 1.0f;
    TUL::f32 m_savedSpeedFactor = 1.0f;
    TUL::PropertyReference* m_velocity = nullptr;
    TUL::u64 m_velocityReleaseCount = 0;
    TUL::PoolHandle m_flyingMovement;
};

} // namespace TulvarGames
