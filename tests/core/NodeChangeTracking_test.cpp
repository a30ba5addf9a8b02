// What lets a frame cost what changed: the marks that stop a walk over a
// subtree whose bounds are all stale already, the list of nodes changed this
// frame that the node pass walks, and sends that need no record when nobody
// subscribed. Each case checks that the shortcut never skips a node whose
// state is not what it takes it to be.
#include <functional>
#include <string>
#include <vector>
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

// Where a node lies if its world matrix follows every parent it follows
// now: the sum of the positions up its chain (the test moves nothing else).
V2f expectedWorldPosition(const Node* node) {
    V2f position = node->position();
    for (; node->useParentTransform() && node->parent(); node = node->parent())
        position += node->parent()->position();
    return position;
}

// Whether `node` lies below `ancestor` on a chain of nodes that follow
// their parents' transforms.
bool followsFrom(const Node* node, const Node* ancestor) {
    for (; node != ancestor; node = node->parent())
        if (!node->parent() || !node->useParentTransform())
            return false;
    return true;
}

// A move reaches the nodes below the moved one through each node's current
// children: after every kind of change to the tree, moving each node
// changes exactly the nodes that follow it, and puts them where they are.
TEST_F(NodeChangeTrackingTest, AMoveReachesExactlyTheNodesThatFollowTheMovedOneNow) {
    Node* a = make("a");
    Node* b = make("b", a);
    Node* c = make("c", b);
    Node* d = make("d", b);
    Node* e = make("e", a);
    Node* f = make("f");
    Node* g = make("g", f);
    std::vector<Node*> all = {a, b, c, d, e, f, g};
    f32 x = 1.0f;
    for (Node* node : all)
        node->setPosition(V2f(x *= 2.0f, 0.0f));

    const auto forget = [&](Node* gone) { std::erase(all, gone); };
    struct Edit {
        const char* what;
        std::function<void()> apply;
    };
    const Edit edits[] = {
        {"nothing", [] {}},
        {"c moves from b to e",
         [&] {
             b->removeChild(c->handle());
             c->clearParent();
             e->addChild(c->handle());
         }},
        {"d is added to b a second time, then taken out once: b still holds it",
         [&] {
             b->addChild(d->handle());
             b->removeChild(d->handle());
         }},
        {"g moves to a root of its own",
         [&] {
             f->removeChild(g->handle());
             g->clearParent();
         }},
        {"f goes under d", [&] { d->addChild(f->handle()); }},
        {"e stops following a", [&] { e->setUseParentTransform(false); }},
        {"e follows again", [&] { e->setUseParentTransform(true); }},
        {"d is destroyed with f",
         [&] {
             forget(d);
             forget(f);
             Node::destroy(d, false);
         }},
        {"a new node under c", [&] { all.push_back(make("h", c)); }},
        {"b is destroyed",
         [&] {
             forget(b);
             Node::destroy(b, false);
         }},
    };
    for (const Edit& edit : edits) {
        edit.apply();
        for (Node* moved : all) {
            for (Node* node : all)
                node->worldTransform();
            Node::processPendingChanges();
            moved->setPosition(moved->position() + V2f(0.0f, 1.0f));
            for (Node* node : all) {
                const bool follows = followsFrom(node, moved);
                EXPECT_EQ(node->changedThisFrame(), follows)
                    << edit.what << ": " << node->name().c_str() << " after a move of " << moved->name().c_str();
                // (A node taken from its parent keeps its matrix until it
                // moves itself: only the moved subtree is looked at.)
                if (follows) {
                    EXPECT_EQ(node->worldPosition(), expectedWorldPosition(node))
                        << edit.what << ": " << node->name().c_str() << " after a move of "
                        << moved->name().c_str();
                }
            }
        }
    }
}

// Frames are told apart by a number that comes round again after 65535
// node passes: a node changed once is not changed again when it does.
TEST_F(NodeChangeTrackingTest, ANodeChangedOnceIsNotChangedAgainWhenTheFrameNumbersComeRound) {
    Node* node = make("node");
    Node* other = make("other");
    node->setPosition(V2f(1.0f, 0.0f));
    Node::processPendingChanges();
    for (int frame = 1; frame < 65535 * 2 + 3; ++frame) {
        ASSERT_FALSE(node->changedThisFrame()) << frame;
        if (frame % 1000 == 0) {
            other->setPosition(V2f(static_cast<f32>(frame), 0.0f));
            ASSERT_TRUE(other->changedThisFrame()) << frame;
        }
        Node::processPendingChanges();
    }
    node->setPosition(V2f(2.0f, 0.0f));
    EXPECT_TRUE(node->changedThisFrame());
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
