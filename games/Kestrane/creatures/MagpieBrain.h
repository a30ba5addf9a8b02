#pragma once
// A magpie's mind: the game brain with six states of its own, switched on
// what the magpie's observer sees and what its Grabber holds.
//   - "retrieve": it sees a shard and no other magpie is closer;
//   - "guard": another magpie is closer to the shard or holds it;
//   - "flee" / "tease": it holds the shard, the player in sight / not;
//   - "throw": a pass is prepared; "pause": it just lost or passed the
//     shard, until the event "retrieve" or the player is out of view.
// It grows alert on suspicion only while "shouldRetrieve" holds (it holds
// no shard, or sees the player).
//
// After the machine has run, each frame, a magpie carrying a shard whose
// player comes nearer than passRadius passes it: to the magpie it sees in
// line of sight that lies most nearly opposite the player (score 180 -
// angle + distance, at least 10 degrees off the player's direction),
// aiming where the receiver will be, through the node's ThrowBehaviour;
// the receiver then claims the shard (MagpieObserver::claimShard).
//
//   <MagpieBrain passRadius="12"/>
//   <MagpieObserver/> <Grabber/> <ThrowBehaviour state="throw"/>
//
// The siblings are bound by handle at the transitions' building; one that
// is gone reads as missing.
#include "Kestrane/creatures/GameBrain.h"
#include "core/MathTypes.h"
#include "memory/PoolHandle.h"

namespace TulvarGames {

class Grabber;
class MagpieObserver;
class ThrowBehaviour;

class MagpieBrain : public GameBrain {
    TUL_COMPONENT(MagpieBrain, GameBrain)
public:
    struct Def : GameBrain::Def {
        TUL::f32 passRadius = 10.0f;
    };

    MagpieBrain() : GameBrain(&s_componentType) {}

    // Stage 1 makes the six states and tags the node magpie, creature, bird.
    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    void release() override;
    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;

    void addDefaultTransitions() override;
    // Phase 512: the machine, then the pass.
    void update(TUL::u32 phase) override;

    // It holds no shard, or it sees the player.
    bool shouldRetrieve() const;

    Grabber* grabber() const;
    MagpieObserver* observer() const;
    ThrowBehaviour* throwBehaviour() const;

    TUL::f32 passRadius = 10.0f;
    TUL::State* retrieve = nullptr;
    TUL::State* flee = nullptr;
    TUL::State* tease = nullptr;
    TUL::State* pause = nullptr;
    TUL::State* throwState = nullptr;
    TUL::State* guard = nullptr;

private:
    void pass();

    TUL::PoolHandle m_grabber;
    TUL::PoolHandle m_observer;
    TUL::PoolHandle m_throwBehaviour;
};

} // namespace TulvarGames
