// Healing zones on a real world: a static area with an unnamed trigger and
// the zone on its node, dynamic boxes with a Health that the test moves in
// and out, and the task pass on the engine's game time.
#include "PassageTestSupport.h"

#include <cmath>
#include <string>
#include <vector>
#include "Kestrane/gameplay/HealingZone.h"
#include "Kestrane/gameplay/Health.h"
#include "support/UnusableValues.h"

namespace KestraneTest {
namespace {

using TUL::Node;
using TUL::V2f;
using TulvarGames::HealingZone;
using TulvarGames::Health;

const V2f inside(0.0f, 0.0f);
const V2f outside(6.0f, 0.0f);
constexpr TUL::f64 healingFrameTime = 1.0 / 60.0;

class HealingZoneTest : public PassageFixture {
protected:
    HealingZone* zone(const HealingZone::Def& def = HealingZone::Def()) {
        Node* node = area("spring", inside);
        return attach<HealingZone>(node, def);
    }
    // A box outside the zone whose "heal" sends are logged with the amount.
    Node* visitor(const char* name, V2f at = outside) {
        Node* node = object(name, at);
        onEvent(node, "heal", [this, name](void* payload) {
            heard.push_back(Heard{"heal", name, clock(), payload});
            amounts.push_back(payload ? *static_cast<const TUL::f32*>(payload) : -1.0f);
        });
        return node;
    }
    // Moves the node and runs the frame in which the trigger sees it.
    void place(Node* node, V2f at) {
        moveTo(node, at);
        tick();
    }
    std::vector<TUL::f64> healsOf(const char* name) const {
        std::vector<TUL::f64> at;
        for (const Heard& h : heard)
            if (h.event == "heal" && h.node == name) at.push_back(h.time);
        return at;
    }
    // n heals, the first one interval after `entered`, then one each
    // interval; a repeat counts from the pass that ran the last one, so
    // each may come up to a frame late.
    static void expectPeriod(const std::vector<TUL::f64>& at, TUL::f64 entered, TUL::f64 interval, size_t n) {
        ASSERT_EQ(n, at.size());
        TUL::f64 previous = entered;
        for (size_t i = 0; i < n; ++i) {
            EXPECT_GE(at[i] - previous, interval - 1e-6) << i;
            EXPECT_LE(at[i] - previous, interval + healingFrameTime + 1e-6) << i;
            previous = at[i];
        }
    }

    std::vector<TUL::f32> amounts;
};

TEST_F(HealingZoneTest, AStayHealsEverySecondFromOneSecondAfterEnteringUntilLeaving) {
    zone();
    Node* bird = visitor("bird");
    tick();
    place(bird, inside);
    const TUL::f64 entered = clock();
    pass(3.5);
    place(bird, outside);
    pass(3.0);
    expectPeriod(healsOf("bird"), entered, 1.0, 3);
    EXPECT_EQ((std::vector<TUL::f32>{1.0f, 1.0f, 1.0f}), amounts);
}

TEST_F(HealingZoneTest, LeavingWithinTheIntervalGivesNoneAndReenteringStartsANewPeriod) {
    zone();
    Node* bird = visitor("bird");
    tick();
    place(bird, inside);
    pass(0.8);
    place(bird, outside);
    pass(2.0);
    EXPECT_TRUE(healsOf("bird").empty());
    place(bird, inside);
    const TUL::f64 again = clock();
    pass(0.5);
    place(bird, outside);
    place(bird, inside);
    const TUL::f64 third = clock();
    pass(1.5);
    // The stay cut short by the leave gave nothing; the new one a full
    // interval later.
    expectPeriod(healsOf("bird"), third, 1.0, 1);
    EXPECT_GT(third, again);
}

TEST_F(HealingZoneTest, AHealthInsideRisesByOnePerTick) {
    zone();
    Node* bird = visitor("bird");
    Health::Def def;
    def.healthMax = 5.0f;
    auto* health = attach<Health>(bird, def);
    health->health = 1.0f;
    tick();
    place(bird, inside);
    ASSERT_TRUE(waitFor([&] { return healsOf("bird").size() == 1; }, 2.0));
    EXPECT_FLOAT_EQ(2.0f, health->health);
    ASSERT_TRUE(waitFor([&] { return healsOf("bird").size() == 2; }, 2.0));
    EXPECT_FLOAT_EQ(3.0f, health->health);
}

TEST_F(HealingZoneTest, TwoNodesInsideAreEachHealedAndEachLeaveStopsItsOwn) {
    zone();
    Node* bird = visitor("bird");
    Node* rabbit = visitor("rabbit", V2f(-6.0f, 0.0f));
    tick();
    place(bird, V2f(0.3f, 0.0f));
    const TUL::f64 birdIn = clock();
    pass(0.5);
    place(rabbit, V2f(-0.3f, 0.0f));
    const TUL::f64 rabbitIn = clock();
    pass(2.0);
    place(bird, outside);
    pass(1.5);
    expectPeriod(healsOf("bird"), birdIn, 1.0, 2);
    expectPeriod(healsOf("rabbit"), rabbitIn, 1.0, 3);
    place(rabbit, outside);
    const size_t rabbitHeals = healsOf("rabbit").size();
    pass(2.0);
    EXPECT_EQ(rabbitHeals, healsOf("rabbit").size());
}

TEST_F(HealingZoneTest, AnInactiveZoneSendsNothingAndResumesWhenActiveAgain) {
    HealingZone* spring = zone();
    Node* bird = visitor("bird");
    tick();
    spring->setActive(false);
    place(bird, inside);
    const TUL::f64 entered = clock();
    pass(2.5);
    EXPECT_TRUE(healsOf("bird").empty());
    spring->setActive(true);
    pass(1.0);
    ASSERT_EQ(1u, healsOf("bird").size());
    EXPECT_NEAR(entered + 3.0, healsOf("bird")[0], 3.0 * healingFrameTime + 1e-6);
}

TEST_F(HealingZoneTest, RenamingTheEnterEventMovesTheConnection) {
    HealingZone* spring = zone();
    Node* bird = visitor("bird");
    Node* rabbit = visitor("rabbit", V2f(-6.0f, 0.0f));
    tick();
    place(bird, inside);
    const TUL::f64 birdIn = clock();
    const TUL::Symbol renamed("poolEntered");
    spring->getNode()->setComponentProperty("HealingZone", "enterEventName", &renamed);
    EXPECT_EQ(renamed, spring->enterEventName());
    // The trigger's enter no longer starts a period; the global event does.
    place(rabbit, V2f(-0.3f, 0.0f));
    pass(1.5);
    EXPECT_TRUE(healsOf("rabbit").empty());
    expectPeriod(healsOf("bird"), birdIn, 1.0, 1);
    TUL::EventManager::instance().getEvent(renamed)->send(rabbit);
    const TUL::f64 rabbitIn = clock();
    pass(1.5);
    expectPeriod(healsOf("rabbit"), rabbitIn, 1.0, 1);
}

TEST_F(HealingZoneTest, ANodeGoneInsideEndsItsTaskAndAReleasedZoneHealsNoMore) {
    HealingZone::Def def;
    def.enterEventName = TUL::Symbol("springIn");
    def.leaveEventName = TUL::Symbol("springOut");
    HealingZone* spring = zone(def);
    TUL::Event* in = TUL::EventManager::instance().getEvent(def.enterEventName);
    Node* bird = visitor("bird");
    Node* rabbit = visitor("rabbit", V2f(-6.0f, 0.0f));
    tick();
    const TUL::u32 before = TUL::TaskManager::instance().liveCount();
    in->send(bird);
    in->send(rabbit);
    EXPECT_EQ(before + 2, TUL::TaskManager::instance().liveCount());
    pass(1.5);
    ASSERT_EQ(1u, healsOf("rabbit").size());
    // Nobody says the bird left: its task finds it gone and ends itself.
    Node::destroy(bird, false);
    pass(1.5);
    EXPECT_EQ(before + 1, TUL::TaskManager::instance().liveCount());
    EXPECT_EQ(2u, healsOf("rabbit").size());

    Node::destroy(spring->getNode(), false);
    tick();
    EXPECT_EQ(before, TUL::TaskManager::instance().liveCount());
    pass(2.0);
    EXPECT_EQ(2u, healsOf("rabbit").size());
}

TEST_F(HealingZoneTest, AnIntervalOfZeroHealsOnceAFrame) {
    HealingZone::Def def;
    def.healingInterval = 0.0f;
    zone(def);
    Node* bird = visitor("bird");
    tick();
    place(bird, inside);
    const size_t atEntry = healsOf("bird").size();
    for (int i = 0; i < 10; ++i) tick();
    EXPECT_EQ(atEntry + 10, healsOf("bird").size());
}

// An interval below 0 from a level is taken as 0: the zone says so once,
// whoever enters and however often, and heals once a frame.
TEST_F(HealingZoneTest, AnIntervalBelowZeroIsSaidOnceAndHealsAsZero) {
    struct Row {
        TUL::f32 interval;
        bool reported;
        // Each zone far from the others, with visitors of its own (the
        // visitors' names outlive the row: their heals are logged by name).
        const char* zone;
        const char* bird;
        const char* rabbit;
    };
    const Row rows[] = {{-1.0f, true, "spring0", "bird0", "rabbit0"},
                        {-INFINITY, true, "spring1", "bird1", "rabbit1"},
                        {0.0f, false, "spring2", "bird2", "rabbit2"},
                        {0.5f, false, "spring3", "bird3", "rabbit3"}};
    TUL::f32 x = 0.0f;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.interval);
        const V2f at(x, 0.0f);
        const V2f away = at + outside;
        x += 40.0f;
        HealingZone::Def def;
        def.healingInterval = row.interval;
        HealingZone* spring = attach<HealingZone>(area(row.zone, at), def);
        Node* bird = visitor(row.bird, away);
        Node* rabbit = visitor(row.rabbit, away);
        tick();
        const std::vector<std::string> lines = errorLinesOf([&] {
            place(bird, at);
            place(rabbit, at);
            place(bird, away);
            place(bird, at);
        });
        EXPECT_TRUE(reportedOnce(lines, row.reported ? "HealingZone" : "", spring->getNode()->fullName().c_str(),
                                 "healingInterval"));
        if (row.reported) {
            const size_t before = healsOf(row.rabbit).size();
            for (int i = 0; i < 10; ++i) tick();
            EXPECT_EQ(before + 10, healsOf(row.rabbit).size());
        }
    }
}

} // namespace
} // namespace KestraneTest
