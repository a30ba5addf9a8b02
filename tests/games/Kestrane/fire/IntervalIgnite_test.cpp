// Fires that flare up and die down on their own: the start-up ignition,
// the reignition a random pause after each extinction, early extinctions,
// and deactivation, on the engine's clock.
#include "FireTestSupport.h"

#include <cstdlib>

#include "Kestrane/fire/IntervalIgnite.h"

namespace KestraneTest {
namespace {

using TulvarGames::Burnable;
using TulvarGames::IntervalIgnite;
using TUL::Node;
using TUL::V2f;

// Times an IntervalIgnite against the fire it lights, on a node that igniter() builds with a
// Burnable and a listener. The tests step the engine's clock with pass() or waitFor() and compare
// the moments of lighting and going out with the delays in the two ranges. Whether a timer is
// pending is asked of the TaskManager through ignitionTask(), because events alone cannot tell a
// stopped cycle from a slow one.
class IntervalIgniteTest : public FireFixture {
protected:
    IntervalIgnite* igniter(V2f first, V2f again, bool atStartup = true, TUL::f32 duration = 5.0f) {
        node = bare("brazier");
        fire = burnable(node, duration);
        // Listening has to begin before the component is attached: a start-up range of zeros
        // lights the fire before igniter() returns, and that first onIgnition would be missed.
        hear(node, {"onIgnition", "onReignition", "onExtinction"});
        IntervalIgnite::Def def;
        def.timeTillIgnitionRange = first;
        def.timeTillReignitionRange = again;
        def.igniteAtStartup = atStartup;
        return attach<IntervalIgnite>(node, def);
    }
    std::vector<double> times(const char* event) const {
        std::vector<double> at;
        for (const Heard& h : heard)
            if (h.event == event) at.push_back(h.time);
        return at;
    }
    Node* node = nullptr;
    Burnable* fire = nullptr;
};

TEST_F(IntervalIgniteTest, ARangeOfZerosLightsTheFireAtTheStart) {
    igniter(V2f(0.0f, 0.0f), V2f(40.0f, 80.0f));
    EXPECT_TRUE(fire->isBurning());
    EXPECT_EQ((std::vector<std::string>{"brazier:onIgnition"}), events());
    EXPECT_EQ(fire, heard[0].payload);
}

TEST_F(IntervalIgniteTest, WithoutTheStartUpIgnitionTheCycleWaitsForAnOutsideFireToGoOut) {
    igniter(V2f(0.0f, 0.0f), V2f(40.0f, 80.0f), false);
    pass(100.0);
    EXPECT_TRUE(heard.empty());
    fire->ignite(nullptr);
    // Seeding twice lets the test read the draw that the component will make at the extinction.
    // With r = 0.25 the pause would be 40 + 0.25 * 40 = 50 s. This holds only while nothing else
    // calls rand() in between.
    std::srand(3);
    const double r = std::rand() / 2147483647.0;
    std::srand(3);
    ASSERT_TRUE(waitFor([&] { return !fire->isBurning(); }, 6.0));
    const double out = clock();
    ASSERT_TRUE(waitFor([&] { return fire->isBurning(); }, 81.0));
    EXPECT_NEAR(40.0 + r * 40.0, clock() - out, 1.0 / 60.0 + 1e-3);
}

TEST_F(IntervalIgniteTest, AnEarlyExtinctionSchedulesTheNextFireFromThen) {
    igniter(V2f(1.0f, 1.0f), V2f(2.0f, 2.0f));
    const double start = clock();
    ASSERT_TRUE(waitFor([&] { return fire->isBurning(); }, 2.0));
    EXPECT_NEAR(1.0, clock() - start, 1.0 / 60.0 + 1e-6);
    pass(1.0);
    // One second into a burn of five. A pause counted from the natural end would light the fire 4
    // + 2 = 6 s from here, beyond the 3 s limit below.
    fire->extinguish();
    const double out = clock();
    ASSERT_TRUE(waitFor([&] { return fire->isBurning(); }, 3.0));
    EXPECT_NEAR(2.0, clock() - out, 1.0 / 60.0 + 1e-6);
    EXPECT_EQ(2u, times("onIgnition").size());
}

TEST_F(IntervalIgniteTest, DeactivatingWhileBurningAnnouncesTheEndAtOnceAndStopsTheCycle) {
    IntervalIgnite* cycle = igniter(V2f(0.0f, 0.0f), V2f(1.0f, 1.0f), true, 3.0f);
    const double start = clock();
    pass(1.0);
    // The component announces this end itself, with itself as payload, while the Burnable burns on
    // to its third second and then sends its own onExtinction.
    cycle->setActive(false);
    ASSERT_EQ(1u, times("onExtinction").size());
    EXPECT_EQ(cycle, last("onExtinction")->payload);
    EXPECT_TRUE(fire->isBurning());
    EXPECT_FALSE(TUL::TaskManager::instance().isScheduled(cycle->ignitionTask()));

    ASSERT_TRUE(waitFor([&] { return !fire->isBurning(); }, 3.0));
    ASSERT_EQ(2u, times("onExtinction").size());
    EXPECT_EQ(fire, last("onExtinction")->payload);
    EXPECT_NEAR(3.0, last("onExtinction")->time - start, 1.0 / 60.0 + 1e-6);
    pass(5.0);
    EXPECT_EQ(1u, times("onIgnition").size());

    // Activation alone schedules nothing until the next extinction.
    cycle->setActive(true);
    pass(5.0);
    EXPECT_EQ(1u, times("onIgnition").size());
}

TEST_F(IntervalIgniteTest, DelaysLieBetweenTheEndsOfTheRangeEitherWayRound) {
    // The second range runs downwards: r = 0.25 gives 80 + 0.25 * (40 - 80) = 70. The third has no
    // width, so its delay is 5 whatever the draw.
    const V2f ranges[] = {{10.0f, 60.0f}, {80.0f, 40.0f}, {5.0f, 5.0f}};
    for (const V2f& range : ranges) {
        std::srand(17);
        const double r = std::rand() / 2147483647.0;
        std::srand(17);
        const float delay = IntervalIgnite::randomDelay(range);
        EXPECT_FLOAT_EQ(static_cast<float>(range.x + r * (range.y - range.x)), delay);
        EXPECT_GE(delay, std::min(range.x, range.y));
        EXPECT_LE(delay, std::max(range.x, range.y));
    }
}

TEST_F(IntervalIgniteTest, ANodeWithoutBurnableLetsTheTimerRunEmpty) {
    Node* bareNode = bare("empty");
    IntervalIgnite::Def def;
    def.timeTillIgnitionRange = V2f(0.5f, 0.5f);
    IntervalIgnite* cycle = attach<IntervalIgnite>(bareNode, def);
    ASSERT_TRUE(TUL::TaskManager::instance().isScheduled(cycle->ignitionTask()));
    pass(1.0);
    // The timer has run out after 0.5 s and is not set again, yet the handle stays valid: the task
    // is kept, only unscheduled.
    EXPECT_FALSE(TUL::TaskManager::instance().isScheduled(cycle->ignitionTask()));
    EXPECT_TRUE(TUL::TaskManager::instance().isValid(cycle->ignitionTask()));
}

} // namespace
} // namespace KestraneTest
