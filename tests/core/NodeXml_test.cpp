// Node XML: loading level files into node trees, writing live nodes and
// definition trees back, and the nodes that can't be built as described
// (unresolved template references, deleted stubs, unknown components).
#include <algorithm>
#include <cmath>
#include <string>
#include <tinyxml.h>
#include <utility>
#include <vector>

#include "componentsystem/TestComponents.h"
#include "core/NodePhysicsLink.h"
#include "core/NodeTestSupport.h"
#include "core/TemplateManager.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"
#include "support/TempDir.h"
#include "utils/CompactXml.h"
#include "utils/XmlUtils.h"
#include "support/XmlText.h"
#include "support/TestPaths.h"
#include "support/EditorRows.h"

namespace KestraneTest {
namespace {

// Ends in a slash so that a file name can be appended directly. The files read from here are
// plain.objects.xml, instances.objects.xml and crate.templates.xml.
const std::string kXmlScene = KestraneTest::fixturesDir() + "/scene/";

// The tests compare this text byte for byte, so tabs, attribute order, number format ("3.0", not
// "3") and the final newline all count as part of the expected result.
std::string print(const TiXmlNode& node) { return xmlText(node, true); }

// Fixture for loading text or files into live nodes and printing them back. Tests load under a
// scope, pick nodes with root(), and save with either saveLevel() or saveDefs(), two routes that
// should agree on the same text.
class NodeXmlTest : public NodeFixture {
protected:
    void SetUp() override {
        NodeFixture::SetUp();
        Node::initPool(256);
        // The template manager is a single shared instance, so templates loaded by one test would
        // still resolve references in the next. Tests that rely on a missing template need it
        // empty at the start.
        TemplateManager::instance().clear();
    }
    void TearDown() override {
        NodeFixture::TearDown();
        TemplateManager::instance().clear();
    }

    // Creates every root of the document's root element, then the root list.
    static void loadRoots(const TiXmlDocument& document, Symbol scope) {
        // Expects a document that has a root element. The document is a local of the caller and is
        // gone once loading returns, so whatever a test checks later has to live in the nodes and
        // their definitions.
        for (const TiXmlElement* e = document.RootElement()->FirstChildElement(); e; e = e->NextSiblingElement())
            Node::createFromXml(e, scope);
        // root() and saveDefs() walk Node::rootNodes(), so the list has to be rebuilt once the
        // nodes exist and before either is used.
        Node::rebuildRootList();
    }
    static void loadText(const char* xml, Symbol scope) {
        TiXmlDocument document;
        document.Parse(xml);
        // A failed ASSERT leaves this helper but not the test that called it. That is why the
        // tests check the result of root() for null before using it.
        ASSERT_FALSE(document.Error()) << xml;
        loadRoots(document, scope);
    }
    static void loadFile(const std::string& path, Symbol scope) {
        TiXmlDocument document;
        ASSERT_TRUE(XmlUtils::loadDocument(&document, path.c_str(), true)) << path;
        loadRoots(document, scope);
    }
    // The roots of the scope as a level file, as the scene saves it.
    static std::string saveLevel(Symbol scope, bool persistentOnly) {
        TiXmlDocument document;
        auto* root = new TiXmlElement("root");
        // LinkEndChild() hands the element to the document, which frees it, so neither save helper
        // deletes its root. An empty result still prints as "<root />".
        document.LinkEndChild(root);
        Node::saveRoots(root, scope, persistentOnly);
        return print(document);
    }
    // The same through definition trees, as save games write them.
    static std::string saveDefs(Symbol scope) {
        // Unlike saveLevel() this has no persistent filter: each root of the scope is written,
        // whether persistent or not.
        TiXmlDocument document;
        auto* root = new TiXmlElement("root");
        document.LinkEndChild(root);
        for (Node* node : Node::rootNodes()) {
            // Rows of other scopes have to be skipped by hand here, because the loop goes over the
            // roots of every scope, whereas saveRoots() takes the scope as an argument.
            if (node->scope() != scope)
                continue;
            Node::Def* def = node->createDef(false);
            def->save(root, false, false);
            // The tree from createDef() belongs to the caller and is separate from the node's own
            // def(), so it is released here once it has been written.
            def->deleteRecursive();
        }
        return print(document);
    }
    // Looks at roots only and returns the first with that name, or null. A child such as "door" is
    // not found this way, nor is a node created since the list was last rebuilt, unless something
    // else added it.
    static Node* root(const char* name) {
        for (Node* node : Node::rootNodes())
            if (std::string(node->name().c_str()) == name)
                return node;
        return nullptr;
    }
    // Copies the texts in the order they were reported. Level and node are dropped, so tests that
    // care about those read the entries directly.
    static std::vector<std::string> notifications() {
        std::vector<std::string> out;
        for (const auto& entry : TUL::GwenManager::instance().notifications)
            out.push_back(entry.text);
        return out;
    }
};

TEST_F(NodeXmlTest, LevelFileLoadsIntoTheExpectedTree) {
    loadFile(kXmlScene + "plain.objects.xml", Symbol("level"));

    Node* house = root("house");
    ASSERT_NE(house, nullptr);
    ASSERT_NE(house->def(), nullptr);
    EXPECT_EQ(house->position(), V2f(10.0f, 5.0f));
    EXPECT_EQ(house->def()->layer, 21);
    // The file was loaded under "level", yet the definition that came from the element carries no
    // scope. A definition made by createDef() from a live node does have one.
    EXPECT_TRUE(house->def()->scope.empty());
    EXPECT_EQ(house->initStage(), 2);
    ASSERT_EQ(house->children().size(), 3u);

    Node* door = house->children()[0];
    EXPECT_STREQ(door->name().c_str(), "door");
    EXPECT_STREQ(door->fullName().c_str(), "house.door");
    EXPECT_FLOAT_EQ(door->def()->rotation, 1.571f);
    EXPECT_FLOAT_EQ(door->rotation(), 1.571f);
    // No layer of its own: drawn in (and showing) its parent's.
    EXPECT_EQ(door->def()->layer, Layer::none);
    std::string layer;
    PropertyManager::instance().findProperty("Node", "layer")->toText(door, layer);
    EXPECT_EQ(layer, "main");
    ASSERT_EQ(door->components().size(), 1u);
    auto* hinge = static_cast<TestAlpha*>(door->components()[0]);
    EXPECT_EQ(hinge->getType(), &TestAlpha::s_componentType);
    EXPECT_STREQ(hinge->name().c_str(), "hinge");
    EXPECT_EQ(hinge->speed, 3.0f);
    EXPECT_EQ(hinge->offset, V2f(1.0f, 0.5f));
    EXPECT_EQ(hinge->initStage(), 2u);

    // Unnamed elements name their nodes by handle.
    Node* unnamed = house->children()[1];
    // The node needs some name at run time, so it takes its handle's number, while the
    // definition's name stays empty. That keeps the number out of the saved file, where it would
    // differ from one load to the next.
    EXPECT_EQ(std::string(unnamed->name().c_str()), std::to_string(unnamed->handle().value()));
    EXPECT_TRUE(unnamed->def()->name.empty());
    ASSERT_EQ(unnamed->children().size(), 1u);
    EXPECT_EQ(unnamed->children()[0]->position(), V2f(1.0f, 1.0f));

    // A deleted stub keeps its place in the child list: it is the third of the three children
    // counted above, although it has no content.
    Node* ghost = house->children()[2];
    EXPECT_STREQ(ghost->name().c_str(), "ghost");
    EXPECT_TRUE(ghost->deleted());
    EXPECT_TRUE(ghost->def()->deleted);
    EXPECT_TRUE(ghost->children().empty());
    EXPECT_TRUE(ghost->components().empty());

    ASSERT_EQ(house->components().size(), 2u);
    EXPECT_EQ(house->components()[0]->getType(), &NodeProbe::s_componentType);
    EXPECT_EQ(house->components()[1]->getType(), &TestAlpha::s_componentType);

    Node* lamp = root("lamp");
    ASSERT_NE(lamp, nullptr);
    EXPECT_FALSE(lamp->active());
    EXPECT_EQ(lamp->scale(), V2f(2.0f, 2.0f));
    EXPECT_EQ(lamp->shear(), V2f(0.5f, 0.0f));
    EXPECT_FALSE(lamp->useParentTransform());
    EXPECT_TRUE(lamp->dynamic());
    EXPECT_TRUE(lamp->blendable());
    EXPECT_EQ(lamp->pivot(), V2f(0.5f, 0.5f));

    // The unresolved reference: reported, left empty and uninitialised,
    // but still a root of the scene.
    Node* crate = root("crate");
    ASSERT_NE(crate, nullptr);
    EXPECT_TRUE(crate->children().empty());
    EXPECT_TRUE(crate->components().empty());
    // Stage 0 against the 2 reached by house shows that the node was created but not initialised.
    EXPECT_EQ(crate->initStage(), 0);
    EXPECT_EQ(crate->position(), V2f(0.0f, 0.0f));
    // Exactly one entry also means that nothing else in the file, the deleted stub included, was
    // reported.
    ASSERT_EQ(TUL::GwenManager::instance().notifications.size(), 1u);
    EXPECT_EQ(TUL::GwenManager::instance().notifications[0].text, "template NoSuchTemplate not found (reqested by crate)");
    EXPECT_EQ(TUL::GwenManager::instance().notifications[0].level, 2u);
    EXPECT_EQ(TUL::GwenManager::instance().notifications[0].node, crate->handle());

    EXPECT_EQ(Node::rootNodes().size(), 3u);
}

// A byte-exact round trip, so the fixture file must itself be in the writer's form. Hand edits
// with other spacing, attribute order or number format would fail here although they load
// correctly. It also covers the unresolved crate and the deleted ghost, which must come back out
// as they went in.
TEST_F(NodeXmlTest, SavingReproducesTheLevelFile) {
    const std::string original = readAll(kXmlScene + "plain.objects.xml");
    loadFile(kXmlScene + "plain.objects.xml", Symbol("level"));
    EXPECT_EQ(saveLevel(Symbol("level"), false), original);
    // Definition trees write the same file.
    EXPECT_EQ(saveDefs(Symbol("level")), original);
    // Other scopes have nothing here.
    EXPECT_EQ(saveLevel(Symbol("project"), false), "<root />\n");

    // Saving through the atomic document writer gives the same bytes.
    TempDir dir;
    const std::string path = dir.file("level.objects.xml");
    // saveDocument() is given no path: the name passed to the constructor here decides which file
    // is written.
    TiXmlDocument document(path.c_str());
    auto* rootElement = new TiXmlElement("root");
    document.LinkEndChild(rootElement);
    Node::saveRoots(rootElement, Symbol("level"), false);
    ASSERT_TRUE(XmlUtils::saveDocument(&document));
    EXPECT_EQ(readAll(path), original);
}

TEST_F(NodeXmlTest, DestroyingTheLoadedSceneEmptiesThePools) {
    loadFile(kXmlScene + "plain.objects.xml", Symbol("level"));
    // Checks that there is something to destroy, since the zero counts at the end would also hold
    // for a scene that never loaded.
    EXPECT_GT(Node::nodePool().usedCount(), 0u);
    EXPECT_GT(liveComponents(), 0u);
    // The unresolved root goes like any other, also while the scene runs.
    SceneState::setLoadState(SceneState::Running);
    Node* crate = root("crate");
    Node::destroy(crate, false);
    // No rebuildRootList() runs between the two lines, so destroy() itself must take the node out
    // of the root list.
    EXPECT_EQ(root("crate"), nullptr);
    // The scene is switched to unloading before destroyAll(), after which both nodes and
    // components must be down to zero at once, with no further node pass.
    SceneState::setLoadState(SceneState::Unloading);
    Node::destroyAll();
    EXPECT_EQ(Node::nodePool().usedCount(), 0u);
    EXPECT_EQ(liveComponents(), 0u);
}

// An unresolved reference must not cost the user data. The live node gets neither the component
// nor the position from its element, but the definition keeps both, so saving returns the original
// text by either route.
TEST_F(NodeXmlTest, UnresolvedReferenceIsKeptWhereverItStands) {
    const char* xml = "<root>\n"
                      "\t<node name=\"shed\">\n"
                      "\t\t<node name=\"barrel\" ref=\"Barrel\" position=\"1.0 0.0\">\n"
                      "\t\t\t<TestAlpha speed=\"2.0\" />\n"
                      "\t\t</node>\n"
                      "\t\t<node name=\"roof\" />\n"
                      "\t</node>\n"
                      "</root>\n";
    loadText(xml, Symbol("level"));
    Node* shed = root("shed");
    ASSERT_NE(shed, nullptr);
    ASSERT_EQ(shed->children().size(), 2u);
    Node* barrel = shed->children()[0];
    EXPECT_TRUE(barrel->components().empty());
    // The element says "1.0 0.0"; the overrides are not applied as long as there is no template to
    // apply them to.
    EXPECT_EQ(barrel->position(), V2f(0.0f, 0.0f));
    EXPECT_EQ(notifications(), std::vector<std::string>{"template Barrel not found (reqested by barrel)"});

    EXPECT_EQ(saveLevel(Symbol("level"), false), xml);
    EXPECT_EQ(saveDefs(Symbol("level")), xml);
    // As a nested child too: the reference is something to write.
    TiXmlElement holder("holder");
    // The last argument marks the node as nested in an instance. An unchanged child is left out in
    // that case, but this one has a reference of its own, so it is written and save() returns
    // true.
    EXPECT_TRUE(barrel->save(&holder, false, true));

    // A node made without any definition writes nothing and says so.
    Node* bare = make("bare");
    TiXmlElement parent("root");
    EXPECT_FALSE(bare->save(&parent, false, false));
    EXPECT_EQ(parent.FirstChild(), nullptr);
}

// Of the four elements two fail and two are built. The failures leave no gap: the TestAlpha with
// the "ref" is component 0 and "second" is component 1. TestShape is reported in the same words as
// a name that is entirely unknown.
TEST_F(NodeXmlTest, ComponentElementsThatCantBeBuiltAreHandled) {
    loadText("<root><node name=\"n\">"
             "<Bogus speed=\"1\"/>"
             "<TestShape/>"
             "<TestAlpha ref=\"Knob\" speed=\"2.0\"/>"
             "<TestAlpha name=\"second\"/>"
             "</node></root>",
             Symbol("level"));
    Node* n = root("n");
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(notifications(),
              (std::vector<std::string>{"Component Bogus does not exist!", "Component TestShape does not exist!"}));
    for (const auto& entry : TUL::GwenManager::instance().notifications)
        EXPECT_EQ(entry.node, n->handle());
    ASSERT_EQ(n->components().size(), 2u);
    // A "ref" naming no component template: the element is the definition.
    auto* first = static_cast<TestAlpha*>(n->components()[0]);
    EXPECT_EQ(first->speed, 2.0f);
    ASSERT_NE(first->ownDef(), nullptr);
    EXPECT_STREQ(n->components()[1]->name().c_str(), "second");
    // A missing component does not hold up its node, which still reaches stage 2. A missing
    // template does, and leaves the node at stage 0.
    EXPECT_EQ(n->initStage(), 2);
}

// Older files gave the pivot as a child node named "pivot". Loading moves its position, here (3,
// 4), into the parent's pivot in both the node and its definition, and no child of that name
// remains.
TEST_F(NodeXmlTest, LegacyPivotChildBecomesThePivot) {
    loadText("<root><node name=\"tree\"><node name=\"pivot\" position=\"3 4\"/><node name=\"leaf\"/></node></root>",
             Symbol("level"));
    Node* tree = root("tree");
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->pivot(), V2f(3.0f, 4.0f));
    EXPECT_EQ(tree->def()->pivot, V2f(3.0f, 4.0f));
    ASSERT_EQ(tree->children().size(), 1u);
    EXPECT_STREQ(tree->children()[0]->name().c_str(), "leaf");
    EXPECT_EQ(Node::find(Symbol("tree.pivot")), nullptr);
    EXPECT_EQ(Node::rootNodes().size(), 1u);
    // Pending changes are run before counting. The 2 then stands for tree and leaf, so the
    // converted child no longer holds a slot in the pool.
    Node::processPendingChanges();
    EXPECT_EQ(Node::nodePool().usedCount(), 2u);
    // Here saving does not return the loaded text: the pivot comes out as an attribute, so a file
    // in the old form is converted by loading and saving it.
    EXPECT_EQ(saveLevel(Symbol("level"), false),
              "<root>\n\t<node name=\"tree\" pivot=\"3.0 4.0\">\n\t\t<node name=\"leaf\" />\n\t</node>\n</root>\n");

    // Unloading before any node pass leaves nothing behind.
    SceneState::setLoadState(SceneState::Unloading);
    Node::destroyAll();
    EXPECT_EQ(Node::nodePool().usedCount(), 0u);
}

// Only a plain "pivot" child is the old pivot form: one that carries a
// component or a child of its own is an object and saves back as it loaded.
TEST_F(NodeXmlTest, APivotChildWithContentIsAnObject) {
    // The first level gives the pivot child a component, the second a child node. Either is enough
    // to keep it as a node, and the parent's pivot then stays at (0, 0).
    const char* levels[] = {
        "<root>\n\t<node name=\"tree\">\n\t\t<node name=\"pivot\" position=\"3.0 4.0\">\n"
        "\t\t\t<TestAlpha speed=\"2.0\" />\n\t\t</node>\n\t</node>\n</root>\n",
        "<root>\n\t<node name=\"tree\">\n\t\t<node name=\"pivot\" position=\"3.0 4.0\">\n"
        "\t\t\t<node name=\"bud\" />\n\t\t</node>\n\t</node>\n</root>\n",
    };
    for (const char* level : levels) {
        loadText(level, Symbol("level"));
        Node* tree = root("tree");
        ASSERT_NE(tree, nullptr);
        EXPECT_EQ(tree->pivot(), V2f(0.0f, 0.0f)) << level;
        ASSERT_EQ(tree->children().size(), 1u) << level;
        EXPECT_STREQ(tree->children()[0]->name().c_str(), "pivot");
        EXPECT_EQ(saveLevel(Symbol("level"), false), level);
        SceneState::setLoadState(SceneState::Unloading);
        Node::destroyAll();
        // Back to loading, so that the second level is read in the same state as the first.
        SceneState::setLoadState(SceneState::Loading);
    }
}

// Whatever else the element holds is dropped on load: position "5 5", the child and the component.
// Only name and deleted flag are left to save, so this is the one case here where loading and
// saving loses content on purpose.
TEST_F(NodeXmlTest, DeletedElementIsAStubWithoutChildren) {
    loadText("<root><node name=\"gone\" deleted=\"true\" position=\"5 5\">"
             "<node name=\"child\"/><TestAlpha/></node></root>",
             Symbol("level"));
    Node* gone = root("gone");
    ASSERT_NE(gone, nullptr);
    EXPECT_TRUE(gone->deleted());
    EXPECT_TRUE(gone->children().empty());
    EXPECT_TRUE(gone->components().empty());
    EXPECT_EQ(gone->position(), V2f(0.0f, 0.0f));
    EXPECT_EQ(gone->initStage(), 0);
    // The stub takes one slot and its child none, so the child was not created and then removed
    // later.
    EXPECT_EQ(Node::nodePool().usedCount(), 1u);
    const std::string stub = "<root>\n\t<node name=\"gone\" deleted=\"true\" />\n</root>\n";
    EXPECT_EQ(saveLevel(Symbol("level"), false), stub);
    EXPECT_EQ(saveDefs(Symbol("level")), stub);
}

TEST_F(NodeXmlTest, SaveRootsSplitsPersistentLevelRoots) {
    loadText("<root><node name=\"chest\" persistent=\"true\"/><node name=\"rock\"/></root>", Symbol("level"));
    loadText("<root><node name=\"banner\" persistent=\"true\"/><node name=\"sign\"/></root>", Symbol("project"));
    Node::rebuildRootList();
    struct Row {
        const char* scope;
        bool persistentOnly;
        const char* expected;
    };
    // In the level scope the flag splits the roots: rock goes to the plain save and chest to the
    // persistent one, so no root is written twice. The project scope is not split: its plain save
    // holds both banner and sign, and its persistent save is empty.
    const Row rows[] = {
        {"level", false, "<root>\n\t<node name=\"rock\" />\n</root>\n"},
        {"level", true, "<root>\n\t<node name=\"chest\" persistent=\"true\" />\n</root>\n"},
        {"project", false, "<root>\n\t<node name=\"banner\" persistent=\"true\" />\n\t<node name=\"sign\" />\n</root>\n"},
        {"project", true, "<root />\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.scope) + (row.persistentOnly ? " persistent" : " plain"));
        EXPECT_EQ(saveLevel(Symbol(row.scope), row.persistentOnly), row.expected);
    }
}

TEST_F(NodeXmlTest, ChildrenOfOtherScopesAndNoSaveComponentsAreNotWritten) {
    loadText("<root><node name=\"a\"><TestAlpha speed=\"2.0\"/><NodeProbe/></node></root>", Symbol("level"));
    Node* a = root("a");
    ASSERT_NE(a, nullptr);
    Node* foreign = Node::create("foreign", Symbol("project"));
    // A node without a definition writes nothing in any case. With one, the scope is the only
    // reason left for foreign to be missing from the saved text.
    foreign->setDef(new Node::Def());
    a->addChild(foreign->handle());
    // Components stand in element order, so index 1 is the NodeProbe.
    a->components()[1]->setNoSave(true);
    const std::string expected = "<root>\n\t<node name=\"a\">\n\t\t<TestAlpha speed=\"2.0\" />\n\t</node>\n</root>\n";
    EXPECT_EQ(saveLevel(Symbol("level"), false), expected);

    Node::Def* def = a->createDef(false);
    EXPECT_EQ(def->scope, Symbol("level"));
    // createDef() filters differently from saveRoots(). The one child in this tree is foreign,
    // kept despite its other scope, while the no-save NodeProbe is already left out.
    ASSERT_EQ(def->children.size(), 1u);
    ASSERT_EQ(def->components.size(), 1u);
    EXPECT_EQ(def->components[0]->typeName, Symbol("TestAlpha"));
    def->deleteRecursive();
}

// An unknown template name still yields a usable node with the requested name, not null. Null
// comes back when there is no element to read from.
TEST_F(NodeXmlTest, CreateFromTemplateWithoutTemplateGivesAPlainNode) {
    Node* node = Node::createFromTemplate("NoSuch", "thing", Symbol("level"));
    ASSERT_NE(node, nullptr);
    EXPECT_STREQ(node->name().c_str(), "thing");
    EXPECT_TRUE(node->components().empty());
    EXPECT_EQ(Node::createFromXml(nullptr, Symbol("level")), nullptr);
}

// A physics world where the listed nodes carry bodies at given poses.
struct Bodies : NodePhysicsLink {
    std::vector<Node*> nodes;
    // One pose shared by all listed nodes: bodyPosition() does not look at which node is asked
    // for.
    V2f position{0.0f, 0.0f};
    bool mirrored = false;
    // Only unmirror, remirror and step enter themselves here. The queries and syncBodyFromNode()
    // leave no trace, so an empty list says nothing about them.
    std::vector<std::string> calls;
    bool hasBody(Node* node) override { return std::find(nodes.begin(), nodes.end(), node) != nodes.end(); }
    V2f bodyPosition(Node*) override { return position; }
    f32 bodyAngle(Node*) override { return 0.0f; }
    void syncBodyFromNode(Node*) override {}
    bool unmirrorAnimationControllers() override {
        calls.push_back("unmirror");
        // Returns the old flag and clears it, so the caller learns whether there was any mirroring
        // to put back afterwards.
        return std::exchange(mirrored, false);
    }
    void remirrorAnimationControllers() override {
        calls.push_back("remirror");
        mirrored = true;
    }
    void stepWorld(f32) override { calls.push_back("step"); }
};

TEST_F(NodeXmlTest, SettlingPhysicsStoresChildBodiesRelativeToTheirParents) {
    Bodies bodies;
    setNodePhysicsLink(&bodies);
    Node* cart = make("cart");
    cart->setDef(new Node::Def());
    Node* wheel = make("wheel", cart);
    wheel->setDef(new Node::Def());
    // The wheel simulates in world space at (12, 3).
    wheel->setUseParentTransform(false);
    wheel->setPosition(V2f(12.0f, 3.0f));
    bodies.nodes = {cart, wheel};
    bodies.position = V2f(10.0f, 0.0f);
    bodies.mirrored = true;

    // Passing true asks for settling: the cart's position in the definition comes from its body at
    // (10, 0), not from the node.
    Node::Def* def = cart->createDef(true);
    EXPECT_EQ(def->position, V2f(10.0f, 0.0f));
    ASSERT_EQ(def->children.size(), 1u);
    // The wheel is at (12, 3) in the world and the cart's body at (10, 0), so the stored offset is
    // (12 - 10, 3 - 0) = (2, 3). The wheel is listed with a body too, but taking its pose, also
    // (10, 0), would have given (0, 0).
    EXPECT_NEAR(def->children[0]->position.x, 2.0f, 1e-5f);
    EXPECT_NEAR(def->children[0]->position.y, 3.0f, 1e-5f);
    // The definition says the wheel follows its parent, since the stored position is relative. The
    // live wheel gets its own setting back, as checked below.
    EXPECT_TRUE(def->children[0]->useParentTransform);
    def->deleteRecursive();
    // Mirroring is undone before the world is stepped and restored after it, with a single step in
    // between.
    EXPECT_EQ(bodies.calls, (std::vector<std::string>{"unmirror", "step", "remirror"}));
    // Back in world space where it was.
    EXPECT_FALSE(wheel->useParentTransform());
    EXPECT_NEAR(wheel->worldPosition().x, 12.0f, 1e-5f);
    EXPECT_NEAR(wheel->worldPosition().y, 3.0f, 1e-5f);

    // Without settling the link is not asked.
    bodies.calls.clear();
    cart->createDef(false)->deleteRecursive();
    EXPECT_TRUE(bodies.calls.empty());
    // The link points at the local bodies, so it is taken out before that object goes out of
    // scope.
    setNodePhysicsLink(nullptr);
}

} // namespace
} // namespace KestraneTest

namespace KestraneTest {
namespace {

class NodeXmlTemplateTest : public NodeXmlTest {
protected:
    // The base SetUp() empties the template manager, so the templates have to be loaded after it.
    // Their document ends with this function, and the tests then build instances from what the
    // manager kept.
    void SetUp() override {
        NodeXmlTest::SetUp();
        TiXmlDocument templates;
        ASSERT_TRUE(XmlUtils::loadDocument(&templates, (kXmlScene + "crate.templates.xml").c_str(), true));
        EXPECT_EQ(TemplateManager::instance().load(templates.RootElement()->FirstChildElement(), Symbol("level")),
                  0u);
    }
};

TEST_F(NodeXmlTemplateTest, InstancesLoadWithTheirOverrides) {
    loadFile(kXmlScene + "instances.objects.xml", Symbol("level"));
    EXPECT_TRUE(notifications().empty());

    Node* a = root("crateA");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->templateName(), Symbol("Crate"));
    EXPECT_EQ(a->scale(), V2f(2.0f, 2.0f));
    ASSERT_EQ(a->children().size(), 2u);
    // The template's own value; crateB overrides the same child's position with (0, 2).
    EXPECT_EQ(a->children()[0]->position(), V2f(0.0f, 1.0f));

    Node* b = root("crateB");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->position(), V2f(4.0f, 0.0f));
    EXPECT_EQ(b->scale(), V2f(2.0f, 2.0f));
    std::vector<std::string> names;
    for (Node* child : b->children())
        names.push_back(child->name().c_str());
    // The order is that of the saved level, with extra standing between the other two, and the
    // deleted latch still counts as a child.
    EXPECT_EQ(names, (std::vector<std::string>{"lid", "extra", "latch"}));
    EXPECT_EQ(b->children()[0]->position(), V2f(0.0f, 2.0f));
    EXPECT_TRUE(b->children()[2]->deleted());
    ASSERT_EQ(b->components().size(), 2u);
    EXPECT_EQ(static_cast<TestAlpha*>(b->components()[0])->speed, 5.0f);
    // An instance made from the bare template has one component. The ballast is the second and
    // belongs to this instance alone.
    EXPECT_EQ(static_cast<TestAlpha*>(b->components()[1])->speed, 0.5f);
    EXPECT_STREQ(b->components()[1]->name().c_str(), "ballast");
}

TEST_F(NodeXmlTemplateTest, SavingInstancesReproducesTheLevelFile) {
    const std::string original = readAll(kXmlScene + "instances.objects.xml");
    loadFile(kXmlScene + "instances.objects.xml", Symbol("level"));
    EXPECT_EQ(saveLevel(Symbol("level"), false), original);

    // Nested in an instance, an unchanged instance child leaves nothing.
    Node* lid = root("crateA")->children()[0];
    TiXmlElement holder("holder");
    // The return value tells whether anything was written. Inside an instance the template already
    // supplies this child, so an element for it would add nothing.
    EXPECT_FALSE(lid->save(&holder, false, true));
    EXPECT_EQ(holder.FirstChild(), nullptr);
    // Not nested, it is written all the same.
    EXPECT_TRUE(lid->save(&holder, false, false));
    // The lid sits at (0, 1), yet no position is written: even on its own it is still compared
    // with the template it came from.
    EXPECT_EQ(print(holder), "<holder>\n\t<node name=\"lid\" />\n</holder>\n");
}

// With the template ignored there is no "ref" to fill in the rest, so inherited values are written
// out: the scale of 2 and the lid's component with its offset, neither of which appears when the
// reference is kept. The deleted latch is written as a stub here too.
TEST_F(NodeXmlTemplateTest, IgnoringTheTemplateWritesAPlainCopy) {
    loadFile(kXmlScene + "instances.objects.xml", Symbol("level"));
    TiXmlElement holder("holder");
    EXPECT_TRUE(root("crateB")->save(&holder, true, false));
    EXPECT_EQ(print(holder), "<holder>\n"
                             "\t<node name=\"crateB\" position=\"4.0 0.0\" scale=\"2.0 2.0\">\n"
                             "\t\t<node name=\"lid\" position=\"0.0 2.0\">\n"
                             "\t\t\t<TestAlpha offset=\"1.0 1.0\" />\n"
                             "\t\t</node>\n"
                             "\t\t<node name=\"extra\" />\n"
                             "\t\t<node name=\"latch\" deleted=\"true\" />\n"
                             "\t\t<TestAlpha name=\"body\" speed=\"5.0\" />\n"
                             "\t\t<TestAlpha name=\"ballast\" speed=\"0.5\" />\n"
                             "\t</node>\n"
                             "</holder>\n");
}

// Level files are read into the compact tree when it reads them: the nodes
// built from it, what is reported on the way, and what saving writes are
// those of TinyXML's reading, for template instances, unresolved
// references, deleted stubs, legacy pivots, unknown components, comments
// and entities alike.
TEST_F(NodeXmlTemplateTest, TheCompactReadingBuildsAndSavesWhatTinyXmlsDoes) {
    // Gathers in one text the cases the two fixture files may not cover: entities in names, single
    // quotes, comments between and inside nodes, a legacy pivot, an unknown component, a "ref"
    // without a template, and both a resolved and an unresolved node reference.
    const std::string mixed =
        "<?xml version=\"1.0\" ?>\n"
        "<!-- a level written by hand -->\n"
        "<root>\n"
        "\t<node name=\"fish &amp; chips\" position=\"1.5 -2.25\">\n"
        "\t\t<!-- its pivot, as older files gave it -->\n"
        "\t\t<node name=\"pivot\" position=\"3 4\" />\n"
        "\t\t<TestAlpha name=\"a &lt;b&gt;\" speed='2.0' />\n"
        "\t\t<Bogus speed=\"1\" />\n"
        "\t\t<TestAlpha ref=\"Knob\" speed=\"4.0\" />\n"
        "\t</node>\n"
        "\t<node name=\"shed\"><node name=\"barrel\" ref=\"Barrel\"><!-- keep me --><TestAlpha /></node></node>\n"
        "\t<node name=\"gone\" deleted=\"true\"><node name=\"inside\" /></node>\n"
        "\t<node name=\"crateD\" ref=\"Crate\" position=\"7.0 0.0\"><node name=\"extra\" /></node>\n"
        "</root>\n";
    // What one reading leaves to compare. The counts are there for nodes or components that exist
    // but would not show in the saved text.
    struct Reading {
        std::string saved;
        std::vector<std::string> reported;
        u32 nodes = 0;
        u32 components = 0;
    };
    const auto read = [&](const std::string& text, bool compact) {
        // Notifications pile up across readings, so without this the second reading would also
        // list those of the first.
        TUL::GwenManager::instance().notifications.clear();
        // Both are declared outside the branches and so stay alive until the lambda returns, past
        // saving and destroyAll().
        CompactXml xml;
        TiXmlDocument document;
        if (compact) {
            // parse() takes over the string it is given, while the caller still needs its text for
            // the other reading and for failure messages.
            std::string copy = text;
            EXPECT_TRUE(xml.parse(std::move(copy)));
            // Elements are numbers here, not pointers, and the end of the siblings is
            // CompactXml::none, so a plain test for zero would be the wrong loop condition.
            for (u32 e = xml.firstChildElement(xml.root()); e != CompactXml::none; e = xml.nextSiblingElement(e))
                Node::createFromCompact(xml, e, Symbol("level"));
        } else {
            document.Parse(text.c_str());
            EXPECT_FALSE(document.Error());
            for (const TiXmlElement* e = document.RootElement()->FirstChildElement(); e; e = e->NextSiblingElement())
                Node::createFromXml(e, Symbol("level"));
        }
        // These nodes did not go through loadRoots(), so the root list has to be rebuilt here
        // before saving.
        Node::rebuildRootList();
        Reading reading;
        reading.saved = saveLevel(Symbol("level"), false);
        reading.reported = notifications();
        reading.nodes = Node::nodePool().usedCount();
        reading.components = liveComponents();
        // Runs after the results are collected, and clears the scene so that the next reading
        // counts only its own nodes.
        Node::destroyAll();
        return reading;
    };
    for (const std::string& text :
         {readAll(kXmlScene + "plain.objects.xml"), readAll(kXmlScene + "instances.objects.xml"), mixed}) {
        const Reading tiny = read(text, false);
        const Reading compact = read(text, true);
        // No fixed text is expected here: TinyXML's reading is the measure. For the two fixture
        // files, other tests tie that reading to the file itself.
        EXPECT_EQ(compact.saved, tiny.saved) << text;
        EXPECT_EQ(compact.reported, tiny.reported) << text;
        EXPECT_EQ(compact.nodes, tiny.nodes) << text;
        EXPECT_EQ(compact.components, tiny.components) << text;
    }
}

TEST_F(NodeXmlTemplateTest, DefinitionTreesWriteWhatDiffersFromTheTemplate) {
    loadFile(kXmlScene + "instances.objects.xml", Symbol("level"));
    // A save game's tree: values against the template's definition, and
    // components in the sync form.
    Node* b = root("crateB");
    b->setScale(V2f(3.0f, 3.0f));
    Node::Def* def = b->createDef(false);
    TiXmlElement holder("holder");
    EXPECT_TRUE(def->save(&holder, false, false));
    def->deleteRecursive();
    // The scale appears because 3 differs from the template's 2, and the lid shows its position
    // but not the component it inherits. The body component, which overrides one of the
    // template's, has its name after the speed, while the added ballast has it first.
    EXPECT_EQ(print(holder), "<holder>\n"
                             "\t<node name=\"crateB\" ref=\"Crate\" position=\"4.0 0.0\" scale=\"3.0 3.0\">\n"
                             "\t\t<node name=\"lid\" position=\"0.0 2.0\" />\n"
                             "\t\t<node name=\"extra\" />\n"
                             "\t\t<node name=\"latch\" deleted=\"true\" />\n"
                             "\t\t<TestAlpha speed=\"5.0\" name=\"body\" />\n"
                             "\t\t<TestAlpha name=\"ballast\" speed=\"0.5\" />\n"
                             "\t</node>\n"
                             "</holder>\n");

    // An untouched instance: only name and reference.
    Node::Def* plain = root("crateA")->createDef(false);
    TiXmlElement other("holder");
    EXPECT_TRUE(plain->save(&other, false, false));
    plain->deleteRecursive();
    // The scale of 2 is the template's own value, so nothing besides the name and the reference is
    // left to write.
    EXPECT_EQ(print(other), "<holder>\n\t<node name=\"crateA\" ref=\"Crate\" />\n</holder>\n");
}

TEST_F(NodeXmlTemplateTest, CreateFromTemplateBuildsAnInstance) {
    Node* node = Node::createFromTemplate("Crate", "spare", Symbol("level"));
    ASSERT_NE(node, nullptr);
    EXPECT_STREQ(node->name().c_str(), "spare");
    EXPECT_EQ(node->templateName(), Symbol("Crate"));
    EXPECT_EQ(node->scale(), V2f(2.0f, 2.0f));
    EXPECT_EQ(node->children().size(), 2u);
    EXPECT_EQ(node->components().size(), 1u);
    // createFromTemplate() is called directly here, without the loading helpers, so the root list
    // is brought up to date before saving.
    Node::rebuildRootList();
    EXPECT_EQ(saveLevel(Symbol("level"), false), "<root>\n\t<node name=\"spare\" ref=\"Crate\" />\n</root>\n");
}

} // namespace
} // namespace KestraneTest
