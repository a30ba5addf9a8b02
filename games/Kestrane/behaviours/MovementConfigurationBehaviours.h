#pragma once
// Give a creature a pace of its own per brain state. While the state lasts
// these override current movement values (never the saved ones a level or
// the editor set); leaving the state copies every saved value back, also
// one that another component changed meanwhile. A value below zero (or
// not a number) keeps the current one on entering.
//
//   <ConfigureFlyToPositionBehaviour state="alarm" speed="2" targetReachedDistance="1"/>
//   <ConfigureMammalMovementBehaviour state="alert" walkSpeed="4"/>
//
// The movement component (exact type) is held by handle; without it the
// behaviour logs once and neither overrides nor restores.
#include "components/ai/Behaviour.h"
#include "memory/PoolHandle.h"

namespace TulvarGames {

class FlyToPosition;
class MammalMovement;

class ConfigureFlyToPositionBehaviour : public TUL::Behaviour {
    TUL_COMPONENT(ConfigureFlyToPositionBehaviour, TUL::Behaviour)
public:
    struct Def : TUL::Behaviour::Def {
        TUL::f32 speed = -1.0f;
        TUL::f32 targetReachedDistance = -1.0f;
    };

    ConfigureFlyToPositionBehaviour() : TUL::Behaviour(&s_componentType) {}

    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;
    void enter(void* previousState) override;
    void leave(void* nextState) override;

    TUL::f32 speed = -1.0f;
    TUL::f32 targetReachedDistance = -1.0f;

private:
    FlyToPosition* flyToPosition();

    TUL::PoolHandle m_flyToPosition;
    bool m_reportedMissing = false;
};

class ConfigureMammalMovementBehaviour : public TUL::Behaviour {
    TUL_COMPONENT(ConfigureMammalMovementBehaviour, TUL::Behaviour)
public:
    struct Def : TUL::Behaviour::Def {
        TUL::f32 walkSpeed = -1.0f;
    };

    ConfigureMammalMovementBehaviour() : TUL::Behaviour(&s_componentType) {}

    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;
    void enter(void* previousState) override;
    void leave(void* nextState) override;

    TUL::f32 walkSpeed = -1.0f;

private:
    MammalMovement* mammalMovement();

    TUL::PoolHandle m_mammalMovement;
    bool m_reportedMissing = false;
};

} // namespace TulvarGames
