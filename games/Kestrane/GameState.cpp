/*
 * Keeps the game's state that outlives a single level: the player's progress, the player slots
 * with their characters, and the record carried between levels. A start-up callback fills the
 * slots and connects three handlers to the save game manager's events, so loading, saving and
 * resetting a game also read, write and clear progress.xml. Players and slots refer to each other
 * by index, and characters are reached through pool handles that are checked at each lookup. The
 * shared queries build on those lookups and accept a missing player or component.
 */
#include "Kestrane/GameState.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <system_error>
#include <tinyxml.h>

#include "Kestrane/bird/Grabber.h"
#include "Kestrane/collectibles/Shard.h"
#include "Kestrane/collectibles/SliverContainer.h"
#include "Kestrane/environment/Grabable.h"
#include "Kestrane/gameplay/Health.h"
#include "Kestrane/player/PlayableCharacter.h"
#include "componentsystem/ComponentManager.h"
#include "componentsystem/StartupCallbacks.h"
#include "components/logic/Store.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/SavegameManager.h"
#include "core/gameManagement/GameStateManager.h"
#include "core/gameManagement/LevelState.h"
#include "platform/Logger.h"
#include "platform/System.h"
#include "utils/Random.h"
#include "utils/StringConversions.h"
#include "utils/XmlUtils.h"

namespace TulvarGames {

using namespace TUL;

// The one copy in memory: loading and resetting overwrite it, and saving refreshes it from the
// player's node before writing.
Progress progress;
PlayerSlot playerSlots[playerSlotCount];

namespace {

// A player's side of the pairing: the slot the player uses and the input device. The slot's side
// is playerIndex in playerSlots, and assignPlayer writes both.
struct PlayerEntry {
    u32 slot = 0;
    i32 device = 0;
};

// One character handle per slot: the characters die with their level.
PoolHandle slotCharacters[playerSlotCount];
PlayerEntry players[playerSlotCount];
// At most playerSlotCount, which setActivePlayerCount ensures.
u32 activePlayers = 0;
// Index of the player that collectPlayersInOrder puts first.
u32 playerOrder = 0;
LevelTransfer levelTransfer;

// The slot colours, 0 to 255 per channel.
constexpr u8 slotColourTable[playerSlotCount][4] = {
    {255, 186, 0, 255}, {0, 190, 63, 255}, {15, 145, 255, 255}, {203, 0, 48, 255}, {194, 244, 252, 255}};

// The identity under which the module listens to the save games.
const char saveGameListener = 0;

void onLoad(void*, void*) { loadProgress(); }
void onSave(void*, void*) { saveProgress(); }
void onReset(void*, void*) { resetProgress(); }

// The listener's address is the key of the connection, so its value is never used. The test keeps
// a second initGameState without a release between from connecting the handler twice.
void gameStateConnectOnce(Event& event, EventHandler handler) {
    if (!event.isConnected(&saveGameListener)) event.connect(const_cast<char*>(&saveGameListener), handler);
}

// Empty when there is no user file prefix; saving and loading both test for that before they touch
// a file.
std::string progressPath() {
    const std::string prefix = SavegameManager::instance().getUserFilePrefix();
    return prefix.empty() ? std::string() : prefix + "progress.xml";
}

// "%f": six decimals, in the same form whatever the process's locale.
std::string fixedSix(f32 value) {
    // Roomy enough for any f32: the largest has 39 digits before the point, and a sign, the point
    // and six decimals make 47 characters. A NaN or infinity is written as a word, which
    // readFinite refuses on the next load.
    char buffer[400];
    const std::to_chars_result result =
        std::to_chars(buffer, buffer + sizeof buffer, static_cast<f64>(value), std::chars_format::fixed, 6);
    return result.ec == std::errc() ? std::string(buffer, result.ptr) : std::string("0.000000");
}

const char* skipBlanks(const char* text, const char* end) {
    while (text < end && (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r')) ++text;
    return text;
}

// A finite number at the text's start; `next` is where it ended.
bool readFinite(const char* text, const char* end, f32& out, const char*& next) {
    text = skipBlanks(text, end);
    // std::from_chars takes neither leading blanks nor a plus sign, so both are stepped over
    // first.
    if (text < end && *text == '+') ++text;
    f64 value = 0.0;
    const std::from_chars_result result = std::from_chars(text, end, value);
    // The range is tested on the f64, before narrowing: 1e39 is a valid f64 but too large for an
    // f32, and such a cast would be undefined. On failure out and next keep their values.
    if (result.ec != std::errc() || !std::isfinite(value) || std::fabs(value) > std::numeric_limits<f32>::max())
        return false;
    out = static_cast<f32>(value);
    next = result.ptr;
    return true;
}

bool onlyBlanksLeft(const char* text, const char* end) { return skipBlanks(text, end) == end; }

// The progress file lives in the player's folder and anyone may edit it:
// an attribute that is missing or does not hold what is asked keeps the
// value the game has.
void readPosition(const TiXmlElement* root, V2f& out) {
    const char* text = root->Attribute("playerPosition");
    if (!text) return;
    const char* end = text + std::char_traits<char>::length(text);
    V2f value;
    const char* next = text;
    // The second read goes on where the first stopped: "12.5 -3" gives x 12.5 and y -3, while
    // "12.5" alone and "1 2 3" are refused. Both parts go into a local, so a bad y can't leave a
    // new x beside the old y.
    if (!readFinite(next, end, value.x, next) || !readFinite(next, end, value.y, next) || !onlyBlanksLeft(next, end)) {
        TUL_LOG_ERROR("progress: playerPosition '%s' is no position; the player's position stays", text);
        return;
    }
    out = value;
}

void readNumber(const TiXmlElement* root, const char* name, f32& out) {
    const char* text = root->Attribute(name);
    if (!text) return;
    const char* end = text + std::char_traits<char>::length(text);
    f32 value = 0.0f;
    const char* next = text;
    // Text left after the number refuses the whole attribute: "80abc" is not taken as 80.
    if (!readFinite(next, end, value, next) || !onlyBlanksLeft(next, end)) {
        TUL_LOG_ERROR("progress: %s '%s' is no number; the value stays", name, text);
        return;
    }
    out = value;
}

// A whole number and nothing else but blanks around it.
bool parseWhole(const char* text, i64& value) {
    const char* end = text + std::char_traits<char>::length(text);
    const char* start = skipBlanks(text, end);
    if (start < end && *start == '+') ++start;
    const std::from_chars_result result = std::from_chars(start, end, value);
    // "5.0" fails because parsing stops at the point, and a number beyond 64 bits fails with an
    // error code. The value may have been written even when the answer is false, so callers use it
    // only on true.
    return result.ec == std::errc() && onlyBlanksLeft(result.ptr, end);
}

void readWhole(const TiXmlElement* root, const char* name, i32& out) {
    const char* text = root->Attribute(name);
    if (!text) return;
    i64 value = 0;
    // Parsed in 64 bits so that 3000000000 is seen as out of range rather than wrapped into a
    // negative i32.
    if (!parseWhole(text, value) || value < std::numeric_limits<i32>::min() || value > std::numeric_limits<i32>::max()) {
        TUL_LOG_ERROR("progress: %s '%s' is no whole number; the value stays", name, text);
        return;
    }
    out = static_cast<i32>(value);
}

// The coins start at none when the file names none. A count the game can't
// have made (no whole number, or below zero) starts at none too, and the
// file as it was is copied aside first, so the next save loses nothing.
i64 readCoins(const TiXmlElement* root, const std::string& path) {
    const char* text = root->Attribute("coins");
    // A missing or empty attribute is no damage, so no copy is made.
    if (!text || !*text) return 0;
    i64 value = 0;
    if (parseWhole(text, value) && value >= 0) return value;
    const std::string kept = path + ".damaged";
    // The destination comes first, then the source.
    const bool copied = System::copyFile(kept.c_str(), path.c_str());
    TUL_LOG_ERROR("progress: coins '%s' is no count of coins; the coins start at 0%s%s", text,
                  copied ? ", and the file as it was is kept as " : "", copied ? kept.c_str() : "");
    return 0;
}

bool readFlag(const TiXmlElement* root, const char* name) {
    // The caller assigns the answer either way, so a flag, unlike health or lives, does not keep
    // the game's value when its attribute is missing. Saving writes a flag only when it is set.
    return StringUtils::fromStringBool(root->Attribute(name));
}

// The file's list of places replaces the game's; an entry without its
// place is left out.
void readPlaces(const TiXmlElement* root, const char* name, std::vector<std::string>& out) {
    out.clear();
    for (const TiXmlElement* element = root->FirstChildElement(name); element;
         element = element->NextSiblingElement(name)) {
        const char* at = element->Attribute("at");
        if (!at || !*at) {
            TUL_LOG_ERROR("progress: a %s without its place is left out", name);
            continue;
        }
        // Goes through noteOnce, so a place the file lists twice is kept once, at its first
        // position.
        noteOnce(out, at);
    }
}

FixedSymbol readLevelSymbol(const TiXmlElement* root, const char* name) {
    const Symbol symbol(root->Attribute(name));
    return symbol.empty() ? FixedSymbol() : FixedSymbol(symbol);
}

// Passes null through, so the queries below can chain from a node that may be missing to its
// component without a test of their own.
template <class C> C* gameStateComponentOf(const Node* node) { return node ? node->getComponent<C>() : nullptr; }

// The player's flag store: the node's StoreBool named "hasForceField".
StoreBool* forceFieldStore(const Node* node) {
    // The ID is compared with noId at full width, before the lookup narrows it to 16 bits.
    const u32 typeId = StoreBool::s_componentType.id;
    if (!node || typeId == ComponentType::noId) return nullptr;
    return static_cast<StoreBool*>(
        node->findComponent(static_cast<u16>(typeId), false, Symbol("hasForceField"), false, false));
}

// Active components of exactly that type, in the component manager's order.
std::vector<Component*> activeComponents(u32 typeId) {
    std::vector<Component*> all, active;
    if (typeId == ComponentType::noId || !ComponentManager::getPool(typeId)) return active;
    ComponentManager::getComponents(all, typeId);
    // Components without a node are dropped here, which lets takesSliver and sliverDirection use
    // getNode() without a null test.
    for (Component* component : all)
        if (component && component->isActive() && component->getNode()) active.push_back(component);
    return active;
}

// A container the sliver may fly to: one that takes more, or a full one
// whose "pulse" child is active.
bool takesSliver(const SliverContainer& container) {
    if (!container.isFull()) return true;
    const Node* pulse = container.getNode()->findChild(Symbol("pulse"), false);
    return pulse && pulse->isActive();
}

V2f randomDirection() {
    // An angle turned into a vector of length 1: 90 degrees gives (0, 1) up to rounding.
    const f64 degrees = randomFraction() * 360.0;
    const f64 radians = degrees * 3.14159265358979323846 / 180.0;
    return V2f(static_cast<f32>(std::cos(radians)), static_cast<f32>(std::sin(radians)));
}

} // namespace

// ---- Registration -----------------------------------------------------------

void initGameState() {
    // The order matters: this wipes each slot whole, resetPlayers then fills in IDs, health and
    // the missing player index, and the colours come last. Later calls of resetPlayerSlots leave
    // the colours alone, so they are set only here.
    for (PlayerSlot& slot : playerSlots) slot = PlayerSlot{0, V4f(0.0f), 0.0f, 0};
    resetPlayers();
    resetProgress();
    // Scales the table's bytes to the range 0 to 1: 186 becomes about 0.729.
    for (u32 i = 0; i < playerSlotCount; ++i)
        playerSlots[i].colour = V4f(slotColourTable[i][0], slotColourTable[i][1], slotColourTable[i][2],
                                    slotColourTable[i][3]) /
                                255.0f;
    activePlayers = 0;
    gameStateConnectOnce(SavegameManager::loadEvent(), &onLoad);
    gameStateConnectOnce(SavegameManager::saveEvent(), &onSave);
    gameStateConnectOnce(SavegameManager::resetEvent(), &onReset);
}

void releaseGameState() {
    // Has to use the same address that gameStateConnectOnce connected with, or the handlers stay
    // connected.
    SavegameManager::loadEvent().disconnect(&saveGameListener);
    SavegameManager::saveEvent().disconnect(&saveGameListener);
    SavegameManager::resetEvent().disconnect(&saveGameListener);
}

namespace {
// Initialising this constant before main runs is what adds the two callbacks; the comma expression
// only ends in true to give it a value.
[[maybe_unused]] const bool gameStateRegistered =
    (addInitCallback(&initGameState), addShutdownCallback(&releaseGameState), true);
} // namespace

// ---- Progress ---------------------------------------------------------------

void resetProgress() { progress = Progress(); }

// The last level is held twice, here and in the save game manager. Going through this function
// keeps the two alike, and loadProgress does so too.
void setLastLevel(FixedSymbol name, FixedSymbol kind) {
    progress.lastLevelName = name;
    progress.lastLevelKind = kind;
    SavegameManager& saves = SavegameManager::instance();
    saves.lastLevelName = name;
    saves.lastLevelKind = kind;
}

bool hasLivesLeft() { return progress.lives > 0; }

bool hasFullLives(Node*) { return false; }

void saveProgress() {
    const std::string path = progressPath();
    if (path.empty()) {
        TUL_LOG_ERROR("no active package: the progress is not saved");
        return;
    }
    TiXmlDocument document(path.c_str());
    // The document owns every element linked into it and deletes them with itself, so the plain
    // new needs no delete.
    auto* root = new TiXmlElement("root");
    document.LinkEndChild(root);

    // Without a living character in player 0's slot, the values from the last save or load are
    // written again. The same goes for health or the flag alone when the player's node lacks that
    // component.
    if (Node* player = currentPlayerNode()) {
        progress.playerPosition = player->position();
        if (const Health* health = gameStateComponentOf<Health>(player)) progress.health = health->health;
        if (const StoreBool* store = forceFieldStore(player)) progress.incals = store->value;
    }
    const std::string position =
        fixedSix(progress.playerPosition.x) + " " + fixedSix(progress.playerPosition.y);
    root->SetAttribute("playerPosition", position.c_str());
    root->SetAttribute("health", fixedSix(progress.health).c_str());
    root->SetAttribute("lives", std::to_string(progress.lives).c_str());
    root->SetAttribute("coins", std::to_string(progress.coins).c_str());
    if (progress.incals) root->SetAttribute("incals", "true");
    // The start-up state is no level: no last level then.
    const LevelState* level = GameStateManager::instance().currentLevelState();
    // Taken from the running level state and not from progress.lastLevelName, so a save names the
    // level being played even if setLastLevel was not called for it.
    root->SetAttribute("lastLevelName", level ? level->levelName.c_str() : "");
    root->SetAttribute("lastLevelKind", GameStateManager::instance().getCurrentLevelKind().c_str());
    if (progress.hasFinishedGame) root->SetAttribute("hasFinishedGame", "true");
    // One element per place, in the order the places were noted; readPlaces reads the same element
    // names and the "at" attribute back.
    for (const std::string& key : progress.litCheckpoints) {
        auto* element = new TiXmlElement("litCheckpoint");
        element->SetAttribute("at", key.c_str());
        root->LinkEndChild(element);
    }
    for (const std::string& key : progress.takenCoins) {
        auto* element = new TiXmlElement("takenCoin");
        element->SetAttribute("at", key.c_str());
        root->LinkEndChild(element);
    }

    if (!XmlUtils::saveDocument(&document)) TUL_LOG_ERROR("the progress was not saved to '%s'", path.c_str());
}

// Nothing is reset first: position, health and lives that the file lacks or garbles stay as they
// are in memory, while coins, flags, last level and place lists are replaced.
void loadProgress() {
    const std::string path = progressPath();
    if (path.empty()) return;
    TiXmlDocument document;
    const XmlUtils::LoadResult result = XmlUtils::loadPlayerFile(&document, path.c_str());
    // Only a damaged file is put aside; a file that is damaged or otherwise not loaded then leaves
    // the progress untouched.
    if (result == XmlUtils::LoadResult::Damaged) SavegameManager::keepDamagedFile(path, "progress");
    if (result != XmlUtils::LoadResult::Loaded) return;
    const TiXmlElement* root = document.RootElement();
    if (!root) return;

    readPosition(root, progress.playerPosition);
    readNumber(root, "health", progress.health);
    // The path goes along because a bad count makes readCoins copy the file aside, which has to
    // happen before a save overwrites it.
    progress.coins = readCoins(root, path);
    readWhole(root, "lives", progress.lives);
    progress.incals = readFlag(root, "incals");
    progress.hasFinishedGame = readFlag(root, "hasFinishedGame");
    setLastLevel(readLevelSymbol(root, "lastLevelName"), readLevelSymbol(root, "lastLevelKind"));
    readPlaces(root, "litCheckpoint", progress.litCheckpoints);
    readPlaces(root, "takenCoin", progress.takenCoins);
}

// Names a place across levels: the node "coin3" in the level "cave" gives "cave:coin3". Renaming
// either one makes entries in existing progress files miss. Without a level or node the key is
// empty, and noteOnce refuses it.
std::string placeKey(const Node* node) {
    const LevelState* level = GameStateManager::instance().currentLevelState();
    if (!level || !node) return std::string();
    return std::string(level->levelName.c_str()) + ":" + node->fullName().c_str();
}

bool listed(const std::vector<std::string>& list, const std::string& key) {
    return std::find(list.begin(), list.end(), key) != list.end();
}

// True only when the key is new to the list, so a caller can tell the first visit from a repeat.
bool noteOnce(std::vector<std::string>& list, const std::string& key) {
    if (key.empty() || listed(list, key)) return false;
    list.push_back(key);
    return true;
}

// ---- Players and slots --------------------------------------------------------

void registerPlayer(PlayableCharacter* character) {
    if (!character) return;
    // The ID is used as an index into slotCharacters, so one past the end must not get through.
    if (character->characterID >= playerSlotCount) {
        TUL_LOG_ERROR("a playable character has the ID %u, but the slots go from 0 to %u: it is not filed",
                      character->characterID, playerSlotCount - 1);
        return;
    }
    // A later character with the same ID replaces the earlier one.
    slotCharacters[character->characterID] = character->handle();
}

void clearRegisteredPlayers() {
    // Forgets the characters only; the slots keep their health, colours and players, unlike in
    // resetPlayerSlots.
    for (PoolHandle& handle : slotCharacters) handle = PoolHandle();
}

void assignPlayer(u32 playerIndex, u32 slot) {
    if (playerIndex >= playerSlotCount) {
        TUL_LOG_ERROR("there is no player %u: the game has %u", playerIndex, playerSlotCount);
        return;
    }
    // A slot number past the last one leaves the player without a slot: the
    // queries then answer -1 or null.
    players[playerIndex].slot = slot;
    // The slot's link back to its player, which slotPlayerIndex reads; the test keeps the write
    // inside the array.
    if (slot < playerSlotCount) playerSlots[slot].playerIndex = static_cast<i32>(playerIndex);
}

void setPlayerDevice(u32 playerIndex, i32 device) {
    if (playerIndex >= playerSlotCount) return;
    players[playerIndex].device = device;
}

i32 slotPlayerIndex(u32 slot) { return slot < playerSlotCount ? playerSlots[slot].playerIndex : -1; }

// Answers for player 0 alone, as playerDevice does.
i32 playerSlot(bool none) { return none ? -1 : static_cast<i32>(players[0].slot); }

i32 playerDevice(bool none) { return none ? -1 : players[0].device; }

PlayableCharacter* playerInSlot(u32 slot) {
    // The bound is tested first, so a slot number past the last one never indexes the array.
    if (slot >= playerSlotCount || slotCharacters[slot].isNull()) return nullptr;
    // A freed component still reads through its handle until its slot is
    // taken again: state 0 tells it.
    auto* character = static_cast<PlayableCharacter*>(
        ComponentManager::getComponentIfValid(PlayableCharacter::s_componentType.id, slotCharacters[slot]));
    return character && character->state() != 0 ? character : nullptr;
}

Node* currentPlayerNode() {
    // The current player is always player 0, whatever the slot. The result is null while that slot
    // has no living character.
    const PlayableCharacter* character = playerInSlot(players[0].slot);
    return character ? character->getNode() : nullptr;
}

void collectPlayersInOrder(std::vector<PlayableCharacter*>& out) {
    // The list has one entry per active player, and an entry is null where the player's slot has
    // no living character, so callers must test each. With playerOrder 0 and two active players it
    // holds those of players[0] and players[1].
    out.clear();
    for (u32 i = 0; i < activePlayers && i < playerSlotCount; ++i)
        out.push_back(playerInSlot(players[(playerOrder + i) % playerSlotCount].slot));
}

void setActivePlayerCount(u32 count) { activePlayers = count < playerSlotCount ? count : playerSlotCount; }

u32 activePlayerCount() { return activePlayers; }

void resetPlayerSlots() {
    // The players' own slot and device entries and the active count are not touched here. Each
    // slot answers -1 as its player index until assignPlayer pairs it again.
    for (u32 i = 0; i < playerSlotCount; ++i) {
        playerSlots[i].id = i;
        playerSlots[i].health = 100.0f;
        playerSlots[i].playerIndex = -1;
        slotCharacters[i] = PoolHandle();
    }
    playerOrder = 0;
}

void resetPlayers() {
    resetPlayerSlots();
    resetLevelTransfer();
}

// ---- The level transfer record -------------------------------------------------

void storeLevelTransfer(const LevelTransfer& transfer) { levelTransfer = transfer; }

// Hands out a copy and leaves the record in place, so it can be read again until
// resetLevelTransfer or the next store.
LevelTransfer loadLevelTransfer() { return levelTransfer; }

void resetLevelTransfer() { levelTransfer = LevelTransfer(); }

// ---- Shared queries ---------------------------------------------------------------

bool isNodeAlive(Node* node) { return isHealthAlive(gameStateComponentOf<Health>(node)); }

// Something without Health can't die, so null counts as alive; isHealthFull answers false for null
// instead.
bool isHealthAlive(Health* health) { return !health || health->alive(); }

// An exact comparison: 99.9 of 100 is not full.
bool isHealthFull(Health* health) { return health && health->health == health->healthMax; }

bool isNodeInvincible(Node* node) {
    const Health* health = gameStateComponentOf<Health>(node);
    return health && health->invincible();
}

bool isNodeGrabbedBy(Component* component, Node* grabber) {
    // A null component gives a null node, then a null Grabable, and so the answer false.
    Grabable* grabable = gameStateComponentOf<Grabable>(component ? component->getNode() : nullptr);
    return grabable && grabable->isGrabbedBy(grabber);
}

Node* grabbedNodeOf(Node* node) {
    const Grabber* grabber = gameStateComponentOf<Grabber>(node);
    return grabber && grabber->isGrabbing() ? grabber->grabbedNode() : nullptr;
}

Node* heldShardNode(Node* node) {
    const Grabber* grabber = gameStateComponentOf<Grabber>(node);
    // Stricter than grabbedNodeOf: anything held that is not a shard gives null.
    return grabber && grabber->isHoldingShard() ? grabber->grabbedNode() : nullptr;
}

bool isCurrentPlayerGrabbing() {
    const Grabber* grabber = gameStateComponentOf<Grabber>(currentPlayerNode());
    return grabber && grabber->isGrabbing();
}

V2f sliverDirection() {
    // While the player holds something the direction is always straight along negative x, and no
    // target is searched.
    if (isCurrentPlayerGrabbing()) return V2f(-1.0f, 0.0f);
    const Node* player = currentPlayerNode();
    const V2f from = player ? player->position() : V2f(0.0f, 0.0f);

    // The nearest by squared distance; the first of equals wins.
    const Node* target = nullptr;
    f32 best = 0.0f;
    auto consider = [&](const Node* node) {
        const V2f offset = node->position() - from;
        const f32 distance = offset.x * offset.x + offset.y * offset.y;
        // Without a target yet the first node is taken, so the starting value of best never
        // counts. Offsets (3, 4) and (5, 0) both give 25, and the one considered first stays.
        if (!target || distance < best) {
            target = node;
            best = distance;
        }
    };
    for (Component* shard : activeComponents(Shard::s_componentType.id)) consider(shard->getNode());
    // Containers are considered only when no active shard exists, so even a distant shard wins
    // over a container close by.
    if (!target)
        for (Component* container : activeComponents(SliverContainer::s_componentType.id))
            if (takesSliver(*static_cast<SliverContainer*>(container))) consider(container->getNode());

    if (target) {
        const V2f offset = target->position() - from;
        // Dividing by the length leaves a vector of length 1: the offset (3, 4) has length 5 and
        // gives (0.6, 0.8). Squares too large for an f32 make the length infinite, which the test
        // below turns away.
        const f32 length = std::sqrt(offset.x * offset.x + offset.y * offset.y);
        // A target right at the player gives no direction.
        if (length > 0.0f && std::isfinite(length)) return offset / length;
    }
    // Reached without any target, or when the target's offset gives no usable length.
    return randomDirection();
}

} // namespace TulvarGames
