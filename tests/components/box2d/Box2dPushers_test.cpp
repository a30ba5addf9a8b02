// The velocity pushers on a real world stepped by the engine's fixed step,
// gravity off unless a test turns it on.
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include "components/box2d/Box2dPushers.h"
#include "components/box2d/ForceTestSupport.h"
#include "core/properties/Property.h"

using namespace TUL;
using KestraneTest::ForceWorldFixture;

namespace {

class PusherTest : public ForceWorldFixture {
protected:
    // The definition type follows from the component type, so a definition for another pusher does
    // not compile unless it converts.
    template <class C> C* pusherOn(Node* node, const typename C::Def& def) { return attach<C>(node, def); }
    static Box2dPusher::Def pusherDef(V2f velocity, bool massIndependent) {
        Box2dPusher::Def def;
        def.velocity = velocity;
        def.massIndependent = massIndependent;
        return def;
    }
    static Box2dPushToPosition::Def toPosition(V2f target) {
        Box2dPushToPosition::Def def;
        def.target = target;
        return def;
    }
    // A root node without body, registered under its name.
    static Node* marker(const char* name, V2f at) {
        Node* node = Node::create(name, Symbol());
        node->setPosition(at);
        // PushToNode finds its target by path, so the marker's path has to be registered before a
        // pusher asks for it.
        refreshPaths(node);
        return node;
    }
    static std::string stderrOf(const std::function<void()>& run) {
        // GoogleTest allows one stderr capture at a time, so the function passed in must not start
        // another.
        testing::internal::CaptureStderr();
        run();
        return testing::internal::GetCapturedStderr();
    }
};

// The impulse is the missing velocity, multiplied by the mass when massIndependent is set, and
// Box2D divides it by the mass. Without the factor a body of mass 0.5 overshoots: 10 / 0.5 = 20,
// twice the wanted speed.
TEST_F(PusherTest, APusherDrivesTheBodyTowardItsVelocityByImpulse) {
    struct Case {
        bool massIndependent;
        f32 density;  // the box is 1 x 1: the mass
        f32 afterFirstStep;
    };
    const Case cases[] = {
        {false, 2.0f, 5.0f},   // (10 - 0) / mass 2
        {true, 2.0f, 10.0f},   // scaled by the model mass: reached at once
        {true, 0.5f, 10.0f},
        {false, 0.5f, 20.0f},
    };
    for (const Case& c : cases) {
        Box2dBody* body = ball("pushed", V2f(0.0f, 0.0f), c.density);
        ASSERT_NEAR(body->mass(), c.density, 1e-5f);
        pusherOn<Box2dPusher>(body->getNode(), pusherDef(V2f(10.0f, 0.0f), c.massIndependent));
        step();
        EXPECT_NEAR(body->velocity().x, c.afterFirstStep, 1e-4f) << c.massIndependent << " " << c.density;
        EXPECT_NEAR(body->velocity().y, 0.0f, 1e-6f);
        // The next case puts a body of the same name on the same spot; a leftover one would
        // collide with it and spoil the measured velocity.
        Node::destroy(body->getNode(), false);
    }
}

TEST_F(PusherTest, AStillPusherUnderGravityStopsTheBodyAtTheStartOfEveryStep) {
    Box2dManager::setGravity(V2f(0.0f, -10.0f));
    Box2dBody* body = ball("held", V2f(0.0f, 0.0f));
    body->setVelocity(V2f(3.0f, 2.0f));
    // The mass-independent form cancels the whole velocity in one push, so the initial (3, 2) is
    // already gone after the first step.
    pusherOn<Box2dPusher>(body->getNode(), pusherDef(V2f(0.0f, 0.0f), true));
    // Each step takes away what the last one's gravity gave: the fall never
    // builds up.
    for (int i = 0; i < 5; ++i) {
        step();
        EXPECT_NEAR(body->velocity().x, 0.0f, 1e-5f) << i;
        // The pusher acts before Box2D integrates gravity, so one step's worth remains when the
        // velocity is read: 10 / 180, about 0.056 downward.
        EXPECT_NEAR(body->velocity().y, -10.0f / 180.0f, 1e-5f) << i;
    }
}

// The velocity is scaled by wanted speed over current speed. (3, 4) has speed 5, so a wanted 10
// doubles it to (6, 8); (0, -20) shrinks by a factor of ten to (0, -2).
TEST_F(PusherTest, MaintainVelocityKeepsTheDirectionAndSetsTheSpeed) {
    struct Case {
        f32 speed;
        V2f from;
        V2f expected;
    };
    const Case cases[] = {
        {10.0f, V2f(3.0f, 4.0f), V2f(6.0f, 8.0f)},
        {10.0f, V2f(0.0f, 0.0f), V2f(0.0f, 0.0f)},  // at rest: no direction to keep
        {0.0f, V2f(-3.0f, 4.0f), V2f(0.0f, 0.0f)},  // speed 0 stops it
        {2.0f, V2f(0.0f, -20.0f), V2f(0.0f, -2.0f)},
    };
    for (const Case& c : cases) {
        // A density of 3 makes the mass differ from 1, so a result that depended on the mass would
        // show up in the expected values.
        Box2dBody* body = ball("kept", V2f(0.0f, 0.0f), 3.0f);
        body->setVelocity(c.from);
        Box2dMaintainVelocity::Def def;
        def.velocity = c.speed;
        pusherOn<Box2dMaintainVelocity>(body->getNode(), def);
        step();
        EXPECT_NEAR(body->velocity().x, c.expected.x, 1e-4f) << c.speed;
        EXPECT_NEAR(body->velocity().y, c.expected.y, 1e-4f) << c.speed;
        Node::destroy(body->getNode(), false);
    }
}

TEST_F(PusherTest, PushToPositionGrowsBySteadyStepsAndSettlesAboveTheCap) {
    Box2dBody* body = ball("runner", V2f(0.0f, 0.0f));
    // The target is far enough away that the body does not reach it: 140 steps at up to 131 units
    // per second, 1/180 second each, cover about 55 units. The direction therefore stays the same
    // throughout.
    pusherOn<Box2dPushToPosition>(body->getNode(), toPosition(V2f(1000.0f, 0.0f)));
    for (int k = 1; k <= 140; ++k) {
        step();
        // The cap comes before the acceleration: 130 + 1.
        ASSERT_FLOAT_EQ(body->velocity().x, static_cast<f32>(std::min(k, 131))) << k;
        ASSERT_EQ(body->velocity().y, 0.0f) << k;
    }
}

TEST_F(PusherTest, PushToPositionCutsAFastBodyAndHoldsOneOnTheTarget) {
    Box2dBody* fast = ball("fast", V2f(0.0f, 0.0f));
    // Well above the cap and already heading for the target: a single step cuts 200 to 130 and
    // adds 1.
    fast->setVelocity(V2f(0.0f, 200.0f));
    pusherOn<Box2dPushToPosition>(fast->getNode(), toPosition(V2f(0.0f, 500.0f)));

    Box2dBody* parked = ball("parked", V2f(50.0f, 50.0f));
    // On the target there is no direction to push in. The body is stopped instead of keeping its 3
    // units per second, and this happens before the world moves it, so its position stays exactly
    // (50, 50).
    parked->setVelocity(V2f(3.0f, 0.0f));
    // Far away: the two never touch.
    pusherOn<Box2dPushToPosition>(parked->getNode(), toPosition(V2f(50.0f, 50.0f)));
    step();
    EXPECT_FLOAT_EQ(fast->velocity().y, 131.0f);
    EXPECT_EQ(parked->velocity(), V2f(0.0f, 0.0f));
    step();
    EXPECT_EQ(parked->velocity(), V2f(0.0f, 0.0f));
    EXPECT_EQ(parked->position(), V2f(50.0f, 50.0f));
}

// The pusher sits on a child node but drives the body of the root. The offset to the target is
// taken from the child's position within its parent.
TEST_F(PusherTest, PushToNodeMovesTheRootBodyMeasuredFromTheChildsOwnPosition) {
    Box2dBody* body = ball("model", V2f(10.0f, 0.0f));
    Node* arm = Node::create("arm", Symbol());
    body->getNode()->addChild(arm->handle());
    arm->setPosition(V2f(2.0f, 0.0f));
    // Three readings of the start point would give three directions: the arm's local (2, 0) gives
    // (0, 50), the root's (10, 0) gives (-8, 50) and the arm's world position (12, 0) gives (-10,
    // 50). A velocity without an x part singles out the first.
    marker("goal", V2f(2.0f, 50.0f));
    Box2dPushToNode::Def def;
    def.target = Symbol("goal");
    auto* pusher = pusherOn<Box2dPushToNode>(arm, def);
    ASSERT_EQ(pusher->targetNode(), Node::findNode(Symbol("goal")));
    EXPECT_EQ(pusher->body(), body);
    step();
    // From the arm's place in its parent, (2, 0), the goal lies straight
    // up; from the root's world position it would not.
    EXPECT_NEAR(body->velocity().x, 0.0f, 1e-6f);
    EXPECT_NEAR(body->velocity().y, 1.0f, 1e-6f);
    step();
    // The body's rise does not change the arm's place in its parent, so the second push has the
    // same direction and the speed grows by another 1.
    EXPECT_NEAR(body->velocity().y, 2.0f, 1e-5f);
}

TEST_F(PusherTest, PushToNodeFollowsOnlyALiveTargetRegisteredUnderItsPath) {
    Box2dBody* body = ball("seeker", V2f(0.0f, 0.0f));
    Box2dPushToNode::Def def;
    auto* pusher = pusherOn<Box2dPushToNode>(body->getNode(), def);
    // The target is changed as text through its property, which looks the path up at once on a
    // pusher that is already running.
    PropertyBase* target = pusher->findProperty("target");
    ASSERT_NE(target, nullptr);

    const std::string quiet = stderrOf([&] {
        step();
        EXPECT_EQ(body->velocity(), V2f(0.0f, 0.0f));
        // A path no node is registered under gives no target either.
        target->fromText(pusher, "nowhere");
        // The name is kept even though no node answers to it; the missing node shows in
        // targetNode() alone.
        EXPECT_EQ(pusher->node(), Symbol("nowhere"));
        EXPECT_EQ(pusher->targetNode(), nullptr);
        step();
        EXPECT_EQ(body->velocity(), V2f(0.0f, 0.0f));
    });
    EXPECT_EQ(quiet, "");

    // A registered path starts the push in the very next step.
    Node* goal = marker("goal", V2f(0.0f, -40.0f));
    target->fromText(pusher, "goal");
    EXPECT_EQ(pusher->targetNode(), goal);
    step();
    EXPECT_NEAR(body->velocity().y, -1.0f, 1e-6f);

    // A destroyed target is never used again, even when a new node takes
    // its path: the path is looked up only when it is set.
    Node::destroy(goal, false);
    // Starting from rest, any push toward the old place or the new one would show in the velocity.
    body->setVelocity(V2f(0.0f, 0.0f));
    // The new node lies on the opposite side, at +40 instead of -40, so a renewed lookup would
    // drive the body upward.
    marker("goal", V2f(0.0f, 40.0f));
    const std::string gone = stderrOf([&] {
        for (int i = 0; i < 3; ++i) step();
    });
    EXPECT_EQ(pusher->targetNode(), nullptr);
    EXPECT_EQ(body->velocity(), V2f(0.0f, 0.0f));
    EXPECT_EQ(gone, "");
}

TEST_F(PusherTest, PushToNodeLooksItsPathUpOnlyOnceTheSceneIsComplete) {
    Box2dBody* body = ball("late", V2f(0.0f, 0.0f));
    marker("goal", V2f(30.0f, 0.0f));
    // The component is taken through its initialization by hand, so that the state between the
    // stages can be observed.
    auto* pusher = add<Box2dPushToNode>(body->getNode());
    Box2dPushToNode::Def def;
    def.target = Symbol("goal");
    pusher->readDef(&def, true);
    // The goal already exists at this stage. The null target therefore comes from the lookup being
    // put off, not from a missing node.
    pusher->setInitStage(2);
    EXPECT_EQ(pusher->node(), Symbol("goal"));
    EXPECT_EQ(pusher->targetNode(), nullptr);
    // Looking the path up at this late stage lets a pusher name a node that is created after it.
    pusher->setInitStage(3);
    EXPECT_EQ(pusher->targetNode(), Node::findNode(Symbol("goal")));
    Box2dPushToNode::Def written;
    // The definition gets the path back, not the node, so it can be written whether or not the
    // target was found.
    pusher->writeDef(&written);
    EXPECT_EQ(written.target, Symbol("goal"));
}

TEST_F(PusherTest, AnInactivePusherDoesNothingAndResumesInTheNextStep) {
    Box2dBody* body = ball("paused", V2f(0.0f, 0.0f));
    auto* pusher = pusherOn<Box2dPusher>(body->getNode(), pusherDef(V2f(10.0f, 0.0f), true));
    // Switched off before the first step, so the body must stay at rest; after switching on, one
    // step brings the full 10.
    pusher->setActive(false);
    step();
    EXPECT_EQ(body->velocity(), V2f(0.0f, 0.0f));
    pusher->setActive(true);
    step();
    EXPECT_NEAR(body->velocity().x, 10.0f, 1e-4f);
}

TEST_F(PusherTest, PushersWithoutALiveBodyDoNothingAndSayNothing) {
    // One of each on a node without body, and one of each whose body goes
    // after binding.
    Node* bare = Node::create("bare", Symbol());
    // A live goal gives PushToNode everything but a body, so the missing body is what keeps it
    // idle.
    marker("goal", V2f(5.0f, 5.0f));
    Box2dBody* body = ball("doomed", V2f(0.0f, 0.0f));
    Node* owner = body->getNode();
    Box2dPushToNode::Def toNode;
    toNode.target = Symbol("goal");
    for (Node* node : {bare, owner}) {
        pusherOn<Box2dPusher>(node, pusherDef(V2f(10.0f, 0.0f), true));
        pusherOn<Box2dMaintainVelocity>(node, Box2dMaintainVelocity::Def());
        pusherOn<Box2dPushToPosition>(node, toPosition(V2f(100.0f, 0.0f)));
        pusherOn<Box2dPushToNode>(node, toNode);
    }
    owner->removeComponent(body, true);
    const std::string said = stderrOf([&] {
        for (int i = 0; i < 3; ++i) step();
    });
    EXPECT_EQ(said, "");
}

TEST_F(PusherTest, ABrokenDirectionIsLeftToTheBodysGuard) {
    // A NaN squared length divides too: the body refuses the velocity and
    // says so, the pusher itself reports nothing.
    Box2dBody* body = ball("lost", V2f(0.0f, 0.0f));
    // A velocity other than zero tells a refused change, which leaves 4, from a body that was
    // merely stopped.
    body->setVelocity(V2f(4.0f, 0.0f));
    pusherOn<Box2dPushToPosition>(body->getNode(),
                                  toPosition(V2f(std::numeric_limits<f32>::quiet_NaN(), 0.0f)));
    const std::string said = stderrOf([&] { step(); });
    EXPECT_NE(said.find("broken velocity"), std::string::npos) << said;
    EXPECT_EQ(body->velocity(), V2f(4.0f, 0.0f));
}

// ---- Pullers ---------------------------------------------------------------------------

class PullerTest : public ForceWorldFixture {
protected:
    // An empty trigger name is a useful default here, since a puller without a name takes the
    // first trigger on its node.
    static Box2dPuller::Def pullerDef(const char* trigger = "") {
        Box2dPuller::Def def;
        def.trigger = Symbol(trigger);
        return def;
    }
    // The name has no default, because PullToNode binds nothing when it is empty.
    static Box2dPullToNode::Def pullToDef(const char* trigger) {
        Box2dPullToNode::Def def;
        def.trigger = Symbol(trigger);
        return def;
    }
    // A dynamic body of mass 1 at the position that senses through a
    // sensor box "sense" of half size 20 around it, with a trigger on that
    // box and a PullToNode on the trigger.
    Box2dPullToNode* hunter(V2f at) {
        // The order matters: the fixture has its name before the trigger asks for it, and the
        // trigger exists before PullToNode binds to it.
        Box2dBody* body = ball("hunter", at);
        Node* node = body->getNode();
        // The sensor box must not add to the body's mass, because the speeds expected in the tests
        // rest on a mass of 1.
        Box2dFixture* sense = addBox(node, V2f(20.0f, 20.0f), 0.0f);
        sense->setName(Symbol("sense"));
        Trigger::Def def;
        def.fixture = Symbol("sense");
        sensing = attach<Trigger>(node, def);
        return attach<Box2dPullToNode>(node, pullToDef("sense"));
    }
    static Node* post(const char* name, V2f at) {
        // A static body can be sensed by the trigger but is not moved by contacts, so the
        // direction toward a post changes just when a test moves the post or the hunter.
        return box(name, at, V2f(0.5f, 0.5f), b2_staticBody)->getNode();
    }
    static std::string stderrOf(const std::function<void()>& run) {
        testing::internal::CaptureStderr();
        run();
        return testing::internal::GetCapturedStderr();
    }
    // The trigger of the last hunter() call, null before it. The node owns the component, so the
    // pointer is of no use once that component has been removed.
    Trigger* sensing = nullptr;
};

TEST_F(PullerTest, APullerAcceleratesRestingBodiesTowardItsPivotWhateverTheirMass) {
    Trigger* trigger = zone("well", V2f(0.0f, 0.0f), 20.0f);
    attach<Box2dPuller>(trigger->getNode(), pullerDef());
    Box2dBody* light = ball("light", V2f(10.0f, 0.0f), 1.0f);
    Box2dBody* heavy = ball("heavy", V2f(0.0f, -10.0f), 4.0f);
    ASSERT_TRUE(stepUntilInside(trigger, 2));
    // The step that fills the trigger does not pull yet. The next one is therefore the first pull,
    // and its effect can be measured from rest.
    ASSERT_EQ(light->velocity(), V2f(0.0f, 0.0f));
    step();
    // (d x 150 - v) x 3 per unit of mass: 450 units per second squared.
    EXPECT_NEAR(light->velocity().x, -450.0f / 180.0f, 1e-4f);
    EXPECT_NEAR(light->velocity().y, 0.0f, 1e-6f);
    EXPECT_NEAR(heavy->velocity().x, 0.0f, 1e-6f);
    // 450 / 180 = 2.5 per step for mass 4 as for mass 1: the force grows with the mass. The heavy
    // body lies below the pivot, so it moves up.
    EXPECT_NEAR(heavy->velocity().y, 450.0f / 180.0f, 1e-4f);
}

// The wanted velocity is the direction times a speed, and the force is three times the difference
// per unit of mass. On the pivot the direction is zero, so a velocity of 6 loses 18 / 180 = 0.1 in
// a step.
TEST_F(PullerTest, ABodyOnThePivotIsOnlyBrakedAndOneFasterThanMaxSpeedStillGains) {
    Trigger* trigger = zone("well", V2f(0.0f, 0.0f), 20.0f);
    attach<Box2dPuller>(trigger->getNode(), pullerDef());
    Box2dBody* centre = ball("centre", V2f(0.0f, 0.0f));
    Box2dBody* racer = ball("racer", V2f(-10.0f, 0.0f));
    ASSERT_TRUE(stepUntilInside(trigger, 2));
    ASSERT_EQ(centre->position(), V2f(0.0f, 0.0f));
    // The velocities are set once both bodies are listed inside; set earlier, they would carry the
    // bodies away from the places the numbers rely on.
    centre->setVelocity(V2f(6.0f, 0.0f));
    // Moving at 200 straight at the pivot: it wants 200 + 0.8.
    racer->setVelocity(V2f(200.0f, 0.0f));
    step();
    EXPECT_NEAR(centre->velocity().x, 6.0f - 18.0f / 180.0f, 1e-4f);
    EXPECT_NEAR(centre->velocity().y, 0.0f, 1e-6f);
    // Above the maximum speed the wanted speed stays 0.8 ahead of the current one, so the racer is
    // not braked: it gains 0.8 x 3 / 180, about 0.013.
    EXPECT_NEAR(racer->velocity().x, 200.0f + 0.8f * 3.0f / 180.0f, 1e-3f);
}

TEST_F(PullerTest, NodesInsideThatLostTheirBodyOrDiedAreSkipped) {
    Trigger* trigger = zone("well", V2f(0.0f, 0.0f), 20.0f);
    attach<Box2dPuller>(trigger->getNode(), pullerDef());
    Box2dBody* kept = ball("kept", V2f(10.0f, 0.0f));
    Box2dBody* stripped = ball("stripped", V2f(-10.0f, 0.0f));
    Box2dBody* dying = ball("dying", V2f(0.0f, 10.0f));
    ASSERT_TRUE(stepUntilInside(trigger, 3));
    // Between the trigger's look and the puller's: still listed inside.
    stripped->getNode()->removeComponent(stripped, true);
    Node::destroy(dying->getNode(), false);
    const std::string said = stderrOf([&] { step(); });
    EXPECT_EQ(said, "");
    // The two gone entries do not end the pull for the rest: the kept body gets its normal 2.5.
    EXPECT_NEAR(kept->velocity().x, -2.5f, 1e-4f);
}

TEST_F(PullerTest, PullToNodeHeadsForTheFirstOfTwoEquallyNearNodesAndKeepsItsChoice) {
    Box2dPullToNode* pull = hunter(V2f(0.0f, 0.0f));
    Node* left = post("left", V2f(-10.0f, 0.0f));
    Node* right = post("right", V2f(10.0f, 0.0f));
    ASSERT_TRUE(stepUntilInside(sensing, 2));
    // Both posts are 10 away, and the tie goes to the lower handle. The test works this out from
    // the handles and does not rely on the order of creation.
    Node* first = left->handle() < right->handle() ? left : right;
    Box2dBody* own = pull->body();
    ASSERT_NE(own, nullptr);
    ASSERT_NEAR(own->mass(), 1.0f, 1e-6f);
    step();
    EXPECT_EQ(pull->target(), first);
    // Mass 1: the impulse d x maxSpeed - v leaves it at maxSpeed, straight at it.
    EXPECT_NEAR(own->velocity().x, first->position().x > 0.0f ? 150.0f : -150.0f, 1e-3f);
    EXPECT_NEAR(own->velocity().y, 0.0f, 1e-4f);

    // Both leave the trigger; the pull goes on toward the chosen one.
    Node* other = first == left ? right : left;
    // At 300 away the posts are far outside the sensor's half size of 20, and they lie in opposite
    // directions, so the velocity shows which one is followed.
    first->getComponent<Box2dBody>()->teleport(V2f(0.0f, 300.0f));
    other->getComponent<Box2dBody>()->teleport(V2f(0.0f, -300.0f));
    ASSERT_TRUE(stepUntilInside(sensing, 0));
    for (int i = 0; i < 3; ++i) {
        // Positions are read before the step, because the pull aims from where the hunter stands
        // when the step begins.
        const V2f from = own->getNode()->position();
        const V2f offset = first->position() - from;
        step();
        EXPECT_EQ(pull->target(), first);
        // The impulse also takes away the old velocity, so nothing of the earlier sideways motion
        // is left: each step ends at 150 along the fresh direction.
        EXPECT_NEAR(own->velocity().x, offset.x / length(offset) * 150.0f, 1e-2f) << i;
        EXPECT_NEAR(own->velocity().y, offset.y / length(offset) * 150.0f, 1e-2f) << i;
    }
}

TEST_F(PullerTest, PullToNodeDoesNothingOnceItsTargetOrItsTriggerIsGone) {
    Box2dPullToNode* pull = hunter(V2f(0.0f, 0.0f));
    Node* prey = post("prey", V2f(8.0f, 0.0f));
    ASSERT_TRUE(stepUntilInside(sensing, 1));
    step();
    ASSERT_EQ(pull->target(), prey);
    Box2dBody* own = pull->body();

    Node::destroy(prey, false);
    // The hunter still moves from its last pull, and the pull does not brake it when there is no
    // target. Stopping it here makes any new push visible.
    own->setVelocity(V2f(0.0f, 0.0f));
    const std::string said = stderrOf([&] {
        for (int i = 0; i < 3; ++i) step();
    });
    EXPECT_EQ(said, "");
    EXPECT_EQ(pull->target(), nullptr);
    EXPECT_EQ(own->velocity(), V2f(0.0f, 0.0f));

    // A new node inside is chosen again; without the trigger nothing is.
    Node* next = post("next", own->position() + V2f(0.0f, 5.0f));
    ASSERT_TRUE(stepUntilInside(sensing, 1));
    step();
    EXPECT_EQ(pull->target(), next);
    // The chosen post is alive and near, yet the pull ends with the trigger. This differs from a
    // target that merely leaves the trigger, which is still followed.
    own->getNode()->removeComponent(sensing, true);
    own->setVelocity(V2f(0.0f, 0.0f));
    for (int i = 0; i < 3; ++i) step();
    EXPECT_EQ(pull->boundTrigger(), nullptr);
    EXPECT_EQ(own->velocity(), V2f(0.0f, 0.0f));
}

// The two components treat names differently. An empty name gives a puller the first trigger,
// while PullToNode binds nothing or keeps the one it has. An unknown name gives both the last
// trigger, here the second of two.
TEST_F(PullerTest, TriggerNamesBindTheFirstTheNamedOrTheLastTrigger) {
    struct Case {
        const char* what;
        bool puller;
        const char* initial;   // the definition's name
        const char* renamed;   // then set through the property; null: not set
        int expected;          // 0 first, 1 second, -1 none
    };
    const Case cases[] = {
        {"puller, empty name", true, "", nullptr, 0},
        {"puller, named", true, "second", nullptr, 1},
        {"puller, unknown name", true, "missing", nullptr, 1},
        {"puller, renamed to empty", true, "second", "", 0},
        {"pull-to, empty name binds nothing", false, "", nullptr, -1},
        {"pull-to, named", false, "first", nullptr, 0},
        {"pull-to, unknown name", false, "missing", nullptr, 1},
        {"pull-to, renamed to empty keeps its trigger", false, "second", "", 1},
        {"pull-to, renamed", false, "second", "first", 0},
    };
    for (const Case& c : cases) {
        Node* node = Node::create("pulling", Symbol());
        // Both triggers exist before the component is attached, since the name is resolved then.
        // Their order of creation matches the indices in the table.
        Trigger* triggers[] = {namedTrigger(node, "first"), namedTrigger(node, "second")};
        Component* component = nullptr;
        if (c.puller)
            component = attach<Box2dPuller>(node, pullerDef(c.initial));
        else
            component = attach<Box2dPullToNode>(node, pullToDef(c.initial));
        // A rename acts on a component that is already bound, so it tests rebinding; the cases
        // with null leave the first binding as it is.
        if (c.renamed) component->findProperty("trigger")->fromText(component, c.renamed);
        Trigger* bound = c.puller ? static_cast<Box2dPuller*>(component)->boundTrigger()
                                  : static_cast<Box2dPullToNode*>(component)->boundTrigger();
        EXPECT_EQ(bound, c.expected < 0 ? nullptr : triggers[c.expected]) << c.what;
        // Destroying the node takes its triggers along, so the next case starts with just its own
        // two.
        Node::destroy(node, false);
    }
}

} // namespace
