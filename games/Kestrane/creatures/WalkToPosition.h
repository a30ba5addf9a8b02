#pragma once
// The route follower of a walking, jumping mammal: a Navigate whose route,
// path and pilot switching are Navigate's, with what legs need on top.
//
// - Every path it builds is laid onto the terrain: each point is cast
//   down (or across its segment) and moved onto the ground found; points
//   without walkable ground are dropped, and where the ground breaks a
//   take-off point is chosen, moved back while the jump from it is steeper
//   than optimalJumpAngle (the points passed over are jumped over).
// - Leaving a take-off point asks for a jump to the next point; the launch
//   velocity comes from the movement's jump planning and goes to the ground
//   pilot (requestedJump, isJumping), which the movement carries out.
// - A creature that comes no closer to its point for attemptJumpTimeout
//   tries a jump (or, above the point, sends "needPermeability"); after
//   routeLostTimeout it plans again. A failed jump is split at the next
//   jumped-over point, or the path is given up.
// - An obstacle ahead starts a search for a landing beyond it.
// - It sends "pathPointReached" whenever a point is left.
//
//   <WalkToPosition usePathFinder="false" optimalJumpAngle="70"/>
//   <PilotGround/>
//   <MammalMovement/>   <Box2dBody/>
//
// Path point kinds: 0 walk, 1 take-off, 2 jumped over, 3 too steep,
// 4 no ground, 5 the same ground point as the previous one; only 0 and 1
// stay enabled.
//
// The movement, the body and the ground pilot are held by handle; without
// one of them (at set-up or later) it says so once and does only
// Navigate's work.
#include <vector>
#include "components/ai/Navigate.h"
#include "core/MathTypes.h"
#include "memory/PoolHandle.h"

namespace TUL {
class Box2dBody;
class PilotGround;
} // namespace TUL

namespace TulvarGames {

class MammalMovement;

class WalkToPosition : public TUL::Navigate {
    TUL_COMPONENT(WalkToPosition, TUL::Navigate)
public:
    struct Def : TUL::Navigate::Def {
        TUL::f32 optimalJumpAngle = 70.0f;
        TUL::f32 routeLostTimeout = 0.6f;
        TUL::f32 attemptJumpTimeout = 0.1f;
        TUL::f32 pointReachedY = 5.0f;
        TUL::f32 jumpDistanceYFactor = 0.5f;
        TUL::f32 apexMaxHeight = 20.0f;
        TUL::f32 minJumpVectorLength = 0.0f;
        bool ignoreDownJumps = false;
        TUL::f32 routeDownCastFactor = 3.0f;
        TUL::f32 routeUpCastFactor = 1.0f;
        bool onlyVerticalCasts = true;
        TUL::V2f apexFactorRange{0.1f, 0.9f};
        TUL::V2f upFactorRange{1.0f, 0.25f};
    };

    struct CastSegment {
        TUL::V2f start{0.0f, 0.0f};
        TUL::V2f end{0.0f, 0.0f};
    };

    WalkToPosition() : TUL::Navigate(&s_componentType) {}

    // Navigate's stages; stage 0 clears the flags, stage 2 binds the
    // movement, the body and the ground pilot (in place of Navigate's),
    // stage 4 starts the stall watch.
    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;

    // Navigate's path, then laid onto the terrain (shapePath).
    void computePath() override;
    // Lays the points of the path as they stand onto the terrain and marks
    // their kinds; nothing without the siblings.
    void shapePath();
    PointList::iterator nextPathPoint() override;
    void steer(const TUL::V2f& offset) override;
    // The last enabled point by targetReachedDistance on the whole
    // distance, the others by pointReachedDistance across and pointReachedY
    // up and down.
    bool isPointReached(const TUL::V2f& offset) override;
    // The movement's ground position.
    TUL::V2f position() override;
    void update(TUL::u32 phase) override;

    // A jump to the target through the movement's planning; true when it
    // was asked for (or, downwards with ignoreDownJumps, not needed). The
    // target is a point on the ground: the root is aimed at where it stands
    // over it (standingOffset).
    bool attemptJump(TUL::V2f target, bool checkUp, bool checkDown);
    // From the node to where it stands over the ground point: the point's
    // height taken over the ground under the wheels that stand; the plain
    // offset in the air.
    TUL::V2f standingOffset(const MammalMovement& legs, TUL::V2f point) const;
    // The apex of an upward jump from the node to the target.
    TUL::V2f jumpApex(TUL::V2f target) const;

    // The siblings while they live, or null.
    MammalMovement* movement() const;
    TUL::Box2dBody* body() const;
    TUL::PilotGround* groundPilot() const;

    // Degrees, positive upwards, within -90 to 90; NaN for a zero vector.
    static TUL::f32 elevationAngle(TUL::V2f v);

    TUL::f32 optimalJumpAngle = 70.0f;
    TUL::f32 routeLostTimeout = 0.6f;
    TUL::f32 attemptJumpTimeout = 0.1f;
    TUL::f32 pointReachedY = 5.0f;
    TUL::f32 jumpDistanceYFactor = 0.5f;
    TUL::f32 apexMaxHeight = 20.0f;
    TUL::f32 minJumpVectorLength = 0.0f;
    bool ignoreDownJumps = false;
    TUL::f32 routeDownCastFactor = 3.0f;
    TUL::f32 routeUpCastFactor = 1.0f;
    bool onlyVerticalCasts = true;
    TUL::V2f apexFactorRange{0.1f, 0.9f};
    TUL::V2f upFactorRange{1.0f, 0.25f};

    TUL::f32 closestDistance = 3.4028235e38f;
    TUL::f32 closestTime = 0.0f;
    bool replanRequested = false;
    bool jumping = false;
    bool jumpPending = false;
    TUL::V2f lastOffset{0.0f, 0.0f};
    std::vector<CastSegment> castSegments;
    TUL::V2f jumpStart{0.0f, 0.0f};
    TUL::V2f jumpAim{0.0f, 0.0f};

private:
    // All three siblings live; the first lack is logged.
    bool siblingsReady();
    void chooseTakeOff(PointList::iterator landing, PointList::iterator& anchor);
    // False when the step ends here.
    bool watchAndRecover();
    void probeBeyondObstacle(MammalMovement& legs, TUL::Box2dBody& own);
    bool isLastEnabled(PointList::iterator point) const;
    void draw();

    TUL::PoolHandle m_movement;
    TUL::PoolHandle m_body;
    TUL::PoolHandle m_groundPilot;
    bool m_lackReported = false;
};

} // namespace TulvarGames
