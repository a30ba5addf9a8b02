// The game state manager's per-level score boards: "<name>.<number>" boards
// of the real statistics manager, played by "user", the current state's
// name standing in for a null one.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "core/Symbol.h"
#include "core/gameManagement/GameStateManager.h"
#include "core/stateMachine/State.h"
#include "stats/StatisticsManager.h"

namespace {

using TUL::FixedSymbol;
using TUL::GameStateManager;
using TUL::StatisticsManager;

class LevelScoresTest : public ::testing::Test {
protected:
    void SetUp() override {
        TUL::registerPredefinedSymbols();
        states.reset();
        stats.shutdown();
    }
    void TearDown() override {
        states.reset();
        stats.shutdown();
    }

    // Makes a plain state of that name the current one.
    void enter(const char* name) {
        auto* state = new TUL::State(name, false, nullptr);
        states.stateMachine().registerState(name, state);
        states.stateMachine().current = state;
    }
    // "player:score" per entry of the board, in its order.
    std::vector<std::string> board(const std::string& name) {
        std::vector<std::string> out;
        for (const StatisticsManager::Score& score : stats.scores(FixedSymbol(name)))
            out.push_back(std::string(score.player.c_str()) + ":" + std::to_string(score.score));
        return out;
    }

    GameStateManager& states = GameStateManager::instance();
    StatisticsManager& stats = StatisticsManager::instance();
};

// Named and unnamed calls meet on the same board; numbers keep theirs apart.
TEST_F(LevelScoresTest, BoardsAreNamedByLevelAndNumberAndPlayedByTheUser) {
    enter("K.forest");
    EXPECT_EQ(0, states.addLevelScore(1200, "K.forest", 0));
    EXPECT_EQ(0, states.addLevelScore(1500, nullptr, 0));
    EXPECT_EQ(2, states.addLevelScore(900, nullptr, 0));
    EXPECT_EQ((std::vector<std::string>{"user:1500", "user:1200", "user:900"}), board("K.forest.0"));
    EXPECT_EQ(1500, states.bestLevelScore(nullptr, 0));
    EXPECT_EQ(1500, states.bestLevelScore("K.forest", 0));
    EXPECT_EQ(1, states.levelRank("K.forest", 0));

    EXPECT_EQ(0, states.addLevelScore(-5, "K.forest", -1));
    EXPECT_EQ((std::vector<std::string>{"user:-5"}), board("K.forest.-1"));
    // A number without scores: an empty board, made by the query.
    EXPECT_EQ(-1, states.levelRank(nullptr, 7));
    EXPECT_EQ(0u, stats.scoreboards.count(FixedSymbol("K.forest.7")));
    EXPECT_EQ(-1, states.bestLevelScore(nullptr, 7));
    EXPECT_EQ(1u, stats.scoreboards.count(FixedSymbol("K.forest.7")));
    EXPECT_EQ(3u, stats.scoreboards.size());
}

// Names far past 63 characters keep boards of their own, whole, even when
// they differ only at their end.
TEST_F(LevelScoresTest, LongLevelNamesAreNeverCutOntoOneBoard) {
    const std::string common(200, 'a');
    const std::string first = common + "1";
    const std::string second = common + "2";
    EXPECT_EQ(0, states.addLevelScore(10, first.c_str(), 3));
    EXPECT_EQ(0, states.addLevelScore(20, second.c_str(), 3));
    EXPECT_EQ((std::vector<std::string>{"user:10"}), board(first + ".3"));
    EXPECT_EQ((std::vector<std::string>{"user:20"}), board(second + ".3"));
    EXPECT_EQ(10, states.bestLevelScore(first.c_str(), 3));
    EXPECT_EQ(2u, stats.scoreboards.size());

    // A name the whole length of a long state name works through the
    // current state as well.
    enter(second.c_str());
    EXPECT_EQ(1, states.levelRank(nullptr, 3));
}

// Without a name and without a current state there is no board to use:
// a log line, -1, and the statistics stay as they were.
TEST_F(LevelScoresTest, NoNameAndNoCurrentStateIsRefused) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(-1, states.addLevelScore(100, nullptr, 0));
    EXPECT_EQ(-1, states.bestLevelScore(nullptr, 0));
    EXPECT_EQ(-1, states.levelRank(nullptr, 0));
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, errors.find("there is no current state")) << errors;
    EXPECT_TRUE(stats.scoreboards.empty());
}

} // namespace
