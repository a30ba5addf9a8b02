#pragma once
// The flight model of a bird, the player's and every bird creature's. In
// every fixed step it turns the body toward the pilot's direction (through
// the node's physics animator), pulls the velocity toward where the beak
// points, and adds thrust up to a top speed, the brake of a flap's
// build-up, wind and the water's buoyancy. On the flap events it applies
// the flap impulse, scaled by the node's "flapImpulseCapacitor", and plays
// the "flap" sound; it makes the bird hover on reduced gravity in
// "idleAir" and tells the state machine when a flap begins ("buildupFlap").
//
// Five settings exist twice, the current value (behaviours and the level
// code change it for a while) and the saved one (from the Def), which the
// save events "userDataSaved" and "transcendingNodeSaved" copy back so that
// what is written holds the saved values. Every force and impulse is per
// unit of the body's model mass.
//
// Siblings are bound by handle at stage 3: the body, the state machine, the
// pilot and the physics animator are required (a missing one is logged
// once, and what needs it does nothing: without body or state machine the
// bird is not moved, without a pilot it counts as switched off, without an
// animator it is not turned); the fold movement is needed by the flap
// start. The grabber and the capacitor are optional.
#include "componentsystem/Component.h"
#include "core/MathTypes.h"
#include "memory/PoolHandle.h"

namespace TUL {
class Box2dBody;
class Capacitor;
class PhysicsAnimator;
class State;
} // namespace TUL

namespace TulvarGames {

class BirdFoldMovement;
class BirdStateMachine;
class Grabber;
class Pilot;

class BirdFlyingMovement : public TUL::Component {
    TUL_COMPONENT(BirdFlyingMovement, TUL::Component)
public:
    struct Def : TUL::Component::Def {
        TUL::f32 maxVelocity = 85.0f;
        TUL::f32 timeToFullspeed = 3.0f;
        TUL::f32 impulse = 70.0f;
        TUL::f32 fullImpulseSpeedFactor = 1.0f;
        TUL::f32 grabbedImpulse = 22.0f;
        TUL::f32 trajectory = 7.0f;
        TUL::f32 idleAirTrajectory = 3.5f;
        TUL::f32 grabTrajectory = 1.2f;
        TUL::V2f postureAdaptionFactors{0.5f, 1.0f};
        TUL::f32 windInfluence = 1.0f;
        TUL::f32 windOffset = 1.0f;
        TUL::f32 counterWindFactor = 1.0f;
        TUL::f32 idleAirWindFactor = 1.0f;
        TUL::f32 idleAirGravityScale = 0.2f;
        TUL::f32 maxGlideVelocity = 60.0f;
        TUL::V2f flapDurationRange{0.3f, 0.8f};
        TUL::f32 flapBreakForce = 10.0f;
        TUL::f32 waterBuoyancy = 90.0f;
        TUL::f32 waterFullBuoyancyDuration = 1.0f;
        TUL::V4f waterDirectionInfluence{0.0f, 30.0f, 0.8f, 0.12f};
        TUL::f32 waterGrabBuoyancyFactor = 1.0f;
    };

    BirdFlyingMovement() : TUL::Component(&s_componentType) {}

    // Stage 0: no flap yet, trajectory factor 1, flying right; stage 3:
    // siblings, the task of the flight out of the idle air, the events.
    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    // Destroys the task, then the base's tear-down.
    void release() override;
    void readDef(const TUL::Component::Def* def, bool reinit) override;
    // The current values of the five pairs.
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;
    // Phase 4, every fixed step.
    void update(TUL::u32 phase);

    // ---- Current values and their saved twins ---------------------------------
    TUL::f32 maxVelocity() const { return m_maxVelocity; }
    TUL::f32 timeToFullspeed() const { return m_timeToFullspeed; }
    TUL::f32 impulse() const { return m_impulse; }
    TUL::f32 trajectory() const { return m_trajectory; }
    TUL::f32 maxGlideVelocity() const { return m_maxGlideVelocity; }
    TUL::f32 savedMaxVelocity() const { return m_savedMaxVelocity; }
    TUL::f32 savedTimeToFullspeed() const { return m_savedTimeToFullspeed; }
    TUL::f32 savedImpulse() const { return m_savedImpulse; }
    TUL::f32 savedTrajectory() const { return m_savedTrajectory; }
    TUL::f32 savedMaxGlideVelocity() const { return m_savedMaxGlideVelocity; }
    TUL::f32 thrust() const { return m_thrust; }
    TUL::f32 trajectoryFactor() const { return m_trajectoryFactor; }

    // Saved and current value alike; the thrust follows.
    void setSavedMaxVelocity(TUL::f32 v);
    void setSavedTimeToFullspeed(TUL::f32 t);
    void setSavedImpulse(TUL::f32 i);
    void setSavedTrajectory(TUL::f32 t);
    void setSavedMaxGlideVelocity(TUL::f32 v);
    // The current value only (behaviours, level code); the save events undo
    // it. The thrust follows.
    void setMaxVelocity(TUL::f32 v);
    // The current values only, written by the level code as factors of the
    // saved ones.
    void setImpulse(TUL::f32 i) { m_impulse = i; }
    void setMaxGlideVelocity(TUL::f32 v) { m_maxGlideVelocity = v; }
    // Multiplies every trajectory gain until the component is made again.
    void setReduceTrajectory(TUL::f32 factor) { m_trajectoryFactor = factor; }
    // The saved values back into the current ones (trajectoryFactor stays).
    void restoreSavedValues();

    // The last flap started in "idleAir" (until "fly" is entered).
    bool idleAirFlap() const { return idleAirFlapOn; }
    // Faster than the current maxVelocity.
    bool hasGlideVelocity() const;
    bool hasFlapped() const { return m_hasFlapped; }
    bool flyFromIdleAir() const { return m_flyFromIdleAir; }
    TUL::f32 flapDuration() const { return m_flapDuration; }
    TUL::f32 speedAtFlap() const { return m_speedAtFlap; }
    TUL::V2f flightDirection() const { return m_flightDirection; }
    bool roseInWater() const { return m_roseInWater; }

    // ---- Settings (the fields of the same names) -------------------------------
    TUL::f32 fullImpulseSpeedFactor = 1.0f;
    TUL::f32 grabbedImpulse = 22.0f;
    TUL::f32 idleAirTrajectory = 3.5f;
    TUL::f32 grabTrajectory = 1.2f;
    TUL::f32 windInfluence = 1.0f;
    TUL::f32 windOffset = 1.0f;
    TUL::f32 counterWindFactor = 1.0f;
    TUL::f32 idleAirWindFactor = 1.0f;
    TUL::f32 idleAirGravityScale = 0.2f;
    TUL::V2f postureAdaptionFactors{0.5f, 1.0f};
    TUL::V2f flapDurationRange{0.3f, 0.8f};
    TUL::f32 flapBreakForce = 10.0f;
    TUL::f32 waterFullBuoyancyDuration = 1.0f;
    TUL::f32 waterBuoyancy = 90.0f;
    TUL::V4f waterDirectionInfluence{0.0f, 30.0f, 0.8f, 0.12f};
    TUL::f32 waterGrabBuoyancyFactor = 1.0f;

    // The flag behind idleAirFlap: decided at each flap start, cleared on
    // entering "fly".
    bool idleAirFlapOn = false;

private:
    // The siblings while they live; null otherwise.
    TUL::Box2dBody* body() const;
    BirdStateMachine* stateMachine() const;
    Pilot* pilot() const;
    TUL::PhysicsAnimator* physicsAnimator() const;
    Grabber* grabber() const;
    TUL::Capacitor* capacitor() const;
    BirdFoldMovement* foldMovement() const;

    void bindSiblings();
    void connectEvents();
    void recomputeThrust() { m_thrust = m_maxVelocity / m_timeToFullspeed * 1.25f; }
    // Plays the node's sound event named "flap" (derived kinds included).
    void playFlapSound(TUL::f32 volume) const;

    void onFlapStarted(void* payload);
    void onFlapImpulse(void* payload);
    void onEnterFly(void* previousState);
    void onEnterActiveFlight(void* previousState);
    void onExitActiveFlight(void* nextState);
    void onEnterIdleAir(void* payload);
    void onExitIdleAir(void* payload);
    void onWaterEntered(void* payload);
    void onSaved(void* payload);
    void endFlyFromIdleAir() { m_flyFromIdleAir = false; }

    TUL::f32 m_maxVelocity = 85.0f;
    TUL::f32 m_savedMaxVelocity = 85.0f;
    TUL::f32 m_trajectory = 7.0f;
    TUL::f32 m_trajectoryFactor = 1.0f;
    TUL::f32 m_savedTrajectory = 7.0f;
    TUL::f32 m_timeToFullspeed = 3.0f;
    TUL::f32 m_impulse = 70.0f;
    TUL::f32 m_thrust = 85.0f / 3.0f * 1.25f;
    TUL::V2f m_flightDirection{1.0f, 0.0f};
    TUL::f32 m_flapDuration = 0.0f;
    TUL::f32 m_speedAtFlap = 0.0f;
    TUL::f32 m_maxGlideVelocity = 60.0f;
    TUL::f32 m_savedMaxGlideVelocity = 60.0f;
    bool m_hasFlapped = false;
    // A flap started whose stroke has not come yet: a grab entered in its
    // build-up cuts it off, and a flap started outside flight (standing,
    // grabbing) builds up nothing; either is flapped once the bird flies,
    // when that comes within flapOwedFor seconds of the press.
    static constexpr TUL::f32 flapOwedFor = 0.25f;
    bool m_flapOwed = false;
    TUL::f32 m_flapStartedAt = 0.0f;
    bool m_flyFromIdleAir = false;
    bool m_roseInWater = false;
    TUL::PoolHandle m_flyFromIdleAirTask;
    TUL::f32 m_waterEnteredTime = 0.0f;
    TUL::f32 m_waterEnteredY = 0.0f;
    TUL::f32 m_savedImpulse = 70.0f;
    TUL::f32 m_savedTimeToFullspeed = 3.0f;

    TUL::PoolHandle m_grabber;
    TUL::PoolHandle m_body;
    TUL::PoolHandle m_stateMachine;
    TUL::PoolHandle m_pilot;
    TUL::PoolHandle m_physicsAnimator;
    TUL::PoolHandle m_capacitor;
    TUL::PoolHandle m_foldMovement;
};

} // namespace TulvarGames
