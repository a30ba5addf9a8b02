#pragma once
// Moves a flying creature that has no bird flight: every fixed step it
// pushes the body with the difference between the velocity its pilot asks
// for (the pilot's direction, in game units per second) and the velocity
// the body has. It leaves the body to the physics while the pilot is off
// and while the brain is "stunned" or "dead".
//
//   <PilotBase/>
//   <Brain/>
//   <FreeFlyingMovement/>
//
// Body, pilot and brain are bound at stage 3 by exact type (a game brain or
// the bird's pilot is not taken) and held by handle; without one of them
// it logs once and does nothing.
#include "componentsystem/Component.h"
#include "memory/PoolHandle.h"

namespace TUL {
class Box2dBody;
class Brain;
class PilotBase;
} // namespace TUL

namespace TulvarGames {

class FreeFlyingMovement : public TUL::Component {
    TUL_COMPONENT(FreeFlyingMovement, TUL::Component)
public:
    struct Def : TUL::Component::Def {};

    FreeFlyingMovement() : TUL::Component(&s_componentType) {}

    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    void readDef(const TUL::Component::Def* def, bool reinit) override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;
    // Phase 8: the pull toward the pilot's velocity.
    void update(TUL::u32 phase);

private:
    TUL::Box2dBody* body() const;
    TUL::PilotBase* pilot() const;
    TUL::Brain* brain() const;

    TUL::PoolHandle m_body;
    TUL::PoolHandle m_pilot;
    TUL::PoolHandle m_brain;
};

} // namespace TulvarGames
