// Pickups on a real world: a static area with an unnamed trigger at the
// root of the pickup's tree, dynamic boxes that the test moves in and out,
// the engine's frame loop and the task pass on its game time.
#include "PassageTestSupport.h"

#include "Kestrane/gameplay/Pickup.h"

namespace KestraneTest {
namespace {

using TUL::Node;
using TUL::V2f;
using TulvarGames::Pickup;

const V2f insidePickup(0.0f, 0.0f);
const V2f outsidePickup(6.0f, 0.0f);

class PickupTest : public PassageFixture {
protected:
    // An area at the origin ("chest") with the pickup on its child "gem";
    // on the area itself when `onRoot`.
    Pickup* pickup(TUL::f32 refreshTime, const char* only = "", bool onRoot = false) {
        root = area("chest", insidePickup);
        hear(root, {"refresh", "collected"});
        Node* holder = onRoot ? root : bare("gem", root);
        Pickup::Def def;
        def.refreshTime = refreshTime;
        def.node = TUL::Symbol(only);
        return attach<Pickup>(holder, def);
    }
    // Moves the node in and waits for the trigger to see it.
    void enter(Node* node) {
        moveTo(node, insidePickup);
        tick();
    }
    void leave(Node* node) {
        moveTo(node, outsidePickup);
        tick();
    }

    Node* root = nullptr;
};

TEST_F(PickupTest, AtStartOneRefreshThenTheFirstOfTwoEnteringNodesCollectsOnce) {
    Pickup* gem = pickup(0.0f);
    EXPECT_EQ((std::vector<std::string>{"chest:refresh"}), events());
    EXPECT_FALSE(gem->collected());
    Node* first = object("first", outsidePickup);
    Node* second = object("second", V2f(-6.0f, 0.0f));
    tick();
    moveTo(first, V2f(0.2f, 0.0f));
    moveTo(second, V2f(-0.2f, 0.0f));
    tick();
    EXPECT_TRUE(gem->collected());
    EXPECT_EQ((std::vector<std::string>{"chest:refresh", "chest:collected"}), events());
    EXPECT_EQ(gem, heard.back().payload);

    // Without a refresh time it stays collected for good.
    leave(first);
    leave(second);
    pass(5.0);
    enter(second);
    pass(1.0);
    EXPECT_TRUE(gem->collected());
    EXPECT_EQ(1, count("collected"));
    EXPECT_EQ(1, count("refresh"));
}

TEST_F(PickupTest, WithARefreshTimeItComesBackAfterThatTimeAndCollectsAgain) {
    Pickup* gem = pickup(2.0f);
    Node* visitor = object("visitor", outsidePickup);
    tick();
    enter(visitor);
    ASSERT_EQ(1, count("collected"));
    const TUL::f64 collectedAt = heard.back().time;
    leave(visitor);
    ASSERT_TRUE(waitFor([&] { return !gem->collected(); }, 3.0));
    ASSERT_EQ(2, count("refresh"));
    EXPECT_NEAR(collectedAt + 2.0, times("refresh")[1], 1.0 / 60.0 + 1e-6);
    enter(visitor);
    EXPECT_TRUE(gem->collected());
    EXPECT_EQ(2, count("collected"));
}

TEST_F(PickupTest, ANamedPickupIgnoresOtherNamesAndWaitsForItsOwn) {
    Pickup* gem = pickup(0.0f, "bird");
    Node* rabbit = object("rabbit", outsidePickup);
    Node* bird = object("bird", V2f(-6.0f, 0.0f));
    tick();
    enter(rabbit);
    EXPECT_FALSE(gem->collected());
    EXPECT_EQ(0, count("collected"));
    enter(bird);
    EXPECT_TRUE(gem->collected());
    EXPECT_EQ(1, count("collected"));
}

TEST_F(PickupTest, AChangedRefreshTimeAppliesToTheNextCollection) {
    Pickup* gem = pickup(2.0f);
    Node* visitor = object("visitor", outsidePickup);
    tick();
    enter(visitor);
    const TUL::f64 first = clock();
    leave(visitor);
    gem->refreshTime = 5.0f;
    ASSERT_TRUE(waitFor([&] { return !gem->collected(); }, 6.0));
    EXPECT_NEAR(first + 2.0, clock(), 1.0 / 60.0 + 1e-6);

    enter(visitor);
    const TUL::f64 second = clock();
    leave(visitor);
    ASSERT_TRUE(waitFor([&] { return !gem->collected(); }, 6.0));
    EXPECT_NEAR(second + 5.0, clock(), 1.0 / 60.0 + 1e-6);
}

TEST_F(PickupTest, APickupWithoutParentListensOnItsOwnNode) {
    Pickup* gem = pickup(0.0f, "", true);
    EXPECT_EQ(root, gem->getNode());
    EXPECT_EQ(1, count("refresh"));
    Node* visitor = object("visitor", outsidePickup);
    tick();
    enter(visitor);
    EXPECT_TRUE(gem->collected());
    EXPECT_EQ(1, count("collected"));
}

TEST_F(PickupTest, AnInactivePickupIgnoresEntersAndKeepsItsState) {
    Pickup* gem = pickup(0.0f);
    Node* visitor = object("visitor", outsidePickup);
    tick();
    gem->setActive(false);
    enter(visitor);
    EXPECT_FALSE(gem->collected());
    leave(visitor);
    gem->setActive(true);
    enter(visitor);
    EXPECT_TRUE(gem->collected());
}

TEST_F(PickupTest, AReleasedPickupsPendingRefreshNeverRuns) {
    Pickup* gem = pickup(2.0f);
    Node* visitor = object("visitor", outsidePickup);
    tick();
    enter(visitor);
    ASSERT_TRUE(gem->collected());
    TUL::Node::destroy(root, false);
    taps.clear();
    heard.clear();
    // A pickup made now takes the freed one's place in the pool; the old
    // refresh must not reach it.
    Pickup* next = pickup(0.0f);
    tick();
    enter(visitor);
    ASSERT_TRUE(next->collected());
    pass(3.0);
    EXPECT_TRUE(next->collected());
    EXPECT_EQ((std::vector<std::string>{"chest:refresh", "chest:collected"}), events());
}

} // namespace
} // namespace KestraneTest
