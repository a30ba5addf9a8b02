#pragma once
// What the game keeps beyond one level: the player's progress (saved as
// "progress.xml" in the active package's sync folder, after the prefix
// "user."), the five player slots with their colours and the table of
// players, the record that carries the player through a level-loading
// point, and shared queries about the current player, health and grabbing.
//
// It plugs into the engine through one init callback (initGameState), one
// shutdown callback (releaseGameState) and three listeners of the save-game
// manager: a load of the user's game loads the progress, every save saves
// it, and erasing the user's saves resets it.
//
// Main thread only.
#include <string>
#include <vector>
#include "core/MathTypes.h"
#include "core/Symbol.h"
#include "core/Types.h"

namespace TUL {
class Component;
class Node;
} // namespace TUL

namespace TulvarGames {

class Health;
class PlayableCharacter;

constexpr TUL::u32 playerSlotCount = 5;

struct Progress {
    // Where the player continues; (0, 0) counts as none.
    TUL::V2f playerPosition{0.0f, 0.0f};
    TUL::f32 health = 100.0f;
    TUL::i32 lives = 0;
    // Never negative. 64 bits: the file keeps what it was given, whatever a
    // level's coin amounts added up to.
    TUL::i64 coins = 0;
    // The player's "hasForceField" store value.
    bool incals = false;
    // The credits level has been reached.
    bool hasFinishedGame = false;
    // The level state that was current when saving.
    TUL::FixedSymbol lastLevelName;
    TUL::FixedSymbol lastLevelKind;
    // What a level load must not undo within one game, each as "level:node
    // path" (see placeKey), in the order it happened: the checkpoints lit
    // and the coins taken.
    std::vector<std::string> litCheckpoints;
    std::vector<std::string> takenCoins;
    // The flaps the flap prompt has counted in this game (not saved): the
    // prompt made again at each level start and respawn stays away once
    // the player has flapped as often as it asks.
    TUL::u32 promptFlaps = 0;
};
extern Progress progress;

struct PlayerSlot {
    TUL::u32 id = 0;
    TUL::V4f colour{0.0f, 0.0f, 0.0f, 0.0f};
    // The level state copies the player's health here.
    TUL::f32 health = 100.0f;
    // -1: no player uses the slot.
    TUL::i32 playerIndex = -1;
};
extern PlayerSlot playerSlots[playerSlotCount];

// The player's state carried into the next level.
struct LevelTransfer {
    // Path of the node where the player arrives.
    TUL::FixedSymbol spawnNode;
    // The player's health, cut to a whole number.
    TUL::u8 health = 100;
    TUL::V2f velocity{0.0f, 0.0f};
    // The carried object's position relative to the player.
    TUL::V2f carryOffset{0.0f, 0.0f};
    // The player's Grabber's two grab values for the carried object: the
    // grab point (the held node's local space), x and y bit for bit.
    TUL::i32 grabValues[2] = {0, 0};
    // Path below the carried node of the part that is held; empty: the node.
    TUL::FixedSymbol carriedSubNode;
    // The player's "MouseDirection" "direction".
    TUL::V2f mouseDirection{0.0f, 0.0f};
};

// The payload of the node event "damage": eleven 32-bit words.
struct Damage {
    enum Type : TUL::i32 { None, Ballistic, Electric, Fire, Kinetic, Scratch, Suffocation, Stun };
    Damage() = default;
    TUL::f32 amount = 0.0f;
    Type type = None;
    TUL::V2f point{0.0f, 0.0f};
    TUL::V2f direction{0.0f, 0.0f};
    TUL::f32 angularImpulse = 0.0f;
    // The stun handling multiplies the victim's linear and angular damping
    // by these.
    TUL::f32 linearDampingFactor = 1.0f;
    TUL::f32 angularDampingFactor = 1.0f;
    TUL::f32 recoverDuration = 0.0f;
    TUL::f32 invincibleDuration = 0.0f;
};

// Registration: the init and shutdown callbacks.
void initGameState();
void releaseGameState();

// The progress file.
void saveProgress();
void loadProgress();
void resetProgress();
// The key of a node of the current level in the progress lists: the
// level's name and the node's path; empty without a current level or node.
std::string placeKey(const TUL::Node* node);
// Appends the key unless the list holds it; true when it was appended.
bool noteOnce(std::vector<std::string>& list, const std::string& key);
bool listed(const std::vector<std::string>& list, const std::string& key);
// Stores the level in the progress values and in the save-game manager.
void setLastLevel(TUL::FixedSymbol name, TUL::FixedSymbol kind);
bool hasLivesLeft();
// The lives condition of the dispensed items' lives filter: no count of
// lives is ever full, so it answers false for every node.
bool hasFullLives(TUL::Node* node);

// Players and slots. A character is filed under its characterID; an ID
// above the last slot is refused (logged). Slot numbers of 5 or more answer
// -1 or null.
void registerPlayer(PlayableCharacter* character);
void clearRegisteredPlayers();
// The player's slot becomes `slot` and the slot's player index the player;
// a slot of 5 or more leaves the player without one.
void assignPlayer(TUL::u32 playerIndex, TUL::u32 slot);
void setPlayerDevice(TUL::u32 playerIndex, TUL::i32 device);
TUL::i32 slotPlayerIndex(TUL::u32 slot);
// -1 when `none` is set, else player 0's slot (or device).
TUL::i32 playerSlot(bool none);
TUL::i32 playerDevice(bool none);
// The character filed in the slot while it lives; null otherwise.
PlayableCharacter* playerInSlot(TUL::u32 slot);
// The node of player 0's character; null without one.
TUL::Node* currentPlayerNode();
// Empties `out`, then the character of each active player's slot in
// player order (null for an empty slot).
void collectPlayersInOrder(std::vector<PlayableCharacter*>& out);
void setActivePlayerCount(TUL::u32 count);
TUL::u32 activePlayerCount();
void resetPlayerSlots();
void resetPlayers();

// The level transfer record.
void storeLevelTransfer(const LevelTransfer& transfer);
LevelTransfer loadLevelTransfer();
void resetLevelTransfer();

// Shared queries.
bool isNodeAlive(TUL::Node* node);
bool isHealthAlive(Health* health);
bool isHealthFull(Health* health);
bool isNodeInvincible(TUL::Node* node);
bool isNodeGrabbedBy(TUL::Component* component, TUL::Node* grabber);
TUL::Node* grabbedNodeOf(TUL::Node* node);
// The shard node that the node's own Grabber holds; null without a Grabber
// or while it holds no shard.
TUL::Node* heldShardNode(TUL::Node* node);
bool isCurrentPlayerGrabbing();
// The direction in which a released sliver flies: (-1, 0) while the player
// grabs; else toward the nearest active shard, or without one toward the
// nearest sliver container that takes more (or pulses while full); else a
// random unit vector.
TUL::V2f sliverDirection();

} // namespace TulvarGames

static_assert(sizeof(TulvarGames::Damage) == 11 * 4, "the damage record is eleven 32-bit words");
