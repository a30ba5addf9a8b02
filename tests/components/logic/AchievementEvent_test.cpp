// The components that count, time, show and react to the statistics
// manager's achievements: what each does to the value, what it announces
// with ".achievementChanged", and how the reacting one follows every
// change, the loaded scores included.
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <string>
#include <vector>
#include "AchievementTestSupport.h"
#include "components/logic/AchievementEvent.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"

namespace KestraneTest {
namespace {

using namespace TUL;
using Names = std::vector<std::string>;

// The two ends of the i32 range, where additions to an achievement have to stop instead of
// wrapping.
constexpr i32 maxI32 = std::numeric_limits<i32>::max();
constexpr i32 minI32 = std::numeric_limits<i32>::min();

// Every component under test sits on one node, holder, so an event sent there reaches all of them.
// The helpers load a component from a freshly filled Def; tests that need other Def fields, or
// want to apply a Def again, build their own.
class AchievementComponentsTest : public AchievementFixture {
protected:
    void SetUp() override {
        AchievementFixture::SetUp();
        holder = node("holder");
    }
    // Def fields not set here keep their defaults. Loading alone is not enough: the tests call
    // startScene before they send the event.
    AchievementEvent* counter(const char* achievement, i32 value, const char* event = "bump") {
        AchievementEvent::Def def;
        def.event = Symbol(event);
        def.achievementName = FixedSymbol(achievement);
        def.value = value;
        return load<AchievementEvent>(holder, def);
    }
    // Passing "" as event gives an empty Symbol, which is how a watcher without an event is made.
    AchievementReached* reached(const char* achievement, Conditionals::Enum condition, i32 value,
                                const char* event = "reached") {
        AchievementReached::Def def;
        def.achievementName = FixedSymbol(achievement);
        def.condition = condition;
        def.value = value;
        def.event = Symbol(event);
        return load<AchievementReached>(holder, def);
    }
    AchievementTimer* timer(const char* achievement, const char* start, const char* end) {
        AchievementTimer::Def def;
        def.event = Symbol(start);
        def.endEvent = Symbol(end);
        def.achievementName = FixedSymbol(achievement);
        return load<AchievementTimer>(holder, def);
    }
    // Counts the sends of the holder's node event and keeps their senders.
    void count(const char* event) {
        // The lambda captures nothing, so the vector travels as the listener pointer. The
        // connection keeps the address of heard, not a copy. The event belongs to the current
        // holder, so count has to be called again after freshCase.
        EventManager::instance().getNodeEvent(holder, event)->connect(&heard, [](void* listener, void* sender) {
            static_cast<std::vector<void*>*>(listener)->push_back(sender);
        });
    }
    // A fresh node and no announcement, for the next case of a table.
    void freshCase() {
        // Destroying all nodes leaves the old holder, and component pointers taken from it,
        // dangling; a case must load its components anew. The statistics manager is not touched
        // here, so achievements stay defined unless the caller also shuts it down.
        SceneState::setLoadState(SceneState::Loading);
        Node::destroyAll();
        announced.clear();
        heard.clear();
        holder = node("holder");
    }

    // Replaced by freshCase, so read it again after that call rather than keeping a copy.
    Node* holder = nullptr;
    // One entry for each send of the event given to count, in the order of sending.
    std::vector<void*> heard;
};

TEST_F(AchievementComponentsTest, EachEventAddsTheValueAndAnnouncesTheChange) {
    struct Case {
        const char* what;
        bool defined;
        i32 start;
        // 0: the Def's default.
        i32 value;
        i32 expected;
    };
    // Three sends are traced for each row: 10 - 1 - 1 - 1 gives 7. From maxI32 - 4, two steps of 2
    // land exactly on the limit and the third has to stay there; the bottom row mirrors this.
    const Case cases[] = {
        {"the default value counts up", true, 0, 0, 3},
        {"a negative value counts down", true, 10, -1, 7},
        {"a missing achievement changes nothing", false, 0, 4, 0},
        // Without the saturation both wrap around (and are undefined).
        {"near the top it stays at the limit", true, maxI32 - 4, 2, maxI32},
        {"near the bottom it stays at the limit", true, minI32 + 4, -2, minI32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        freshCase();
        // Drops the "shards" of the previous row; otherwise the row with a missing achievement
        // would find it still defined.
        StatisticsManager::instance().shutdown();
        if (c.defined)
            define("shards", 5, c.start);
        AchievementEvent::Def def;
        def.event = Symbol("bump");
        def.achievementName = FixedSymbol("shards");
        if (c.value != 0)
            def.value = c.value;
        AchievementEvent* event = load<AchievementEvent>(holder, def);
        ASSERT_NE(nullptr, event);
        // Confirms that a Def left alone counts by 1, which the first row relies on to reach 3.
        EXPECT_EQ(c.value != 0 ? c.value : 1, event->value);
        startScene(holder);
        for (int i = 0; i < 3; ++i)
            send(holder, "bump");
        if (c.defined) {
            EXPECT_EQ(c.expected, valueOf("shards"));
        } else {
            EXPECT_EQ(nullptr, StatisticsManager::instance().findAchievement(FixedSymbol("shards")));
        }
        // Three sends give three announcements in every row, even where the achievement is missing
        // or the value no longer moves at its limit. The maximum of 5 given to define does not cap
        // the count either: 7 and maxI32 both pass it.
        EXPECT_EQ((Names{"shards", "shards", "shards"}), announced);
    }
}

TEST_F(AchievementComponentsTest, InfoShowsTheValueTheMaximumAndWhetherItIsReached) {
    struct Case {
        const char* what;
        bool defined;
        i32 maxValue;
        i32 value;
        bool reached;
    };
    // Reached takes both a positive maximum and a value at least as large. In the row with -3, the
    // value 0 is above the maximum and still does not count as reached.
    const Case cases[] = {
        {"below the maximum", true, 5, 4, false},
        {"at the maximum", true, 5, 5, true},
        {"beyond the maximum", true, 5, 9, true},
        {"a maximum of 0 is never reached", true, 0, 9, false},
        {"nor a negative one", true, -3, 0, false},
        {"missing", false, 0, 0, false},
    };
    PropertyManager& properties = PropertyManager::instance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        freshCase();
        StatisticsManager::instance().shutdown();
        if (c.defined)
            define("orbs", c.maxValue, c.value);
        AchievementInfo::Def def;
        def.achievementName = FixedSymbol("orbs");
        AchievementInfo* info = load<AchievementInfo>(holder, def);
        ASSERT_NE(nullptr, info);
        // What the HUD reads: the read-only properties.
        bool isReached = !c.reached;
        i32 value = 0, maximum = 0;
        // isReached starts as the opposite of the expected answer, so a read that reports success
        // without writing anything fails the comparison below.
        ASSERT_TRUE(properties.findProperty("AchievementInfo", "achievementReached")->getValue(info, isReached));
        ASSERT_TRUE(properties.findProperty("AchievementInfo", "achievementValue")->getValue(info, value));
        ASSERT_TRUE(properties.findProperty("AchievementInfo", "achievementMax")->getValue(info, maximum));
        EXPECT_EQ(c.reached, isReached);
        // A missing achievement reads as -1 for both numbers, which keeps it apart from a defined
        // one that stands at 0.
        EXPECT_EQ(c.defined ? c.value : -1, value);
        EXPECT_EQ(c.defined ? c.maxValue : -1, maximum);

        // "clear" empties a defined one; a missing one is still announced.
        properties.findProperty("AchievementInfo", "clear")->invoke(info);
        EXPECT_EQ(c.defined ? 0 : -1, info->achievementValue());
        EXPECT_FALSE(info->achievementReached());
        // The single entry comes from "clear": neither loading the component nor reading its
        // properties announces anything.
        EXPECT_EQ((Names{"orbs"}), announced);
    }
}

TEST_F(AchievementComponentsTest, ReachedSendsAtEveryChangeThatPasses) {
    struct Case {
        const char* what;
        Conditionals::Enum condition;
        i32 value;
        // Changes and sent run in parallel: sent[i] tells whether changes[i] must trigger a send,
        // so both lists need the same length.
        std::vector<i32> changes;
        std::vector<bool> sent;
    };
    // The second 5 in the "equal" row sends again: the condition is tested at each announcement,
    // not only when it turns true. "More than" is strict, so 5 against 5 stays silent.
    const Case cases[] = {
        {"more than, at every change above", Conditionals::MoreThan, 5, {4, 6, 7, 5, 9}, {false, true, true, false, true}},
        {"equal", Conditionals::Equal, 5, {4, 5, 5, 6}, {false, true, true, false}},
        {"less than", Conditionals::LessThan, 0, {-1, 0, -7}, {true, false, true}},
        {"not equal", Conditionals::NotEqual, 2, {2, 3, 2}, {false, true, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        freshCase();
        // A reference to the manager's own entry. The loop writes the value through it, which by
        // itself tells nobody; the announcement that follows makes the watcher look.
        StatisticsManager::AchievementEntry& entry = define("coins", 10);
        AchievementReached* watcher = reached("coins", c.condition, c.value);
        ASSERT_NE(nullptr, watcher);
        count("reached");
        startScene(holder);
        for (std::size_t i = 0; i < c.changes.size(); ++i) {
            // Comparing with the size before the change pins each step to exactly one send or
            // none, where a total could hide one extra and one lost.
            const std::size_t before = heard.size();
            entry.currentValue = c.changes[i];
            AchievementValues::announceChange(FixedSymbol("coins"));
            EXPECT_EQ(c.sent[i] ? before + 1 : before, heard.size()) << "change " << i;
        }
        // The sender is the watcher component itself, not the node that carries the event.
        for (void* sender : heard)
            EXPECT_EQ(static_cast<void*>(watcher), sender);
    }
}

TEST_F(AchievementComponentsTest, ReachedComparesAMissingAchievementAsMinusOne) {
    // "ghost" is never defined, so the comparison sees -1 and Equal -1 passes at both
    // announcements.
    reached("ghost", Conditionals::Equal, -1);
    count("reached");
    startScene(holder);
    AchievementValues::announceChange(FixedSymbol("ghost"));
    AchievementValues::announceChange(FixedSymbol("ghost"));
    EXPECT_EQ(2u, heard.size());
    // Other names and a change without a name are not its business.
    AchievementValues::announceChange(FixedSymbol("other"));
    EventManager::instance().send(nullptr, ".achievementChanged", nullptr);
    EXPECT_EQ(2u, heard.size());
}

TEST_F(AchievementComponentsTest, ReachedWithoutAnEventNeverSends) {
    // The value 3 satisfies Equal 3, so the silence below can only come from the empty event and
    // not from a failed comparison.
    define("coins", 10, 3);
    AchievementReached* watcher = reached("coins", Conditionals::Equal, 3, "");
    ASSERT_TRUE(watcher->event.empty());
    startScene(holder);
    EXPECT_TRUE(watcher->isListening());
    // Nothing sent: no record of the empty name, nor of the default one.
    count("reached");
    AchievementValues::announceChange(FixedSymbol("coins"));
    EXPECT_TRUE(heard.empty());
}

TEST_F(AchievementComponentsTest, ReachedListensOnceFromTheThirdStageWhateverItsActivation) {
    define("coins", 10, 0);
    AchievementReached* watcher = reached("coins", Conditionals::MoreThan, 0);
    count("reached");
    // Loading the component does not connect it yet; startScene takes it through the stages.
    EXPECT_FALSE(watcher->isListening());
    startScene(holder);
    ASSERT_TRUE(watcher->isListening());
    // A third stage again makes no second connection; an inactive watcher
    // still reacts.
    watcher->setInitStage(3);
    watcher->setActive(false);
    StatisticsManager::instance().findAchievement(FixedSymbol("coins"))->currentValue = 1;
    AchievementValues::announceChange(FixedSymbol("coins"));
    // Exactly 1 checks both points together: a second connection would give 2, and a watcher that
    // obeyed its activation would give 0.
    EXPECT_EQ(1u, heard.size());
    // Released, it hears nothing more.
    holder->removeComponent(watcher, true);
    AchievementValues::announceChange(FixedSymbol("coins"));
    EXPECT_EQ(1u, heard.size());
}

// One "bump" takes the value from 0 to 1, the first watcher sends "first", and the second counter
// raises it to 11 while the first change is still being handled. Equal 1 fails at 11, so the chain
// does not feed itself.
TEST_F(AchievementComponentsTest, AChangeMadeByOneWatchersReactionReachesTheNext) {
    define("coins", 0, 0);
    counter("coins", 1, "bump");
    // The first watcher's event makes a counter add 10 at once.
    reached("coins", Conditionals::Equal, 1, "first");
    counter("coins", 10, "first");
    reached("coins", Conditionals::MoreThan, 10, "second");
    // Kept apart from heard so that only "second" is counted. The connection holds its address, so
    // it must outlive the sends.
    std::vector<void*> seconds;
    EventManager::instance().getNodeEvent(holder, "second")->connect(&seconds, [](void* listener, void* sender) {
        static_cast<std::vector<void*>*>(listener)->push_back(sender);
    });
    startScene(holder);
    send(holder, "bump");
    EXPECT_EQ(11, valueOf("coins"));
    // Two changes are announced, yet the second watcher sends once only.
    EXPECT_EQ(1u, seconds.size());
    EXPECT_EQ((Names{"coins", "coins"}), announced);
}

TEST_F(AchievementComponentsTest, ScoresLoadedForTheUserReachTheWatchers) {
    define("orbs", 5, 1);
    reached("orbs", Conditionals::MoreThan, 3);
    count("reached");
    // The scene starts before the scores are loaded, so the watcher is already listening when the
    // announcements come.
    startScene(holder);
    putAt(sync() + "user.scores.xml",
          "<root>\n\t<achievement name=\"orbs\" currentValue=\"4\" />\n"
          "\t<achievement name=\"other\" currentValue=\"9\" />\n</root>\n");
    StatisticsManager::instance().loadScores();
    EXPECT_EQ(4, valueOf("orbs"));
    // The value goes from 1 to 4, which passes more than 3. "other" is announced with 9, but a
    // watcher of "orbs" does not react to it.
    EXPECT_EQ(1u, heard.size());
    EXPECT_EQ((Names{"orbs", "other"}), announced);
}

TEST_F(AchievementComponentsTest, TheTimerAddsTheWholeSecondsSinceItsStart) {
    define("flight", 0, 0);
    AchievementTimer* flight = timer("flight", "takeOff", "landing");
    startScene(holder);
    // -1 marks a timer that has not been started.
    EXPECT_EQ(-1.0f, flight->startTime);

    runUntil(10.7f);
    send(holder, "takeOff");
    EXPECT_FLOAT_EQ(10.7f, flight->startTime);
    runUntil(13.2f);
    send(holder, "landing");
    // 13.2 - 10.7 is 2.5 seconds, of which 2 are added. The later end adds 4 of the 4.3 seconds
    // since the same start, giving 6: each span loses its fraction on its own.
    EXPECT_EQ(2, valueOf("flight"));
    // The start stays: a second end counts the whole time since it again.
    runUntil(15.0f);
    send(holder, "landing");
    EXPECT_EQ(6, valueOf("flight"));
    EXPECT_EQ((Names{"flight", "flight"}), announced);
}

TEST_F(AchievementComponentsTest, AnEndWithoutAStartIsIgnored) {
    define("flight", 0, 0);
    AchievementTimer* flight = timer("flight", "takeOff", "landing");
    startScene(holder);
    runUntil(3.0f);
    send(holder, "landing");
    EXPECT_EQ(0, valueOf("flight"));
    EXPECT_TRUE(announced.empty());

    // A start at game time 0 counts as none.
    freshCase();
    // A second engine is needed because the fixture's has already run to 3 seconds, while this
    // case needs a start at exactly 0. It reads the same now, which the loop below moves forward
    // by about 3 seconds.
    Tulvar early{&services};
    early.setClock([this] { return now; });
    early.init();
    MotionClock::setEngine(&early);
    ASSERT_EQ(0.0f, early.currentTime());
    flight = timer("flight", "takeOff", "landing");
    startScene(holder);
    send(holder, "takeOff");
    EXPECT_EQ(0.0f, flight->startTime);
    for (int i = 0; i < 300; ++i) {
        now += 0.01;
        early.update();
    }
    send(holder, "landing");
    // The clock goes back to the fixture's engine before early leaves its scope, or MotionClock
    // would keep a pointer to a destroyed object.
    MotionClock::setEngine(&engine);
    EXPECT_EQ(0, valueOf("flight"));
    EXPECT_TRUE(announced.empty());
}

TEST_F(AchievementComponentsTest, TheTimersEndEventFollowsItsDefAndIgnoresActivation) {
    define("flight", 0, 0);
    AchievementTimer::Def def;
    def.event = Symbol("takeOff");
    def.endEvent = Symbol("landing");
    def.deactivateable = true;
    def.achievementName = FixedSymbol("flight");
    AchievementTimer* flight = load<AchievementTimer>(holder, def);
    // Before the second stage the name only is stored.
    EXPECT_EQ(nullptr, EventManager::instance().findEvent(EventManager::eventKey(holder, "landing")));
    startScene(holder);
    runUntil(1.5f);
    send(holder, "takeOff");

    // The Def applied again moves the end to its new name at once.
    def.endEvent = Symbol("touchDown");
    // The start time survives this: the end at 4.0 still counts from 1.5, and 2 of the 2.5 seconds
    // are added. The old name "landing" no longer does anything.
    flight->readDef(&def, false);
    EXPECT_EQ(Symbol("touchDown"), flight->endEvent());
    runUntil(4.0f);
    send(holder, "landing");
    EXPECT_EQ(0, valueOf("flight"));
    send(holder, "touchDown");
    EXPECT_EQ(2, valueOf("flight"));

    // Inactive, a deactivateable timer takes no start; its end still counts.
    flight->setActive(false);
    runUntil(9.0f);
    send(holder, "takeOff");
    send(holder, "touchDown");
    // The start at 9.0 was refused, so the end measures 9.0 - 1.5 = 7.5 seconds and adds 7 to the
    // 2 already there.
    EXPECT_FLOAT_EQ(1.5f, flight->startTime);
    EXPECT_EQ(2 + 7, valueOf("flight"));
    EXPECT_EQ((Names{"flight", "flight"}), announced);
}

TEST_F(AchievementComponentsTest, ALongTimeIsAddedWithoutWrapping) {
    define("flight", 0, maxI32 - 1);
    AchievementTimer* flight = timer("flight", "takeOff", "landing");
    startScene(holder);
    runUntil(3.5f);
    send(holder, "takeOff");
    runUntil(6.0f);
    send(holder, "landing");
    // 2 whole seconds on top of maxI32 - 1 would pass the limit by one.
    EXPECT_EQ(maxI32, valueOf("flight"));
    // A start far ahead of the clock: a span beyond any i32, whose cast
    // alone would be undefined.
    StatisticsManager::instance().findAchievement(FixedSymbol("flight"))->currentValue = -5;
    flight->startTime = 3.0e10f;
    send(holder, "landing");
    // The span is about -3.0e10 seconds, far below minI32. Even once it is limited to minI32,
    // adding it to -5 would overflow, so the sum has to saturate as well.
    EXPECT_EQ(minI32, valueOf("flight"));
}

TEST_F(AchievementComponentsTest, BitsAreTheValuesFlags) {
    define("secrets", 0, 0);
    AchievementBits::Def def;
    def.achievementName = FixedSymbol("secrets");
    AchievementBits* bits = load<AchievementBits>(holder, def);
    startScene(holder);
    bits->setBit(3);
    // Bit 3 is 1 << 3, so the value becomes 8.
    EXPECT_EQ(8, valueOf("secrets"));
    EXPECT_TRUE(bits->isBitSet(3));
    EXPECT_FALSE(bits->isBitSet(2));
    // Bit 32 and above are no bits of the value.
    bits->setBit(32);
    bits->setBit(40);
    // If the bit number wrapped at 32, bit 32 would set bit 0 and give 9, and bit 40 would add
    // 256.
    EXPECT_EQ(8, valueOf("secrets"));
    EXPECT_FALSE(bits->isBitSet(32));
    // The top bit turns the signed value negative without overflow.
    bits->setBit(31);
    // Bit 31 joins bit 3, which as a signed number is minI32 + 8.
    EXPECT_EQ(static_cast<i32>(0x80000008u), valueOf("secrets"));
    EXPECT_TRUE(bits->isBitSet(31));
    // Unlike the counter and the timer, setting a bit changes the value without announcing it, so
    // watchers do not react to it.
    EXPECT_TRUE(announced.empty());

    // A missing achievement has no bits and takes none.
    def.achievementName = FixedSymbol("nothing");
    bits->readDef(&def, false);
    bits->setBit(1);
    EXPECT_FALSE(bits->isBitSet(1));
    // Setting a bit must not create the achievement as a side effect.
    EXPECT_EQ(nullptr, StatisticsManager::instance().findAchievement(FixedSymbol("nothing")));
}

} // namespace
} // namespace KestraneTest
