// The reached event: one send per approach closer than the distance,
// re-arming at the distance or farther, and targets that are missing,
// destroyed or made later under their path.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "ViewLogicTestSupport.h"
#include "components/logic/ReachedEvent.h"

namespace KestraneTest {
namespace {

class ReachedEventTest : public ViewLogicFixture {
protected:
    // The component on a node at `at`, sending "arrived" (recorded) when the
    // root node "visitor" comes near, in the running scene.
    ReachedEvent* watcher(const V2f& at = V2f(0.0f, 0.0f), const char* event = "arrived",
                          const char* target = "visitor") {
        home = nodeAt("home", at);
        ReachedEvent::Def def;
        def.event = Symbol(event);
        def.distance = 3.0f;
        def.target = Symbol(target);
        auto* made = load<ReachedEvent>(home, def);
        record(home, "arrived", "arrived");
        startScene(home);
        return made;
    }
    Node* home = nullptr;
};

TEST_F(ReachedEventTest, SendsOncePerApproachStrictlyInsideTheDistance) {
    Node* visitor = nodeAt("visitor", V2f(5.0f, 0.0f));
    ReachedEvent* w = watcher();
    ASSERT_EQ(visitor, w->targetNode());
    const struct {
        f32 x;
        std::size_t sendsAfter;
        bool reached;
    } path[] = {
        {5.0f, 0, false}, {3.0f, 0, false}, {2.0f, 1, true},  {2.0f, 1, true},   {0.0f, 1, true},
        {4.0f, 1, false}, {2.0f, 2, true},  {3.0f, 2, false}, {2.99f, 3, true}, {-2.5f, 3, true},
    };
    for (const auto& step : path) {
        SCOPED_TRACE(step.x);
        visitor->setPosition(V2f(step.x, 0.0f));
        tick();
        EXPECT_EQ(step.sendsAfter, sends.size());
        EXPECT_EQ(step.reached, w->reached());
    }
    for (const ViewLogicSend& send : sends) EXPECT_EQ(w, send.sender);
}

TEST_F(ReachedEventTest, TheDistanceIsMeasuredBetweenTheWorldPivots) {
    // A 3-4-5 triangle away from the origin, with the home node under a
    // moved parent: exactly 5 is not closer than 5.
    Node* visitor = nodeAt("visitor", V2f(14.0f, 24.0f));
    Node* parent = nodeAt("yard", V2f(10.0f, 20.0f));
    home = make("home", parent);
    home->setPosition(V2f(1.0f, 0.0f));
    parent->refreshFullName(false);
    ReachedEvent::Def def;
    def.event = Symbol("arrived");
    def.distance = 5.0f;
    def.target = Symbol("visitor");
    ReachedEvent* w = load<ReachedEvent>(home, def);
    record(home, "arrived", "arrived");
    startScene(parent);
    tick();
    EXPECT_TRUE(sends.empty());
    EXPECT_FALSE(w->reached());
    visitor->setPosition(V2f(14.0f, 23.9f));
    tick();
    EXPECT_EQ(1u, sends.size());
}

TEST_F(ReachedEventTest, AnEmptyEventNeverSendsNorCountsAsReached) {
    nodeAt("visitor", V2f(1.0f, 0.0f));
    ReachedEvent* w = watcher(V2f(0.0f, 0.0f), "");
    ticks(3);
    EXPECT_TRUE(sends.empty());
    EXPECT_FALSE(w->reached());
    // Named later, the next frame sends: the approach was never counted.
    w->event = Symbol("arrived");
    tick();
    EXPECT_EQ(1u, sends.size());
}

TEST_F(ReachedEventTest, AMissingOrDestroyedTargetSendsNothingUntilTheTargetIsSetAgain) {
    ReachedEvent* w = watcher(V2f(0.0f, 0.0f), "arrived", "visitor");
    EXPECT_EQ(nullptr, w->targetNode()) << "no node of that path at stage 3";
    Node* late = nodeAt("visitor", V2f(1.0f, 0.0f));
    ticks(2);
    EXPECT_TRUE(sends.empty()) << "a node made later is not looked for";
    w->setTarget(Symbol("visitor"));
    ASSERT_EQ(late, w->targetNode());
    tick();
    EXPECT_EQ(1u, sends.size());

    Node::destroy(late, false);
    ticks(2);
    EXPECT_EQ(nullptr, w->targetNode());
    EXPECT_FALSE(w->reached()) << "no target re-arms";
    // A new node in the freed slot under the same path is not the target.
    Node* another = nodeAt("visitor", V2f(1.0f, 0.0f));
    tick();
    EXPECT_EQ(1u, sends.size());
    w->setTarget(Symbol("visitor"));
    EXPECT_EQ(another, w->targetNode());
    tick();
    EXPECT_EQ(2u, sends.size());
}

TEST_F(ReachedEventTest, TheTargetIsLookedUpOnlyFromStageThreeAndThroughTheProperty) {
    Node* visitor = nodeAt("visitor", V2f(1.0f, 0.0f));
    home = nodeAt("home", V2f(0.0f, 0.0f));
    ReachedEvent::Def def;
    def.event = Symbol("arrived");
    def.target = Symbol("nobody");
    ReachedEvent* w = load<ReachedEvent>(home, def);
    record(home, "arrived", "arrived");
    const Symbol path("visitor");
    PropertyBase* property = w->findProperty("target");
    ASSERT_NE(nullptr, property);
    property->set(w, &path);
    EXPECT_EQ(nullptr, w->targetNode()) << "before the scene's stage 3";
    startScene(home);
    EXPECT_EQ(visitor, w->targetNode());
    tick();
    EXPECT_EQ(1u, sends.size());
}

} // namespace
} // namespace KestraneTest
