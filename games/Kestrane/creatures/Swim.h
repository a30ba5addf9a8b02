#pragma once
// The swimming routine of a simple fish on a CreatureBrain. It adds the
// brain states "inAir" and, with a "diveSpeed" above 0, "zigZagUp" and
// "zigZag", and answers the states' events:
//
// - "routine": back and forth, turning after random pauses and when it
//   bumps into something, each stretch driven by fin strokes (timed
//   accelerations that fade to nothing);
// - "alarm": a dive, steered by a force towards straight down; hitting the
//   ground sets "hitGround", which takes the brain to "zigZagUp";
// - "zigZagUp": one shot 70 degrees up, then "zigZag": strong, short
//   strokes, turning downwards;
// - "accomplished": rising until it is back within the buoyancy depth;
// - "inAir": out of the water it stops swimming.
//
//   <Box2dBody/>  <Buoyancy/>  <OrientToVelocity/>  <CreatureBrain/>
//   <CollisionEvent event="onCollision"/>
//   <Swim diveSpeed="500"/>
//
// "onFishGrabbed" and "onFishReleased" on the node lead from routine or
// accomplished to alarm and from alarm or zigZag to accomplished. The
// siblings are kept by handle; a missing one (logged once) skips what
// needs it, and without a brain no state is added.
#include "componentsystem/Component.h"
#include "core/MathTypes.h"
#include "memory/PoolHandle.h"

namespace TUL {
class Box2dBody;
} // namespace TUL

namespace TulvarGames {

class Buoyancy;
class CreatureBrain;
class OrientToVelocity;

class Swim : public TUL::Component {
    TUL_COMPONENT(Swim, TUL::Component)
public:
    struct Def : TUL::Component::Def {
        TUL::f32 diveSpeed = 500.0f;
        TUL::V2f turnAroundPause{3.0f, 5.0f};
        TUL::f32 finImpulse = 100.0f;
        TUL::V2f finDuration{0.05f, 0.2f};
        TUL::V2f finPause{0.2f, 0.8f};
        TUL::f32 interpolationFactor = 0.01f;
        TUL::V2f zigZagYRange{0.2f, 0.5f};
        TUL::V2f zigZagTurnAroundPause{1.0f, 3.0f};
        TUL::f32 zigZagFinImpulse = 3000.0f;
        TUL::V2f zigZagFinPause{0.1f, 0.2f};
    };

    Swim() : TUL::Component(&s_componentType) {}

    // Stage 2 binds the siblings, adds the states and transitions to the
    // brain, makes the tasks and subscribes to the states; stage 3
    // subscribes to "onCollision" and "onFin".
    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    // Frees both tasks.
    void release() override;
    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;

    // Phase 8, while on: the steering force.
    void update(TUL::u32 phase);

    bool hitGround() const { return m_hitGround; }
    // One stroke along the current direction; the next one is scheduled.
    void fin();
    // Heads the other way, with a vertical part by depth or, zig-zagging,
    // downwards; strokes and schedules the next turn.
    void turnAround();
    // Cancels both tasks and the running stroke.
    void stop();
    void setFreeRotation(bool free);

    TUL::V2f currentDirection() const { return m_currentDirection; }
    TUL::V2f targetDirection() const { return m_targetDirection; }
    TUL::PoolHandle turnTask() const { return m_turnTask; }
    TUL::PoolHandle finTask() const { return m_finTask; }
    TUL::PoolHandle strokeAction() const { return m_stroke; }

    TUL::f32 diveSpeed = 500.0f;
    TUL::V2f turnAroundPause{3.0f, 5.0f};
    TUL::V2f finPause{0.2f, 0.8f};
    TUL::V2f finDuration{0.05f, 0.2f};
    TUL::f32 finImpulse = 100.0f;
    TUL::f32 interpolationFactor = 0.01f;
    TUL::V2f zigZagYRange{0.2f, 0.5f};
    TUL::V2f zigZagTurnAroundPause{1.0f, 3.0f};
    TUL::f32 zigZagFinImpulse = 3000.0f;
    TUL::V2f zigZagFinPause{0.1f, 0.2f};

private:
    void bindSiblings();
    void buildStates();
    void onEnterRoutine(void* payload);
    void onEnterAlarm(void* payload);
    void onEnterAccomplished(void* payload);
    void onEnterZigZag(void* payload);
    void onEnterZigZagUp(void* payload);
    void onEnterInAir(void* payload);
    void onCollision(void* impact);
    void onFin(void* payload);
    void sendFin();
    // +1 or -1 against the x of the direction; for 0 the node's facing.
    TUL::f32 reversedSign(TUL::f32 x) const;
    void face(TUL::f32 sign);
    bool inState(const char* name) const;

    TUL::Box2dBody* body() const;
    Buoyancy* buoyancy() const;
    OrientToVelocity* orient() const;
    CreatureBrain* brain() const;

    bool m_hitGround = false;
    bool m_built = false;
    TUL::V2f m_currentDirection{1.0f, 0.0f};
    TUL::V2f m_targetDirection{1.0f, 0.0f};
    TUL::f32 m_lastTurnTime = 0.0f;
    TUL::f32 m_savedLinearDamping = 0.0f;
    TUL::PoolHandle m_body;
    TUL::PoolHandle m_buoyancy;
    TUL::PoolHandle m_orient;
    TUL::PoolHandle m_brain;
    TUL::PoolHandle m_turnTask;
    TUL::PoolHandle m_finTask;
    TUL::PoolHandle m_stroke;
};

} // namespace TulvarGames
