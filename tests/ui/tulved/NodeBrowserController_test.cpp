// The node browser over test types of its own: the categories each type is
// listed in, the dependency test with its errors, the component rows and
// their removal, "Add Node", and rows whose node or component has gone.
#include <gtest/gtest.h>

#include <string>
#include <vector>
#include "components/box2d/Box2dFixture.h"
#include "components/motion/Spatial2d.h"
#include "core/SceneState.h"
#include "componentsystem/ComponentManager.h"
#include "componentsystem/UpdatePhase.h"
#include "core/NodeUtils.h"
#include "core/UndoManager.h"
#include "utils/Finder.h"
#include "ui/tulved/widgets/CachedListBox.h"
#include "ui/tulved/EditorPanelsFixture.h"
#include "ui/tulved/widgets/ImageButton.h"
#include "ui/tulved/browsers/NodeBrowserController.h"
#include "ui/tulved/widgets/PopUpWindow.h"
#include "ui/tulved/widgets/StackBox.h"
#include "ui/tulved/widgets/StackableView.h"
#include "ui/tulved/gwen/Controls/Button.h"
#include "ui/tulved/gwen/Controls/TextBox.h"

namespace TulvedBrowserTypes {

// Defines a component type with two constructors: the default one passes the class's own type, the
// other takes a type from a derived class, which is how BrowsedPlacerChild hands its type down
// through BrowsedPlacer. Every class made with it also needs a registration and a
// registerProperties() of its own.
#define TULVED_BROWSED_TYPE(ClassName, BaseName)                                   \
    class ClassName : public BaseName {                                            \
        TUL_COMPONENT(ClassName, BaseName)                                         \
    public:                                                                        \
        ClassName() : BaseName(&s_componentType) {}                                \
        explicit ClassName(const ::TUL::ComponentType* type) : BaseName(type) {}   \
        ::TUL::Component::Def* createDef() const override { return new Def(); }    \
    };

// The names and parents are the test data: words such as "Trigger" or "Behaviour" put a type into
// a category, as a direct Spatial2d parent does. "box2d" in lower case must not match "Box2D", and
// the pair aBrowsedRow and BBrowsedRow sorts differently by bytes and without case.
TULVED_BROWSED_TYPE(BrowsedTriggerZone, TUL::Component)
TULVED_BROWSED_TYPE(BrowsedBehaviourTime, TUL::Component)
TULVED_BROWSED_TYPE(BrowsedPlacer, TUL::Spatial2d)
TULVED_BROWSED_TYPE(BrowsedPlacerChild, BrowsedPlacer)
TULVED_BROWSED_TYPE(Browsedbox2dLower, TUL::Component)
TULVED_BROWSED_TYPE(aBrowsedRow, TUL::Component)
TULVED_BROWSED_TYPE(BBrowsedRow, TUL::Component)
TULVED_BROWSED_TYPE(BrowsedNeedsPlacer, TUL::Component)

TUL_REGISTER_COMPONENT(BrowsedTriggerZone, TUL::UpdatePhase::None)
TUL_REGISTER_COMPONENT(BrowsedBehaviourTime, TUL::UpdatePhase::None)
TUL_REGISTER_COMPONENT(BrowsedPlacer, TUL::UpdatePhase::None)
TUL_REGISTER_COMPONENT(BrowsedPlacerChild, TUL::UpdatePhase::None)
TUL_REGISTER_COMPONENT(Browsedbox2dLower, TUL::UpdatePhase::None)
TUL_REGISTER_COMPONENT(aBrowsedRow, TUL::UpdatePhase::None)
TUL_REGISTER_COMPONENT(BBrowsedRow, TUL::UpdatePhase::None)
TUL_REGISTER_COMPONENT(BrowsedNeedsPlacer, TUL::UpdatePhase::None)

void BrowsedTriggerZone::registerProperties() {}
void BrowsedBehaviourTime::registerProperties() {}
void BrowsedPlacer::registerProperties() {}
void BrowsedPlacerChild::registerProperties() {}
void Browsedbox2dLower::registerProperties() {}
void aBrowsedRow::registerProperties() {}
void BBrowsedRow::registerProperties() {}
void BrowsedNeedsPlacer::registerProperties() {
    // assign() replaces the list where an append would add to it, so registering again still
    // leaves one requirement, and a missing one gives one error.
    s_componentType.requiredTypes.assign(1, TUL::FixedSymbol("BrowsedPlacer"));
}

} // namespace TulvedBrowserTypes

namespace TulvedNodeBrowserTests {

using namespace TulvedBrowserTypes;
using Gwen::Controllers::NodeBrowserController;
using Gwen::Controls::ListBox;
using Gwen::Controls::StackableView;

// Drives a real browser by calling its row and button handlers directly, and reads the result from
// its lists, the selection, the undo manager and the notifications. Tests put a node into the
// browser with shownNode() and then press types on it.
class TulvedNodeBrowserController : public TulvedPanelsTest::EditorPanelsFixture {
protected:
    void SetUp() override {
        EditorPanelsFixture::SetUp();
        // The window's browser is the one the selection's changes reach:
        // it moves onto the test's canvas.
        TUL::GwenManager::instance().nodeBrowser = std::make_unique<NodeBrowserController>(canvas());
        // A plain pointer for short access; the window manager owns the browser.
        browser = TUL::GwenManager::instance().nodeBrowser.get();
        kit->canvas->LayoutNow();
    }
    void TearDown() override {
        // The browser's controls stand on the fixture's canvas, so it goes before the base class
        // takes that down. The manager would otherwise keep it past the end of the test.
        TUL::GwenManager::instance().nodeBrowser.reset();
        browser = nullptr;
        EditorPanelsFixture::TearDown();
    }

    // Counts instead of merely finding, so that a type listed twice shows up as 2.
    static int countOf(const std::vector<std::string>& rows, const std::string& name) {
        return static_cast<int>(std::count(rows.begin(), rows.end(), name));
    }
    // The categories whose lists hold the type, "(list)" for the category
    // list itself.
    std::vector<std::string> listedIn(const char* type) const {
        // The result follows the order of the names below, with "(list)" last, and expected values
        // must be written in that order. A type that stands twice in a category is pushed twice
        // and fails the comparison.
        std::vector<std::string> out;
        for (const char* category : {"AI", "Animation", "Behaviour", "Box2D", "Debug", "Events", "Navigation",
                                     "Particles", "Properties", "Rendering", "Sound", "Spatial", "Time", "Trigger",
                                     "UniqueObject", "Wind", "All"}) {
            const int n = countOf(rowNames(browser->categoryList(category)), type);
            for (int i = 0; i < n; ++i) out.push_back(category);
        }
        if (countOf(rowNames(browser->GetCategoryList()), type)) out.push_back("(list)");
        return out;
    }
    // A press on the type's row in "All".
    void pressType(const char* type) {
        Gwen::Controls::Layout::TableRow* row = rowNamed(browser->categoryList("All"), type);
        // An ASSERT in a helper leaves the helper and not the test: the failure is recorded, and
        // the calling test runs on without the press.
        ASSERT_NE(row, nullptr) << type;
        // The handler is called directly and no mouse is moved, so the pop-up need not be open for
        // the row to be pressed.
        row->OnMouseClickLeft(0, 0, true);
    }
    // Takes the first cell of every row in the table, hidden or not.
    std::vector<std::string> rowLabels() const {
        std::vector<std::string> out;
        Gwen::Controls::Layout::Table* table = browser->GetComponentStack()->GetTable();
        for (int i = 0; i < table->RowCount(); ++i) out.push_back(table->GetRow(i)->GetText(0));
        return out;
    }
    // The node is both selected and given to the browser. The second is what counts for adding:
    // with no node set in the browser, a press adds nothing even to a selected node.
    TUL::Node* shownNode(const char* name) {
        TUL::Node* node = sizedNode(name, TUL::V2f(0.0f, 0.0f), TUL::V2f(1.0f, 1.0f), TUL::Layer::main);
        selection().selectOnly(node->handle());
        browser->setNode(node);
        return node;
    }
    // Compares the exact type, so a BrowsedPlacerChild would not be counted as a BrowsedPlacer.
    template <class C> static std::size_t countComponents(TUL::Node* node) {
        std::size_t n = 0;
        for (TUL::Component* c : node->components())
            if (c->getType() == &C::s_componentType) ++n;
        return n;
    }

    NodeBrowserController* browser = nullptr;
};

// One name can lead to several categories: BrowsedBehaviourTime stands in "AI", "Behaviour" and
// "Time". Only the direct parent counts, so BrowsedPlacerChild, a grandchild of Spatial2d, is not
// in "Spatial". A type of no category is listed in "All" and in the category list itself.
TEST_F(TulvedNodeBrowserController, TypesAreListedInTheCategoriesTheirNamesAndParentsGive) {
    const struct {
        const char* type;
        std::vector<std::string> categories;
    } cases[] = {
        {"BrowsedTriggerZone", {"Trigger", "All"}},
        {"BrowsedBehaviourTime", {"AI", "Behaviour", "Time", "All"}},
        {"BrowsedPlacer", {"Spatial", "All"}},
        {"BrowsedPlacerChild", {"All", "(list)"}},
        {"Browsedbox2dLower", {"All", "(list)"}},
    };
    for (const auto& c : cases) EXPECT_EQ(listedIn(c.type), c.categories) << c.type;
    // Abstract types are never listed.
    EXPECT_TRUE(listedIn("Spatial2d").empty());

    // The category rows in their order, then the type rows of no category.
    const std::vector<std::string> rows = rowNames(browser->GetCategoryList());
    const std::string dashes(42, '-');
    // 16 categories, a separator, "All" and another separator make 19 rows, and the twentieth is
    // the first type of no category. The size is asserted first because begin() + 20 and rows[19]
    // need that many; the last expected entry is taken from the list itself, as its name is not
    // fixed here.
    ASSERT_GE(rows.size(), 20u);
    EXPECT_EQ(std::vector<std::string>(rows.begin(), rows.begin() + 20),
              (std::vector<std::string>{"AI", "Animation", "Behaviour", "Box2D", "Debug", "Events", "Navigation",
                                        "Particles", "Properties", "Rendering", "Sound", "Spatial", "Time",
                                        "Trigger", "UniqueObject", "Wind", dashes, "All", dashes, rows[19]}));
    // Each list in byte order.
    const std::vector<std::string> all = rowNames(browser->categoryList("All"));
    // In byte order capitals come before small letters, so BBrowsedRow stands before aBrowsedRow,
    // the reverse of the order in the component rows.
    EXPECT_TRUE(std::is_sorted(all.begin(), all.end()));
    EXPECT_LT(std::find(all.begin(), all.end(), "BBrowsedRow"), std::find(all.begin(), all.end(), "aBrowsedRow"));
}

TEST_F(TulvedNodeBrowserController, ACategoryOpensItsPopUpAloneAndASeparatorOpensNothing) {
    ListBox* list = browser->GetCategoryList();
    // Clicking a category shows its pop-up and hides the one opened before, so at most one of the
    // two is visible after each click.
    rowNamed(list, "Time")->OnMouseClickLeft(0, 0, true);
    EXPECT_FALSE(browser->categoryPopUp("Time")->Hidden());
    rowNamed(list, "AI")->OnMouseClickLeft(0, 0, true);
    EXPECT_TRUE(browser->categoryPopUp("Time")->Hidden());
    EXPECT_FALSE(browser->categoryPopUp("AI")->Hidden());
    // Both separator rows bear this name, and rowNamed() gives one of them. The click must leave
    // the open pop-up as it is, and no pop-up is kept for a separator.
    rowNamed(list, std::string(42, '-'))->OnMouseClickLeft(0, 0, true);
    EXPECT_FALSE(browser->categoryPopUp("AI")->Hidden());
    EXPECT_EQ(browser->categoryPopUp(NodeBrowserController::separatorText), nullptr);
}

TEST_F(TulvedNodeBrowserController, AMissingRequiredTypeIsOneErrorAndAddsNothing) {
    TUL::Node* node = shownNode("box");
    const std::size_t before = node->components().size();
    // The node has no BrowsedPlacer yet, so the press is refused before anything changes: the same
    // components, no undo step, and one notification that names both types and the node.
    pressType("BrowsedNeedsPlacer");
    EXPECT_EQ(node->components().size(), before);
    EXPECT_EQ(TUL::UndoManager::instance().size(), 0u) << "a refused add records nothing";
    const auto& notes = TUL::GwenManager::instance().notifications;
    // Asserted, because notes[0] below needs an entry.
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].level, 2u);
    EXPECT_EQ(notes[0].text, "'BrowsedNeedsPlacer' depends on component 'BrowsedPlacer', add that one first!");
    EXPECT_EQ(notes[0].node, node->handle());

    // With the required type there, the component is added and shown; a
    // second press adds a second one.
    pressType("BrowsedPlacer");
    pressType("BrowsedNeedsPlacer");
    pressType("BrowsedNeedsPlacer");
    // Nothing keeps a type to one per node: each press adds a component with its own row. The
    // notification count stays at 1, the one from the refused press, so the three later adds
    // raised none.
    EXPECT_EQ(countComponents<BrowsedNeedsPlacer>(node), 2u);
    EXPECT_EQ(countOf(rowLabels(), "BrowsedNeedsPlacer"), 2);
    EXPECT_EQ(countOf(rowLabels(), "BrowsedPlacer"), 1);
    EXPECT_EQ(TUL::GwenManager::instance().notifications.size(), 1u);
}

// The node comes from makeBody() and already carries a body, so adding the joint raises no
// dependency error.
TEST_F(TulvedNodeBrowserController, AJointAddedToANodeWithABodyIsListed) {
    TUL::Box2dBody* body = makeBody("swing", TUL::V2f(0.0f, 0.0f));
    selection().selectOnly(body->getNode()->handle());
    browser->setNode(body->getNode());
    pressType("Box2dRevoluteJoint");
    EXPECT_NE(body->getNode()->getComponent<TUL::Box2dRevoluteJoint>(), nullptr);
    EXPECT_EQ(countOf(rowLabels(), "Box2dRevoluteJoint"), 1);
    EXPECT_TRUE(TUL::GwenManager::instance().notifications.empty());
}

TEST_F(TulvedNodeBrowserController, RowsAreSortedIgnoringCaseAndNameTheirComponents) {
    TUL::Node* node = sizedNode("sorted", TUL::V2f(0.0f, 0.0f), TUL::V2f(1.0f, 1.0f), TUL::Layer::main);
    // Added in the reverse of the expected order and before the browser sees the node, so the
    // result shows sorting and not the order of adding. The "Sizer" row comes from sizedNode().
    TUL::NodeUtils::addComponent(node, BBrowsedRow::s_componentType.id);
    TUL::Component* named = TUL::NodeUtils::addComponent(node, aBrowsedRow::s_componentType.id);
    named->setName(TUL::Symbol("first"));
    browser->setNode(node);
    // Without case, a comes before B and S; byte order would put BBrowsedRow first. A component
    // with a name shows it in quotes after its type, one without shows the type alone.
    EXPECT_EQ(rowLabels(), (std::vector<std::string>{"aBrowsedRow \"first\"", "BBrowsedRow", "Sizer"}));

    // A null node empties the rows. The press further down then adds nothing although the node is
    // selected, because the browser adds to its own node and not to the selection.
    browser->setNode(nullptr);
    kit->frame();
    EXPECT_TRUE(rowLabels().empty());
    const std::size_t before = node->components().size();
    selection().selectOnly(node->handle());
    pressType("BBrowsedRow");
    EXPECT_EQ(node->components().size(), before);
}

TEST_F(TulvedNodeBrowserController, TheRemoveButtonRemovesItsComponent) {
    TUL::Node* node = shownNode("holder");
    pressType("aBrowsedRow");
    kit->frame();
    ASSERT_EQ(countOf(rowLabels(), "aBrowsedRow"), 1);
    // Taken after the add, which has recorded its own step. The removal is expected to leave the
    // number as it is.
    const TUL::u32 recorded = TUL::UndoManager::instance().size();
    auto* row = static_cast<StackableView*>(rowNamed(browser->GetComponentStack(), "aBrowsedRow"));
    // Asks for the removal as the row's button would; the frame after it runs before components
    // and rows are counted.
    row->RequestRemove();
    kit->frame();
    EXPECT_EQ(countComponents<aBrowsedRow>(node), 0u);
    EXPECT_EQ(countOf(rowLabels(), "aBrowsedRow"), 0);
    EXPECT_EQ(TUL::UndoManager::instance().size(), recorded);
}

// The row's component went behind the browser's back and its slot went to
// a new component of the same type: the old row must not remove that one.
TEST_F(TulvedNodeBrowserController, ARowWhoseComponentHasGoneRemovesNothing) {
    TUL::Node* node = shownNode("holder");
    TUL::Component* first = TUL::NodeUtils::addComponent(node, aBrowsedRow::s_componentType.id);
    browser->setNode(node);
    kit->frame();
    // The row is fetched while its component still exists, and no frame runs between here and the
    // removal request, so the row on screen is older than the components it is checked against.
    auto* stale = static_cast<StackableView*>(rowNamed(browser->GetComponentStack(), "aBrowsedRow"));
    ASSERT_NE(stale, nullptr);
    TUL::NodeUtils::removeComponent(node, first);
    TUL::Component* second = TUL::NodeUtils::addComponent(node, aBrowsedRow::s_componentType.id);
    // Same slot and same type: a row that went by either of them would take the new component for
    // its own. If the slot were not reused, the rest would prove nothing, so this is asserted.
    ASSERT_EQ(second->handle().index(), first->handle().index()) << "the slot is handed out again";

    stale->RequestRemove();
    kit->frame();
    EXPECT_EQ(countComponents<aBrowsedRow>(node), 1u);
}

TEST_F(TulvedNodeBrowserController, AGoneNodeTakesNoComponent) {
    TUL::Node* node = shownNode("doomed");
    TUL::Node::destroy(node, false);
    // The node is fully gone before the successor is made, so the successor may be given its slot.
    // The press must not land there, and the browser must report no node instead of the new one.
    TUL::Node::processPendingChanges();
    TUL::Node* successor = sizedNode("successor", TUL::V2f(0.0f, 0.0f), TUL::V2f(1.0f, 1.0f), TUL::Layer::main);
    const std::size_t before = successor->components().size();
    pressType("aBrowsedRow");
    EXPECT_EQ(successor->components().size(), before);
    EXPECT_EQ(browser->node(), nullptr);
}

TEST_F(TulvedNodeBrowserController, AddNodeMakesARootOnMainOrAChildFollowingTheCurrentParent) {
    const std::size_t roots = TUL::Node::rootNodes().size();
    // The handler is called without a sender, so it must not rely on one. The node it makes
    // becomes the selection, which is where the test picks it up.
    browser->onAddNodePressed(nullptr);
    TUL::Node* made = selection().firstNode();
    ASSERT_NE(made, nullptr);
    EXPECT_STREQ(made->name().c_str(), "NewNode");
    EXPECT_EQ(made->parent(), nullptr);
    EXPECT_EQ(TUL::Node::rootNodes().size(), roots + 1);
    // A root carries the main layer both in its state and in its definition.
    EXPECT_EQ(made->layer(), TUL::Layer::main);
    EXPECT_EQ(made->def()->layer, TUL::Layer::main);

    TUL::Node* parent = sizedNode("group", TUL::V2f(0.0f, 0.0f), TUL::V2f(1.0f, 1.0f), 30);
    // The flag and the handle go together: hasParent tells whether currentParent is to be used.
    selection().hasParent = true;
    selection().currentParent = parent->handle();
    browser->onAddNodePressed(nullptr);
    TUL::Node* child = selection().firstNode();
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->parent(), parent);
    EXPECT_EQ(child->layer(), 30);
    // The child's definition names no layer of its own, and the 30 it reports comes from the
    // parent. A layer written here would keep it from following the parent.
    EXPECT_EQ(child->def()->layer, TUL::Layer::none);
    // The new node replaces the selection; the root made earlier is no longer in it.
    EXPECT_EQ(selection().nodes.size(), 1u);
}

// A fixture names its shape's node by the child's short name. The designer
// deleted that child; a node added later, at the root or under the holder,
// is named past every name a fixture still holds, the whole name or the
// last part of the new path, so no fixture takes it for its shape.
class TulvedNodeBrowserNames : public TulvedNodeBrowserController {
protected:
    void SetUp() override {
        TulvedNodeBrowserController::SetUp();
        // Set after the base SetUp() and undone before the base TearDown(), because the load state
        // is shared by the whole process.
        editor().editorEnabled = true;
        TUL::SceneState::setLoadState(TUL::SceneState::Running);
    }
    void TearDown() override {
        TUL::SceneState::setLoadState(TUL::SceneState::Loading);
        editor().editorEnabled = false;
        TulvedNodeBrowserController::TearDown();
    }
    // A holder whose fixture's shape is the child of that name, now gone.
    TUL::Node* holderNaming(const char* holderName, const char* shape) {
        TUL::Node* holder = sizedNode(holderName, TUL::V2f(0.0f, 0.0f), TUL::V2f(1.0f, 1.0f), TUL::Layer::main);
        TUL::Component* fixture = holder->addComponent(static_cast<TUL::u16>(TUL::Box2dFixture::s_componentType.id), nullptr);
        auto* def = new TUL::Box2dFixture::Def();
        // Only the name is stored and no such child is ever made, which leaves the fixture in the
        // same state as one whose child was deleted.
        def->pathNode = TUL::Symbol(shape);
        fixture->setOwnDef(def);
        return holder;
    }
    TUL::Node* addNodeUnder(TUL::Node* parent) {
        // The selection is emptied first, so that firstNode() at the end gives the node just added
        // and not one selected earlier.
        selection().clear();
        selection().hasParent = parent != nullptr;
        // With no parent the handle is an empty one and hasParent is false, so the node is made at
        // the root.
        selection().currentParent = parent ? parent->handle() : TUL::PoolHandle();
        browser->onAddNodePressed(nullptr);
        return selection().firstNode();
    }
};

TEST_F(TulvedNodeBrowserNames, AddNodeTakesNoNameAFixtureStillHolds) {
    // No node is called "NewNode" here, yet the name counts as taken because the cart's fixture
    // holds it. The first free one is "NewNode_001".
    holderNaming("cart", "NewNode");
    TUL::Node* made = addNodeUnder(nullptr);
    ASSERT_NE(made, nullptr);
    EXPECT_STREQ(made->fullName().c_str(), "NewNode_001");
}

// The holder's fixture names its child "NewNode", which is gone: a node
// added under the holder was named as a root first and takes the next name
// there, so the fixture does not take it for its shape.
TEST_F(TulvedNodeBrowserNames, AddNodeUnderTheHolderTakesNoChildNameItsFixtureHolds) {
    TUL::Node* cart = holderNaming("cart", "NewNode");
    TUL::Node* made = addNodeUnder(cart);
    ASSERT_NE(made, nullptr);
    // fullName() gives the path with the parent in front, while the definition holds the last part
    // alone, the part a fixture's short name is compared with.
    EXPECT_STREQ(made->fullName().c_str(), "cart.NewNode_001");
    EXPECT_STREQ(made->def()->name.c_str(), "NewNode_001");
}

// The Find box's index lists a node once, however it comes back: an undo
// of its deletion, a redo of its adding.
TEST_F(TulvedNodeBrowserNames, TheFindBoxListsANodeOnceAfterAnUndoOrARedo) {
    // Counts node hits whose path is exactly the given one and passes over other kinds and longer
    // paths. A node put into the index twice would make this 2.
    auto hitsOf = [](const char* path) {
        std::vector<TUL::Finder::Result> found;
        TUL::Finder::search("NewNode", ":/", found, 50);
        int n = 0;
        for (const TUL::Finder::Result& hit : found)
            if (hit.kind == TUL::Finder::Kind::Node && hit.text == path) ++n;
        return n;
    };
    TUL::Finder::clear();
    EXPECT_EQ(hitsOf("NewNode"), 0);  // the index is built whole here
    TUL::UndoManager& undo = TUL::UndoManager::instance();
    // The index exists by now, so from here on adding, undoing and redoing must each keep it up to
    // date themselves.
    TUL::Node* made = addNodeUnder(nullptr);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(hitsOf("NewNode"), 1);
    // An undo takes the node away and a redo brings it back, so the pointer from before is not
    // used again; the node is looked up by name after the redo.
    undo.undo();
    EXPECT_EQ(hitsOf("NewNode"), 0);
    undo.redo();
    EXPECT_EQ(hitsOf("NewNode"), 1);

    // Deleted as one step and brought back by an undo.
    made = TUL::Node::findNode(TUL::Symbol("NewNode"));
    ASSERT_NE(made, nullptr);
    // The deletion runs inside the recorded step so that one undo brings the node back. It leaves
    // the index before it is destroyed, while the pointer is still valid, and the null result says
    // that no node remains.
    TUL::NodeUtils::recordAsOneStep({made}, [made]() -> TUL::Node* {
        TUL::Finder::removeNode(made);
        TUL::Node::destroy(made, false);
        return nullptr;
    });
    EXPECT_EQ(hitsOf("NewNode"), 0);
    undo.undo();
    EXPECT_EQ(hitsOf("NewNode"), 1);
    // The undo steps and the index are shared by all tests, so both are emptied at the end.
    undo.clear();
    TUL::Finder::clear();
}

TEST_F(TulvedNodeBrowserNames, ANameCountedOnUnderAParentPassesOverAFixturesShortName) {
    // The fixture holds the second name and not the first. The first child may therefore be
    // "NewNode"; for the second child that is taken by its sibling and "_001" by the fixture,
    // which leaves "_002".
    TUL::Node* wagon = holderNaming("wagon", "NewNode_001");
    TUL::Node* kept = addNodeUnder(wagon);
    ASSERT_NE(kept, nullptr);
    ASSERT_STREQ(kept->fullName().c_str(), "wagon.NewNode");
    TUL::Node* made = addNodeUnder(wagon);
    ASSERT_NE(made, nullptr);
    EXPECT_STREQ(made->fullName().c_str(), "wagon.NewNode_002");
}

// Add Node and Add Component are undo steps of their own, as a delete is:
// one undo takes the new node out, or the node back to its components
// before; a redo brings the edit back.
TEST_F(TulvedNodeBrowserController, AddNodeAndAddComponentAreOneUndoStepEach) {
    TUL::UndoManager& undo = TUL::UndoManager::instance();
    const std::size_t roots = TUL::Node::rootNodes().size();
    browser->onAddNodePressed(nullptr);
    ASSERT_EQ(TUL::Node::rootNodes().size(), roots + 1);
    // One undo must take the node out of the root list and out of the search by name, and one redo
    // must bring it back.
    undo.undo();
    EXPECT_EQ(TUL::Node::rootNodes().size(), roots);
    EXPECT_EQ(TUL::Node::findNode(TUL::Symbol("NewNode")), nullptr);
    undo.redo();
    EXPECT_NE(TUL::Node::findNode(TUL::Symbol("NewNode")), nullptr);

    TUL::Node* node = shownNode("holder");
    pressType("aBrowsedRow");
    ASSERT_EQ(countComponents<aBrowsedRow>(node), 1u);
    // The node is looked up by name after each undo and redo, because the pointer from before may
    // no longer be the live node.
    undo.undo();
    TUL::Node* back = TUL::Node::findNode(TUL::Symbol("holder"));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(countComponents<aBrowsedRow>(back), 0u);
    undo.redo();
    back = TUL::Node::findNode(TUL::Symbol("holder"));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(countComponents<aBrowsedRow>(back), 1u);
}

// The window's layout listing names only named controls: the node pop-up's
// two buttons carry their texts as names, so a designer's script finds and
// presses them.
TEST_F(TulvedNodeBrowserController, TheNodePopUpsButtonsAreNamedAfterTheirTexts) {
    // The search goes down through nested controls. The cast gives null for a missing control and
    // for one that is no button, so one assertion covers both.
    auto* addNode = dynamic_cast<Gwen::Controls::Button*>(browser->GetNodePopUp()->FindChildByName("Add Node", true));
    auto* addComponent =
        dynamic_cast<Gwen::Controls::Button*>(browser->GetNodePopUp()->FindChildByName("Add Component", true));
    ASSERT_NE(addNode, nullptr);
    ASSERT_NE(addComponent, nullptr);
    EXPECT_EQ(addNode->GetText(), "Add Node");
    EXPECT_EQ(addComponent->GetText(), "Add Component");

    // Raises the button's own event, so the connection from button to handler is tested as well.
    // Adding a node leaves the component pop-up closed; the second button opens it.
    addNode->onPress.Call(addNode);
    TUL::Node* made = selection().firstNode();
    ASSERT_NE(made, nullptr);
    EXPECT_STREQ(made->name().c_str(), "NewNode");
    EXPECT_TRUE(browser->GetComponentsPopUp()->Hidden());
    addComponent->onPress.Call(addComponent);
    EXPECT_FALSE(browser->GetComponentsPopUp()->Hidden());
}

TEST_F(TulvedNodeBrowserController, TheAllFilterShowsMatchingRowsAndEveryRowForItsOwnText) {
    ListBox* all = browser->categoryList("All");
    auto shown = [&] {
        int n = 0;
        Gwen::Controls::Layout::Table* table = all->GetTable();
        for (int i = 0; i < table->RowCount(); ++i)
            if (!table->GetRow(i)->Hidden()) ++n;
        return n;
    };
    // The number of rows in the table, taken before any filter; hidden rows stay in the table, so
    // it can be compared with the shown ones later.
    const int everything = all->GetTable()->RowCount();
    Gwen::Controls::TextBox* filter = nullptr;
    // The text box may be a direct child of the pop-up or sit one level deeper in an inner panel.
    // The direct children are tried first, and the first text box found is kept.
    for (Gwen::Controls::Base* child : browser->categoryPopUp("All")->GetChildren())
        if (!filter) filter = dynamic_cast<Gwen::Controls::TextBox*>(child);
    if (!filter)
        for (Gwen::Controls::Base* inner : browser->categoryPopUp("All")->GetChildren())
            for (Gwen::Controls::Base* child : inner->GetChildren())
                if (!filter) filter = dynamic_cast<Gwen::Controls::TextBox*>(child);
    ASSERT_NE(filter, nullptr);
    EXPECT_EQ(filter->GetText(), "filter");
    // Setting the text is enough to run the filter. "browsedrow" is matched letter by letter in
    // order: BrowsedTriggerZone has an r and an o after "browsed" but no w, so just aBrowsedRow
    // and BBrowsedRow remain.
    filter->SetText("BrowsedRow");
    EXPECT_EQ(shown(), 2);
    filter->SetText("");
    EXPECT_EQ(shown(), everything);
    // "filter" is the text the box starts with, so it is treated as no filter and not as a search
    // for these letters.
    filter->SetText("filter");
    EXPECT_EQ(shown(), everything);
}

} // namespace TulvedNodeBrowserTests
