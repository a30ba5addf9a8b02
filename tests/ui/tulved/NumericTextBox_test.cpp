#include <gtest/gtest.h>

#include <string>
#include <vector>
#include "ui/tulved/widgets/HorizontalSlider.h"
#include "ui/tulved/KitCanvasFixture.h"
#include "ui/tulved/KitInput.h"
#include "ui/tulved/widgets/NumericTextBox.h"

namespace TulvedNumericBoxTests {

using namespace TulvedKitTest;
using namespace Gwen::Controls;

struct KitNumberBox : KitCanvasFixture {
    KitNumberBox() {
        box = new NumericTextBox(canvas.get(), "box");
        box->SetPos(10, 10);
        box->onValueChanged.Add(&log, &KitEventLog::press);
        canvas->LayoutNow();
    }
    NumericTextBox* box;
    KitEventLog log;
};

TEST(TulvedNumericTextBox, ANewBoxShowsZeroAndHoldsTheMinimumUntilRead) {
    KitNumberBox f;
    EXPECT_EQ(f.box->GetText(), "0");
    EXPECT_FLOAT_EQ(f.box->GetValue(), -100000000.0f);
    f.box->ReadText();
    EXPECT_FLOAT_EQ(f.box->GetValue(), 0.0f);
    // The value changed without focus, so the text shows it formatted.
    EXPECT_EQ(f.box->GetText(), "0.000");
    EXPECT_FALSE(f.log.lines.empty());
}

TEST(TulvedNumericTextBox, ClampingTakesTheUpperBoundFirst) {
    struct Case {
        float min, max, value, expected;
    };
    for (const Case& c : std::vector<Case>{{0, 1, 5, 1}, {0, 1, -2, 0}, {0, 1, 0.25f, 0.25f}, {3, 1, 2, 3}, {3, 1, 0, 3}}) {
        KitNumberBox f;
        f.box->SetMin(c.min);
        f.box->SetMax(c.max);
        f.box->SetValue(c.value);
        EXPECT_FLOAT_EQ(f.box->GetValue(), c.expected) << c.min << " " << c.max << " " << c.value;
    }
}

TEST(TulvedNumericTextBox, SetValueRewritesTheTextOnlyWithoutFocus) {
    KitNumberBox f;
    f.box->SetValue(0.5f);
    EXPECT_EQ(f.box->GetText(), "0.500");
    EXPECT_FALSE(f.log.lines.empty());
    f.log.lines.clear();
    f.box->SetValue(0.5f);
    EXPECT_TRUE(f.log.lines.empty());
    f.box->Focus();
    f.box->SetValue(0.75f);
    EXPECT_EQ(f.box->GetText(), "0.500");
    EXPECT_FLOAT_EQ(f.box->GetValue(), 0.75f);
}

TEST(TulvedNumericTextBox, OnlyTheCharactersOfADecimalNumberAreTaken) {
    struct Case {
        std::string start;
        int caret;
        std::string typed;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"12", 0, "-", "-12"}, {"12", 1, "-", "12"},   {"-12", 0, "-", "-12"}, {"1.5", 3, ".", "1.5"},
        {"", 0, "1e3", "1e3"}, {"", 0, "--1", "-1"},   {"7", 1, "+x", "7"},    {"", 0, "0.25", "0.25"},
        {"1e5", 3, "e", "1e5"}, {"1", 1, "e-5", "1e-5"}, {"1", 1, "E+2", "1E+2"}, {"15", 1, "-", "15"},
    };
    for (const Case& c : cases) {
        KitNumberBox f;
        // Focused first: without the focus every text change is rewritten
        // in the box's format.
        f.box->Focus();
        f.box->SetText(c.start);
        f.box->SetCursorPos(c.caret);
        f.box->SetCursorEnd(c.caret);
        kitType(f, c.typed);
        EXPECT_EQ(f.box->GetText(), c.expected) << c.start << " + " << c.typed;
    }
    // A paste is checked whole.
    KitNumberBox g;
    g.box->Focus();
    g.box->SetText("");
    g.box->InsertText("1e3x");
    EXPECT_EQ(g.box->GetText(), "");
    g.box->InsertText("1e3");
    EXPECT_EQ(g.box->GetText(), "1e3");
}

// Typed over its text, the box takes a value only at Return and only when
// the text is a whole finite number as typed: a number no float holds, one
// that lost a refused character on the way ("-inf 3" shows "-3"), an
// empty text or letters give the old value back, text and all. No prefix
// that happened to be a number ("1e3" on the way to "1e39") is taken.
TEST(TulvedNumericTextBox, ATextThatIsNoWholeNumberAsTypedGivesTheOldValueBack) {
    struct Case {
        const char* typed;
        const char* shown;
        float value;
    } cases[] = {{"1e39 5", "10.000", 10.0f}, {"1e999", "10.000", 10.0f}, {"-inf 3", "10.000", 10.0f},
                 {"", "10.000", 10.0f},       {"nan", "10.000", 10.0f},   {"-1e39", "10.000", 10.0f},
                 {"1e3", "1000.000", 1000.0f}, {"-2.5e1", "-25.000", -25.0f}};
    for (const Case& c : cases) {
        KitNumberBox f;
        f.box->SetMax(1e30f);
        f.box->SetMin(-1e30f);
        f.box->SetValue(10.0f);
        ASSERT_EQ(f.box->GetText(), "10.000");
        f.box->Focus();
        f.box->SelectAll();
        kitTap(f, Gwen::Key::Backspace);
        f.log.lines.clear();
        kitType(f, c.typed);
        EXPECT_FLOAT_EQ(f.box->GetValue(), 10.0f) << c.typed << ": taken before Return";
        EXPECT_TRUE(f.log.lines.empty()) << c.typed;
        kitTap(f, Gwen::Key::Return);
        EXPECT_EQ(f.box->GetText(), c.shown) << c.typed;
        EXPECT_FLOAT_EQ(f.box->GetValue(), c.value) << c.typed;
    }
    // A refused character spoils only the text it was typed into: typed
    // over whole again, the box takes the new number.
    KitNumberBox f;
    f.box->SetValue(10.0f);
    f.box->Focus();
    f.box->SelectAll();
    kitType(f, "4x");
    f.box->SelectAll();
    kitType(f, "45");
    kitTap(f, Gwen::Key::Return);
    EXPECT_FLOAT_EQ(f.box->GetValue(), 45.0f);
}

TEST(TulvedNumericTextBox, StepKeysStepAndShiftMakesThemHomeAndEnd) {
    KitNumberBox f;
    f.box->SetValue(1.0f);
    f.box->Focus();
    kitTap(f, Gwen::Key::Up);
    EXPECT_FLOAT_EQ(f.box->GetValue(), 1.1f);
    EXPECT_EQ(f.box->GetText(), "1.100");
    EXPECT_EQ(f.box->GetSelection(), "1.100");
    kitTap(f, Gwen::Key::Down);
    kitTap(f, Gwen::Key::Down);
    EXPECT_EQ(f.box->GetText(), "0.900");

    f.box->SetCursorPos(2);
    f.box->SetCursorEnd(2);
    f.canvas->InputKey(Gwen::Key::Shift, true);
    EXPECT_FALSE(f.canvas->InputKey(Gwen::Key::Up, true));
    f.canvas->InputKey(Gwen::Key::Shift, false);
    EXPECT_EQ(f.box->GetText(), "0.900");
    EXPECT_EQ(f.box->GetCursorPos(), 0);

    // Typed past the maximum, the value stops there at Return, which shows
    // it so.
    f.box->SetMax(2.0f);
    f.box->SelectAll();
    kitType(f, "75");
    kitTap(f, Gwen::Key::Return);
    EXPECT_FLOAT_EQ(f.box->GetValue(), 2.0f);
    EXPECT_EQ(f.box->GetText(), "2.000");
    // A step from a text that is no number steps from the last value.
    f.box->Focus();
    f.box->SelectAll();
    kitType(f, "1e");
    kitTap(f, Gwen::Key::Down);
    EXPECT_FLOAT_EQ(f.box->GetValue(), 1.9f);
    EXPECT_EQ(f.box->GetText(), "1.900");
}

TEST(TulvedNumericTextBox, EscapeFiresOnEscapeOnPressAndGivesUpTheFocusOnRelease) {
    KitNumberBox f;
    KitEventLog escapes;
    f.box->onEscape.Add(&escapes, &KitEventLog::down);
    f.box->Focus();
    f.canvas->InputKey(Gwen::Key::Escape, true);
    EXPECT_EQ(escapes.lines.size(), 1u);
    EXPECT_TRUE(f.box->HasFocus());
    f.canvas->InputKey(Gwen::Key::Escape, false);
    EXPECT_FALSE(f.box->HasFocus());
}

TEST(TulvedTextBoxHex, StartsWithEightZerosAndTakesAnyText) {
    KitCanvasFixture f;
    auto* box = new TextBoxHex(f.canvas.get());
    EXPECT_EQ(box->GetText(), "00000000");
    box->SetText("");
    box->Focus();
    kitType(f, "ff0000g");
    EXPECT_EQ(box->GetText(), "ff0000g");
}

TEST(TulvedNumericSliderBox, TheSliderAtAQuarterOfMinusOneToOneShowsMinusHalf) {
    KitCanvasFixture f;
    auto* box = new NumericSliderBox(f.canvas.get());
    box->SetBounds(10, 10, 200, 20);
    box->SetMin(-1.0f);
    box->SetMax(1.0f);
    box->SetPrecision(3);
    f.canvas->LayoutNow();
    EXPECT_EQ(box->GetSlider()->Width(), 150);
    EXPECT_EQ(box->GetSlider()->X(), 50);
    box->GetSlider()->SetFloatValue(-0.5f);
    EXPECT_FLOAT_EQ(box->GetSlider()->GetNormalisedValue(), 0.25f);
    EXPECT_EQ(box->GetText(), "-0.500");
    EXPECT_FLOAT_EQ(box->GetValue(), -0.5f);
    // And back: a value set in the box moves the slider.
    box->SetValue(0.5f);
    EXPECT_FLOAT_EQ(box->GetSlider()->GetNormalisedValue(), 0.75f);
}

TEST(TulvedHorizontalSlider, BarAndValueMapWithAndWithoutNotches) {
    KitCanvasFixture f;
    auto* slider = new HorizontalSlider(f.canvas.get());
    slider->SetBounds(0, 0, 110, 20);
    f.canvas->LayoutNow();
    slider->SetFloatValue(0.5f);
    EXPECT_EQ(slider->GetBar()->X(), 55);
    slider->SetFloatValue(1.0f);
    // Held inside: never past width - 10.
    EXPECT_EQ(slider->GetBar()->X(), 100);

    // Clamped to 4 notches, a press at 60 of 100 free pixels is notch 2.
    slider->SetClampToNotches(true);
    slider->SetNotchCount(4);
    f.click(60, 10);
    EXPECT_FLOAT_EQ(slider->GetNormalisedValue(), 0.5f);
    // The last notch.
    f.clock += 1.0;
    f.click(105, 10);
    EXPECT_FLOAT_EQ(slider->GetNormalisedValue(), 1.0f);

    // No wider than its bar: a drag of the bar gives the value 0.
    slider->SetSize(10, 20);
    f.canvas->LayoutNow();
    f.clock += 1.0;
    f.moveTo(5, 10);
    f.canvas->InputMouseButton(0, true);
    f.moveTo(8, 10);
    f.canvas->InputMouseButton(0, false);
    EXPECT_FLOAT_EQ(slider->GetNormalisedValue(), 0.0f);
}

TEST(TulvedHorizontalSliderLabeled, ZeroTo250Over3250PixelsReads125AtItsMiddle) {
    KitCanvasFixture f;
    f.canvas->SetSize(4000, 300);
    auto* slider = new HorizontalSliderLabeled(f.canvas.get());
    slider->SetBounds(0, 0, 3250, 24);
    slider->SetNotchCount(250);
    slider->SetRange(0.0f, 250.0f);
    slider->SetClampToNotches(true);
    f.canvas->LayoutNow();
    slider->SetFloatValue(125.0f);
    f.frame();
    const KitDrawCall* label = f.renderer.findText("125.0");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->rect.x, 125 * 13);
    EXPECT_EQ(label->rect.y, 24 / 3);
    EXPECT_EQ(slider->GetBar()->X(), 125 * 13);
    slider->SetFloatValue(10.0f);
    EXPECT_EQ(slider->GetBar()->X(), 130);
}

} // namespace TulvedNumericBoxTests
