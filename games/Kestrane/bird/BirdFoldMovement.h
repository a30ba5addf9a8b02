#pragma once
// Moves a bird while it dives with folded wings. It takes the body over
// from the flight when the state machine enters "nosedive" or "skydive"
// and hands it back when the dive ends; in between, every fixed step, it
// turns the posture toward the direction of flight (through the physics
// animator under remote control) and applies one force: in "nosedive" a
// pull toward a target velocity (steering, horizontal brake, downward pull,
// a top speed), in the high dive above the clouds a weaker pull, a brake at
// a terminal speed and the wind.
//
// downwardForce and maxSpeed exist twice: the saved value (from the Def)
// and the working value that others scale for a while (the shard carrier);
// the save events copy the saved values back. isAboveClouds is set by the
// sky-drop zones and moves the bird into "skydive".
//
// It is inactive from set-up stage 3 until a dive starts, and refuses to
// become active unless the pilot folds or the bird is above the clouds.
// Without its body, pilot or state machine it does nothing.
#include "componentsystem/Component.h"
#include "core/MathTypes.h"
#include "memory/PoolHandle.h"

namespace TUL {
class Box2dBody;
class PhysicsAnimator;
} // namespace TUL

namespace TulvarGames {

class BirdStateMachine;
class Pilot;

class BirdFoldMovement : public TUL::Component {
    TUL_COMPONENT(BirdFoldMovement, TUL::Component)
public:
    struct Def : TUL::Component::Def {
        TUL::f32 postureFactor = 100.0f;
        TUL::f32 horizontalSlowDownFactor = 0.2f;
        TUL::f32 downwardForce = 1.2f;
        TUL::f32 maxSpeed = 60.0f;
        TUL::f32 maxSideSpeed = 5.0f;
        TUL::f32 skyDiveDownwardForce = 0.2f;
        TUL::f32 skyDiveMaxSpeed = 130.0f;
        TUL::f32 skyDiveMaxSideSpeed = 3.0f;
        TUL::f32 skyDiveWindInfluence = 3.0f;
        bool isAboveClouds = false;
    };

    BirdFoldMovement() : TUL::Component(&s_componentType) {}

    // Stage 0 forgets the siblings; stage 2 binds pilot and animator and
    // the save events; stage 3 the dive events, body and state machine,
    // and goes inactive.
    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    // Becoming active needs a folding pilot or the clouds below.
    TUL::u32 applyActive(bool active) override;
    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;
    // Phase 4, while active.
    void update(TUL::u32 phase);

    // The working values.
    TUL::f32 downwardForce() const { return m_downwardForce; }
    TUL::f32 maxSpeed() const { return m_maxSpeed; }
    TUL::f32 savedDownwardForce() const { return m_savedDownwardForce; }
    TUL::f32 savedMaxSpeed() const { return m_savedMaxSpeed; }
    // Saved and working value alike.
    void setSavedDownwardForce(TUL::f32 force) { m_savedDownwardForce = m_downwardForce = force; }
    void setSavedMaxSpeed(TUL::f32 speed) { m_savedMaxSpeed = m_maxSpeed = speed; }
    // The working value only (the shard carrier's factors).
    void setDownwardForce(TUL::f32 force) { m_downwardForce = force; }
    void setMaxSpeed(TUL::f32 speed) { m_maxSpeed = speed; }
    // The saved values back into the working ones.
    void restoreSavedValues();

    TUL::f32 postureFactor = 100.0f;
    TUL::f32 horizontalSlowDownFactor = 0.2f;
    TUL::f32 maxSideSpeed = 5.0f;
    TUL::f32 skyDiveDownwardForce = 0.2f;
    TUL::f32 skyDiveMaxSpeed = 130.0f;
    TUL::f32 skyDiveMaxSideSpeed = 3.0f;
    TUL::f32 skyDiveWindInfluence = 3.0f;
    bool isAboveClouds = false;

private:
    TUL::Box2dBody* body() const;
    Pilot* pilot() const;
    TUL::PhysicsAnimator* physicsAnimator() const;
    BirdStateMachine* stateMachine() const;

    void startDive();
    void endDive();
    void onEnterNosedive(void* previousState);
    void onExitNosedive(void* nextState);
    void onEnterSkydive(void* previousState);
    void onExitSkydive(void* nextState);
    void onLeaveTheClouds(void* payload);
    void onSaved(void* payload);

    TUL::f32 m_savedDownwardForce = 1.2f;
    TUL::f32 m_downwardForce = 1.2f;
    TUL::f32 m_savedMaxSpeed = 60.0f;
    TUL::f32 m_maxSpeed = 60.0f;
    TUL::PoolHandle m_pilot;
    TUL::PoolHandle m_physicsAnimator;
    TUL::PoolHandle m_body;
    TUL::PoolHandle m_stateMachine;
};

} // namespace TulvarGames
