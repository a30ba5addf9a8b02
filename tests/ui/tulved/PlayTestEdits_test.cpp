// Edits after a play-test: the editor switched off, crates falling, the
// editor on again. The level's definitions keep what the level holds; an
// edit (and an undo) writes only the property the designer changed, never
// where the simulation left the crates.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include "EditorCoreFixture.h"
#include "componentsystem/ComponentManager.h"
#include "componentsystem/UpdatePhase.h"
#include "core/properties/PropertyManager.h"
#include "ui/tulved/KitCanvasFixture.h"
#include "ui/tulved/KitInput.h"
#include "ui/tulved/examiner/PropertyNodeDefController.h"
#include "ui/tulved/gwen/Controls/Property.h"
#include "ui/tulved/gwen/Controls/TextBox.h"
#include "ui/tulved/values/PropertyBool.h"
#include "ui/tulved/tools/GraphicalEditor.h"

namespace KestraneTest {
namespace {

using Gwen::Controllers::PropertyNodeDefController;
using Gwen::Controllers::PropertyRowObject;
using TUL::Node;
using TUL::V2f;

class PlayTestEditsTest : public EditorCoreFixture {
protected:
    void SetUp() override {
        EditorCoreFixture::SetUp();
        TUL::Box2dManager::setGravity(V2f(0.0f, -9.81f));
        kit = std::make_unique<TulvedKitTest::KitCanvasFixture>();
        editor().pauseWhileEditing = true;
        editor().setEditorEnabled(true);
    }
    void TearDown() override {
        rows.clear();
        kit.reset();
        EditorCoreFixture::TearDown();
    }

    // A level crate with a definition and a dynamic body of one box.
    static Node* crate(const char* name, V2f at) {
        Node* node = TUL::NodeUtils::createNode(name, TUL::Symbol("level"));
        node->setPosition(at);
        node->def()->position = at;
        TUL::NodeUtils::addComponent(node, TUL::Box2dBody::s_componentType.id);
        addBox(node, V2f(0.5f, 0.5f), 1.0f);
        Node::rootNodes().push_back(node);
        return node;
    }
    // Off, two seconds of the game as its frames run them, on again.
    void playTest() {
        editor().setEditorEnabled(false);
        ASSERT_FALSE(TUL::Tulvar::instance().isPaused());
        for (int frame = 0; frame < 120; ++frame) {
            TUL::Box2dManager::step(1.0f / 60.0f);
            TUL::ComponentManager::update(static_cast<TUL::i32>(TUL::UpdatePhase::FixedPostPhysics));
        }
        editor().setEditorEnabled(true);
        ASSERT_TRUE(editor().isPausedForEditing());
    }
    PropertyNodeDefController* nodeRow(Node* node, const char* name) {
        TUL::PropertyBase* live = TUL::PropertyManager::instance().findProperty("Node", name);
        EXPECT_NE(live, nullptr) << name;
        rows.push_back(std::make_unique<PropertyNodeDefController>(kit->canvas.get(), live, PropertyRowObject(node),
                                                                   node->def(), nullptr));
        rows.back()->getEditor()->SetBounds(10, 10 + 20 * static_cast<int>(rows.size()), 200, 17);
        kit->canvas->LayoutNow();
        return rows.back().get();
    }
    // Typed over the row's text key by key, then Return.
    void typeInto(PropertyNodeDefController* row, const char* text) {
        auto* editor = dynamic_cast<Gwen::Controls::Property::Text*>(row->getEditor());
        ASSERT_NE(editor, nullptr);
        editor->Focus();
        static_cast<Gwen::Controls::TextBox*>(editor->GetTextBox())->SelectAll();
        TulvedKitTest::kitType(*kit, text);
        TulvedKitTest::kitTap(*kit, Gwen::Key::Return);
    }

    std::unique_ptr<TulvedKitTest::KitCanvasFixture> kit;
    std::vector<std::unique_ptr<PropertyNodeDefController>> rows;
};

TEST_F(PlayTestEditsTest, ARotationTypedOnAFallenCrateWritesOnlyTheRotation) {
    Node* fallen = crate("crate", V2f(-300.0f, 0.0f));
    playTest();
    ASSERT_LT(fallen->position().y, -1.0f) << "the crate did not fall";
    const V2f place = fallen->position();
    typeInto(nodeRow(fallen, "rotation"), "45");
    EXPECT_NEAR(fallen->def()->rotation, 0.7853982f, 1e-6f);
    EXPECT_EQ(fallen->def()->position, V2f(-300.0f, 0.0f)) << "the fallen place was written";
    EXPECT_EQ(fallen->position(), place) << "the crate stays where it fell until the level is loaded anew";
    EXPECT_NEAR(fallen->rotation(), 0.7853982f, 1e-6f);
}

// An edit and its undo on one crate leave the other's definition alone,
// and the undo gives the edited crate back the definition the level held,
// not the fallen place it was moved from.
TEST_F(PlayTestEditsTest, AnUndoGivesTheDefinitionBackItsOwnValue) {
    Node* a = crate("crateA", V2f(-300.0f, 0.0f));
    Node* b = crate("crateB", V2f(300.0f, 0.0f));
    playTest();
    ASSERT_LT(b->position().y, -1.0f);
    const V2f fallenB = b->position();
    const TUL::f32 fallenRotationB = b->rotation();
    typeInto(nodeRow(b, "position"), "310 20");
    EXPECT_EQ(b->def()->position, V2f(310.0f, 20.0f));
    typeInto(nodeRow(a, "scale"), "2 2");
    ASSERT_EQ(a->def()->scale, V2f(2.0f, 2.0f));
    TUL::UndoManager& undo = TUL::UndoManager::instance();
    undo.undo();
    EXPECT_EQ(a->def()->scale, V2f(1.0f, 1.0f));
    EXPECT_EQ(a->def()->position, V2f(-300.0f, 0.0f));
    EXPECT_EQ(a->def()->rotation, 0.0f);
    undo.undo();
    EXPECT_EQ(b->position(), fallenB) << "the live crate goes back where it was";
    EXPECT_EQ(b->rotation(), fallenRotationB);
    EXPECT_EQ(b->def()->position, V2f(300.0f, 0.0f)) << "the definition got the fallen place";
    EXPECT_EQ(b->def()->rotation, 0.0f);
    // The redo writes the edit again.
    undo.redo();
    EXPECT_EQ(b->def()->position, V2f(310.0f, 20.0f));
    EXPECT_EQ(b->position(), V2f(310.0f, 20.0f));
}

// A crate dragged with the select tool after the play-test: only its
// position is written, and the undo gives the definition its own back.
TEST_F(PlayTestEditsTest, ADragAfterThePlayTestWritesOnlyThePosition) {
    Node* fallen = crate("crate", V2f(0.0f, 0.0f));
    playTest();
    const V2f place = fallen->position();
    ASSERT_LT(place.y, -1.0f);
    selection().selectOnly(fallen->handle());
    static_cast<TUL::GraphicalEditor&>(tool()).moveSelectionBy(V2f(2.0f, 1.0f));
    TUL::UndoManager::instance().snap();
    EXPECT_EQ(fallen->def()->rotation, 0.0f);
    TUL::UndoManager::instance().undo();
    EXPECT_EQ(fallen->def()->position, V2f(0.0f, 0.0f));
    EXPECT_EQ(fallen->def()->rotation, 0.0f);
}

// A property the game changed in the play-test (a coin taken: its node
// switched off), set by the designer and undone: the node is as the game
// left it again, and its definition as the level holds it, not the live
// value the undo started from.
TEST_F(PlayTestEditsTest, AnUndoOfAPropertyTheGameChangedGivesTheDefinitionItsOwnValue) {
    Node* coin = TUL::NodeUtils::createNode("coin", TUL::Symbol("level"));
    Node::rootNodes().push_back(coin);
    ASSERT_TRUE(coin->def()->active);
    editor().setEditorEnabled(false);
    coin->setActive(false);
    Node::processPendingChanges();
    editor().setEditorEnabled(true);
    PropertyNodeDefController* row = nodeRow(coin, "active");
    auto* box = dynamic_cast<Gwen::Controls::Property::Bool*>(row->getEditor());
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->GetPropertyValue(), "false");
    // The box ticked and committed, as its click does.
    box->SetPropertyValue("true", false);
    box->DoCommit(box);
    Node::processPendingChanges();
    ASSERT_TRUE(coin->active());
    EXPECT_TRUE(coin->def()->active);
    TUL::UndoManager::instance().undo();
    Node::processPendingChanges();
    EXPECT_FALSE(coin->active());
    EXPECT_TRUE(coin->def()->active) << "the undo wrote the live value into the definition";
}

} // namespace
} // namespace KestraneTest
