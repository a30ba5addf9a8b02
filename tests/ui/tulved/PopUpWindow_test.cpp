/*
 * Drives an image button, an image menu item and an anchored pop-up with simulated mouse input and
 * compares the events, bounds and focus that result. A log bound to the controls' events gets one
 * line per event, made of the control's name and a tag, so the order of events is tested along
 * with their presence. The pop-up cases share a canvas with one anchor and one pop-up: they move
 * either of them and read the bounds back, after a layout where the pop-up has to notice its
 * anchor's move.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>
#include "ui/tulved/widgets/ImageButton.h"
#include "ui/tulved/KitCanvasFixture.h"
#include "ui/tulved/KitInput.h"
#include "ui/tulved/widgets/PopUpWindow.h"
#include "ui/tulved/gwen/Controls/Button.h"
#include "ui/tulved/gwen/Controls/TextBox.h"

namespace TulvedPopUpTests {

using namespace TulvedKitTest;
using namespace Gwen::Controls;
using Lines = std::vector<std::string>;

// Counts the drawing flags an image button hands the skin.
class KitImageSkin : public KitPlainSkin {
public:
    // Writes one line per draw, with "-" for a flag that is off: a hovered button with image 5
    // gives "bright - 5", a pressed one "bright accent 5".
    void DrawImageButton(Gwen::Controls::Base*, bool bright, bool accent, int index) override {
        flags.push_back(std::string(bright ? "bright" : "-") + (accent ? " accent " : " - ") + std::to_string(index));
    }
    Lines flags;
};

TEST(TulvedImageButton, AToggleFlipsOnEachPressAndAReleaseElsewherePressesNothing) {
    KitCanvasFixture f;
    auto* button = new ImageButton(f.canvas.get(), "img");
    button->SetPos(10, 10);
    button->SetIsToggle(true);
    KitEventLog log;
    button->onPress.Add(&log, &KitEventLog::press);
    button->onDown.Add(&log, &KitEventLog::down);
    button->onUp.Add(&log, &KitEventLog::up);
    // The log's ready-made handlers are borrowed for the toggle events: in the expected lines
    // "text" is the toggle, "enter" is on and "leave" is off.
    button->onToggle.Add(&log, &KitEventLog::textChanged);
    button->onToggleOn.Add(&log, &KitEventLog::hoverEnter);
    button->onToggleOff.Add(&log, &KitEventLog::hoverLeave);
    EXPECT_EQ(button->Width(), 13);
    f.click(15, 15);
    // The clock moves on so that the clicks are apart in time. The first turns the state on, the
    // second off again.
    f.clock += 1.0;
    f.click(15, 15);
    EXPECT_FALSE(button->GetToggleState());
    EXPECT_EQ(log.lines, (Lines{"img.down", "img.text", "img.enter", "img.press", "img.up", "img.down", "img.text",
                                "img.leave", "img.press", "img.up"}));

    log.lines.clear();
    f.clock += 1.0;
    // Pressed inside, released outside: down and up still come as a pair, but neither press nor
    // toggle is fired.
    f.moveTo(15, 15);
    f.canvas->InputMouseButton(0, true);
    f.moveTo(100, 100);
    f.canvas->InputMouseButton(0, false);
    EXPECT_EQ(log.lines, (Lines{"img.down", "img.up"}));
    EXPECT_FALSE(button->IsDepressed());
}

TEST(TulvedImageButton, TheSkinGetsBrightForTheToggleStateOrHoverAndAccentWhilePressed) {
    // The renderer outlives the skin, which frees its font through it.
    KitRecordingRenderer renderer;
    KitImageSkin skin;
    skin.SetRender(&renderer);
    // Declared after the skin and the renderer, so it is destroyed before both.
    Canvas canvas(&skin);
    canvas.SetSize(200, 200);
    auto* plain = new ImageButton(&canvas);
    plain->SetPos(10, 10);
    plain->SetImageIndex(5);
    // Each of the four renders adds one line: idle, hovered, pressed, and last a toggle that is
    // off with the pointer elsewhere.
    canvas.RenderCanvas();
    canvas.InputMouseMoved(15, 15, 0, 0);
    canvas.RenderCanvas();
    canvas.InputMouseButton(0, true);
    canvas.RenderCanvas();
    // The release comes before the button becomes a toggle, so it flips nothing and the last line
    // has no "bright".
    canvas.InputMouseButton(0, false);
    plain->SetIsToggle(true);
    canvas.InputMouseMoved(100, 100, 0, 0);
    canvas.RenderCanvas();
    EXPECT_EQ(skin.flags, (Lines{"- - 5", "bright - 5", "bright accent 5", "- - 5"}));
}

TEST(TulvedImageMenuItem, IsSixteenSquareAndCheckable) {
    KitCanvasFixture f;
    auto* item = new ImageMenuItem(f.canvas.get());
    item->SizeToContents();
    EXPECT_EQ(item->Width(), 16);
    EXPECT_EQ(item->Height(), 16);
    EXPECT_TRUE(item->IsCheckable());
}

// A 1280 x 720 canvas with a 100 x 20 anchor at (500, 300).
struct KitAnchored : KitCanvasFixture {
    KitAnchored() {
        canvas->SetSize(1280, 720);
        anchor = new TextBox(canvas.get(), "anchor");
        anchor->SetBounds(500, 300, 100, 20);
        popup = new PopUpWindow(canvas.get());
        popup->onHidden.Add(&log, &KitEventLog::hoverLeave);
        popup->onClosed.Add(&log, &KitEventLog::press);
    }
    TextBox* anchor;
    // Belongs to the canvas, as the anchor does. Once a test has it deleted, it can be read only
    // until the next frame.
    PopUpWindow* popup;
    KitEventLog log;
};

TEST(TulvedPopUpWindow, PlacementsAroundTheAnchorAndTheCanvasEdges) {
    KitAnchored f;
    EXPECT_EQ(f.popup->Width(), 128);
    // Placement 2 starts at the anchor's right edge and centres on its height: x = 500 + 100, y =
    // 300 + 10 - 64 = 246.
    f.popup->SetAnchor(f.anchor, 2);
    EXPECT_EQ(f.popup->GetBounds(), Gwen::Rect(600, 246, 128, 128));
    // Placement 8 goes below the anchor and centres on its width: x = 500 + 50 - 64 = 486, y = 300
    // + 20.
    f.popup->SetPlacement(8);
    EXPECT_EQ(f.popup->GetBounds(), Gwen::Rect(486, 320, 128, 128));
    // Placement 4 starts at the anchor's left edge, x = 500, with the same centred y as placement
    // 2.
    f.popup->SetPlacement(4);
    EXPECT_EQ(f.popup->GetBounds(), Gwen::Rect(500, 246, 128, 128));

    // At the right edge the pop-up is pushed left until it fits; it follows
    // its anchor at the next layout.
    f.anchor->SetPos(1200, 300);
    // Applied at once, without a layout. The wanted x of 1300 is past the canvas, so 1280 - 128 =
    // 1152 is used.
    f.popup->SetPlacement(2);
    EXPECT_EQ(f.popup->X(), 1280 - 128);
    // The wanted y is 700 + 10 - 64 = 646, which would end at 774, so it is held at 720 - 128 =
    // 592.
    f.anchor->SetPos(0, 700);
    f.canvas->LayoutNow();
    EXPECT_EQ(f.popup->GetBounds(), Gwen::Rect(100, 720 - 128, 128, 128));

    // Larger than the canvas: the top left corner, at its own size.
    f.popup->SetSize(2000, 1000);
    // The right-hand limit would be 1280 - 2000 = -720 here, so the corner at zero has to win over
    // it.
    EXPECT_EQ(f.popup->GetBounds(), Gwen::Rect(0, 0, 2000, 1000));

    // Docking is refused.
    f.popup->SetSize(128, 128);
    f.popup->Dock(Gwen::Pos::Fill);
    f.canvas->LayoutNow();
    EXPECT_EQ(f.popup->GetDock(), Gwen::Pos::None);
    EXPECT_EQ(f.popup->Width(), 128);
}

// A hidden pop-up stays where it was while its anchor moves and lays out,
// and shows beside the anchor's new place.
TEST(TulvedPopUpWindow, AHiddenPopUpFollowsItsAnchorOnceShown) {
    KitAnchored f;
    f.popup->SetAnchor(f.anchor, 2);
    f.popup->SetHidden(true);
    f.anchor->SetPos(100, 400);
    f.canvas->LayoutNow();
    // Stored but not applied while hidden. Showing then uses the new placement and the new anchor
    // position together: x = 100 + 50 - 64 = 86, y = 400 + 20.
    f.popup->SetPlacement(8);
    EXPECT_EQ(f.popup->GetBounds(), Gwen::Rect(600, 246, 128, 128));
    EXPECT_EQ(f.popup->GetAnchor(), f.anchor);
    f.popup->SetHidden(false);
    EXPECT_EQ(f.popup->GetBounds(), Gwen::Rect(86, 420, 128, 128));
}

TEST(TulvedPopUpWindow, TheFocusStaysWithTheAnchor) {
    KitAnchored f;
    f.popup->SetAnchor(f.anchor, 2);
    f.anchor->Focus();
    f.popup->Focus();
    EXPECT_TRUE(f.anchor->HasFocus());
    // A press on the pop-up's body leaves it there too.
    f.click(f.popup->X() + 64, f.popup->Y() + 100);
    EXPECT_TRUE(f.anchor->HasFocus());
    // Without its anchor focused, the pop-up takes the focus.
    f.anchor->Blur();
    f.popup->Focus();
    EXPECT_TRUE(f.popup->HasFocus());
}

TEST(TulvedPopUpWindow, ClosingWithAndWithoutDeleteOnClose) {
    KitAnchored f;
    f.popup->SetAnchor(f.anchor, 2);
    f.popup->Hide();
    // Hiding a hidden pop-up reports again, so the log has two lines, and neither call counts as
    // closing.
    f.popup->Hide();
    EXPECT_EQ(f.log.lines, (Lines{".leave", ".leave"}));
    f.popup->Show();
    f.popup->SetTitle("Pick");
    EXPECT_EQ(f.popup->GetName(), "Pick");

    f.log.lines.clear();
    f.canvas->LayoutNow();
    // Taken after the layout that places the button. The second click below reuses the point, as
    // the pop-up shows again in the same place.
    const Gwen::Point c = f.popup->GetCloseButton()->LocalPosToCanvas(Gwen::Point(3, 3));
    f.click(c.x, c.y);
    EXPECT_EQ(f.log.lines, (Lines{"Pick.leave"}));
    EXPECT_TRUE(f.popup->Hidden());
    EXPECT_FALSE(f.popup->IsPendingDelete());

    f.log.lines.clear();
    f.popup->Show();
    f.popup->SetDeleteOnClose(true);
    f.canvas->LayoutNow();
    f.clock += 1.0;
    f.click(c.x, c.y);
    // Hidden is reported before closed. The deletion itself waits for the frame, which leaves only
    // the anchor on the canvas.
    EXPECT_EQ(f.log.lines, (Lines{"Pick.leave", "Pick.press"}));
    EXPECT_TRUE(f.popup->IsPendingDelete());
    f.frame();
    EXPECT_EQ(f.canvas->NumChildren(), 1);
}

TEST(TulvedPopUpWindow, AnAnchorDeletedWhileThePopUpShowsLeavesNothingDangling) {
    // Deleted through the kit, and deleted with its parent.
    for (bool withParent : {false, true}) {
        KitAnchored f;
        auto* holder = new Base(f.canvas.get());
        holder->SetBounds(0, 0, 300, 300);
        auto* button = new Button(holder, "button");
        button->SetPos(50, 50);
        f.popup->SetAnchor(button, 8);
        // The two passes differ in this too: deleted directly, the anchor takes the pop-up along;
        // deleted with its parent, it leaves the pop-up alive without an anchor.
        f.popup->SetDeleteOnClose(!withParent);
        if (withParent) {
            holder->DelayedDelete();
        } else {
            button->DelayedDelete();
        }
        if (!withParent) {
            // With delete-on-close the pop-up goes with its anchor.
            EXPECT_EQ(f.popup->GetAnchor(), nullptr);
            EXPECT_TRUE(f.popup->IsPendingDelete());
            f.frame();
            // The text box of the fixture and the holder stay.
            EXPECT_EQ(f.canvas->NumChildren(), 2);
        } else {
            f.frame();
            f.frame();
            EXPECT_EQ(f.popup->GetAnchor(), nullptr);
            // These calls run with no anchor to measure; a pointer kept to the deleted button
            // would be read here.
            f.popup->Reposition();
            f.popup->SetPlacement(2);
            f.popup->SetAnchor(nullptr, 2);
        }
    }
}

} // namespace TulvedPopUpTests
