#include <gtest/gtest.h>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <unordered_set>
#include "core/Symbol.h"

using TUL::FixedSymbol;
using TUL::Symbol;

// The level table starts each test empty; the fixed table is left alone
// (other code may hold fixed symbols from static initialisers), so the tests
// use texts of their own and count fixed texts by difference.
class SymbolTest : public ::testing::Test {
protected:
    void SetUp() override { Symbol::clearLevelTable(); }
    void TearDown() override { Symbol::clearLevelTable(); }
};

TEST_F(SymbolTest, EqualTextsAreOnePointerAndBlanksAreTrimmed) {
    // "jump" is one of the game's fixed names: these texts are nobody's.
    Symbol bare("hopper");
    Symbol padded(" \t hopper \n");
    Symbol fromString(std::string("hopper"));
    EXPECT_EQ(bare.get(), padded.get());
    EXPECT_EQ(bare, fromString);
    EXPECT_STREQ("hopper", padded.c_str());
    EXPECT_NE(bare, Symbol("hoppers"));
    EXPECT_EQ(2u, Symbol::levelTableSize()); // "hopper" and "hoppers"
}

TEST_F(SymbolTest, EmptyInputsGiveTheEmptySymbolAndStayOutOfTheTables) {
    const char* nothing = nullptr;
    std::size_t fixedBefore = FixedSymbol::fixedTableSize();
    for (Symbol symbol : {Symbol(), Symbol(nothing), Symbol(""), Symbol(" \t\r\n "), Symbol(std::string())}) {
        EXPECT_TRUE(symbol.empty());
        EXPECT_FALSE(symbol);
        EXPECT_EQ(nullptr, symbol.get());
        EXPECT_STREQ("", symbol.c_str());
        EXPECT_FALSE(Symbol::isInterned(symbol.get()));
    }
    EXPECT_TRUE(FixedSymbol(nothing).empty());
    EXPECT_TRUE(FixedSymbol("").empty());
    EXPECT_EQ(0u, Symbol::levelTableSize());
    EXPECT_EQ(fixedBefore, FixedSymbol::fixedTableSize());
}

TEST_F(SymbolTest, LevelSymbolsKeepAtMost1023Characters) {
    std::string longText(2000, 'x');
    longText[1022] = 'y';
    longText[1023] = 'z';
    Symbol symbol(longText);
    ASSERT_EQ(1023u, std::strlen(symbol.c_str()));
    EXPECT_EQ('y', symbol.c_str()[1022]);
    // Any text sharing those first 1023 characters is the same symbol.
    EXPECT_EQ(symbol, Symbol(longText.substr(0, 1023) + "different tail"));
    // The cut comes before trimming: blanks that end up at the cut go too.
    std::string blanksAtCut = std::string(1000, 'a') + std::string(100, ' ') + "b";
    EXPECT_EQ(1000u, std::strlen(Symbol(blanksAtCut).c_str()));
    // Fixed symbols are never cut.
    EXPECT_EQ(2000u, std::strlen(FixedSymbol(longText).c_str()));
}

// Names are saved into XML files, which must read back: a cut never splits
// a UTF-8 character, and a text that ends in a character cut short loses
// that partial character. Whole characters, at the cut or not, stay.
TEST_F(SymbolTest, LevelSymbolsNeverEndInsideAUtf8Character) {
    const std::string a1022(1022, 'a');
    const std::string a1021(1021, 'a');
    const struct {
        std::string text;
        std::string kept;
    } cases[] = {
        {a1022 + "\xC3\xA9", a1022},                 // the cut falls inside the "é"
        {a1021 + "\xC3\xA9" + "tail", a1021 + "\xC3\xA9"},  // "é" ends at the cut
        {a1021 + "\xE2\x82\xAC", a1021},            // "€" cut after two of three bytes
        {"caf\xC3", "caf"},                          // a lone lead byte at the end
        {"caf\xE2\x82", "caf"},                      // a three-byte character cut short
        {"caf\xC3\xA9", "caf\xC3\xA9"},              // whole: kept
        {"\xF0\x9F\x90\xA6 bird", "\xF0\x9F\x90\xA6 bird"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.kept, std::string(Symbol(c.text).c_str())) << c.text.substr(c.text.size() > 8 ? c.text.size() - 8 : 0);
    }
}

// Only a character that the text's end cuts short is cut: a lead byte
// (0xC2 to 0xF4) at the end without all its continuation bytes, as the XML
// loader tells a broken character. Bytes that start no character (0xC0,
// 0xC1, 0xF5 to 0xFF) and lead bytes inside the text are kept, so a name
// isn't renamed at every save, and every text is a fixed point after one
// intern: interning the symbol's text again gives the same symbol.
TEST_F(SymbolTest, OnlyACharacterCutShortIsCutAndInterningIsAFixedPoint) {
    const std::string a1022(1022, 'a');
    const struct {
        std::string text;
        std::string kept;
    } cases[] = {
        {"a\xFF\xFF\xFF", "a\xFF\xFF\xFF"},
        {"name\xF5", "name\xF5"},
        {"name\xF8\x80", "name\xF8\x80"},
        {"name\xC0", "name\xC0"},
        {"name\xC1", "name\xC1"},
        {"\n\xC0\xD4", "\xC0"},
        {a1022 + "\xFE", a1022 + "\xFE"},
        // A lead byte inside the text is no cut character: kept.
        {"a\xC3" "b", "a\xC3" "b"},
        {"x\xF0" "ab", "x\xF0" "ab"},
        {"\xE2" "ab\xC3\xA9", "\xE2" "ab\xC3\xA9"},
        // Characters cut short one after another all go, with the blanks
        // between them.
        {"ab\xF0\x80\x80", "ab"},
        {"a\xF1\xF1", "a"},
        {"\xF1\xF1", ""},
        {"caf\xC3\xC3", "caf"},
        {"caf\xC3 \xC3", "caf"},
        {"caf\xE2\x82 \xF0\x9F", "caf"},
        {"caf\xC3 ", "caf"},
        {"\xC3", ""},
    };
    for (const auto& c : cases) {
        const Symbol once(c.text);
        const std::string kept = once.c_str();
        EXPECT_EQ(c.kept, kept) << c.text;
        EXPECT_EQ(once, Symbol(kept)) << c.text;
    }
}

TEST_F(SymbolTest, FixedSymbolsKeepTheirBlanks) {
    FixedSymbol padded(" walk ");
    Symbol bare(" walk ");
    EXPECT_STREQ(" walk ", padded.c_str());
    EXPECT_STREQ("walk", bare.c_str());
    EXPECT_NE(padded, bare);
}

TEST_F(SymbolTest, ALevelSymbolOfAFixedTextIsTheFixedPointer) {
    FixedSymbol fixed("landed");
    std::size_t before = Symbol::levelTableSize();
    Symbol level("  landed ");
    EXPECT_EQ(fixed.get(), level.get());
    EXPECT_EQ(before, Symbol::levelTableSize());
    Symbol::clearLevelTable();
    EXPECT_TRUE(FixedSymbol::isFixed(level.get()));
    EXPECT_STREQ("landed", level.c_str());
}

TEST_F(SymbolTest, PromotionToFixedSurvivesTheLevelTableClear) {
    // A fixed text stays for the process: a text of its own each run, so
    // a repeated run starts from a text that is no fixed one yet.
    static int run = 0;
    const std::string text = "glide" + std::to_string(run++);
    Symbol level(text.c_str());
    const char* pointer = level.get();
    EXPECT_FALSE(FixedSymbol::isFixed(pointer));
    FixedSymbol fixed(level);
    EXPECT_EQ(pointer, fixed.get());
    EXPECT_EQ(fixed, FixedSymbol(text.c_str()));
    EXPECT_TRUE(FixedSymbol::isFixed(pointer));
    EXPECT_EQ(0u, Symbol::levelTableSize());

    Symbol::clearLevelTable(); // would free the text if it had stayed a level text
    EXPECT_TRUE(Symbol::isInterned(pointer));
    EXPECT_EQ(text, level.c_str());
    EXPECT_EQ(level, Symbol(text.c_str()));
}

TEST_F(SymbolTest, PromotedTextsOfABusyLevelSurviveItsClearAndRemovalFreesNothingTwice) {
    // Enough level texts to fill several blocks of the level's text store,
    // with promotions and removals among them.
    std::vector<Symbol> symbols;
    std::vector<FixedSymbol> promoted;
    for (int i = 0; i < 6000; ++i) {
        symbols.emplace_back("level.object_" + std::to_string(i) + ".with.a.longer.path");
        if (i % 1500 == 7)
            promoted.emplace_back(symbols.back());
        if (i % 1000 == 3)
            Symbol::remove(symbols.back());
    }
    for (int round = 0; round < 2; ++round) {
        Symbol::clearLevelTable();
        for (std::size_t k = 0; k < promoted.size(); ++k) {
            const int i = 7 + 1500 * static_cast<int>(k);
            EXPECT_STREQ(promoted[k].c_str(), ("level.object_" + std::to_string(i) + ".with.a.longer.path").c_str());
            EXPECT_EQ(Symbol("level.object_" + std::to_string(i) + ".with.a.longer.path").get(), promoted[k].get());
        }
        // The next level interns the other texts anew.
        EXPECT_STREQ(Symbol("level.object_8.with.a.longer.path").c_str(), "level.object_8.with.a.longer.path");
    }
    for (const FixedSymbol& symbol : promoted)
        FixedSymbol::remove(symbol);
}

TEST_F(SymbolTest, AfterTheClearAFormerLevelTextIsInternedAnew) {
    // A text no other test uses: one that an earlier test in the process
    // made a fixed symbol would outlive the clear.
    Symbol before("a level text interned by this test only");
    std::string keep = before.c_str();
    Symbol::clearLevelTable();
    EXPECT_FALSE(Symbol::isInterned(before.get()));
    EXPECT_TRUE(Symbol::find("a level text interned by this test only").empty());
    Symbol after(keep);
    EXPECT_TRUE(Symbol::isInterned(after.get()));
    EXPECT_STREQ("a level text interned by this test only", after.c_str());
}

// A level text is known by where it starts: a pointer into the middle of
// one, just past the last one written, or to one taken out of the table
// (its bytes stay until the clear) is no symbol, and removing it frees
// nothing that is.
TEST_F(SymbolTest, OnlyTheStartOfALiveLevelTextIsALevelSymbol) {
    Symbol first("wingtip of the pointer test");
    Symbol second("tailfeather of the pointer test");
    const char* middle = second.get() + 4; // "feather of the pointer test"
    Symbol lookalike("feather of the pointer test");
    EXPECT_NE(middle, lookalike.get());
    EXPECT_FALSE(Symbol::isInterned(middle));
    EXPECT_FALSE(Symbol::isInterned(lookalike.get() + std::strlen(lookalike.get()) + 1));
    Symbol::remove(Symbol::unchecked(middle));
    EXPECT_EQ(3u, Symbol::levelTableSize());
    EXPECT_TRUE(Symbol::isInterned(lookalike.get()));

    const char* removed = first.get();
    Symbol::remove(first);
    EXPECT_FALSE(Symbol::isInterned(removed));
    Symbol::remove(Symbol::unchecked(removed)); // a second time: nothing left to take
    EXPECT_EQ(2u, Symbol::levelTableSize());
    Symbol again("wingtip of the pointer test");
    EXPECT_TRUE(Symbol::isInterned(again.get()));
    EXPECT_NE(again.get(), removed);
    EXPECT_FALSE(Symbol::isInterned(removed));
    EXPECT_TRUE(Symbol::isInterned(second.get()));
}

TEST_F(SymbolTest, FindNeverCreatesNorTrims) {
    std::size_t fixedBefore = FixedSymbol::fixedTableSize();
    EXPECT_TRUE(Symbol::find("never interned by any test").empty());
    EXPECT_TRUE(FixedSymbol::find("never interned by any test").empty());
    EXPECT_EQ(0u, Symbol::levelTableSize());
    EXPECT_EQ(fixedBefore, FixedSymbol::fixedTableSize());

    // Texts no other test makes fixed symbols of.
    Symbol level("perch of the find test");
    FixedSymbol fixed("nest of the find test");
    EXPECT_EQ(level, Symbol::find("perch of the find test"));
    EXPECT_TRUE(Symbol::find(" perch of the find test").empty());
    EXPECT_EQ(fixed, Symbol::find("nest of the find test"));
    EXPECT_EQ(fixed, FixedSymbol::find("nest of the find test"));
    EXPECT_TRUE(FixedSymbol::find("perch of the find test").empty());
    EXPECT_TRUE(Symbol::find(nullptr).empty());
    EXPECT_TRUE(Symbol::find("").empty());
}

TEST_F(SymbolTest, UncheckedEqualsOnlyTheSamePointer) {
    static const char text[] = "flap";
    Symbol raw = Symbol::unchecked(text);
    Symbol interned("flap");
    EXPECT_EQ(text, raw.get());
    EXPECT_NE(raw, interned);
    EXPECT_EQ(raw, Symbol::unchecked(text));
    EXPECT_FALSE(Symbol::isInterned(text));
    // Removing an outside pointer with an interned text frees nothing.
    Symbol::remove(raw);
    EXPECT_TRUE(Symbol::isInterned(interned.get()));
    // A fixed symbol made from it interns the text.
    FixedSymbol fixed(raw);
    EXPECT_TRUE(FixedSymbol::isFixed(fixed.get()));
    EXPECT_EQ(interned, fixed); // promoted from the level table
}

TEST_F(SymbolTest, RemoveFreesOnlyFromItsOwnTable) {
    std::size_t fixedBefore = FixedSymbol::fixedTableSize();
    Symbol level("removal test a");
    FixedSymbol fixed("removal test b");
    Symbol::remove(Symbol::unchecked(fixed.get())); // not a level text: ignored
    EXPECT_TRUE(FixedSymbol::isFixed(fixed.get()));
    FixedSymbol::remove(FixedSymbol(level)); // promotes, then removes from fixed
    EXPECT_TRUE(Symbol::find("removal test a").empty());
    Symbol again("removal test a");
    Symbol::remove(again);
    Symbol::remove(Symbol());
    FixedSymbol::remove(FixedSymbol());
    EXPECT_EQ(0u, Symbol::levelTableSize());
    FixedSymbol::remove(fixed);
    EXPECT_EQ(fixedBefore, FixedSymbol::fixedTableSize());
}

TEST_F(SymbolTest, IsInListComparesByIdentity) {
    std::vector<Symbol> list{Symbol("idle"), Symbol("alarm")};
    EXPECT_TRUE(Symbol::isInList(Symbol(" alarm"), list));
    EXPECT_FALSE(Symbol::isInList(Symbol("routine"), list));
    static const char alarmCopy[] = "alarm";
    EXPECT_FALSE(Symbol::isInList(Symbol::unchecked(alarmCopy), list));
    EXPECT_FALSE(Symbol::isInList(Symbol(), list));
}

TEST_F(SymbolTest, HashAndOrderFollowIdentity) {
    std::unordered_set<Symbol> set{Symbol("x"), Symbol(" x "), Symbol("y")};
    EXPECT_EQ(2u, set.size());
    EXPECT_EQ(1u, set.count(Symbol("y")));
    Symbol a("x"), b("y");
    EXPECT_NE(a < b, b < a);
    EXPECT_FALSE(a < a);
}

TEST_F(SymbolTest, PredefinedSymbolsAreFixedAfterRegistration) {
    ASSERT_EQ(159u, TUL::Sym::predefinedCount);
    Symbol levelTrue("true");
    TUL::registerPredefinedSymbols();
    std::unordered_set<const char*> distinct;
    for (std::size_t i = 0; i < TUL::Sym::predefinedCount; ++i) {
        const char* name = TUL::Sym::predefinedNames[i];
        FixedSymbol found = FixedSymbol::find(name);
        ASSERT_FALSE(found.empty()) << name;
        EXPECT_STREQ(name, found.c_str());
        distinct.insert(found.get());
    }
    EXPECT_EQ(159u, distinct.size());
    EXPECT_EQ(FixedSymbol::find("user"), TUL::Sym::user);
    EXPECT_EQ(FixedSymbol::find("accomplished"), TUL::Sym::accomplished);
    EXPECT_EQ(FixedSymbol::find("zoomRange"), TUL::Sym::zoomRange);
    EXPECT_STREQ("true", TUL::Sym::true_.c_str());
    EXPECT_STREQ("false", TUL::Sym::false_.c_str());
    EXPECT_STREQ("Node::Def.layer", TUL::Sym::Node_Def_layer.c_str());
    EXPECT_NE(TUL::Sym::level, TUL::Sym::Level);
    // A level symbol made before registration was promoted, not duplicated.
    EXPECT_EQ(levelTrue, TUL::Sym::true_);
    EXPECT_EQ(TUL::Sym::none, Symbol(" none "));
}

// Clearing the fixed table is the last step of the engine's shutdown: every
// name the process still holds (enumerations, properties, component types)
// is gone afterwards, so it runs in a forked child.
TEST_F(SymbolTest, ClearingTheFixedTableEmptiesThePredefinedConstants) {
    TUL::registerPredefinedSymbols();
    ASSERT_FALSE(TUL::Sym::routine.empty());
    EXPECT_EXIT(
        {
            FixedSymbol::clearFixedTable();
            bool ok = FixedSymbol::fixedTableSize() == 0u;
            ok = ok && TUL::Sym::routine.empty();  // no dangling text after shutdown
            TUL::registerPredefinedSymbols();
            ok = ok && std::strcmp("routine", TUL::Sym::routine.c_str()) == 0;
            std::exit(ok ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}
