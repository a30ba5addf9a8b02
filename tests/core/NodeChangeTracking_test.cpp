// What lets a frame cost what changed: the marks that stop a walk over a
// subtree whose bounds are all stale already, the list of nodes changed this
// frame that the node pass walks, and sends that need no record when nobody
// subscribed. Each case checks that the shortcut never skips a node whose
// state is not what it takes it to be.
#include <string>
#include "core/NodeTestSupport.h"
#include "utils/MathUtils.h"

namespace KestraneTest {
namespace {

using NodeChangeTrackingTest = NodeFixture;

// A node with a 2 x 2 box centred on it.
Node* boxed(const char* name, Node* parent) {
    Node* node = Node::create(name, Symbol());
    if (parent)
        parent->addChild(node->handle());
    addTo<NodeBox>(node)->setSize(V2f(2.0f, 2.0f));
    return node;
}

TEST_F(NodeChangeTrackingTest, BoundsFollowEveryMoveWhateverWasAskedInBetween) {
    // root > middle > leaf; `free` does not follow root's transform.
    Node* root = boxed("root", nullptr);
    Node* middle = boxed("middle", root);
    Node* leaf = boxed("leaf", middle);
    Node* free = boxed("free", root);
    free->setUseParentTransform(false);

    struct Step {
        const char* ask; // whose bounds are read after the move
        f32 x;
    };
    // Reading a descendant's bounds cleans it while its ancestors stay
    // stale; the next move of the root must still reach it.
    const Step steps[] = {{"none", 1.0f}, {"leaf", 2.0f}, {"middle", 3.0f}, {"leaf", 4.0f},
                          {"root", 5.0f}, {"none", 6.0f}, {"leaf", 7.0f}};
    for (const Step& step : steps) {
        root->setPosition(V2f(step.x, 0.0f));
        if (std::string(step.ask) == "leaf")
            leaf->getWorldBounds();
        else if (std::string(step.ask) == "middle")
            middle->getWorldBounds();
        else if (std::string(step.ask) == "root")
            root->getWorldBounds();
        EXPECT_EQ(leaf->getWorldBounds(), Rect2f(step.x - 1.0f, -1.0f, step.x + 1.0f, 1.0f)) << step.ask;
        EXPECT_EQ(middle->getWorldBounds(), Rect2f(step.x - 1.0f, -1.0f, step.x + 1.0f, 1.0f)) << step.ask;
        EXPECT_EQ(free->getWorldBounds(), Rect2f(-1.0f, -1.0f, 1.0f, 1.0f)) << step.ask;
    }
}

TEST_F(NodeChangeTrackingTest, ANodeJoiningAMarkedSubtreeIsMarkedWithIt) {
    Node* root = boxed("root", nullptr);
    Node* middle = boxed("middle", root);
    root->setPosition(V2f(1.0f, 0.0f)); // the subtree is marked whole now

    // A clean node joins under the marked node, then the root moves again.
    Node* late = boxed("late", nullptr);
    EXPECT_EQ(late->getWorldBounds(), Rect2f(-1.0f, -1.0f, 1.0f, 1.0f));
    middle->addChild(late->handle());
    EXPECT_EQ(late->getWorldBounds(), Rect2f(0.0f, -1.0f, 2.0f, 1.0f));
    root->setPosition(V2f(5.0f, 0.0f));
    EXPECT_EQ(late->getWorldBounds(), Rect2f(4.0f, -1.0f, 6.0f, 1.0f));

    // A child that starts to follow its parent again is moved with it.
    Node* loose = boxed("loose", middle);
    loose->setUseParentTransform(false);
    EXPECT_EQ(loose->getWorldBounds(), Rect2f(-1.0f, -1.0f, 1.0f, 1.0f));
    root->setPosition(V2f(6.0f, 0.0f));
    loose->setUseParentTransform(true);
    EXPECT_EQ(loose->getWorldBounds(), Rect2f(5.0f, -1.0f, 7.0f, 1.0f));
    root->setPosition(V2f(8.0f, 0.0f));
    EXPECT_EQ(loose->getWorldBounds(), Rect2f(7.0f, -1.0f, 9.0f, 1.0f));
}

TEST_F(NodeChangeTrackingTest, TheNodePassClearsExactlyTheNodesThatChanged) {
    Node* root = make("root");
    Node* child = make("child", root);
    Node* other = make("other");
    // New nodes count as changed until the first pass.
    EXPECT_TRUE(root->changedThisFrame() && child->changedThisFrame() && other->changedThisFrame());
    Node::processPendingChanges();
    EXPECT_FALSE(root->changedThisFrame() || child->changedThisFrame() || other->changedThisFrame());

    // A move changes the subtree whose matrices were up to date (as after
    // a frame's drawing), not its neighbours; a layer change the node.
    child->worldTransform();
    root->setPosition(V2f(1.0f, 0.0f));
    other->setLayer(Layer::main);
    EXPECT_TRUE(root->changedThisFrame() && child->changedThisFrame() && other->changedThisFrame());
    Node::processPendingChanges();
    EXPECT_FALSE(root->changedThisFrame() || child->changedThisFrame() || other->changedThisFrame());

    // A record freed and taken again within one frame is changed once more
    // after the pass that cleared its first occupant.
    child->setRotation(0.5f);
    Node::destroy(child, false);
    Node* again = make("again");
    EXPECT_TRUE(again->changedThisFrame());
    Node::processPendingChanges();
    EXPECT_FALSE(again->changedThisFrame());
    again->setPosition(V2f(2.0f, 0.0f));
    EXPECT_TRUE(again->changedThisFrame());
}

TEST_F(NodeChangeTrackingTest, RenderersOfChangedNodesOnlyTakeTheirNodesTransform) {
    Node* moved = make("moved");
    Node* still = make("still");
    NodeSprite* movedSprite = addTo<NodeSprite>(moved);
    NodeSprite* stillSprite = addTo<NodeSprite>(still);
    Node::processPendingChanges();

    moved->setPosition(V2f(3.0f, 4.0f));
    // Written behind the engine's back: the pass must not touch it, since
    // its node did not change.
    stillSprite->drawEntry.transform = MathUtils::m23(2.0f, 0.0f, 0.0f, 2.0f, 0.0f, 0.0f);
    Node::processPendingChanges();
    EXPECT_EQ(MathUtils::m23Translation(movedSprite->drawEntry.transform), V2f(3.0f, 4.0f));
    EXPECT_EQ(stillSprite->drawEntry.transform, MathUtils::m23(2.0f, 0.0f, 0.0f, 2.0f, 0.0f, 0.0f));
}

// Counts what it hears.
struct Ear {
    int heard = 0;
    void hear(void*) { ++heard; }
};

TEST_F(NodeChangeTrackingTest, SendsReachSubscribersAndLeaveNoTraceWithoutThem) {
    EventManager& events = EventManager::instance();
    Node* node = make("node");
    const u32 recordsBefore = events.eventCount();
    const std::size_t symbolsBefore = Symbol::levelTableSize();
    events.send(node, "nobodyListens", nullptr);
    events.send(node, "owner.nobodyListens", nullptr);
    EXPECT_EQ(events.eventCount(), recordsBefore);
    EXPECT_EQ(Symbol::levelTableSize(), symbolsBefore);

    // Once the node has a record of any event, its other sends take the
    // full lookup and still find nobody.
    Ear ear;
    events.getNodeEvent(node, "ping")->connect<Ear, &Ear::hear>(&ear);
    events.send(node, "pong", nullptr);
    events.send(node, "ping", nullptr);
    events.send(node, "owner.ping", nullptr);
    EXPECT_EQ(ear.heard, 2);

    // After its record goes, the node's sends find nothing again; a new
    // subscription is heard.
    events.removeNodeEvent(node, "ping");
    events.send(node, "ping", nullptr);
    EXPECT_EQ(ear.heard, 2);
    events.getNodeEvent(node, "ping")->connect<Ear, &Ear::hear>(&ear);
    events.send(node, "ping", nullptr);
    EXPECT_EQ(ear.heard, 3);

    // A node that takes the slot of a deleted one hears none of its events.
    const PoolHandle old = node->handle();
    Node::destroy(node, false);
    Node* successor = make("successor");
    ASSERT_EQ(successor->handle().index(), old.index());
    events.send(successor, "ping", nullptr);
    EXPECT_EQ(ear.heard, 3);
}

} // namespace
} // namespace KestraneTest
