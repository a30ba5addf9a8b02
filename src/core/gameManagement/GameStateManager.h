#pragma once
// The game's top-level state machine: the start-up state "splashScreen" and
// one level state per level of the active package, named "<kind>.<level>".
// It owns the level collection, registers the states, and performs every
// level change inside the call that requests it: the old level state's exit
// unloads its scene, the new one's entry loads the next, then the scene is
// started and set running.
//
//   GameStateManager& states = GameStateManager::instance();
//   states.setGame(&game);       // the game object makes the level states
//   states.resetStates();        // after the packages are loaded
//   states.stateMachine().changeState(states.defaultState());  // starts the game
//   states.requestLevel(Symbol("Level"), Symbol("demo"));
#include <functional>
#include <map>
#include <vector>
#include "core/Symbol.h"
#include "core/Types.h"
#include "core/gameManagement/LevelCollection.h"
#include "core/stateMachine/StateMachine.h"

namespace TUL {

class LevelState;
class TulvarGame;

class GameStateManager {
public:
    static GameStateManager& instance();

    // Starts the fields of a new run and loads the collection's hints and kinds.
    void init();
    // Leaves the current state, loads the active package's levels into the
    // collection, deletes every state, registers a start-up state
    // "splashScreen" as the default state and one level state per level.
    void resetStates();
    // Requests the start level: the last edited one of the active package
    // (no save-game user) or the package's start level.
    void startGame();
    // A new game for the player: every key released, the player as the
    // save-game user, the active package's progress erased, then startGame.
    void startNewGame();
    // Requests the level of the last checkpoint (a state name); startGame
    // when there is none, or when it names no level of the package.
    void continueGame();
    // Saves the progress and ends the run (the game's quit menu).
    void saveAndQuit();
    // The current level's quit hook, the progress saved (with a save-game
    // user), then the package list is written.
    void onQuit();
    // Disconnects from the pad signal, empties the level lists and leaves the
    // current state (its level unloads).
    void shutdown();

    // Button 3 of a pad pauses the game in a level whose kind is neither
    // empty nor "Menu", while pad pausing is enabled and the game runs.
    void onPadButtonClicked(u32 controller, u32 button);
    // A pad that leaves pauses the game under the same conditions.
    void onGamepadUnplugged(void* payload);
    // The developer keys (alt, control and shift with a key code). Control
    // and shift with N (new game), X (to the editor's mode), S (save), L
    // (continue as the player), F (toggle full screen and reload).
    void onKeyPressed(u32 key, bool alt, bool control, bool shift);

    // The editor's save: remembers the level as the "editor" section's
    // "customStartKind" and "customStartLevel" (without a save-game user),
    // then the scene manager saves it. True when the level was written
    // (its unsaved edits are then cleared); a failure has said why.
    bool saveCurrentLevel();

    // Logs "Registering level %s" and adds the game object's state for the
    // level, unless "<kind>.<level>" is registered already or the game
    // makes no state for the kind.
    void registerLevel(FixedSymbol levelName, FixedSymbol kind, FixedSymbol environmentKey);
    void addLevelState(FixedSymbol levelName, LevelState* state);

    // The deferred switch (the game's flow does not use it): the settings
    // "fadeoutDuration" (0 when absent) and "switchOnEvent" (false when
    // absent) of the section "levelSwitch", and the switch itself, which
    // performs the requested change at the next task update; with
    // "switchOnEvent" it first leaves the global event "switchLevel".
    f32 levelSwitchFadeoutDuration() const;
    bool isSwitchOnEvent() const;
    void onSwitchLevel();

    // Performs the change to the state of that name at once. Dropped while
    // another change is pending, for the empty name, and for a name that is
    // no registered level (then nothing is held, so later requests work).
    void requestLevelChange(Symbol stateName);
    void changeToLevelIndex(u32 index);
    void restartLevel() { changeToLevelIndex(currentLevelIndex); }
    // The level when registered; else the package's start level (once; an
    // unregistered start level drops the request).
    void requestLevel(Symbol kind, Symbol levelName);
    void requestRandomLevel(Symbol kind, bool allowSame);
    void requestRandomLevelOfCurrentKind(bool allowSame);
    void requestNextLevel(Symbol kind, Symbol levelName);
    void requestNextLevelOfCurrentKind();

    // Level sets: playlists over the collection's sets.
    void selectLevelSet(FixedSymbol setName);
    // The entry's level; past the set's end the game starts over.
    void playSetEntry(i32 index);
    void playNextSetEntry() { playSetEntry(levelSetEntry + 1); }
    void playFirstSetEntry() { playSetEntry(0); }
    u32 setEntryCount();
    // "RANDOM" becomes up to five different levels drawn from "Multiplayer"
    // (all of them when it holds fewer).
    void buildRandomPlaylist();
    void defineSet(const char* setName, const char* label);
    void addLevelToSet(const char* levelName, const char* kind, const char* environmentKey, const char* setName);
    void copySetToRandom(FixedSymbol setName) { collection.copySetToRandom(setName); }
    void removeFromRandom(FixedSymbol levelName, FixedSymbol kind) { collection.removeFromRandom(levelName, kind); }
    std::vector<FixedSymbol> getSetNames() const { return collection.getSetNames(); }

    // Per-level score boards of the statistics, named "<name>.<number>" and
    // played by "user"; a null name stands for the current state's. The
    // board name is built whole, however long the name: a cut would put two
    // levels on one board, and boards are saved. A null name without a
    // current state is refused with a log line: -1, no board made or changed.
    // The best score of the board; -1 for an empty board.
    i32 bestLevelScore(const char* name, i32 number);
    // The 1-based place of the user's best entry; -1 when there is none.
    i32 levelRank(const char* name, i32 number);
    // Adds the user's score; its 0-based place on the board.
    i32 addLevelScore(i32 score, const char* name, i32 number);

    // Queries.
    FixedSymbol getLevelName(u32 index) const { return levels[index]; }
    Symbol getPreviousLevelKind() const;
    // A hint of the kind, chosen once per level change.
    Symbol getHint(Symbol kind);
    std::vector<FixedSymbol> getEnvironments(FixedSymbol key) const { return collection.getEnvironments(key); }
    // The key the game object gets for a level (createLevelState): its
    // environment key, as a number; and the environments of such a key.
    static u64 levelKey(FixedSymbol environmentKey);
    std::vector<FixedSymbol> getEnvironmentsOfKey(u64 levelKey) const;
    FixedSymbol getKindDisplayName(FixedSymbol kind) const { return collection.getKindDisplayName(kind); }
    FixedSymbol getKindDescription(FixedSymbol kind) const { return collection.getKindDescription(kind); }
    FixedSymbol getKindAlternativeDescription(FixedSymbol kind) const {
        return collection.getKindAlternativeDescription(kind);
    }

    // The state name of a level: kind and level name joined by a dot.
    static FixedSymbol stateName(Symbol kind, Symbol levelName);
    LevelState* getLevelState(Symbol stateName) const;
    LevelState* currentLevelState() const;
    Symbol getCurrentLevelKind() const;

    void setGame(TulvarGame* game) { gameObject = game; }
    TulvarGame* game() const { return gameObject; }
    StateMachine& stateMachine() { return machine; }
    LevelCollection& levelCollection() { return collection; }
    // The state entered at the end of engine start-up.
    FixedSymbol defaultState() const { return startState; }

    std::vector<FixedSymbol> levels;
    // Fixed symbols throughout: these outlive every scene unload.
    std::map<FixedSymbol, std::vector<FixedSymbol>> levelsByKind;
    u32 currentLevelIndex = 0;
    FixedSymbol requestedLevel;
    bool firstChange = true;
    bool padPauseEnabled = true;
    bool needNewHint = true;
    i32 pausingPad = -1;
    i32 levelSetIndex = 0;
    i32 levelSetEntry = 0;
    FixedSymbol levelSetName;
    Symbol currentHint;

    // What a level change calls once the level has started, in this order:
    // the statistics, the input manager (the editor's cursor), the render
    // manager (the triangle soups) and the save games. Tests put recorders
    // around them.
    struct LevelChangeHooks {
        std::function<void()> statistics, input, render, savegames;
    };
    static LevelChangeHooks defaultLevelChangeHooks();
    LevelChangeHooks levelChangeHooks = defaultLevelChangeHooks();

    u32 resetCount() const { return resets; }
    u32 startGameCount() const { return startGameRequests; }
    // Back to a new manager's state (tests).
    void reset();

private:
    GameStateManager() = default;
    void performLevelChange();

    // The board of a level and number; empty (logged) when refused.
    FixedSymbol levelBoard(const char* name, i32 number) const;

    TulvarGame* gameObject = nullptr;
    StateMachine machine;
    LevelCollection collection;
    FixedSymbol startState;
    u32 resets = 0;
    u32 startGameRequests = 0;
};

} // namespace TUL
