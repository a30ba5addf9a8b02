// The slow-down volume on a real world stepped by the engine's fixed step:
// which intruders are braked, how hard, and what its list does with nodes
// that enter twice, leave at once or are deleted inside.
#include <cmath>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "../../../components/box2d/CollisionTestSupport.h"
#include "Kestrane/bird/Pilot.h"
#include "Kestrane/environment/SlowDownIntruder.h"
#include "components/logic/Trigger.h"
#include "support/UnusableValues.h"

using namespace TUL;
using TulvarGames::SlowDownIntruder;

namespace {

constexpr f32 slowDownStepSeconds = 1.0f / 180.0f;

class SlowDownIntruderTest : public KestraneTest::CollisionWorldFixture {
protected:
    void SetUp() override {
        CollisionWorldFixture::SetUp();
        Box2dManager::setGravity(V2f(0.0f, 0.0f));
    }

    // A sensor area 40 wide around the origin with its trigger and brake.
    SlowDownIntruder* zone(SlowDownIntruder::Def def = SlowDownIntruder::Def()) {
        Box2dBody* body = box("zone", V2f(0.0f, 0.0f), V2f(20.0f, 20.0f), b2_staticBody);
        attach<Trigger>(body->getNode(), Trigger::Def());
        return attach<SlowDownIntruder>(body->getNode(), def);
    }
    // A dynamic unit box of mass 1 that never sleeps; a bird has a Pilot.
    static Box2dBody* mover(const char* name, V2f at, bool bird = false) {
        Box2dBody* body = box(name, at, V2f(0.5f, 0.5f), b2_dynamicBody);
        body->setAllowSleep(false);
        if (bird) attach<TulvarGames::Pilot>(body->getNode(), TulvarGames::Pilot::Def());
        return body;
    }
    // Exactly one fixed step as the engine runs it: phases 1 to 8, the
    // world's step, phase 16.
    static void oneStep() {
        for (u32 phase = UpdatePhase::FixedStart; phase <= UpdatePhase::FixedLogic; phase <<= 1)
            ComponentManager::update(static_cast<i32>(phase));
        Box2dManager::step(slowDownStepSeconds);
        ComponentManager::update(static_cast<i32>(UpdatePhase::FixedPostPhysics));
    }
    static void hold(Box2dBody* body, V2f at, V2f velocity) {
        body->b2body()->SetTransform(Box2dManager::toPhysics(at), 0.0f);
        body->b2body()->SetLinearVelocity(b2Vec2(velocity.x, velocity.y));
        body->b2body()->SetAngularVelocity(0.0f);
    }
    // The force of the next fixed step on a body of mass 1 moving at that
    // velocity, from the change of its velocity.
    V2f forceAt(Box2dBody* body, V2f at, V2f velocity) {
        hold(body, at, velocity);
        oneStep();
        const b2Vec2 after = body->b2body()->GetLinearVelocity();
        return V2f((after.x - velocity.x) / slowDownStepSeconds, (after.y - velocity.y) / slowDownStepSeconds);
    }
    bool listed(SlowDownIntruder* brake, std::size_t count) {
        return runUntil([&] { return brake->intruders().size() == count; }, 1.0);
    }
};

TEST_F(SlowDownIntruderTest, BrakesTheExcessSpeedAndBirdsHarder) {
    struct Case {
        const char* what;
        V2f velocity;
        bool bird;
        f32 dampFactor;
        V2f force;
    } cases[] = {
        {"at the limit", V2f(10.0f, 0.0f), false, 10.0f, V2f(0.0f, 0.0f)},
        {"below the limit", V2f(0.0f, 9.0f), false, 10.0f, V2f(0.0f, 0.0f)},
        {"12 to the right", V2f(12.0f, 0.0f), false, 10.0f, V2f(-20.0f, 0.0f)},
        {"a bird at 12", V2f(12.0f, 0.0f), true, 10.0f, V2f(-30.0f, 0.0f)},
        {"12 downwards", V2f(0.0f, -12.0f), false, 10.0f, V2f(0.0f, 20.0f)},
        {"13 on a slant", V2f(12.0f, 5.0f), false, 10.0f, V2f(-12.0f / 13.0f * 30.0f, -5.0f / 13.0f * 30.0f)},
        {"no damp factor", V2f(12.0f, 0.0f), false, 0.0f, V2f(0.0f, 0.0f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Node::destroyAll();
        SlowDownIntruder::Def def;
        def.dampFactor = c.dampFactor;
        SlowDownIntruder* brake = zone(def);
        Box2dBody* body = mover("mover", V2f(0.0f, 0.0f), c.bird);
        ASSERT_TRUE(listed(brake, 1));
        const V2f force = forceAt(body, V2f(0.0f, 0.0f), c.velocity);
        EXPECT_NEAR(force.x, c.force.x, 0.05f);
        EXPECT_NEAR(force.y, c.force.y, 0.05f);
    }
}

// A brake made of values that give no finite force brakes nothing, and
// says so once, naming the value that is not finite (or the factor whose
// size overflowed), however many steps it is asked again.
TEST_F(SlowDownIntruderTest, ABrakeThatIsNoFiniteForceIsSaidOnceAndNotApplied) {
    const f32 inf = INFINITY;
    struct Row {
        f32 dampFactor;
        f32 birdDampingMultiplier;
        f32 maxSpeed;
        bool bird;
        // The property the line names; "" for none.
        const char* reported;
    } rows[] = {
        {std::nanf(""), 1.5f, 10.0f, false, "dampFactor"},
        {inf, 1.5f, 10.0f, false, "dampFactor"},
        {10.0f, inf, 10.0f, true, "birdDampingMultiplier"},
        {10.0f, inf, 10.0f, false, ""},
        {10.0f, 1.5f, -inf, false, "maxSpeed"},
        {3e38f, 1.5f, 10.0f, false, "dampFactor"},
        {10.0f, 1.5f, 10.0f, true, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.reported) + " " + std::to_string(row.dampFactor) + " " +
                     std::to_string(row.birdDampingMultiplier) + " " + std::to_string(row.maxSpeed));
        Node::destroyAll();
        SlowDownIntruder::Def def;
        def.dampFactor = row.dampFactor;
        def.birdDampingMultiplier = row.birdDampingMultiplier;
        def.maxSpeed = row.maxSpeed;
        SlowDownIntruder* brake = zone(def);
        Box2dBody* body = mover("mover", V2f(0.0f, 0.0f), row.bird);
        V2f force;
        bool inside = false;
        const std::vector<std::string> lines = KestraneTest::errorLinesOf([&] {
            inside = listed(brake, 1);
            forceAt(body, V2f(0.0f, 0.0f), V2f(12.0f, 0.0f));
            force = forceAt(body, V2f(0.0f, 0.0f), V2f(12.0f, 0.0f));
        });
        ASSERT_TRUE(inside);
        EXPECT_TRUE(KestraneTest::reportedOnce(lines, *row.reported ? "SlowDownIntruder" : "",
                                               brake->getNode()->fullName().c_str(), row.reported));
        if (*row.reported) {
            EXPECT_EQ(force, V2f(0.0f, 0.0f));
        }
        EXPECT_TRUE(std::isfinite(body->velocity().x) && std::isfinite(body->velocity().y));
    }
}

TEST_F(SlowDownIntruderTest, TheBrakeDependsOnTheMass) {
    SlowDownIntruder* brake = zone();
    Box2dBody* heavy = mover("heavy", V2f(0.0f, 0.0f));
    heavy->b2body()->GetFixtureList()->SetDensity(4.0f);
    heavy->b2body()->ResetMassData();
    ASSERT_TRUE(listed(brake, 1));
    const f32 mass = heavy->b2body()->GetMass();
    ASSERT_GT(mass, 1.5f);
    // More mass, less change: the force itself is 20.
    const V2f change = forceAt(heavy, V2f(0.0f, 0.0f), V2f(12.0f, 0.0f));
    EXPECT_NEAR(change.x * mass, -20.0f, 0.05f);
    EXPECT_EQ(brake->intruders().size(), 1u);
    EXPECT_EQ(heavy->b2body()->GetMass(), mass);
}

TEST_F(SlowDownIntruderTest, TheListFollowsEntriesAndExits) {
    SlowDownIntruder* brake = zone();
    Box2dBody* body = mover("mover", V2f(100.0f, 0.0f));
    Node* zoneNode = brake->getNode();
    Node* node = body->getNode();
    EventManager& events = EventManager::instance();

    // In and out again before the step's brake: never braked.
    events.send(zoneNode, "onEnter", node);
    events.send(zoneNode, "onExit", node);
    EXPECT_TRUE(brake->intruders().empty());
    EXPECT_NEAR(forceAt(body, V2f(100.0f, 0.0f), V2f(12.0f, 0.0f)).x, 0.0f, 0.05f);

    // Twice in, once out: listed once and still braked.
    events.send(zoneNode, "onEnter", node);
    events.send(zoneNode, "onEnter", node);
    EXPECT_EQ(brake->intruders().size(), 2u);
    EXPECT_NEAR(forceAt(body, V2f(100.0f, 0.0f), V2f(12.0f, 0.0f)).x, -40.0f, 0.05f) << "braked once per entry";
    events.send(zoneNode, "onExit", node);
    ASSERT_EQ(brake->intruders().size(), 1u);
    EXPECT_EQ(brake->intruders()[0], node->handle());
    EXPECT_NEAR(forceAt(body, V2f(100.0f, 0.0f), V2f(12.0f, 0.0f)).x, -20.0f, 0.05f);

    // Leaving of one that never came changes nothing; nor does a null.
    Box2dBody* stranger = mover("stranger", V2f(200.0f, 0.0f));
    events.send(zoneNode, "onExit", stranger->getNode());
    events.send(zoneNode, "onExit", nullptr);
    EXPECT_EQ(brake->intruders().size(), 1u);
}

TEST_F(SlowDownIntruderTest, ANodeDeletedInsideIsForgottenAndItsSlotsNextNodeIsNotBraked) {
    SlowDownIntruder* brake = zone();
    Box2dBody* body = mover("doomed", V2f(0.0f, 0.0f));
    ASSERT_TRUE(listed(brake, 1));
    Node* doomed = body->getNode();
    Node::destroy(doomed, true);
    // The next node of the pool takes the freed slot, far outside the area.
    Box2dBody* next = mover("next", V2f(100.0f, 0.0f));
    ASSERT_EQ(next->getNode(), doomed) << "the test needs the freed slot taken again";
    const V2f force = forceAt(next, V2f(100.0f, 0.0f), V2f(12.0f, 0.0f));
    EXPECT_NEAR(force.x, 0.0f, 0.05f) << "a node outside the area is never braked";
    EXPECT_TRUE(brake->intruders().empty());
}

TEST_F(SlowDownIntruderTest, ReleaseEmptiesTheList) {
    SlowDownIntruder* brake = zone();
    mover("mover", V2f(0.0f, 0.0f));
    ASSERT_TRUE(listed(brake, 1));
    brake->getNode()->removeComponent(brake, true);
    // Pooled components are reused as they are: the next one in that slot
    // must not start with the old list.
    auto* again = attach<SlowDownIntruder>(Node::find(Symbol("zone")), SlowDownIntruder::Def());
    ASSERT_EQ(again, brake) << "the test needs the freed slot taken again";
    EXPECT_TRUE(again->intruders().empty());
}

} // namespace
