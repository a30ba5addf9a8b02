/*
 * Runs the logger against a temporary home folder and compares the log file and the captured
 * streams with expected text. The fixture works out the log path; the tests then write through a
 * logger and read the file back, often while it is still open, so written text must be readable
 * there at once. The first test uses the global logger and its macros, the other fixture tests
 * local loggers. The last two tests check how a fatal report shortens and ends a function
 * signature.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "platform/Linux/LocalTime.h"
#include "platform/Logger.h"
#include "platform/System.h"
#include "support/TempDir.h"

using KestraneTest::readAll;
using KestraneTest::TempHome;
using KestraneTest::writeAll;

namespace {

// Log times are local times: the tests pin the zone so the expected text
// can be built from the same clock reading.
class LoggerTest : public ::testing::Test {
protected:
    // After TZ is set, tzset makes the C library read it again. The game name is set for each test
    // because the temporary home is new each time; "Wings of Kestrane" becomes the folder
    // ".wings-of-kestrane", in lower case with hyphens for spaces.
    void SetUp() override {
        ::setenv("TZ", "UTC", 1);
        ::tzset();
        // The user folder is built again below the temporary home.
        TUL::System::setGameName("Kestrane", "Wings of Kestrane");
        logPath = home.path() + ".wings-of-kestrane/Tulvar.log";
    }

    static std::string asctimeOf(std::time_t when) {
        return TUL::LocalTime::asctimeText(TUL::LocalTime::at(when));
    }
    // The time part of a levelled prefix: "MM/DD hh:mm ".
    static std::string stampOf(std::time_t when) {
        TUL::LocalTime::Fields t = TUL::LocalTime::at(when);
        char text[32];
        // Fields counts months from zero, so January needs the + 1 to print as 01. The result is
        // twelve characters long, including its closing space.
        std::snprintf(text, sizeof text, "%02d/%02d %02d:%02d ", t.month + 1, t.day, t.hour, t.minute);
        return text;
    }

    TempHome home;
    std::string logPath;
};

} // namespace

// The whole file of a run, through the global logger and the macros: first
// run (no user folder yet), message lines, a line completed from two parts,
// an error line, levelled lines with prefixes, a fatal report, the end line
// and a line written after closing.
TEST_F(LoggerTest, LogOfARunIsWrittenByteForByte) {
    // The global logger keeps its state between attempts, so each attempt closes it first. The
    // folder check comes before the captures start, because a failed ASSERT leaves the function
    // and would leave them running.
    Logger& logger = theLogger();
    for (int attempt = 0; attempt < 5; ++attempt) {
        logger.close();
        ASSERT_FALSE(TUL::System::folderExists((home.path() + ".wings-of-kestrane").c_str()));

        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const std::time_t before = std::time(nullptr);
        logger.open(true);
        TUL_LOG("Loaded %d levels from '%s'", 12, "master");
        TUL_LOG_PART("Loading %s", "textures");
        TUL_LOG(" - done");
        TUL_LOG_ERROR("can't read '%s'", "broken.xml");
        logger.sourceFile = "Logger_test.cpp";
        logger.sourceLine = 7;
        logger.printPrefix(20);
        logger.printString("low on memory\n");
        // beginBlock writes its line at the old indent and then goes one step in, so "node" gets
        // the guide "|   ". endBlock steps out first, so both "scene" lines start in the same
        // column. Neither call writes a line break, hence the separate printString calls.
        logger.beginBlock("scene", 18);
        logger.printString("\n");
        logger.printPrefix(16);
        logger.printString("node\n");
        logger.endBlock("scene", 18);
        logger.printString("\n");
        // TUL_FATAL reports the line it stands on, so it has to follow this one directly; a line
        // put between them would make the expected number wrong.
        const int fatalLine = __LINE__ + 1;
        TUL_FATAL("pool '%s' is full", "nodes");
        logger.close();
        // Closing adds the end line but does not stop output: this message is still appended to
        // the file and shown on standard output.
        TUL_LOG("after the end");
        const std::time_t after = std::time(nullptr);
        const std::string out = testing::internal::GetCapturedStdout();
        const std::string err = testing::internal::GetCapturedStderr();
        // The next attempt must look like a first run again. The file goes first because rmdir
        // removes only an empty folder.
        if (before != after) {
            // A second boundary passed; the stamps may differ. Run again.
            ::unlink(logPath.c_str());
            ::rmdir((home.path() + ".wings-of-kestrane").c_str());
            continue;
        }

        const std::string signature = __PRETTY_FUNCTION__;
        const std::string expected =
            "--- Log begins on " + asctimeOf(before) + " ---\n"
            "Loaded 12 levels from 'master'\n"
            "Loading textures - done\n"
            "can't read 'broken.xml'\n"
            "W " "Logger_test.cpp[0007]" + stampOf(before) + "low on memory\n"
            "I " "Logger_test.cpp[0007]" + stampOf(before) + "+-  scene\n"
            "D " "Logger_test.cpp[0007]" + stampOf(before) + "|   node\n"
            "I " "Logger_test.cpp[0007]" + stampOf(before) + "+-  scene\n"
            "\nFATAL ERROR: tests/platform/Logger_test " + std::to_string(fatalLine) + "\n" + signature + "\n"
            "pool 'nodes' is full\n"
            "--- Log ends on " + asctimeOf(before) + " ---\n"
            "after the end\n";
        EXPECT_EQ(expected, readAll(logPath));

        // Standard output gets the plain messages, but not the error, the levelled lines or the
        // begin and end lines. Text printed before "Logging to " is skipped.
        EXPECT_EQ("Logging to " + logPath + "\n\n"
                  "Loaded 12 levels from 'master'\n"
                  "Loading textures - done\n"
                  "after the end\n",
                  out.substr(out.find("Logging to ")));
        EXPECT_EQ("can't read 'broken.xml'\n"
                  "\nFATAL ERROR: tests/platform/Logger_test " + std::to_string(fatalLine) + "\n" + signature + "\n"
                  "pool 'nodes' is full\n",
                  err);
        return;
    }
    FAIL() << "the clock kept crossing second boundaries";
}

TEST_F(LoggerTest, OpeningAndClosingTwiceWriteOneLineEach) {
    Logger logger;
    logger.open(true);
    logger.open(true);
    logger.close();
    logger.close();
    const std::string log = readAll(logPath);
    EXPECT_EQ(log.find("--- Log begins on "), 0u);
    EXPECT_EQ(log.find("--- Log begins on ", 1), std::string::npos);
    EXPECT_NE(log.find("--- Log ends on "), std::string::npos);
    EXPECT_EQ(log.find("--- Log ends on ", log.find("--- Log ends on ") + 1), std::string::npos);
    EXPECT_EQ('\n', log.back());
}

TEST_F(LoggerTest, TruncationDecidesWhetherTheOldLogStays) {
    TUL::System::createDirectory((home.path() + ".wings-of-kestrane").c_str());
    writeAll(logPath, "previous run\n");
    {
        Logger keep;
        keep.open(false);
    }
    std::string log = readAll(logPath);
    EXPECT_EQ(0u, log.find("previous run\n--- Log begins on "));

    Logger fresh;
    fresh.open(true);
    log = readAll(logPath);
    EXPECT_EQ(0u, log.find("--- Log begins on "));
    EXPECT_EQ(std::string::npos, log.find("previous run"));
}

TEST_F(LoggerTest, MessagesBeforeOpeningAreDroppedQuietly) {
    Logger logger;
    logger.printLine("nowhere to go %d", 1);
    logger.print("nor this");
    logger.printString("nor that");
    EXPECT_FALSE(TUL::System::fileExists(logPath.c_str()));
}

TEST_F(LoggerTest, AFileGrownPastTheLimitStartsAgainWithTheNextMessage) {
    Logger logger;
    logger.open(true);
    logger.maxSize = 10;
    logger.printLine("first");
    // The begin line already passed the limit, so "first" started a new file.
    EXPECT_EQ("first\n", readAll(logPath));
    // The size is checked before a write, and a message that itself crosses the limit stays.
    // "first" with its line break makes 6 bytes, below 10, so "second" is appended and makes 13;
    // only then does "third" start a new file. That file gets no begin line.
    logger.printLine("second");
    EXPECT_EQ("first\nsecond\n", readAll(logPath));
    logger.printLine("third");
    EXPECT_EQ("third\n", readAll(logPath));
}

TEST_F(LoggerTest, PrefixesCarryTagSourceAndIndentGuides) {
    Logger logger;
    logger.sourceLine = 42;
    const std::string stampPattern = "[0-9][0-9]/[0-9][0-9] [0-9][0-9]:[0-9][0-9] ";
    struct Case {
        TUL::u32 level;
        const char* source;
        TUL::i32 indent;
        const char* start;
        const char* guides;
    };
    // The tag belongs to the whole level value, not to single bits: 2 gives "<" and 16 gives "D",
    // but 18 gives "I". Level 8 has no letter and gets a blank. Names are right-aligned to fifteen
    // characters, and with indent 9 a guide stands at columns 0, 4 and 8.
    const Case cases[] = {
        {1, "a.cpp", 0, ">           a.cpp[0042]", ""},
        {2, "a.cpp", 0, "<           a.cpp[0042]", ""},
        {4, "a.cpp", 0, "F           a.cpp[0042]", ""},
        {16, "a.cpp", 0, "D           a.cpp[0042]", ""},
        {18, "a.cpp", 0, "I           a.cpp[0042]", ""},
        {20, "a.cpp", 0, "W           a.cpp[0042]", ""},
        {24, "a.cpp", 0, "E           a.cpp[0042]", ""},
        {32, "a.cpp", 0, "!           a.cpp[0042]", ""},
        {0xFFFFFFFFu, "a.cpp", 0, "A           a.cpp[0042]", ""},
        {8, "a.cpp", 0, "            a.cpp[0042]", ""},
        // Longer names are not cut; a path with backslashes keeps its last part.
        {1, "AVeryLongSourceFileName.cpp", 0, "> AVeryLongSourceFileName.cpp[0042]", ""},
        {1, "src\\core\\Node.cpp", 0, ">        Node.cpp[0042]", ""},
        {1, "a.cpp", 9, ">           a.cpp[0042]", "|   |   |"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source + std::string(" level ") + std::to_string(c.level));
        logger.sourceFile = c.source;
        logger.indent = c.indent;
        const std::string prefix = logger.prefix(c.level);
        const std::string start = c.start;
        ASSERT_EQ(start, prefix.substr(0, start.size()));
        EXPECT_TRUE(testing::internal::RE::FullMatch(prefix.substr(start.size(), 12), stampPattern.c_str()))
            << prefix;
        EXPECT_EQ(c.guides, prefix.substr(start.size() + 12));
    }
}

TEST_F(LoggerTest, LevelledOutputOutsideTheMaskAndBlockEndsBelowZero) {
    Logger logger;
    logger.open(true);
    const std::string begun = readAll(logPath);
    // Levels 1, 2 and 4 share no bit with 16, so nothing is written, and the hidden block does not
    // raise the indent either.
    logger.levelMask = 16;
    logger.printPrefix(1);
    logger.beginBlock("hidden", 2);
    logger.printHexDump("abc", 3, 4);
    EXPECT_EQ(begun, readAll(logPath));
    EXPECT_EQ(0, logger.indent);

    logger.levelMask = 0xFFFFFFFFu;
    // Ending a block that was never begun stops at 0 instead of reaching -4; two begun blocks then
    // give 2 * 4 = 8.
    logger.endBlock("none open", 1);
    EXPECT_EQ(0, logger.indent);
    logger.beginBlock("one", 1);
    logger.beginBlock("two", 1);
    EXPECT_EQ(8, logger.indent);
}

TEST_F(LoggerTest, HexDumpWritesRowsOfTwentyWithFillers) {
    Logger logger;
    logger.open(true);
    const std::string begun = readAll(logPath);
    logger.sourceFile = "x";
    // The last six bytes try the edges of what is shown as text: 7F, the space and the tilde
    // appear as themselves, while 80, 1F and 00 become dots. The zero byte is appended as a
    // character because it would end a literal.
    std::string bytes = "ABCDEFGHIJKLMNOPQRS";
    bytes += '\x7F';
    bytes += '\x80';
    bytes += '\x1F';
    bytes += '\0';
    bytes += ' ';
    bytes += '~';
    ASSERT_EQ(25u, bytes.size());
    const std::string prefix = logger.prefix(1);
    logger.printHexDump(bytes.data(), 25, 1);
    // 25 bytes make a full row of twenty and a row of five with fifteen "--" fillers, each matched
    // by a dot in the text column. Each row has its own prefix, and no line break follows it.
    const std::string expected =
        prefix + "41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F 50 51 52 53 7F ABCDEFGHIJKLMNOPQRS\x7F" +
        prefix + "80 1F 00 20 7E -- -- -- -- -- -- -- -- -- -- -- -- -- -- -- ... ~...............";
    const std::string dump = readAll(logPath).substr(begun.size());
    EXPECT_EQ(expected, dump);

    logger.printHexDump(bytes.data(), 0, 1);
    logger.printHexDump(nullptr, 5, 1);
    EXPECT_EQ(begun + expected, readAll(logPath));
}

TEST_F(LoggerTest, LevelledTextIsCutAtNineHundredNinetyNineBytes) {
    Logger logger;
    logger.open(true);
    const std::string begun = readAll(logPath);
    // The limit counts the prefix and the block marker too, so fewer than 999 of the 2000 letters
    // reach the file.
    logger.beginBlock(std::string(2000, 't'), 1);
    EXPECT_EQ(999u, readAll(logPath).size() - begun.size());
}

// Reports spell the engine's own return types without their namespace, as
// the code declares them; the function's own qualified name, its parameters
// and anything that is not a leading "TUL::" stay as the compiler wrote them.
TEST(FatalReport, SignatureDropsTheEngineNamespaceFromTheReturnTypeOnly) {
    // Position decides what is removed. The "TUL::" inside std::vector<...> is part of the return
    // type and goes; the one in "MyTUL::" only ends a longer name and stays. A constructor has no
    // return type, so its leading "TUL::" belongs to the function name.
    const struct {
        const char* compiler;
        const char* report;
    } cases[] = {
        {"TUL::u32 TUL::IdPool::fetchId()", "u32 TUL::IdPool::fetchId()"},
        {"void TUL::Node::setName(TUL::Symbol)", "void TUL::Node::setName(TUL::Symbol)"},
        {"const TUL::Symbol& TUL::Node::name() const", "const Symbol& TUL::Node::name() const"},
        {"std::vector<TUL::u32> TUL::Finder::all(TUL::u32)", "std::vector<u32> TUL::Finder::all(TUL::u32)"},
        {"MyTUL::u32 other()", "MyTUL::u32 other()"},
        {"TUL::ObjectPool<T>::ObjectPool() [with T = TUL::Task]", "TUL::ObjectPool<T>::ObjectPool() [with T = TUL::Task]"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(c.report, TUL::LogDetail::reportSignature(c.compiler)) << c.compiler;
}

namespace {
int guardedFatalLine = 0;
// How the compiler names the function (an unnamed namespace is spelled
// apart by each), as the report shortens it.
std::string guardedSignature;
TUL::u32 guardedSetter() {
    guardedSignature = TUL::LogDetail::reportSignature(__PRETTY_FUNCTION__);
    // The macro has to stay on the very next line, as its own line number is what the report
    // prints. It does not leave the function itself, so the caller still gets the 7.
    guardedFatalLine = __LINE__ + 1;
    TUL_FATAL_RETURNING("body '%s' is locked", "crate");
    return 7;
}
} // namespace

// The second form of the fatal check ends the signature line with
// " - returning from function"; the message follows on its own line.
TEST(FatalReport, ReturningFormEndsTheSignatureLine) {
    TempHome home;
    testing::internal::CaptureStderr();
    EXPECT_EQ(7u, guardedSetter());
    EXPECT_EQ("\nFATAL ERROR: tests/platform/Logger_test " + std::to_string(guardedFatalLine) + "\n" +
                  guardedSignature + " - returning from function\nbody 'crate' is locked\n",
              testing::internal::GetCapturedStderr());
    EXPECT_EQ(0u, guardedSignature.rfind("u32 ", 0)) << guardedSignature;
    EXPECT_NE(std::string::npos, guardedSignature.find("::guardedSetter()")) << guardedSignature;
}
