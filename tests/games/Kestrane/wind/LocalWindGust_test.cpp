// The local wind gust: its cells, the start-up ramp, the timed cycle on the
// task manager, blowing on activation, and the events it sends.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Kestrane/wind/LocalWindGust.h"
#include "Kestrane/wind/WindDrawer.h"
#include <tinyxml.h>

#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"
#include "games/Kestrane/wind/WindPaintTestSupport.h"

namespace KestraneTest {
namespace {

using TUL::ForceGrid;
using TUL::V2f;
using TulvarGames::LocalWindGust;

// Each test drives a gust component tick by tick and reads the outcome from the grid's cells, the
// task manager and the node's events. A blow climbs to full strength over its start-up. Only then
// is the stop task scheduled, with a randomly drawn length, and a stop in turn schedules the next
// start after a drawn pause less the start-up. Tests that predict random values draw them first
// and then put the seed back, so the order of draws must match the component's. Events reach the
// tests through vectors that gust() hooks up before it attaches the component.
constexpr float frameTime = 1.0f / 60.0f;
// One frame's lateness of a task, and the float slack of the clock.
constexpr float late = frameTime + 1e-4f;

// Holds the one grid and the event records a test reads. The square at the origin serves as the
// common place, so the cell helpers below work only for gusts that were there when attached.
class LocalWindGustTest : public WindPaintFixture {
protected:
    // The base set-up runs first because makeGrid and the other helpers belong to the base
    // fixture. The grid has to exist before a gust is attached.
    void SetUp() override {
        WindPaintFixture::SetUp();
        grid = makeGrid();
    }
    // A gust on a static square of half size 4 at the position; at the
    // origin its cells are the columns 9 to 11 of the rows 4 to 6.
    LocalWindGust* gust(const LocalWindGust::Def& def, V2f at = V2f(0.0f, 0.0f)) {
        TUL::Node* node = paintBody("gust", at, 4.0f);
        // The listeners go on before the component is attached, since a gust with blowOnLevelStart
        // sends blowStarted during attach itself. Hooked up later, they would miss that first
        // event.
        started = &listen(node, "blowStarted");
        stopped = &listen(node, "blowStopped");
        onEvent(node, "blowStarted", [this](void*) { startTimes.push_back(now()); });
        onEvent(node, "blowStopped", [this](void*) { stopTimes.push_back(now()); });
        return attach<LocalWindGust>(node, def);
    }
    // The two V2f ranges are (minimum, maximum) in seconds; equal ends such as (0.3, 0.3) make the
    // timing fixed. blowOnActivate and blowOnLevelStart keep the defaults of the Def, so a test
    // that needs either sets it afterwards.
    static LocalWindGust::Def timed(V2f direction, float strength, float startUp, V2f duration, V2f pause) {
        LocalWindGust::Def def;
        def.blowDirection = direction;
        def.blowStrength = strength;
        def.startUpDuration = startUp;
        def.blowDuration = duration;
        def.blowPause = pause;
        return def;
    }
    // Whether every cell of the square at the origin holds the force.
    bool homeCellsHold(V2f force, float tolerance = 1e-5f) {
        // Reads only the dynamic force and compares x and y separately. Called with (0, 0), it is
        // the tests' check that no wind is blowing.
        for (TUL::u32 row = 4; row <= 6; ++row)
            for (TUL::u32 column = 9; column <= 11; ++column) {
                const V2f held = cellOf(grid, column, row).dynamicForce;
                if (std::fabs(held.x - force.x) > tolerance || std::fabs(held.y - force.y) > tolerance) return false;
            }
        return true;
    }
    // The nine grid indices of the home square, as a set so that it compares directly with
    // gustCells() whatever order the cells were found in.
    std::set<TUL::u32> homeCells() {
        std::set<TUL::u32> cells;
        for (TUL::u32 row = 4; row <= 6; ++row)
            for (TUL::u32 column = 9; column <= 11; ++column) cells.insert(indexOf(grid, column, row));
        return cells;
    }
    // Being scheduled differs from being valid: the stop task exists from attaching on, yet is not
    // scheduled until a blow reaches full strength.
    static bool scheduled(TUL::PoolHandle task) { return TUL::TaskManager::instance().isScheduled(task); }
    static float timeLeft(TUL::PoolHandle task) { return TUL::TaskManager::instance().timeLeft(task); }

    ForceGrid* grid = nullptr;
    // Null until gust() runs, and pointed at the newest gust's node by each further call. The
    // vector collects the pointer sent with each event, which is the gust itself.
    std::vector<void*>* started = nullptr;
    std::vector<void*>* stopped = nullptr;
    // Unlike the vectors above, these hold clock times and gather them from every gust a test
    // makes.
    std::vector<float> startTimes;
    std::vector<float> stopTimes;
};

TEST_F(LocalWindGustTest, WithoutStartUpTheFirstStepBlowsFullyAndSchedulesTheStop) {
    LocalWindGust::Def def = timed(V2f(3.0f, 4.0f), 10.0f, 0.0f, V2f(0.5f, 1.5f), V2f(2.0f, 3.0f));
    def.blowOnLevelStart = true;
    // Stage 4 draws the first pause, then the blow its length.
    const float pause = TUL::randomRange(2.0f, 3.0f);
    const float length = TUL::randomRange(0.5f, 1.5f);
    // Rewinds the generator so the gust repeats the two draws just made. Any other draw between
    // here and attaching would shift the sequence and break the expected values.
    TUL::setRandomSeed(seed);
    LocalWindGust* draught = gust(def);
    EXPECT_EQ(homeCells(), draught->gustCells());
    EXPECT_TRUE(draught->blowing());
    ASSERT_EQ(1u, started->size());
    EXPECT_EQ(draught, started->front());
    EXPECT_EQ(length, draught->blowLength());
    // The first timed start is scheduled although a blow is already under way from the level
    // start. With a start-up of 0 nothing is taken off the pause.
    EXPECT_NEAR(pause, timeLeft(draught->startTask()), 1e-4f);
    EXPECT_FALSE(scheduled(draught->stopTask()));
    EXPECT_TRUE(homeCellsHold(V2f(0.0f, 0.0f)));

    tick();
    // The direction is normalised before the strength is applied: (3, 4) has length 5, so (0.6,
    // 0.8) times 10 gives (6, 8).
    EXPECT_TRUE(homeCellsHold(V2f(6.0f, 8.0f)));
    EXPECT_EQ(1.0f, draught->blowLevel());
    EXPECT_EQ(0.0f, draught->blowStart());
    ASSERT_TRUE(scheduled(draught->stopTask()));
    EXPECT_NEAR(length, timeLeft(draught->stopTask()), 1e-4f);
    // Only the dynamic force: the cells' fading stays untouched.
    EXPECT_EQ(0.0f, cellOf(grid, 10, 5).fadeStart);
    EXPECT_EQ(V2f(0.0f, 0.0f), cellOf(grid, 12, 5).dynamicForce);
}

// The level is the square of the elapsed share of the start-up, so half the time gives a quarter
// of the force. The stop must stay unscheduled for the whole ramp, because the blow length counts
// from full strength.
TEST_F(LocalWindGustTest, HalfwayThroughTheRampTheCellsHoldAQuarter) {
    LocalWindGust::Def def = timed(V2f(-2.0f, 0.0f), 8.0f, 0.5f, V2f(1.0f, 1.0f), V2f(10.0f, 10.0f));
    def.blowOnLevelStart = true;
    LocalWindGust* draught = gust(def);
    EXPECT_EQ(now(), draught->blowStart());
    EXPECT_EQ(V2f(-8.0f, 0.0f), draught->blowForce());
    for (int frame = 1; frame <= 14; ++frame) {
        tick();
        // A start-up of 0.5 s is 30 frames. At frame 6, t = 0.2 and the cells hold -8 * 0.04 =
        // -0.32.
        const float t = static_cast<float>(frame) / 30.0f;
        ASSERT_TRUE(homeCellsHold(V2f(-8.0f * t * t, 0.0f), 1e-4f)) << frame;
        ASSERT_FALSE(scheduled(draught->stopTask())) << frame;
    }
    // Frame 15: t = 0.5, the level is 0.25 and the force -8 * 0.25 = -2.
    tick();
    EXPECT_TRUE(homeCellsHold(V2f(-2.0f, 0.0f), 1e-4f));
    EXPECT_NEAR(0.25f, draught->blowLevel(), 1e-5f);
    ASSERT_TRUE(tickUntil([&] { return draught->blowLevel() == 1.0f; }, 30));
    EXPECT_TRUE(homeCellsHold(V2f(-8.0f, 0.0f)));
    EXPECT_TRUE(scheduled(draught->stopTask()));
}

TEST_F(LocalWindGustTest, ATimedCycleStartsAPauseLessTheStartUpAfterTheStop) {
    const float startUp = 0.25f;
    const V2f duration(0.5f, 1.0f);
    const V2f pause(1.0f, 2.0f);
    // Four draws in the order the gust makes them: a pause and a length for each blow. Swapping
    // two of these lines would pair the values with the wrong ranges.
    const float firstPause = TUL::randomRange(pause.x, pause.y);
    const float firstLength = TUL::randomRange(duration.x, duration.y);
    const float secondPause = TUL::randomRange(pause.x, pause.y);
    const float secondLength = TUL::randomRange(duration.x, duration.y);
    TUL::setRandomSeed(seed);
    const V2f full(0.0f, 4.0f);
    const float attached = now();
    LocalWindGust* draught = gust(timed(V2f(0.0f, 2.0f), 4.0f, startUp, duration, pause));
    std::vector<float> fullTimes;
    bool wasFull = false;
    // At the longest draws the second stop comes after 2 + 1 + 2 + 1 = 6 s, about 360 frames, so
    // 900 leaves ample room.
    const bool done = tickUntil(
        [&] {
            const bool isFull = draught->blowing() && homeCellsHold(full);
            // Records only the change to full strength. Without wasFull, each frame of a blow at
            // full strength would add another time.
            if (isFull && !wasFull) fullTimes.push_back(now());
            wasFull = isFull;
            // Still between the blows.
            if (!draught->blowing() && !homeCellsHold(V2f(0.0f, 0.0f))) ADD_FAILURE() << "wind after a stop";
            return stopTimes.size() == 2;
        },
        900);
    ASSERT_TRUE(done);
    ASSERT_EQ(2u, startTimes.size());
    ASSERT_EQ(2u, fullTimes.size());
    // One-sided on purpose: a task runs on the first tick at or after its due time, so it may be
    // late by the slack but early only by rounding.
    auto within = [](float expected, float actual, float slack) {
        return actual >= expected - 1e-4f && actual <= expected + slack;
    };
    EXPECT_PRED3(within, attached + firstPause - startUp, startTimes[0], late);
    EXPECT_PRED3(within, startTimes[0] + startUp, fullTimes[0], late);
    EXPECT_PRED3(within, fullTimes[0] + firstLength, stopTimes[0], late);
    // The stop at T: the next blow starts at T + pause - startUp and is at
    // full strength at T + pause.
    EXPECT_PRED3(within, stopTimes[0] + secondPause - startUp, startTimes[1], late);
    // Twice the slack, because two delays can add up: the start may come a frame late, and the
    // ramp counted from it may end a frame late as well.
    EXPECT_PRED3(within, stopTimes[0] + secondPause, fullTimes[1], 2.0f * late);
    EXPECT_PRED3(within, fullTimes[1] + secondLength, stopTimes[1], late);
    EXPECT_TRUE(homeCellsHold(V2f(0.0f, 0.0f)));
    EXPECT_TRUE(scheduled(draught->startTask()));
}

// A direction of length 0 cannot be normalised, so the force has to come out as zero. The tasks
// and events do not depend on the force and go on as usual.
TEST_F(LocalWindGustTest, AGustWithoutDirectionBlowsNothingButKeepsItsCycle) {
    LocalWindGust* still = gust(timed(V2f(0.0f, 0.0f), 5.0f, 0.1f, V2f(0.2f, 0.2f), V2f(0.3f, 0.3f)));
    ASSERT_TRUE(tickUntil(
        [&] {
            EXPECT_TRUE(homeCellsHold(V2f(0.0f, 0.0f)));
            return stopped->size() == 3;
        },
        600));
    EXPECT_EQ(V2f(0.0f, 0.0f), still->blowForce());
    EXPECT_GE(started->size(), 3u);
    EXPECT_TRUE(scheduled(still->startTask()));
}

TEST_F(LocalWindGustTest, ANegativeMinimumPauseEndsTheCycleAfterTheFirstStop) {
    LocalWindGust* once = gust(timed(V2f(1.0f, 0.0f), 5.0f, 0.1f, V2f(0.3f, 0.3f), V2f(-1.0f, 0.5f)));
    // The first blow is scheduled all the same.
    ASSERT_TRUE(tickUntil([&] { return stopped->size() == 1; }, 120));
    EXPECT_EQ(1u, started->size());
    EXPECT_FALSE(scheduled(once->startTask()));
    // Four seconds, far longer than the largest pause of 0.5 s, so a start still pending somewhere
    // would show up as a second event.
    ticks(240);
    EXPECT_EQ(1u, started->size());
    EXPECT_EQ(1u, stopped->size());
    EXPECT_TRUE(homeCellsHold(V2f(0.0f, 0.0f)));
}

// Only a negative minimum ends the cycle: a minimum of exactly 0 blows on.
TEST_F(LocalWindGustTest, AMinimumPauseOfZeroKeepsTheCycle) {
    LocalWindGust* again = gust(timed(V2f(1.0f, 0.0f), 5.0f, 0.1f, V2f(0.3f, 0.3f), V2f(0.0f, 0.5f)));
    ASSERT_TRUE(tickUntil([&] { return stopped->size() == 1; }, 120));
    // Either state is right. The start-up of 0.1 s comes off the drawn pause, so a draw of 0.05
    // leaves no time to wait and the blow may already have begun, while a draw of 0.4 leaves the
    // start scheduled.
    EXPECT_TRUE(scheduled(again->startTask()) || again->blowing()) << "the next blow is on its way";
    EXPECT_TRUE(tickUntil([&] { return stopped->size() == 2; }, 240));
    EXPECT_EQ(2u, started->size());
}

TEST_F(LocalWindGustTest, OnActivationItBlowsUntilDeactivatedAndSchedulesNothing) {
    LocalWindGust::Def def = timed(V2f(1.0f, 0.0f), 5.0f, 0.2f, V2f(0.5f, 0.5f), V2f(0.5f, 0.5f));
    def.blowOnActivate = true;
    // Both flags are set to show that they do not add up: attaching sends a single blowStarted,
    // and blowOnActivate keeps the timed cycle out.
    def.blowOnLevelStart = true;
    LocalWindGust* switched = gust(def);
    EXPECT_EQ(1u, started->size());
    EXPECT_FALSE(scheduled(switched->startTask()));
    // Far past its blow length and pause: still blowing at full strength.
    ticks(180);
    EXPECT_TRUE(switched->blowing());
    EXPECT_TRUE(homeCellsHold(V2f(5.0f, 0.0f)));
    EXPECT_EQ(0u, stopped->size());
    EXPECT_FALSE(scheduled(switched->stopTask()));
    EXPECT_FALSE(scheduled(switched->startTask()));

    switched->setActive(false);
    EXPECT_FALSE(switched->blowing());
    // No tick lies between the deactivation and this check, so the cells must be cleared and
    // blowStopped sent within setActive itself.
    EXPECT_TRUE(homeCellsHold(V2f(0.0f, 0.0f)));
    ASSERT_EQ(1u, stopped->size());
    EXPECT_EQ(switched, stopped->front());
    EXPECT_FALSE(scheduled(switched->startTask()));
    EXPECT_FALSE(scheduled(switched->stopTask()));
    ticks(180);
    EXPECT_EQ(1u, started->size());
    EXPECT_EQ(1u, stopped->size());

    switched->setActive(true);
    EXPECT_EQ(2u, started->size());
    // Half a second, enough for the new ramp of 0.2 s, which starts again from zero.
    ticks(30);
    EXPECT_TRUE(homeCellsHold(V2f(5.0f, 0.0f)));

    // Without blowOnActivate activation changes nothing of the cycle.
    LocalWindGust* timedGust = gust(timed(V2f(1.0f, 0.0f), 5.0f, 0.2f, V2f(0.5f, 0.5f), V2f(3.0f, 3.0f)));
    timedGust->setActive(false);
    EXPECT_TRUE(scheduled(timedGust->startTask()));
}

// A gust writes its cells during the ramp but not while it holds full strength. A stamp made in
// between therefore stays until the next ramp overwrites it.
TEST_F(LocalWindGustTest, ABrushStampOnAGustCellFadesItAndTheNextRampWritesOverIt) {
    LocalWindGust* draught = gust(timed(V2f(1.0f, 0.0f), 5.0f, 0.2f, V2f(2.0f, 2.0f), V2f(0.3f, 0.3f)));
    TulvarGames::WindDrawer::Def still;
    // A target force of 0 makes the brush calm the cell instead of blowing, so its effect stands
    // out against the gust's force of 5.
    still.targetForce = 0.0f;
    still.startUpDuration = 0.2f;
    still.sustainDuration = 0.0f;
    still.decayDuration = 0.3f;
    TUL::Node* pen = paintBody("pen", V2f(30.0f, 0.0f), 1.0f);
    attach<TulvarGames::WindDrawer>(pen, still);
    ASSERT_TRUE(tickUntil([&] { return homeCellsHold(V2f(5.0f, 0.0f)); }, 60));
    // One frame over the cell (10, 5).
    moveTo(pen, V2f(0.0f, 0.0f));
    tick();
    EXPECT_EQ(now(), cellOf(grid, 10, 5).fadeStart);
    moveTo(pen, V2f(30.0f, 0.0f));
    // 72 frames are 1.2 s: longer than the stamp's 0.2 + 0 + 0.3 s, yet short of the blow's 2 s at
    // full strength. The cell has finished fading while the gust still blows.
    ticks(72);
    ASSERT_TRUE(draught->blowing());
    EXPECT_EQ(V2f(0.0f, 0.0f), cellOf(grid, 10, 5).dynamicForce);
    EXPECT_EQ(V2f(5.0f, 0.0f), cellOf(grid, 9, 4).dynamicForce);

    ASSERT_TRUE(tickUntil([&] { return started->size() == 2; }, 180));
    tick();
    ASSERT_GT(cellOf(grid, 9, 4).dynamicForce.x, 0.0f);
    // One step into the new ramp the stamped cell matches its neighbour again, so the old fade no
    // longer acts on it.
    EXPECT_EQ(cellOf(grid, 9, 4).dynamicForce, cellOf(grid, 10, 5).dynamicForce);
    ASSERT_TRUE(tickUntil([&] { return draught->blowLevel() == 1.0f; }, 30));
    EXPECT_TRUE(homeCellsHold(V2f(5.0f, 0.0f)));
}

// The cells are gathered once, when the gust is attached, and are not looked up again for a later
// blow.
TEST_F(LocalWindGustTest, AMovedGustKeepsBlowingIntoTheCellsOfItsFirstPlace) {
    LocalWindGust* draught = gust(timed(V2f(0.0f, -1.0f), 3.0f, 0.0f, V2f(1.0f, 1.0f), V2f(10.0f, 10.0f)));
    moveTo(draught->getNode(), V2f(30.0f, 0.0f));
    tick();
    // Started by hand, as the pause of 10 s keeps the timed start out of the test. With no
    // start-up, the next tick brings full strength.
    draught->startBlow();
    tick();
    EXPECT_EQ(homeCells(), draught->gustCells());
    EXPECT_TRUE(homeCellsHold(V2f(0.0f, -3.0f)));
    EXPECT_EQ(V2f(0.0f, 0.0f), cellOf(grid, 15, 5).dynamicForce);
}

TEST_F(LocalWindGustTest, ReleasedWhileAStartIsScheduledItLeavesNoTask) {
    LocalWindGust* draught = gust(timed(V2f(1.0f, 0.0f), 5.0f, 0.2f, V2f(1.0f, 1.0f), V2f(0.5f, 0.5f)));
    // The handles are copied out while the gust lives; after the release they are the only way to
    // ask about its tasks.
    const TUL::PoolHandle start = draught->startTask();
    const TUL::PoolHandle stop = draught->stopTask();
    ASSERT_TRUE(scheduled(start));
    const TUL::u32 before = TUL::TaskManager::instance().liveCount();
    TUL::Node::destroy(draught->getNode(), false);
    tick();
    EXPECT_FALSE(TUL::TaskManager::instance().isValid(start));
    EXPECT_FALSE(TUL::TaskManager::instance().isValid(stop));
    // Both tasks are gone, the scheduled start as well as the stop that was never scheduled.
    EXPECT_EQ(before - 2, TUL::TaskManager::instance().liveCount());
    // The start was due after 0.5 - 0.2 = 0.3 s, about 18 frames, so 120 frames would expose a
    // callback into the released gust.
    ticks(120);
    EXPECT_TRUE(startTimes.empty());
    EXPECT_TRUE(homeCellsHold(V2f(0.0f, 0.0f)));
}

TEST_F(LocalWindGustTest, WithoutGridOrFixtureItSaysSoOnceAndStillCycles) {
    const LocalWindGust::Def def = timed(V2f(1.0f, 0.0f), 5.0f, 0.1f, V2f(0.2f, 0.2f), V2f(0.3f, 0.3f));
    TUL::Node* bare = TUL::Node::create("bare", TUL::Symbol());
    std::vector<void*>& bareStops = listen(bare, "blowStopped");
    LocalWindGust* unfixed = nullptr;
    std::string told = quietly([&] {
        unfixed = attach<LocalWindGust>(bare, def);
        // Two seconds hold several cycles of about 0.3 + 0.2 = 0.5 s. The message must still
        // appear once, not once for each blow.
        ticks(120);
    });
    EXPECT_EQ(1, count(told, "has no Box2dFixture")) << told;
    EXPECT_TRUE(unfixed->gustCells().empty());
    EXPECT_GE(bareStops.size(), 2u);
    for (const ForceGrid::Cell& cell : grid->cells) ASSERT_EQ(V2f(0.0f, 0.0f), cell.dynamicForce);

    // The grid member is not to be used after this, nor the helpers that read it, so the second
    // half checks only the message and the events.
    TUL::Node::destroy(grid->getNode(), false);
    LocalWindGust* gridless = nullptr;
    told = quietly([&] {
        gridless = gust(def);
        ticks(120);
    });
    EXPECT_EQ(1, count(told, "no node 'forceGrid'")) << told;
    EXPECT_EQ(nullptr, gridless->forceGrid());
    EXPECT_GE(stopped->size(), 2u);
}

TEST_F(LocalWindGustTest, PropertiesInTheirOrderWithHintsAndAReusedSlot) {
    std::vector<TUL::PropertyBase*> list;
    TUL::ComponentManager::getDefProperties(list, TUL::Symbol("LocalWindGust"));
    std::vector<std::string> own;
    // The list also carries properties owned by other classes; only those of the gust's own Def
    // are compared, and their order counts.
    for (const TUL::PropertyBase* property : list)
        if (std::string(property->ownerClass.c_str()) == "LocalWindGust::Def") own.push_back(property->name.c_str());
    EXPECT_EQ((std::vector<std::string>{"blowDirection", "blowStrength", "blowDuration", "blowPause",
                                        "startUpDuration", "blowOnActivate", "blowOnLevelStart"}),
              own);
    const struct {
        const char* name;
        const char* hint;
    } hints[] = {{"blowDirection", ""},      {"blowStrength", "step=0.25 min=0 max=50"},
                 {"blowDuration", ""},       {"blowPause", ""},
                 {"startUpDuration", "step=0.1 min=0"}, {"blowOnActivate", ""},
                 {"blowOnLevelStart", ""}};
    for (const auto& h : hints) {
        const TUL::PropertyBase* live = TUL::PropertyManager::instance().findProperty("LocalWindGust", h.name);
        ASSERT_NE(nullptr, live) << h.name;
        EXPECT_EQ(h.hint, live->hint) << h.name;
        EXPECT_TRUE(live->serialisable) << h.name;
    }

    TUL::Node* node = paintBody("loaded", V2f(0.0f, 0.0f), 4.0f);
    // The component is added without a Def, so that loadDef can fill it from the element before
    // its stages are raised further down.
    auto* loaded = add<LocalWindGust>(node);
    TiXmlElement element("LocalWindGust");
    element.SetAttribute("blowDirection", "0 1");
    element.SetAttribute("blowPause", "3 4");
    element.SetAttribute("blowOnActivate", "true");
    loaded->loadDef(&element);
    EXPECT_EQ(V2f(0.0f, 1.0f), loaded->blowDirection);
    EXPECT_EQ(V2f(3.0f, 4.0f), loaded->blowPause);
    // Not given in the element, so it keeps its default.
    EXPECT_EQ(V2f(1.0f, 1.0f), loaded->blowDuration);
    EXPECT_TRUE(loaded->blowOnActivate);
    std::unique_ptr<TUL::Component::Def> written(loaded->createDef());
    EXPECT_EQ(V2f(3.0f, 4.0f), static_cast<LocalWindGust::Def*>(written.get())->blowPause);
    EXPECT_EQ(0.2f, static_cast<const LocalWindGust::Def*>(loaded->defaultDef())->startUpDuration);
    node->raiseComponentStage(loaded);
    loaded->startBlow();
    tick();
    ASSERT_FALSE(loaded->gustCells().empty());

    // Released, the slot starts its next life with fresh tasks, no cells and
    // no blow.
    const TUL::PoolHandle old = loaded->handle();
    // Copied before the node is destroyed, since loaded must not be read afterwards.
    const TUL::PoolHandle oldStart = loaded->startTask();
    TUL::Node::destroy(node, false);
    tick();
    TUL::Node* next = TUL::Node::create("next", TUL::Symbol());
    auto* again = add<LocalWindGust>(next);
    // The checks below mean something only if the pool hands out the same slot again, hence an
    // assertion that ends the test otherwise.
    ASSERT_EQ(old.index(), again->handle().index());
    EXPECT_FALSE(again->blowing());
    EXPECT_TRUE(again->gustCells().empty());
    EXPECT_EQ(nullptr, again->forceGrid());
    EXPECT_TRUE(TUL::TaskManager::instance().isValid(again->startTask()));
    // The reused slot must own a new task. With the old handle, the new gust would refer to a task
    // that was released with the previous one.
    EXPECT_NE(oldStart, again->startTask());
}

} // namespace
} // namespace KestraneTest
