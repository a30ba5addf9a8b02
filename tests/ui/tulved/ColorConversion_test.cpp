/*
 * Checks the conversions between HSV and 8-bit channels against fixed tables, with hue in degrees
 * and saturation and value from 0 to 1. Both directions drop fractions, so a round trip need not
 * return the colour it started from.
 */
#include <gtest/gtest.h>

#include <vector>
#include "ui/tulved/color/ColorConversion.h"

namespace TulvedColorConversionTests {

TEST(TulvedColorConversion, HueSaturationValueGiveTheTabledChannels) {
    struct Case {
        float h, s, v;
        Gwen::Color expected;
    };
    // Channels are cut, not rounded: hue 30 puts green at 127.5, giving 127, and hue 359 leaves
    // blue at 255 / 60 = 4.25, giving 4. A negative hue wraps, so -30 acts as 330.
    for (const Case& c : std::vector<Case>{{30, 1, 1, {255, 127, 0, 255}},
                                           {90, 1, 1, {127, 255, 0, 255}},
                                           {359, 1, 1, {255, 0, 4, 255}},
                                           {-30, 1, 1, {255, 0, 127, 255}},
                                           {0, 1, 1, {255, 0, 0, 255}},
                                           {210, 0.5f, 1, {127, 191, 255, 255}},
                                           {0, 0, 1, {255, 255, 255, 255}},
                                           {200, 0, 1, {255, 255, 255, 255}},
                                           {120, 1, 0, {0, 0, 0, 255}}}) {
        const Gwen::Color got = Gwen::HSVToColor(c.h, c.s, c.v);
        EXPECT_EQ(got, c.expected) << c.h << " " << c.s << " " << c.v << " -> " << int(got.r) << " " << int(got.g)
                                   << " " << int(got.b);
    }
}

TEST(TulvedColorConversion, ChannelsGiveWholeDegreeHuesAndTruncatedSaturation) {
    struct Case {
        int r, g, b;
        float h, s, v;
    };
    // Hue is cut to a whole degree after wrapping: (255, 0, 1) gives about -0.24, then 359.76,
    // then 359. For (10, 20, 30) the saturation is (30 - 10) / 30, or 170 of 255. Greys and black
    // have no hue and give 0.
    for (const Case& c : std::vector<Case>{{255, 0, 1, 359, 1, 1},
                                           {255, 128, 0, 30, 1, 1},
                                           {0, 0, 0, 0, 0, 0},
                                           {128, 128, 128, 0, 0, 128 / 255.0f},
                                           {10, 20, 30, 210, 170 / 255.0f, 30 / 255.0f},
                                           {255, 0, 0, 0, 1, 1}}) {
        const Gwen::HSV got = Gwen::RGBtoHSV(c.r, c.g, c.b);
        EXPECT_FLOAT_EQ(got.h, c.h) << c.r << " " << c.g << " " << c.b;
        EXPECT_FLOAT_EQ(got.s, c.s) << c.r << " " << c.g << " " << c.b;
        EXPECT_FLOAT_EQ(got.v, c.v) << c.r << " " << c.g << " " << c.b;
    }
}

} // namespace TulvedColorConversionTests
