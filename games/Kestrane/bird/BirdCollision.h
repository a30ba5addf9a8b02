#pragma once
// Whether a bird has ground under it. About every 0.2 s (phase 16, after
// the physics step) it casts one ray from the node straight down, keeps
// the nearest hit that counts as ground, and publishes whether there is
// ground and its normal. Two judgements combine that normal with the
// pilot's current direction when they are read: whether the bird flies
// towards the ground, and whether it flies into it head first. The bird's
// state machine switches between flying and ground states on them.
//
// The component's own report operation judges every fixture the ray
// crosses (a small forwarding callback object hands them over, since a
// component class has one base only). A ray that the physics world would
// refuse (of no length, or with an end that is not a number) is not cast
// and counts as no ground.
#include <box2d/box2d.h>
#include "componentsystem/Component.h"
#include "core/MathTypes.h"
#include "memory/PoolHandle.h"

namespace TUL {
class Box2dBody;
}

namespace TulvarGames {

class Pilot;

class BirdCollision : public TUL::Component {
    TUL_COMPONENT(BirdCollision, TUL::Component)
public:
    struct Def : TUL::Component::Def {
        TUL::f32 groundCollisionDistance = 3.0f;
        TUL::f32 groundInclination = 0.6f;
        TUL::f32 hardHeadedAngle = 0.3f;
        TUL::f32 maxGroundVelocity = 9.0f;
    };

    BirdCollision() : TUL::Component(&s_componentType) {}

    // Stage 0: no ground, no normal; stage 2 binds the body and the pilot.
    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    TUL::u32 applyActive(bool active) override;
    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;
    // One cast (phase 16, spread over the steps by the update period).
    void update(TUL::u32 phase);

    // The physics world's report of one fixture on the ray: -1 passes it
    // over, the fraction shortens the ray to an accepted hit.
    float reportFixture(b2Fixture* fixture, const b2Vec2& point, const b2Vec2& normal, float fraction);

    bool hasGroundCollision() const { return groundCollision; }
    // The normal of the last ground found; kept while none is found.
    TUL::V2f groundCollisionNormal() const { return groundNormal; }
    // The normal of the nearest hit of the last cast, ground or not.
    TUL::V2f nearestHitNormal() const { return m_nearestNormal; }
    bool isFlyingTowardsGround() const;
    bool isHardHeaded() const;

    TUL::f32 groundCollisionDistance = 3.0f;
    TUL::f32 groundInclination = 0.6f;
    TUL::f32 hardHeadedAngle = 0.3f;
    TUL::f32 maxGroundVelocity = 9.0f;

    // The readings as the last cast left them.
    bool groundCollision = false;
    TUL::V2f groundNormal{0.0f, 0.0f};

private:
    // dot(d, n): the pilot's direction made unit, with the ground's normal.
    TUL::f32 steeringIntoGround() const;
    TUL::Box2dBody* body() const;
    Pilot* pilot() const;

    TUL::f32 m_nearestDistance = 3.4028235e38f;
    TUL::V2f m_nearestNormal{0.0f, 0.0f};
    TUL::V2f m_rayStart{0.0f, 0.0f};
    TUL::PoolHandle m_body;
    TUL::PoolHandle m_pilot;
    bool m_reportedMissing = false;
};

} // namespace TulvarGames
