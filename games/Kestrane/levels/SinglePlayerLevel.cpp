/*
 * Runs a level for one player: it places the bird, keeps the HUD current and decides what a death
 * costs. onEnter sets up slot and environments before the base class enters the level, then
 * connects events, restores lit checkpoints and taken coins, and calls respawn to place the bird.
 * After that, update and the event handlers drive it. Handlers that change the level schedule the
 * change as a task, and what must outlast a restart travels through progress, the save or the
 * level transfer. HUD parts are held as pool handles and looked up again at use.
 */
#include "Kestrane/levels/SinglePlayerLevel.h"

#include <algorithm>
#include <cstdio>
#include "Kestrane/GameState.h"
#include "Kestrane/GameTags.h"
#include "Kestrane/bird/Grabber.h"
#include "Kestrane/collectibles/CoinOrb.h"
#include "Kestrane/collectibles/Shard.h"
#include "Kestrane/environment/Grabable.h"
#include "Kestrane/gameplay/Health.h"
#include "Kestrane/gameplay/SpawnPoint.h"
#include "Kestrane/hud/HudInEditor.h"
#include "Kestrane/player/PlayableCharacter.h"
#include "componentsystem/ComponentManager.h"
#include "components/ai/PilotBase.h"
#include "components/box2d/Box2dBody.h"
#include "components/logic/Store.h"
#include "components/logic/UniqueObject.h"
#include "components/rendering/BitmapFontLabel.h"
#include "core/ConfigurationManager.h"
#include "core/EventJoin.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/SavegameManager.h"
#include "core/Tulvar.h"
#include "core/UniqueObjectManager.h"
#include "core/gameManagement/GameStateManager.h"
#include "core/tasks/Task.h"
#include "core/tasks/TaskManager.h"
#include "networking/SteamClient.h"
#include "platform/Logger.h"

namespace TulvarGames {

using namespace TUL;

namespace {

const char* const globalEvents[] = {"pedestalFull", "mergeFinished", "areaFinished", "pedestalActive",
                                    "pedestalInactive", "death", "playerRevived", "oneLifeUp"};

// A null node gives null, so a lookup can be passed straight in and only the final result needs a
// test. The cast is unchecked and relies on the type id belonging to C.
template <class C> C* singlePlayerLevelComponentOf(const Node* node) {
    if (!node) return nullptr;
    return static_cast<C*>(
        node->findComponent(static_cast<u16>(C::s_componentType.id), true, Symbol(), false, false));
}

// An empty current user means that this play has no save: marks are not restored, the saved place
// is not used, and deaths neither save nor change the level.
bool singlePlayerLevelSavingEnabled() { return !SavegameManager::instance().currentUser().empty(); }

bool hardMode() {
    ConfigurationManager& config = ConfigurationManager::instance();
    return config.getValueText(config.findValue("hardMode", "progress")) == "true";
}

// Asks first, because the callers can reach this again and again, for instance with each carried
// creature.
void unlockOnce(const char* name) {
    const FixedSymbol achievement(name);
    if (!SteamClient::isAchievementUnlocked(achievement)) SteamClient::unlockAchievement(achievement);
}

// Puts a level change off until the running event handler is done. onDeath still redraws the lives
// after scheduling, so the level and its HUD must not go away under it.
void scheduleNow(TaskBase* task) { TaskManager::instance().schedule(task->handle(), true, false, 0.0f); }

void setLabelText(Node* node, const std::string& text) {
    if (auto* label = singlePlayerLevelComponentOf<BitmapFontLabel>(node)) label->setText(text);
}

std::string number(i64 value) {
    char text[32];
    std::snprintf(text, sizeof text, "%lld", static_cast<long long>(value));
    return text;
}

} // namespace

SinglePlayerLevel::SinglePlayerLevel(const std::vector<FixedSymbol>& environments) : CirrelanLevel(environments) {
    kind = FixedSymbol("Singleplayer");
}

SinglePlayerLevel::~SinglePlayerLevel() { disconnectAll(); }

// Records the name only when the join succeeds, so that disconnectAll later walks just the
// connections this class made itself.
void SinglePlayerLevel::connectGlobal(const char* name, EventHandler handler) {
    if (joinOnce(this, EventManager::instance().getEvent(Symbol(name)), handler)) connected.push_back(name);
}

// An event of a node has a key of its own, made from node and name. The key's text is what is
// recorded, since disconnectAll looks events up by that text and needs no pointer to the node.
void SinglePlayerLevel::connectNode(Node* node, const char* name, EventHandler handler) {
    const Symbol key = EventManager::eventKey(node, name);
    if (joinOnce(this, key ? EventManager::instance().getEvent(key) : nullptr, handler)) connected.push_back(key.c_str());
}

// Events are looked up afresh by text, because one may have gone since it was joined; those are
// skipped. Clearing the list makes a second call harmless, as when the destructor follows onExit.
void SinglePlayerLevel::disconnectAll() {
    EventManager& events = EventManager::instance();
    for (const std::string& text : connected) {
        const Symbol key = Symbol::find(text.c_str());
        Event* event = key ? events.findEvent(key) : nullptr;
        if (!event || !event->isConnected(this)) continue;
        event->disconnect(this);
        events.forgetListener(this, event);
    }
    connected.clear();
}

// The set lets each missing part be logged once per enter. Without it updateCounters, which runs
// on each update, would repeat the same line every time.
void SinglePlayerLevel::reportMissing(const std::string& what) {
    if (reported.insert(what).second)
        TUL_LOG_ERROR("level %s has no %s: that part of the HUD is left out", levelName.c_str(), what.c_str());
}

// Gives the node only if it also has a body, so callers can move the bird without a further test.
// When body is passed it is written in either case, with null if there is no player or no body.
Node* SinglePlayerLevel::playerWithBody(Box2dBody** body) {
    const PlayableCharacter* character = playerInSlot(0);
    Node* node = character ? character->getNode() : nullptr;
    Box2dBody* found = singlePlayerLevelComponentOf<Box2dBody>(node);
    if (body) *body = found;
    return found ? node : nullptr;
}

void SinglePlayerLevel::onEnter() {
    Tulvar::instance().setTimeScale(1.0f);
    assignPlayer(0, 0);
    setPlayerDevice(0, 0);
    setActivePlayerCount(1);

    // The player bird comes with an environment of its own. The player
    // order starts at 0 in this game, so the bird is the hoopoe.
    const FixedSymbol hoopoe("player_hoopoe");
    const FixedSymbol falcon("player_falcon");
    // The list must be right before CirrelanLevel::onEnter runs below. A bird already listed is
    // replaced in its place and none is added beside it: a list ending in "player_falcon" then
    // ends in "player_hoopoe". Entering the level again finds the hoopoe and leaves the length as
    // it is.
    auto bird = std::find_if(environments.begin(), environments.end(),
                             [&](const FixedSymbol& name) { return name == hoopoe || name == falcon; });
    if (bird != environments.end())
        *bird = hoopoe;
    else
        environments.push_back(hoopoe);

    reported.clear();
    CirrelanLevel::onEnter();
    if (!Tulvar::running) return;

    // These three events belong to the player's own node and are therefore joined by node, unlike
    // the global ones further down.
    if (Node* player = playerWithBody(nullptr)) {
        connectNode(player, "respawn", [](void* self, void* p) { static_cast<SinglePlayerLevel*>(self)->onRespawn(p); });
        connectNode(player, "damaged", [](void* self, void* p) { static_cast<SinglePlayerLevel*>(self)->onDamaged(p); });
        connectNode(player, "healed", [](void* self, void* p) { static_cast<SinglePlayerLevel*>(self)->onHealed(p); });
    } else {
        TUL_LOG_ERROR("level %s has no player in slot 0 with a body: nobody plays it", levelName.c_str());
    }

    Node* mode = Node::find(Symbol::find("modeHUD"));
    // With no HUD the handle stays null. The update methods test it and return quietly, so the
    // level plays on without the display, and the one report is made here.
    Node* hudNode = mode ? mode->findChild(Symbol::find("HUD"), false) : nullptr;
    hud = hudNode ? hudNode->handle() : PoolHandle();
    if (hudNode)
        hudNode->setActive(true);
    else
        reportMissing(mode ? "HUD below modeHUD" : "modeHUD");
    Node* debugNode = mode ? mode->findChild(Symbol::find("HUDDebugLabel"), false) : nullptr;
    BitmapFontLabel* label = singlePlayerLevelComponentOf<BitmapFontLabel>(debugNode);
    debugLabel = label ? label->handle() : PoolHandle();
    if (!label && mode) reportMissing("HUDDebugLabel with a label below modeHUD");

    shards.clear();
    std::vector<Component*> found;
    if (ComponentManager::getPool(Shard::s_componentType.id))
        ComponentManager::getComponents(found, Shard::s_componentType.id);
    // Handles are kept in place of pointers, so the list holds no address that would dangle if a
    // shard were destroyed during play.
    for (Component* shard : found) shards.push_back(shard->handle());

    using Self = SinglePlayerLevel;
    connectGlobal("pedestalFull", [](void*, void*) {});
    connectGlobal("mergeFinished", [](void* self, void* p) { static_cast<Self*>(self)->onMergeFinished(p); });
    connectGlobal("areaFinished", [](void* self, void* p) { static_cast<Self*>(self)->onAreaFinished(p); });
    connectGlobal("pedestalActive", [](void* self, void* p) { static_cast<Self*>(self)->onPedestalActive(p); });
    connectGlobal("pedestalInactive", [](void* self, void* p) { static_cast<Self*>(self)->onPedestalInactive(p); });
    connectGlobal("death", [](void* self, void* p) { static_cast<Self*>(self)->onDeath(p); });
    connectGlobal("playerRevived", [](void* self, void* p) { static_cast<Self*>(self)->onPlayerRevived(p); });
    connectGlobal("oneLifeUp", [](void* self, void* p) { static_cast<Self*>(self)->onOneLifeUp(p); });
    connectGlobal("onEditorToggled", &hudOnEditorToggled);

    if (Node* player = playerWithBody(nullptr)) {
        if (auto* store = static_cast<StoreBool*>(player->findComponent(
                static_cast<u16>(StoreBool::s_componentType.id), false, Symbol::find("hasForceField"), false, false)))
            store->value = progress.incals;
    }

    // The order matters: taken coins are gone and the last lit checkpoint is current before the
    // bird is placed and "spawn" is sent. Counters and lives are drawn last, so they show what the
    // steps before them left.
    restoreTheGamesMarks();
    respawn();
    updateCounters();
    updateLives();
}

void SinglePlayerLevel::restoreTheGamesMarks() {
    CoinOrb::restartSpawnNumbers();
    if (!singlePlayerLevelSavingEnabled()) return;
    // Checkpoint keys read level name, colon, node path. In "sp_forst_destructor:" the prefix is
    // 20 characters long, and what follows is looked up as the path. The colon keeps a level
    // "sp_a" from accepting the keys of a level "sp_ab". Keys of other levels give an empty symbol
    // and are skipped.
    const std::string prefix = std::string(levelName.c_str()) + ":";
    const auto pathIn = [&](const std::string& key) {
        return key.compare(0, prefix.size(), prefix) == 0 ? Symbol::find(key.c_str() + prefix.size()) : Symbol();
    };
    // The checkpoints this game lit burn again, in the order they were lit:
    // the last of them is where the bird comes back.
    SpawnPoint* latest = nullptr;
    // The loop walks a copy, so a change to progress.litCheckpoints made while a checkpoint is set
    // burning cannot upset the iteration.
    const std::vector<std::string> lit = progress.litCheckpoints;
    for (const std::string& key : lit) {
        const Symbol path = pathIn(key);
        Node* node = path ? Node::find(path) : nullptr;
        auto* point = singlePlayerLevelComponentOf<SpawnPoint>(node);
        if (!point) continue;
        const bool burning = true;
        node->setComponentProperty("Burnable", "isBurning", &burning);
        if (point->isActivated()) latest = point;
    }
    if (latest) SpawnPoint::setCurrent(latest);

    // The coins this game took stay taken.
    std::vector<PoolHandle> taken;
    // Coins are first collected as handles and destroyed afterwards, because destroying a node
    // while the component list is being walked could leave pointers in it dangling. A handle whose
    // node went together with an earlier one gives null and is passed over.
    std::vector<Component*> coins;
    if (ComponentManager::getPool(CoinOrb::s_componentType.id))
        ComponentManager::getComponents(coins, CoinOrb::s_componentType.id);
    for (Component* coin : coins)
        if (coin->getNode() && listed(progress.takenCoins, static_cast<CoinOrb*>(coin)->takenKey()))
            taken.push_back(coin->getNode()->handle());
    for (PoolHandle handle : taken)
        if (Node* node = Node::get(handle)) Node::destroy(node, false);
}

// Places the bird from the first source that applies: the spawn node named by a level transfer,
// then the user's saved position, then the node "player1startPosition". After that it hands over
// whatever was carried into the level. Without a player that has a body nothing happens.
void SinglePlayerLevel::respawn() {
    Box2dBody* body = nullptr;
    Node* player = playerWithBody(&body);
    if (!player) return;
    Health* health = singlePlayerLevelComponentOf<Health>(player);
    // This is a local copy: resetLevelTransfer below clears the stored one, while velocity,
    // carryOffset and the grab values are still needed for the carried nodes at the end.
    const LevelTransfer transfer = loadLevelTransfer();

    Node* spawn = transfer.spawnNode.empty() ? nullptr : Node::find(Symbol(transfer.spawnNode));
    const bool arrived = spawn != nullptr;
    V2f target(0.0f, 0.0f);
    if (arrived) {
        body->setVelocity(transfer.velocity);
        // Health is capped at this bird's maximum: 120 brought along with a healthMax of 100
        // becomes 100.
        if (health) health->health = std::min(static_cast<f32>(transfer.health), health->healthMax);
        playerSlots[0].health = static_cast<f32>(transfer.health);
        resetLevelTransfer();
        target = spawn->pivotWorldPosition();
    } else {
        bool stored = false;
        // The saved place belongs to a user's game: editor play starts at
        // the start position.
        if (singlePlayerLevelSavingEnabled()) {
            if (health) health->health = std::min(progress.health, health->healthMax);
            EventManager::instance().sendKey(Symbol("saveGameLoaded"), nullptr);
            // Only the origin itself is the file's mark for no place (what
            // a save without one writes, and where a death with no lit
            // place parks the bird): a place on either axis is a place.
            stored = progress.playerPosition.x != 0.0f || progress.playerPosition.y != 0.0f;
        }
        if (stored) {
            target = progress.playerPosition;
        } else {
            spawn = Node::find(Symbol::find("player1startPosition"));
            EventManager::instance().send(player, "revive", this);
            if (spawn) target = spawn->pivotWorldPosition();
        }
    }
    // Here spawn is null when the saved position is used or no start node was found; "spawn" then
    // goes out as a global event instead of to a node. Without a start node the target is still
    // the origin.
    body->teleport(target);
    if (spawn)
        EventManager::instance().send(spawn, "spawn", this);
    else
        EventManager::instance().sendKey(Symbol("spawn"), this);
    // Saved after the teleport, so that the save holds the place of arrival and not the one where
    // the level had the bird before.
    if (arrived && singlePlayerLevelSavingEnabled()) saveProgress();

    // What the player carried through the level-loading point.
    std::vector<Component*> uniques;
    if (ComponentManager::getPool(UniqueObject::s_componentType.id))
        ComponentManager::getComponents(uniques, UniqueObject::s_componentType.id);
    // Nodes are held by handle because grabbing, achievements and property changes in the loop
    // below can run other code that destroys one of them.
    std::vector<PoolHandle> carried;
    for (Component* unique : uniques)
        if (unique->getNode() && unique->getNode()->transcending()) carried.push_back(unique->getNode()->handle());
    for (PoolHandle handle : carried) {
        Node* node = Node::get(handle);
        // A listener of an earlier step may have ended it, or the player.
        if (!node || !(player = playerWithBody(&body))) continue;
        if (node->hasAnyTag(GameTag::creature)) unlockOnce("ACH_TRANSCENDING_NODE");
        // It arrives moving as the player did when it left.
        if (Box2dBody* carriedBody = singlePlayerLevelComponentOf<Box2dBody>(node)) {
            // The offset is relative to the player's new place: with the player at (10, 4) and an
            // offset of (1, -2) the carried node lands at (11, 2). Player and cargo keep their
            // arrangement although the level's coordinates differ.
            carriedBody->teleport(player->worldPosition() + transfer.carryOffset);
            carriedBody->setVelocityRecursive(transfer.velocity);
        }
        // The flag is what selected the node above; left set, it would make the next respawn treat
        // the node as cargo again.
        node->setTranscending(false);
        // What the bird held may be a part of the carried node, such as one link of a larger
        // object, so the grip is renewed on that descendant. If it is not found, held is null and
        // no grip is made.
        Node* held = transfer.carriedSubNode.empty() ? node : node->findDescendant(transfer.carriedSubNode.c_str());
        if (Grabable* grabable = singlePlayerLevelComponentOf<Grabable>(held)) {
            if (Grabber* grabber = singlePlayerLevelComponentOf<Grabber>(player))
                grabber->grab(grabable, transfer.grabValues[0], transfer.grabValues[1]);
            if (PilotBase* pilot = singlePlayerLevelComponentOf<PilotBase>(player)) pilot->setGrabbing(true);
        }
    }

    V2f direction = transfer.mouseDirection;
    player->setComponentProperty("MouseDirection", "direction", &direction);
    EventManager::instance().sendKey(Symbol("respawnFinished"), player);
}

void SinglePlayerLevel::update() {
    CirrelanLevel::update();
    updateCounters();
    Component* label = debugLabel.isNull() ? nullptr : ComponentManager::getComponent(debugLabel);
    // Done on each update, so a debug label that something else switches on during play is hidden
    // again.
    if (label && label->state() != 0 && label->getNode()) label->getNode()->setActive(false);
}

void SinglePlayerLevel::onExit() {
    if (Tulvar::running) subStates.clear();
    // Disconnecting comes before the handles are dropped and before the base class's exit, so an
    // event sent while the level is closing finds no handler of this class.
    disconnectAll();
    hud = PoolHandle();
    debugLabel = PoolHandle();
    shards.clear();
    CirrelanLevel::onExit();
}

// Looks up a HUD leaf in two steps, such as "coins" and then "label". A missing HUD root returns
// null without a report, since onEnter has already made one; a missing part or leaf is reported
// under the joined name "coins.label".
Node* SinglePlayerLevel::hudPart(const char* first, const char* second) {
    Node* root = Node::get(hud);
    if (!root) return nullptr;
    Node* part = root->findChild(Symbol::find(first), false);
    Node* leaf = part ? part->findChild(Symbol::find(second), false) : nullptr;
    if (!leaf) reportMissing(std::string("HUD node ") + first + "." + second);
    return leaf;
}

void SinglePlayerLevel::updateCounters() {
    if (!Node::get(hud)) return;
    if (Node* slivers = hudPart("slivers", "label"))
        setLabelText(slivers, number(UniqueObjectManager::instance().getConsumedCount("sliver")));
    if (Node* coins = hudPart("coins", "label")) setLabelText(coins, number(progress.coins));
}

void SinglePlayerLevel::updateShardCount() {
    Node* root = Node::get(hud);
    Node* node = root ? root->findChild(Symbol::find("shards"), false) : nullptr;
    if (!node) {
        if (root) reportMissing("HUD node shards");
        return;
    }
    setLabelText(node, number(static_cast<i64>(shards.size())) + " shards");
}

void SinglePlayerLevel::updateLives() {
    Node* root = Node::get(hud);
    Node* lives = root ? root->findChild(Symbol::find("lives"), false) : nullptr;
    if (!lives) {
        if (root) reportMissing("HUD node lives");
        return;
    }
    const bool hard = hardMode();
    // Hearts with an index below the count are shown, the rest hidden: with 2 lives "heart_000"
    // and "heart_001" stay on. In hard mode none is shown, whatever the count.
    const i32 count = progress.lives;
    for (u32 i = 0; i < heartCount; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "heart_00%u", i);
        Node* heart = lives->findChild(Symbol::find(name), false);
        if (!heart) {
            reportMissing(std::string("HUD heart ") + name);
            continue;
        }
        if (hard || static_cast<i32>(i) >= count) {
            heart->setActive(false);
            continue;
        }
        heart->setActive(true);
        V2f position = heart->position();
        // Centres the row on x = 0: for 3 lives the hearts stand at -1, 0 and 1 times
        // heartSpacing, for 2 lives at -0.5 and 0.5 times. The height stays as the scene set it.
        position.x = (static_cast<f32>(i) - static_cast<f32>(count - 1) * 0.5f) * heartSpacing;
        heart->setPosition(position);
        heart->invalidateTransform();
        heart->markTransformChanged(true, true);
    }
}

// Restarts the whole level and does not move the bird here; the new enter places it through
// respawn().
void SinglePlayerLevel::onRespawn(void*) {
    if (!playerWithBody(nullptr)) return;
    GameStateManager& states = GameStateManager::instance();
    scheduleNow(new Task0<void, GameStateManager>(&states, &GameStateManager::restartLevel));
}

// Copies the health from the component into the player's slot. onHealed shares this, because the
// new value is read and not worked out from the event.
void SinglePlayerLevel::onDamaged(void*) {
    Node* player = playerWithBody(nullptr);
    if (const Health* health = singlePlayerLevelComponentOf<Health>(player)) playerSlots[0].health = health->health;
}

void SinglePlayerLevel::onHealed(void* payload) { onDamaged(payload); }

// There are three outcomes. Hard mode with no lives left resets the players and starts a new game.
// Hard mode with lives left, or normal mode without any, parks the bird and restarts or changes
// the level. Normal mode with lives left only refills the health and takes a life.
void SinglePlayerLevel::onDeath(void*) {
    Box2dBody* body = nullptr;
    Node* player = playerWithBody(&body);
    // After a game over without a user no player is left to die.
    if (!player) return;
    const bool hard = hardMode();
    // Asked before progress.lives is lowered further down, so it tells of the lives held before
    // this death.
    const bool livesLeft = hasLivesLeft();
    GameStateManager& states = GameStateManager::instance();

    if (hard && !livesLeft) {
        resetPlayers();
        if (singlePlayerLevelSavingEnabled()) scheduleNow(new Task0<void, GameStateManager>(&states, &GameStateManager::startNewGame));
        updateLives();
        return;
    }
    const char* target = nullptr;
    bool restartAtCheckpoint = false;
    if (hard || !livesLeft) {
        V2f parked(0.0f, 0.0f);
        // The checkpoint level is the fallback. A lit checkpoint in this level comes first, then
        // the tutorial's active respawn node; each replaces both the target and the parking place.
        target = checkpointLevel;
        const LevelState* current = states.currentLevelState();
        Node* tutorialStart = Node::find(Symbol::find("tutorialRespawnPosition"));
        if (Node* checkpoint = SpawnPoint::currentSpawnNode()) {
            // A level with a lit checkpoint starts again with the bird at
            // that checkpoint: the campaign's checkpoint level need not be in
            // the package at all, and the origin may lie inside the hazard
            // that killed it. The save keeps the place, and the new start
            // of the level (camera and all) puts the bird there.
            parked = checkpoint->pivotWorldPosition();
            progress.playerPosition = parked;
            target = nullptr;
            restartAtCheckpoint = true;
            body->setVelocity(V2f(0.0f, 0.0f));
        } else if (current && GameStateManager::stateName(current->kind, current->levelName) == FixedSymbol(tutorialLevel) &&
            tutorialStart && tutorialStart->isActive()) {
            // Saving stores the player's own position: the player waits at
            // the respawn point, so the save keeps it for the reload.
            parked = tutorialStart->position();
            progress.playerPosition = parked;
            target = tutorialLevel;
        }
        if (target && !states.getLevelState(Symbol(FixedSymbol(target)))) {
            // The campaign's checkpoint level is not in this package (the
            // demo, a user's or a workshop package): the request would be
            // dropped and leave the bird parked at the origin with nobody
            // to bring it back. The level starts again at its start.
            TUL_LOG("there is no level '%s' in the package: level %s starts again", target, levelName.c_str());
            Node* start = Node::find(Symbol::find("player1startPosition"));
            parked = start ? start->pivotWorldPosition() : V2f(0.0f, 0.0f);
            // The origin is the save's mark for no place: the start node.
            progress.playerPosition = V2f(0.0f, 0.0f);
            target = nullptr;
            restartAtCheckpoint = true;
            body->setVelocity(V2f(0.0f, 0.0f));
        }
        // Must come before the save below, which stores the player's own position; saved earlier,
        // the place of death would be kept.
        body->teleport(parked);
    }
    // Refilled before the save too, so the reload does not bring back a dead bird. A healthMax of
    // 80 gives 80, one of 150 gives 100.
    if (Health* health = singlePlayerLevelComponentOf<Health>(player)) health->health = std::min(100.0f, health->healthMax);
    // Stops at zero: a death with 0 lives leaves 0 and not -1.
    progress.lives = std::max(progress.lives - 1, 0);
    if (singlePlayerLevelSavingEnabled()) SavegameManager::instance().save(nullptr);
    // At most one of the two tasks below is scheduled, since each place that sets
    // restartAtCheckpoint also clears target. Both come after the save, which the next enter
    // builds on.
    if (target && singlePlayerLevelSavingEnabled())
        scheduleNow(new Task1<void, GameStateManager, Symbol>(&states, &GameStateManager::requestLevelChange,
                                                             Symbol(FixedSymbol(target))));
    if (restartAtCheckpoint && singlePlayerLevelSavingEnabled())
        scheduleNow(new Task0<void, GameStateManager>(&states, &GameStateManager::restartLevel));
    updateLives();
}

// The number of lives is changed elsewhere; this and the next handler only redraw the hearts from
// progress.
void SinglePlayerLevel::onPlayerRevived(void*) { updateLives(); }
void SinglePlayerLevel::onOneLifeUp(void*) { updateLives(); }
void SinglePlayerLevel::onMergeFinished(void*) {}
void SinglePlayerLevel::onAreaFinished(void*) {}
void SinglePlayerLevel::onPedestalActive(void*) {}
void SinglePlayerLevel::onPedestalInactive(void*) {}

void SinglePlayerLevel::onQuit() {
    if (levelName != FixedSymbol("sp_forst_destructor")) return;
    Node* director = Node::find(Symbol::find("destructionDirector"));
    if (!director) return;
    f32 charge = 0.0f;
    if (!director->getNamedComponentProperty("Capacitor", "killCounter", "charge", &charge)) return;
    // Both ends are excluded: a charge of 3 unlocks the achievement, while 0 and 7 do not. A level
    // without the director or its property has already returned above.
    if (charge > 0.0f && charge < 7.0f) unlockOnce("ACH_DESERTER");
}

} // namespace TulvarGames
