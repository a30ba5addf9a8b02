/*
 * Drives a finder controller attached to a text box on a test canvas and checks the rows it
 * builds, their labels and colours, and what selecting a row or pressing its button does. The
 * fixture rebuilds the finder index and starts the window manager before each test, since both are
 * shared state reached through static calls. Hits enter the list in two ways: search() finds index
 * entries, while addHit() puts a row in directly. Tests that look at drawn output or click must
 * run a frame first.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include "core/NodeTestSupport.h"
#include "ui/tulved/widgets/FinderTextBox.h"
#include "ui/tulved/window/GwenManager.h"
#include "ui/tulved/widgets/ImageButton.h"
#include "ui/tulved/KitCanvasFixture.h"
#include "ui/tulved/widgets/PopUpWindow.h"
#include "ui/tulved/browsers/PropertyFinderListBoxController.h"
#include "ui/tulved/examiner/UniversalStackBoxController.h"
#include "ui/tulved/gwen/Controls/ListBox.h"
#include "utils/Finder.h"

namespace TulvedFinderListTests {

using Gwen::Controllers::PropertyFinderListBoxController;
using KitDrawCallRef = const TulvedKitTest::KitDrawCall*;

// Setup goes from the shared services to the canvas, the box and last the controller; teardown
// runs backwards so that nothing outlives what it refers to.
class FinderListTest : public KestraneTest::NodeFixture {
protected:
    void SetUp() override {
        NodeFixture::SetUp();
        TUL::Finder::rebuild();
        TUL::GwenManager::instance().init();
        kit = std::make_unique<TulvedKitTest::KitCanvasFixture>();
        box = new Gwen::Controls::FinderTextBox(kit->canvas.get(), "find");
        box->SetBounds(10, 10, 200, 20);
        finder = std::make_unique<PropertyFinderListBoxController>();
        finder->attachTo(box);
    }
    void TearDown() override {
        // The controller goes first because it is attached to the box, and the box goes down with
        // the canvas that kit holds.
        finder.reset();
        kit.reset();
        TUL::GwenManager::instance().shutdown();
        TUL::Finder::clear();
        NodeFixture::TearDown();
    }
    int rows() const { return finder->GetList()->GetTable()->RowCount(); }
    Gwen::Controls::Layout::TableRow* row(int i) const { return finder->GetList()->GetTable()->GetRow(i); }

    std::unique_ptr<TulvedKitTest::KitCanvasFixture> kit;
    // Not owned here: the box is a child of the canvas, so the pointer is dead once kit is reset.
    Gwen::Controls::FinderTextBox* box = nullptr;
    std::unique_ptr<PropertyFinderListBoxController> finder;
};

// A query needs four letters before it searches. With 50 matching entries the list stops at 35
// rows, so the limit and not the number of matches decides the count.
TEST_F(FinderListTest, FourLettersFillUpToTheLimitAndThreeEmptyTheList) {
    for (int i = 0; i < 50; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "rockpile%02d", i);
        TUL::Finder::addEntry(name, TUL::Finder::Kind::Node);
    }
    EXPECT_TRUE(finder->GetPopUp()->Hidden());
    finder->search("rock", PropertyFinderListBoxController::maxHits);
    kit->frame();
    EXPECT_EQ(rows(), 35);
    EXPECT_FALSE(finder->GetPopUp()->Hidden());
    EXPECT_EQ(finder->GetPopUp()->Width(), 312);
    EXPECT_EQ(finder->GetPopUp()->Height(), 300);
    // All rows have their full height in the table: 35 * 22 = 770, more than the 300 of the pop-up
    // around it.
    EXPECT_EQ(finder->GetList()->GetTable()->Height(), 35 * 22);
    // Three letters: the list empties, the pop-up stays, the query is kept.
    finder->search("roc", PropertyFinderListBoxController::maxHits);
    kit->frame();
    EXPECT_EQ(rows(), 0);
    EXPECT_FALSE(finder->GetPopUp()->Hidden());
    EXPECT_EQ(finder->lastQuery(), "rock");
    // No text is passed, so the 35 rows can only come from the kept query "rock"; had "roc"
    // replaced it, the list would stay empty.
    finder->repeatSearch();
    EXPECT_EQ(rows(), 35);
    // No hit hides the pop-up.
    finder->search("qqqqzz", PropertyFinderListBoxController::maxHits);
    EXPECT_EQ(rows(), 0);
    EXPECT_TRUE(finder->GetPopUp()->Hidden());
}

TEST_F(FinderListTest, HitRowsArePrefixedShortenedAndColouredByKind) {
    struct Case {
        std::string text;
        TUL::u32 kind;
        std::string label;
        Gwen::Color color;
    };
    // These two lengths lie on either side of the shortening. 41 letters become the first 16, "
    // ... " and the last 20, which with the four-character prefix makes 45, the bound checked
    // below. 36 letters stay whole and give 40.
    const std::string long41(41, 'a');
    const std::string long36 = std::string(35, 'b') + "c";
    // The kind picks both prefix and colour. Kind 7 has neither, so its row falls back to the bare
    // text on white.
    const Case cases[] = {
        {long41, 1, "[N] " + std::string(16, 'a') + " ... " + std::string(20, 'a'), Gwen::Color(188, 55, 177, 255)},
        {long36, 3, "[C] " + long36, Gwen::Color(44, 32, 178, 255)},
        {"level.rock", 0, "[M] level.rock", Gwen::Color(178, 32, 38, 255)},
        {"Bush", 2, "[T] Bush", Gwen::Color(44, 166, 38, 255)},
        {"level.rock:color", 4, "[P] level.rock:color", Gwen::Color(178, 178, 38, 255)},
        {"odd", 7, "odd", Gwen::Color(255, 255, 255, 255)},
    };
    for (const Case& c : cases) finder->addHit(c.text, c.kind);
    ASSERT_EQ(rows(), 6);
    for (int i = 0; i < 6; ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.label);
        EXPECT_EQ(row(i)->GetText(0), c.label);
        EXPECT_LE(row(i)->GetText(0).size(), 45u);
        // The row's name keeps the full text even when the label is shortened, so a hit can still
        // be identified by it.
        EXPECT_EQ(row(i)->GetName(), c.text);
        EXPECT_EQ(row(i)->GetColumnCount(), 2);
        EXPECT_EQ(row(i)->GetCellContents(0)->GetBackgroundColor(), c.color);
    }
}

TEST_F(FinderListTest, AHitOpensItsObjectAndItsButtonStacksIt) {
    finder->addHit("level.cave", 1);
    finder->addHit("level.cave:Sprite", 3);
    Gwen::Controls::Layout::TableRow* node = row(0);
    Gwen::Controls::Layout::TableRow* component = row(1);
    // Calls the selection event directly, without a mouse click, so no frame or layout is needed
    // here.
    node->onRowSelected.Call(node);
    Gwen::Controls::ImageButton* stack = nullptr;
    // The button has no accessor, so it is looked up by type among the children of the second
    // cell.
    for (Gwen::Controls::Base* c : component->GetCellContents(1)->GetChildren())
        if (auto* button = dynamic_cast<Gwen::Controls::ImageButton*>(c)) stack = button;
    ASSERT_NE(stack, nullptr);
    EXPECT_EQ(stack->GetImageIndex(), 4);
    EXPECT_EQ(stack->Width(), 11);
    stack->onPress.Call(stack);
    // The window's stack holds the component; the press opened nothing.
    const std::vector<TUL::Symbol> held = TUL::GwenManager::instance().stackBox->storedList();
    ASSERT_EQ(held.size(), 1u);
    // The stored symbol is the hit's text behind a tag for its kind, not the label with "[C] ".
    EXPECT_STREQ(held[0].c_str(), "#COMPONENT#level.cave:Sprite");
    // A row emptied away keeps no record.
    finder->clear();
    EXPECT_EQ(node->GetUserData(), nullptr);
    // Selecting a row without a record must do nothing harmful. The row object itself has to
    // survive clear() for this call, so clear() may not destroy it at once.
    node->onRowSelected.Call(node);
}

// Drawn on the canvas: a hit's label shows whole beside its button, and a
// click on the label selects the row.
TEST_F(FinderListTest, AHitShowsItsWholeLabelAndAClickOnItSelectsIt) {
    for (const char* name : {"meadow.rockpile", "meadow.rockface"}) TUL::Finder::addEntry(name, TUL::Finder::Kind::Node);
    finder->search("rock", PropertyFinderListBoxController::maxHits);
    ASSERT_EQ(rows(), 2);
    kit->frame();
    kit->frame();
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        Gwen::Controls::Label* cell = row(i)->GetCellContents(0);
        const std::string label = cell->GetText();
        // Searches the recorded draw calls for the complete label, so a text drawn only in part
        // would not be found.
        const KitDrawCallRef drawn = kit->renderer.findText(label);
        ASSERT_NE(drawn, nullptr) << label;
        const Gwen::Point at = cell->LocalPosToCanvas();
        // Two bounds on the cell's right edge: it must leave the last 11 units of the row, the
        // button's width, free, yet reach at least as far as the drawn text.
        EXPECT_LE(at.x + cell->Width(), row(i)->LocalPosToCanvas().x + row(i)->Width() - 11) << "room for the button";
        EXPECT_GE(at.x + cell->Width(), drawn->rect.x + drawn->rect.w) << label << " is cut";
    }
    Gwen::Controls::Label* second = row(1)->GetCellContents(0);
    const Gwen::Point at = second->LocalPosToCanvas();
    // Aims at the middle of the label cell, so the click has to get from the label to its row.
    kit->click(at.x + second->Width() / 2, at.y + second->Height() / 2);
    EXPECT_EQ(finder->GetList()->GetSelectedRow(), row(1));
}

TEST_F(FinderListTest, OnlyARealTextIsAQuery) {
    // An empty box and the words "Find" and "filter" do not count as queries. "Fin" does, which
    // shows that a placeholder must match as a whole and that the four-letter minimum is not
    // applied here.
    const std::pair<const char*, bool> cases[] = {{"", false}, {"Find", false}, {"filter", false}, {"cave", true}, {"Fin", true}};
    for (const auto& [text, query] : cases) {
        box->SetText(text);
        EXPECT_EQ(PropertyFinderListBoxController::isQuery(box), query) << text;
    }
}

} // namespace TulvedFinderListTests
