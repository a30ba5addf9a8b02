// Components on nodes: attachment, stages, events, lookups by path and the
// per-frame copy of node transforms into renderers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "componentsystem/ComponentManager.h"
#include "componentsystem/TestComponents.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/SceneState.h"
#include "utils/MathUtils.h"

using namespace TUL;
using namespace KestraneTest;

namespace {

// Exercises components attached to nodes through the global ComponentManager, EventManager and
// per-type pools, which all tests share. SetUp therefore clears nodes and events, registers the
// types and sizes the pools again before each test. Tests build nodes with make, which can link
// them under a parent, and add components with attach, which goes through the manager by type id
// and node handle. Each test then changes one side, the node or the component, and checks what the
// other side shows.
class ComponentNode : public ::testing::Test {
protected:
    void SetUp() override {
        registerPredefinedSymbols();
        SceneState::setLoadState(SceneState::Loading);
        Node::destroyAll();
        EventManager::instance().clear();
        registerTestTypes();
        Node::initPool(32);
        // The casts give the braced list a single element type, which the loop needs to deduce it.
        // Each type gets 16 slots, so a test that attaches more of one type needs a larger number
        // here.
        for (ComponentPoolBase* pool : {static_cast<ComponentPoolBase*>(TestAlpha::pool()),
                                        static_cast<ComponentPoolBase*>(TestBeta::pool()),
                                        static_cast<ComponentPoolBase*>(TestCircle::pool()),
                                        static_cast<ComponentPoolBase*>(TestSprite::pool())})
            pool->init(16);
    }
    void TearDown() override {
        Node::destroyAll();
        EventManager::instance().clear();
        // requiredTypes is static on the type, so entries set by one test would otherwise still
        // apply in the next.
        TestCircle::s_componentType.requiredTypes.clear();
    }

    static Node* make(const char* name, Node* parent = nullptr) {
        Node* node = Node::create(name, Symbol());
        if (node && parent)
            parent->addChild(node->handle());
        return node;
    }
    template <class C> static C* attach(Node* node) {
        // The cast is unchecked. It holds because the id passed in is C's own, and a null result
        // stays null.
        return static_cast<C*>(ComponentManager::createComponent(C::s_componentType.id, node->handle(), nullptr));
    }
};

} // namespace

TEST_F(ComponentNode, AllocationAttachesAndFreeDetaches) {
    Node* node = make("crate");
    ASSERT_NE(node, nullptr);
    TestAlpha* a = attach<TestAlpha>(node);
    TestBeta* b = attach<TestBeta>(node);
    TestCircle* c = attach<TestCircle>(node);
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(node->components(), (std::vector<Component*>{a, b, c}));
    EXPECT_EQ(b->getNode(), node);

    // Freeing the middle one keeps the others in order.
    ComponentManager::destroyComponent(b->getType()->id, b->handle());
    EXPECT_EQ(node->components(), (std::vector<Component*>{a, c}));
    // b still points at its pool slot, which keeps the freed object readable until the slot is
    // reused. Allocating another TestBeta before this line could make the check read a new
    // component.
    EXPECT_EQ(b->getNode(), nullptr);

    // Moving a component to another node takes it off the first one.
    Node* other = make("barrel");
    c->setNode(other);
    EXPECT_EQ(node->components(), (std::vector<Component*>{a}));
    EXPECT_EQ(other->components(), (std::vector<Component*>{c}));
    // Setting the node it already has must not list the component twice.
    c->setNode(other);
    EXPECT_EQ(other->components().size(), 1u);

    // freeComponents empties a node's own list.
    attach<TestBeta>(node);
    // The node holds a and the new TestBeta at this point. c sits on the other node, so no count
    // is checked for TestCircle.
    ComponentManager::freeComponents(node->components());
    EXPECT_TRUE(node->components().empty());
    EXPECT_EQ(ComponentManager::usedCount(TestAlpha::s_componentType.id), 0u);
    EXPECT_EQ(ComponentManager::usedCount(TestBeta::s_componentType.id), 0u);
}

TEST_F(ComponentNode, StaleNodeHandleCreatesNothing) {
    Node* node = make("gone");
    // Copied before the destroy, so that it names a node that no longer exists.
    const PoolHandle handle = node->handle();
    Node::destroy(node, false);
    EXPECT_EQ(ComponentManager::createComponent(TestAlpha::s_componentType.id, handle, nullptr), nullptr);
    // The refused creation must not use up a pool slot either.
    EXPECT_EQ(ComponentManager::usedCount(TestAlpha::s_componentType.id), 0u);
}

TEST_F(ComponentNode, StageThreeDeactivatesOnAnInactiveNode) {
    Node* node = make("sleeper");
    TestAlpha* component = attach<TestAlpha>(node);
    TestAlpha::Def def;
    def.active = true;
    component->readDef(&def, true);
    EXPECT_TRUE(component->isActive());

    node->setActive(false);
    component->setActive(true);
    // Activating a component under an inactive node works and lasts through stage 2. Only stage 3
    // looks at the node and switches the component off.
    component->setInitStage(2);
    EXPECT_TRUE(component->isActive());
    component->setInitStage(3);
    EXPECT_FALSE(component->isActive());
    // The pool tests see state 0 after a free and 1 after an allocation; 2 is expected here after
    // the switch-off.
    EXPECT_EQ(component->state(), 2u);

    // On an active node stage 3 leaves the activation alone.
    Node* awake = make("awake");
    TestAlpha* other = attach<TestAlpha>(awake);
    other->setInitStage(3);
    EXPECT_TRUE(other->isActive());
}

namespace {
int g_heard = 0;
void hear(void*, void*) { ++g_heard; }
} // namespace

TEST_F(ComponentNode, ReleaseDisconnectsEveryEvent) {
    Node* node = make("bell");
    TestAlpha* component = attach<TestAlpha>(node);
    EventManager& events = EventManager::instance();
    for (const char* name : {"ring", "stop"}) {
        Event* event = events.getNodeEvent(node, name);
        ASSERT_NE(event, nullptr);
        // connect makes the event call hear, while addListener records the event under the
        // component. The release below is expected to undo both: the record count drops to 0 and
        // neither event raises g_heard beyond 1.
        event->connect(component, &hear);
        events.addListener(component, event);
    }
    g_heard = 0;
    events.send(node, "ring", nullptr);
    EXPECT_EQ(g_heard, 1);

    ComponentManager::destroyComponent(component->getType()->id, component->handle());
    EXPECT_EQ(events.recordedEventCount(component), 0u);
    events.send(node, "ring", nullptr);
    events.send(node, "stop", nullptr);
    EXPECT_EQ(g_heard, 1);
}

TEST_F(ComponentNode, FindComponentByPath) {
    Node* level = make("level");
    Node* door = make("door", level);
    // Attached before hinge and left unnamed: a path without an instance name must find this one,
    // so the order of these two lines matters.
    TestAlpha* plain = attach<TestAlpha>(door);
    TestAlpha* hinge = attach<TestAlpha>(door);
    hinge->setName(Symbol("hinge"));
    TestBeta* beta = attach<TestBeta>(door);
    TestCircle* circle = attach<TestCircle>(level);
    // Full names are registered when the tree is initialised.
    level->initialize(nullptr);
    ASSERT_EQ(Node::find(Symbol("level.door")), door);

    struct Case {
        Node* from;
        const char* path;
        bool pathHasNode;
        Component* expected;
    };
    // An empty node part or "owner" means the starting node, and "parent" the one above it. With
    // door as the start, "owner:TestBeta/weight" gives beta, and the part after the slash does not
    // affect the result. A null start works only with a full node name.
    const Case cases[] = {
        {nullptr, "level.door:TestAlpha(hinge)", true, hinge},
        // No instance name: the first component of exactly that type.
        {nullptr, "level.door:TestAlpha", true, plain},
        {door, ":TestAlpha", true, plain},
        {door, "owner:TestBeta/weight", true, beta},
        {door, "parent:TestCircle", true, circle},
        {door, ":TestAlpha(hinge)/speed", false, hinge},
        // Exactly that type and that name, nothing else.
        {door, ":TestBeta(hinge)", false, nullptr},
        {door, ":TestAlpha(nobody)", false, nullptr},
        {door, ":TestShape", false, nullptr},
        {door, ":NoSuchComponent", false, nullptr},
        {door, "level.door", true, nullptr},
        {nullptr, "level.nowhere:TestAlpha", true, nullptr},
        {nullptr, ":TestAlpha", false, nullptr},
        {door, "", true, nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ComponentManager::findComponentByPath(c.from, c.path, c.pathHasNode), c.expected) << c.path;
    EXPECT_EQ(ComponentManager::findComponentByPath(door, nullptr, false), nullptr);
}

TEST_F(ComponentNode, RequiredComponentsAcceptSubtypes) {
    TestCircle::s_componentType.requiredTypes = {Symbol("TestAlpha"), Symbol("TestSprite")};
    const u32 circle = TestCircle::s_componentType.id;
    Node* node = make("needy");
    std::vector<Symbol> missing;
    EXPECT_FALSE(ComponentManager::checkRequiredComponents(circle, node, &missing));
    EXPECT_EQ(missing, (std::vector<Symbol>{Symbol("TestAlpha"), Symbol("TestSprite")}));

    attach<TestBeta>(node);  // a TestAlpha by derivation
    missing.clear();
    // A TestBeta satisfies the TestAlpha requirement, unlike in findComponentByPath, which matches
    // the exact type. Only TestSprite remains missing.
    EXPECT_FALSE(ComponentManager::checkRequiredComponents(circle, node, &missing));
    EXPECT_EQ(missing, (std::vector<Symbol>{Symbol("TestSprite")}));

    attach<TestSprite>(node);
    // The list of missing types is optional, and a null node fails the check.
    EXPECT_TRUE(ComponentManager::checkRequiredComponents(circle, node, nullptr));
    EXPECT_FALSE(ComponentManager::checkRequiredComponents(circle, nullptr, nullptr));
}

TEST_F(ComponentNode, RenderTransformsFollowChangedNodes) {
    Node* node = make("sprite");
    node->setLayer(static_cast<Layer::Value>(21));
    node->setPosition(V2f(3.0f, 4.0f));
    TestSprite* follows = attach<TestSprite>(node);
    TestSprite* fixed = attach<TestSprite>(node);
    fixed->setUseNodeTransform(false);
    // A transform that is clearly not the identity, so the last loop can pass only if the refresh
    // overwrites it.
    fixed->drawEntry.transform = MathUtils::m23(2.0f, 0.0f, 0.0f, 2.0f, 9.0f, 9.0f);
    // Inactive renderers are refreshed as well.
    fixed->setActive(false);

    ASSERT_TRUE(node->changedThisFrame());
    ComponentManager::refreshRenderTransforms();
    EXPECT_EQ(Renderer2D::keyField(follows->drawEntry.sortKey, Renderer2D::LayerField), 21u);
    // Opting out of the node transform does not opt out of the node's layer.
    EXPECT_EQ(Renderer2D::keyField(fixed->drawEntry.sortKey, Renderer2D::LayerField), 21u);
    const M23f& world = node->worldTransform();
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(MathUtils::m23Data(follows->drawEntry.transform)[i], MathUtils::m23Data(world)[i]) << i;
    const M23f identity = MathUtils::m23Identity();
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(MathUtils::m23Data(fixed->drawEntry.transform)[i], MathUtils::m23Data(identity)[i]) << i;
}

TEST_F(ComponentNode, StandInsReachTheirNode) {
    Node* node = make("box");
    TestSprite* sprite = attach<TestSprite>(node);
    int heard = 0;
    Event* depth = EventManager::instance().getNodeEvent(node, "depthChanged");
    ASSERT_NE(depth, nullptr);
    // The listener pointer carries the counter, because a lambda without captures has no other
    // access to it.
    depth->connect(&heard, [](void* listener, void*) { ++*static_cast<int*>(listener); });
    sprite->setLayerZ(0.25f);
    EXPECT_EQ(sprite->layerZ(), 0.25f);
    EXPECT_EQ(heard, 1);

    sprite->setSize(V2f(4.0f, 2.0f));
    EXPECT_EQ(sprite->size(), V2f(4.0f, 2.0f));
    sprite->setSavedBlendColor(color4f(0.5f, 0.5f, 0.5f, 1.0f));
    sprite->setAlpha(0.25f);
    // Setting the saved colour also sets the current one, but setAlpha changes only the current
    // one: its alpha becomes 0.25 while the saved alpha stays 1.
    EXPECT_EQ(sprite->blendColor(), color4f(0.5f, 0.5f, 0.5f, 0.25f));
    EXPECT_EQ(sprite->savedBlendColor(), color4f(0.5f, 0.5f, 0.5f, 1.0f));
}

TEST_F(ComponentNode, RenderersTakeTheirDepthFromTheLayerTheirNodeDrawsIn) {
    Node* parent = make("tree");
    Node* leaf = make("leaf", parent);
    // With no layer of its own, the leaf draws in its parent's layer 21. A layerZ of 15 there
    // gives the same depth as the start of layer 22.
    leaf->setLayer(Layer::none);
    parent->setLayer(static_cast<Layer::Value>(21));
    TestSprite* sprite = attach<TestSprite>(leaf);
    sprite->setLayerZ(15.0f);
    EXPECT_EQ(Layer::depthOf(sprite), Layer::depth(22, 0.0f)) << "the parent's layer, at its top";
    leaf->setLayer(static_cast<Layer::Value>(5));
    sprite->setLayerZ(0.0f);
    // The leaf's own layer now replaces the parent's: layer 5 with layerZ 0 gives 5 / 55, about
    // 0.091.
    EXPECT_EQ(Layer::depthOf(sprite), static_cast<f32>(5.0 / 55.0));
}
