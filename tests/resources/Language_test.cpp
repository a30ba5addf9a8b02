// Language tables: the ".strings" lines, lookup and localize.
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <tinyxml.h>
#include <unistd.h>

#include "platform/System.h"
#include "resources/LanguageManager.h"
#include "support/TempDir.h"
#include "support/XmlText.h"

namespace KestraneTest {
using namespace TUL;

namespace {

using Table = std::map<std::string, std::string>;

// Runs in a temporary folder whose "data/Kestrane/languages/" holds the
// tables the test writes.
class LanguageTest : public ::testing::Test {
protected:
    // The language files are found by a path relative to the working directory, so the test moves
    // into its own folder. The game name supplies the "Kestrane" part of that path and has to be
    // set before a language is loaded.
    void SetUp() override {
        char cwd[4096];
        // If this fails, previous stays empty and TearDown doesn't try to return.
        if (::getcwd(cwd, sizeof cwd)) previous = cwd;
        if (::chdir(dir.path().c_str()) != 0) ADD_FAILURE() << "can't enter " << dir.path();
        // Copied into strings, since the names are replaced just below and TearDown has to put the
        // old ones back.
        oldName = System::getGameName().c_str();
        oldTitle = System::getGameTitle().c_str();
        System::setGameName("Kestrane", "Wings of Kestrane");
        ::mkdir("data", 0755);
        ::mkdir("data/Kestrane", 0755);
        ::mkdir("data/Kestrane/languages", 0755);
    }
    void TearDown() override {
        LanguageManager::instance().clear();
        LanguageManager::instance().setDefaultName(FixedSymbol());
        System::setGameName(oldName.c_str(), oldTitle.c_str());
        // The process leaves the temporary folder before dir is destroyed.
        if (!previous.empty() && ::chdir(previous.c_str()) != 0) ADD_FAILURE() << "can't return to " << previous;
    }

    // Changes just the file; a language already loaded keeps its table.
    void writeTable(const char* name, const std::string& text) {
        writeAll(dir.file(std::string("data/Kestrane/languages/") + name + ".strings"), text);
    }
    // Queues a declaration that takes effect with the next refresh. A language has to be declared
    // again before each refresh to stay loaded.
    void define(const char* name, const char* scope = "level") {
        auto definition = std::make_unique<Language::Definition>();
        definition->scope = FixedSymbol(scope);
        LanguageManager::instance().addDefinition(FixedSymbol(name), std::move(definition));
    }

    TempDir dir;
    std::string previous;
    std::string oldName;
    std::string oldTitle;
};

} // namespace

TEST_F(LanguageTest, LinesOfAStringsFile) {
    struct Case {
        const char* label;
        std::string text;
        Table table;
    };
    // A line counts when its first character after blanks is a quote and a ";" follows the first
    // "=". Comments aren't tracked, so a quoted line inside a block comment is read. The value
    // runs to the last ";" and loses its outer quotes, which is how two entries on one line become
    // one value: 1"; "b" = "2.
    const Case cases[] = {
        {"plain entry", "\"title\" = \"Options\";", {{"title", "Options"}}},
        {"blanks, tabs and a carriage return around it", " \t\"title\" = \"Options\";\r\n", {{"title", "Options"}}},
        {"comments and blank lines", "// \"a\" = \"x\";\n/* \"b\" = \"y\";\n\n   \n/\"c\"=\"z\";", {}},
        {"line inside a block comment starting with a quote",
         "/*\n\"inside\" = \"read\";\n*/", {{"inside", "read"}}},
        {"only the first = separates", "\"k\" = \"x=y\";", {{"k", "x=y"}}},
        {"two entries on one line", "\"a\" = \"1\"; \"b\" = \"2\";", {{"a", "1\"; \"b\" = \"2"}}},
        {"repeated key keeps the last", "\"k\" = \"first\";\n\"k\" = \"second\";", {{"k", "second"}}},
        {"byte-order mark hides the first line", "\xEF\xBB\xBF\"a\" = \"1\";\n\"b\" = \"2\";", {{"b", "2"}}},
        {"keys differing in case", "\"Key\" = \"1\";\n\"key\" = \"2\";", {{"Key", "1"}, {"key", "2"}}},
        {"without = or ;", "\"a\" \"1\";\n\"b\" = \"2\"", {}},
        {"; before =", "\"a;\" = \"1\"", {}},
        {"too short to unquote", "\"\" = \"\";\n\" = x;", {{"", ""}}},
        {"UTF-8 passes through", "\"k\" = \"caf\xC3\xA9 %d\";", {{"k", "caf\xC3\xA9 %d"}}},
        {"last line without a line feed", "\"a\" = \"1\";\n\"b\" = \"2\";", {{"a", "1"}, {"b", "2"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Language language{Language::Definition{}};
        // None of the expected tables contains this entry, so parse has to empty the old table
        // even when it finds nothing to read.
        language.strings["stale"] = "gone";
        language.parse(c.text.data(), c.text.size());
        EXPECT_EQ(c.table, language.strings);
    }
}

// The file is read when the language object is created. Declared again, the object is kept with
// its old table, although the file has changed by then.
TEST_F(LanguageTest, LanguageIsReadWhenCreatedAndNotWhileItStaysDeclared) {
    writeTable("English", "\"title\" = \"Options\";\n");
    define("English");
    LanguageManager& manager = LanguageManager::instance();
    manager.refresh();
    Language* english = manager.find(FixedSymbol("English"));
    ASSERT_NE(nullptr, english);
    EXPECT_EQ("Options", english->lookup("title"));
    // A key that isn't in the table comes back as its own text.
    EXPECT_EQ("missing", english->lookup("missing"));

    writeTable("English", "\"title\" = \"Changed\";\n");
    define("English");
    manager.refresh();
    EXPECT_EQ(english, manager.find(FixedSymbol("English")));
    EXPECT_EQ("Options", english->lookup("title"));

    // Not declared by the next level: unloaded; declared again: read anew.
    manager.setCurrentLanguage(english);
    manager.refresh();
    // The pointer english must not be used from here on, so the test looks the language up again
    // below.
    EXPECT_EQ(nullptr, manager.find(FixedSymbol("English")));
    // Unloading also resets the current language, which would otherwise still point to the
    // unloaded object.
    EXPECT_EQ(nullptr, manager.currentLanguage());
    define("English");
    manager.refresh();
    EXPECT_EQ("Changed", manager.find(FixedSymbol("English"))->lookup("title"));
}

TEST_F(LanguageTest, MissingFileOrUnsafeNameGivesAnEmptyTable) {
    // "../secret" would lead from the languages folder to exactly this file. Because it exists, an
    // empty table shows that the name was refused and not that the file was missing.
    writeAll(dir.file("data/Kestrane/secret.strings"), "\"k\" = \"v\";");
    define("French");
    define("../secret");
    LanguageManager::instance().refresh();
    for (const char* name : {"French", "../secret"}) {
        Language* language = LanguageManager::instance().find(FixedSymbol(name));
        ASSERT_NE(nullptr, language) << name;
        EXPECT_TRUE(language->strings.empty()) << name;
    }
}

TEST_F(LanguageTest, LocalizeLooksUpInTheCurrentLanguage) {
    writeTable("English", "\"lives\" = \"%d lives\";\n\"title\" = \"Options\";");
    // No language is current yet, so the key itself is returned. This relies on TearDown having
    // cleared the manager after earlier tests.
    EXPECT_EQ("lives", LanguageManager::localize("lives"));
    define("English");
    LanguageManager& manager = LanguageManager::instance();
    manager.refresh();
    manager.setCurrentLanguage(manager.get(FixedSymbol("English")));
    EXPECT_EQ("Options", LanguageManager::localize("title"));
    EXPECT_EQ("nope", LanguageManager::localize("nope"));
    // The text is looked up first and formatted afterwards: "lives" gives "%d lives", then 3 fills
    // the conversion.
    EXPECT_EQ("3 lives", LanguageManager::localize("lives", 3));
}

TEST_F(LanguageTest, FormatsExpandOnlyAsManyConversionsAsArguments) {
    struct Case {
        const char* format;
        std::vector<LanguageManager::Argument> arguments;
        const char* result;
    };
    // A conversion that has no argument left, isn't supported or doesn't fit its argument's type
    // stays as text. An unsupported one uses up no argument: in "%n%d" the 7 goes to "%d". "%*d"
    // doesn't take its width from the arguments either. 2.25 is exact in binary, so "%.1f" meets a
    // tie and rounds to the even digit, 2.2.
    const Case cases[] = {
        {"%d", {i64(3)}, "3"},
        {"100%% sure", {}, "100% sure"},
        {"%s and %n stay", {}, "%s and %n stay"},
        {"%d of %d", {i64(1)}, "1 of %d"},
        {"%n%d", {i64(7)}, "%n7"},
        {"%5.1f|%-3d|%s", {2.25, i64(4), std::string("x")}, "  2.2|4  |x"},
        {"%lld %lu", {i64(-5), i64(6)}, "-5 6"},
        {"%*d", {i64(4), i64(2)}, "%*d"},
        {"%s", {i64(2)}, "%s"},
        {"%x %c", {i64(255), i64(65)}, "ff A"},
        {"trailing %", {}, "trailing %"},
        {"%", {i64(1)}, "%"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.result, LanguageManager::format(c.format, c.arguments)) << c.format;
    }
}

TEST_F(LanguageTest, SavedElementsCarryOnlyTheName) {
    define("English", "level");
    define("Deutsch", "level");
    define("Other", "project");
    LanguageManager::instance().refresh();
    TiXmlElement parent("root");
    LanguageManager::instance().saveDefinitions(parent, FixedSymbol("level"));
    // Elements come out in name order, not in the order of definition, and "Other" is left out
    // because its scope is "project".
    EXPECT_EQ("<root><language name=\"Deutsch\" /><language name=\"English\" /></root>", xmlText(parent, false));
    TiXmlElement element("language");
    element.SetAttribute("name", "English");
    std::unique_ptr<Language::Definition> parsed(LanguageManager::parseDefinition(element));
    // The scope isn't part of the element, so a parsed definition has none until its caller sets
    // it.
    EXPECT_TRUE(parsed->scope.empty());
}

} // namespace KestraneTest
