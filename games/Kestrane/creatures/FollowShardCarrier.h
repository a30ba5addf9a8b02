#pragma once
// Gives a creature on the simple three-state CreatureBrain a fourth state,
// "follow" (with "enterFollow" and "exitFollow" on the node), which it
// takes from "routine", "alarm" or "accomplished" while the player's bird
// holds a shard, and leaves for "routine" once the player holds none. With
// a CameraTriggered on the node the creature only starts following while
// it is on screen; once following, it keeps on off screen. A behaviour
// bound to "follow" (a FollowShardCarrierBehaviour) does the moving.
//
//   <CreatureBrain/>
//   <FollowShardCarrier/>
//   <FollowShardCarrierBehaviour state="follow"/>
//
// The transitions are made at every "playersLoaded", bound to the player
// of that moment, whose Grabber is held by handle: a player who has gone
// reads as holding no shard. Without a player with a Grabber then, or
// without an exact CreatureBrain on the node, nothing is added (logged).
#include "componentsystem/Component.h"
#include "memory/PoolHandle.h"

namespace TulvarGames {

class CreatureBrain;

class FollowShardCarrier : public TUL::Component {
    TUL_COMPONENT(FollowShardCarrier, TUL::Component)
public:
    struct Def : TUL::Component::Def {};

    FollowShardCarrier() : TUL::Component(&s_componentType) {}

    // Stage 2 adds "follow" to the brain and listens to "playersLoaded".
    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    void release() override;
    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;

    // Handler of "playersLoaded": the way into "follow" from the three
    // ordinary states and the way back to "routine".
    void addFollowTransitions(void* level);

    // The bound brain while it lives.
    CreatureBrain* brain() const;

private:
    TUL::PoolHandle m_brain;
    bool m_reportedNoBrain = false;
    bool m_reportedNoPlayer = false;
};

} // namespace TulvarGames
