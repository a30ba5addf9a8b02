// The editor's selection: how often it announces changes, which node a click
// picks, its frame, copy and paste, grouping, and deleting.
#include <cfloat>
#include <string>
#include <vector>
#include "EditorCoreFixture.h"
#include "components/motion/Sizer.h"
#include "core/Layer.h"
#include "core/TemplateManager.h"
#include <tinyxml.h>
#include "platform/System.h"

namespace KestraneTest {
namespace {

using TUL::Node;
using TUL::NodeSelection;
using TUL::PoolHandle;
using TUL::V2f;

class NodeSelectionTest : public EditorCoreFixture {
protected:
    void SetUp() override {
        EditorCoreFixture::SetUp();
        TUL::EventManager::instance()
            .getEvent(TUL::Symbol("Tulvared_SelectionChanged"))
            ->connect(this, [](void* self, void*) { ++static_cast<NodeSelectionTest*>(self)->events; });
        for (int layer = 0; layer < TUL::Layer::count; ++layer) {
            savedVisible[layer] = TUL::Layer::visible[layer];
            savedLocked[layer] = TUL::Layer::locked[layer];
        }
    }
    void TearDown() override {
        for (int layer = 0; layer < TUL::Layer::count; ++layer) {
            TUL::Layer::visible[layer] = savedVisible[layer];
            TUL::Layer::locked[layer] = savedLocked[layer];
        }
        TUL::EventManager::instance().getEvent(TUL::Symbol("Tulvared_SelectionChanged"))->disconnect(this);
        TUL::System::setClipboardText("");
        EditorCoreFixture::TearDown();
    }
    // A level node of the size at the position on the layer.
    static Node* sized(const char* name, V2f at, V2f size, TUL::Layer::Value layer = TUL::Layer::main) {
        return sizedNode(name, at, size, layer);
    }
    PoolHandle pick(V2f at) {
        std::vector<Node*> found;
        return selection().pickNode(at, found, true, nullptr);
    }
    static void expectSameWorld(Node* node, const TUL::M23f& before) {
        const TUL::M23f& after = node->worldTransform();
        for (int c = 0; c < 2; ++c)
            for (int r = 0; r < 3; ++r) EXPECT_NEAR(after[c][r], before[c][r], 1e-5f) << node->name().c_str();
    }

    int events = 0;
    bool savedVisible[TUL::Layer::count] = {};
    bool savedLocked[TUL::Layer::count] = {};
};

TEST_F(NodeSelectionTest, EveryOperationAnnouncesItsChangesAsOftenAsItChanges) {
    Node* a = sized("a", V2f(0, 0), V2f(1, 1));
    Node* b = sized("b", V2f(2, 0), V2f(1, 1));
    NodeSelection& s = selection();
    const struct {
        const char* what;
        std::function<void()> run;
        int events;
        std::vector<PoolHandle> after;
    } rows[] = {
        {"clear of an empty selection", [&] { s.clear(); }, 1, {}},
        {"add", [&] { s.add(a->handle()); }, 1, {a->handle()}},
        {"add again", [&] { s.add(a->handle()); }, 0, {a->handle()}},
        {"add another", [&] { s.addNode(b); }, 1, {a->handle(), b->handle()}},
        {"remove the first keeps the order", [&] { s.remove(a->handle()); }, 1, {b->handle()}},
        {"remove an absent one", [&] { s.remove(a->handle()); }, 0, {b->handle()}},
        {"selectOnly", [&] { s.selectOnly(a->handle()); }, 1, {a->handle()}},
        {"purgeDead with all alive", [&] { s.purgeDead(); }, 0, {a->handle()}},
        {"addAll", [&] { s.addAll({a, b}); }, 1, {a->handle(), b->handle()}},
        {"selectLayer", [&] { s.selectLayer(TUL::Layer::main); }, 2, {a->handle(), b->handle()}},
    };
    for (const auto& row : rows) {
        events = 0;
        row.run();
        EXPECT_EQ(events, row.events) << row.what;
        EXPECT_EQ(s.nodes, row.after) << row.what;
    }
    Node::destroy(a, false);
    Node::processPendingChanges();
    events = 0;
    s.purgeDead();
    EXPECT_EQ(events, 1);
    EXPECT_EQ(s.nodes, std::vector<PoolHandle>{b->handle()});
}

// A node on a locked layer never stays selected through a list of nodes:
// neither a list handed over whole nor a rectangle dragged over it.
TEST_F(NodeSelectionTest, NodesOfALockedLayerNeverJoinThroughAListOrARectangle) {
    Node* open = sized("open", V2f(0, 0), V2f(1, 1));
    Node* shut = sized("shut", V2f(2, 0), V2f(1, 1), TUL::Layer::front);
    TUL::Layer::locked[TUL::Layer::front] = true;
    NodeSelection& s = selection();
    s.addAll({shut, open});
    EXPECT_EQ(s.nodes, std::vector<PoolHandle>{open->handle()}) << "a list";
    s.clear();
    s.selectInRect(-5, -5, 5, 5, nullptr, false);
    EXPECT_EQ(s.nodes, std::vector<PoolHandle>{open->handle()}) << "a rectangle over both";
    s.selectInsideRect(-5, -5, 5, 5, nullptr, false);
    EXPECT_EQ(s.nodes, std::vector<PoolHandle>{open->handle()}) << "a rectangle around both";
}

TEST_F(NodeSelectionTest, PickingTakesTheSmallerTheLaterAmongEqualsAndNeverBackgroundsLockedHiddenOrNone) {
    Node* big = sized("big", V2f(0, 0), V2f(10, 10));
    Node* small = sized("small", V2f(0, 0), V2f(2, 2));
    EXPECT_EQ(pick(V2f(0, 0)), small->handle());
    EXPECT_EQ(pick(V2f(4, 4)), big->handle());
    Node* twin = sized("twin", V2f(0, 0), V2f(2, 2));
    EXPECT_EQ(pick(V2f(0, 0)), twin->handle()) << "equal sizes: the later";

    TUL::Layer::locked[TUL::Layer::main] = true;
    EXPECT_EQ(pick(V2f(0, 0)), PoolHandle()) << "locked";
    TUL::Layer::locked[TUL::Layer::main] = false;
    TUL::Layer::visible[TUL::Layer::main] = false;
    EXPECT_EQ(pick(V2f(0, 0)), PoolHandle()) << "hidden";
    TUL::Layer::visible[TUL::Layer::main] = true;

    Node::destroy(big, false);
    Node::destroy(small, false);
    Node::destroy(twin, false);
    Node::processPendingChanges();
    sized("unlayered", V2f(0, 0), V2f(2, 2), TUL::Layer::none);
    EXPECT_EQ(pick(V2f(0, 0)), PoolHandle()) << "layer none";
    // The view of the game camera is 240 x 135 about (0, 0).
    sized("background", V2f(0, 0), V2f(400, 300));
    EXPECT_EQ(pick(V2f(0, 0)), PoolHandle()) << "a background covering the view";
}

TEST_F(NodeSelectionTest, BoundsOfOneNodeAndOfSeveralAndOfNoLiveNode) {
    Node* a = sized("a", V2f(0, 0), V2f(2, 2));
    Node* b = sized("b", V2f(4, 2), V2f(2, 4));
    TUL::SelectionBounds frame;
    selection().selectOnly(a->handle());
    selection().computeBounds(frame);
    EXPECT_FLOAT_EQ(frame.minX, -1.0f);
    EXPECT_FLOAT_EQ(frame.maxY, 1.0f);
    EXPECT_EQ(frame.pivot, a->pivotWorldPosition());
    selection().add(b->handle());
    selection().computeBounds(frame);
    EXPECT_FLOAT_EQ(frame.minX, -1.0f);
    EXPECT_FLOAT_EQ(frame.minY, -1.0f);
    EXPECT_FLOAT_EQ(frame.maxX, 5.0f);
    EXPECT_FLOAT_EQ(frame.maxY, 4.0f);
    EXPECT_EQ(frame.pivot, V2f(2.0f, 1.0f));
    EXPECT_EQ(frame.corners[0], V2f(-1.0f, 4.0f));
    EXPECT_EQ(frame.edgeCentres[1], V2f(5.0f, 1.5f));

    Node::destroy(a, false);
    Node::destroy(b, false);
    Node::processPendingChanges();
    selection().computeBounds(frame);
    EXPECT_EQ(frame.pivot, V2f(0.0f, 0.0f)) << "no live node gives a zero record";
    EXPECT_FLOAT_EQ(frame.maxX, 0.0f);
}

TEST_F(NodeSelectionTest, APastedCopyWritesTheSameXmlAgainAndAnEmptyClipboardPastesNothing) {
    Node* crate = sized("crate", V2f(3, 4), V2f(2, 2));
    selection().selectOnly(crate->handle());
    selection().copy();
    const std::string copied = TUL::System::getClipboardText();
    EXPECT_EQ(copied, "<node name=\"crate\" position=\"3.0 4.0\" layer=\"main\" />\n");
    // The name is free again for the pasted node.
    Node::destroy(crate, false);
    Node::processPendingChanges();

    selection().paste(PoolHandle(), false, V2f(FLT_MAX, FLT_MAX));
    ASSERT_EQ(selection().nodes.size(), 1u);
    Node* pasted = selection().firstNode();
    ASSERT_NE(pasted, nullptr);
    EXPECT_EQ(pasted->position(), V2f(3.0f, 4.0f));
    selection().copy();
    EXPECT_EQ(TUL::System::getClipboardText(), copied);

    TUL::System::setClipboardText("");
    const std::size_t roots = Node::rootNodes().size();
    events = 0;
    selection().paste(PoolHandle(), true, V2f(FLT_MAX, FLT_MAX));
    EXPECT_EQ(Node::rootNodes().size(), roots);
    EXPECT_EQ(events, 1);
    EXPECT_EQ(selection().nodes.size(), 1u) << "the selection stays";
}

// A template instance is copied as its "ref" with what it overrides, and its
// paste is an instance again that writes the same XML.
TEST_F(NodeSelectionTest, ACopiedTemplateInstancePastesAsAnInstanceOfTheSameXml) {
    TUL::TemplateManager& templates = TUL::TemplateManager::instance();
    templates.clear();
    TiXmlDocument document;
    document.Parse("<templates><node templateName=\"Bush\" layer=\"main\" /></templates>");
    ASSERT_EQ(templates.load(document.RootElement()->FirstChildElement(), TUL::Symbol("level")), 0u);
    Node* bush = TUL::NodeUtils::instantiateTemplate("Bush", nullptr);
    ASSERT_NE(bush, nullptr);
    TUL::NodeUtils::moveTo(bush, V2f(2.0f, -1.0f), true, false);
    selection().selectOnly(bush->handle());
    selection().copy();
    const std::string copied = TUL::System::getClipboardText();
    EXPECT_NE(copied.find("ref=\"Bush\""), std::string::npos) << copied;
    EXPECT_NE(copied.find("position=\"2.0 -1.0\""), std::string::npos) << copied;
    Node::destroy(bush, false);
    Node::processPendingChanges();

    selection().paste(PoolHandle(), false, V2f(FLT_MAX, FLT_MAX));
    Node* pasted = selection().firstNode();
    ASSERT_NE(pasted, nullptr);
    EXPECT_TRUE(templates.isInstance(pasted));
    selection().copy();
    EXPECT_EQ(TUL::System::getClipboardText(), copied);
    templates.clear();
}

TEST_F(NodeSelectionTest, APhysicalNodePastedUnderANonPhysicalParentIsRefusedWithItsNote) {
    Node* ball = sized("ball", V2f(0, 0), V2f(1, 1));
    TUL::NodeUtils::addComponent(ball, TUL::Box2dBody::s_componentType.id);
    Node* shelf = sized("shelf", V2f(5, 5), V2f(2, 2));
    selection().selectOnly(ball->handle());
    selection().copy();
    const std::size_t children = shelf->children().size();
    selection().paste(shelf->handle(), false, V2f(FLT_MAX, FLT_MAX));
    EXPECT_EQ(shelf->children().size(), children);
    EXPECT_TRUE(selection().nodes.empty());
    const auto& rows = TUL::GwenManager::instance().notifications;
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.back().text, "cannot add physical node to non physical parent!");
    EXPECT_EQ(rows.back().level, 2u);
}

TEST_F(NodeSelectionTest, GroupAndUngroupKeepEveryNodesPlaceInTheWorld) {
    Node* a = sized("a", V2f(1, 2), V2f(1, 1));
    a->setRotation(0.5f);
    a->setScale(V2f(2.0f, 0.5f));
    a->setShear(V2f(0.25f, 0.0f));
    Node* b = sized("b", V2f(-3, 1), V2f(1, 1));
    b->setRotation(-1.0f);
    const TUL::M23f worldA = a->worldTransform();
    const TUL::M23f worldB = b->worldTransform();

    selection().add(a->handle());
    selection().add(b->handle());
    events = 0;
    selection().group();
    EXPECT_EQ(events, 3);
    ASSERT_EQ(selection().nodes.size(), 1u);
    Node* group = selection().firstNode();
    ASSERT_EQ(a->parent(), group);
    ASSERT_EQ(b->parent(), group);
    EXPECT_EQ(group->position(), V2f(-1.0f, 1.5f)) << "the mean of their positions";
    EXPECT_EQ(a->ownLayer(), TUL::Layer::none);
    expectSameWorld(a, worldA);
    expectSameWorld(b, worldB);

    group->setRotation(0.3f);
    group->setPosition(V2f(2.0f, 0.0f));
    group->markTransformChanged(true, true);
    const TUL::M23f movedA = a->worldTransform();
    const TUL::M23f movedB = b->worldTransform();
    selection().ungroup();
    EXPECT_EQ(a->parent(), nullptr);
    EXPECT_EQ(b->parent(), nullptr);
    expectSameWorld(a, movedA);
    expectSameWorld(b, movedB);
    EXPECT_FALSE(Node::isValid(group->handle()) && !Node::isMarkedForDeletion(group))
        << "a group without components goes";
}

TEST_F(NodeSelectionTest, GroupRefusesNodesUnderDifferentParents) {
    Node* a = sized("a", V2f(0, 0), V2f(1, 1));
    Node* holder = sized("holder", V2f(5, 5), V2f(1, 1));
    Node* b = sized("b", V2f(1, 1), V2f(1, 1));
    Node::removeFromRootLists(b);
    holder->addChild(b->handle());
    selection().add(a->handle());
    selection().add(b->handle());
    events = 0;
    selection().group();
    EXPECT_EQ(events, 0);
    EXPECT_EQ(a->parent(), nullptr);
    EXPECT_EQ(selection().nodes.size(), 2u);
}

TEST_F(NodeSelectionTest, DeletingKeepsNodesWithoutScope) {
    Node* level = sized("levelNode", V2f(0, 0), V2f(1, 1));
    Node* engineNode = TUL::NodeUtils::createNode("engineNode", TUL::Symbol());
    selection().add(level->handle());
    selection().add(engineNode->handle());
    selection().deleteSelected();
    Node::processPendingChanges();
    EXPECT_FALSE(Node::isValid(level->handle()));
    EXPECT_TRUE(Node::isValid(engineNode->handle()));
    EXPECT_TRUE(selection().nodes.empty());
}

} // namespace
} // namespace KestraneTest
