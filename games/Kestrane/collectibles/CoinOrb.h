#pragma once
// Coins, the currency of lives. A CoinOrb is a dispensed item that adds
// its amount to the game-wide coin count when the player collects it;
// every 80 coins turn into one life. A CoinOrbDispenser bursts orbs out in
// a ring when its event arrives: with a life left exactly one life's worth
// (80), handed to the RevivalDirector on its node for the revival; with no
// life left one orb per coin the player had, and the count goes to 0.
//
//   <CoinOrbDispenser templateName="CoinOrb" event="dispenseCoinOrbs" spawnSpeed="10"/>
//
// Main thread only; a burst is complete within its event handler.
#include <string>
#include "Kestrane/gameplay/Dispensible.h"
#include "components/logic/Spawner.h"
#include "core/Symbol.h"

namespace TulvarGames {

class CoinOrb : public Dispensible {
    TUL_COMPONENT(CoinOrb, Dispensible)
public:
    struct Def : Dispensible::Def {
        TUL::u32 amount = 1;
        bool reviving = false;
    };

    // The coins of one life.
    static constexpr TUL::u32 coinsPerLife = 80;
    // Without a life left every coin bursts out as an orb, each a node of
    // its own spawned at once. A player holds fewer coins than a life's
    // worth, and the pools of a level hold the life ring's orbs; a count
    // restored from an edited progress file (billions) would fill every
    // pool the orb's template uses and hold the frame. A larger count
    // bursts as a ring's worth; the rest is lost with the life, as every
    // coin is.
    static constexpr TUL::u32 maxBurstOrbs = coinsPerLife;

    CoinOrb() : Dispensible(&s_componentType) {}

    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    void release() override;
    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;

    // In the player's tree the orb starts at rest where the player is, and
    // meets the level only when no life is left: the dispenser gives it its
    // velocity right after.
    void onSpawned(TUL::Node* spawner) override;
    // Counts the coins (one life at most per collection), tells the game
    // and the collector, then removes the orb. A null collector (gone by the
    // end of the frame) still counts.
    void collect(TUL::Node* collector) override;
    void update(TUL::u32 phase) override;

    TUL::u32 amount = 1;
    // Saved with the level; nothing reads it.
    bool reviving = false;

    // The coin's place in the game's list of taken coins: its level and
    // path for a coin the level placed, its level, spawner and number for
    // one a level's spawner made (the spawner makes it again at the next
    // load); empty for the player's own coins, which count every time.
    std::string takenKey() const;
    // A new load of a level numbers its spawners' coins from 0 again.
    static void restartSpawnNumbers();

private:
    bool m_spawned = false;
    std::string m_spawnKey;
};

class CoinOrbDispenser : public TUL::SpawnerBase {
    TUL_COMPONENT(CoinOrbDispenser, TUL::SpawnerBase)
public:
    struct Def : TUL::SpawnerBase::Def {
        TUL::Symbol event;
        TUL::f32 spawnSpeed = 10.0f;
    };

    // 80 orbs 4.5 degrees apart make the ring of a life.
    static constexpr TUL::f32 lifeRingStepDegrees = 4.5f;

    CoinOrbDispenser() : SpawnerBase(&s_componentType) {}

    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    void release() override;
    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;

    TUL::Symbol event() const { return m_event; }
    // Moves the subscription to the named node event (relative to the
    // node); before stage 3 the name is only stored.
    void setEvent(TUL::Symbol name);
    // The burst; the payload is not used.
    void dispenseCoins();

    TUL::f32 spawnSpeed = 10.0f;

private:
    TUL::Symbol m_event;
    // A burst for the revival on a node without a RevivalDirector: said once.
    bool m_reportedNoDirector = false;
};

} // namespace TulvarGames
