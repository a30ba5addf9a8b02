#pragma once
// The brain of the game's larger creatures: the engine brain's states and
// default transitions, and two states of its own.
// - "lost": with wireLost, a creature whose navigation keeps reporting its
//   target unreachable (more than stuckThreshold reports in a row) goes
//   lost until its Navigate has reached its target (or is done, with
//   exitLostOnDone), and then back to its routine.
// - "follow": with wireFollow, once the players are loaded, the creature
//   follows the player while the player's bird holds a shard (and, with a
//   FollowShardCarrierBehaviour on the node, while that behaviour has not
//   lately found the player out of reach), and does not grow alert
//   meanwhile.
//
//   <GameBrain wireLost="true" stuckThreshold="4" wireFollow="true"/>
//   <FollowShardCarrierBehaviour state="follow"/>
//
// Animal brains derive from it: they override addDefaultTransitions and
// call this one first, and forward onInitStage, readDef and writeDef. It
// is updated once per frame.
//
// The follow transitions hold the player's Grabber by handle: a player
// who has gone reads as holding no shard, so a follower goes back to its
// routine. Without a player (or without a Grabber on it) when the players
// are loaded no follow transition is made, and this is logged.
#include "components/ai/Brain.h"

namespace TulvarGames {

class GameBrain : public TUL::Brain {
    TUL_COMPONENT(GameBrain, TUL::Brain)
public:
    struct Def : TUL::Brain::Def {
        bool wireFollow = false;
        bool wireLost = false;
        bool exitLostOnDone = false;
        TUL::u32 stuckThreshold = 10;
    };

    GameBrain() : GameBrain(&s_componentType) {}

    // Stage 0 also makes "lost" and "follow"; stage 3 connects the stuck
    // detector (wireLost) and the players' arrival (wireFollow).
    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    // The engine brain's release; the state pointers go with the machine.
    void release() override;
    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;

    // The engine brain's transitions, then with wireLost the way into and
    // out of "lost".
    void addDefaultTransitions() override;

    // More than stuckThreshold unreachable reports in a row.
    bool stuck() const { return stuckCount > stuckThreshold; }

    // The stuck detector: reports of the node's Navigate, and "enterLost".
    void onRouted(void* navigate);
    void onStopMoving(void* navigate);
    void onEnterLost(void* previousState);
    // Global "playersLoaded": the follow transitions, bound to the player
    // of this moment. Each call adds them again.
    void onPlayersLoaded(void* level);

    bool wireFollow = false;
    bool wireLost = false;
    bool exitLostOnDone = false;
    TUL::u32 stuckThreshold = 10;
    TUL::u32 stuckCount = 0;

    TUL::State* lost = nullptr;
    TUL::State* follow = nullptr;

protected:
    explicit GameBrain(const TUL::ComponentType* type) : TUL::Brain(type) {}

private:
    // Reads the Navigate's "targetReachable"; false when it can't be read.
    bool readReachable(bool& reachable) const;
    bool m_reportedNoPlayer = false;
};

} // namespace TulvarGames
