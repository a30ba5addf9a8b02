/*
 * Checks the text helpers in TUL::StringUtils by calling them on small literals and comparing
 * results exactly. The decoding and splitting tests loop over tables of cases, while the others
 * state their expectations one by one. Each test builds its own input, so they share no state and
 * can run in any order. Much of the weight lies on the edges: null and empty input, bytes above
 * 127, and what is returned when nothing is found.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "utils/StringUtils.h"

namespace SU = TUL::StringUtils;
using TUL::i32;

TEST(StringUtils, DecodeUtf8AcceptsEachSequenceLength) {
    struct Case { const char* bytes; i32 codePoint; i32 length; };
    // The rows sit on the edges of the encoded lengths: 0x7F is the last one-byte value, 0x80 the
    // first of two bytes, 0x7FF the last, and 0x10FFFF the highest code point. For E2 82 AC the
    // payload bits are 2, 2 and 0x2C, so 2*4096 + 2*64 + 44 = 8364.
    const Case cases[] = {
        {"A", 65, 1},
        {"\x7F", 127, 1},
        {"\xC2\x80", 0x80, 2},
        {"\xC3\xA9", 0xE9, 2},
        {"\xDF\xBF", 0x7FF, 2},
        {"\xE2\x82\xAC", 8364, 3},
        {"\xEF\xBF\xBF", 0xFFFF, 3},
        {"\xF0\x9F\x90\xA6", 0x1F426, 4},
        {"\xF4\x8F\xBF\xBF", 0x10FFFF, 4},
        {"\xE2\x82\xAC" "rest", 8364, 3}, // stops after its own bytes
    };
    for (const Case& c : cases) {
        // No sequence has length -7, so a decoder that forgets to write the length fails the check
        // below.
        i32 length = -7;
        EXPECT_EQ(c.codePoint, SU::decodeUtf8(c.bytes, &length)) << c.bytes;
        EXPECT_EQ(c.length, length) << c.bytes;
    }
    EXPECT_EQ(8364, SU::decodeUtf8("\xE2\x82\xAC")); // length is optional
}

TEST(StringUtils, DecodeUtf8RejectsMalformedSequencesWithoutTouchingLength) {
    // The split literal in the second row is needed because a hex escape takes every hex digit
    // after it, so an undivided "\xBFA" would be one oversized escape.
    const char* malformed[] = {
        "\x80",             // stray continuation byte
        ("\xBF" "A"),       // stray continuation byte before text
        "\xC3",             // ends early at the terminating zero
        "\xC1\x81",         // overlong two-byte lead
        "\xC0\x80",         // overlong encoding of zero
        "\xE2\x82",         // three-byte form cut short
        "\xE2\x41\xAC",     // second byte not a continuation
        "\xF0\x9F\x90",     // four-byte form cut short
        "\xF8\x88\x80\x80", // five-byte lead
        "\xFF",
    };
    for (const char* bytes : malformed) {
        i32 length = 42;
        // Plain char may be signed, so without the cast a byte such as 0xC3 would print as
        // ffffffc3.
        EXPECT_EQ(-1, SU::decodeUtf8(bytes, &length)) << std::hex << int(static_cast<unsigned char>(bytes[0]));
        EXPECT_EQ(42, length);
    }
    EXPECT_EQ(-1, SU::decodeUtf8(nullptr));
}

TEST(StringUtils, DecodeUtf8NeverReadsPastTheTerminatingZero) {
    // A heap block of exactly the two bytes lets AddressSanitizer catch a
    // read of the third byte the lead promises.
    std::vector<char> bytes{'\xE2', '\0'};
    EXPECT_EQ(-1, SU::decodeUtf8(bytes.data()));
}

TEST(StringUtils, FindCharAndFindLastChar) {
    char text[] = "a.b.c";
    const char* constant = text;
    EXPECT_EQ(text + 1, SU::findChar(text, '.'));
    EXPECT_EQ(constant + 1, SU::findChar(constant, '.'));
    // A miss differs between the two searches: findChar gives the end of the text, findLastChar
    // gives null, so callers need different checks.
    EXPECT_EQ(text + 5, SU::findChar(text, 'z')); // the terminating zero
    EXPECT_EQ(text + 3, SU::findLastChar(text, '.'));
    EXPECT_EQ(constant + 3, SU::findLastChar(constant, '.'));
    EXPECT_EQ(nullptr, SU::findLastChar(text, 'z'));
    EXPECT_EQ(nullptr, SU::findLastChar("", 'a'));
    // Unlike strrchr, a search for the zero character does not find the terminator.
    EXPECT_EQ(nullptr, SU::findLastChar("abc", '\0'));
    // The non-constant forms hand back writable pointers into the text.
    *SU::findLastChar(text, '.') = '/';
    EXPECT_STREQ("a.b/c", text);
}

TEST(StringUtils, FirstIsNotLast) {
    // The result is false only if the first occurrence is also the final character; an absent
    // character or an empty text gives true.
    EXPECT_FALSE(SU::firstIsNotLast("path/", '/'));
    EXPECT_FALSE(SU::firstIsNotLast("/", '/'));
    EXPECT_TRUE(SU::firstIsNotLast("a/b/", '/')); // first is not the last char
    EXPECT_TRUE(SU::firstIsNotLast("a/b", '/'));
    EXPECT_TRUE(SU::firstIsNotLast("ab", '/'));
    EXPECT_TRUE(SU::firstIsNotLast("", '/'));
}

TEST(StringUtils, LastIndexOf) {
    // Matches start at 2 and 13; they share no characters, and the later start wins.
    EXPECT_EQ(13, SU::lastIndexOf("/a/textures/b/textures/c.png", "/textures/"));
    EXPECT_EQ(-1, SU::lastIndexOf("/a/textures/b/textures/c.png", "/fonts/"));
    EXPECT_EQ(3, SU::lastIndexOf("axbx", "x"));
    EXPECT_EQ(0, SU::lastIndexOf("abc", "abc"));
    EXPECT_EQ(2, SU::lastIndexOf("aaaa", "aa")); // overlapping matches: the last start
    EXPECT_EQ(-1, SU::lastIndexOf("ab", "abc"));
    // An empty needle is not found here, although contains accepts one.
    EXPECT_EQ(-1, SU::lastIndexOf("abc", ""));
    EXPECT_EQ(-1, SU::lastIndexOf(nullptr, "a"));
    EXPECT_EQ(-1, SU::lastIndexOf("a", nullptr));
}

TEST(StringUtils, SkipSpaceTrimAndTrimToAlnum) {
    EXPECT_STREQ("x y ", SU::skipSpace(" \t\n x y "));
    EXPECT_STREQ("", SU::skipSpace("   "));

    // trim writes into its argument, so the text must be a writable array rather than a literal.
    char padded[] = " \t name of it \r\n ";
    char* trimmed = SU::trim(padded);
    EXPECT_STREQ("name of it", trimmed);
    // The result points into the caller's buffer, past the space, tab and space, so it lives only
    // as long as that buffer.
    EXPECT_EQ(padded + 3, trimmed);
    // The array has 17 characters plus the terminator, so this is index 16, the final space. A
    // single zero written right after the name, at index 13, would not satisfy it.
    EXPECT_EQ('\0', padded[sizeof padded - 2]); // trailing blanks overwritten in place
    char blanks[] = "   ";
    EXPECT_STREQ("", SU::trim(blanks));
    char empty[] = "";
    EXPECT_STREQ("", SU::trim(empty));

    EXPECT_EQ("Hello", SU::trimToAlnum("  (Hello!) "));
    EXPECT_EQ("a-b c", SU::trimToAlnum("--a-b c--"));
    EXPECT_EQ("", SU::trimToAlnum("--"));
    EXPECT_EQ("", SU::trimToAlnum(""));
    EXPECT_EQ("", SU::trimToAlnum(nullptr));
    EXPECT_EQ("x", SU::trimToAlnum("\xC3\xA9x\xC3\xA9")); // bytes above 127 are not letters
}

TEST(StringUtils, PredicatesTreatNullAsAbsent) {
    EXPECT_TRUE(SU::contains("levelStarts", "Start"));
    EXPECT_FALSE(SU::contains("levelStarts", "start"));
    EXPECT_TRUE(SU::contains("abc", ""));
    EXPECT_FALSE(SU::contains(nullptr, "a"));
    EXPECT_FALSE(SU::contains("a", nullptr));

    EXPECT_TRUE(SU::equals("a", "a"));
    EXPECT_FALSE(SU::equals("a", "ab"));
    // Two nulls do not count as equal, so equals also guards against a missing string.
    EXPECT_FALSE(SU::equals(nullptr, nullptr));
    EXPECT_FALSE(SU::equals("", nullptr));
    EXPECT_TRUE(SU::equals("", ""));

    // Looping over a std::string leaves out the terminating zero that a loop over the bare literal
    // would visit.
    for (char c : std::string("azAZ09_-")) EXPECT_TRUE(SU::isNameChar(c)) << c;
    for (char c : std::string(" .:/\\()\t\x80\xC3")) EXPECT_FALSE(SU::isNameChar(c)) << int(c);
}

TEST(StringUtils, ContainsSymbolComparesIdentity) {
    std::vector<TUL::FixedSymbol> list{TUL::FixedSymbol("stringUtilsA"), TUL::FixedSymbol("stringUtilsB")};
    EXPECT_TRUE(SU::containsSymbol(list, TUL::FixedSymbol("stringUtilsB")));
    EXPECT_FALSE(SU::containsSymbol(list, TUL::FixedSymbol("stringUtilsC")));
    EXPECT_FALSE(SU::containsSymbol(list, TUL::FixedSymbol()));
    EXPECT_FALSE(SU::containsSymbol({}, TUL::FixedSymbol("stringUtilsA")));
}

TEST(StringUtils, StripNonAscii) {
    EXPECT_EQ("Caf au lait", SU::stripNonAscii("Caf\xC3\xA9 au lait"));
    EXPECT_EQ("", SU::stripNonAscii("\xE2\x82\xAC"));
    // The explicit length keeps the embedded zero; built from the pointer alone, both strings
    // would end after "a".
    EXPECT_EQ(std::string("a\0b", 3), SU::stripNonAscii(std::string("a\0b", 3)));
}

TEST(StringUtils, SplitAtAnyDelimiterDroppingEmptyPieces) {
    using Pieces = std::vector<std::string>;
    // Trimming comes before empty pieces are dropped, so a piece of blanks vanishes only when trim
    // is true. "a,, b ;c" cuts into "a", "", " b " and "c", and the empty one goes either way.
    struct Case { std::string text; std::string delimiters; bool trim; Pieces expected; };
    const Case cases[] = {
        {"a,, b ;c", ",;", true, {"a", "b", "c"}},
        {"a,, b ;c", ",;", false, {"a", " b ", "c"}},
        {"", ",", true, {}},
        {"", ",", false, {}},
        {",,;,", ",;", false, {}},
        {", \t ,x", ",", true, {"x"}},          // a piece of blanks trims to nothing
        {", \t ,x", ",", false, {" \t ", "x"}},
        {",lead,trail,", ",", false, {"lead", "trail"}},
        {"whole", ",", true, {"whole"}},
        {" \n a \n", ",", true, {"\n a \n"}},   // only blanks and tabs are trimmed
        {"a b", "", false, {"a b"}},
    };
    for (const Case& c : cases) EXPECT_EQ(c.expected, SU::split(c.text, c.delimiters, c.trim)) << '"' << c.text << '"';
}
