#pragma once
// The level state of every level of kind "Singleplayer": the game proper.
// On top of the players' level state it makes sure the player bird is part
// of the level, places the player (respawn: at a level-loading point it
// came through, at its saved position, or at "player1startPosition"),
// brings along what the player carried, keeps the HUD's hearts, slivers
// and coins up to date, answers a death by the lives, hard-mode and
// checkpoint rules, and unlocks two achievements.
//
// The HUD lives below "modeHUD"; a level without it (a user's or a
// workshop level) plays on without that part of the HUD, logged once per
// entry. Every handler needs player 0's character with its body in slot 0
// and does nothing without one (as after a hard-mode game over in the
// editor, where no new game starts).
#include <set>
#include <string>
#include <vector>
#include "Kestrane/levels/CirrelanLevel.h"
#include "memory/PoolHandle.h"

namespace TUL {
class Box2dBody;
class Node;
} // namespace TUL

namespace TulvarGames {

class SinglePlayerLevel : public CirrelanLevel {
public:
    static constexpr const char* checkpointLevel = "Singleplayer.sp_forst_destructor";
    static constexpr const char* tutorialLevel = "Singleplayer.sp_forst_tutorial";
    static constexpr TUL::f32 heartSpacing = 37.0f;
    static constexpr TUL::u32 heartCount = 10;

    explicit SinglePlayerLevel(const std::vector<TUL::FixedSymbol>& environments);
    ~SinglePlayerLevel() override;

    void onEnter() override;
    void onExit() override;
    void update() override;
    // In "sp_forst_destructor": a player who leaves after a few of its
    // kills deserts.
    void onQuit() override;

    virtual void onMergeFinished(void* payload);
    virtual void onAreaFinished(void* payload);
    // The HUD's slivers and coins.
    virtual void updateCounters();
    virtual void updateShardCount();
    // The HUD's hearts.
    virtual void updateLives();
    // The player's node events.
    virtual void onRespawn(void* payload);
    virtual void onDamaged(void* payload);
    virtual void onHealed(void* payload);
    // Global events.
    virtual void onDeath(void* payload);
    virtual void onPlayerRevived(void* payload);
    virtual void onOneLifeUp(void* payload);
    virtual void onPedestalActive(void* payload);
    virtual void onPedestalInactive(void* payload);

    // Places player 0 and what it carried into the level.
    void respawn();
    // In a user's game, what the game did in this level before its load
    // holds again: the checkpoints it lit burn, the coins it took are gone.
    void restoreTheGamesMarks();

    // "HUD" below "modeHUD" and the label of "HUDDebugLabel", found on
    // entry; the shards of the level at entry. They die with the level.
    TUL::PoolHandle hud;
    TUL::PoolHandle debugLabel;
    std::vector<TUL::PoolHandle> shards;

private:
    TUL::Node* hudPart(const char* first, const char* second);
    void reportMissing(const std::string& what);
    void connectGlobal(const char* name, TUL::EventHandler handler);
    void connectNode(TUL::Node* node, const char* name, TUL::EventHandler handler);
    void disconnectAll();
    // Player 0's node when it has a body; else null.
    static TUL::Node* playerWithBody(TUL::Box2dBody** body);

    // Keys of the events connected on entry, as texts: a level's symbols
    // go with its unload.
    std::vector<std::string> connected;
    // What this entry has reported missing.
    std::set<std::string> reported;
};

} // namespace TulvarGames
