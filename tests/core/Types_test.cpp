#include <gtest/gtest.h>
#include <cinttypes>
#include <cstdio>
#include "core/Types.h"

// Both deliverables must print 64-bit values alike: through PRIu64, never long.
TEST(Types, SixtyFourBitTextIsTheSameOnBothDeliverables) {
    TUL::u64 handle = (TUL::u64(1) << 32) | 4u;
    char text[32];
    std::snprintf(text, sizeof text, "%" PRIu64, handle);
    EXPECT_STREQ("4294967300", text);
}

// Single-precision arithmetic must round to f32 at every step on both
// deliverables (SSE, no excess precision): 16777216 + 1 is not representable.
TEST(Types, FloatArithmeticRoundsToSinglePrecision) {
    volatile TUL::f32 big = 16777216.0f;
    volatile TUL::f32 one = 1.0f;
    TUL::f32 sum = big + one;
    TUL::f32 back = sum - big;
    EXPECT_EQ(0.0f, back);
}
