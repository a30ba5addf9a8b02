/*
 * Checks the math constants bit for bit, then the helpers that wrap, subtract and measure angles
 * in radians, and the joining of C strings. Most cases sit in small tables run by one loop, with
 * the input or a name printed on failure. Results that must be exact are compared with EXPECT_EQ,
 * and those that collect rounding get a tolerance.
 */
#include <gtest/gtest.h>
#include <bit>
#include <cmath>
#include <string>
#include "utils/AngleUtils.h"
#include "utils/MathConstants.h"

using TUL::f32;
using TUL::u32;
namespace Math = TUL::Math;

TEST(MathConstants, BitsAreFixed) {
    struct Case { const char* name; f32 value; u32 bits; };
    const Case cases[] = {
        {"pi", Math::pi, 0x40490FDBu},
        {"twoPi", Math::twoPi, 0x40C90FDBu},
        {"halfPi", Math::halfPi, 0x3FC90FDBu},
        {"quarterPi", Math::quarterPi, 0x3F490FDBu},
        {"degreesPerRadian", Math::degreesPerRadian, 0x42652EE0u},
        {"radiansPerDegree", Math::radiansPerDegree, 0x3C8EFA35u},
        {"halfTurnDegrees", Math::halfTurnDegrees, 0x43340000u},
    };
    // Comparing bit patterns also catches a change in the last bit, which printed decimals could
    // hide.
    for (const Case& c : cases) EXPECT_EQ(c.bits, std::bit_cast<u32>(c.value)) << c.name;
}

TEST(MathConstants, HalfTurnConvertsExactlyBothWays) {
    // volatile keeps the products at run time, in the build's own float mode.
    volatile f32 pi = Math::pi;
    volatile f32 degrees = 180.0f;
    f32 toDegrees = pi * Math::degreesPerRadian;
    f32 toRadians = degrees * Math::radiansPerDegree;
    // Exact on purpose: a half turn must come out as 180 with no rounding left over, and the way
    // back must give the bits of pi.
    EXPECT_EQ(180.0f, toDegrees);
    EXPECT_EQ(0x40490FDBu, std::bit_cast<u32>(toRadians));
    // radiansPerDegree is also the float nearest to pi/180.
    EXPECT_EQ(Math::radiansPerDegree, static_cast<f32>(3.14159265358979323846 / 180.0));
}

TEST(Angle, WrapAngleKeepsTheBoundsAndFoldsTheRest) {
    struct Case { f32 input; f32 expected; };
    const Case exact[] = {
        {0.0f, 0.0f},
        {Math::pi, Math::pi},
        {-Math::pi, -Math::pi},
        {Math::twoPi, 0.0f},
        {-Math::twoPi, -0.0f},
        {Math::halfPi, Math::halfPi},
    };
    // Both bounds, pi and -pi, come back unchanged instead of being folded onto each other. Zero
    // and minus zero compare equal here, so the sign of the zero is not checked.
    for (const Case& c : exact) EXPECT_EQ(c.expected, TUL::wrapAngle(c.input)) << c.input;
    const Case near[] = {
        {3.0f * Math::halfPi, -Math::halfPi},
        {-3.0f * Math::halfPi, Math::halfPi},
        {3.0f * Math::pi, Math::pi},        // an odd number of half turns stays at +pi
        {7.0f * Math::twoPi + 0.5f, 0.5f},
        {-7.0f * Math::twoPi - 0.5f, -0.5f},
        {100.0f, 100.0f - 16.0f * Math::twoPi},
    };
    // Neighbouring floats near 100 are about 7.6e-6 apart, so the larger inputs cannot be expected
    // to come out exactly.
    for (const Case& c : near) EXPECT_NEAR(c.expected, TUL::wrapAngle(c.input), 2e-5f) << c.input;
    // The sweep checks just the range of the result, so the rounding that builds up in angle does
    // no harm.
    for (f32 angle = -50.0f; angle <= 50.0f; angle += 0.37f) {
        f32 wrapped = TUL::wrapAngle(angle);
        EXPECT_LE(std::fabs(wrapped), Math::pi) << angle;
    }
}

TEST(Angle, AngleDifferenceTakesTheShortWay) {
    // The result is the second angle minus the first: about 6.08 the long way round, folded to
    // -0.2.
    EXPECT_NEAR(-0.2f, TUL::angleDifference(0.1f, Math::twoPi - 0.1f), 1e-6f);
    EXPECT_NEAR(0.2f, TUL::angleDifference(Math::twoPi - 0.1f, 0.1f), 1e-6f);
    EXPECT_NEAR(Math::halfPi, TUL::angleDifference(-Math::pi + 0.25f, -Math::halfPi + 0.25f), 1e-6f);
    EXPECT_EQ(0.0f, TUL::angleDifference(1.0f, 1.0f));
}

TEST(Angle, StrcatAllAppendsUpToTheFirstNull) {
    EXPECT_EQ("Node::Def.name", TUL::strcatAll({"Node::Def", ".", "name", nullptr}));
    // The closing nullptr is optional; the end of the list stops the joining too.
    EXPECT_EQ("Node::Def.name", TUL::strcatAll({"Node::Def", ".", "name"}));
    EXPECT_EQ("ab", TUL::strcatAll({"a", "b", nullptr, "never"}));
    EXPECT_EQ("", TUL::strcatAll({nullptr, "x"}));
    std::string path = "/home/user";
    // This form appends to the string it is given and returns that same object, not a copy.
    std::string& same = TUL::strcatAll(path, {"/", ".config", "/", "Options.xml"});
    EXPECT_EQ(&path, &same);
    EXPECT_EQ("/home/user/.config/Options.xml", path);
    // Long input grows the text instead of running over a buffer.
    std::string longPiece(5000, 'k');
    // 5000 + 1 + 5000 characters.
    EXPECT_EQ(10001u, TUL::strcatAll({longPiece.c_str(), ".", longPiece.c_str()}).size());
}

TEST(Angle, SignedAngleTakesItsSignFromTheTurnAndKeepsTheHalfTurnPositive) {
    using TUL::V2f;
    struct Case { const char* what; V2f from; V2f to; f32 expected; };
    // Makes (-diagonal, -diagonal) a vector of length 1, like the other directions in the table.
    const f32 diagonal = std::sqrt(0.5f);
    const Case cases[] = {
        {"same", V2f(1.0f, 0.0f), V2f(1.0f, 0.0f), 0.0f},
        {"quarter left", V2f(1.0f, 0.0f), V2f(0.0f, 1.0f), Math::halfPi},
        {"quarter right", V2f(1.0f, 0.0f), V2f(0.0f, -1.0f), -Math::halfPi},
        {"half turn", V2f(1.0f, 0.0f), V2f(-1.0f, 0.0f), Math::pi},
        {"half turn a hair below", V2f(1.0f, 0.0f), V2f(-1.0f, -1e-4f), Math::pi},
        {"three eighths right", V2f(1.0f, 0.0f), V2f(-diagonal, -diagonal), -0.75f * Math::pi},
        {"from up, right", V2f(0.0f, 1.0f), V2f(1.0f, 0.0f), -Math::halfPi},
        {"from up, left", V2f(0.0f, 1.0f), V2f(-1.0f, 0.0f), Math::halfPi},
    };
    // In the "hair below" row the dot product is -1, so the angle is a half turn although y is
    // slightly negative. It has to stay at +pi and not jump to -pi.
    for (const Case& c : cases) {
        EXPECT_NEAR(c.expected, TUL::signedAngle(c.from, c.to), 1e-6f) << c.what;
        // The form with one argument measures from (1, 0), so it must agree exactly wherever the
        // start is that axis.
        if (c.from == V2f(1.0f, 0.0f)) {
            EXPECT_EQ(TUL::signedAngle(c.from, c.to), TUL::signedAngle(c.to)) << c.what;
        }
    }
}

TEST(Angle, SignedAngleClampsADotProductJustPastOne) {
    using TUL::V2f;
    // (6, 4) divided by its length is a unit vector whose dot product with
    // itself rounds to just above 1, where arccos gives NaN.
    const V2f raw(6.0f, 4.0f);
    const V2f u = raw / std::sqrt(raw.x * raw.x + raw.y * raw.y);
    // Guards the premise: if the rounding did not pass 1 here, the two checks below would pass
    // without testing the clamp.
    ASSERT_GT(u.x * u.x + u.y * u.y, 1.0f);
    ASSERT_LT(u.x * -u.x + u.y * -u.y, -1.0f);
    EXPECT_EQ(0.0f, TUL::signedAngle(u, u));
    EXPECT_EQ(Math::pi, TUL::signedAngle(u, -u));
    // A direction a hair longer than 1 along the axis, as a division by a
    // rounded length leaves it.
    const f32 past = std::nextafter(1.0f, 2.0f);
    EXPECT_EQ(0.0f, TUL::signedAngle(V2f(past, 0.0f)));
    EXPECT_EQ(Math::pi, TUL::signedAngle(V2f(-past, 0.0f)));
    // Across the axis x is 0, which gives the quarter turn, and the excess in y must not change
    // it.
    EXPECT_EQ(Math::halfPi, TUL::signedAngle(V2f(0.0f, past)));
    EXPECT_EQ(-Math::halfPi, TUL::signedAngle(V2f(0.0f, -past)));
}
