#pragma once
// Damage from what happens to a creature. Both fill a damage record and
// send it as the node event "damage"; the receivers (health, stun, the
// player's damage handling) decide what it does.
//
// DamageOnEvent sends a fixed damage to the top node of its node whenever
// its event fires (or "trigger" is invoked), while it is active.
//
// KilledByWater sends its creature a suffocation as large as its whole
// health left when the creature's body enters water ("waterEntered").
#include "Kestrane/GameState.h"
#include "components/logic/OnEvent.h"

namespace TulvarGames {

class DamageOnEvent : public TUL::OnEvent {
    TUL_COMPONENT(DamageOnEvent, TUL::OnEvent)
public:
    struct Def : TUL::OnEvent::Def {
        TUL::f32 amount = 1.0f;
        TUL::f32 invincibleDuration = 0.5f;
        TUL::f32 angularImpulse = 1.0f;
        Damage::Type damageType = Damage::Ballistic;
    };

    DamageOnEvent() : TUL::OnEvent(&s_componentType) {}

    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;
    void onEvent(void* sender) override;

    TUL::f32 amount = 1.0f;
    TUL::f32 invincibleDuration = 0.5f;
    TUL::f32 angularImpulse = 1.0f;
    Damage::Type damageType = Damage::Ballistic;
};

class KilledByWater : public TUL::Component {
    TUL_COMPONENT(KilledByWater, TUL::Component)
public:
    struct Def : TUL::Component::Def {};

    KilledByWater() : TUL::Component(&s_componentType) {}

    // Stage 2 joins the node's "waterEntered".
    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;

    void onWaterEntered(void* water);

private:
    bool m_reportedNoHealth = false;
};

} // namespace TulvarGames
