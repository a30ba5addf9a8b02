// The store's achievements and statistics as level components see them: the
// store client runs on the scripted store (its statistics arrive when the
// test says so), or is not started at all.
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>
#include "AchievementTestSupport.h"
#include "components/logic/Achievement.h"
#include "components/logic/AchievementStat.h"
#include "core/UniqueObjectManager.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"
#include "networking/ScriptedClient.h"

namespace KestraneTest {
namespace {

using namespace TUL;
using Calls = std::vector<std::string>;
using Names = std::vector<std::string>;

// Runs achievement components against a store client whose store side is scripted. A test normally
// starts the client, loads its components onto the single node `holder`, starts the scene and then
// sends events, and compares the calls the script recorded with an exact list. Loading comes
// before startScene because the components first report their values when the level starts. As
// they share one node, one event steps every loaded component that listens for it.
class StoreAchievementTest : public AchievementFixture {
protected:
    void SetUp() override {
        AchievementFixture::SetUp();
        holder = node("holder");
    }
    void TearDown() override {
        // The client is reached through static calls and so outlives the fixture object; shutting
        // it down here keeps its state and the script's from reaching the next test. It has to
        // tolerate a shutdown without a running client, as in the test that never starts one.
        SteamClient::shutdown();
        AchievementFixture::TearDown();
    }
    // The client on the scripted store; with `statistics` the user's
    // statistics have arrived. The calls made so far are forgotten.
    StoreLayer::ScriptedStore* startStore(bool statistics) {
        StoreLayer::ScriptedStore* script = startScriptedClient();
        // With false the client runs but the user's statistics are still outstanding, so the test
        // itself can deliver them later and look at what happens in between.
        if (statistics) {
            script->deliverStats(StoreLayer::resultOk);
            pump();
        }
        script->calls.clear();
        return script;
    }
    static void pump() {
        // The client's output is captured only to be dropped. GoogleTest allows one stdout capture
        // at a time, so pump must not be called while a test captures stdout itself.
        testing::internal::CaptureStdout();
        SteamClient::runCallbacks();
        testing::internal::GetCapturedStdout();
    }
    static void invoke(Component* component, const char* owner, const char* callback) {
        const PropertyBase* property = PropertyManager::instance().findProperty(owner, callback);
        // The assertion leaves only this helper, before the null property is used; the calling
        // test is marked as failed but runs on.
        ASSERT_NE(nullptr, property) << owner << "." << callback;
        property->invoke(component);
    }
    Achievement* achievement(const char* id, const char* event = "won") {
        Achievement::Def def;
        def.id = FixedSymbol(id);
        def.event = Symbol(event);
        return load<Achievement>(holder, def);
    }
    // Each statistic made here listens for "collected", so one send steps them all, each by its
    // own increment.
    AchievementStat* stat(const char* id, i32 value, bool persistent, i32 increment = 1) {
        AchievementStat::Def def;
        def.id = FixedSymbol(id);
        def.event = Symbol("collected");
        def.value = value;
        def.increment = increment;
        def.persistent = persistent;
        return load<AchievementStat>(holder, def);
    }
    // `value` is only what the Def holds: at the level's start the count of consumed objects with
    // this template name replaces it.
    AchievementUniqueStat* uniqueStat(const char* id, const char* templateName, i32 value = 0) {
        AchievementUniqueStat::Def def;
        def.id = FixedSymbol(id);
        def.event = Symbol("recount");
        def.templateName = Symbol(templateName);
        def.value = value;
        return load<AchievementUniqueStat>(holder, def);
    }
    static void consume(const char* templateName, const char* path) {
        // The first argument is fixed, so objects of one template differ by their path alone;
        // within a test each consumed object gets its own.
        UniqueObjectManager::instance().consume(identity("K.a", path, templateName));
    }

    Node* holder = nullptr;
};

TEST_F(StoreAchievementTest, AchieveUnlocksOnceTheStatisticsArriveAndClearClears) {
    StoreLayer::ScriptedStore* script = startStore(false);
    Achievement* trophy = achievement("ACH_FIRST_FLIGHT");
    startScene(holder);
    // Its own event does nothing: subclasses decide.
    send(holder, "won");
    EXPECT_TRUE(script->calls.empty());

    invoke(trophy, "Achievement", "achieve");
    // Queued by the client until the user's statistics are known.
    EXPECT_TRUE(script->calls.empty());
    // Asked before the statistics are known, the answer is false without a store call, and it is
    // not kept: the same question gives true once they have arrived.
    EXPECT_FALSE(trophy->isAchieved());
    script->deliverStats(StoreLayer::resultOk);
    pump();
    EXPECT_EQ((Calls{"SetAchievement ACH_FIRST_FLIGHT", "StoreStats"}), script->calls);
    EXPECT_TRUE(trophy->isAchieved());

    // Drops the store query that the isAchieved above may have recorded, so the next list holds
    // the calls of clear alone.
    script->calls.clear();
    invoke(trophy, "Achievement", "clear");
    EXPECT_EQ((Calls{"ClearAchievement ACH_FIRST_FLIGHT", "StoreStats"}), script->calls);
    EXPECT_FALSE(script->achievements["ACH_FIRST_FLIGHT"]);
    // The answer is the client's cached one.
    EXPECT_TRUE(trophy->isAchieved());
}

TEST_F(StoreAchievementTest, IsAchievedAsksTheStoreOnceAndKeepsItsAnswer) {
    StoreLayer::ScriptedStore* script = startStore(true);
    script->achievements["ACH_OLD"] = true;
    Achievement* old = achievement("ACH_OLD");
    Achievement* fresh = achievement("ACH_NEW");
    startScene(holder);
    EXPECT_TRUE(old->isAchieved());
    EXPECT_FALSE(fresh->isAchieved());
    fresh->unlock();
    // Unlocked in the store, but the first answer stays.
    EXPECT_TRUE(script->achievements["ACH_NEW"]);
    EXPECT_FALSE(fresh->isAchieved());
    // Both achievements are asked, `fresh` twice, yet there is one GetAchievement for each id. The
    // unlock goes out although the kept answer is false, and it does not renew that answer.
    EXPECT_EQ((Calls{"GetAchievement ACH_OLD", "GetAchievement ACH_NEW", "SetAchievement ACH_NEW", "StoreStats"}),
              script->calls);
}

TEST_F(StoreAchievementTest, AnEmptyIdNeverReachesTheStore) {
    StoreLayer::ScriptedStore* script = startStore(true);
    Achievement* nameless = achievement("");
    AchievementStat* counted = stat("", 3, false);
    AchievementStat* kept = stat("", 3, true);
    AchievementUniqueStat* shards = uniqueStat("", "shard");
    consume("shard", "a.s1");
    startScene(holder);
    invoke(nameless, "Achievement", "achieve");
    invoke(nameless, "Achievement", "clear");
    EXPECT_FALSE(nameless->isAchieved());
    send(holder, "collected");
    send(holder, "recount");
    // Counting goes on locally without an id: 3 from the Def plus one event gives 4. That holds
    // for the persistent one too, which with an id would have started from its record instead of
    // from the Def's 3. The unique count stays 1 because "recount" counts afresh and does not add.
    EXPECT_EQ(4, counted->value());
    EXPECT_EQ(4, kept->value());
    EXPECT_EQ(1, shards->value());
    EXPECT_TRUE(script->calls.empty());
    // A persistent one without id records and announces nothing either.
    EXPECT_TRUE(StatisticsManager::instance().achievements.empty());
    EXPECT_TRUE(announced.empty());
}

TEST_F(StoreAchievementTest, WithoutAStoreEveryOperationIsHarmless) {
    SteamClient::shutdown();
    // Defined before the scene starts, since the persistent statistic takes its starting value
    // from the record: 2, then 3 after one event.
    define("ACH_KEPT", 0, 2);
    Achievement* trophy = achievement("ACH_TROPHY");
    AchievementStat* counted = stat("ACH_COUNT", 0, false);
    AchievementStat* kept = stat("ACH_KEPT", 0, true);
    AchievementUniqueStat* shards = uniqueStat("ACH_SHARDS", "shard");
    startScene(holder);
    trophy->unlock();
    trophy->clear();
    EXPECT_FALSE(trophy->isAchieved());
    send(holder, "collected");
    EXPECT_EQ(1, counted->value());
    // The statistics manager keeps a persistent one all the same.
    EXPECT_EQ(3, kept->value());
    EXPECT_EQ(3, valueOf("ACH_KEPT"));
    consume("shard", "a.s1");
    EXPECT_EQ(1, shards->value());
}

TEST_F(StoreAchievementTest, AStatisticReportsEachStepFromTheLevelsStart) {
    StoreLayer::ScriptedStore* script = startStore(true);
    AchievementStat* counted = stat("ACH_FEATHERS", 0, false);
    // Before the third stage the Def's value only is stored.
    EXPECT_TRUE(script->calls.empty());
    startScene(holder);
    for (int i = 0; i < 3; ++i)
        send(holder, "collected");
    EXPECT_EQ(3, counted->value());
    // Three events make four calls, because the start of the level reports the initial 0 as well.
    EXPECT_EQ((Calls{"SetStat ACH_FEATHERS int 0", "SetStat ACH_FEATHERS int 1", "SetStat ACH_FEATHERS int 2",
                     "SetStat ACH_FEATHERS int 3"}),
              script->callsStartingWith("SetStat"));
    // Not persistent: no record, no announcement.
    EXPECT_EQ(nullptr, StatisticsManager::instance().findAchievement(FixedSymbol("ACH_FEATHERS")));
    EXPECT_TRUE(announced.empty());
}

TEST_F(StoreAchievementTest, ADefValueReachesTheStoreOnlyWhenTheLevelStarts) {
    StoreLayer::ScriptedStore* script = startStore(true);
    AchievementStat* counted = stat("ACH_FEATHERS", 4, false);
    AchievementUniqueStat* shards = uniqueStat("ACH_SHARDS", "shard", 9);
    EXPECT_EQ(4, counted->value());
    EXPECT_EQ(9, shards->value());
    // Set through the property before the level runs: stored only.
    const PropertyBase* value = PropertyManager::instance().findProperty("AchievementStat", "value");
    ASSERT_TRUE(value->setValue(counted, 6));
    EXPECT_TRUE(script->calls.empty());

    consume("shard", "a.s1");
    consume("shard", "a.s2");
    startScene(holder);
    EXPECT_EQ(2, shards->value());
    // The store never sees the 4, which the property replaced with 6 before the start, nor the 9,
    // which gave way to the two shards consumed by then.
    EXPECT_EQ((Calls{"SetStat ACH_FEATHERS int 6", "SetStat ACH_SHARDS int 2"}), script->callsStartingWith("SetStat"));
}

TEST_F(StoreAchievementTest, AnIncrementNearTheLimitStaysThere) {
    StoreLayer::ScriptedStore* script = startStore(true);
    constexpr i32 top = std::numeric_limits<i32>::max();
    constexpr i32 bottom = std::numeric_limits<i32>::min();
    // One step of 5 from top - 1 would overflow a signed integer, which is undefined in C++, so
    // the sum has to be limited before it is stored. The second statistic does the same downwards
    // with a negative increment.
    AchievementStat* up = stat("ACH_UP", top - 1, false, 5);
    AchievementStat* down = stat("ACH_DOWN", bottom + 1, false, -5);
    startScene(holder);
    send(holder, "collected");
    EXPECT_EQ(top, up->value());
    EXPECT_EQ(bottom, down->value());
    send(holder, "collected");
    EXPECT_EQ(top, up->value());
    EXPECT_EQ(bottom, down->value());
    // The start reports top - 1; both events then report top. A step that changes nothing at the
    // limit is still sent.
    EXPECT_EQ(2u, script->count("SetStat ACH_UP int " + std::to_string(top)));
}

TEST_F(StoreAchievementTest, APersistentStatisticKeepsItsHighestValue) {
    StoreLayer::ScriptedStore* script = startStore(true);
    define("ACH_RECORD", 0, 7);
    AchievementStat* record = stat("ACH_RECORD", 0, true);
    startScene(holder);
    // The level starts from the record.
    EXPECT_EQ(7, record->value());
    EXPECT_EQ((Names{"ACH_RECORD"}), announced);

    // Once the level runs, setting the property acts at once: the statistic drops to 5, is sent to
    // the store and announced, while the record stays at 7.
    PropertyManager::instance().findProperty("AchievementStat", "value")->setValue(record, 5);
    EXPECT_EQ(5, record->value());
    EXPECT_EQ(7, valueOf("ACH_RECORD"));
    EXPECT_EQ((Names{"ACH_RECORD", "ACH_RECORD"}), announced);
    EXPECT_EQ((Calls{"SetStat ACH_RECORD int 7", "SetStat ACH_RECORD int 5"}), script->callsStartingWith("SetStat"));

    // Events raise the record once the statistic passes it.
    for (int i = 0; i < 3; ++i)
        send(holder, "collected");
    // From 5 the events give 6, 7 and 8. Only the last is above the record of 7, so only that one
    // raises it.
    EXPECT_EQ(8, record->value());
    EXPECT_EQ(8, valueOf("ACH_RECORD"));
}

TEST_F(StoreAchievementTest, APersistentStatisticWithANewIdMakesItsRecord) {
    StoreLayer::ScriptedStore* script = startStore(true);
    AchievementStat* fresh = stat("ACH_FRESH", 12, true);
    EXPECT_EQ(nullptr, StatisticsManager::instance().findAchievement(FixedSymbol("ACH_FRESH")));
    startScene(holder);
    const StatisticsManager::AchievementEntry* record =
        StatisticsManager::instance().findAchievement(FixedSymbol("ACH_FRESH"));
    ASSERT_NE(nullptr, record);
    // The Def's 12 is lost: the new record begins at 0 and the statistic then takes its value from
    // the record. The store and the announcement follow with that 0.
    EXPECT_EQ(0, record->currentValue);
    EXPECT_EQ(0, record->maxValue);
    EXPECT_EQ(0, record->scope);
    EXPECT_EQ(0, fresh->value());
    EXPECT_EQ((Calls{"SetStat ACH_FRESH int 0"}), script->callsStartingWith("SetStat"));
    EXPECT_EQ((Names{"ACH_FRESH"}), announced);
}

TEST_F(StoreAchievementTest, AUniqueStatisticCountsItsOwnTemplateOnly) {
    StoreLayer::ScriptedStore* script = startStore(true);
    consume("shard", "a.s1");
    consume("coin", "a.c1");
    AchievementUniqueStat* shards = uniqueStat("ACH_SHARDS", "shard");
    startScene(holder);
    EXPECT_EQ(1, shards->value());
    consume("coin", "a.c2");
    consume("orb", "a.o1");
    // Consuming a coin or an orb causes no call at all, not even a repeat of the unchanged 1.
    EXPECT_EQ((Calls{"SetStat ACH_SHARDS int 1"}), script->callsStartingWith("SetStat"));
    consume("shard", "b.s7");
    EXPECT_EQ(2, shards->value());
    EXPECT_EQ((Calls{"SetStat ACH_SHARDS int 1", "SetStat ACH_SHARDS int 2"}), script->callsStartingWith("SetStat"));
    // Its event counts again too; a stage 3 again makes no second listener.
    shards->setInitStage(3);
    // The repeated stage may report the count itself, so its calls are dropped first. After that
    // "recount" sends the unchanged 2 again and the new shard sends 3 once; a second listener
    // would show up as a further entry in the exact list.
    script->calls.clear();
    send(holder, "recount");
    consume("shard", "b.s8");
    EXPECT_EQ((Calls{"SetStat ACH_SHARDS int 2", "SetStat ACH_SHARDS int 3"}), script->callsStartingWith("SetStat"));
    // The count is not saved with the level.
    EXPECT_FALSE(PropertyManager::instance().findProperty("AchievementUniqueStat::Def", "value")->serialisable);
    // The Def and the live component register their properties under separate owner names, so both
    // are checked. A saved count would have no use, since the start of the level counts the
    // consumed objects again.
    EXPECT_FALSE(PropertyManager::instance().findProperty("AchievementUniqueStat", "value")->serialisable);
}

} // namespace
} // namespace KestraneTest
