// The statistics: the definitions, the user's values file in the active
// package's sync folder ("user.scores.xml"), the progress text and the
// score boards.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "core/ProgressTestSupport.h"

namespace KestraneTest {
namespace {

using TUL::FixedSymbol;
using TUL::StatisticsManager;
using TUL::Symbol;

// Each test starts from the definitions that SetUp writes and loads into the one shared manager.
// The tests change values either through the references entry() returns or by writing the user's
// file with putScores() and loading it. They read boards back as plain strings through board().
class StatisticsTest : public ProgressFixture {
protected:
    void SetUp() override {
        ProgressFixture::SetUp();
        // The file has to exist before init() reads it. Its elements leave out different
        // attributes, so the tests also see the defaults: "orbs" has no maximum, "session" no
        // scope, "bare" neither of them nor a description.
        put("data/Kestrane/configuration/achievements.xml",
            "<stats>\n"
            "\t<scoreboard name=\"speedrun\" limit=\"3\" />\n"
            "\t<achievement name=\"shards\" description=\"Shards\" maxValue=\"5\" scope=\"2\" />\n"
            "\t<achievement name=\"orbs\" description=\"Orbs\" scope=\"3\" />\n"
            "\t<achievement name=\"session\" description=\"Session\" maxValue=\"9\" />\n"
            "\t<achievement name=\"package\" description=\"Package\" maxValue=\"9\" scope=\"1\" />\n"
            "\t<achievement name=\"bare\" />\n"
            "</stats>\n");
        // The capture keeps init()'s output out of the test log. It must end here, because
        // GoogleTest allows one stdout capture at a time and several tests start their own.
        testing::internal::CaptureStdout();
        stats.init();
        testing::internal::GetCapturedStdout();
    }

    // The reference points into the manager, so assigning to currentValue changes the real entry.
    // An unknown name is recorded as a failure and yields a static placeholder, which lets the
    // test run on without a null dereference.
    StatisticsManager::AchievementEntry& entry(const char* name) {
        StatisticsManager::AchievementEntry* found = stats.findAchievement(FixedSymbol(name));
        EXPECT_NE(nullptr, found) << name;
        static StatisticsManager::AchievementEntry none;
        return found ? *found : none;
    }
    // "player:score" per entry, in the board's order.
    std::vector<std::string> board(const char* name) {
        std::vector<std::string> out;
        // Asking scores() for an unknown name gives nothing to loop over and creates no board,
        // unlike bestScore().
        for (const StatisticsManager::Score& score : stats.scores(FixedSymbol(name)))
            out.push_back(std::string(score.player.c_str()) + ":" + std::to_string(score.score));
        return out;
    }
    void putScores(const std::string& bytes) { putAt(sync() + "user.scores.xml", bytes); }

    StatisticsManager& stats = StatisticsManager::instance();
};

TEST_F(StatisticsTest, DefinitionsGiveEveryValueItsTargetAndScope) {
    EXPECT_EQ(5u, stats.achievements.size());
    const StatisticsManager::AchievementEntry& shards = entry("shards");
    EXPECT_STREQ("Shards", shards.description.c_str());
    EXPECT_EQ(5, shards.maxValue);
    EXPECT_EQ(2, shards.scope);
    EXPECT_EQ(0, shards.currentValue);
    const StatisticsManager::AchievementEntry& bare = entry("bare");
    EXPECT_TRUE(bare.description.empty());
    EXPECT_EQ(0, bare.maxValue);
    EXPECT_EQ(0, bare.scope);
    // The count is asserted first because operator[] would insert a missing board, and the checks
    // below would then read a freshly made one.
    ASSERT_EQ(1u, stats.scoreboards.count(FixedSymbol("speedrun")));
    EXPECT_EQ(3, stats.scoreboards[FixedSymbol("speedrun")].limit);
    EXPECT_EQ(0, stats.scoreboards[FixedSymbol("speedrun")].ascending);

    // A missing file leaves the manager empty, with a note.
    stats.shutdown();
    // shutdown() has already emptied the manager, so the entries loaded by SetUp can't be mistaken
    // for something this load produced.
    TUL::System::deleteFile(StatisticsManager::definitionsPath().c_str());
    testing::internal::CaptureStdout();
    stats.loadDefinitions();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, out.find("Didn't find './data/Kestrane/configuration/achievements.xml'. Skipping"))
        << out;
    EXPECT_TRUE(stats.achievements.empty());
}

TEST_F(StatisticsTest, TheProgressTextListsOnlyTheLastingValues) {
    // All four values are above zero, so a value missing from the text is left out for its scope
    // and not for being zero. "shards" has a maximum and prints as 3/5, "orbs" has none and prints
    // as 3.
    entry("shards").currentValue = 3;
    entry("session").currentValue = 4;
    entry("package").currentValue = 4;
    entry("orbs").currentValue = 3;
    // Two lines, in the map's order; scopes 0 and 1 stay out.
    const std::string text = stats.progressText();
    // The order of the lines isn't fixed here, so the length is compared instead: 11 + 7 = 18
    // characters. With both lines found below, there is no room for anything else.
    EXPECT_EQ(std::string("Shards 3/5\nOrbs 3\n").size(), text.size()) << text;
    EXPECT_NE(std::string::npos, text.find("Shards 3/5\n")) << text;
    EXPECT_NE(std::string::npos, text.find("Orbs 3\n")) << text;
    EXPECT_EQ(std::string::npos, text.find("Session")) << text;
    EXPECT_EQ(std::string::npos, text.find("Package")) << text;
}

TEST_F(StatisticsTest, LoadingKeepsTheLargerValueAndClearsTheSessionValues) {
    std::vector<std::string> changed;
    TUL::Event* event = TUL::EventManager::instance().getEvent(Symbol("achievementChanged"));
    // The address passed to connect() comes back as the listener, and the payload is read as the
    // symbol naming the value.
    event->connect(&changed, [](void* listener, void* payload) {
        static_cast<std::vector<std::string>*>(listener)->push_back(static_cast<FixedSymbol*>(payload)->c_str());
    });
    // "shards" starts above its stored value (4 against 2), "orbs" and "package" below theirs (4
    // against 7, 1 against 5), so both outcomes of the comparison are covered.
    entry("shards").currentValue = 4;
    entry("orbs").currentValue = 4;
    entry("package").currentValue = 1;
    putScores("<root>\n\t<achievement name=\"shards\" currentValue=\"2\" />\n"
              "\t<achievement name=\"orbs\" currentValue=\"7\" />\n"
              "\t<achievement name=\"session\" currentValue=\"6\" />\n"
              "\t<achievement name=\"package\" currentValue=\"5\" />\n"
              "\t<achievement name=\"unknown\" currentValue=\"8\" />\n</root>\n");
    stats.loadUser();
    // The listener is a local vector, so it must be disconnected before it goes out of scope while
    // the event lives on.
    event->disconnect(&changed);

    EXPECT_EQ(4, entry("shards").currentValue);
    EXPECT_EQ(7, entry("orbs").currentValue);
    EXPECT_EQ(0, entry("session").currentValue);  // scope 0: cleared after every load
    EXPECT_EQ(5, entry("package").currentValue);
    // Every stored value is announced, also one the definitions lack.
    EXPECT_EQ((std::vector<std::string>{"shards", "orbs", "session", "package", "unknown"}), changed);
    // Being announced doesn't create an entry: a stored value without a definition is not kept.
    EXPECT_EQ(nullptr, stats.findAchievement(FixedSymbol("unknown")));

    // A package's reset clears scope 1 only.
    entry("session").currentValue = 2;
    // "session" was set to 2 just before, since the load had cleared it and a zero could not show
    // that this call spares scope 0.
    stats.clearProgressValues();
    EXPECT_EQ(0, entry("package").currentValue);
    EXPECT_EQ(2, entry("session").currentValue);
    EXPECT_EQ(7, entry("orbs").currentValue);
}

TEST_F(StatisticsTest, BoardsRankByScoreThenByPlayerName) {
    const FixedSymbol level("a.0");
    EXPECT_EQ(-1, stats.rankOf(FixedSymbol("a"), level));  // no board yet
    EXPECT_TRUE(board("a.0").empty());
    // Neither rankOf() nor scores() created the board they were asked about.
    EXPECT_EQ(0u, stats.scoreboards.count(level));

    // Each of these three scores goes to the head of the board when added: "b" is alone, "a" ties
    // at 10 but sorts before "b", and 12 beats both. Each call returns 0, whereas rankOf() counts
    // from 1 and puts "b" at 3.
    EXPECT_EQ(0, stats.addScore(FixedSymbol("b"), 10, level));
    EXPECT_EQ(0, stats.addScore(FixedSymbol("a"), 10, level));
    EXPECT_EQ(0, stats.addScore(FixedSymbol("c"), 12, level));
    EXPECT_EQ((std::vector<std::string>{"c:12", "a:10", "b:10"}), board("a.0"));
    EXPECT_EQ(3, stats.rankOf(FixedSymbol("b"), level));
    // A player absent from an existing board gives the same -1 as a missing board.
    EXPECT_EQ(-1, stats.rankOf(FixedSymbol("d"), level));
    StatisticsManager::Score best;
    EXPECT_EQ(12, stats.bestScore(level, &best));
    EXPECT_STREQ("c", best.player.c_str());
    std::vector<StatisticsManager::Score> top;
    stats.topScores(top, 2, level);
    ASSERT_EQ(2u, top.size());
    EXPECT_STREQ("a", top[1].player.c_str());

    // Lowest first on an ascending board.
    const FixedSymbol times("times");
    stats.addScoreboard(times, 10, 1);
    // The slower time goes in first, so 20 has to move ahead of it.
    stats.addScore(FixedSymbol("a"), 30, times);
    EXPECT_EQ(0, stats.addScore(FixedSymbol("b"), 20, times));
    EXPECT_EQ((std::vector<std::string>{"b:20", "a:30"}), board("times"));

    // An empty board has no best score, and asking makes the board.
    EXPECT_EQ(-1, stats.bestScore(FixedSymbol("empty"), nullptr));
    ASSERT_EQ(1u, stats.scoreboards.count(FixedSymbol("empty")));
    EXPECT_EQ(10, stats.scoreboards[FixedSymbol("empty")].limit);

    stats.trimScoreboard(level, 1);
    EXPECT_EQ((std::vector<std::string>{"c:12"}), board("a.0"));
}

TEST_F(StatisticsTest, LoadedBoardsKeepTheirLimitOrTheTenBest) {
    std::string file = "<root>\n\t<scoreboard name=\"twelve\">\n";
    // The scores rise through the file, so keeping the first ten read would give the wrong list.
    // The best ten drop p1 and p2 and end at p3.
    for (int i = 1; i <= 12; ++i)
        file += "\t\t<score player=\"p" + std::to_string(i) + "\" score=\"" + std::to_string(i) + "\" />\n";
    file += "\t</scoreboard>\n\t<scoreboard name=\"two\" limit=\"2\">\n"
            "\t\t<score player=\"x\" score=\"1\" />\n\t\t<score player=\"y\" score=\"2\" />\n"
            "\t\t<score player=\"z\" score=\"3\" />\n\t</scoreboard>\n</root>\n";
    putScores(file);
    stats.loadScores();
    const std::vector<std::string> twelve = board("twelve");
    ASSERT_EQ(10u, twelve.size());
    EXPECT_EQ("p12:12", twelve.front());
    EXPECT_EQ("p3:3", twelve.back());
    EXPECT_EQ((std::vector<std::string>{"z:3", "y:2"}), board("two"));
}

TEST_F(StatisticsTest, LoadingTheSameValuesAgainCountsNoEntryTwice) {
    // Every return from the editor sets the user, which loads the file again.
    putScores("<root>\n\t<scoreboard name=\"a.0\">\n"
              "\t\t<score player=\"user\" score=\"40\" />\n\t\t<score player=\"user\" score=\"40\" />\n"
              "\t\t<score player=\"user\" score=\"30\" />\n\t</scoreboard>\n</root>\n");
    // The first load must keep both equal 40s from the file, and the second must add nothing to
    // them.
    stats.loadUser();
    stats.loadUser();
    EXPECT_EQ((std::vector<std::string>{"user:40", "user:40", "user:30"}), board("a.0"));

    // A pair appears as often as the board or the file has it, whichever more.
    const FixedSymbol level("a.0");
    stats.addScore(FixedSymbol("user"), 30, level);
    stats.addScore(FixedSymbol("user"), 30, level);
    stats.addScore(FixedSymbol("guest"), 35, level);
    // The board holds user:30 three times and the file once, so three remain; user:40 stands at
    // two in both. The guest's score is only on the board and stays.
    stats.loadUser();
    EXPECT_EQ((std::vector<std::string>{"user:40", "user:40", "guest:35", "user:30", "user:30", "user:30"}),
              board("a.0"));
}

TEST_F(StatisticsTest, TheValuesFileHoldsValuesAndBoardsInOrder) {
    // Dropping the fixture's definitions leaves "shards" as the only value that can reach the
    // saved file.
    stats.shutdown();
    stats.addAchievement(FixedSymbol("shards"), FixedSymbol("Shards"), 5, 2);
    stats.findAchievement(FixedSymbol("shards"))->currentValue = 3;
    const FixedSymbol level("a.0");
    stats.addScore(FixedSymbol("b"), 10, level);
    stats.addScore(FixedSymbol("a"), 10, level);
    stats.addScore(FixedSymbol("c"), 12, level);
    ASSERT_TRUE(stats.save());
    // The comparison is byte for byte, so a change of order or layout in the writer fails here.
    EXPECT_EQ(fixture("progress/scores.xml"), syncFile("user.scores.xml"));

    // Read back into a fresh manager, the file gives the same state.
    stats.shutdown();
    // The definition has to be back before the load, or the stored value would find no entry to go
    // into.
    stats.addAchievement(FixedSymbol("shards"), FixedSymbol("Shards"), 5, 2);
    stats.loadScores();
    EXPECT_EQ(3, entry("shards").currentValue);
    EXPECT_EQ((std::vector<std::string>{"c:12", "a:10", "b:10"}), board("a.0"));

    // Deleting the file keeps what is held.
    stats.deleteScores();
    EXPECT_FALSE(syncHas("user.scores.xml"));
    EXPECT_EQ(3, entry("shards").currentValue);
}

TEST_F(StatisticsTest, NothingToWriteLeavesAnExistingFileAlone) {
    stats.shutdown();
    const std::string kept = "<root>\n\t<achievement name=\"old\" currentValue=\"1\" />\n</root>\n";
    putScores(kept);
    // With no values and no boards, save() still reports success but doesn't replace the file with
    // an empty document.
    ASSERT_TRUE(stats.save());
    EXPECT_EQ(kept, syncFile("user.scores.xml"));
}

// A name holding a byte that starts no whole character, here right before
// an escaped quote, which the parser would swallow: the byte is read as
// U+FFFD, so the name reads the same after every save instead of growing
// by one more escape each time.
TEST_F(StatisticsTest, ABrokenCharacterInANameReadsTheSameAfterEverySave) {
    putScores(fixture("progress/broken-character-scores.xml"));
    testing::internal::CaptureStdout();
    stats.loadScores();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, out.find("start no whole UTF-8 character")) << out;
    // The three escaped bytes are U+FFFD in UTF-8, followed by the quote the parser must not lose.
    const std::vector<std::string> expected{"c\xEF\xBF\xBD\"x:10", "a:9"};
    EXPECT_EQ(expected, board("a.0"));
    ASSERT_TRUE(stats.save());
    const std::string first = syncFile("user.scores.xml");
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // Loading merges into the boards already held, so they are cleared to make the result come
        // from the saved file alone.
        stats.scoreboards.clear();
        stats.loadScores();
        EXPECT_EQ(expected, board("a.0"));
        ASSERT_TRUE(stats.save());
        EXPECT_EQ(first, syncFile("user.scores.xml"));
    }
    // A broken character is repaired while reading and doesn't count as a damaged file.
    EXPECT_FALSE(syncHas("user.scores.xml.damaged"));
}

TEST_F(StatisticsTest, AMissingFileIsCreatedEmptyAndADamagedOneIsKeptAside) {
    stats.loadScores();
    EXPECT_EQ("<root />\n", syncFile("user.scores.xml"));

    // The text stops inside an attribute name, so it can't be parsed as a whole document.
    const std::string damaged = "<root>\n\t<scoreboard name=\"a.0\">\n\t\t<score player=\"user\" sco";
    putScores(damaged);
    testing::internal::CaptureStderr();
    stats.loadScores();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, err.find("user.scores.xml.damaged")) << err;
    EXPECT_EQ(damaged, syncFile("user.scores.xml.damaged"));
    // Unlike a missing file, a damaged one isn't replaced by an empty document during the same
    // load.
    EXPECT_FALSE(syncHas("user.scores.xml"));
}

} // namespace
} // namespace KestraneTest
