// The collision-event components on a real world stepped by the engine's
// fixed step: what they measure, what they send and when.
#include <array>
#include <cmath>
#include <map>
#include <set>
#include "CollisionTestSupport.h"
#include "components/box2d/CollisionEvent.h"
#include "components/logic/NodeFilter.h"

using namespace TUL;
using KestraneTest::CollisionWorldFixture;

namespace {

// Drops, rests and squeezes bodies in a stepped physics world and compares what a collision-event
// component sends with figures taken from the same contacts. The simulated tests build their
// bodies, attach the component, subscribe through hear() and only then run frames, since nothing
// sent earlier is recorded. Where strength matters, measure() works it out independently for each
// step. The rule tests skip the simulation and hand made-up impacts to rejectsImpact(). Callbacks
// fill the shared record members during a run, so a test that plays two scenes in a row clears
// them in between.
class CollisionEventTest : public CollisionWorldFixture {
protected:
    // A static floor whose top lies at y = 1, five units either side of x = 0.
    Box2dBody* floor() { return box("floor", V2f(0.0f, 0.5f), V2f(5.0f, 0.5f), b2_staticBody); }

    // The class is a template argument, so the same call attaches the plain component or
    // CollisionEventSpecific. Def follows from it, which lets a test set fields that only the
    // derived definition has, such as thresholdStationary.
    template <class C = CollisionEvent> C* collisionEvent(Node* node, typename C::Def def = typename C::Def()) {
        return attach<C>(node, def);
    }

    // The strength the solver's impulses give a body's contacts in each
    // step (keyed by the engine's step count), read from the same contacts
    // the component sees: per point, normal impulse times the speed of
    // approach along the normal before the solver.
    void measure(Node* node) {
        // The speeds have to be taken before the solver runs: by the time of the post-solve
        // callback the velocities already hold its result, and a crate that has landed would show
        // almost no approach.
        onEvent(node, "onPreSolveCollision", [this](void* payload) {
            const auto& info = *static_cast<const ContactInfo*>(payload);
            b2WorldManifold manifold;
            info.contact->GetWorldManifold(&manifold);
            const b2Vec2 n = Box2dManager::contactNormal(info);
            // Each pre-solve writes the speeds of its contact afresh, so the post-solve of the
            // same step reads current values even though entries are never removed during a test.
            auto& speeds = approach[info.contact];
            for (int i = 0; i < info.contact->GetManifold()->pointCount; ++i) {
                const b2Vec2 p = manifold.points[i];
                // Velocity of the contact point on the own body relative to the same point on the
                // other one, so that spin and a moving partner both count, not just the speed of
                // the centre.
                const b2Vec2 u = info.ownB2Fixture->GetBody()->GetLinearVelocityFromWorldPoint(p) -
                                 info.otherB2Fixture->GetBody()->GetLinearVelocityFromWorldPoint(p);
                // Only the speed is converted to game units; the impulse it is later multiplied by
                // stays as the solver reports it. A test that changes the physics scale depends on
                // this split.
                const V2f game = Box2dManager::fromPhysics(u);
                speeds[i] = std::fabs(game.x * n.x + game.y * n.y);
            }
        });
        onEvent(node, "onPostSolveCollision", [this](void* payload) {
            const auto& info = *static_cast<const ContactInfo*>(payload);
            const auto& speeds = approach[info.contact];
            // Impulse i belongs to manifold point i, so it pairs with speeds[i] from the
            // pre-solve. The sum runs over the points and over all contacts of the step: two
            // points with impulse 0.25 at speed 3 add 2 * 0.25 * 3 = 1.5.
            for (int i = 0; i < info.impulse->count; ++i)
                strengthByStep[engine.stepCount()] += info.impulse->normalImpulses[i] * speeds[i];
            ++contactsByStep[engine.stepCount()];
            bodiesByStep[engine.stepCount()].insert(info.otherB2Fixture->GetBody());
        });
    }

    // Every impact the node's "collision" event carried, with its step.
    struct Heard {
        // A copy, not the payload pointer: the component clears the other body from its own record
        // once the send is over, so a pointer kept until the end of the run would no longer show
        // it.
        CollisionImpact impact;
        u32 step;
        f64 stepTime;
        // The fixture's fake real time, which moves by whole frames. It parts from stepTime as
        // soon as the time scale isn't 1.
        f64 clock;
    };
    std::vector<Heard>& hear(Node* node, const char* name = "collision") {
        onEvent(node, name, [this](void* payload) {
            heard.push_back(Heard{*static_cast<const CollisionImpact*>(payload), engine.stepCount(), engine.stepTime(),
                                  now});
        });
        return heard;
    }

    std::map<b2Contact*, std::array<f32, 2>> approach;
    std::map<u32, f32> strengthByStep;
    std::map<u32, int> contactsByStep;
    // A set, so that two fixtures of one body count as one body while contactsByStep still counts
    // two contacts.
    std::map<u32, std::set<b2Body*>> bodiesByStep;
    std::vector<Heard> heard;
};

TEST_F(CollisionEventTest, ABoxDroppedOnTheFloorSendsOneMeasuredCollision) {
    // Physics units twice the game units: strength and point convert.
    Box2dManager::setPhysicsScale(2.0f);
    floor();
    Box2dBody* crate = box("crate", V2f(0.0f, 3.0f), V2f(0.5f, 0.5f), b2_dynamicBody);
    collisionEvent(crate->getNode());
    measure(crate->getNode());
    hear(crate->getNode());

    run(2.0);

    ASSERT_EQ(heard.size(), 1u);
    const Heard& hit = heard.front();
    // Fails if the event went out in a step without a solved contact. It also keeps the operator[]
    // below from inserting a zero strength and comparing with that.
    ASSERT_TRUE(strengthByStep.count(hit.step));
    EXPECT_GT(hit.impact.strength, 0.2f);
    EXPECT_NEAR(hit.impact.strength, strengthByStep[hit.step], 1e-4f * strengthByStep[hit.step]);
    EXPECT_EQ(hit.impact.time, static_cast<f32>(hit.stepTime));
    EXPECT_NEAR(hit.impact.normal.x, 0.0f, 1e-5f);
    // The normal points from the node's own body to the other one: the crate lies above the floor,
    // so it is (0, -1).
    EXPECT_NEAR(hit.impact.normal.y, -1.0f, 1e-5f);
    EXPECT_NEAR(hit.impact.point.y, 1.0f, 0.02f);
    // The crate reaches from x = -0.5 to 0.5, and the point has to lie on its bottom edge, give or
    // take 0.01.
    EXPECT_LE(std::fabs(hit.impact.point.x), 0.51f);
    Box2dBody* floorBody = Node::find(Symbol("floor"))->getComponent<Box2dBody>();
    EXPECT_EQ(hit.impact.other, floorBody);
    // The record keeps no body beyond the send.
    EXPECT_EQ(crate->getNode()->getComponent<CollisionEvent>()->lastImpact().other, nullptr);
}

// The solver's failures (impulses beyond 1e9) are no hits.
TEST_F(CollisionEventTest, ImpulsesAboveTheLimitAreLeftOut) {
    floor();
    Box2dBody* crate = box("crate", V2f(0.0f, 1.5f), V2f(0.5f, 0.5f), b2_dynamicBody);
    CollisionEvent::Def def;
    def.threshold = 0.0f;
    // The hand-made impact below comes with no step time passed since the step above, which may
    // itself have sent an event. A gap of 0 still exceeds an interval of -1, so the interval can't
    // hold it back.
    def.minInterval = -1.0f;
    CollisionEvent* events = collisionEvent(crate->getNode(), def);
    hear(crate->getNode());
    // The crate's underside starts exactly at the floor's top, y = 1, so a single step is enough
    // to give a touching contact with two points.
    step();
    b2Contact* contact = world().GetContactList();
    ASSERT_NE(contact, nullptr);
    ASSERT_TRUE(contact->IsTouching());
    ASSERT_EQ(contact->GetManifold()->pointCount, 2);
    // Box2D decides which fixture becomes A, so the own side is found by its body rather than
    // assumed.
    const bool crateIsA = contact->GetFixtureA()->GetBody() == crate->b2body();
    b2Fixture* own = crateIsA ? contact->GetFixtureA() : contact->GetFixtureB();
    b2Fixture* other = own == contact->GetFixtureA() ? contact->GetFixtureB() : contact->GetFixtureA();
    // With a threshold of 0 the step above may already have been heard; only the hand-made impact
    // is to count.
    heard.clear();

    // Approaching at 3 units a second; one point reports a broken impulse.
    crate->setVelocity(V2f(0.0f, -3.0f));
    ContactInfo info(own, other);
    info.contact = contact;
    // The callbacks are called by hand in the order of a real step: pre-solve takes the approach
    // speed, post-solve adds the impulses, processImpacts tests the candidate and sends.
    events->onPreSolve(info);
    b2ContactImpulse impulse{};
    impulse.count = 2;
    impulse.normalImpulses[0] = 2e9f;
    impulse.normalImpulses[1] = 0.25f;
    info.impulse = &impulse;
    events->onPostSolve(info);
    events->processImpacts();
    ASSERT_EQ(heard.size(), 1u);
    // Only the second point counts, 0.25 * 3 = 0.75. Had the first been added, the strength would
    // be about 6e9.
    EXPECT_NEAR(heard.front().impact.strength, 0.25f * 3.0f, 1e-4f);
}

TEST_F(CollisionEventTest, TheThresholdHoldsBackOnlyWeakerImpacts) {
    Box2dBody* crate = box("crate", V2f(0.0f, 3.0f), V2f(0.5f, 0.5f), b2_dynamicBody);
    CollisionEvent::Def def;
    def.threshold = 2.5f;
    CollisionEvent* events = collisionEvent(crate->getNode(), def);
    struct Case {
        f32 strength;
        bool rejected;
    } cases[] = {{2.5f, false}, {std::nextafter(2.5f, 0.0f), true}, {100.0f, false}, {0.0f, true}};
    // The threshold itself passes: 2.5 is accepted and the largest float below it is rejected. The
    // candidates name no other body, which the plain component doesn't mind, unlike
    // CollisionEventSpecific.
    for (const Case& c : cases) {
        CollisionImpact candidate;
        candidate.strength = c.strength;
        // Far beyond the step time of about one second that the fixture has run, so the minimum
        // interval is never the reason for a rejection.
        candidate.time = 1000.0f;
        EXPECT_EQ(events->rejectsImpact(candidate, V2f(0.0f, -1.0f)), c.rejected) << c.strength;
    }
}

TEST_F(CollisionEventTest, ANodeFilterOfTheSameNameSelectsTheOtherNodes) {
    // The same drop twice: first with a filter that admits no existing node, then with the floor
    // on its list. Nodes, taps and records are cleared first so that each pass counts from zero.
    for (const bool admitFloor : {false, true}) {
        Node::destroyAll();
        taps.clear();
        heard.clear();
        Box2dBody* ground = floor();
        Box2dBody* crate = box("crate", V2f(0.0f, 3.0f), V2f(0.5f, 0.5f), b2_dynamicBody);
        NodeFilter::Def filterDef;
        filterDef.name = Symbol("hits");
        // A list of admitted nodes that names only a node that isn't there.
        filterDef.exclude = false;
        filterDef.nodes = {Symbol("nobody")};
        NodeFilter* filter = attach<NodeFilter>(crate->getNode(), filterDef);
        // The list is changed on the filter already attached, before the event component exists
        // and before anything falls. The entry is the node's full name, not its short one.
        if (admitFloor) filter->nodes.push_back(ground->getNode()->fullName());
        CollisionEvent::Def def;
        def.name = Symbol("hits");
        CollisionEvent* events = collisionEvent(crate->getNode(), def);
        EXPECT_EQ(events->filter(), filter);
        hear(crate->getNode());
        run(1.5);
        EXPECT_EQ(heard.size(), admitFloor ? 1u : 0u) << admitFloor;
    }
}

TEST_F(CollisionEventTest, TwoFixturesOfOneOtherBodyAddIntoOneCandidate) {
    // A floor of two fixtures side by side; the crate lands across both.
    Box2dBody* ground = box("floor", V2f(0.0f, 0.5f), V2f(0.0f, 0.0f), b2_staticBody);
    // The two halves meet at x = 0, right under the middle of the crate, which therefore lands
    // with one contact on each. The body itself was made with a zero half size and so has no
    // fixture of its own.
    addPolygon(ground->getNode(), {V2f(-5.0f, -0.5f), V2f(0.0f, -0.5f), V2f(0.0f, 0.5f), V2f(-5.0f, 0.5f)}, 1.0f);
    addPolygon(ground->getNode(), {V2f(0.0f, -0.5f), V2f(5.0f, -0.5f), V2f(5.0f, 0.5f), V2f(0.0f, 0.5f)}, 1.0f);
    Box2dBody* crate = box("crate", V2f(0.0f, 3.0f), V2f(0.5f, 0.5f), b2_dynamicBody);
    collisionEvent(crate->getNode());
    measure(crate->getNode());
    hear(crate->getNode());

    run(2.0);

    ASSERT_EQ(heard.size(), 1u);
    const u32 step = heard.front().step;
    // Makes sure the scene did what it was built for, two contacts with one body in the step of
    // the event. The strength below must then be the sum of both contacts, not that of the
    // stronger one.
    EXPECT_EQ(contactsByStep[step], 2);
    EXPECT_EQ(bodiesByStep[step].size(), 1u);
    EXPECT_NEAR(heard.front().impact.strength, strengthByStep[step], 1e-4f * strengthByStep[step]);
}

TEST_F(CollisionEventTest, TwoBodiesHittingInOneStepSendOneEvent) {
    Box2dBody* ground = floor();
    box("left", V2f(-2.0f, 3.0f), V2f(0.5f, 0.5f), b2_dynamicBody);
    box("right", V2f(2.0f, 3.0f), V2f(0.5f, 0.5f), b2_dynamicBody);
    // Here the static floor carries the component, so both falling crates are "other" bodies to
    // it. They start at the same height and so land in the same step.
    collisionEvent(ground->getNode());
    measure(ground->getNode());
    hear(ground->getNode());

    run(2.0);

    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(bodiesByStep[heard.front().step].size(), 2u);
    const Node* other = heard.front().impact.other ? heard.front().impact.other->getNode() : nullptr;
    ASSERT_NE(other, nullptr);
    // Both crates hit equally hard, so which of them the event names is left open; it only has to
    // be one of the two.
    EXPECT_TRUE(other->name() == Symbol("left") || other->name() == Symbol("right"));
}

// A crate resting on the floor (kept awake) reports a candidate in every
// step; threshold 0 lets each through but for the minimum interval.
class RestingCrateTest : public CollisionEventTest {
protected:
    CollisionEvent* resting(CollisionEvent::Def def) {
        floor();
        Box2dBody* crate = box("crate", V2f(0.0f, 1.5f), V2f(0.5f, 0.5f), b2_dynamicBody);
        // Box2D doesn't solve the contacts of a sleeping body, so without this the candidates
        // would end soon after the crate came to rest.
        crate->setAllowSleep(false);
        def.threshold = 0.0f;
        CollisionEvent* events = collisionEvent(crate->getNode(), def);
        hear(crate->getNode());
        return events;
    }
};

TEST_F(RestingCrateTest, TheMinimumIntervalIsStepTime) {
    // At half speed each fixed step adds 0.5 / 180 s of step time, so the 4 s run below covers
    // about 2 s, room for at least three events half a second apart.
    engine.setTimeScale(0.5f);
    resting(CollisionEvent::Def());
    run(4.0);
    ASSERT_GE(heard.size(), 3u);
    for (std::size_t i = 1; i < heard.size(); ++i) {
        const f32 stepGap = heard[i].impact.time - heard[i - 1].impact.time;
        EXPECT_GT(stepGap, 0.5f);
        // The event goes out in the first step past the interval, so the gap exceeds 0.5 by at
        // most one step of 0.5 / 180 = 0.0028 s, plus rounding.
        EXPECT_LE(stepGap, 0.5f + 0.5f / 180.0f + 1e-4f);
        // Half speed: twice as long on the clock.
        EXPECT_GT(heard[i].clock - heard[i - 1].clock, 0.95);
    }
}

TEST_F(RestingCrateTest, OnceStopsTheEventsUntilDoneIsCleared) {
    CollisionEvent::Def def;
    def.once = true;
    CollisionEvent* events = resting(def);
    run(2.0);
    EXPECT_EQ(heard.size(), 1u);
    EXPECT_TRUE(events->done);
    events->done = false;
    // One second would hold two events at the default interval. Only one more is heard, because
    // that send sets done again.
    run(1.0);
    EXPECT_EQ(heard.size(), 2u);
}

TEST_F(RestingCrateTest, AnEmptyEventNameSendsNothingAndLeavesDoneUnset) {
    CollisionEvent::Def def;
    def.event = Symbol();
    CollisionEvent* events = resting(def);
    run(2.0);
    EXPECT_TRUE(heard.empty());
    // done follows a send, not an accepted impact, so a component with once set would go on
    // testing impacts here.
    EXPECT_FALSE(events->done);
    // The impacts were tested and taken all the same.
    EXPECT_GT(events->lastImpact().time, 0.0f);
}

TEST_F(RestingCrateTest, DeactivatedItUnsubscribesAndSubscribesOnceWhenActiveAgain) {
    CollisionEvent* events = resting(CollisionEvent::Def());
    Event* pre = EventManager::instance().getNodeEvent(events->getNode(), "onPreSolveCollision");
    Event* post = EventManager::instance().getNodeEvent(events->getNode(), "onPostSolveCollision");
    EXPECT_TRUE(pre->isConnected(events));
    // Deactivated before any step has run since the crate was made, so nothing can have been heard
    // earlier. The listener is registered under the component's own pointer, which is what
    // isConnected() looks for.
    events->applyActive(false);
    EXPECT_FALSE(pre->isConnected(events));
    EXPECT_FALSE(post->isConnected(events));
    run(1.0);
    EXPECT_TRUE(heard.empty());
    events->applyActive(true);
    events->applyActive(true);
    // The second activation must not add a second listener, or each contact would be counted
    // twice. The count of 1 holds only because this test doesn't call measure(), whose taps listen
    // to the same two events.
    EXPECT_EQ(pre->listenerCount(), 1u);
    EXPECT_EQ(post->listenerCount(), 1u);
    run(1.0);
    EXPECT_FALSE(heard.empty());
}

// Squashes: a body pressed from two opposite sides.
class SquashTest : public CollisionEventTest {
protected:
    // A ball (single-point contacts) or a crate (two-point contacts) between
    // the floor and a heavy lid resting on it.
    template <class C = CollisionEvent> C* sandwich(bool ball, f32 squashThreshold, f32 minInterval = 0.5f) {
        floor();
        Box2dBody* middle = box("middle", V2f(0.0f, 1.5f), V2f(0.0f, 0.0f), b2_dynamicBody);
        if (ball)
            addCircle(middle->getNode(), 0.5f, 1.0f);
        else
            addBox(middle->getNode(), V2f(0.5f, 0.5f), 1.0f);
        middle->setAllowSleep(false);
        // Held upright where a single point carries the load; the solver
        // would also fold a two-point contact of bodies that can't turn
        // into one point.
        middle->setFixedRotation(ball);
        // Narrower than the crate, so that the crate's contacts hold two points.
        Box2dBody* lid = box("lid", V2f(0.0f, 2.5f), V2f(0.3f, 0.5f), b2_dynamicBody);
        lid->setAllowSleep(false);
        lid->setFixedRotation(ball);
        // The lid covers 0.6 by 1 at density 20, the crate 1 by 1 at density 1, so the lid has 12
        // times the mass and presses hard on what lies below.
        fixtureOf(lid)->setDensity(20.0f);
        typename C::Def def;
        // Out of reach for a resting contact, so whatever is heard got through by the squash rule
        // and not by its strength.
        def.threshold = 1e9f;
        def.squashThreshold = squashThreshold;
        def.minInterval = minInterval;
        C* events = collisionEvent<C>(middle->getNode(), def);
        hear(middle->getNode());
        return events;
    }
};

TEST_F(SquashTest, SingleOpposingContactsBuildASquashThatPassesTheThreshold) {
    CollisionEvent* events = sandwich(true, 0.01f);
    run(2.0);
    EXPECT_GE(heard.size(), 2u);
    EXPECT_GT(events->squashAccumulator(), 0.0f);
}

TEST_F(SquashTest, WithoutASquashThresholdTheAccumulatorStaysZero) {
    CollisionEvent* events = sandwich(true, 0.0f);
    for (int i = 0; i < 120; ++i) {
        step();
        // Checked after every single step, because a value that built up and was reset within a
        // run of frames would otherwise go unnoticed.
        ASSERT_EQ(events->squashAccumulator(), 0.0f);
    }
    EXPECT_TRUE(heard.empty());
}

TEST_F(SquashTest, ATwoPointManifoldResetsTheAccumulator) {
    CollisionEvent* events = sandwich(false, 0.01f);
    for (int i = 0; i < 120; ++i) {
        step();
        // The squash threshold is the same 0.01 that the ball passes; only the number of contact
        // points differs. Two points in a contact keep the accumulator at exactly 0.
        ASSERT_EQ(events->squashAccumulator(), 0.0f);
    }
    EXPECT_TRUE(heard.empty());
}

TEST_F(SquashTest, ANegativeSquashThresholdLetsEveryImpactPastTheThreshold) {
    // The crate is chosen on purpose: its two-point contacts build no squash, and 1e9 rules out
    // the strength, so only the negative value can let these impacts through. The interval of 0.5
    // s still spaces them.
    sandwich(false, -1.0f);
    run(2.0);
    EXPECT_GE(heard.size(), 2u);
}

TEST_F(SquashTest, OnlyTheSpecificRuleLetsASquashThroughTheMinimumInterval) {
    // An interval of 1000 s also blocks the first event, since the engine has run for only a
    // second or so. The plain component stays silent although the squash builds;
    // CollisionEventSpecific lets it pass and is heard repeatedly.
    sandwich<CollisionEvent>(true, 0.01f, 1000.0f);
    run(1.0);
    EXPECT_TRUE(heard.empty());
    Node::destroyAll();
    heard.clear();
    taps.clear();
    sandwich<CollisionEventSpecific>(true, 0.01f, 1000.0f);
    run(1.0);
    EXPECT_GE(heard.size(), 2u);
}

TEST_F(CollisionEventTest, TheSpecificRuleTestsTheDirectionWithinItsTolerance) {
    Box2dBody* crate = box("crate", V2f(0.0f, 3.0f), V2f(0.5f, 0.5f), b2_dynamicBody);
    Box2dBody* other = box("other", V2f(5.0f, 3.0f), V2f(0.5f, 0.5f), b2_dynamicBody);
    auto* events = collisionEvent<CollisionEventSpecific>(crate->getNode());
    const f32 pi = 3.14159265f;
    struct Case {
        V2f direction;
        f32 degrees;
        bool rejected;
    } cases[] = {
        {V2f(0.0f, 0.0f), 180.0f, false}, {V2f(0.0f, 2.0f), 0.0f, false}, {V2f(0.0f, 1.0f), 45.0f, false},
        {V2f(0.0f, 1.0f), -45.0f, false}, {V2f(0.0f, 1.0f), 47.0f, true}, {V2f(0.0f, 1.0f), 180.0f, true},
    };
    // A zero direction switches the test off, so even 180 degrees passes. Otherwise 45 degrees to
    // either side is accepted and 47 is not, and the length of the direction doesn't matter, as
    // (0, 2) shows.
    for (const Case& c : cases) {
        events->setDirection(c.direction);
        CollisionImpact candidate;
        candidate.strength = 100.0f;
        candidate.time = 1000.0f;
        candidate.other = other;
        const f32 a = c.degrees * pi / 180.0f;
        // The angle is measured from +y, the direction under test: 0 degrees gives (0, 1) and 180
        // gives (0, -1).
        const V2f normal(std::sin(a), std::cos(a));
        EXPECT_EQ(events->rejectsImpact(candidate, normal), c.rejected) << c.direction.y << " at " << c.degrees;
    }
    EXPECT_EQ(events->direction(), V2f(0.0f, 1.0f));
    events->setDirection(V2f(0.0f, 2.0f));
    EXPECT_EQ(events->direction(), V2f(0.0f, 2.0f));
    EXPECT_EQ(events->normalizedDirection(), V2f(0.0f, 1.0f));
    // Without another body there is nothing to accept.
    CollisionImpact alone;
    // Strength, time and normal are those of an accepted case, so the missing body is the only
    // reason left to reject it.
    alone.strength = 100.0f;
    alone.time = 1000.0f;
    EXPECT_TRUE(events->rejectsImpact(alone, V2f(0.0f, 1.0f)));
}

TEST_F(CollisionEventTest, TheStationaryThresholdAppliesToBodiesAtRest) {
    Box2dBody* crate = box("crate", V2f(0.0f, 3.0f), V2f(0.5f, 0.5f), b2_dynamicBody);
    CollisionEventSpecific::Def def;
    def.threshold = 10.0f;
    def.thresholdStationary = 1.0f;
    auto* events = collisionEvent<CollisionEventSpecific>(crate->getNode(), def);
    Box2dBody* wall = box("wall", V2f(10.0f, 0.0f), V2f(0.5f, 0.5f), b2_staticBody);
    Box2dBody* lift = box("lift", V2f(20.0f, 0.0f), V2f(0.5f, 0.5f), b2_kinematicBody);
    lift->setVelocity(V2f(0.0f, 3.0f));
    Box2dBody* sleeper = box("sleeper", V2f(30.0f, 0.0f), V2f(0.5f, 0.5f), b2_dynamicBody);
    sleeper->setAwake(false);
    Box2dBody* flying = box("flying", V2f(40.0f, 0.0f), V2f(0.5f, 0.5f), b2_dynamicBody);
    flying->setAwake(true);
    // The lift moves and is awake, so when it is accepted below, that is due to its being
    // kinematic and not to sleep.
    ASSERT_TRUE(lift->b2body()->IsAwake());
    struct Case {
        Box2dBody* other;
        bool rejected;
    } cases[] = {{wall, false}, {lift, false}, {sleeper, false}, {flying, true}};
    // Strength 5 lies between the stationary threshold 1 and the normal one 10, so acceptance
    // tells which of them was used. Static, kinematic and sleeping bodies get the lower one, an
    // awake dynamic body the higher. No step runs in between that could wake or move them.
    for (const Case& c : cases) {
        CollisionImpact candidate;
        candidate.strength = 5.0f;
        candidate.time = 1000.0f;
        candidate.other = c.other;
        EXPECT_EQ(events->rejectsImpact(candidate, V2f(0.0f, 1.0f)), c.rejected)
            << c.other->getNode()->name().c_str();
    }
    // The default -1 leaves the threshold for every body.
    events->thresholdStationary = -1.0f;
    CollisionImpact candidate;
    candidate.strength = 5.0f;
    candidate.time = 1000.0f;
    candidate.other = wall;
    // The wall passed with the same strength a moment ago; now 5 is measured against 10. The field
    // is read at each test, so it can be changed on a live component.
    EXPECT_TRUE(events->rejectsImpact(candidate, V2f(0.0f, 1.0f)));
}

TEST_F(CollisionEventTest, ItNeedsABodyAndStaysInertWithoutOne) {
    Node* empty = Node::create("empty", Symbol());
    std::vector<Symbol> missing;
    const u32 type = CollisionEventSpecific::s_componentType.id;
    EXPECT_FALSE(ComponentManager::checkRequiredComponents(type, empty, &missing));
    ASSERT_EQ(missing.size(), 1u);
    EXPECT_EQ(missing.front(), Symbol("Box2dBody"));
    CollisionEvent* events = collisionEvent(empty);
    EXPECT_EQ(events->body(), nullptr);
    // Looked up with findEvent(), which returns null for an event that doesn't exist: without a
    // body the component hasn't even created the node's pre-solve event.
    EXPECT_EQ(EventManager::instance().findEvent(EventManager::eventKey(empty, "onPreSolveCollision")), nullptr);
    // Nothing is checked afterwards; the update phases just have to get through 90 steps with a
    // component that has no body.
    run(0.5);
}

} // namespace
