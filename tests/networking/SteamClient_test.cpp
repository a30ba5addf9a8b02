// The store client's achievements and statistics against the scripted store,
// the delivery rules of the store layer, and the game without a store.
#include <gtest/gtest.h>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/EventManager.h"
#include "core/gameManagement/GameDataFixture.h"
#include "networking/AchievementManager.h"
#include "networking/ScriptedClient.h"
#include "platform/System.h"

namespace KestraneTest {
namespace {

using namespace TUL;
using StoreLayer::ScriptedStore;
using Calls = std::vector<std::string>;

// Runs each test with a client it starts itself, mostly through startScriptedClient, where the
// test plays the store: it queues answers with the script's deliver calls, pumps once to hand them
// over, then compares the recorded calls and the printed lines. The script pointer belongs to the
// store layer, so it dangles after the next shutdown or restart.
class SteamClientTest : public GameDataFixture {
protected:
    // The client stops before the base fixture takes its own set-up down. The variable is removed
    // here as well, so a test that chose "none" can't decide the store of the next one.
    void TearDown() override {
        SteamClient::shutdown();
        unsetenv("KESTRANE_STORE");
        GameDataFixture::TearDown();
    }
    // Pumps once and returns what was printed meanwhile.
    static std::string pump() {
        // Googletest allows one stdout capture at a time, so this can't be called while a test has
        // its own capture open. Such tests call runCallbacks directly.
        testing::internal::CaptureStdout();
        SteamClient::runCallbacks();
        return testing::internal::GetCapturedStdout();
    }
    // Differs from startScriptedClient in two ways: whether the start succeeds is set before the
    // store is installed, and the printed text is returned instead of the script. The shutdown
    // comes first because a test may call this twice in a row.
    static std::string startPrinting(bool succeeds) {
        SteamClient::shutdown();
        auto store = std::make_unique<ScriptedStore>();
        store->startSucceeds = succeeds;
        StoreLayer::install(std::move(store));
        testing::internal::CaptureStdout();
        SteamClient::init();
        return testing::internal::GetCapturedStdout();
    }
    // Dereferences without a check: achievements() is null after a failed start, so this is only
    // for tests whose client is running.
    AchievementManager& manager() { return *SteamClient::achievements(); }
};

FixedSymbol deserter() { return FixedSymbol("ACH_DESERTER"); }

TEST_F(SteamClientTest, StartLinesTellWhetherTheStoreStarted) {
    EXPECT_EQ("initing steam... done: success\n", startPrinting(true));
    EXPECT_TRUE(SteamClient::isInitialized());
    EXPECT_EQ("initing steam... done: failed\n", startPrinting(false));
    EXPECT_FALSE(SteamClient::isInitialized());
    EXPECT_EQ(nullptr, SteamClient::achievements());
}

// The one request is made during init. It is left unanswered here, and three pumps still don't
// repeat it.
TEST_F(SteamClientTest, StatisticsAreRequestedOnceWhenLoggedOn) {
    ScriptedStore* script = startScriptedClient();
    EXPECT_EQ((Calls{"Init", "BLoggedOn", "RequestCurrentStats"}), script->calls);
    for (int i = 0; i < 3; ++i)
        pump();
    EXPECT_EQ(1u, script->count("RequestCurrentStats"));
}

TEST_F(SteamClientTest, AnAchievementUnlockedEarlyWaitsForTheStatistics) {
    ScriptedStore* script = startScriptedClient();
    // Drops the calls of the start (Init, BLoggedOn, RequestCurrentStats), so that the list below
    // holds only what the unlock causes.
    script->calls.clear();
    SteamClient::unlockAchievement(deserter());
    // Not arrived: no answer is made up, none is cached, the store is not asked.
    EXPECT_FALSE(SteamClient::isAchievementUnlocked(deserter()));
    EXPECT_TRUE(manager().achievedCache.empty());
    EXPECT_TRUE(script->calls.empty());
    EXPECT_EQ(1u, manager().pendingAchievements.count(deserter()));

    script->deliverStats(StoreLayer::resultOk);
    // Never inside the call that made the answer: only at the pump.
    EXPECT_TRUE(script->calls.empty());
    EXPECT_EQ("STEAM: Received stats and achievements.\n", pump());
    // The arrival itself empties the queue: the achievement is set first and then stored, with no
    // further call from the game.
    EXPECT_EQ((Calls{"SetAchievement ACH_DESERTER", "StoreStats"}), script->calls);
    EXPECT_TRUE(manager().pendingAchievements.empty());
    EXPECT_TRUE(SteamClient::isAchievementUnlocked(deserter()));
    EXPECT_TRUE(manager().achievedCache.at(deserter()));
}

// While the statistics are missing, one value per name waits, and a new one replaces it only if it
// is larger. With 5, 3, 7 the 3 is dropped and 7 replaces 5, so the store sees a single SetStat
// with 7 and not three calls.
TEST_F(SteamClientTest, WaitingStatisticValuesOnlyRise) {
    struct Case {
        const char* name;
        std::vector<float> values;
        bool asFloat;
        const char* handedOver;
    } cases[] = {
        {"rises again", {5, 3, 7}, false, "SetStat S int 7"},
        {"drops the smaller", {5, 3}, false, "SetStat S int 5"},
        {"equal is dropped", {4, 4}, false, "SetStat S int 4"},
        {"floats", {1.5f, 0.25f, 2.5f}, true, "SetStat S float 2.5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new client for every case: the values of the case before would otherwise already count
        // as arrived, and nothing would wait.
        ScriptedStore* script = startScriptedClient();
        const FixedSymbol stat("S");
        for (float value : c.values) {
            // The argument's type picks the setStat overload, and with it whether the store is
            // handed an int or a float. Without the cast below, the integer cases would go out as
            // floats.
            if (c.asFloat)
                SteamClient::setStat(stat, value);
            else
                SteamClient::setStat(stat, static_cast<i32>(value));
        }
        script->calls.clear();
        script->deliverStats(StoreLayer::resultOk);
        pump();
        EXPECT_EQ((Calls{c.handedOver, "StoreStats"}), script->calls);
        EXPECT_TRUE(manager().pendingStats.empty());
        // Once arrived, a value goes straight to the store.
        script->calls.clear();
        // 1 is below every integer value handed over before, yet it is passed on: the rule that
        // values only rise holds for the waiting ones, not for those set after the arrival.
        SteamClient::setStat(stat, 1);
        EXPECT_EQ((Calls{"SetStat S int 1", "StoreStats"}), script->calls);
    }
}

TEST_F(SteamClientTest, ARefusedAchievementWaitsForTheNextArrival) {
    ScriptedStore* script = startScriptedClient();
    script->deliverStats(StoreLayer::resultOk);
    pump();
    // The script refuses calls by name. Both are still recorded in its list, which is how the test
    // sees that they were tried and that no StoreStats followed.
    script->refused = {"SetAchievement", "SetStat"};
    script->calls.clear();
    SteamClient::unlockAchievement(deserter());
    SteamClient::setStat(FixedSymbol("S"), 9);
    // Refused: queued, and nothing is stored.
    EXPECT_EQ((Calls{"SetAchievement ACH_DESERTER", "SetStat S int 9"}), script->calls);
    EXPECT_EQ(1u, manager().pendingAchievements.count(deserter()));
    EXPECT_EQ(9, manager().pendingStats.at(FixedSymbol("S")).intValue);

    script->refused.clear();
    script->calls.clear();
    // Pumping alone doesn't retry what was refused. Only another arrival of statistics empties the
    // queues, so these three pumps must leave the store unasked.
    for (int i = 0; i < 3; ++i)
        pump();
    EXPECT_TRUE(script->calls.empty());

    script->deliverStats(StoreLayer::resultOk);
    pump();
    // Achievements go before statistics, and each of the two is followed by a StoreStats of its
    // own.
    EXPECT_EQ((Calls{"SetAchievement ACH_DESERTER", "StoreStats", "SetStat S int 9", "StoreStats"}), script->calls);
    EXPECT_TRUE(manager().pendingAchievements.empty());
    EXPECT_TRUE(manager().pendingStats.empty());
}

TEST_F(SteamClientTest, AFailedOrForeignArrivalKeepsTheQueues) {
    ScriptedStore* script = startScriptedClient();
    SteamClient::unlockAchievement(deserter());
    SteamClient::setStat(FixedSymbol("S"), 3);
    // An answer for another application is ignored without a line of output. Two answers are
    // delivered here, but the text below reports only the failed one.
    script->deliverStats(StoreLayer::resultOk, script->app + 1);
    script->deliverStats(StoreLayer::resultFail);
    EXPECT_EQ("STEAM: RequestStats failed (2)\n", pump());
    EXPECT_FALSE(manager().statsReceived);
    EXPECT_EQ(1u, manager().pendingAchievements.size());
    EXPECT_EQ(1u, manager().pendingStats.size());
    EXPECT_EQ(0u, script->count("SetAchievement ACH_DESERTER"));
    // Still queued after a failed answer.
    SteamClient::unlockAchievement(FixedSymbol("ACH_OTHER"));
    EXPECT_EQ(2u, manager().pendingAchievements.size());
}

TEST_F(SteamClientTest, NotificationsOfStoredAchievements) {
    ScriptedStore* script = startScriptedClient();
    script->deliverStats(StoreLayer::resultOk);
    pump();
    // Progress of 3 out of 10 is printed but is not an unlock, so it must not enter the cache. The
    // notification with 0 and 0 further down is the one that counts as unlocked.
    script->deliverAchievementStored("ACH_DESERTER", 3, 10);
    EXPECT_EQ("STEAM: Achievement progress 'ACH_DESERTER' (3/10)\n", pump());
    EXPECT_TRUE(manager().achievedCache.empty());

    script->deliverAchievementStored("ACH_DESERTER", 0, 0);
    // Carries another application's id: it may neither print nor be cached, which is why the cache
    // holds exactly one entry at the end.
    script->deliverAchievementStored("ACH_ELSEWHERE", 0, 0, script->app + 1);
    script->deliverStatsStored(StoreLayer::resultFail);
    // A successful store is silent, so the expected text has a line for the failure only.
    script->deliverStatsStored(StoreLayer::resultOk);
    EXPECT_EQ("STEAM: Achievement unlocked 'ACH_DESERTER'\nSTEAM: StoreStats failed (2)\n", pump());
    // Answered from the cache, without asking the store.
    script->calls.clear();
    EXPECT_TRUE(SteamClient::isAchievementUnlocked(deserter()));
    EXPECT_TRUE(script->calls.empty());
    EXPECT_EQ(1u, manager().achievedCache.size());
}

TEST_F(SteamClientTest, ClearingKeepsTheCachedAnswerAndAFailedQueryCachesNothing) {
    ScriptedStore* script = startScriptedClient();
    script->deliverStats(StoreLayer::resultOk);
    pump();
    script->achievements["ACH_DESERTER"] = true;
    // The store holds the achievement but refuses the query. The answer is then false without
    // being cached; a cached false would hide the true value once the store answers again.
    script->refused = {"GetAchievement"};
    EXPECT_FALSE(SteamClient::isAchievementUnlocked(deserter()));
    EXPECT_TRUE(manager().achievedCache.empty());
    script->refused.clear();
    EXPECT_TRUE(SteamClient::isAchievementUnlocked(deserter()));

    script->calls.clear();
    SteamClient::clearAchievement(deserter());
    EXPECT_EQ((Calls{"ClearAchievement ACH_DESERTER", "StoreStats"}), script->calls);
    EXPECT_FALSE(script->achievements["ACH_DESERTER"]);
    // The store now says false, but the query made before the clearing cached true, and clearing
    // leaves that entry in place.
    EXPECT_TRUE(SteamClient::isAchievementUnlocked(deserter()));

    script->calls.clear();
    SteamClient::resetAllStats();
    // Unlike clearing a single achievement, the reset isn't followed by a StoreStats.
    EXPECT_EQ((Calls{"ResetAllStats with achievements"}), script->calls);
}

TEST_F(SteamClientTest, TheUserAndTheWorkshopPage) {
    ScriptedStore* script = startScriptedClient(0x01100001deadbeefull);
    EXPECT_EQ(0x01100001deadbeefull, SteamClient::getSteamId());
    // The account id is the low 32 bits of the 64-bit user id: 0x01100001deadbeef gives
    // 0xdeadbeef.
    EXPECT_EQ(0xdeadbeefu, SteamClient::getAccountId());
    ASSERT_NE(nullptr, SteamClient::getPersonaName());
    EXPECT_STREQ("Scripted Player", SteamClient::getPersonaName());
    EXPECT_EQ("Scripted Player", System::getPlayerName());
    SteamClient::openWorkshop();
    ASSERT_EQ(1u, script->openedPages.size());
    EXPECT_EQ(std::string(StoreLayer::communityHost) + "/workshop/browse/?appid=4400", script->openedPages[0]);

    // The warning is printed at the pump and not when it is sent; otherwise it would fall outside
    // the capture in pump() and the comparison would fail.
    script->sendWarning(1, "disk nearly full");
    EXPECT_EQ("Steam says: disk nearly full\n", pump());

    SteamClient::shutdown();
    // With the client stopped, the player's name falls back from the store's persona to the
    // system's user name.
    EXPECT_EQ(System::getUserName(), System::getPlayerName());
    EXPECT_EQ(0u, SteamClient::getSteamId());
    EXPECT_EQ(nullptr, SteamClient::getPersonaName());
}

TEST_F(SteamClientTest, WithoutAStoreTheGameRunsOn) {
    // Selected the way a player or a test machine would.
    setenv("KESTRANE_STORE", "none", 1);
    testing::internal::CaptureStdout();
    SteamClient::init();
    EXPECT_EQ("initing steam... done: failed\n", testing::internal::GetCapturedStdout());
    EXPECT_FALSE(SteamClient::isInitialized());
    EXPECT_EQ(System::getUserName(), System::getPlayerName());
    EXPECT_EQ(nullptr, SteamClient::getPersonaName());
    EXPECT_EQ(0u, SteamClient::getSteamId());
    EXPECT_FALSE(SteamClient::refreshWorkshopItems());
    PackageInfo package;
    package.id = FixedSymbol("p");
    EXPECT_FALSE(SteamClient::startPublishing(&package));
    // None of these calls has a manager or a store behind it. They must return without effect, so
    // the game needn't check for a store before each of them.
    SteamClient::unlockAchievement(deserter());
    SteamClient::setStat(FixedSymbol("S"), 1.0f);
    SteamClient::clearAchievement(deserter());
    SteamClient::resetAllStats();
    SteamClient::openWorkshop();
    EXPECT_FALSE(SteamClient::isAchievementUnlocked(deserter()));
    for (int frame = 0; frame < 100; ++frame)
        EXPECT_EQ("", pump());
    SteamClient::shutdown();
}

// ---- The local store ----------------------------------------------------------------

TEST_F(SteamClientTest, TheLocalStoreKeepsStatisticsAcrossRuns) {
    const std::string stats = userFolder() + "store/stats.xml";
    testing::internal::CaptureStdout();
    // No store is installed by the test, so init chooses one itself; this one keeps its statistics
    // in the user folder.
    SteamClient::init();
    ASSERT_TRUE(SteamClient::isInitialized());
    const u64 user = SteamClient::getSteamId();
    EXPECT_NE(0u, user);
    // Queued until the statistics arrive, at the first pump.
    SteamClient::unlockAchievement(deserter());
    SteamClient::setStat(FixedSymbol("FLIGHTS"), 12);
    EXPECT_FALSE(System::fileExists(stats.c_str()));
    // Several pumps, because an answer made during one pump waits for the next: first the
    // statistics arrive and the queues are handed over, then the notice of the stored achievement
    // follows.
    for (int i = 0; i < 3; ++i)
        SteamClient::runCallbacks();
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, printed.find("STEAM: Received stats and achievements.\n")) << printed;
    EXPECT_NE(std::string::npos, printed.find("STEAM: Achievement unlocked 'ACH_DESERTER'\n")) << printed;
    const std::string written = readAll(stats);
    EXPECT_NE(std::string::npos, written.find("<achievement name=\"ACH_DESERTER\" achieved=\"1\"")) << written;
    EXPECT_NE(std::string::npos, written.find("<stat name=\"FLIGHTS\" type=\"int\" value=\"12\"")) << written;
    SteamClient::shutdown();

    // The next run: the same user and what was stored.
    testing::internal::CaptureStdout();
    SteamClient::init();
    SteamClient::runCallbacks();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(user, SteamClient::getSteamId());
    EXPECT_TRUE(SteamClient::isAchievementUnlocked(deserter()));
    EXPECT_FALSE(SteamClient::isAchievementUnlocked(FixedSymbol("ACH_OTHER")));
    SteamClient::resetAllStats();
    // No pump lies between the reset and this read, so the file must already be rewritten when
    // resetAllStats returns.
    EXPECT_EQ(std::string::npos, readAll(stats).find("ACH_DESERTER"));
    SteamClient::shutdown();

    // A damaged file is reported and never replaced by empty statistics.
    putAt(stats, "<stats><stat name=");
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    SteamClient::init();
    SteamClient::runCallbacks();
    // The statistics never arrived, so this unlock only joins the queue. Handing it over would
    // store the statistics and write over the damaged file, which is compared unchanged below.
    SteamClient::unlockAchievement(deserter());
    SteamClient::runCallbacks();
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, out.find("STEAM: RequestStats failed (2)")) << out;
    EXPECT_NE(std::string::npos, errors.find("stats.xml' can't be read")) << errors;
    EXPECT_EQ("<stats><stat name=", readAll(stats));
    EXPECT_EQ(1u, SteamClient::achievements()->pendingAchievements.size());
}

// ---- Delivery rules of the store layer --------------------------------------------

struct Counter {
    int calls = 0;
    u64 lastId = 0;
};

TEST_F(SteamClientTest, AnswersArriveOnlyAtAPumpAfterTheCall) {
    startScriptedClient();
    Counter counter;
    StoreLayer::CallResult<StoreLayer::PublishFileResult> holder;
    const StoreLayer::CallHandle call = StoreLayer::newCall();
    holder.set(call, [&](const StoreLayer::PublishFileResult& r) {
        ++counter.calls;
        counter.lastId = r.publishedFileId;
        // Handed over during a pump: waits for the next one.
        const StoreLayer::CallHandle again = StoreLayer::newCall();
        // The holder is set again from inside its own answer, so the layer has to allow a new call
        // to take its place while the old one is still running.
        holder.set(again, [&](const StoreLayer::PublishFileResult& r2) {
            ++counter.calls;
            counter.lastId = r2.publishedFileId;
        });
        StoreLayer::complete(again, StoreLayer::PublishFileResult{StoreLayer::resultOk, 2});
    });
    StoreLayer::complete(call, StoreLayer::PublishFileResult{StoreLayer::resultOk, 1});
    // Completing a call only queues the answer. The count then goes 0, 1, 2 over two pumps, and a
    // third pump adds nothing, since each answer is delivered once.
    EXPECT_EQ(0, counter.calls);
    pump();
    EXPECT_EQ(1, counter.calls);
    EXPECT_EQ(1u, counter.lastId);
    pump();
    EXPECT_EQ(2, counter.calls);
    EXPECT_EQ(2u, counter.lastId);
    pump();
    EXPECT_EQ(2, counter.calls);
}

TEST_F(SteamClientTest, ReissuedCancelledOrDestroyedHoldersAreNeverCalled) {
    startScriptedClient();
    Counter counter;
    StoreLayer::CallResult<StoreLayer::PublishFileResult> reissued;
    const StoreLayer::CallHandle first = StoreLayer::newCall();
    const StoreLayer::CallHandle second = StoreLayer::newCall();
    // Each holder that must stay silent adds an amount of its own, so a wrong total tells which
    // one was called: 102 instead of 2 would mean the replaced call.
    reissued.set(first, [&](const StoreLayer::PublishFileResult&) { counter.calls += 100; });
    reissued.set(second, [&](const StoreLayer::PublishFileResult& r) {
        ++counter.calls;
        counter.lastId = r.publishedFileId;
    });
    StoreLayer::complete(first, StoreLayer::PublishFileResult{StoreLayer::resultOk, 1});
    StoreLayer::complete(second, StoreLayer::PublishFileResult{StoreLayer::resultOk, 2});

    StoreLayer::CallResult<StoreLayer::PublishFileResult> cancelled;
    const StoreLayer::CallHandle third = StoreLayer::newCall();
    cancelled.set(third, [&](const StoreLayer::PublishFileResult&) { counter.calls += 1000; });
    // Cancelled before the answer is completed, so the answer finds no receiver at the pump.
    cancelled.cancel();
    StoreLayer::complete(third, StoreLayer::PublishFileResult{});

    const StoreLayer::CallHandle fourth = StoreLayer::newCall();
    {
        StoreLayer::CallResult<StoreLayer::PublishFileResult> destroyed;
        destroyed.set(fourth, [&](const StoreLayer::PublishFileResult&) { counter.calls += 10000; });
    }
    StoreLayer::complete(fourth, StoreLayer::PublishFileResult{});

    // A holder that deletes itself inside its answer, and an answer of the
    // wrong kind for a handle, which is dropped: the holder gets the answer
    // of its own kind (id 6), never the other (id 5), whose fields lie at
    // the same places.
    auto* own = new StoreLayer::CallResult<StoreLayer::PublishFileResult>();
    const StoreLayer::CallHandle fifth = StoreLayer::newCall();
    // The lines after the delete still use the captured counter and the answer, so both the
    // function and the answer have to outlive the holder while a pump is calling it.
    own->set(fifth, [&, own](const StoreLayer::PublishFileResult& r) {
        delete own;
        ++counter.calls;
        counter.lastId = r.publishedFileId;
    });
    StoreLayer::complete(fifth, StoreLayer::UpdatePublishedFileResult{StoreLayer::resultOk, 5});
    StoreLayer::complete(fifth, StoreLayer::PublishFileResult{StoreLayer::resultOk, 6});
    pump();
    // Two answers count: the reissued call with id 2 and the self-deleting holder with id 6, which
    // comes last because it was completed last.
    EXPECT_EQ(2, counter.calls);
    EXPECT_EQ(6u, counter.lastId);
}

TEST_F(SteamClientTest, ShutdownDropsEverythingOutstanding) {
    ScriptedStore* script = startScriptedClient();
    Counter counter;
    StoreLayer::CallResult<StoreLayer::PublishFileResult> holder;
    const StoreLayer::CallHandle call = StoreLayer::newCall();
    holder.set(call, [&](const StoreLayer::PublishFileResult&) { ++counter.calls; });
    // Leaves an answer queued and undelivered. Together with the statistics and the refresh below,
    // it gives the shutdown several kinds of outstanding work to drop.
    StoreLayer::complete(call, StoreLayer::PublishFileResult{});
    SteamClient::unlockAchievement(deserter());
    script->deliverStats(StoreLayer::resultOk);
    SteamClient::refreshWorkshopItems();
    SteamClient::shutdown();
    EXPECT_EQ(0u, StoreLayer::pendingCount());

    // Started again: nothing of the earlier run arrives.
    ScriptedStore* next = startScriptedClient();
    // Removes the calls of the new start, so that anything recorded during the pumps would have to
    // come from the earlier run.
    next->calls.clear();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ("", pump());
    // The holder is still alive and was never cancelled. It stays uncalled because the shutdown
    // discarded its queued answer.
    EXPECT_EQ(0, counter.calls);
    EXPECT_TRUE(next->calls.empty());
    EXPECT_FALSE(SteamClient::achievements()->statsReceived);
}

} // namespace
} // namespace KestraneTest
