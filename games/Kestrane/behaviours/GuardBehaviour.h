#pragma once
// A magpie guarding the team member its team protects (the one its
// MagpieObserver names as closest to the shard). The guard heads for the
// point of a circle of `radius` around that member nearest to itself, but
// at least minAnglePlayer degrees (seen from the guarded member) away from
// the player, or else at least minAngleTeamMembers away from the first
// other team member that is too near. While the player holds a shard it
// takes the circle point facing the player instead, turned by an offset of
// up to 20 degrees either way drawn on entering the state.
//
//   <GuardBehaviour state="guard" radius="25" minAnglePlayer="70"/>
//
// The target is recomputed every fixed step while the state lasts. The
// observer (exact type, bound at stage 3) is held by handle and read anew
// each step; without it the step does nothing and it is logged once.
#include "components/ai/NavigateBehaviours.h"
#include "memory/PoolHandle.h"

namespace TulvarGames {

class MagpieObserver;

class GuardBehaviour : public TUL::NavigateBehaviour {
    TUL_COMPONENT(GuardBehaviour, TUL::NavigateBehaviour)
public:
    struct Def : TUL::NavigateBehaviour::Def {
        TUL::f32 radius = 30.0f;
        TUL::f32 minAngleTeamMembers = 20.0f;
        TUL::f32 minAnglePlayer = 60.0f;
    };

    GuardBehaviour() : TUL::NavigateBehaviour(&s_componentType) {}

    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;
    // Draws shardAngleOffset, then the base's enter.
    void enter(void* previousState) override;
    // Phase 4: the guard point, handed to navigateTo.
    void update(TUL::u32 phase);

    TUL::f32 radius = 30.0f;
    TUL::f32 minAngleTeamMembers = 20.0f;
    TUL::f32 minAnglePlayer = 60.0f;
    // Degrees, drawn in [-20, 20] at each enter.
    TUL::f32 shardAngleOffset = 0.0f;

private:
    MagpieObserver* magpieObserver();

    TUL::PoolHandle m_magpieObserver;
    bool m_reportedNoObserver = false;
};

} // namespace TulvarGames
