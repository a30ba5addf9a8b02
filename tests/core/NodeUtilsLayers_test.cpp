/*
 * Checks the node utilities for depth, colour, layers, cameras, tags and bounds on small trees,
 * and the report of live component values that differ from their definitions. The report tests use
 * a gauge component whose values are registered twice, once for its definition and once for the
 * live object, and are compared by name. A gauge therefore needs its own definition before a test
 * changes its live values. The first report test builds its nodes by hand, the second loads them
 * from XML; both capture the printed lines.
 */
#include <gtest/gtest.h>
#include <string>
#include <tinyxml.h>
#include <vector>
#include "components/box2d/Box2dBody.h"
#include "core/NodeUtils.h"
#include "core/NodeUtilsTestSupport.h"
#include "graphics/RenderManager.h"
#include "core/properties/Property.h"
#include "support/TestPaths.h"

using namespace TUL;
using KestraneTest::NodeSprite;
using KestraneTest::NodeUtilsFixture;

namespace KestraneTest {

// A component with a few definition values of different kinds, to compare
// live values against: an excluded name ("transparent"), one hidden from
// the editor and one without a live twin.
class EditorGauge : public Component {
    TUL_COMPONENT(EditorGauge, Component)
public:
    struct Def : Component::Def {
        // These start values agree with the live fields below and with the defaults given at
        // registration, so an untouched gauge shows no deviation.
        f32 level = 1.0f;
        i32 count = 0;
        bool transparent = false;
        f32 hidden = 0.0f;
        f32 orphan = 0.0f;
    };
    EditorGauge() : Component(&s_componentType) {}

    // A null definition leaves the live values as they are. The cast relies on the definition
    // having been made for this type, and orphan is left out because no live field can take it.
    void readDef(const Component::Def* def, bool reinit) override {
        if (!def) return;
        Component::readDef(def, reinit);
        const auto* d = static_cast<const Def*>(def);
        level = d->level;
        count = d->count;
        transparent = d->transparent;
        hidden = d->hidden;
    }
    // The reverse of readDef. It doesn't touch orphan, which keeps whatever the definition already
    // holds.
    void writeDef(Component::Def* def) const override {
        if (!def) return;
        Component::writeDef(def);
        auto* d = static_cast<Def*>(def);
        d->level = level;
        d->count = count;
        d->transparent = transparent;
        d->hidden = hidden;
    }
    // The new definition is a snapshot of the current live values, not of the defaults; the two
    // agree only while the component is unchanged.
    Component::Def* createDef() const override {
        auto* def = new Def();
        writeDef(def);
        return def;
    }
    // One shared object, made on the first call and kept until the process ends. Callers get it as
    // const, since a change would reach all gauges.
    const Component::Def* defaultDef() const override {
        static const Def* defaults = new Def();
        return defaults;
    }

    f32 level = 1.0f;
    i32 count = 0;
    bool transparent = false;
    f32 hidden = 0.0f;
};

TUL_REGISTER_COMPONENT(EditorGauge, UpdatePhase::None)

void EditorGauge::registerProperties() {
    PropertyManager& pm = PropertyManager::instance();
    // The two class names keep both registrations of a value apart, while the property name, such
    // as "level", is what pairs them. Renaming one side alone would take that value out of the
    // comparison.
    const char* def = "EditorGauge::Def";
    pm.registerProperty(new Property<Def, f32>(ValueType::F32, def, "level", "", true, &Def::level, 1.0f));
    pm.registerProperty(new Property<Def, i32>(ValueType::I32, def, "count", "", true, &Def::count, 0));
    pm.registerProperty(
        new Property<Def, bool>(ValueType::Bool, def, "transparent", "", true, &Def::transparent, false));
    // Only the definition side carries the visibility attribute. The live twin is registered
    // without it, so this entry alone has to keep the value out of the report.
    pm.registerProperty(
        new Property<Def, f32>(ValueType::F32, def, "hidden", "visible=false ", true, &Def::hidden, 0.0f));
    pm.registerProperty(new Property<Def, f32>(ValueType::F32, def, "orphan", "", true, &Def::orphan, 0.0f));
    const char* live = "EditorGauge";
    pm.registerProperty(
        new Property<EditorGauge, f32>(ValueType::F32, live, "level", "", true, &EditorGauge::level, 1.0f));
    pm.registerProperty(
        new Property<EditorGauge, i32>(ValueType::I32, live, "count", "", true, &EditorGauge::count, 0));
    pm.registerProperty(new Property<EditorGauge, bool>(ValueType::Bool, live, "transparent", "", true,
                                                        &EditorGauge::transparent, false));
    pm.registerProperty(
        new Property<EditorGauge, f32>(ValueType::F32, live, "hidden", "", true, &EditorGauge::hidden, 0.0f));
}

} // namespace KestraneTest

namespace {

using KestraneTest::EditorGauge;

class NodeLayersTest : public NodeUtilsFixture {
protected:
    static NodeSprite* sprite(Node* node, f32 depth) {
        NodeSprite* renderer = KestraneTest::addTo<NodeSprite>(node);
        renderer->setLayerZ(depth);
        return renderer;
    }
    static std::vector<std::string> namesOf(const std::vector<Node*>& nodes) {
        std::vector<std::string> out;
        for (const Node* node : nodes) out.push_back(node->name().c_str());
        return out;
    }
    // A gauge whose own definition holds its current values.
    static EditorGauge* gauge(Node* node) {
        // The definition is taken right after creation and holds level 1.0 and count 0. Tests
        // change live values afterwards; a change made before this point would become part of the
        // base and not be reported.
        EditorGauge* component = KestraneTest::addTo<EditorGauge>(node);
        component->setOwnDef(component->createDef());
        return component;
    }
    // A root of the scope, optionally persistent, in the root list.
    static Node* root(const char* name, const char* scope, bool persistent) {
        Node* node = Node::create(name, Symbol(scope));
        node->setPersistent(persistent);
        // Refreshed once scope and persistence are set. The root list is filled by hand here,
        // whereas the loaded level below has it rebuilt.
        node->refreshFullName(false);
        Node::rootNodes().push_back(node);
        return node;
    }
    static Node* child(const char* name, Node* parent) {
        Node* node = Node::create(name, parent->scope());
        parent->addChild(node->handle());
        // The full name contains the parent's, as in "vault.dial", so it can be refreshed only
        // after the child has been attached.
        node->refreshFullName(false);
        return node;
    }
};

using Names = std::vector<std::string>;

} // namespace

TEST_F(NodeLayersTest, SortByDepthOrdersSubtreesAndReversesEqualDepths) {
    Node* first = make("first");
    Node* second = make("second");
    Node* third = make("third");
    sprite(first, 5.0f);
    sprite(second, 2.0f);
    sprite(third, 5.0f);
    std::vector<Node*> nodes{first, second, third};
    // The result is the smallest depth found, and the list is sorted from small to large. The two
    // nodes at 5 swap places: third comes before first.
    EXPECT_EQ(NodeUtils::sortByDepth(nodes), 2.0f);
    EXPECT_EQ(namesOf(nodes), (Names{"second", "third", "first"}));

    // A parent takes its deepest child's depth; the children are reordered
    // in place.
    Node* group = make("group");
    Node* far = make("far", group);
    Node* near = make("near", group);
    sprite(far, 9.0f);
    sprite(near, 1.0f);
    Node* bare = make("bare");  // nothing drawn: the largest depth
    std::vector<Node*> roots{bare, second, group};
    // The group counts as 1, the smaller of its children's 9 and 1, and so comes before second at
    // 2. The bare node goes last.
    EXPECT_EQ(NodeUtils::sortByDepth(roots), 1.0f);
    EXPECT_EQ(namesOf(roots), (Names{"group", "second", "bare"}));
    EXPECT_EQ(namesOf(group->children()), (Names{"near", "far"}));
    EXPECT_EQ(far->parent(), group);

    std::vector<Node*> none;
    // An empty list gives 0, unlike a node with nothing drawn, which counts as the largest depth.
    EXPECT_EQ(NodeUtils::sortByDepth(none), 0.0f);
}

TEST_F(NodeLayersTest, DepthAndColourReachEveryRendererOfTheSubtree) {
    Node* root = make("root");
    Node* child = make("child", root);
    Node* body = make("body", root);
    KestraneTest::addTo<Box2dBody>(body);
    NodeSprite* own = sprite(root, 0.0f);
    NodeSprite* inner = sprite(child, 0.0f);
    NodeSprite* physical = sprite(body, 0.0f);

    NodeUtils::setLayerZ(root, 20.0f);
    // 20 is above the limit and arrives as 15 in each renderer, including the one on the node with
    // a body. The 3.5 set below is within range and arrives unchanged.
    for (NodeSprite* renderer : {own, inner, physical}) EXPECT_EQ(renderer->layerZ(), 15.0f);
    NodeUtils::setLayerZ(child, 3.5f);
    EXPECT_EQ(inner->layerZ(), 3.5f);
    EXPECT_EQ(own->layerZ(), 15.0f);

    NodeUtils::setBlendColor(root, color4f(0.5f, 0.25f, 1.0f, 0.75f));
    // Only the fourth component changes, and only in the child's subtree; its red, green and blue
    // still come from the root's call.
    NodeUtils::setAlpha(child, 0.1f);
    EXPECT_EQ(own->blendColor(), color4f(0.5f, 0.25f, 1.0f, 0.75f));
    EXPECT_EQ(inner->blendColor(), color4f(0.5f, 0.25f, 1.0f, 0.1f));
    EXPECT_EQ(physical->blendColor(), color4f(0.5f, 0.25f, 1.0f, 0.75f));

    // Collecting stops at children with a body of their own.
    std::vector<Component*> renderers;
    NodeUtils::collectRenderers(root, renderers);
    EXPECT_EQ(renderers, (std::vector<Component*>{own, inner}));
}

TEST_F(NodeLayersTest, SetLayerGoesToTheRootAndResetsEverythingBelow) {
    Node* top = defNode("top");
    Node* middle = defNode("middle", top);
    Node* leaf = defNode("leaf", middle);
    for (Node* node : {top, middle, leaf}) trackOverrides(node);
    middle->setLayer(30);
    middle->def()->layer = 30;
    leaf->setLayer(31);

    // Called on the leaf, but the value lands on the topmost node. The layers 30 and 31 set below
    // it have to go, as a layer of its own would keep a node from following the root.
    NodeUtils::setLayer(leaf, 21);
    EXPECT_EQ(top->ownLayer(), 21);
    EXPECT_EQ(top->def()->layer, 21);
    for (Node* node : {middle, leaf}) {
        EXPECT_EQ(node->ownLayer(), Layer::none) << node->name().c_str();
        EXPECT_EQ(node->def()->layer, Layer::none);
        EXPECT_TRUE(overridden(node, "layer"));
        EXPECT_EQ(node->layer(), 21) << "drawn in the root's layer";
    }
}

TEST_F(NodeLayersTest, CameraForNodeUsesTheRootLayerWhenItHasNone) {
    Camera2D back("back"), main("main");
    // All bits but one are set, so each camera shows a single layer: back shows 5, main shows 21.
    back.hiddenLayers = ~(u64(1) << 5);
    main.hiddenLayers = ~(u64(1) << 21);
    RenderManager::instance().cameraList() = {&back, &main};
    Node* root = make("root");
    Node* child = make("child", root);
    root->setLayer(21);
    child->setLayer(Layer::none);
    EXPECT_EQ(NodeUtils::cameraForNode(child), &main);
    child->setLayer(5);
    EXPECT_EQ(NodeUtils::cameraForNode(child), &back);
    child->setLayer(7);
    // Layer 7 is hidden in both cameras. A node with a layer of its own doesn't fall back to the
    // root's 21, so there is no camera for it.
    EXPECT_EQ(NodeUtils::cameraForNode(child), nullptr);
    // The list holds addresses of the two local cameras and is emptied before they go out of
    // scope.
    RenderManager::instance().cameraList().clear();
}

TEST_F(NodeLayersTest, TagMasksAndQueries) {
    EXPECT_EQ(NodeUtils::tagMask({}), 0u);
    EXPECT_EQ(NodeUtils::tagBit(FixedSymbol("softcollision")), u64(1) << 63);
    EXPECT_EQ(NodeUtils::tagBit(FixedSymbol("noSuchTag")), 0u);
    // An unknown name contributes 0, so it disappears from the mask without disturbing the bits of
    // its neighbours.
    EXPECT_EQ(NodeUtils::tagMask({FixedSymbol("dontFlip"), FixedSymbol("noSuchTag"), FixedSymbol("semipermeable")}),
              (u64(1) << 59) | (u64(1) << 61));

    Node* panel = make("panel");
    Node* a = make("a", panel);
    Node* b = make("b", panel);
    EXPECT_EQ(NodeUtils::selectChild(panel, "b"), b);
    EXPECT_FALSE(a->active());
    EXPECT_TRUE(b->active());
    // A name that matches no child still switches the others off, so b, selected a moment ago,
    // ends up inactive.
    EXPECT_EQ(NodeUtils::selectChild(panel, "zzz"), nullptr);
    EXPECT_FALSE(b->active());

    EXPECT_EQ(NodeUtils::getBounds({}), Rect2f());
    Node* left = make("left");
    Node* right = make("right");
    left->setPosition(V2f(-2.0f, 1.0f));
    right->setPosition(V2f(3.0f, -1.0f));
    // Neither node has anything spatial, so their positions alone span the rectangle: x from -2 to
    // 3, y from -1 to 1.
    EXPECT_EQ(NodeUtils::getBounds({left, right}), Rect2f(-2.0f, -1.0f, 3.0f, 1.0f));
}

TEST_F(NodeLayersTest, DeviationReportListsPersistentLevelRootsInKeyOrder) {
    Node* vault = root("vault", "level", true);
    Node* dial = child("dial", vault);
    EditorGauge* vaultGauge = gauge(vault);
    EditorGauge* dialGauge = gauge(dial);
    vaultGauge->level = 2.5f;
    // Changing the definition as well shows which base is used: the report reads 3 -> 4, from the
    // gauge's own definition, not 0 -> 4 from the type's defaults.
    static_cast<EditorGauge::Def*>(vaultGauge->ownDef())->count = 3;
    vaultGauge->count = 4;
    dialGauge->count = 5;
    dialGauge->transparent = true;  // excluded by name
    dialGauge->hidden = 7.0f;       // not shown in the editor
    static_cast<EditorGauge::Def*>(dialGauge->ownDef())->orphan = 1.0f;  // no live twin

    // Not reported: a root that isn't persistent, one of another scope.
    gauge(root("crowd", "level", false))->count = 9;
    gauge(root("shared", "global", true))->count = 9;

    testing::internal::CaptureStdout();
    NodeUtils::reportDefDeviations();
    const std::string printed = testing::internal::GetCapturedStdout();
    // Lines are ordered by component and property first and by node path second, so both counts
    // come before the level although the vault owns one of each.
    EXPECT_EQ(printed,
              "EditorGauge.count - vault: 3 -> 4\n"
              "EditorGauge.count - vault.dial: 0 -> 5\n"
              "EditorGauge.level - vault: 1.0 -> 2.5\n");
    EXPECT_EQ(NodeUtils::deviations().size(), 3u);

    // Each report starts afresh.
    vaultGauge->level = 1.0f;
    testing::internal::CaptureStdout();
    NodeUtils::reportDefDeviations();
    // The text isn't needed, but the capture has to be ended, as googletest allows only one
    // capture of stdout at a time.
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(NodeUtils::deviations().size(), 2u);
}

TEST_F(NodeLayersTest, DeviationReportOfALoadedLevel) {
    Node::initPool(64);
    TiXmlDocument document;
    const std::string path = KestraneTest::fixturesDir() + "/editor/vault.objects.xml";
    // Ends the test if the file can't be read, because the loop below uses the root element
    // without a check.
    ASSERT_TRUE(document.LoadFile(path.c_str())) << path;
    for (const TiXmlElement* e = document.RootElement()->FirstChildElement(); e; e = e->NextSiblingElement())
        Node::createFromXml(e, Symbol("level"));
    Node::rebuildRootList();

    auto gaugeAt = [](const char* nodePath) -> EditorGauge* {
        Node* node = Node::find(Symbol(nodePath));
        // An ASSERT can't be used in a lambda that returns a value. A missing node is noted here
        // and returned as null, and the ASSERT_TRUE below stops the test before any pointer is
        // used.
        EXPECT_NE(node, nullptr) << nodePath;
        return node ? static_cast<EditorGauge*>(
                          node->getComponent(static_cast<u16>(EditorGauge::s_componentType.id)))
                    : nullptr;
    };
    EditorGauge* vault = gaugeAt("vault");
    EditorGauge* dial = gaugeAt("vault.dial");
    EditorGauge* bolt = gaugeAt("vault.bolt");
    EditorGauge* crowd = gaugeAt("crowd");
    ASSERT_TRUE(vault && dial && bolt && crowd);
    ASSERT_EQ(dial->count, 2);  // as loaded: no deviation yet

    testing::internal::CaptureStdout();
    NodeUtils::reportDefDeviations();
    // The loaded values are themselves the base: a count of 2 differs from the type's default of 0
    // and still isn't reported.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    vault->level = 2.0f;
    dial->count = 7;
    dial->transparent = false;
    bolt->level = 0.5f;
    // Changed like the others but missing from the expected lines, as is the dial's transparent,
    // which is excluded by name.
    crowd->count = 9;
    testing::internal::CaptureStdout();
    NodeUtils::reportDefDeviations();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "EditorGauge.count - vault.dial: 2 -> 7\n"
              "EditorGauge.level - vault: 1.5 -> 2.0\n"
              "EditorGauge.level - vault.bolt: 0.25 -> 0.5\n");
}
