#pragma once
// The wing beats of a bird creature. The player's bird flaps at a key; a
// creature's bird flaps when this component asks its Pilot to: whenever it
// flies slower than minVelocity or the charge of its "flapImpulseCapacitor"
// falls below minImuplseCapacity. The state machine, flight and animator
// turn the flag into the flap; Flap clears it again a while after the
// state "doTheFlap" begins (waitForFlapFactor times the animator's
// successful-flap delay), or at once on "enterFlutter" and
// "exitActiveFlight".
//
//   <Capacitor name="flapImpulseCapacitor" capacity="1"/>
//   <Flap minVelocityFactor="0.8"/>
//
// minVelocity is minVelocityFactor times the flight's maximum velocity when
// the factor was last written: a later slow-down of the flight does not
// move it. Siblings are held by handle; without pilot, body or state
// machine the Flap logs once and asks for nothing.
#include "componentsystem/Component.h"
#include "memory/PoolHandle.h"

namespace TUL {
class Box2dBody;
class Capacitor;
} // namespace TUL

namespace TulvarGames {

class BirdStateMachine;
class Pilot;

class Flap : public TUL::Component {
    TUL_COMPONENT(Flap, TUL::Component)
public:
    struct Def : TUL::Component::Def {
        TUL::f32 waitForFlapFactor = 0.2f;
        TUL::f32 minImuplseCapacity = 0.9f;
        TUL::f32 minVelocityFactor = 1.2f;
    };

    Flap() : TUL::Component(&s_componentType) {}

    // Stage 0: no minimum velocity; stage 2: the task, the siblings and
    // minVelocity; stage 3: the state machine's events.
    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    // The base's tear-down, then the task is destroyed.
    void release() override;
    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;
    // Phase 4: asks for a flap when one is wanted.
    void update(TUL::u32 phase);

    TUL::f32 minVelocityFactor() const { return m_minVelocityFactor; }
    // Also takes minVelocity from the flight's present maximum velocity.
    void setMinVelocityFactor(TUL::f32 factor);
    TUL::f32 minVelocity() const { return m_minVelocity; }
    TUL::PoolHandle clearFlapTask() const { return m_clearFlapTask; }

    TUL::f32 waitForFlapFactor = 0.2f;
    TUL::f32 minImuplseCapacity = 0.9f;

private:
    Pilot* pilot() const;
    TUL::Box2dBody* body() const;
    BirdStateMachine* stateMachine() const;
    TUL::Capacitor* capacitor() const;

    void clearFlap();
    void onEnterDoTheFlap(void*);
    void onFlapOver(void*) { clearFlap(); }

    TUL::f32 m_minVelocityFactor = 1.2f;
    TUL::f32 m_minVelocity = 0.0f;
    TUL::PoolHandle m_pilot;
    TUL::PoolHandle m_body;
    TUL::PoolHandle m_stateMachine;
    TUL::PoolHandle m_capacitor;
    TUL::PoolHandle m_clearFlapTask;
};

} // namespace TulvarGames
