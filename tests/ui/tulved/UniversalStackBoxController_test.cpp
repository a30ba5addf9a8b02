/*
 * Checks the inspector's stack of opened objects: how entries are added, tinted, written to a list
 * of marked texts, restored from it and removed. Entries go in through addObject or restore, and
 * the tests read them back twice, as row labels from the table and as stored texts from the
 * controller. The stored text carries the object's kind as a marker in front of its name, while
 * the label shows the name alone. Row checks come after a frame, which lets the controls settle.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>
#include "core/NodeTestSupport.h"
#include "ui/tulved/window/GwenManager.h"
#include "ui/tulved/widgets/ImageButton.h"
#include "ui/tulved/KitCanvasFixture.h"
#include "ui/tulved/widgets/StackBox.h"
#include "ui/tulved/widgets/StackableView.h"
#include "ui/tulved/examiner/UniversalStackBoxController.h"
#include "ui/tulved/gwen/Controls/Table.h"

namespace TulvedStackBoxTests {

using Gwen::Controllers::UniversalStackBoxController;

class StackBoxControllerTest : public KestraneTest::NodeFixture {
protected:
    void SetUp() override {
        NodeFixture::SetUp();
        TUL::GwenManager::instance().init();
        kit = std::make_unique<TulvedKitTest::KitCanvasFixture>();
        window = new Gwen::Controls::Base(kit->canvas.get(), "inspectorWindow");
        window->SetBounds(0, 0, 250, 290);
        stack = std::make_unique<UniversalStackBoxController>();
        stack->createStack(window);
    }
    // Undoes SetUp backwards. The controller built its stack inside a window on the kit's canvas,
    // so it goes while that canvas still exists, and the canvas goes before the manager is shut
    // down.
    void TearDown() override {
        stack.reset();
        kit.reset();
        TUL::GwenManager::instance().shutdown();
        NodeFixture::TearDown();
    }
    Gwen::Controls::Layout::Table* table() const { return stack->GetStackBox()->GetTable(); }
    // Each shown row's label.
    std::vector<std::string> labels() const {
        std::vector<std::string> out;
        for (int i = 0; i < table()->RowCount(); ++i) out.push_back(table()->GetRow(i)->GetText(0));
        return out;
    }
    std::vector<std::string> stored() const {
        std::vector<std::string> out;
        for (const TUL::Symbol& s : stack->storedList()) out.push_back(s.c_str());
        return out;
    }

    std::unique_ptr<TulvedKitTest::KitCanvasFixture> kit;
    Gwen::Controls::Base* window = nullptr;
    std::unique_ptr<UniversalStackBoxController> stack;
};

TEST_F(StackBoxControllerTest, EntriesAreTintedByKindAndStoredWithTheirMarkers) {
    EXPECT_EQ(stack->GetStackBox()->Height(), 0);
    stack->addObject(3, TUL::Symbol("level.cave:Sprite"));
    stack->addObject(0, TUL::Symbol("rock"));
    // 7 stands for a kind without a marker: the entry is still shown, but its name is stored bare.
    stack->addObject(7, TUL::Symbol("plain"));
    kit->frame();
    EXPECT_EQ(table()->GetRow(0)->GetCellContents(0)->GetBackgroundColor(), Gwen::Color(44, 32, 178, 255));
    EXPECT_EQ(table()->GetRow(1)->GetCellContents(0)->GetBackgroundColor(), Gwen::Color(178, 32, 38, 255));
    EXPECT_EQ(labels(), (std::vector<std::string>{"level.cave:Sprite", "rock", "plain"}));
    EXPECT_EQ(stored(), (std::vector<std::string>{"#COMPONENT#level.cave:Sprite", "#MATERIAL#rock", "plain"}));
    EXPECT_GT(stack->GetStackBox()->Height(), 0);
}

TEST_F(StackBoxControllerTest, RestoreDecidesTheKindByTheMarkersInTheirOrder) {
    struct Case {
        const char* text;
        std::string stored;  // empty: dropped
    };
    // The node marker is looked for first and anywhere in the text: the second case begins as a
    // property but becomes a node, and what stood before the marker is lost. Only markers are cut
    // away, so the #2 in the first name stays. A text with no marker is dropped, which leaves six
    // of the eight.
    const Case cases[] = {
        {"#NODE#level.cave#2", "#NODE#level.cave#2"},
        {"#PROPERTY#level.a:x#NODE#level.b", "#NODE#level.b"},
        {"#COMPONENT#level.a:Body", "#COMPONENT#level.a:Body"},
        {"#PROPERTY#level.a:color", "#PROPERTY#level.a:color"},
        {"#MATERIAL#rock", "#MATERIAL#rock"},
        {"#TEMPLATE#Bush", "#TEMPLATE#Bush"},
        {"level.nomarker", ""},
        {"", ""},
    };
    std::vector<TUL::Symbol> list;
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        list.emplace_back(c.text);
        if (!c.stored.empty()) expected.push_back(c.stored);
    }
    // This entry must be gone afterwards, because a restore replaces the stack instead of adding
    // to it.
    stack->addObject(1, TUL::Symbol("level.replaced"));
    stack->restore(list);
    kit->frame();
    EXPECT_EQ(stored(), expected);
    EXPECT_EQ(labels()[0], "level.cave#2");
    EXPECT_EQ(labels()[1], "level.b");
}

TEST_F(StackBoxControllerTest, TheSameObjectTwiceGivesTwoRowsStoredAndRestored) {
    stack->addObject(1, TUL::Symbol("level.cave"));
    stack->addObject(1, TUL::Symbol("level.cave"));
    // Taken as a copy before the restore, which empties the stack that the list came from.
    const std::vector<TUL::Symbol> list = stack->storedList();
    stack->restore(list);
    kit->frame();
    EXPECT_EQ(stored(), (std::vector<std::string>{"#NODE#level.cave", "#NODE#level.cave"}));
    EXPECT_EQ(table()->RowCount(), 2);
}

TEST_F(StackBoxControllerTest, AClickOpensAnEntryAndRemovingTheLastLeavesHeightZero) {
    stack->addObject(2, TUL::Symbol("Bush"));
    kit->frame();
    auto* row = dynamic_cast<Gwen::Controls::StackableView*>(table()->GetRow(0));
    ASSERT_NE(row, nullptr);
    // Calls the row's own event as a click would. The row is used again below, so opening an entry
    // must leave it in the stack.
    row->onRowSelected.Call(row);
    ASSERT_NE(row->GetRemoveButton(), nullptr);
    row->GetRemoveButton()->onPress.Call(row->GetRemoveButton());
    kit->frame();
    EXPECT_EQ(table()->RowCount(), 0);
    EXPECT_EQ(stack->GetStackBox()->Height(), 0);
    EXPECT_TRUE(stack->storedList().empty());
}

} // namespace TulvedStackBoxTests
