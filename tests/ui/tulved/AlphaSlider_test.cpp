/*
 * Drives the alpha slider on a kit canvas, by SetAlpha and by pointer drags, and compares its
 * distance from the top, its alpha and the number of change events logged.
 */
#include <gtest/gtest.h>

#include <vector>
#include "ui/tulved/color/AlphaSlider.h"
#include "ui/tulved/KitCanvasFixture.h"

namespace TulvedAlphaSliderTests {

using namespace TulvedKitTest;

struct AlphaSliderFixture : KitCanvasFixture {
    AlphaSliderFixture() {
        slider = new Gwen::Controls::AlphaSlider(canvas.get(), "alpha");
        slider->SetPos(50, 50);
        slider->onSelectionChanged.Add(&log, &KitEventLog::press);
        canvas->LayoutNow();
    }
    Gwen::Controls::AlphaSlider* slider;
    KitEventLog log;
};

TEST(TulvedAlphaSlider, AnAlphaSetReadsBackThroughTheFactor260) {
    struct Case {
        int set, dist, readBack;
    };
    // The values fit a distance of 128 * (1 - alpha / 255) and an alpha of 260 * (1 - distance /
    // 128), both cut to whole numbers and the alpha capped at 255. So 200 gives 27, which reads
    // back as 205.
    for (const Case& c : std::vector<Case>{
             {0, 128, 0}, {1, 127, 2}, {200, 27, 205}, {128, 63, 132}, {254, 0, 255}, {255, 0, 255}}) {
        AlphaSliderFixture f;
        f.slider->SetAlpha(static_cast<unsigned char>(c.set));
        EXPECT_EQ(f.slider->GetSelectedDist(), c.dist) << c.set;
        EXPECT_EQ(f.slider->GetSelectedAlpha(), c.readBack) << c.set;
        EXPECT_EQ(f.log.lines.size(), 1u) << c.set;
    }
    AlphaSliderFixture f;
    EXPECT_EQ(f.slider->GetAlphaAtHeight(2), 255);
    EXPECT_EQ(f.slider->GetAlphaAtHeight(3), 253);
}

TEST(TulvedAlphaSlider, ADragBeyondTheEndsStopsThereAndTheReleaseEndsIt) {
    AlphaSliderFixture f;
    // The slider's top is at 50, so a pointer at y 100 is at distance 50.
    f.moveTo(55, 100);
    f.canvas->InputMouseButton(0, true);
    EXPECT_EQ(f.slider->GetSelectedDist(), 50);
    f.moveTo(55, 400);
    EXPECT_EQ(f.slider->GetSelectedDist(), 128);
    f.moveTo(55, 0);
    EXPECT_EQ(f.slider->GetSelectedDist(), 0);
    f.canvas->InputMouseButton(0, false);
    const size_t events = f.log.lines.size();
    f.moveTo(55, 90);
    EXPECT_EQ(f.slider->GetSelectedDist(), 0);
    EXPECT_EQ(f.log.lines.size(), events);
}

} // namespace TulvedAlphaSliderTests
