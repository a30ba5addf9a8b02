#pragma once
// Sends a creature after the player (the shard carrier) through the
// node's Navigate while its brain state lasts: the player's position at
// enter, and again whenever the player has moved more than 10 units from
// where the Navigate is heading. When the Navigate reports the player out
// of reach ("routed" or "stopMoving" with an unreachable target) it raises
// "targetUnreachable" for 5 s after the last such report and does not
// re-aim meanwhile; the game brain's follow transitions read the flag.
//
//   <GameBrain wireFollow="true"/>
//   <FollowShardCarrierBehaviour state="follow"/>
//
// The player is taken at enter and held by handle: one that has gone is
// no longer followed. The flag outlives leaving the state; only its timer
// clears it.
#include "components/ai/NavigateBehaviours.h"
#include "memory/PoolHandle.h"

namespace TulvarGames {

class FollowShardCarrierBehaviour : public TUL::NavigateBehaviour {
    TUL_COMPONENT(FollowShardCarrierBehaviour, TUL::NavigateBehaviour)
public:
    struct Def : TUL::NavigateBehaviour::Def {};

    // How far the player may move from the Navigate's target before the
    // creature re-aims.
    static constexpr TUL::f32 reaimDistance = 10.0f;
    // How long an unreachable report keeps the flag up.
    static constexpr TUL::f32 unreachableTime = 5.0f;

    FollowShardCarrierBehaviour() : TUL::NavigateBehaviour(&s_componentType) {}

    // Stage 0 clears the carrier and the flag and makes the clear task
    // (once: it is kept across later set-ups).
    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    // Destroys the clear task.
    void release() override;
    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;
    void enter(void* previousState) override;
    void leave(void* nextState) override;

    // Phase 2048: re-aims at a carrier that has moved far enough.
    void update(TUL::u32 phase);

    // Handler of "routed" and "stopMoving".
    void onRouteReport(void* navigate);

    bool targetUnreachable() const { return m_targetUnreachable; }
    // The carrier while it lives; null otherwise.
    TUL::Node* carrier() const;
    TUL::PoolHandle clearTask() const { return m_clearTask; }

private:
    void clearUnreachable() { m_targetUnreachable = false; }

    bool m_targetUnreachable = false;
    TUL::PoolHandle m_carrier;
    TUL::PoolHandle m_clearTask;
};

} // namespace TulvarGames
