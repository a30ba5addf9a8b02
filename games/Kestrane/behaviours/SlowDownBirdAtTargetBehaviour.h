#pragma once
// Makes a bird creature brake as it nears its navigation target. While its
// brain state lasts it scales the flight's maximum velocity, glide velocity
// and flap impulse, each from its saved value, by a factor that falls
// linearly from 1 at startDistance from the Navigate's target to `factor`
// at targetDistance and nearer; leaving the state puts the saved values
// back. It reads the Navigate's target and never sets one.
//
//   <SlowDownBirdAtTargetBehaviour state="alarm" factor="0.3" targetDistance="2"/>
//
// The flight is bound at stage 3 by exact type and held by handle; without
// one the behaviour logs once and writes nothing.
#include "components/ai/NavigateBehaviours.h"
#include "memory/PoolHandle.h"

namespace TulvarGames {

class BirdFlyingMovement;

class SlowDownBirdAtTargetBehaviour : public TUL::NavigateBehaviour {
    TUL_COMPONENT(SlowDownBirdAtTargetBehaviour, TUL::NavigateBehaviour)
public:
    struct Def : TUL::NavigateBehaviour::Def {
        TUL::f32 factor = 0.2f;
        TUL::f32 targetDistance = 3.0f;
        TUL::f32 startDistance = 10.0f;
    };

    SlowDownBirdAtTargetBehaviour() : TUL::NavigateBehaviour(&s_componentType) {}

    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;
    // The base's leave, then the saved flight values back.
    void leave(void* nextState) override;
    // Phase 2: the flight values scaled for the distance to the target.
    void update(TUL::u32 phase);

    // The scale at distance d from the target.
    TUL::f32 scaleAt(TUL::f32 d) const;

    TUL::f32 startDistance = 10.0f;
    TUL::f32 targetDistance = 3.0f;
    TUL::f32 factor = 0.2f;

private:
    BirdFlyingMovement* flight();

    TUL::PoolHandle m_flight;
    bool m_reportedNoFlight = false;
};

} // namespace TulvarGames
