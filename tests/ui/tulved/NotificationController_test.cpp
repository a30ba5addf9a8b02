// The notification window: shortened rows with their colours, the title of
// the latest kind, showing and hiding, clearing, and the double click that
// selects a row's node and centres the camera on its root.
#include <gtest/gtest.h>

#include <string>
#include <vector>
#include "ui/tulved/EditorPanelsFixture.h"
#include "ui/tulved/window/NotificationController.h"
#include "ui/tulved/gwen/Controls/ListBox.h"
#include "ui/tulved/gwen/Controls/WindowControl.h"

namespace TulvedNotificationTests {

using Gwen::Controllers::NotificationController;
using Gwen::Controls::ListBoxRow;

class TulvedNotificationController : public TulvedPanelsTest::EditorPanelsFixture {
protected:
    void SetUp() override {
        EditorPanelsFixture::SetUp();
        notes = std::make_unique<NotificationController>(canvas());
    }
    void TearDown() override {
        notes.reset();
        EditorPanelsFixture::TearDown();
    }
    ListBoxRow* row(int index) const {
        return static_cast<ListBoxRow*>(shown()->GetList()->GetTable()->GetRow(index));
    }
    int rows() const { return shown()->GetList()->GetTable()->RowCount(); }
    // The list the rows are read from: the test's own, or the editor
    // window's once a test reads that one.
    NotificationController* shown() const { return windowList ? windowList : notes.get(); }
    NotificationController* windowList = nullptr;
    static Gwen::Color background(const ListBoxRow* row) { return row->GetCellContents(0)->GetBackgroundColor(); }
    static Gwen::Color text(const ListBoxRow* row) { return row->GetCellContents(0)->GetTextColor(); }

    std::unique_ptr<NotificationController> notes;
};

TEST_F(TulvedNotificationController, TheWindowIsDebugAtTheRightTopAndHiddenUntilTheFirstRow) {
    Gwen::Controls::WindowControl* window = notes->GetWindow();
    EXPECT_EQ(window->GetTitle(), "Debug");
    EXPECT_EQ(window->Width(), 280);
    EXPECT_EQ(window->Height(), 400);
    EXPECT_EQ(window->X(), 1280 - 350);
    EXPECT_EQ(window->Y(), 50);
    EXPECT_TRUE(window->Hidden());
    notes->addNotification(0, "", nullptr);
    EXPECT_FALSE(window->Hidden());
    EXPECT_EQ(row(0)->GetText(0), "");
}

TEST_F(TulvedNotificationController, TextsBeyondSixtyBytesKeepTheirFirstAndLastThirty) {
    const std::string first(30, 'a'), middle(1, 'm'), last(30, 'z');
    const struct {
        std::string text;
        std::string shown;
    } cases[] = {
        {first + middle + last, first + " ... " + last},
        {first + last, first + last},
        {"short", "short"},
    };
    for (int i = 0; i < 3; ++i) {
        notes->addNotification(0, cases[i].text.c_str(), nullptr);
        EXPECT_EQ(row(i)->GetText(0), cases[i].shown) << i;
        EXPECT_EQ(row(i)->GetToolTip(), cases[i].text) << i;
    }
    EXPECT_EQ(row(0)->GetText(0).size(), 65u);
}

TEST_F(TulvedNotificationController, EachKindHasItsColourAndTheNewestRowIsSelected) {
    notes->addNotification(2, "broken", nullptr);
    EXPECT_EQ(notes->GetWindow()->GetTitle(), "Error");
    notes->addNotification(1, "odd", nullptr);
    EXPECT_EQ(notes->GetWindow()->GetTitle(), "Warning");
    notes->addNotification(0, "fine", nullptr);
    EXPECT_EQ(notes->GetWindow()->GetTitle(), "Note");
    notes->addNotification(7, "unknown kind", nullptr);
    EXPECT_EQ(notes->GetWindow()->GetTitle(), "Note");

    const Gwen::Color expected[] = {{128, 16, 16, 200}, {32, 16, 16, 200}, {0, 0, 0, 200}, {0, 0, 0, 200}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(background(row(i)), expected[i]) << i;
        EXPECT_EQ(row(i)->IsSelected(), i == 3) << i;
        EXPECT_EQ(text(row(i)), i == 3 ? Gwen::Color(255, 255, 255, 255) : Gwen::Color(0, 0, 0, 255)) << i;
    }
}

TEST_F(TulvedNotificationController, DebugTogglesTheWindowAndANewRowShowsItAgain) {
    notes->addNotification(0, "one", nullptr);
    notes->toggleVisible();
    EXPECT_TRUE(notes->GetWindow()->Hidden());
    notes->toggleVisible();
    EXPECT_FALSE(notes->GetWindow()->Hidden());
    notes->toggleVisible();
    notes->addNotification(0, "two", nullptr);
    EXPECT_FALSE(notes->GetWindow()->Hidden());

    notes->clear();
    kit->frame();  // the rows go at the canvas's safe point
    EXPECT_EQ(rows(), 0);
    notes->addNotification(1, "after the unload", nullptr);
    EXPECT_EQ(rows(), 1);
    EXPECT_EQ(row(0)->GetText(0), "after the unload");
    // Clearing leaves the title of the latest kind.
    notes->clear();
    EXPECT_EQ(notes->GetWindow()->GetTitle(), "Warning");
}

TEST_F(TulvedNotificationController, ADoubleClickSelectsTheRowsNodeAloneAndCentresTheCameraOnItsRoot) {
    TUL::Node* root = sizedNode("rock", TUL::V2f(12.0f, -3.0f), TUL::V2f(1.0f, 1.0f), TUL::Layer::main);
    TUL::Node* child = TUL::NodeUtils::createNode("moss", TUL::Symbol("level"));
    root->addChild(child->handle());
    child->setPosition(TUL::V2f(1.0f, 1.0f));
    TUL::Node* other = sizedNode("other", TUL::V2f(0.0f, 0.0f), TUL::V2f(1.0f, 1.0f), TUL::Layer::main);
    selection().selectOnly(other->handle());

    windowList = TUL::GwenManager::instance().notificationList.get();
    ASSERT_NE(windowList, nullptr);
    editor().notifyNode(1, "moss is lost", child);
    editor().notify(0, "no node");
    ASSERT_EQ(rows(), 2);

    row(1)->OnMouseDoubleClickLeft(0, 0);
    EXPECT_EQ(selection().nodes, std::vector<TUL::PoolHandle>{other->handle()});

    row(0)->OnMouseDoubleClickLeft(0, 0);
    EXPECT_EQ(selection().nodes, std::vector<TUL::PoolHandle>{child->handle()});
    EXPECT_EQ(directors->targetPosition, TUL::V2f(12.0f, -3.0f));
}

// The row keeps the node's whole handle: after the node goes, a node that
// takes its slot (a new serial) is not the row's node.
TEST_F(TulvedNotificationController, ARowOfAGoneNodeSelectsNothingNotEvenTheNodeInItsSlot) {
    TUL::Node* gone = sizedNode("gone", TUL::V2f(5.0f, 5.0f), TUL::V2f(1.0f, 1.0f), TUL::Layer::main);
    const TUL::PoolHandle old = gone->handle();
    notes->addNotification(1, "about to go", gone);
    TUL::Node::destroy(gone, false);
    TUL::Node::processPendingChanges();
    TUL::Node* successor = nullptr;
    for (int i = 0; i < 8 && !successor; ++i) {
        TUL::Node* made = sizedNode("successor", TUL::V2f(7.0f, 7.0f), TUL::V2f(1.0f, 1.0f), TUL::Layer::main);
        if (made->handle().index() == old.index()) successor = made;
    }
    ASSERT_NE(successor, nullptr) << "the pool hands the freed slot out again";
    ASSERT_NE(successor->handle(), old);
    selection().clear();
    const TUL::V2f cameraBefore = directors->targetPosition;

    row(0)->OnMouseDoubleClickLeft(0, 0);
    EXPECT_TRUE(selection().nodes.empty());
    EXPECT_EQ(directors->targetPosition, cameraBefore);
}

} // namespace TulvedNotificationTests
