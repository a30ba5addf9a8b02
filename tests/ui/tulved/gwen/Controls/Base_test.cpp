/*
 * Checks the base control of the window kit, and the label and canvas built on it, through a
 * canvas whose renderer and skin record what is drawn. Controls are created with new under a
 * parent, given bounds or docking, and then a layout pass or a whole frame is run before positions
 * or drawings are read. Positions are relative to the parent, while recorded rectangles are in
 * canvas coordinates. Padding and Margin take their values in the order top, bottom, left, right,
 * which the expected numbers below depend on.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>
#include "ui/tulved/KitCanvasFixture.h"
#include "ui/tulved/gwen/Controls/Button.h"
#include "ui/tulved/gwen/Controls/Label.h"
#include "ui/tulved/gwen/Controls/WindowControl.h"

// A named namespace: these sources are compiled in batches, and an unnamed
// one would carry the using-declarations below into the next source.
namespace GwenKitBaseTests {

using namespace TulvedKitTest;
using Gwen::Margin;
using Gwen::Rect;
using Gwen::Controls::Base;
using Gwen::Controls::Button;
using Gwen::Controls::Label;
namespace Pos = Gwen::Pos;
using Lines = std::vector<std::string>;

// With the padding taken off, 182 by 90 pixels from 8,4 remain. Left takes 30 and right 40,
// leaving x 38 to 150; top takes 10, so the second left one starts at y 14 and leaves x 58 to 150.
// The bottom one uses 12 plus margins of 2 and 3, so fill gets y 14 to 77. Centred uses that same
// rest: 58 + (92 - 20) / 2 = 94 and 14 + (63 - 10) / 2 = 40.
TEST(GwenControlBase, DockingTakesEdgesInCreationOrderAndFillTakesTheRest) {
    KitCanvasFixture f;
    auto* parent = new Base(f.canvas.get(), "parent");
    parent->SetBounds(0, 0, 200, 100);
    parent->SetPadding(Gwen::Padding(4, 6, 8, 10));
    const struct {
        const char* name;
        int dock;
        Margin margin;
        int w, h;
        Rect expected;
    } cases[] = {
        {"left", Pos::Left, {}, 30, 5, {8, 4, 30, 90}},
        {"right keeps height", Pos::Right | Pos::KeepHeight, {}, 40, 30, {150, 4, 40, 30}},
        {"top keeps width", Pos::Top | Pos::KeepWidth, {}, 50, 10, {38, 4, 50, 10}},
        // Docked left after the top one: it starts below it.
        {"left after top", Pos::Left, {}, 20, 5, {38, 14, 20, 80}},
        {"bottom with margins", Pos::Bottom, Margin(2, 3, 4, 5), 7, 12, {62, 79, 83, 12}},
        {"fill", Pos::Fill, {}, 1, 1, {58, 14, 92, 63}},
        {"centred", Pos::Center, {}, 20, 10, {94, 40, 20, 10}},
    };
    std::vector<Base*> children;
    // The order of this loop is part of the test, since each docked child gets only what the ones
    // created before it left over.
    for (const auto& c : cases) {
        Base* child = new Base(parent, c.name);
        child->SetSize(c.w, c.h);
        child->SetMargin(c.margin);
        child->Dock(c.dock);
        children.push_back(child);
    }
    // A hidden child takes no edge.
    auto* hidden = new Base(parent, "hidden");
    hidden->SetSize(60, 60);
    hidden->Dock(Pos::Top);
    hidden->Hide();

    f.canvas->LayoutNow();
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Rect& got = children[i]->GetBounds();
        const Rect& want = cases[i].expected;
        EXPECT_EQ(got, want) << cases[i].name << ": " << got.x << " " << got.y << " " << got.w << " " << got.h;
    }
}

TEST(GwenControlBase, LayoutPassesRunTheOwnStepOnlyAfterInvalidateAndFireLayoutDone) {
    KitCanvasFixture f;
    auto* panel = new Base(f.canvas.get(), "panel");
    KitEventLog log;
    panel->onLayoutDone.Add(&log, &KitEventLog::layoutDone);
    f.canvas->LayoutNow();
    EXPECT_FALSE(panel->NeedsLayout());
    f.frame();
    // Two passes ran and gave two events, although nothing was invalidated before the second: the
    // event marks a finished pass, not a change.
    EXPECT_EQ(log.lines, (Lines{"panel.layout", "panel.layout"}));
    // Even a control waiting for layout is passed over while it is hidden, so the count below
    // stays at two.
    panel->Invalidate();
    EXPECT_TRUE(panel->NeedsLayout());
    panel->Hide();
    f.canvas->LayoutNow();
    EXPECT_EQ(log.lines.size(), 2u) << "a hidden control is not laid out";
}

TEST(GwenControlBase, SizeToChildrenMovesAndRestrictToParent) {
    KitCanvasFixture f;
    auto* box = new Base(f.canvas.get(), "box");
    box->SetBounds(10, 10, 5, 5);
    box->SetPadding(Gwen::Padding(2, 3, 4, 6));
    auto* a = new Base(box);
    a->SetBounds(4, 2, 30, 20);
    auto* b = new Base(box);
    b->SetBounds(20, 30, 10, 10);
    b->SetMargin(Margin(0, 5, 0, 7));
    // The far edges of the children, with margins, plus the box's padding: b reaches 20 + 10 + 7 =
    // 37 across and 30 + 10 + 5 = 45 down, which gives 37 + 6 = 43 and 45 + 3 = 48. The next call
    // returns false because the width already fits.
    EXPECT_TRUE(box->SizeToChildren());
    EXPECT_EQ(box->GetBounds(), Rect(10, 10, 43, 48));
    EXPECT_TRUE(box->SizeToChildren(true, false) == false);

    // Restricted, a child stays inside the padded area whichever edge it
    // is pushed past; a child larger than it keeps its left and top edges.
    a->SetRestrictToParent(true);
    // In the 43 by 48 box, a child of 30 by 20 can go no further than 43 - 6 - 30 = 7 and 48 - 3 -
    // 20 = 25, and no nearer than the padding at 4,2.
    const struct {
        int x, y;
        Gwen::Point expected;
    } moves[] = {{100, 100, {7, 25}}, {-50, -50, {4, 2}}, {5, 6, {5, 6}}};
    for (const auto& m : moves) {
        a->MoveTo(m.x, m.y);
        EXPECT_EQ(Gwen::Point(a->X(), a->Y()), m.expected) << m.x << "," << m.y;
    }
    a->SetSize(100, 100);
    a->MoveTo(30, 30);
    EXPECT_EQ(Gwen::Point(a->X(), a->Y()), Gwen::Point(4, 2));
    // Unrestricted it goes anywhere.
    b->MoveTo(-20, 500);
    EXPECT_EQ(Gwen::Point(b->X(), b->Y()), Gwen::Point(-20, 500));

    // The box's corner, the child's position and the local point are added up: 10 - 20 + 1 = -9
    // and 10 + 500 + 2 = 512.
    EXPECT_EQ(b->LocalPosToCanvas(Gwen::Point(1, 2)), Gwen::Point(-9, 512));
    EXPECT_EQ(b->CanvasPosToLocal(Gwen::Point(-9, 512)), Gwen::Point(1, 2));
}

TEST(GwenControlBase, NamesTagsUserDataAndChildren) {
    KitCanvasFixture f;
    auto* top = new Base(f.canvas.get(), "top");
    auto* first = new Base(top, "first");
    new Base(first, "deep");
    auto* second = new Base(top, "second");
    auto* deepSecond = new Base(second, "deep");
    // Without the second argument only direct children are searched, and both controls of this
    // name lie one level deeper.
    EXPECT_EQ(top->FindChildByName("deep"), nullptr);
    EXPECT_EQ(top->FindChildByName("deep", true), first->GetChild(0)) << "depth first";
    EXPECT_EQ(second->FindChildByName("deep", true), deepSecond);
    EXPECT_EQ(f.canvas->FindChildByName("second", true), second);
    EXPECT_EQ(deepSecond->GetCanvas(), f.canvas.get());
    EXPECT_EQ(Base(nullptr).GetCanvas(), nullptr);

    EXPECT_EQ(first->GetTag(), 0);
    EXPECT_EQ(first->GetUserData(), nullptr);
    int record = 7;
    first->SetTag(3);
    first->SetUserData(&record);
    EXPECT_EQ(first->GetTag(), 3);
    EXPECT_EQ(first->GetUserData(), &record);

    // The front is the end of the child list, so moving first there leaves second at index 0.
    second->BringToFront();
    EXPECT_TRUE(second->IsOnTop());
    first->BringToFront();
    EXPECT_TRUE(first->IsOnTop());
    EXPECT_FALSE(second->IsOnTop());
    EXPECT_EQ(top->GetChild(0), second);
    // Deleting a control takes it out of its parent's list, and its own child goes with it.
    delete first;
    EXPECT_EQ(top->NumChildren(), 1);
}

// Counts the close-menus requests that reach it and says it is part of a
// menu.
class KitMenuPart : public Base {
public:
    using Base::Base;
    bool IsMenuComponent() override { return true; }
    void CloseMenus() override {
        ++closed;
        // The base version hands the request on to the children; without this call nothing below a
        // menu part would hear of it.
        Base::CloseMenus();
    }
    int closed = 0;
};

TEST(GwenControlBase, CloseMenusReachesEveryControlBelowAndTheCanvasDoesNothing) {
    KitCanvasFixture f;
    auto* strip = new Base(f.canvas.get());
    auto* menu = new KitMenuPart(strip);
    // A plain control stands between the two menu parts, so the request has to pass through it,
    // and loose has to ask its parents to learn that it is in a menu.
    auto* item = new KitMenuPart(new Base(menu));
    auto* loose = new Base(item);
    strip->CloseMenus();
    EXPECT_EQ(menu->closed, 1);
    EXPECT_EQ(item->closed, 1);
    EXPECT_TRUE(loose->IsMenuComponent()) << "inside a menu";
    EXPECT_FALSE(strip->IsMenuComponent());
    // The counters stay at 1: a request made on the canvas goes no further down.
    f.canvas->CloseMenus();
    EXPECT_EQ(menu->closed, 1);
}

TEST(GwenLabel, TextEventsAlignmentAndSizeToContents) {
    KitCanvasFixture f;
    auto* label = new Label(f.canvas.get(), "label");
    KitEventLog log;
    label->onTextChanged.Add(&log, &KitEventLog::textChanged);
    label->SetText("Hello");
    label->SetText("Hello");
    label->SetText("quiet", false);
    EXPECT_EQ(log.lines, (Lines{"label.text"})) << "the same text twice fires once, and without events none";
    EXPECT_EQ(label->GetText(), "quiet");

    label->SetPadding(Gwen::Padding(1, 2, 3, 4));
    label->SetTextPadding(Gwen::Padding(5, 6, 7, 8));
    EXPECT_TRUE(label->SizeToContents());
    // 5 bytes of 6 pixels, 12 high, plus both paddings.
    EXPECT_EQ(label->GetBounds(), Rect(0, 0, 30 + 15 + 7, 12 + 11 + 3));

    // The text's area starts at 3 + 7 = 10 across and 1 + 5 = 6 down. Centred, it has (100 - 10 -
    // 12 - 30) / 2 = 24 pixels on either side, so it starts at 34,13 in the label and at 54,43 on
    // the canvas.
    label->SetBounds(20, 30, 100, 40);
    const struct {
        int alignment;
        Gwen::Point at;
    } aligned[] = {
        {Pos::Left | Pos::Top, {10, 6}},
        {Pos::Right | Pos::Bottom, {100 - 4 - 8 - 30, 40 - 2 - 6 - 12}},
        {Pos::Center, {10 + (100 - 10 - 12 - 30) / 2, 6 + (40 - 6 - 8 - 12) / 2}},
        {Pos::Left | Pos::CenterV, {10, 13}},
    };
    for (const auto& a : aligned) {
        label->SetAlignment(a.alignment);
        f.frame();
        const KitDrawCall* text = f.renderer.findText("quiet");
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(Gwen::Point(text->rect.x, text->rect.y), Gwen::Point(20 + a.at.x, 30 + a.at.y)) << a.alignment;
        EXPECT_EQ(text->font, "editorFont");
    }
    // Background drawing is off for a new label; on, its colour is drawn.
    EXPECT_TRUE(f.renderer.only("rect").empty());
    label->SetDrawBackground(true);
    label->SetBackgroundColor(Gwen::Color(1, 2, 3, 4));
    f.frame();
    ASSERT_EQ(f.renderer.only("rect").size(), 1u);
    EXPECT_EQ(f.renderer.only("rect")[0].color, Gwen::Color(1, 2, 3, 4));
    EXPECT_EQ(f.renderer.only("rect")[0].rect, Rect(20, 30, 100, 40));
}

TEST(GwenControlBase, ChildrenAreDrawnWithTheirParentsClipAndHiddenSubtreesNotAtAll) {
    KitCanvasFixture f;
    auto* panel = new Base(f.canvas.get(), "panel");
    panel->SetBounds(50, 40, 200, 100);
    auto* inside = new Button(panel, "inside");
    inside->SetBounds(10, 10, 50, 20);
    auto* overhang = new Button(panel, "overhang");
    // The panel ends at 250,140 on the canvas. This button starts at 200,120, so only 50 by 20 of
    // it can show, though its rectangle is recorded at full size.
    overhang->SetBounds(150, 80, 100, 50);
    auto* outside = new Button(panel, "outside");
    outside->SetBounds(300, 0, 10, 10);
    auto* hiddenPanel = new Base(f.canvas.get(), "hiddenPanel");
    hiddenPanel->SetBounds(0, 0, 400, 300);
    // The button is not hidden itself; drawing stops at its hidden parent and never gets to it.
    auto* hiddenButton = new Button(hiddenPanel, "hiddenButton");
    hiddenButton->SetBounds(0, 0, 40, 40);
    hiddenPanel->Hide();

    f.frame();
    const auto rects = f.renderer.only("rect");
    ASSERT_EQ(rects.size(), 2u) << "the control wholly outside its parent and the hidden one draw nothing";
    EXPECT_EQ(rects[0].rect, Rect(60, 50, 50, 20));
    EXPECT_EQ(rects[0].clip, Rect(60, 50, 50, 20));
    EXPECT_EQ(rects[1].rect, Rect(200, 120, 100, 50));
    EXPECT_EQ(rects[1].clip, Rect(200, 120, 50, 20)) << "cut by the parent's clip";
    for (const auto& r : rects) EXPECT_TRUE(r.clipping);
    EXPECT_TRUE(f.skin.opsOf(outside).empty());
    EXPECT_TRUE(f.skin.opsOf(hiddenButton).empty());

    // Frame structure: Begin first, End last, every clip ended.
    ASSERT_FALSE(f.renderer.calls.empty());
    EXPECT_EQ(f.renderer.calls.front().op, "begin");
    EXPECT_EQ(f.renderer.calls.back().op, "end");
    EXPECT_FALSE(f.renderer.calls[f.renderer.calls.size() - 2].clipping);

    // With a scale the translated rectangles grow, rounded up.
    f.canvas->SetScale(1.5f);
    // The first rectangle, 60,50 with size 50 by 20, is multiplied by 1.5, position as well as
    // size.
    f.frame();
    EXPECT_EQ(f.renderer.only("rect")[0].rect, Rect(90, 75, 75, 30));
    EXPECT_FLOAT_EQ(f.renderer.Scale(), 1.5f);
}

TEST(GwenCanvas, DescribeVisibleListsTheVisibleNamedControlsWithTheirTexts) {
    KitCanvasFixture f;
    auto* window = new Gwen::Controls::WindowControl(f.canvas.get(), "Inspector");
    window->SetBounds(3, 35, 300, 200);
    window->SetTitle("Inspector");
    auto* apply = new Button(window, "apply");
    apply->SetBounds(10, 5, 80, 20);
    // The line break and the backslash must come out escaped, so that each control keeps to one
    // line of the description.
    apply->SetText("Apply\nnow \\ then");
    auto* unnamed = new Label(window);
    unnamed->SetText("not listed");
    auto* spaced = new Label(f.canvas.get(), "Root Layer");
    spaced->SetBounds(0, 250, 60, 10);
    auto* hidden = new Base(f.canvas.get(), "hidden");
    new Label(hidden, "underHidden");
    hidden->Hide();
    auto* gone = new Label(f.canvas.get(), "gone");
    // The control still exists here, but one that waits for deletion is already left out.
    gone->DelayedDelete();

    f.canvas->LayoutNow();
    // Positions are on the canvas: apply is at 10,5 in an inner area that begins 4,26 inside the
    // window, so 3 + 4 + 10 = 17 and 35 + 26 + 5 = 66. A space in a name is written as \x20
    // because a space ends the name. A label without text still gets the separating space at the
    // end of its line.
    EXPECT_EQ(f.canvas->describeVisible(),
              "Inspector 3 35 300 200\n"
              "apply 17 66 80 20 Apply\\nnow \\\\ then\n"
              "Root\\x20Layer 0 250 60 10 \n");
}

TEST(GwenControlBase, AttachedPopupsHideWithTheirHoldersTopLevelControl) {
    KitCanvasFixture f;
    auto* panel = new Base(f.canvas.get(), "panel");
    // The button is two levels below the panel, so attaching has to climb to the control directly
    // under the canvas, which becomes the holder.
    auto* anchor = new Button(new Base(panel), "anchor");
    auto* popup = new Base(f.canvas.get(), "popup");
    anchor->AttachPopup(popup);
    EXPECT_EQ(popup->GetPopupHolder(), panel);
    anchor->Hide();
    EXPECT_FALSE(popup->Hidden()) << "only the top-level control's hiding counts";
    panel->Hide();
    EXPECT_TRUE(popup->Hidden());

    popup->Show();
    panel->Show();
    anchor->DetachPopup(popup);
    panel->Hide();
    EXPECT_FALSE(popup->Hidden());

    // Either side may go first without leaving the other a stale pointer.
    panel->Show();
    anchor->AttachPopup(popup);
    delete popup;
    EXPECT_TRUE(panel->GetAttachedPopups().empty());
    auto* second = new Base(f.canvas.get(), "second");
    anchor->AttachPopup(second);
    delete panel;
    EXPECT_EQ(second->GetPopupHolder(), nullptr);
    // Hiding it once more checks that a popup works on after its holder was deleted.
    second->Hide();
}

} // namespace GwenKitBaseTests
