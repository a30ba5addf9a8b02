// The triggered magnet on a real world without gravity: bodies enter its
// trigger through the world's own contacts.
#include <algorithm>
#include "components/box2d/Box2dMagnetTriggered.h"
#include "components/box2d/ForceTestSupport.h"
#include "core/properties/Property.h"

using namespace TUL;
using KestraneTest::ForceWorldFixture;

namespace {

// Keeps the trigger zone beside the magnet, because the tests wait until the zone reports the
// expected number of bodies before they measure a pull.
class MagnetTest : public ForceWorldFixture {
protected:
    // A magnet at the origin over a trigger zone of half size 100.
    Box2dMagnetTriggered* magnet(Box2dMagnetTriggered::Def def = Box2dMagnetTriggered::Def()) {
        field = zone("magnet", V2f(0.0f, 0.0f), 100.0f);
        return attach<Box2dMagnetTriggered>(field->getNode(), def);
    }
    Trigger* field = nullptr;
};

TEST_F(MagnetTest, ARestingBodyIsPulledOneUnitFasterEachStepUpToMaxSpeed) {
    magnet();
    Box2dBody* body = ball("iron", V2f(90.0f, 0.0f));
    ASSERT_TRUE(stepUntilInside(field, 1));
    // Entering the zone gives no speed yet; the first pull comes with the next step, which is why
    // k starts at 1.
    ASSERT_EQ(body->velocity(), V2f(0.0f, 0.0f));
    for (int k = 1; k <= 140; ++k) {
        step();
        // Speed grows by 1 a step toward the magnet at -x: -1 after one step, -130 after 130, and
        // still -130 at step 140.
        ASSERT_FLOAT_EQ(body->velocity().x, -static_cast<f32>(std::min(k, 130))) << k;
        ASSERT_EQ(body->velocity().y, 0.0f) << k;
    }
}

TEST_F(MagnetTest, AFastBodyIsTurnedAtMaxSpeedAndOneOnTheMagnetStops) {
    magnet();
    Box2dBody* fast = ball("fast", V2f(50.0f, 0.0f));
    Box2dBody* centred = ball("centred", V2f(0.0f, 0.0f));
    ASSERT_TRUE(stepUntilInside(field, 2));
    fast->setVelocity(V2f(0.0f, 200.0f));
    centred->setVelocity(V2f(5.0f, 0.0f));
    step();
    // The speed of 200 along y is above the maximum. One step replaces it by 130 straight toward
    // the magnet, and nothing of the old direction is left.
    EXPECT_FLOAT_EQ(fast->velocity().x, -130.0f);
    EXPECT_NEAR(fast->velocity().y, 0.0f, 1e-6f);
    // A body on the magnet's centre has no direction to be pulled in, so its velocity becomes
    // zero.
    EXPECT_EQ(centred->velocity(), V2f(0.0f, 0.0f));
}

TEST_F(MagnetTest, EachBodyIsPulledFromItsOwnPositionWhateverItsMass) {
    magnet();
    Box2dBody* east = ball("east", V2f(30.0f, 0.0f), 1.0f);
    Box2dBody* south = ball("south", V2f(0.0f, -40.0f), 4.0f);
    Box2dBody* corner = ball("corner", V2f(-30.0f, 40.0f), 0.25f);
    ASSERT_TRUE(stepUntilInside(field, 3));
    step();
    step();
    EXPECT_NEAR(east->velocity().x, -2.0f, 1e-5f);
    EXPECT_NEAR(east->velocity().y, 0.0f, 1e-6f);
    EXPECT_NEAR(south->velocity().x, 0.0f, 1e-6f);
    EXPECT_NEAR(south->velocity().y, 2.0f, 1e-5f);
    // From (-30, 40) the distance is 50, so the direction is (0.6, -0.8), and two steps give a
    // speed of 2 along it.
    EXPECT_NEAR(corner->velocity().x, 2.0f * 0.6f, 1e-3f);
    EXPECT_NEAR(corner->velocity().y, -2.0f * 0.8f, 1e-3f);
}

TEST_F(MagnetTest, ABodyThatLeftKeepsItsLastVelocity) {
    magnet();
    Box2dBody* body = ball("iron", V2f(20.0f, 0.0f));
    ASSERT_TRUE(stepUntilInside(field, 1));
    step();
    body->teleport(V2f(300.0f, 0.0f));
    ASSERT_TRUE(stepUntilInside(field, 0));
    // Read only once the body is outside, since the steps spent leaving may still have pulled it.
    const V2f last = body->velocity();
    EXPECT_LT(last.x, 0.0f);
    for (int i = 0; i < 5; ++i) step();
    EXPECT_EQ(body->velocity(), last);
}

TEST_F(MagnetTest, WithoutItsTriggerTheMagnetDoesNothing) {
    Box2dMagnetTriggered* pull = magnet();
    Box2dBody* body = ball("iron", V2f(20.0f, 0.0f));
    ASSERT_TRUE(stepUntilInside(field, 1));
    // The body is still inside the zone, so only the lost trigger can stop the pull.
    field->getNode()->removeComponent(field, true);
    EXPECT_EQ(pull->boundTrigger(), nullptr);
    for (int i = 0; i < 3; ++i) step();
    EXPECT_EQ(body->velocity(), V2f(0.0f, 0.0f));

    // No trigger on the node at all.
    Node* bare = Node::create("bare", Symbol());
    EXPECT_EQ(attach<Box2dMagnetTriggered>(bare, Box2dMagnetTriggered::Def())->boundTrigger(), nullptr);
    step();
}

TEST_F(MagnetTest, TheTriggerNameBindsTheFirstTheNamedOrTheLastTrigger) {
    struct Case {
        const char* name;
        int expected;
    };
    // An empty name takes the first trigger, and a name that isn't found falls back to the last,
    // index 1.
    const Case cases[] = {{"", 0}, {"second", 1}, {"first", 0}, {"missing", 1}};
    for (const Case& c : cases) {
        Node* node = Node::create("magnets", Symbol());
        Trigger* triggers[] = {namedTrigger(node, "first"), namedTrigger(node, "second")};
        // Set through the property after binding, and given by the definition.
        auto* late = attach<Box2dMagnetTriggered>(node, Box2dMagnetTriggered::Def());
        late->findProperty("trigger")->fromText(late, c.name);
        EXPECT_EQ(late->boundTrigger(), triggers[c.expected]) << c.name;
        // The requested name is kept even when another trigger was bound, as for "missing".
        EXPECT_EQ(late->trigger(), Symbol(c.name));
        Box2dMagnetTriggered::Def def;
        def.trigger = Symbol(c.name);
        EXPECT_EQ(attach<Box2dMagnetTriggered>(node, def)->boundTrigger(), triggers[c.expected]) << c.name;
        // Each case gets a fresh node, so triggers from the previous one can't be bound.
        Node::destroy(node, false);
    }
}

} // namespace
