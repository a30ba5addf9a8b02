#include <gtest/gtest.h>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <string>
#include "core/Layer.h"
#include "core/Symbol.h"
#include "core/properties/EnumDescriptor.h"
#include "Kestrane/GameEnums.h"
#include "core/properties/ValueType.h"
#include "support/TempDir.h"
#include "utils/MathConstants.h"
#include "utils/StringConversions.h"
#include "support/TestPaths.h"

using namespace TUL;
namespace SU = TUL::StringUtils;

namespace {
u32 bits(f32 value) {
    u32 b;
    std::memcpy(&b, &value, sizeof b);
    return b;
}
} // namespace

TEST(StringConversions, FloatsTrimTrailingZerosToOneDecimal) {
    struct Case {
        f32 value;
        const char* format;
        const char* text;
    } cases[] = {
        {1.0f, nullptr, "1.0"},       {2.5f, nullptr, "2.5"},        {0.125f, nullptr, "0.125"},
        {3.0f, nullptr, "3.0"},       {0.0f, nullptr, "0.0"},        {-0.0004f, nullptr, "-0.0004"},
        {-0.0f, nullptr, "-0.0"},     {1e-7f, "%.3f", "0.0000001"},   {100.0f, "%.0f", "100"},
        {1.23456f, "%.5f", "1.23456"}, {-12.5f, "%.3f", "-12.5"},    {1000000.0f, nullptr, "1000000.0"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.text, SU::toStringF32(c.value, c.format)) << c.value;
    EXPECT_EQ("0.5", SU::toStringF64(0.5, nullptr));
    EXPECT_EQ("0.123457", SU::toStringF64(0.1234567, nullptr));
    // Not a fixed-point number: left alone rather than mangled.
    std::string nan = SU::toStringF32(std::numeric_limits<f32>::quiet_NaN(), nullptr);
    EXPECT_NE(std::string::npos, nan.find("nan"));
    EXPECT_EQ("1.000e+00", SU::toStringF32(1.0f, "%.3e"));
}

// A float whose format's text would read back as another float is written
// with the fewest digits that read back as itself; every float the format
// keeps is written exactly as the format writes it, so unchanged data saves
// the same bytes.
TEST(StringConversions, FloatsTheFormatWouldChangeGetTheDigitsTheyNeed) {
    struct Case {
        f32 value;
        const char* format;
        const char* text;
    } cases[] = {
        {0.0005f, nullptr, "0.0005"},  {1e-30f, nullptr, "1e-30"},      {30.0235f, nullptr, "30.0235"},
        {0.1f, nullptr, "0.1"},        {0.0005f, "%.4f", "0.0005"},    {0.123456f, "%.4f", "0.123456"},
        {-2.75f, nullptr, "-2.75"},    {16777216.0f, nullptr, "16777216.0"}, {1e30f, "%.0f", "1000000015047466219876688855040"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.text, SU::toStringF32(c.value, c.format)) << c.value;
    EXPECT_EQ("0.0005 1e-30", SU::toStringV2f(V2f(0.0005f, 1e-30f)));
    EXPECT_EQ("0.0005, 2.5", SU::toStringF32Array({0.0005f, 2.5f}));
    // Other formats are the caller's: left as they are.
    EXPECT_EQ("5.000e-04", SU::toStringF32(0.0005f, "%.3e"));

    // Every float of a sweep reads back as itself; one the format kept has
    // the format's text.
    u32 state = 12345u;
    for (int i = 0; i < 20000; ++i) {
        state = state * 1664525u + 1013904223u;
        f32 value;
        std::memcpy(&value, &state, sizeof value);
        if (!std::isfinite(value)) continue;
        const std::string text = SU::toStringF32(value, nullptr);
        f32 back = 0.0f;
        SU::fromStringF32(back, text.c_str());
        ASSERT_EQ(bits(back), bits(value)) << text;
        char printed[512];
        std::snprintf(printed, sizeof printed, "%.3f", static_cast<double>(value));
        if (static_cast<f32>(std::strtod(printed, nullptr)) != value) continue;
        std::string kept = printed;
        while (kept.back() == '0' && kept[kept.size() - 2] != '.') kept.pop_back();
        EXPECT_EQ(kept, text);
    }
}

// What a row of a floating-point type takes from the designer: as many
// whole finite numbers as the type has components.
TEST(StringConversions, ATypedFloatValueIsWholeAndFinite) {
    struct Case {
        u32 code;
        const char* text;
        bool accepted;
    } cases[] = {
        {ValueType::Vec2f, "1 2", true},          {ValueType::Vec2f, " -1.5e2\t2 ", true},
        {ValueType::Vec2f, "nan nan", false},     {ValueType::Vec2f, "1e39 5", false},
        {ValueType::Vec2f, "", false},            {ValueType::Vec2f, "1", false},
        {ValueType::Vec2f, "1 2 3", false},       {ValueType::Vec2f, "1,2", false},
        {ValueType::Vec2f, "inf 0", false},       {ValueType::Vec2f, "1x 2", false},
        {ValueType::F32, "1e999", false},         {ValueType::F32, "3.5", true},
        {ValueType::F64, "1e39", true},           {ValueType::F64, "1e999", false},
        {ValueType::Rotation, "30", true},        {ValueType::Rotation, "nan", false},
        {ValueType::Color4f, "1 0 0 1", true},    {ValueType::Color4f, "1 0 0", false},
        {ValueType::Vec3f, "0 0 0", true},        {ValueType::I32, "", true},
        {ValueType::SymbolName, "nan", true},
    };
    for (const Case& c : cases) EXPECT_EQ(c.accepted, SU::isFiniteValueText(c.code, c.text)) << c.code << " '" << c.text << "'";
}

// Every form of number text reads to the very double, and stops at the very
// character, that the C library's own reading gives in the "C" locale: the
// plain decimals read the quick way as much as the forms it leaves alone.
TEST(StringConversions, NumbersReadAsTheCLibraryReadsThem) {
    const char* texts[] = {
        "0", "-0", "1", "12.5", "-3.25", "0.1", "0.30000000000000004", "00017", "1.", "1e5", "2.5E-3",
        "1.5e", "1.5e+", "1.5f", "12abc", "1,5", "7 8", "123456789012345678901234567890.5",
        "3.4028235677973366e38", "2.2250738585072014e-308", "4.9e-324", "1e-400", "1e400", "-1e400",
        "0x1A", "-0x10", "0X8p1", "+3", " 7", "\t-2", "-", "-.5", ".5", "inf", "-inf", "nan", "", "e5",
    };
    for (const char* text : texts) {
        const char* end = nullptr;
        const f64 value = SU::parseF64(text, &end);
        char* expectedEnd = nullptr;
        const f64 expected = std::strtod(text, &expectedEnd);
        u64 a = 0, b = 0;
        std::memcpy(&a, &value, sizeof a);
        std::memcpy(&b, &expected, sizeof b);
        EXPECT_EQ(b, a) << "'" << text << "'";
        EXPECT_EQ(expectedEnd - text, end - text) << "'" << text << "'";
    }
}

TEST(StringConversions, IntegersAreReadWholeThenCutToTheirWidth) {
    u32 u = 0;
    SU::fromStringU32(u, "-1");
    EXPECT_EQ(4294967295u, u);
    SU::fromStringU32(u, "4294967295");
    EXPECT_EQ(4294967295u, u);
    SU::fromStringU32(u, "");
    EXPECT_EQ(0u, u);
    i32 i = 0;
    SU::fromStringI32(i, "-2147483648");
    EXPECT_EQ(std::numeric_limits<i32>::min(), i);
    SU::fromStringI32(i, "12abc");
    EXPECT_EQ(12, i);
    u16 s = 0;
    SU::fromStringU16(s, "65535");
    EXPECT_EQ(65535, s);
    u64 big = 0;
    SU::fromStringU64(big, "18446744073709551615");
    EXPECT_EQ(std::numeric_limits<u64>::max(), big);
    i64 negative = 0;
    SU::fromStringI64(negative, "-9223372036854775807");
    EXPECT_EQ(-9223372036854775807LL, negative);

    EXPECT_EQ("4294967300", SU::toStringU64((u64(1) << 32) + 4));
    EXPECT_EQ("-9223372036854775808", SU::toStringI64(std::numeric_limits<i64>::min()));
    EXPECT_EQ("4294967295", SU::toStringU32(4294967295u));
    EXPECT_EQ("-128", SU::toStringI8(-128));
    EXPECT_EQ("255", SU::toStringU8(255));
}

TEST(StringConversions, OnlyTheExactTextTrueIsTrue) {
    EXPECT_TRUE(SU::fromStringBool("true"));
    for (const char* text : std::initializer_list<const char*>{"TRUE", "True", "1", " true", "true ", "yes", "", nullptr})
        EXPECT_FALSE(SU::fromStringBool(text)) << (text ? text : "(null)");
    V3bool flags;
    SU::fromStringV3bool(flags, "true TRUE true");
    EXPECT_EQ(V3bool(true, false, true), flags);
    EXPECT_EQ("true false true", SU::toStringV3bool(V3bool(true, false, true)));
}

TEST(StringConversions, ComponentListsSplitOnBlanksOnly) {
    struct Case {
        const char* text;
        V2f expected;
    } cases[] = {
        {"1.5 -2", {1.5f, -2.0f}}, {"  3 4", {3.0f, 4.0f}}, {"7", {7.0f, 0.0f}}, {"1,2", {1.0f, 0.0f}},
        {"", {0.0f, 0.0f}},        {"x y", {0.0f, 0.0f}},   {"1  2", {1.0f, 2.0f}},
    };
    for (const Case& c : cases) {
        V2f v(99.0f, 99.0f);
        SU::fromStringV2f(v, c.text);
        EXPECT_EQ(c.expected, v) << c.text;
    }
    V2u unsignedPair;
    SU::fromStringV2u(unsignedPair, "-1 7");
    EXPECT_EQ(V2u(4294967295u, 7u), unsignedPair);
    V4f colour;
    SU::fromStringV4f(colour, "0.5 0.25 1", ' ');
    EXPECT_EQ(V4f(0.5f, 0.25f, 1.0f, 0.0f), colour);
    V3i semicolons;
    SU::fromStringV3i(semicolons, "1;-2;3", ';');
    EXPECT_EQ(V3i(1, -2, 3), semicolons);
    EXPECT_EQ("1.0 -2.5 0.125", SU::toStringV3f(V3f(1.0f, -2.5f, 0.125f)));
    EXPECT_EQ("-1 2", SU::toStringV2i(V2i(-1, 2)));
}

TEST(StringConversions, ElementListsFollowTheirPieces) {
    Symbol::clearLevelTable();
    std::vector<Symbol> symbols;
    SU::fromStringSymbolArray(symbols, "a,b,");
    ASSERT_EQ(2u, symbols.size());
    EXPECT_STREQ("a", symbols[0].c_str());
    EXPECT_STREQ("b", symbols[1].c_str());
    SU::fromStringSymbolArray(symbols, ",a");
    ASSERT_EQ(2u, symbols.size());
    EXPECT_TRUE(symbols[0].empty());
    EXPECT_STREQ("a", symbols[1].c_str());
    SU::fromStringSymbolArray(symbols, "a, b");
    ASSERT_EQ(2u, symbols.size());
    EXPECT_STREQ("b", symbols[1].c_str());
    SU::fromStringSymbolArray(symbols, "");
    EXPECT_TRUE(symbols.empty());
    std::vector<FixedSymbol> fixed;
    SU::fromStringFixedSymbolArray(fixed, " tagA ,, tagB");
    ASSERT_EQ(3u, fixed.size());
    EXPECT_STREQ("tagA", fixed[0].c_str());
    EXPECT_TRUE(fixed[1].empty());
    EXPECT_STREQ("tagB", fixed[2].c_str());

    i32Array numbers{9};
    SU::fromStringI32Array(numbers, "1,,2");
    EXPECT_EQ((i32Array{1, 0, 2}), numbers);
    SU::fromStringI32Array(numbers, "");
    EXPECT_TRUE(numbers.empty());
    SU::fromStringI32Array(numbers, " ");
    EXPECT_EQ((i32Array{0}), numbers);
    u8Array bytes;
    SU::fromStringU8Array(bytes, "1, 255, 256");
    EXPECT_EQ((u8Array{1, 255, 0}), bytes);

    V2fArray points;
    SU::fromStringV2fArray(points, "1 2, 3 4");
    EXPECT_EQ((V2fArray{{1, 2}, {3, 4}}), points);
    // A point with one number doesn't borrow from the next point.
    SU::fromStringV2fArray(points, "5, 3 4");
    EXPECT_EQ((V2fArray{{5, 0}, {3, 4}}), points);

    EXPECT_EQ("a,,c", SU::toStringSymbolArray({Symbol("a"), Symbol(), Symbol("c")}));
    EXPECT_EQ("", SU::toStringSymbolArray({}));
    EXPECT_EQ("1.0, 2.5", SU::toStringF32Array({1.0f, 2.5f}));
    EXPECT_EQ("001, 002", SU::toStringI32Array({1, 2}, "%.3i"));
    EXPECT_EQ("1, -2", SU::toStringI32Array({1, -2}));
    EXPECT_EQ("0.5 1.0, -3.0 4.25", SU::toStringV2fArray({{0.5f, 1.0f}, {-3.0f, 4.25f}}));
    EXPECT_EQ("", SU::toStringV2fArray({}));
}

// Lists whose last symbol is empty: what loaded is written so that it reads
// back whole, each line of the fixture (found by the fuzz target of the
// text forms, where such a list lost an element at every save).
TEST(StringConversions, SymbolListsEndingInAnEmptySymbolReadBackWhole) {
    Symbol::clearLevelTable();
    std::ifstream fixture(KestraneTest::fixturesDir() + "/properties/symbol-lists-ending-empty.txt");
    std::string line;
    int lines = 0;
    while (std::getline(fixture, line)) {
        SCOPED_TRACE("[" + line + "]");
        ++lines;
        for (const u32 code : {u32(ValueType::SymbolList), u32(ValueType::FixedSymbolList)}) {
            std::vector<Symbol> symbols, symbolsBack;
            std::vector<FixedSymbol> fixed, fixedBack;
            void* first = code == ValueType::SymbolList ? static_cast<void*>(&symbols) : &fixed;
            void* second = code == ValueType::SymbolList ? static_cast<void*>(&symbolsBack) : &fixedBack;
            SU::fromString(first, code, line.c_str());
            std::string written, again;
            ASSERT_TRUE(SU::toText(written, code, first));
            SU::fromString(second, code, written.c_str());
            ASSERT_TRUE(SU::toText(again, code, second));
            EXPECT_EQ(written, again);
            EXPECT_EQ(symbols, symbolsBack);
            EXPECT_EQ(fixed, fixedBack);
        }
    }
    EXPECT_EQ(4, lines);
    EXPECT_EQ(",,", SU::toStringSymbolArray({Symbol(), Symbol()}));
    EXPECT_EQ("a,,", SU::toStringFixedSymbolArray({FixedSymbol("a"), FixedSymbol()}));
    EXPECT_EQ("a,,c", SU::toStringSymbolArray({Symbol("a"), Symbol(), Symbol("c")}));
}

// A symbol list whose names end in bytes that start no UTF-8 character
// reads back to itself: saving it again never shortens it.
TEST(StringConversions, SymbolListsAreAFixedPointAfterOneRoundTrip) {
    const char* written = "a\xFF\xFF\xFF,b\xF5,c\xC3";
    std::vector<Symbol> first;
    SU::fromString(&first, ValueType::SymbolList, written);
    std::string text;
    ASSERT_TRUE(SU::toText(text, ValueType::SymbolList, &first));
    EXPECT_EQ("a\xFF\xFF\xFF,b\xF5,c", text);
    std::vector<Symbol> second;
    SU::fromString(&second, ValueType::SymbolList, text.c_str());
    EXPECT_EQ(first, second);
    std::string again;
    ASSERT_TRUE(SU::toText(again, ValueType::SymbolList, &second));
    EXPECT_EQ(text, again);
}

// The text forms' fuzz target found these: a symbol read from "\n\xC0\xD4"
// and a symbol list read from "\xF1\xF1" lost a byte at every save. Each
// file is the target's input: the first byte picks the value type, the
// rest is the text. Read, written, read and written again: the same text.
TEST(StringConversions, FuzzFindingsOfSymbolTextsAreAFixedPoint) {
    Symbol::clearLevelTable();
    const struct {
        const char* file;
        u32 code;
        const char* written;
    } cases[] = {
        {"symbol-of-invalid-lead-bytes-shrinks.bin", ValueType::SymbolName, "\xC0"},
        {"symbol-list-ending-in-F1-bytes-shrinks.bin", ValueType::SymbolList, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string input =
            KestraneTest::readAll(KestraneTest::fixturesDir() + "/fuzz-findings/text_forms/" + c.file);
        ASSERT_GT(input.size(), 1u);
        const std::string text = input.substr(1);
        ValueType::visit(c.code, 0, [&](auto tag) {
            using T = typename decltype(tag)::type;
            T first{}, second{};
            SU::fromString(&first, c.code, text.c_str());
            std::string written, again;
            EXPECT_TRUE(SU::toText(written, c.code, &first));
            SU::fromString(&second, c.code, written.c_str());
            EXPECT_TRUE(SU::toText(again, c.code, &second));
            if (c.written) {
                EXPECT_EQ(c.written, written);
            }
            EXPECT_EQ(written, again);
            EXPECT_TRUE(first == second);
            return 0;
        });
    }
    Symbol::clearLevelTable();
}

TEST(StringConversions, LongTextsAreWrittenAndReadWhole) {
    Symbol::clearLevelTable();
    std::vector<Symbol> names;
    for (int i = 0; i < 600; ++i) names.emplace_back("someQuiteLongNodeName_" + std::to_string(i));
    std::string text;
    ASSERT_TRUE(SU::toText(text, ValueType::SymbolList, &names));
    EXPECT_GT(text.size(), 12000u);
    std::vector<Symbol> back;
    SU::fromString(&back, ValueType::SymbolList, text.c_str());
    EXPECT_EQ(names, back);

    V2fArray points;
    for (int i = 0; i < 2000; ++i) points.emplace_back(i * 0.5f, -i * 0.25f);
    ASSERT_TRUE(SU::toText(text, ValueType::V2fList, &points));
    V2fArray pointsBack;
    SU::fromString(&pointsBack, ValueType::V2fList, text.c_str());
    EXPECT_EQ(points, pointsBack);

    std::string longString(20000, 'x');
    ASSERT_TRUE(SU::toText(text, ValueType::String, &longString));
    EXPECT_EQ(longString, text);
    // A huge float under a large precision is not cut either.
    f32 huge = 3.0e38f;
    ASSERT_TRUE(SU::toText(text, ValueType::F32, &huge, "%.20f"));
    f32 hugeBack = 0;
    SU::fromString(&hugeBack, ValueType::F32, text.c_str());
    EXPECT_EQ(huge, hugeBack);
}

TEST(StringConversions, RotationsAreDegreesInText) {
    std::string text;
    f32 quarter = Math::halfPi;
    ASSERT_TRUE(SU::toText(text, ValueType::Rotation, &quarter));
    EXPECT_EQ("90.0", text);
    f32 angle = 0;
    // Degrees times 0.017453292 in double precision, rounded to a float
    // once: "90" is the float nearest to 1.5707963, one unit below halfPi.
    const struct {
        const char* text;
        u32 bits;
    } reads[] = {{"90", 0x3FC90FDAu}, {"180", 0x40490FDAu}, {"360", 0x40C90FDAu}, {"-45.5", 0xBF4B4BC3u},
                 {"0.1", 0x3AE4C388u}, {"0", 0u}};
    for (const auto& r : reads) {
        SU::fromString(&angle, ValueType::Rotation, r.text);
        EXPECT_EQ(r.bits, bits(angle)) << r.text;
    }
    SU::fromString(&angle, ValueType::Rotation, "-45.5");
    ASSERT_TRUE(SU::toText(text, ValueType::Rotation, &angle));
    EXPECT_EQ("-45.5", text);
}

// A rotation read, written and read again keeps its value from then on, so
// saving a level again never drifts it, also at angles far beyond a turn
// (once a thousandth of a degree per save at 12345.678).
TEST(StringConversions, RotationTextsReachAFixedPointAfterOneRoundTrip) {
    std::vector<std::string> texts = {"12345.678", "-12345.678", "359.9", "1e7", "-98765.4321", "0.0005"};
    for (int step = -30000; step <= 30000; ++step)
        texts.push_back(std::to_string(step * 0.7001));
    for (const std::string& text : texts) {
        f32 first = 0, second = 0, third = 0;
        SU::fromString(&first, ValueType::Rotation, text.c_str());
        std::string written, again;
        ASSERT_TRUE(SU::toText(written, ValueType::Rotation, &first));
        SU::fromString(&second, ValueType::Rotation, written.c_str());
        ASSERT_TRUE(SU::toText(again, ValueType::Rotation, &second));
        ASSERT_EQ(written, again) << text;
        SU::fromString(&third, ValueType::Rotation, again.c_str());
        ASSERT_EQ(bits(second), bits(third)) << text << " wrote " << written;
    }
    // The usual precision stays where it suffices.
    f32 angle = 0;
    SU::fromString(&angle, ValueType::Rotation, "12345.678");
    std::string text;
    SU::toText(text, ValueType::Rotation, &angle);
    EXPECT_EQ("12345.678", text);
}

TEST(StringConversions, EnumerationsByName) {
    Layer::registerEnumeration();
    std::string text;
    ValueType::EnumStorage layer = 21;
    ASSERT_TRUE(SU::toText(text, ValueType::Layer, &layer));
    EXPECT_EQ("main", text);
    SU::fromString(&layer, ValueType::Layer, "front");
    EXPECT_EQ(38u, layer);
    SU::fromString(&layer, ValueType::Layer, "Front");
    EXPECT_EQ(0u, layer);
    SU::fromString(&layer, ValueType::Layer, "notALayerName_xyz");
    EXPECT_EQ(0u, layer);
    layer = 1234;
    ASSERT_TRUE(SU::toText(text, ValueType::Layer, &layer));
    EXPECT_EQ("", text);
    // Enumerators of 64-bit values read and write whole.
    EnumDescriptor::registerEngineEnums();
    ValueType::EnumStorage tags = 0;
    SU::fromString(&tags, ValueType::Tags, "dontFlip");
    EXPECT_EQ(u64(1) << 59, tags);
    tags = u64(1) << 63;
    ASSERT_TRUE(SU::toText(text, ValueType::Tags, &tags));
    EXPECT_EQ("softcollision", text);
    // A code without a descriptor reads 0 and writes "".
    ValueType::EnumStorage free = 5;
    SU::fromString(&free, 79, "main");
    EXPECT_EQ(0u, free);
    free = 5;
    ASSERT_TRUE(SU::toText(text, 79, &free));
    EXPECT_EQ("", text);
}

TEST(StringConversions, CodesWithoutTextForm) {
    std::string text = "stale";
    M33f matrix(1.0f);
    EXPECT_FALSE(SU::toText(text, ValueType::Mat33f, &matrix));
    EXPECT_EQ("", text);
    EXPECT_TRUE(SU::toText(text, ValueType::None, nullptr));
    EXPECT_TRUE(SU::toText(text, ValueType::Callback, nullptr));
    EXPECT_FALSE(SU::toText(text, 14, &matrix));
    M33f untouched(2.0f);
    SU::fromString(&untouched, ValueType::Mat33f, "1 2 3");
    EXPECT_EQ(M33f(2.0f), untouched);
    EXPECT_EQ("1.0 0.0 0.0 0.0 1.0 0.0 0.0 0.0 1.0", SU::toStringM33f(M33f(1.0f)));
    EXPECT_EQ("1.0 2.0 3.0 4.0 5.0 6.0", SU::toStringM23f(M23f(1, 2, 3, 4, 5, 6)));
    // Colours default to four decimals, and keep the digits four lose.
    color4f colour(0.12345f, 1.0f, 0.5f, 0.0f);
    ASSERT_TRUE(SU::toText(text, ValueType::Color4f, &colour));
    EXPECT_EQ("0.12345 1.0 0.5 0.0", text);
    colour = color4f(0.25f, 1.0f, 0.5f, 0.0f);
    ASSERT_TRUE(SU::toText(text, ValueType::Color4f, &colour));
    EXPECT_EQ("0.25 1.0 0.5 0.0", text);
}

// Text forms must not follow the process locale: a program that sets a
// locale with a decimal comma still writes and reads "1.5".
TEST(StringConversions, TextFormsIgnoreTheProcessLocale) {
    KestraneTest::TempDir dir;
    std::string command = "localedef -i '" + KestraneTest::fixturesDir() + "/properties/comma-decimal.locale' -f UTF-8 -c '" +
                          dir.path() + "comma_TEST.UTF-8' >/dev/null 2>&1";
    if (std::system(command.c_str()) == -1) GTEST_SKIP() << "can't run localedef";
    const char* oldLocPath = std::getenv("LOCPATH");
    std::string savedLocPath = oldLocPath ? oldLocPath : "";
    setenv("LOCPATH", dir.path().c_str(), 1);
    const char* set = std::setlocale(LC_NUMERIC, "comma_TEST.UTF-8");
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    if (!set || std::string(probe) != "1,5") {
        std::setlocale(LC_NUMERIC, "C");
        GTEST_SKIP() << "no decimal-comma locale available";
    }

    EXPECT_EQ("1.5", SU::toStringF32(1.5f));
    EXPECT_EQ("0.25 -3.5", SU::toStringV2f(V2f(0.25f, -3.5f)));
    f32 value = 0;
    SU::fromStringF32(value, "2.75");
    EXPECT_EQ(2.75f, value);
    V2f point;
    SU::fromStringV2f(point, "1.5 2.5");
    EXPECT_EQ(V2f(1.5f, 2.5f), point);
    // The caller's locale is back afterwards.
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    EXPECT_STREQ("1,5", probe);

    std::setlocale(LC_NUMERIC, "C");
    if (oldLocPath)
        setenv("LOCPATH", savedLocPath.c_str(), 1);
    else
        unsetenv("LOCPATH");
}
