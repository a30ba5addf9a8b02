// The game's own achievements on a real world, with the store client on
// the scripted store (statistics delivered) or not started at all: each
// situation is played with the components that really send its events
// (a Grabable attaching and detaching, grabbers taking hold, a Health hit
// before the dash reports it) or with the events as their senders send them.
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>
#include "Kestrane/GameState.h"
#include "Kestrane/GameTags.h"
#include "componentsystem/ComponentManager.h"
#include "Kestrane/bird/Grabber.h"
#include "Kestrane/environment/Grabable.h"
#include "Kestrane/gameplay/GameAchievements.h"
#include "Kestrane/gameplay/Health.h"
#include "Kestrane/player/PlayableCharacter.h"
#include "components/box2d/CollisionTestSupport.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"
#include "core/stateMachine/State.h"
#include "networking/ScriptedClient.h"

namespace KestraneTest {
namespace {

using namespace TUL;
namespace Game = TulvarGames;

// These are bit masks, so they can be or-ed into one argument, as in lynxBit | aliveBit. A mask of
// 0 stands for no tags throughout the tests.
constexpr u64 playerBit = TulvarGames::GameTag::player;
constexpr u64 buzzardBit = TulvarGames::GameTag::buzzard;
constexpr u64 dawBit = TulvarGames::GameTag::daw;
constexpr u64 lynxBit = TulvarGames::GameTag::lynx;
constexpr u64 spawnedBit = TulvarGames::GameTag::spawned;
constexpr u64 aliveBit = TulvarGames::GameTag::alive;
constexpr u64 stunnedBit = TulvarGames::GameTag::stunned;

// Shared by all the tests below. Each one starts with an empty scene, no gravity and a store whose
// statistics have already arrived, then attaches achievements to nodes and reads the result back
// from the script.
class GameAchievementTest : public CollisionWorldFixture {
protected:
    void SetUp() override {
        CollisionWorldFixture::SetUp();
        // With gravity off a dynamic body does not fall during step(), so heights change only
        // where a test calls moveTo.
        Box2dManager::setGravity(V2f(0.0f, 0.0f));
        script = startScriptedClient();
        // The result is scripted first and then pumped, so the statistics are in before a test
        // attaches its first achievement.
        script->deliverStats(StoreLayer::resultOk);
        pump();
    }
    // The nodes go first, while the client and the player list their components may use still
    // exist, and the base fixture goes last. The test without a store has already shut the client
    // down, so shutdown() must bear being called twice.
    void TearDown() override {
        Node::destroyAll();
        SteamClient::shutdown();
        Game::resetPlayers();
        CollisionWorldFixture::TearDown();
    }
    // Whatever the callbacks print is captured and thrown away to keep the test log readable.
    // GoogleTest allows one stdout capture at a time, so pump() must not be called inside another.
    static void pump() {
        testing::internal::CaptureStdout();
        SteamClient::runCallbacks();
        testing::internal::GetCapturedStdout();
    }
    // An id that the script has no entry for reads as not unlocked, which is why the tables can
    // simply clear the achievements between cases.
    bool unlocked(const char* id) { return script->achievements[id]; }
    // The achievement of class C on the node with the id (and event).
    template <class C> C* achievementOn(Node* node, const char* id, const char* event = "") {
        // The Def is filled in before attach because the component takes its id and event from it.
        // Only AchievementOnEvent is given an event here; the other classes listen to events of
        // their own choosing.
        typename C::Def def;
        def.id = FixedSymbol(id);
        def.event = Symbol(event);
        return attach<C>(node, def);
    }
    // The node carries no component, so a test adds exactly those its case needs. Nobody deletes
    // the returned pointer: it is valid until Node::destroyAll().
    static Node* plain(const char* name, V2f at = V2f(0.0f, 0.0f), u64 tags = 0) {
        Node* node = Node::create(name, Symbol());
        node->setPosition(at);
        if (tags) node->addTags(tags, false);
        return node;
    }
    static Game::Grabable* grabableOn(Node* node) { return attach<Game::Grabable>(node, Game::Grabable::Def()); }
    // The payload is an untyped pointer, so the caller must pass what the event's listeners
    // expect: a Node for dashHit, a Damage for damage, a State for the enter and exit events.
    // Listeners run before send() returns, so a payload on the stack is enough.
    static void send(Node* node, const char* event, void* payload = nullptr) {
        EventManager::instance().send(node, event, payload);
    }
    // This only changes the position. The achievements that watch heights notice it in their
    // update, so a step() has to follow before the result is checked.
    static void moveTo(Node* node, V2f at) {
        node->setPosition(at);
    }
    // A dynamic body that grabbers can hold.
    static Node* grabbableBody(const char* name, V2f at, u64 tags = 0) {
        Node* node = box(name, at, V2f(0.5f, 0.5f), b2_dynamicBody)->getNode();
        if (tags) node->addTags(tags, false);
        grabableOn(node);
        return node;
    }
    // The player's node, filed as player 0's character (tagged "player").
    static Node* thePlayer() {
        Node* node = plain("thePlayer");
        // Registering comes before assigning, since assignPlayer can only pick a character that is
        // already filed. A test that calls this in a loop must call resetPlayers() between rounds.
        Game::registerPlayer(attach<Game::PlayableCharacter>(node, Game::PlayableCharacter::Def()));
        Game::assignPlayer(0, 0);
        return node;
    }
    static Game::Grabber* grabberOn(Node* node) { return attach<Game::Grabber>(node, Game::Grabber::Def()); }

    // Set anew in SetUp and never deleted by the fixture. The test that shuts the client down
    // early does not touch it afterwards.
    StoreLayer::ScriptedStore* script = nullptr;
};

TEST_F(GameAchievementTest, TheLynxTeaserNeedsThePlayersHoldALiveRootAndMoreThanThirtyUnits) {
    struct Case {
        const char* what;
        bool playerGrabs;
        bool rootAlive;
        // Units the lynx rises from its starting height of 5, not the height it ends at.
        f32 lift;
        // Another holder lets go before the lift.
        bool otherDetaches;
        bool unlocks;
    };
    // The limit is strict and measured from the height at the grab. A lift of 30 ends at 35, so a
    // test of the absolute height would wrongly unlock in the first row; 35.01 is the first height
    // here that counts.
    const Case cases[] = {
        {"exactly 30 is not enough", true, true, 30.0f, false, false},
        {"a little more is", true, true, 30.01f, false, true},
        {"a dead lynx", true, false, 40.0f, false, false},
        {"a creature's grab starts nothing", false, true, 40.0f, false, false},
        {"any detach stops the test", true, true, 40.0f, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The unlock of the case before has to go: an achievement found unlocked when it is
        // attached listens to nothing, and the old entry would also be read as this case's result.
        script->achievements.clear();
        // For this achievement a dead lynx is simply one without the alive tag, so no Health
        // component is needed.
        Node* lynx = plain("lynx", V2f(0.0f, 5.0f), c.rootAlive ? (lynxBit | aliveBit) : lynxBit);
        // The component sits on a child; the Grabable is on the root.
        Node* tail = plain("tail", V2f(0.0f, 0.0f));
        lynx->addChild(tail->handle());
        Game::Grabable* grabable = grabableOn(lynx);
        achievementOn<Game::LynxTeaserAchievement>(tail, "ACH_TEASE");
        Node* player = plain("bird", V2f(0.0f, 0.0f), c.playerGrabs ? playerBit : 0);
        Node* other = plain("crow");
        // The crow takes hold in every row, before the bird. In the fourth row neither holder has
        // the player tag, so there are two attaches and still no test begins.
        grabable->attach(other);
        grabable->attach(player);
        if (c.otherDetaches) grabable->detach(other);
        moveTo(lynx, V2f(0.0f, 5.0f + c.lift));
        step();
        EXPECT_EQ(c.unlocks, unlocked("ACH_TEASE"));
        // Clears the scene so that the next case does not meet this one's nodes, whose names it
        // uses again.
        Node::destroyAll();
    }
}

TEST_F(GameAchievementTest, TheDiverMustSinkDeeperThanItsDepthBelowTheLastEntry) {
    struct Case {
        const char* what;
        f32 depth;
        f32 sink;
        bool unlocks;
    };
    // All rows start at 100. With a depth of 65, sinking 65 ends at 35 and is not enough, while
    // 65.5 ends at 34.5 and is. With a depth of 10, sinking 10.5 unlocks and 9.5 does not.
    const Case cases[] = {
        {"exactly the default depth", 65.0f, 65.0f, false},
        {"deeper than the default", 65.0f, 65.5f, true},
        {"a shallow depth of its own", 10.0f, 10.5f, true},
        {"not deep enough for its own", 10.0f, 9.5f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        script->achievements.clear();
        Node* diver = plain("diver", V2f(0.0f, 100.0f), aliveBit);
        // The Def is filled in by hand here because achievementOn sets only the id and the event,
        // not the depth.
        Game::DeepSeaDiverAchievement::Def def;
        def.id = FixedSymbol("ACH_DIVE");
        def.depth = c.depth;
        auto* dive = attach<Game::DeepSeaDiverAchievement>(diver, def);
        EXPECT_EQ(c.depth, dive->depth);
        // Sent while the diver is still at 100, because the height at this moment is the one the
        // depth is measured from.
        send(diver, "waterEntered");
        moveTo(diver, V2f(0.0f, 100.0f - c.sink));
        step();
        EXPECT_EQ(c.unlocks, unlocked("ACH_DIVE"));
        Node::destroyAll();
    }
}

TEST_F(GameAchievementTest, TheDiverTakesTheNewEntryHeightAndStopsOutOfTheWater) {
    Node* diver = plain("diver", V2f(0.0f, 100.0f), aliveBit);
    achievementOn<Game::DeepSeaDiverAchievement>(diver, "ACH_DIVE");
    send(diver, "waterEntered");
    send(diver, "waterLeft");
    // Out of the water, no depth counts.
    moveTo(diver, V2f(0.0f, 0.0f));
    step();
    EXPECT_FALSE(unlocked("ACH_DIVE"));
    // Entering again, lower, measures from there.
    send(diver, "waterEntered");
    // This is 60 below the new entry at 0 but 160 below the first one at 100, so a component that
    // kept the old height would unlock here. At -66 the default depth of 65 is passed from the new
    // entry too.
    moveTo(diver, V2f(0.0f, -60.0f));
    step();
    EXPECT_FALSE(unlocked("ACH_DIVE"));
    moveTo(diver, V2f(0.0f, -66.0f));
    step();
    EXPECT_TRUE(unlocked("ACH_DIVE"));
}

TEST_F(GameAchievementTest, TheThreeFixedIdsAreUnlockedWhateverTheDefSays) {
    Node* lynx = plain("lynx", V2f(5.0f, 0.0f), lynxBit);
    // A lynx with 1 of health that a hit of 2 kills.
    Game::Health::Def health;
    health.health = 1.0f;
    attach<Game::Health>(lynx, health);
    // The node was created with the lynx tag only, so the alive tag comes from attaching Health.
    // Without it the later check that the hit killed the lynx would prove nothing.
    ASSERT_TRUE(lynx->hasAnyTag(aliveBit));

    Node* buzzard = plain("buzzard", V2f(0.0f, 0.0f), spawnedBit);
    // Both achievements sit on the same node, so the single dashHit sent below reaches them both.
    auto* hits = achievementOn<Game::BuzzardHitsLynxAchievement>(buzzard, "ACH_SOMETHING_ELSE");
    auto* kills = achievementOn<Game::SpawnedBuzzardKillsLynxAchievement>(buzzard, "ACH_SOMETHING_ELSE");
    Node* rabbit = plain("rabbit", V2f(9.0f, 0.0f));
    grabableOn(rabbit);
    auto* caught = achievementOn<Game::CatchThrownRabbitAchievement>(rabbit, "ACH_SOMETHING_ELSE");
    EXPECT_EQ(FixedSymbol("ACH_BUZZARD_HITS_LYNX"), hits->id);
    EXPECT_EQ(FixedSymbol("ACH_SPAWNED_BUZZARD_KILLS_LYNX"), kills->id);
    EXPECT_EQ(FixedSymbol("ACH_CATCH_THROWN_RABBIT"), caught->id);

    // The dash deals its damage first, then reports the hit.
    Game::Damage hit;
    hit.amount = 10.0f;
    send(lynx, "damage", &hit);
    // The kill is recognised by the alive tag being gone when dashHit arrives. Sent the other way
    // round, the lynx would still be alive at the report and only the hit would count.
    ASSERT_FALSE(lynx->hasAnyTag(aliveBit));
    send(buzzard, "dashHit", lynx);
    EXPECT_TRUE(unlocked("ACH_BUZZARD_HITS_LYNX"));
    EXPECT_TRUE(unlocked("ACH_SPAWNED_BUZZARD_KILLS_LYNX"));
    EXPECT_FALSE(unlocked("ACH_SOMETHING_ELSE"));
}

TEST_F(GameAchievementTest, ADashUnlocksByWhatItHitAndWhoDashed) {
    struct Case {
        const char* what;
        // This tag goes on the dasher, not on the victim.
        bool spawned;
        u64 hitTags;
        f32 damage;
        bool nullHit;
        bool hitsLynx;
        bool killsLynx;
        bool dawFights;
    };
    // Every victim has 1 of health, so 0.5 leaves it alive and 10 kills it. A killed lynx counts
    // as a hit as well as a kill, and the last row shows that killing a node without an animal tag
    // unlocks nothing.
    const Case cases[] = {
        {"a surviving lynx", true, lynxBit, 0.5f, false, true, false, false},
        {"a lynx killed by a spawned one", true, lynxBit, 10.0f, false, true, true, false},
        {"a lynx killed by a placed one", false, lynxBit, 10.0f, false, true, false, false},
        {"a daw", true, dawBit, 0.5f, false, false, false, true},
        {"nothing at all", true, 0, 0.0f, true, false, false, false},
        {"a node of no animal", true, 0, 10.0f, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        script->achievements.clear();
        Node* victim = plain("victim", V2f(5.0f, 0.0f), c.hitTags);
        Game::Health::Def health;
        health.health = 1.0f;
        attach<Game::Health>(victim, health);
        Node* dasher = plain("dasher", V2f(0.0f, 0.0f), c.spawned ? spawnedBit : 0);
        achievementOn<Game::BuzzardHitsLynxAchievement>(dasher, "");
        achievementOn<Game::SpawnedBuzzardKillsLynxAchievement>(dasher, "");
        // This class works from two sides. Here it sits on the one that dashes and looks for a daw
        // as the target; in TheDawFightsOnlyALiveBuzzard it sits on the daw and judges what its
        // Grabber takes.
        achievementOn<Game::DawFightsBuzzardAchievement>(dasher, "ACH_DAW_FIGHTS");
        Game::Damage hit;
        hit.amount = c.damage;
        send(victim, "damage", &hit);
        // In the null row the victim still exists, but the report names no node, and the listeners
        // must cope with that.
        send(dasher, "dashHit", c.nullHit ? nullptr : victim);
        EXPECT_EQ(c.hitsLynx, unlocked("ACH_BUZZARD_HITS_LYNX"));
        EXPECT_EQ(c.killsLynx, unlocked("ACH_SPAWNED_BUZZARD_KILLS_LYNX"));
        EXPECT_EQ(c.dawFights, unlocked("ACH_DAW_FIGHTS"));
        Node::destroyAll();
    }
}

TEST_F(GameAchievementTest, ARabbitCountsWhenThePlayerCatchesItStraightOutOfAThrow) {
    struct Case {
        const char* what;
        std::vector<const char*> states;
        bool playerCatches;
        bool unlocks;
    };
    // In the first row enterFall carries "grabbed", which marks a throw, and the player's catch
    // then unlocks. In the second, exitFall carries "walk", which ends the throw before the catch.
    // In the third, enterFall carries "walk", so no throw ever begins.
    const Case cases[] = {
        {"grabbed, falling, caught by the player", {"grabbed", "fall", "grabbed"}, true, true},
        {"a landing between clears it", {"grabbed", "fall", "walk", "grabbed"}, true, false},
        {"falling from a walk is no throw", {"walk", "fall", "grabbed"}, true, false},
        {"a creature's catch", {"grabbed", "fall", "grabbed"}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        script->achievements.clear();
        Node* rabbit = plain("rabbit", V2f(0.0f, 0.0f));
        Game::Grabable* grabable = grabableOn(rabbit);
        achievementOn<Game::CatchThrownRabbitAchievement>(rabbit, "");
        Node* catcher = plain("catcher", V2f(0.0f, 0.0f), c.playerCatches ? playerBit : 0);
        // The machine's states, sending on the rabbit as its machine does.
        std::vector<std::unique_ptr<State>> states;
        State* current = nullptr;
        for (const char* name : c.states) {
            states.push_back(std::make_unique<State>(name, true, rabbit));
            State* next = states.back().get();
            if (current) {
                // An exit event carries the state being entered, while an enter event carries the
                // state being left. The exit is sent first, so the achievement learns where a fall
                // ended before it hears of the grab.
                if (std::string(current->name.c_str()) == "fall") send(rabbit, "exitFall", next);
            }
            // A leading "grabbed" only serves as the state the fall comes from: it attaches nobody
            // and sends nothing. Only a later one is a catch.
            if (std::string(name) == "grabbed" && next != states.front().get()) {
                // The catcher has to be attached before enterGrabbed is sent, because the event
                // names only the previous state and the achievement must find the holder on the
                // Grabable.
                grabable->attach(catcher);
                send(rabbit, "enterGrabbed", current);
            } else if (std::string(name) == "fall") {
                send(rabbit, "enterFall", current);
            }
            current = next;
        }
        EXPECT_EQ(c.unlocks, unlocked("ACH_CATCH_THROWN_RABBIT"));
        Node::destroyAll();
    }
}

TEST_F(GameAchievementTest, ACreaturesCatchKeepsTheThrowForThePlayer) {
    Node* rabbit = plain("rabbit");
    Game::Grabable* grabable = grabableOn(rabbit);
    auto* caught = achievementOn<Game::CatchThrownRabbitAchievement>(rabbit, "");
    Node* crow = plain("crow");
    Node* player = plain("bird", V2f(0.0f, 0.0f), playerBit);
    State grabbed("grabbed", true, rabbit);
    State fall("fall", true, rabbit);
    send(rabbit, "enterFall", &grabbed);
    // Leaving the fall for "grabbed" does not end the throw, unlike leaving it for "walk" in the
    // table above.
    send(rabbit, "exitFall", &grabbed);
    grabable->attach(crow);
    send(rabbit, "enterGrabbed", &fall);
    EXPECT_TRUE(caught->wasThrown);
    EXPECT_FALSE(unlocked("ACH_CATCH_THROWN_RABBIT"));
    // The crow drops it: falling again, and the player catches it.
    grabable->detach(crow);
    send(rabbit, "exitGrabbed", &fall);
    // Falling out of the crow's hold comes from "grabbed" as well, so it looks just like a throw.
    send(rabbit, "enterFall", &grabbed);
    send(rabbit, "exitFall", &grabbed);
    grabable->attach(player);
    send(rabbit, "enterGrabbed", &fall);
    EXPECT_TRUE(unlocked("ACH_CATCH_THROWN_RABBIT"));
}

TEST_F(GameAchievementTest, TheFeederCountsWhatItsGrabberTakesFromThePlayer) {
    struct Case {
        const char* what;
        u64 objectTags;
        bool playerHolds;
        // The player holds another part of the same creature.
        bool playerHoldsSibling;
        bool unlocks;
    };
    // Taking something counts when the player holds that very object, or when it is stunned and
    // the player holds another part of the same creature. The third row shows that the player tag
    // on the object rules it out even though the player holds it.
    const Case cases[] = {
        {"taken from the player", 0, true, false, true},
        {"nobody held it", 0, false, false, false},
        {"an object tagged player never feeds", playerBit, true, false, false},
        {"a stunned part of what the player holds", stunnedBit, false, true, true},
        {"a stunned thing the player does not hold", stunnedBit, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        script->achievements.clear();
        Node* player = thePlayer();
        Game::Grabber* playerGrabber = grabberOn(player);
        // Food and leg are both children of this node, and that is what makes them parts of one
        // creature for the stunned row.
        Node* creature = plain("creature", V2f(3.0f, 0.0f));
        Node* food = grabbableBody("food", V2f(3.0f, 0.0f), c.objectTags);
        creature->addChild(food->handle());
        Node* leg = grabbableBody("leg", V2f(3.5f, 0.0f));
        creature->addChild(leg->handle());
        // The player must have hold before the feeder grabs, since the achievement judges the
        // situation at the moment of the feeder's grab.
        if (c.playerHolds) playerGrabber->grab(food->getComponent<Game::Grabable>(), V2f(0.0f, 0.0f));
        if (c.playerHoldsSibling) playerGrabber->grab(leg->getComponent<Game::Grabable>(), V2f(0.0f, 0.0f));
        Node* feeder = plain("feeder", V2f(3.0f, 1.0f));
        Game::Grabber* grabber = grabberOn(feeder);
        achievementOn<Game::FeederAchievement>(feeder, "ACH_FEEDER");
        // Another grabber leaves the player's hold on: the object is polygamous.
        food->getComponent<Game::Grabable>()->polygamous = true;
        grabber->grab(food->getComponent<Game::Grabable>(), V2f(0.0f, 0.0f));
        // Makes sure the grab really took place. Otherwise the rows that expect no unlock would
        // pass just because nothing had happened.
        ASSERT_EQ(food, grabber->grabbedNode());
        EXPECT_EQ(c.unlocks, unlocked("ACH_FEEDER"));
        Node::destroyAll();
        // Without this the next round's thePlayer() would add its character to a list that still
        // holds the one just destroyed.
        Game::resetPlayers();
    }
}

TEST_F(GameAchievementTest, GrabsOnNodesWithoutTheirGrabberOrGrabableAreIgnored) {
    Node* feeder = plain("feeder");
    achievementOn<Game::FeederAchievement>(feeder, "ACH_FEEDER");
    achievementOn<Game::DawFightsBuzzardAchievement>(feeder, "ACH_DAW_FIGHTS");
    send(feeder, "targetGrabbed");
    Node* rabbit = plain("rabbit");
    achievementOn<Game::CatchThrownRabbitAchievement>(rabbit, "");
    State grabbed("grabbed", true, rabbit);
    // The rabbit is marked as thrown first, so that the grab gets as far as looking for a holder
    // and meets the missing Grabable. The enterGrabbed after it also carries no previous state.
    send(rabbit, "enterFall", &grabbed);
    send(rabbit, "enterGrabbed");
    EXPECT_TRUE(script->achievements.empty() || (!unlocked("ACH_FEEDER") && !unlocked("ACH_DAW_FIGHTS") &&
                                                 !unlocked("ACH_CATCH_THROWN_RABBIT")));
}

TEST_F(GameAchievementTest, TheDawFightsOnlyALiveBuzzard) {
    for (bool alive : {false, true}) {
        SCOPED_TRACE(alive ? "alive" : "dead");
        script->achievements.clear();
        // The two rounds differ only in the alive tag, so that tag alone decides the result.
        Node* buzzard = grabbableBody("buzzard", V2f(1.0f, 0.0f), alive ? (buzzardBit | aliveBit) : buzzardBit);
        Node* daw = plain("daw");
        Game::Grabber* grabber = grabberOn(daw);
        achievementOn<Game::DawFightsBuzzardAchievement>(daw, "ACH_DAW_FIGHTS");
        grabber->grab(buzzard->getComponent<Game::Grabable>(), V2f(0.0f, 0.0f));
        EXPECT_EQ(alive, unlocked("ACH_DAW_FIGHTS"));
        Node::destroyAll();
    }
}

TEST_F(GameAchievementTest, OnEventUnlocksOnItsEventOrThroughTriggerOnly) {
    Node* holder = plain("holder");
    achievementOn<Game::AchievementOnEvent>(holder, "ACH_NAMED", "won");
    auto* nameless = achievementOn<Game::AchievementOnEvent>(plain("other"), "ACH_TRIGGERED");
    send(holder, "lost");
    EXPECT_FALSE(unlocked("ACH_NAMED"));
    send(holder, "won");
    EXPECT_TRUE(unlocked("ACH_NAMED"));
    // With no event, sending anything does nothing; trigger unlocks.
    send(nameless->getNode(), "won");
    EXPECT_FALSE(unlocked("ACH_TRIGGERED"));
    // The property is filed under "OnEvent", although the component type itself is registered as
    // "AchievementOnEvent".
    const PropertyBase* trigger = PropertyManager::instance().findProperty("OnEvent", "trigger");
    ASSERT_NE(nullptr, trigger);
    trigger->invoke(nameless);
    EXPECT_TRUE(unlocked("ACH_TRIGGERED"));
}

TEST_F(GameAchievementTest, AnAchievementUnlockedAtTheStartListensToNothing) {
    // These entries must be in place before the components are attached, because that is when an
    // achievement finds out whether it is already unlocked.
    script->achievements["ACH_TEASE"] = true;
    script->achievements["ACH_BUZZARD_HITS_LYNX"] = true;
    Node* lynx = plain("lynx", V2f(0.0f, 0.0f), lynxBit | aliveBit);
    grabableOn(lynx);
    auto* teaser = achievementOn<Game::LynxTeaserAchievement>(lynx, "ACH_TEASE");
    // Unlocked under the Def's id, so that id stays.
    auto* hits = achievementOn<Game::BuzzardHitsLynxAchievement>(plain("buzzard"), "ACH_BUZZARD_HITS_LYNX");
    // The check for an earlier unlock goes by the Def's id. This Def does not carry the unlocked
    // one, so the component still connects, although the fixed id it ends up with is already
    // unlocked in the store.
    auto* fresh = achievementOn<Game::BuzzardHitsLynxAchievement>(plain("young"), "");
    EXPECT_EQ(FixedSymbol("ACH_BUZZARD_HITS_LYNX"), hits->id);
    EXPECT_EQ(FixedSymbol("ACH_BUZZARD_HITS_LYNX"), fresh->id);
    EventManager& events = EventManager::instance();
    for (const char* name : {"onAttach", "onDetach"}) {
        // findEvent gives null when the event does not exist, which proves just as well that
        // nobody is connected.
        Event* event = events.findEvent(EventManager::eventKey(lynx, name));
        EXPECT_TRUE(!event || !event->isConnected(teaser)) << name;
    }
    Event* dash = events.findEvent(EventManager::eventKey(hits->getNode(), "dashHit"));
    EXPECT_TRUE(!dash || !dash->isConnected(hits));
    Event* freshDash = events.findEvent(EventManager::eventKey(fresh->getNode(), "dashHit"));
    ASSERT_NE(nullptr, freshDash);
    EXPECT_TRUE(freshDash->isConnected(fresh));
}

TEST_F(GameAchievementTest, WithoutAStoreNothingUnlocksAndNothingFails) {
    // The client is stopped before anything is attached, so the achievements never see a running
    // store.
    SteamClient::shutdown();
    Node* lynx = plain("lynx", V2f(0.0f, 0.0f), lynxBit | aliveBit);
    Game::Grabable* grabable = grabableOn(lynx);
    auto* teaser = achievementOn<Game::LynxTeaserAchievement>(lynx, "ACH_TEASE");
    auto* hits = achievementOn<Game::BuzzardHitsLynxAchievement>(plain("buzzard"), "");
    auto* onEvent = achievementOn<Game::AchievementOnEvent>(plain("holder"), "ACH_NAMED", "won");
    grabable->attach(plain("bird", V2f(0.0f, 0.0f), playerBit));
    moveTo(lynx, V2f(0.0f, 50.0f));
    step();
    send(hits->getNode(), "dashHit", lynx);
    send(onEvent->getNode(), "won");
    EXPECT_FALSE(teaser->isAchieved());
    EXPECT_FALSE(hits->isAchieved());
    EXPECT_FALSE(onEvent->isAchieved());
    // The player's grab was heard and the 50 unit lift is beyond the limit, but the unlock could
    // not take effect, so the teaser goes on tracking.
    EXPECT_TRUE(teaser->isTracking);
}

TEST_F(GameAchievementTest, TheDiversDepthIsADefAndComponentProperty) {
    for (const char* owner : {"DeepSeaDiverAchievement::Def", "DeepSeaDiverAchievement"}) {
        const PropertyBase* depth = PropertyManager::instance().findProperty(owner, "depth");
        ASSERT_NE(nullptr, depth) << owner;
    }
    Node* diver = plain("diver");
    auto* dive = achievementOn<Game::DeepSeaDiverAchievement>(diver, "ACH_DIVE");
    dive->depth = 12.5f;
    // createDef returns a new Def that belongs to the caller, hence the unique_ptr.
    std::unique_ptr<Component::Def> written(dive->createDef());
    // The written Def must carry the component's current value of 12.5, while the default Def
    // still says 65: changing one component must not leak into the shared default.
    EXPECT_EQ(12.5f, static_cast<Game::DeepSeaDiverAchievement::Def*>(written.get())->depth);
    EXPECT_EQ(FixedSymbol("ACH_DIVE"), static_cast<Game::DeepSeaDiverAchievement::Def*>(written.get())->id);
    EXPECT_EQ(65.0f, static_cast<const Game::DeepSeaDiverAchievement::Def*>(dive->defaultDef())->depth);
}

// Joins the phases of all table entries that belong to the type. The phases are bits, so a type
// entered in several gets their sum, and one with no entry gets 0, meaning it is never updated.
u32 phaseMaskOf(u32 typeId) {
    u32 mask = 0;
    for (const auto& [phase, entry] : ComponentManager::phaseTable())
        if (entry.typeId == typeId) mask |= static_cast<u32>(phase);
    return mask;
}

TEST_F(GameAchievementTest, EachClassIsAnAchievementUpdatedOnlyWhenItWatchesHeights) {
    const struct {
        const char* name;
        u32 phases;
    } types[] = {
        {"AchievementOnEvent", 0},
        {"LynxTeaserAchievement", 16},
        {"DeepSeaDiverAchievement", 16},
        {"CatchThrownRabbitAchievement", 0},
        {"BuzzardHitsLynxAchievement", 0},
        {"SpawnedBuzzardKillsLynxAchievement", 0},
        {"FeederAchievement", 0},
        {"DawFightsBuzzardAchievement", 0},
    };
    for (const auto& t : types) {
        SCOPED_TRACE(t.name);
        ComponentType* type = ComponentManager::findType(Symbol(t.name));
        ASSERT_NE(nullptr, type);
        EXPECT_STREQ("Achievement", type->parentName.c_str());
        EXPECT_EQ(t.phases, phaseMaskOf(type->id));
        EXPECT_NE(nullptr, ComponentManager::getPool(type->id));
    }
}

} // namespace
} // namespace KestraneTest
