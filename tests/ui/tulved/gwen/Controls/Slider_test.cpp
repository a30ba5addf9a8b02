/*
 * Checks how a slider turns values into bar positions and pointer movement back into values,
 * including ranges and sizes that leave the bar no room. KitSlider gives a bar 10 pixels wide that
 * travels 200, so a share of the range times 200 is the bar's X. Its log gets a line for each
 * reported change, and the tests count those lines to tell a real change from a repeated or silent
 * one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include "ui/tulved/KitCanvasFixture.h"
#include "ui/tulved/KitInput.h"
#include "ui/tulved/gwen/Controls/Slider.h"

namespace GwenKitSliderTests {

using namespace TulvedKitTest;
using namespace Gwen::Controls;

// A slider 210 x 20 at (10, 10): its bar runs over 200 pixels.
struct KitSlider : KitCanvasFixture {
    KitSlider() {
        slider = new Slider(canvas.get(), "slider");
        slider->SetBounds(10, 10, 210, 20);
        slider->onValueChanged.Add(&log, &KitEventLog::press);
        canvas->LayoutNow();
    }
    Slider* slider;
    KitEventLog log;
};

TEST(GwenSlider, AValueBeyondTheRangeClampsAndEventsFollowChanges) {
    KitSlider f;
    f.slider->SetRange(0.0f, 10.0f);
    f.slider->SetFloatValue(15.0f);
    EXPECT_FLOAT_EQ(f.slider->GetFloatValue(), 10.0f);
    EXPECT_EQ(f.slider->GetBar()->X(), 200);
    f.slider->SetFloatValue(-3.0f);
    EXPECT_FLOAT_EQ(f.slider->GetFloatValue(), 0.0f);
    EXPECT_EQ(f.log.lines.size(), 2u);
    // Clamps to 0, which is the value already held, so no event follows. The next call does change
    // the value but passes false to keep it silent.
    f.slider->SetFloatValue(-1.0f);
    f.slider->SetFloatValue(4.0f, false);
    EXPECT_EQ(f.log.lines.size(), 2u);
    // 4 of 10 over 200 pixels is 80.
    EXPECT_EQ(f.slider->GetBar()->X(), 80);

    // The keys step the value by one.
    f.slider->Focus();
    kitTap(f, Gwen::Key::Right);
    kitTap(f, Gwen::Key::Up);
    kitTap(f, Gwen::Key::Left);
    // 4 + 1 + 1 - 1 = 5.
    EXPECT_FLOAT_EQ(f.slider->GetFloatValue(), 5.0f);
}

TEST(GwenSlider, WithTwelveNotchesAndClampingItLandsOnANotch) {
    KitSlider f;
    f.slider->SetNotchCount(12);
    f.slider->SetClampToNotches(true);
    for (float wanted : {0.37f, 0.5f, 0.96f, 0.04f}) {
        f.slider->SetFloatValue(wanted);
        const float notch = f.slider->GetNormalisedValue() * 12.0f;
        EXPECT_FLOAT_EQ(notch, std::round(notch)) << wanted;
        // The nearest notch is never more than half a notch away.
        EXPECT_LE(std::fabs(f.slider->GetFloatValue() - wanted), 0.5f / 12.0f) << wanted;
    }
    f.slider->SetFloatValue(0.37f);
    // 0.37 * 12 = 4.44, which rounds to notch 4. The bar then belongs at 66.67, and the fraction
    // is cut off.
    EXPECT_FLOAT_EQ(f.slider->GetNormalisedValue(), 4.0f / 12.0f);
    EXPECT_EQ(f.slider->GetBar()->X(), 66);
}

TEST(GwenSlider, ADragOfTheBarChangesTheValueThroughTheRange) {
    KitSlider f;
    f.slider->SetRange(-50.0f, 50.0f);
    f.slider->SetFloatValue(-50.0f);
    f.log.lines.clear();
    // Grabs the bar 2 pixels from its left edge. That distance is kept during the drag, so only
    // the movement counts: 50 of 200 pixels is a quarter of the range, -50 + 25 = -25.
    f.moveTo(12, 15);
    f.canvas->InputMouseButton(0, true);
    f.moveTo(62, 15);
    EXPECT_FLOAT_EQ(f.slider->GetFloatValue(), -25.0f);
    // The pointer also goes 10 pixels down, which must not move the bar off its line.
    f.moveTo(112, 25);
    EXPECT_FLOAT_EQ(f.slider->GetFloatValue(), 0.0f);
    EXPECT_EQ(f.slider->GetBar()->Y(), 0);
    // Dragged past the end, the bar stops there.
    f.moveTo(400, 15);
    f.canvas->InputMouseButton(0, false);
    EXPECT_FLOAT_EQ(f.slider->GetFloatValue(), 50.0f);
    // One event for each of the three moves; the press and the release add none.
    EXPECT_EQ(f.log.lines.size(), 3u);

    // A press on the slider puts the bar's left edge under the pointer.
    f.clock += 1.0;
    f.click(60, 15);
    // 60 less the slider's left edge at 10 is 50.
    EXPECT_EQ(f.slider->GetBar()->X(), 50);
    EXPECT_FLOAT_EQ(f.slider->GetFloatValue(), -25.0f);
}

TEST(GwenSlider, ARangeOfOneValueAndASliderNoWiderThanItsBarHoldTheMinimum) {
    KitSlider f;
    f.slider->SetRange(5.0f, 5.0f);
    // With equal bounds the share of the range would be zero divided by zero, hence the check for
    // NaN.
    f.slider->SetFloatValue(9.0f);
    EXPECT_FLOAT_EQ(f.slider->GetFloatValue(), 5.0f);
    EXPECT_FALSE(std::isnan(f.slider->GetNormalisedValue()));
    // Upside down: the upper bound is applied first.
    f.slider->SetRange(3.0f, 1.0f);
    // 2 is first cut to the upper bound 1, then raised to the lower bound 3.
    f.slider->SetFloatValue(2.0f);
    EXPECT_FLOAT_EQ(f.slider->GetFloatValue(), 3.0f);

    f.slider->SetRange(0.0f, 1.0f);
    // 8 pixels are fewer than the bar's 10, so there is no travel to divide by and the click must
    // give 0.
    f.slider->SetSize(8, 20);
    f.canvas->LayoutNow();
    f.click(12, 15);
    EXPECT_FLOAT_EQ(f.slider->GetNormalisedValue(), 0.0f);
}

} // namespace GwenKitSliderTests
