// The node pool and the life of nodes: creation, stages, activation,
// immediate and deferred destruction, the frame's node pass, root lists
// and render depths, and the live component behind a handle.
#include <algorithm>
#include "core/NodeTestSupport.h"
#include "core/actions/ActionTargets.h"
#include "utils/MathUtils.h"

namespace KestraneTest {
namespace {

using NodeLifecycleTest = NodeFixture;
using Trace = std::vector<std::string>;

// The listener writes into the same trace as the probe components, so one comparison shows how
// events and component calls interleave.
struct LifecycleListener {
    std::string name;
    void heard(void*) { nodeTrace().push_back(name + " deactivate"); }
};

// The node joins its parent before it gets its probe. The probe is the first component added here,
// which lets a test reach it through the front of the component list.
Node* probed(const char* name, Node* parent = nullptr) {
    Node* node = Node::create(name, Symbol());
    if (parent)
        parent->addChild(node->handle());
    addTo<NodeProbe>(node);
    return node;
}

TEST_F(NodeLifecycleTest, StagesRunChildrenFirstAndFollowTheLoadState) {
    Node* root = probed("root");
    Node* a = probed("a", root);
    probed("a1", a);
    probed("b", root);
    // Initialising the root is enough for the whole tree. Each node follows its own children: a1
    // before a, then b, and the root last.
    root->initialize(nullptr);
    EXPECT_EQ(nodeTrace(), (Trace{"a1 stage 2", "a stage 2", "b stage 2", "root stage 2"}));
    EXPECT_EQ(root->initStage(), 2);

    nodeTrace().clear();
    // This call goes through the nodes in the order they were created, which here puts parents
    // before children, the reverse of what initialize does.
    Node::setStageForAllNodes(3);
    EXPECT_EQ(nodeTrace(), (Trace{"root stage 3", "a stage 3", "a1 stage 3", "b stage 3"}));
    // A lower stage does not go back; an equal stage runs again.
    nodeTrace().clear();
    // The node is at stage 3, so the request for stage 2 records nothing and the single line comes
    // from the repeat of stage 3. With false as the last argument, a1 below it records nothing
    // either.
    a->advanceStage(nullptr, 2, false);
    a->advanceStage(nullptr, 3, false);
    EXPECT_EQ(nodeTrace(), (Trace{"a stage 3"}));

    // In a running scene a new tree passes all stages at once.
    SceneState::setLoadState(SceneState::Running);
    nodeTrace().clear();
    Node* late = probed("late");
    late->initialize(nullptr);
    EXPECT_EQ(nodeTrace(), (Trace{"late stage 2", "late stage 3", "late stage 4"}));
    // A child does nothing on its own.
    nodeTrace().clear();
    // The node has a parent, so its initialisation is left to the root of its tree, even in a
    // running scene.
    a->initialize(nullptr);
    EXPECT_TRUE(nodeTrace().empty());
}

TEST_F(NodeLifecycleTest, ActivationAtStageTwoChangesOnlyTheFlagAtStageThreeTheSubtree) {
    Node* parent = probed("parent");
    Node* child = probed("child", parent);
    probed("grandchild", child);
    parent->initialize(nullptr);
    nodeTrace().clear();

    child->setActive(false);
    // Deactivation reaches the subtree at any stage; components bottom-up.
    EXPECT_EQ(nodeTrace(), (Trace{"grandchild active 0", "child active 0"}));
    nodeTrace().clear();
    // At stage 2 the call neither reaches a component nor wakes the child, which keeps the
    // inactive flag it was given above.
    parent->setActive(true);
    EXPECT_TRUE(nodeTrace().empty());
    EXPECT_FALSE(child->active());

    Node::setStageForAllNodes(3);
    nodeTrace().clear();
    // The same call at stage 3 goes through the whole subtree and switches the child on again,
    // although the child had been switched off by itself. A choice made on a child does not
    // outlast an activation of its parent.
    parent->setActive(true);
    EXPECT_EQ(nodeTrace(), (Trace{"grandchild active 1", "child active 1", "parent active 1"}));
    EXPECT_TRUE(child->active());
}

TEST_F(NodeLifecycleTest, DeactivatingANodeTellsAnAlreadyInactiveChildAgain) {
    Node* parent = probed("parent");
    Node* child = probed("child", parent);
    LifecycleListener listeners[2] = {{"parent"}, {"child"}};
    EventManager::instance().getNodeEvent(parent, "deactivate")->connect<LifecycleListener, &LifecycleListener::heard>(&listeners[0]);
    EventManager::instance().getNodeEvent(child, "deactivate")->connect<LifecycleListener, &LifecycleListener::heard>(&listeners[1]);
    // The child is switched off first and its lines are cleared, so what the trace holds next
    // comes from the parent's deactivation alone.
    child->setActive(false);
    nodeTrace().clear();
    parent->setActive(false);
    // Events go out from the top down before any component is told, and the components then follow
    // from the bottom up.
    EXPECT_EQ(nodeTrace(), (Trace{"parent deactivate", "child deactivate", "child active 0", "parent active 0"}));
}

TEST_F(NodeLifecycleTest, DeactivatingAChildMakesItsParentsBoundsStale) {
    Node* parent = make("parent");
    Node* child = make("child", parent);
    NodeBox* box = addTo<NodeBox>(child);
    box->setSize(V2f(4.0f, 4.0f));
    child->setPosition(V2f(10.0f, 0.0f));
    // The 4 by 4 box is centred on (10, 0) and covers x 8 to 12 and y -2 to 2. The parent adds its
    // own point at the origin, which stretches the left edge to 0. Asking now also matters for the
    // next step: the bounds have been worked out once, so an answer kept from here would show up
    // as wrong after the child is switched off.
    EXPECT_EQ(parent->getWorldBounds(), Rect2f(0.0f, -2.0f, 12.0f, 2.0f));
    child->setActive(false);
    EXPECT_EQ(parent->getWorldBounds(), Rect2f(0.0f, 0.0f, 0.0f, 0.0f));
}

TEST_F(NodeLifecycleTest, DestroyingAParentDestroysItsChildrenLastFirstAndFreesTheirComponents) {
    Node* parent = probed("parent");
    Node* first = probed("first", parent);
    Node* second = probed("second", parent);
    // Handles and the component count are taken before the destruction, since the nodes cannot be
    // asked for them afterwards.
    const PoolHandle handles[] = {parent->handle(), first->handle(), second->handle()};
    const u32 liveComponents = ComponentManager::usedCount(NodeProbe::s_componentType.id);
    nodeTrace().clear();
    Node::destroy(parent, false);
    EXPECT_EQ(nodeTrace(), (Trace{"second released", "first released", "parent released"}));
    for (PoolHandle handle : handles)
        EXPECT_EQ(Node::get(handle), nullptr);
    // The count is compared as a difference, one probe for each of the three nodes, so the test
    // does not depend on how many probes were alive before.
    EXPECT_EQ(ComponentManager::usedCount(NodeProbe::s_componentType.id), liveComponents - 3);
    EXPECT_EQ(Node::nodePool().usedCount(), 0u);
}

TEST_F(NodeLifecycleTest, DestroyRootOnlyLeavesChildrenAlone) {
    Node* parent = make("parent");
    Node* child = make("child", parent);
    // With the root-only flag a node that has a parent is left alone. A node without one is
    // destroyed together with its children, which is how the child goes in the end. A null node is
    // accepted and does nothing.
    Node::destroy(child, true);
    EXPECT_TRUE(Node::isValid(child->handle()));
    Node::destroy(nullptr, false);
    Node::destroy(parent, true);
    EXPECT_FALSE(Node::isValid(child->handle()));
}

TEST_F(NodeLifecycleTest, MarkingTwiceKeepsTheFirstFlag) {
    Node* parent = make("parent");
    Node* child = make("child", parent);
    child->markForDeletion(false);
    // If this second mark replaced the first, the pass would drop it, because a root-only mark
    // does not hold for a node with a parent, and the child would survive.
    child->markForDeletion(true);
    EXPECT_TRUE(Node::isMarkedForDeletion(child));
    EXPECT_TRUE(Node::isValid(child->handle())); // alive until the pass
    const PoolHandle handle = child->handle();
    Node::processPendingChanges();
    EXPECT_FALSE(Node::isValid(handle));
    // The destroyed child must also leave its parent's list, or the parent would keep an entry for
    // a node that is gone.
    EXPECT_TRUE(parent->children().empty());
}

TEST_F(NodeLifecycleTest, RootOnlyMarkOfANodeThatGotAParentIsDropped) {
    Node* node = make("node");
    // The node is a root when it is marked, but the flag is judged when the pass runs, and by then
    // it has a parent.
    node->markForDeletion(true);
    Node* parent = make("parent");
    parent->addChild(node->handle());
    Node::processPendingChanges();
    EXPECT_TRUE(Node::isValid(node->handle()));
    EXPECT_FALSE(Node::isMarkedForDeletion(node));
    // The second pass shows that the mark was used up by the first one and not merely put off.
    Node::processPendingChanges();
    EXPECT_TRUE(Node::isValid(node->handle()));
}

TEST_F(NodeLifecycleTest, ANodeMarkedInsideAMarkedSubtreeIsDestroyedOnce) {
    // Marks are walked in address order: the parent (an earlier slot) goes
    // first and takes the marked child with it.
    Node* parent = probed("parent");
    Node* child = probed("child", parent);
    Node* grandchild = probed("grandchild", child);
    grandchild->markForDeletion(false);
    child->markForDeletion(false);
    parent->markForDeletion(false);
    // The unmarked node shows that the pass takes nothing beyond the marked trees. It is the one
    // record still in use in both counts below.
    Node* bystander = probed("bystander");
    nodeTrace().clear();
    Node::processPendingChanges();
    EXPECT_EQ(nodeTrace(), (Trace{"grandchild released", "child released", "parent released"}));
    EXPECT_EQ(Node::nodePool().usedCount(), 1u);
    EXPECT_TRUE(Node::isValid(bystander->handle()));

    // The same with the marked child in an earlier slot than its parent.
    Node* early = probed("early");
    Node* late = probed("late");
    // The child is created before its parent here, so the pass meets the child's mark first. The
    // parent then has to be destroyed without releasing that child a second time.
    late->addChild(early->handle());
    early->markForDeletion(false);
    late->markForDeletion(false);
    nodeTrace().clear();
    Node::processPendingChanges();
    EXPECT_EQ(nodeTrace(), (Trace{"early released", "late released"}));
    EXPECT_EQ(Node::nodePool().usedCount(), 1u);
}

TEST_F(NodeLifecycleTest, AStaleMarkDoesNotDestroyTheNextOccupantOfTheRecord) {
    Node* first = make("first");
    first->markForDeletion(false);
    // Destroying the node directly leaves its mark behind, since no pass has run to collect it.
    Node::destroy(first, false);
    Node* second = make("second");
    // The rest of the test means something only if the record is reused, so this is an assertion.
    // With equal addresses, a mark that went by address alone would hit the new node.
    ASSERT_EQ(second, first); // the same record, a new serial
    EXPECT_FALSE(Node::isMarkedForDeletion(second));
    Node::processPendingChanges();
    EXPECT_TRUE(Node::isValid(second->handle()));
    // A mark of the new occupant replaces the stale one.
    second->markForDeletion(false);
    EXPECT_TRUE(Node::isMarkedForDeletion(second));
    Node::processPendingChanges();
    EXPECT_FALSE(Node::isValid(second->handle()));
}

TEST_F(NodeLifecycleTest, AMarkMadeDuringTheNodePassIsKeptForTheNextPass) {
    Node* doomed = probed("doomed");
    Node* later = make("later");
    // The probe marks the other node from inside its own release, that is, while the pass is
    // destroying nodes. The cast relies on the probe being the first component of the node.
    static_cast<NodeProbe*>(doomed->components().front())->markOnRelease = later->handle();
    doomed->markForDeletion(false);
    Node::processPendingChanges();
    EXPECT_FALSE(Node::isValid(doomed->handle()));
    EXPECT_TRUE(Node::isValid(later->handle()));
    // The new mark has to survive the end of the pass: wiping all marks at that point would lose
    // it, and the node would live on.
    EXPECT_TRUE(Node::isMarkedForDeletion(later));
    Node::processPendingChanges();
    EXPECT_FALSE(Node::isValid(later->handle()));
}

TEST_F(NodeLifecycleTest, TheNodePassRefreshesRenderersAndClearsTheChangedFlags) {
    Node* node = make("node");
    NodeSprite* sprite = addTo<NodeSprite>(node);
    node->setLayer(12);
    // The node moves after the sprite was added, so the draw entry can match only if it is brought
    // up to date later.
    node->setPosition(V2f(5.0f, 6.0f));
    EXPECT_TRUE(node->changedThisFrame());
    // The pass writes the node's transform and layer into the sprite's draw entry and then lowers
    // the changed flag, so a node left alone afterwards counts as unchanged.
    Node::processPendingChanges();
    EXPECT_FALSE(node->changedThisFrame());
    EXPECT_EQ(MathUtils::m23Translation(sprite->drawEntry.transform), V2f(5.0f, 6.0f));
    EXPECT_EQ(Renderer2D::keyField(sprite->drawEntry.sortKey, Renderer2D::LayerField), 12u);
}

TEST_F(NodeLifecycleTest, ARecordReusedForANewNodeStartsFresh) {
    Node* first = make("first");
    // Each of these settings differs from that of a new node, so whatever the next occupant of the
    // record inherited would show in the checks below.
    first->setPosition(V2f(3.0f, 4.0f));
    first->setLayer(8);
    first->addTags(1, false);
    first->setActive(false);
    first->setDynamic(true);
    Node::destroy(first, false);
    Node* second = make("second");
    ASSERT_EQ(second, first);
    EXPECT_EQ(second->position(), V2f(0.0f, 0.0f));
    EXPECT_EQ(second->layer(), Layer::none);
    EXPECT_EQ(second->tags(), 0u);
    EXPECT_TRUE(second->active());
    EXPECT_FALSE(second->dynamic());
    // The world position is checked apart from the local one, because a position worked out for
    // the previous occupant could outlive the reset of the local value.
    EXPECT_EQ(second->worldPosition(), V2f(0.0f, 0.0f));
}

// A node's layer and bounds are kept by its place in the pool: in pools of
// other sizes, set up one after another as levels are, each node has its
// own, and a camera sees exactly the nodes in its view.
TEST_F(NodeLifecycleTest, EveryNodeKeepsItsOwnLayerAndBoundsInPoolsOfOtherSizes) {
    // Without parallax, the view alone decides.
    struct WithoutParallax {
        // The parallax factors are shared by the whole program, so they are saved before the reset
        // and put back by the destructor, which also runs when an assertion leaves the test early.
        f32 kept[Layer::count];
        WithoutParallax() {
            std::copy(Layer::parallaxFactor, Layer::parallaxFactor + Layer::count, kept);
            Layer::resetParallax();
        }
        ~WithoutParallax() { std::copy(kept, kept + Layer::count, Layer::parallaxFactor); }
    } withoutParallax;
    Camera2D camera("camera1");
    // Index 0 stands for bit 0 of the visibility mask, which is why a node in view gives exactly 1
    // below.
    camera.index = 0;
    camera.viewBounds = V4f(-1.0f, -1.0f, 1.0f, 1.0f);
    RenderManager::instance().cameraList().push_back(&camera);
    // The sizes shrink, grow and then return to the first one, so storage sized for an earlier
    // pool would be caught in either direction. The nodes have to go before each new pool is set
    // up.
    for (const u32 capacity : {64u, 7u, 150u, 64u}) {
        SCOPED_TRACE(capacity);
        Node::destroyAll();
        Node::initPool(capacity);
        std::vector<Node*> nodes;
        for (u32 i = 0; i < capacity; ++i) {
            Node* node = make(nullptr);
            ASSERT_NE(node, nullptr);
            // The layers repeat every 30 nodes, so neighbours in the pool differ and a value read
            // from the wrong place shows.
            node->setLayer(static_cast<Layer::Value>(i % 30));
            // Every third node is a box in the camera's view; the others
            // are points right of it.
            if (i % 3 == 0)
                addTo<NodeBox>(node)->setSize(V2f(1.0f, 1.0f));
            // The points start at x = 11 for node 1, well outside the view that ends at 1, and no
            // two share an x. Bounds mixed up between them would therefore be noticed.
            node->setPosition(V2f(i % 3 == 0 ? 0.0f : 10.0f + static_cast<f32>(i), 0.0f));
            nodes.push_back(node);
        }
        // Checking waits until the pool is full, so a later node that overwrote the values of an
        // earlier one is found as well.
        for (u32 i = 0; i < capacity; ++i) {
            Node* node = nodes[i];
            EXPECT_EQ(node->layer(), static_cast<Layer::Value>(i % 30)) << i;
            EXPECT_EQ(node->visibleCameraMask(true), i % 3 == 0 ? 1u : 0u) << i;
            const f32 x = 10.0f + static_cast<f32>(i);
            // A box of size 1 at the origin covers -0.5 to 0.5 on both axes. A node without a box
            // has bounds of no extent: node 4 gives (14, 0, 14, 0).
            EXPECT_EQ(node->getWorldBounds(), i % 3 == 0 ? Rect2f(-0.5f, -0.5f, 0.5f, 0.5f) : Rect2f(x, 0.0f, x, 0.0f))
                << i;
        }
    }
    RenderManager::instance().cameraList().clear();
}

TEST_F(NodeLifecycleTest, SerialCounterWrapsToOne) {
    // The counter moves on before it is used, so 0xFFFFFFFE gives 0xFFFFFFFF for the next node.
    // The one after that skips 0 and gets 1.
    Node::setSerialCounter(0xFFFFFFFEu);
    EXPECT_EQ(make("a")->handle().serial(), 0xFFFFFFFFu);
    EXPECT_EQ(make("b")->handle().serial(), 1u);
}

TEST_F(NodeLifecycleTest, AFullPoolGivesNoNode) {
    Node::initPool(2);
    EXPECT_NE(make("a"), nullptr);
    EXPECT_NE(make("b"), nullptr);
    ::testing::internal::CaptureStderr();
    // Both ways of creating a node have to report the full pool with a null pointer and leave the
    // two existing nodes in place, so callers must check the result.
    EXPECT_EQ(Node::create("c", Symbol()), nullptr);
    EXPECT_EQ(Node::createUnnamed(Symbol()), nullptr);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("FATAL ERROR"), std::string::npos) << err;
    EXPECT_NE(err.find("Pool is full (size: 2)!!! Make it bigger!!!"), std::string::npos) << err;
    EXPECT_EQ(Node::nodePool().usedCount(), 2u);
    EXPECT_EQ(Node::highWaterCount() >= 2u, true);
}

TEST_F(NodeLifecycleTest, RootDepthsSpreadOverTheScene) {
    // Three roots with 0, 1 and 2 descendants: 6 nodes, static range [0, 12).
    std::vector<NodeSprite*> rootSprites;
    std::vector<NodeSprite*> childSprites;
    Node* roots[3];
    for (int r = 0; r < 3; ++r) {
        roots[r] = make("root");
        rootSprites.push_back(addTo<NodeSprite>(roots[r]));
        for (int c = 0; c < r; ++c)
            childSprites.push_back(addTo<NodeSprite>(make("child", roots[r])));
    }
    // Rebuilding the list also hands out the depths, as no other call comes before the checks.
    // Twelve units over 6 nodes make 2 per node, so the trees take 2, 4 and 6 units and start at
    // 0, 2 and 6.
    Node::rebuildRootList();
    ASSERT_EQ(Node::rootNodes().size(), 3u);
    EXPECT_FLOAT_EQ(rootSprites[0]->layerZ(), 0.0f);
    EXPECT_FLOAT_EQ(rootSprites[1]->layerZ(), 2.0f);
    EXPECT_FLOAT_EQ(rootSprites[2]->layerZ(), 6.0f);
    // Inside a tree: the node's own share first, then each child's.
    const f32 end1 = 0.999999f * 4.0f + 2.0f;
    EXPECT_FLOAT_EQ(childSprites[0]->layerZ(), 2.0f + (end1 - 2.0f) / 2.0f);
    const f32 end2 = 0.999999f * 6.0f + 6.0f;
    // Three nodes share the span from 6 to 11.999994, which is 1.999998 each. The children
    // therefore lie at about 7.999998 and 9.999996, both under the limit of 12.
    const f32 e2 = (end2 - 6.0f) / 3.0f;
    EXPECT_FLOAT_EQ(childSprites[1]->layerZ(), 6.0f + e2);
    EXPECT_FLOAT_EQ(childSprites[2]->layerZ(), 6.0f + e2 + (end2 - 6.0f) / 3.0f);
    EXPECT_LT(childSprites[2]->layerZ(), 12.0f);

    // Two renderers of one node share its slot evenly.
    NodeSprite* extra = addTo<NodeSprite>(roots[0]);
    // The set of roots is the same, so the depths are assigned again without a rebuild. The second
    // renderer lands halfway through the root's slot, at 0.999999.
    Node::assignRootDepths();
    EXPECT_FLOAT_EQ(rootSprites[0]->layerZ(), 0.0f);
    EXPECT_FLOAT_EQ(extra->layerZ(), 0.999999f * 2.0f / 2.0f);
}

TEST_F(NodeLifecycleTest, SpawnedRootsFillTheirOwnRange) {
    Node* a = make("a");
    NodeSprite* sa = addTo<NodeSprite>(a);
    Node* b = make("b");
    NodeSprite* sb = addTo<NodeSprite>(b);
    make("bChild", b);
    // The list is filled by hand, so the test does not depend on how roots get into it. The first
    // root is a single node and takes one unit, from 3 to 4; the second starts there and needs
    // room for its child too.
    Node::spawnedRootNodes() = {a, b};
    Node::assignSpawnedRootDepths();
    EXPECT_FLOAT_EQ(sa->layerZ(), 3.0f);
    EXPECT_FLOAT_EQ(sb->layerZ(), 4.0f);
    Node::removeFromRootLists(a);
    EXPECT_EQ(Node::spawnedRootNodes(), (std::vector<Node*>{b}));
}

TEST_F(NodeLifecycleTest, DestroyAllAtUnloadEmptiesThePoolAndTheRegistry) {
    Node* level = probed("level");
    probed("child", level);
    Node* other = make("other");
    // The nodes are initialised, one is marked and the root list is built before the unload, so
    // the checks for emptiness have something to find if any of it stays behind.
    level->initialize(nullptr);
    other->initialize(nullptr);
    other->markForDeletion(false);
    Node::rebuildRootList();
    SceneState::setLoadState(SceneState::Unloading);
    Node::destroyAll();
    EXPECT_EQ(Node::nodePool().usedCount(), 0u);
    EXPECT_EQ(Node::registeredPathCount(), 0u);
    EXPECT_FALSE(Node::isMarkedForDeletion(other));
    Node::initPool(8);
    EXPECT_TRUE(Node::rootNodes().empty());
}

// ---- The live component behind a handle ------------------------------------

using ActionTargetsTest = NodeFixture;

TEST_F(ActionTargetsTest, LiveComponentChecksTheTypeAndTheLife) {
    Node* node = make("actionTargetsNode");
    auto* probe = addTo<NodeProbe>(node);
    auto* child = addTo<NodeProbeChild>(node);
    auto* box = addTo<NodeBox>(node);
    ASSERT_TRUE(probe && child && box);

    // Each row asks for a different class, which is a template argument, so the lookups run while
    // the table is built and the loop merely compares results. A component is found under its own
    // class or a base of it, but not under a derived or unrelated one.
    struct Case {
        const char* what;
        Component* found;
        Component* expected;
    } cases[] = {
        {"its own class", Actions::liveComponent<NodeProbe>(probe->handle()), probe},
        {"a derived class", Actions::liveComponent<NodeProbe>(child->handle()), child},
        {"the base asked as the derived", Actions::liveComponent<NodeProbeChild>(probe->handle()), nullptr},
        {"another class", Actions::liveComponent<NodeProbe>(box->handle()), nullptr},
        {"any component", Actions::liveComponent<Component>(box->handle()), box},
        {"no handle", Actions::liveComponent<NodeProbe>(PoolHandle()), nullptr},
    };
    for (const Case& c : cases) EXPECT_EQ(c.expected, c.found) << c.what;

    // A freed component keeps its slot's serial until the slot is handed
    // out again: the handle still reaches the object, which is no longer
    // alive.
    const PoolHandle freed = probe->handle();
    node->removeComponent(probe, true);
    EXPECT_EQ(nullptr, Actions::liveComponent<NodeProbe>(freed));
    // Any component passes as Component, so a null result here can come only from the component no
    // longer being alive, not from its type.
    EXPECT_EQ(nullptr, Actions::liveComponent<Component>(freed));
}

} // namespace
} // namespace KestraneTest
