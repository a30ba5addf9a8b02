#pragma once
// Steers a fish that swims with FishMovement by writing its Pilot's
// direction: left or right with a small vertical part, heading down when
// within 5 units of the water's surface and up when deeper. It turns round
// after random pauses ("turnAroundPause"), when the movement reaches its
// horizontal limits ("forceTurnAround"), at once when the fish falls into
// the water, and, while its CreatureBrain is in "routine" or "alarm", when
// a ray of "raycastDistance" ahead finds an obstacle (at most once per
// 0.5 s; waters and "Grabber" nodes are none). Every turn sends
// "turnedAround".
//
//   <CreatureBrain/>  <Pilot/>  <FishStateMachine/>  <FishMovement/>
//   <SwimBackAndForth turnAroundPause="3 5" raycastDistance="5"/>
//
// The water the fish is in ("waterEntered" to "waterLeft") and the
// siblings are kept by handle: a water removed while the fish is inside
// counts as none.
#include "componentsystem/Component.h"
#include "core/MathTypes.h"
#include "memory/PoolHandle.h"

namespace TUL {
class Box2dBody;
} // namespace TUL

namespace TulvarGames {

class CreatureBrain;
class Pilot;
class Water;

class SwimBackAndForth : public TUL::Component {
    TUL_COMPONENT(SwimBackAndForth, TUL::Component)
public:
    struct Def : TUL::Component::Def {
        TUL::V2f turnAroundPause{3.0f, 5.0f};
        TUL::f32 raycastDistance = 5.0f;
    };

    SwimBackAndForth() : TUL::Component(&s_componentType) {}

    // Stage 3 binds the siblings, makes the turn task and subscribes.
    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    // Frees the turn task.
    void release() override;
    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;

    // Phase 8, about every 1/30 s: the obstacle ray.
    void update(TUL::u32 phase);

    // Heads the other way (+x with a disabled pilot), schedules the next
    // turn and sends "turnedAround".
    void turnAround();

    // The water the fish is in while it lives, or null.
    Water* currentWater() const;
    TUL::f32 lastTurnTime() const { return m_lastTurnTime; }
    TUL::PoolHandle turnTask() const { return m_turnTask; }

    TUL::V2f turnAroundPause{3.0f, 5.0f};
    TUL::f32 raycastDistance = 5.0f;

private:
    void onEnterSwim(void* leftState);
    void onEnterInAir(void* payload);
    void onForceTurnAround(void* payload);
    void onWaterEntered(void* water);
    void onWaterLeft(void* payload);

    Pilot* pilot() const;
    CreatureBrain* brain() const;

    TUL::f32 m_lastTurnTime = 0.0f;
    TUL::PoolHandle m_turnTask;
    TUL::PoolHandle m_body;
    TUL::PoolHandle m_pilot;
    TUL::PoolHandle m_brain;
    TUL::PoolHandle m_water;
};

} // namespace TulvarGames
