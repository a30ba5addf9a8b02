// The buzzard's, daw's and robin's brains on real triggers stepped by the
// engine: the buzzard's attack from above and its thresholds, the daw's
// catch, and the "flyAway" that only ends a rest.
#include <functional>
#include <string>
#include "Kestrane/bird/BirdDashMovement.h"
#include "Kestrane/creatures/BirdBrains.h"
#include "Kestrane/creatures/MagpieObserver.h"
#include "AnimalBrainTestSupport.h"
#include "core/EventManager.h"

using namespace TUL;
using namespace TulvarGames;

namespace KestraneTest {
namespace {

// Builds each bird with the fixture's animal(), places a visitor near it and steps the engine a
// few frames, then compares the brain's state name. The tests drive the brain by moving bodies,
// adding tags, grabbing, sending node events or forcing a state with enter(). Forced states and
// sent events go in before the frames that should act on them, so the order of the lines matters.
// The dash member belongs to the bird that buzzard() made last.
class BirdBrainsTest : public AnimalBrainFixture {
protected:
    static void send(Node* node, const char* event) { EventManager::instance().getNodeEvent(node, event)->send(nullptr); }
    // The callback runs before the brain is attached, so the dash movement is already a sibling
    // when the brain starts; a buzzard without one has no "attackFromAbove".
    AnimalCreature buzzard(AnimalEyes eyes = AnimalEyes::Creatures) {
        return animal<BuzzardBrain>("buzzard", V2f(0.0f, 0.0f), eyes, [this](Node* node) {
            dash = attach<BirdDashMovement>(node, BirdDashMovement::Def());
        });
    }
    BirdDashMovement* dash = nullptr;
};

TEST_F(BirdBrainsTest, ABuzzardSeeingThroughAMagpieObserverHasNoAttackFromAbove) {
    AnimalCreature c = animal<BuzzardBrain>("buzzard", V2f(0.0f, 0.0f), AnimalEyes::None, [](Node* node) {
        attach<BirdDashMovement>(node, BirdDashMovement::Def());
        attach<MagpieObserver>(node, MagpieObserver::Def());
    });
    EXPECT_EQ(c.brain->getState("attackFromAbove"), nullptr);
    // The mask keeps the lowest 20 bits of the tags, so higher bits may differ without failing the
    // test.
    EXPECT_EQ(c.node->tags() & 0xFFFFFu, 0x42004u);
    AnimalCreature plain = animal<BuzzardBrain>("plain", V2f(200.0f, 0.0f), AnimalEyes::Creatures);
    EXPECT_EQ(plain.brain->getState("attackFromAbove"), nullptr) << "no BirdDashMovement";
}

TEST_F(BirdBrainsTest, TheBuzzardAttacksAMammalFromNoHigherThanHalfItsDashRange) {
    AnimalCreature c = buzzard();
    ASSERT_NE(c.brain->getState("attackFromAbove"), nullptr);
    Node* prey = visitor("prey", V2f(3.0f, 0.0f), {"mammal"});
    // Returns the move as a function to run later, so y is copied: a reference to the parameter
    // would dangle once at() has returned.
    auto at = [&](f32 y) { return [&, y] { moveTo(c.node, V2f(0.0f, y)); }; };
    struct Step {
        const char* what;
        std::function<void()> act;
        const char* state;
    };
    // The steps build on each other and can't be reordered. With H = 10 an attack starts at 5 or
    // lower but lasts up to 10: 10 holds after 5, while 8 stays "alarm" after 10.5. Growing
    // maxDistance to 100 doesn't move the limit, as 10.5 still ends the attack.
    const Step steps[] = {
        {"6 above a mammal in sight", at(6.0f), "alarm"},
        {"exactly H/2 above", at(5.0f), "attackFromAbove"},
        {"exactly H above", at(10.0f), "attackFromAbove"},
        {"the range grows after the start: H stays", [&] { dash->maxDistance = 100.0f; }, "attackFromAbove"},
        {"above H", at(10.5f), "alarm"},
        {"below H, above H/2", at(8.0f), "alarm"},
        {"H/2 again", at(5.0f), "attackFromAbove"},
        {"it can't dash", [&] { send(c.node, "enterBuildupDash"); }, "alarm"},
        {"it can again", [&] { send(c.node, "exitDash"); }, "attackFromAbove"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        frames(5);
        EXPECT_EQ(c.state(), step.state);
    }
    // The intruder lost: back to "alarm" at once.
    moveTo(prey, V2f(500.0f, 0.0f));
    // runUntil stops at the frame in which the intruder is gone, so the next check sees the state
    // of that same frame.
    ASSERT_TRUE(runUntil([&] { return c.view->intruder() == nullptr; }, 0.5));
    EXPECT_EQ(c.state(), "alarm") << "in the frame the intruder went";
}

TEST_F(BirdBrainsTest, TheBuzzardLeavesAnAttackOnANonMammalAndEndsAlarmOnItsHit) {
    AnimalCreature c = buzzard();
    Node* prey = visitor("prey", V2f(3.0f, 0.0f), {"bird"});
    frames(5);
    EXPECT_EQ(c.state(), "alarm") << "no mammal: no attack";
    prey->addTags(GameTag::mammal, false);
    frames(2);
    EXPECT_EQ(c.state(), "attackFromAbove");
    // The prey is still in reach for an attack, so the hit and the attack compete in the next
    // frame.
    c.enter("alarm");
    send(c.node, "dashHit");
    frame();
    EXPECT_EQ(c.state(), "accomplished") << "the hit comes before the attack";
    send(c.node, "readyToAttack");
    frame();
    EXPECT_EQ(c.state(), "alarm");
}

TEST_F(BirdBrainsTest, TheDawGoesFromAlarmToAccomplishedToRoutineWithItsGrabber) {
    AnimalCreature c = animal<DawBrain>("daw", V2f(0.0f, 0.0f));
    EXPECT_EQ(c.node->tags() & 0xFFFFFu, 0x42008u);
    visitor("player", V2f(3.0f, 0.0f), {"player"});
    frames(5);
    ASSERT_EQ(c.state(), "alarm");
    c.grabber->grab(thing("ring", "egg"), V2f(0.0f, 0.0f));
    frame();
    EXPECT_EQ(c.state(), "accomplished");
    // The player still stands 3 units away, yet the empty grabber leads to "routine" and not back
    // to "alarm".
    c.grabber->letGo(true);
    frame();
    EXPECT_EQ(c.state(), "routine");
}

TEST_F(BirdBrainsTest, AFlyAwayOutsideRestingIsForgotten) {
    struct Row {
        const char* what;
        std::function<AnimalCreature()> make;
    } rows[] = {
        {"buzzard", [&] { return buzzard(); }},
        {"daw", [&] { return animal<DawBrain>("daw", V2f(0.0f, 0.0f)); }},
        {"robin", [&] { return animal<RobinBrain>("robin", V2f(0.0f, 0.0f)); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        AnimalCreature c = row.make();
        frames(2);
        ASSERT_EQ(c.state(), "routine");
        // If this event were kept, it would end the forced rest within the three frames below.
        send(c.node, "flyAway");
        c.enter("resting");
        frames(3);
        EXPECT_EQ(c.state(), "resting");
        send(c.node, "flyAway");
        frame();
        EXPECT_EQ(c.state(), "routine");
        // Each bird is built at the origin, so the last one has to go before the next is made.
        Node::destroyAll();
    }
}

} // namespace
} // namespace KestraneTest
