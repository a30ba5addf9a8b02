#pragma once
// A pilot-driven fish that fights back when the player's bird holds it: it
// zig-zags down through the water with its FlyToPosition, dragging the
// bird along, until the bird lets go; then it steers up into its swimming
// depth and its brain returns to "routine". It adds the brain state
// "zigZag" with routine/accomplished -> zigZag on "onFishGrabbed",
// zigZag -> accomplished on "onFishReleased" or when "thePlayer"'s Pilot
// stops grabbing, and accomplished -> routine once back in the water
// within the buoyancy depth.
//
//   <CreatureBrain/>  <Pilot/>  <FishMovement/>  <FlyToPosition/>
//   <Pathfinder/>  <Buoyancy/>  <Box2dFixture/>
//   <DiveOnGrabbed horizontalDistanceRange="5 10" lookDownAngle="20"/>
//
// Zig-zag targets lie ahead and below, alternately right and left; one in
// an obstacle is lifted by "groundBuffer" (at most 100 times), one too
// shallow makes the fish try the other side once, then it keeps its
// target. While it zig-zags the movement's flip threshold is 5.
//
// Siblings and the player's Pilot are kept by handle; a player that has
// gone counts as not grabbing, which releases the fish. A missing sibling
// (logged once) skips what needs it.
#include "componentsystem/Component.h"
#include "core/MathTypes.h"
#include "memory/PoolHandle.h"

namespace TUL {
class Box2dBody;
class Navigate;
class Pathfinder;
} // namespace TUL

namespace TulvarGames {

class Buoyancy;
class CreatureBrain;
class FishMovement;
class Pilot;

class DiveOnGrabbed : public TUL::Component {
    TUL_COMPONENT(DiveOnGrabbed, TUL::Component)
public:
    struct Def : TUL::Component::Def {
        TUL::V2f horizontalDistanceRange{5.0f, 10.0f};
        TUL::f32 interpolationFactor = 0.01f;
        TUL::V2f turnAroundPause{3.0f, 5.0f};
        TUL::f32 newTargetDistance = 2.0f;
        TUL::f32 lookDownAngle = 20.0f;
        TUL::f32 zigZagSpeedFactor = 3.0f;
        TUL::f32 groundBuffer = 6.0f;
        TUL::f32 minDiveDepth = 0.5f;
    };

    // Lifts of a target out of obstacles before it is given up.
    static constexpr int maxLifts = 100;

    DiveOnGrabbed() : TUL::Component(&s_componentType) {}

    // Stage 2 binds and adds the state and transitions; stage 3 makes the
    // turn task, the player's transition and the subscriptions; stage 4
    // switches it and the navigation off.
    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    void release() override;
    // Granted only while the brain is in "alarm", "accomplished" or "zigZag".
    TUL::u32 applyActive(bool active) override;
    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;

    // Phase 8: the rise after the release, the depth reached while diving.
    void update(TUL::u32 phase);

    // The other side, unless an unforced turn came less than 0.2 s ago.
    void turn(bool forced);
    // A target ahead and below on the current side, sent to the navigation.
    void newTarget();
    // Whether the player's Pilot has stopped grabbing (or has gone).
    bool playerReleased() const;

    TUL::V2f target() const { return m_target; }
    int directionSign() const { return m_directionSign; }
    bool deepEnough() const { return m_deepEnough; }
    TUL::PoolHandle turnTask() const { return m_turnTask; }

    TUL::V2f horizontalDistanceRange{5.0f, 10.0f};
    TUL::f32 interpolationFactor = 0.01f;
    TUL::V2f turnAroundPause{3.0f, 5.0f};
    TUL::f32 newTargetDistance = 2.0f;
    TUL::f32 lookDownAngle = 20.0f;
    TUL::f32 zigZagSpeedFactor = 3.0f;
    TUL::f32 groundBuffer = 6.0f;
    TUL::f32 minDiveDepth = 0.5f;

private:
    void bindSiblings();
    void buildStates();
    void onEnterZigZag(void* payload);
    void onExitZigZag(void* payload);
    void onEnterAccomplished(void* payload);
    void onExitAccomplished(void* payload);
    void onForceTurnAround(void* payload);
    void onBeginContact(void* info);
    void scheduleTurn();
    // The navigation's speed factor through its properties, when it has them.
    void setNavigationSpeedFactor(bool override);
    bool inState(const char* name) const;

    TUL::Box2dBody* body() const;
    Pilot* pilot() const;
    CreatureBrain* brain() const;
    FishMovement* movement() const;
    TUL::Navigate* navigation() const;
    TUL::Pathfinder* pathfinder() const;
    Buoyancy* buoyancy() const;

    int m_directionSign = 1;
    TUL::V2f m_target{0.0f, 0.0f};
    TUL::f32 m_lastTurnTime = 0.0f;
    TUL::f32 m_steerFactor = 0.5f;
    TUL::V2f m_steerTarget{0.0f, -1.0f};
    bool m_deepEnough = false;
    bool m_retrying = false;
    bool m_built = false;
    bool m_reportedNoSpeedFactor = false;
    TUL::PoolHandle m_turnTask;
    TUL::PoolHandle m_body;
    TUL::PoolHandle m_pilot;
    TUL::PoolHandle m_brain;
    TUL::PoolHandle m_movement;
    TUL::PoolHandle m_navigation;
    TUL::PoolHandle m_pathfinder;
    TUL::PoolHandle m_buoyancy;
    TUL::PoolHandle m_playerPilot;
};

} // namespace TulvarGames
