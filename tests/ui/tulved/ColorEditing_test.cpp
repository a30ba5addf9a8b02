/*
 * Drives the colour widgets, and the two property editors built on them, through a real canvas by
 * mouse, keys and direct calls, then compares colours, texts and events. Opening an editor anchors
 * a shared pop-up with a picker to it; picks then flow from the picker into the editor's value
 * text, while a value set on the editor flows back into the picker without a commit. Commits
 * gather in a log, which tests clear just before the step they judge. Clicks need a current
 * layout, so a frame runs between opening an editor and clicking inside its picker.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>
#include "ui/tulved/color/AlphaSlider.h"
#include "ui/tulved/color/ColorConversion.h"
#include "ui/tulved/color/ColorDisplay.h"
#include "ui/tulved/color/ColorLerpBox.h"
#include "ui/tulved/color/ColorSlider.h"
#include "ui/tulved/color/HSVAColorPicker.h"
#include "ui/tulved/KitCanvasFixture.h"
#include "ui/tulved/KitInput.h"
#include "ui/tulved/widgets/NumericTextBox.h"
#include "ui/tulved/widgets/PopUpWindow.h"
#include "ui/tulved/values/PropertyHSVAColorPanel.h"
#include "ui/tulved/values/PropertyHSVAColorSelector.h"
#include "ui/tulved/gwen/Controls/TextBox.h"

namespace TulvedColorEditingTests {

using namespace TulvedKitTest;
using namespace Gwen::Controls;
using Gwen::Color;
namespace ColorEdProp = Gwen::Controls::Property;

// Keeps two records of a commit: a line naming the control, for order and count, and the editor's
// value text at that moment. A control that is no property editor adds a line but no value, so the
// two lists can differ in length.
struct ColorEdLog : KitEventLog {
    void commit(Gwen::Controls::Base* c) {
        add(c, "commit");
        if (auto* e = dynamic_cast<ColorEdProp::Base*>(c)) values.push_back(e->GetPropertyValue());
    }
    std::vector<std::string> values;
};

// A canvas of the editor's size with a colour row editor and two swatch
// panels, each committing into the log. The shared pop-up lives in the
// canvas and goes with it.
struct ColorEdFixture : KitCanvasFixture {
    // The position applies to the selector alone, so a test can push it against a canvas edge
    // while the panels stay where they are.
    explicit ColorEdFixture(int x = 10, int y = 10) {
        canvas->SetSize(1280, 720);
        selector = new ColorEdProp::HSVAColorSelector(canvas.get(), "sel");
        selector->SetBounds(x, y, 120, 17);
        selector->onCommit.Add(&log, &ColorEdLog::commit);
        panelA = new ColorEdProp::HSVAColorPanel(canvas.get(), "panelA");
        panelA->SetPos(300, 400);
        panelA->onCommit.Add(&log, &ColorEdLog::commit);
        panelB = new ColorEdProp::HSVAColorPanel(canvas.get(), "panelB");
        panelB->SetPos(600, 400);
        panelB->onCommit.Add(&log, &ColorEdLog::commit);
        // Positions must be settled here, because press() may be called before any frame has run.
        canvas->LayoutNow();
    }
    // Clicks the control's centre through the canvas, so the hit goes to whatever lies on top
    // there. The control must be laid out, shown and uncovered, or another one gets the click.
    void press(Gwen::Controls::Base* control) {
        const Gwen::Point p = control->LocalPosToCanvas(Gwen::Point(control->Width() / 2, control->Height() / 2));
        click(p.x, p.y);
    }
    HSVAColorPicker* picker() const { return selector->GetPicker(); }
    Color pickerColor() const { return Gwen::U32ToColor(picker()->GetColor()); }
    // Gives null when the picker has no child of that name or the child is no text box. The picker
    // itself must already exist, so the editor has to be opened first.
    TextBox* pickerText(const char* name) const {
        return dynamic_cast<TextBox*>(picker()->FindChildByName(name));
    }

    ColorEdProp::HSVAColorSelector* selector;
    ColorEdProp::HSVAColorPanel* panelA;
    ColorEdProp::HSVAColorPanel* panelB;
    ColorEdLog log;
};

TEST(TulvedColorEditing, TheLerpBoxStartsAtHue30AndADragStaysOnItsEdges) {
    KitCanvasFixture f;
    auto* box = new ColorLerpBox(f.canvas.get());
    box->SetPos(50, 50);
    KitEventLog log;
    box->onSelectionChanged.Add(&log, &KitEventLog::press);
    f.canvas->LayoutNow();
    EXPECT_EQ(box->GetHue(), 30);
    EXPECT_EQ(box->GetCursorPos(), Gwen::Point(0, 0));
    // With true the box takes over just the hue: pure blue belongs at the top right corner, yet
    // the cursor stays at (0, 0). One selection event is still raised.
    box->SetColor(Color(0, 0, 255), true);
    EXPECT_EQ(box->GetHue(), 240);
    EXPECT_EQ(box->GetCursorPos(), Gwen::Point(0, 0));
    EXPECT_EQ(log.lines.size(), 1u);

    // The box starts at (50, 50), so canvas point (100, 100) is (50, 50) inside it.
    f.moveTo(100, 100);
    f.canvas->InputMouseButton(0, true);
    EXPECT_EQ(box->GetCursorPos(), Gwen::Point(50, 50));
    // This is (340, 240) inside the box. The drag goes on outside it, with each axis held to
    // 0..128, both ends included.
    f.moveTo(390, 290);
    EXPECT_EQ(box->GetCursorPos(), Gwen::Point(128, 128));
    f.moveTo(0, 0);
    EXPECT_EQ(box->GetCursorPos(), Gwen::Point(0, 0));
    // Saturation grows to the right and value falls downwards, so the top left corner is white and
    // the top right one is the pure hue.
    EXPECT_EQ(box->GetSelectedColor(), Color(255, 255, 255));
    f.moveTo(390, 0);
    EXPECT_EQ(box->GetSelectedColor(), Color(0, 0, 255));
    f.canvas->InputMouseButton(0, false);
    // After the release a move over the box must neither shift the cursor nor raise an event, so
    // the count is taken here.
    const size_t events = log.lines.size();
    f.moveTo(100, 100);
    EXPECT_EQ(box->GetCursorPos(), Gwen::Point(128, 0));
    EXPECT_EQ(log.lines.size(), events);
}

TEST(TulvedColorEditing, TheHueSliderMapsHeightToHue) {
    KitCanvasFixture f;
    auto* slider = new ColorSlider(f.canvas.get());
    EXPECT_EQ(slider->GetColorAtHeight(0), Color(255, 0, 0));
    slider->SetColor(Color(0, 0, 255));
    // Hue 240 lands at 240 / 360 * 128 = 85.3, cut to 85. Reading back gives 85 / 128 * 360 =
    // 239.06 degrees, which leaves green at 3: the slider does not return the exact colour it was
    // given.
    EXPECT_EQ(slider->GetSelectedDist(), 85);
    EXPECT_EQ(slider->GetSelectedColor(), Color(0, 3, 255));
}

TEST(TulvedColorEditing, ThePickerIsLaidOutAsItsPartsSizesSay) {
    KitCanvasFixture f;
    auto* picker = new HSVAColorPicker(f.canvas.get());
    EXPECT_EQ(picker->GetBounds(), Gwen::Rect(0, 0, 200, 220));
    // The box ends at 20 + 128 = 148; the hue slider follows 5 pixels later at 153, and the alpha
    // slider starts 15 pixels after that.
    EXPECT_EQ(picker->GetLerpBox()->GetBounds(), Gwen::Rect(20, 25, 128, 128));
    EXPECT_EQ(picker->GetColorSlider()->X(), 153);
    EXPECT_EQ(picker->GetAlphaSlider()->X(), 168);
    // The two swatches touch: the first ends at 20 + 81 = 101, where the second begins.
    EXPECT_EQ(picker->GetAfter()->GetBounds(), Gwen::Rect(20, 5, 81, 17));
    EXPECT_EQ(picker->GetBefore()->GetBounds(), Gwen::Rect(101, 5, 81, 17));
    EXPECT_NE(dynamic_cast<TextBoxHex*>(picker->FindChildByName("HexColor")), nullptr);
    EXPECT_NE(dynamic_cast<TextBoxHex*>(picker->FindChildByName("Alpha")), nullptr);
}

// Opening the picker shows the value's colour as it is and writes nothing:
// a colour saved from a byte (ff8800 as 1.0 0.533333 0.0) shows as that
// byte, not as the picker's parts read it back (ff8300).
TEST(TulvedColorEditing, OpeningOnAColourResetsBeforeShowsItAsItIsAndWritesNothing) {
    // Both texts mean the same bytes, since 0.533333 * 255 is 136, or hex 88. The editor has to
    // return each spelling unchanged, so comparing colours alone would miss a rewritten text.
    for (const char* value : {"1.0 0.533333 0.0 1.0", "1 0.533333 0 1"}) {
        ColorEdFixture f;
        f.selector->SetPropertyValue(value, false);
        // Focus is what opens the pop-up for this editor; the picker is looked up after it.
        f.selector->Focus();
        ASSERT_NE(f.picker(), nullptr);
        ASSERT_NE(ColorEdProp::GetColorPopUp(), nullptr);
        EXPECT_FALSE(ColorEdProp::GetColorPopUp()->Hidden());
        EXPECT_EQ(ColorEdProp::GetColorPopUp()->GetAnchor(), f.selector);
        EXPECT_EQ(f.picker()->GetBefore()->GetRGBA(), Color(255, 136, 0, 255)) << value;
        EXPECT_EQ(f.pickerColor(), Color(255, 136, 0, 255)) << value;
        EXPECT_EQ(f.pickerText("HexColor")->GetText(), "ff8800") << value;
        EXPECT_TRUE(f.log.values.empty()) << value;
        EXPECT_EQ(f.selector->GetPropertyValue(), value);
        // Return hides it and lets the anchor go; it commits the text box's
        // text as it stands.
        kitTap(f, Gwen::Key::Return);
        EXPECT_TRUE(ColorEdProp::GetColorPopUp()->Hidden());
        EXPECT_EQ(ColorEdProp::GetColorPopUp()->GetAnchor(), nullptr);
        // The loop also passes when Return commits nothing. What it rules out is a commit with a
        // reformatted text.
        for (const std::string& committed : f.log.values) EXPECT_EQ(committed, value);
    }
}

// A colour the user picks is written; picking the colour the value was
// opened with again (the "before" swatch) writes the value's own text, not
// six decimals of its bytes.
TEST(TulvedColorEditing, APickWritesItsColourAndTheBeforeSwatchTheOpenedText) {
    ColorEdFixture f;
    f.selector->SetPropertyValue("0.55 0.55 0.6 1", false);
    f.selector->Focus();
    // Lays out the pop-up that was just opened, so that press() aims at the picker's real
    // position.
    f.frame();
    ASSERT_TRUE(f.log.values.empty());
    // The centre of the box is about half saturation and half value, far from the pale grey the
    // editor was opened with, so the committed text has to differ.
    f.press(f.picker()->GetLerpBox());
    ASSERT_FALSE(f.log.values.empty());
    EXPECT_NE(f.log.values.back(), "0.55 0.55 0.6 1");
    // Without this, back() could still hold the commit from the first pick and say nothing about
    // the swatch.
    f.log.values.clear();
    f.press(f.picker()->GetBefore());
    ASSERT_FALSE(f.log.values.empty());
    EXPECT_EQ(f.log.values.back(), "0.55 0.55 0.6 1");
    EXPECT_EQ(f.selector->GetPropertyValue(), "0.55 0.55 0.6 1");
}

// A value shown anew while the picker is open for the editor (an undo, the
// row's refresh) moves the picker along, and nothing is written for it.
TEST(TulvedColorEditing, AValueShownAnewMovesTheOpenPickerAndWritesNothing) {
    ColorEdFixture f;
    f.selector->SetPropertyValue("1 0 0 1", false);
    f.selector->Focus();
    f.frame();
    // The click focuses the text box and selects its content, so the digits typed next replace
    // "ff0000" instead of being added to it.
    f.press(f.pickerText("HexColor"));
    kitType(f, "10f1a0");
    // Hex 10, f1 and a0 are 16, 241 and 160. This makes sure the picker has really left red before
    // the value is shown anew.
    ASSERT_EQ(f.pickerColor(), Color(16, 241, 160, 255));
    f.log.values.clear();
    // The text equals the one the editor was opened with. Skipping the update because the text
    // matches the opening would leave the picker at 10f1a0.
    f.selector->SetPropertyValue("1 0 0 1", false);
    EXPECT_EQ(f.pickerColor(), Color(255, 0, 0, 255));
    EXPECT_EQ(f.pickerText("HexColor")->GetText(), "ff0000");
    EXPECT_EQ(f.picker()->GetAfter()->GetRGBA(), Color(255, 0, 0, 255));
    EXPECT_TRUE(f.log.values.empty());
    EXPECT_EQ(f.selector->GetPropertyValue(), "1 0 0 1");
}

// A whole hexadecimal text (six digits, two for the alpha) sets the colour
// exactly as typed, and the texts show the colour kept; a text on its way
// or one that is no hexadecimal number changes nothing.
TEST(TulvedColorEditing, WholeHexTextsSetTheColourAsTypedAndOthersChangeNothing) {
    ColorEdFixture f;
    f.selector->SetPropertyValue("0 0 0 1", false);
    f.selector->Focus();
    TextBox* hex = f.pickerText("HexColor");
    TextBox* alpha = f.pickerText("Alpha");
    ASSERT_NE(hex, nullptr);
    ASSERT_NE(alpha, nullptr);

    // With true the new text reaches the picker as typed text does, so the colour and the editor's
    // value follow at once.
    hex->SetText("ff0000", true);
    EXPECT_EQ(f.pickerColor(), Color(255, 0, 0, 255));
    // Red has full saturation and full value, hence the top right corner of the box.
    EXPECT_EQ(f.picker()->GetLerpBox()->GetCursorPos(), Gwen::Point(128, 0));
    EXPECT_EQ(f.selector->GetPropertyValue(), "1.000000 0.000000 0.000000 1.000000");

    alpha->SetText("80", true);
    EXPECT_EQ(alpha->GetText(), "80");
    // Hex 80 is 128. Just the alpha changes; the red set before stays.
    EXPECT_EQ(f.pickerColor(), Color(255, 0, 0, 128));

    // A lone digit typed over the selected text is no colour yet.
    f.frame();
    f.press(hex);
    EXPECT_EQ(f.canvas->GetKeyboardFocus(), hex);
    kitType(f, "f");
    EXPECT_EQ(hex->GetText(), "f");
    EXPECT_EQ(f.pickerColor(), Color(255, 0, 0, 128));
    alpha->SetText("", true);
    alpha->SetText("zz", true);
    alpha->SetText("1", true);
    // An empty text, a text that is no number and a single digit were set in turn, and the alpha
    // still has the 128 from "80".
    EXPECT_EQ(f.pickerColor().a, 128);
    // The "before" swatch restores the colour of the last opening.
    f.press(f.picker()->GetBefore());
    // The editor was opened with "0 0 0 1", so the swatch brings back the full alpha as well as
    // black.
    EXPECT_EQ(f.pickerColor(), Color(0, 0, 0, 255));
}

// Each keystroke rewrites the text from the colour read back; the caret
// stays at the text's end, where the next digit comes in, so the six
// digits typed one by one give the colour they spell.
TEST(TulvedColorEditing, SixHexDigitsTypedOneByOneGiveTheirColour) {
    // White and black have no hue of their own, while the third start has one. The typed result
    // must not depend on what the picker held before.
    for (const char* start : {"1 1 1 1", "0 0 0 1", "0.2 0.6 0.4 1"}) {
        ColorEdFixture f;
        f.selector->SetPropertyValue(start, false);
        f.selector->Focus();
        TextBox* hex = f.pickerText("HexColor");
        ASSERT_NE(hex, nullptr);
        f.frame();
        f.press(hex);
        ASSERT_EQ(f.canvas->GetKeyboardFocus(), hex);
        kitType(f, "ff0000");
        // The text is compared as well as the colour: a caret that jumped during a rewrite would
        // put later digits in the wrong place.
        EXPECT_EQ(hex->GetText(), "ff0000") << start;
        EXPECT_EQ(f.pickerColor(), Color(255, 0, 0, 255)) << start;
        EXPECT_EQ(f.selector->GetPropertyValue(), "1.000000 0.000000 0.000000 1.000000") << start;
    }
}

TEST(TulvedColorEditing, TextsThatAreNotFourNumbersGiveADefinedColour) {
    struct Case {
        const char* text;
        Color expected;
    };
    // Absent channels become 0, the alpha too. Here channels are rounded, unlike in the HSV
    // conversion: 0.5 * 255 = 127.5 gives 128. Values out of range keep their low byte instead of
    // being clamped: 2 gives 510, then 254, and -1 gives -255, then 1. A nan or a number far too
    // large gives 0.
    for (const Case& c : std::vector<Case>{{"1 0.5", Color(255, 128, 0, 0)},
                                           {"1.0 0.533333 0.0 0.552941", Color(255, 136, 0, 141)},
                                           {"", Color(0, 0, 0, 0)},
                                           {"nan 2 -1 1e30", Color(0, 254, 1, 0)}}) {
        EXPECT_EQ(Gwen::ColorFromValueText(c.text), c.expected) << c.text;
    }
    // Writing uses six decimals: 128 / 255 is 0.501961. Reading that back and rounding gives 128
    // again, so bytes survive the trip through text.
    EXPECT_EQ(Gwen::ColorToValueText(Color(255, 128, 0, 255)), "1.000000 0.501961 0.000000 1.000000");
}

TEST(TulvedColorEditing, ASwatchTogglesThePopUpAndAnotherSwatchTakesItAndItsEvents) {
    ColorEdFixture f;
    f.panelA->SetPropertyValue("1 0 0 1");
    f.panelB->SetPropertyValue("0 0 1 1");
    EXPECT_EQ(f.panelA->GetDisplay()->GetRGBA(), Color(255, 0, 0, 255));
    // Setting a value from code shows it in the swatch but commits nothing; the log must be empty
    // before the first click.
    EXPECT_TRUE(f.log.lines.empty());

    f.press(f.panelA->GetDisplay());
    PopUpWindow* popUp = ColorEdProp::GetColorPopUp();
    ASSERT_NE(popUp, nullptr);
    EXPECT_FALSE(popUp->Hidden());
    EXPECT_EQ(popUp->GetAnchor(), f.panelA);
    EXPECT_EQ(popUp->GetPlacement(), 8);
    EXPECT_TRUE(f.log.lines.empty()) << "opening wrote";

    // The swatch is a toggle: the second press on the same panel hides the pop-up and the third
    // shows it again.
    f.press(f.panelA->GetDisplay());
    EXPECT_TRUE(popUp->Hidden());

    f.press(f.panelA->GetDisplay());
    EXPECT_FALSE(popUp->Hidden());
    f.log.lines.clear();
    // Pressing a different panel's swatch must not count as the closing press: the pop-up stays
    // visible and changes its anchor.
    f.press(f.panelB->GetDisplay());
    EXPECT_FALSE(popUp->Hidden());
    EXPECT_EQ(popUp->GetAnchor(), f.panelB);
    // The exact list below may hold just what SetColor raises, not anything logged while the
    // pop-up changed hands.
    f.log.lines.clear();
    f.panelB->GetPicker()->SetColor(Gwen::ColorToU32(Color(0, 255, 0, 255)), false, false);
    // One SetColor here raises three commits, and the count is part of the check. No
    // "panelA.commit" may appear, or the picker would still be reporting to the panel that had it
    // before.
    EXPECT_EQ(f.log.lines, (std::vector<std::string>{"panelB.commit", "panelB.commit", "panelB.commit"}));
    EXPECT_EQ(f.panelB->GetDisplay()->GetRGBA(), Color(0, 255, 0, 255));
    EXPECT_EQ(f.panelB->GetPropertyValue(), "0.000000 1.000000 0.000000 1.000000");
    EXPECT_EQ(f.panelA->GetPropertyValue(), "1 0 0 1");
}

TEST(TulvedColorEditing, ShowingAColourMovesOnlyThePickerThisPanelOpenedAndWritesNothing) {
    ColorEdFixture f;
    // No picker has been opened yet, so this changes the swatch alone and must not create the
    // pop-up.
    f.panelA->SetColor(Gwen::ColorToU32(Color(1, 2, 3, 255)));
    EXPECT_EQ(f.panelA->GetDisplay()->GetRGBA(), Color(1, 2, 3, 255));
    EXPECT_EQ(ColorEdProp::GetColorPopUp(), nullptr);

    f.panelA->SetPropertyValue("1 0 0 1");
    f.press(f.panelA->GetDisplay());
    f.log.lines.clear();
    const std::string before = f.panelA->GetPropertyValue();
    // SetColor only shows a colour: the swatch and the picker this panel opened turn blue, but the
    // value text stays "1 0 0 1". SetPropertyValue is the call that changes the value.
    f.panelA->SetColor(Gwen::ColorToU32(Color(0, 0, 255, 255)));
    EXPECT_TRUE(f.log.lines.empty());
    EXPECT_EQ(f.panelA->GetPropertyValue(), before);
    // The "before" swatch moves too, so going back to it now gives blue rather than the red the
    // picker was opened with.
    EXPECT_EQ(f.panelA->GetPicker()->GetBefore()->GetRGBA(), Color(0, 0, 255, 255));
    // Another panel's display refresh leaves the picker alone.
    f.panelB->SetColor(Gwen::ColorToU32(Color(0, 255, 0, 255)));
    EXPECT_EQ(f.panelA->GetPicker()->GetBefore()->GetRGBA(), Color(0, 0, 255, 255));
    EXPECT_EQ(f.panelB->GetDisplay()->GetRGBA(), Color(0, 255, 0, 255));
    EXPECT_TRUE(f.log.lines.empty());
}

TEST(TulvedColorEditing, ADisabledEditorOpensNothingAndDisablingTheAnchorHidesThePopUp) {
    ColorEdFixture f;
    f.panelA->SetDisabled(true);
    EXPECT_TRUE(f.panelA->GetDisplay()->Hidden());
    // Disabling hides the swatch, so a click cannot get this far; the direct call shows that
    // OpenPicker refuses by itself.
    f.panelA->OpenPicker(f.panelA);
    EXPECT_EQ(ColorEdProp::GetColorPopUp(), nullptr);
    f.selector->SetDisabled(true);
    f.selector->OpenPicker(f.selector);
    EXPECT_EQ(ColorEdProp::GetColorPopUp(), nullptr);

    f.panelB->OpenPicker(f.panelB);
    ASSERT_NE(ColorEdProp::GetColorPopUp(), nullptr);
    f.panelB->SetDisabled(true);
    EXPECT_TRUE(ColorEdProp::GetColorPopUp()->Hidden());
    // Disabling hides the pop-up but leaves the anchor in place, whereas closing with Return sets
    // it to null. Code that looks for an open picker therefore has to check Hidden() as well as
    // the anchor.
    EXPECT_EQ(ColorEdProp::GetColorPopUp()->GetAnchor(), f.panelB);
    f.panelB->SetDisabled(false);
    EXPECT_FALSE(f.panelB->GetDisplay()->Hidden());
}

TEST(TulvedColorEditing, DeletingAColourEditorHidesThePopUp) {
    ColorEdFixture f;
    f.selector->SetPropertyValue("1 1 1 1", false);
    f.selector->Focus();
    ASSERT_FALSE(ColorEdProp::GetColorPopUp()->Hidden());
    // The pop-up must hide at this call, not when the editor is really removed, because after that
    // its anchor would point at a freed control.
    f.selector->DelayedDelete();
    EXPECT_TRUE(ColorEdProp::GetColorPopUp()->Hidden());
    // The frame carries out the delayed deletion; until then the editor is still a child of the
    // canvas.
    f.frame();
    EXPECT_EQ(f.canvas->FindChildByName("sel"), nullptr);
}

// The pop-up belongs to its canvas; a later canvas must get its own, never
// the freed one.
TEST(TulvedColorEditing, ASecondCanvasGetsAPopUpOfItsOwn) {
    {
        ColorEdFixture first;
        first.selector->Focus();
        ASSERT_NE(ColorEdProp::GetColorPopUp(), nullptr);
    }
    // Leaving the block destroyed the first canvas along with its pop-up, and the shared pointer
    // must have been cleared with them.
    EXPECT_EQ(ColorEdProp::GetColorPopUp(), nullptr);
    ColorEdFixture second;
    second.selector->SetPropertyValue("0 1 0 1", false);
    second.selector->Focus();
    PopUpWindow* popUp = ColorEdProp::GetColorPopUp();
    ASSERT_NE(popUp, nullptr);
    // Checks the owner, because a pop-up tied to another canvas would be neither drawn nor clicked
    // in this one.
    EXPECT_EQ(popUp->GetCanvas(), second.canvas.get());
    EXPECT_EQ(second.pickerColor(), Color(0, 255, 0, 255));
}

TEST(TulvedColorEditing, ThePopUpNextToAnEditorAtTheCanvasEdgeStaysInside) {
    // The selector is 120 by 17, so x = 1160 puts its right side at 1280 and y = 703 its bottom at
    // 720. The rows try the right edge, the bottom edge and the corner where both meet.
    for (const auto& at : std::vector<std::pair<int, int>>{{1160, 300}, {500, 703}, {1160, 703}}) {
        ColorEdFixture f(at.first, at.second);
        f.selector->Focus();
        f.frame();
        ASSERT_NE(ColorEdProp::GetColorPopUp(), nullptr);
        const Gwen::Rect b = ColorEdProp::GetColorPopUp()->GetBounds();
        // The left and top are checked as well, since moving the pop-up away from one edge could
        // push it out over the opposite one.
        EXPECT_GE(b.x, 0);
        EXPECT_GE(b.y, 0);
        EXPECT_LE(b.x + b.w, 1280) << at.first << "," << at.second;
        EXPECT_LE(b.y + b.h, 720) << at.first << "," << at.second;
    }
}

} // namespace TulvedColorEditingTests
