// The achievement labels follow the values a user's scores file brings:
// loading the scores announces every loaded achievement, and every label
// shows the merged values in that frame.
#include <gtest/gtest.h>
#include <string>
#include "../logic/AchievementTestSupport.h"
#include "components/ui/AchievementLabel.h"

namespace {

using namespace TUL;
using KestraneTest::AchievementFixture;

class AchievementLabelScoresTest : public AchievementFixture {};

TEST_F(AchievementLabelScoresTest, LoadedScoresRebuildEveryLabel) {
    define("orbs", 5, 1).description = FixedSymbol("Orbs");
    Node* hud = node("hud");
    AchievementLabel* first = load<AchievementLabel>(hud, AchievementLabel::Def());
    AchievementLabel* second = load<AchievementLabel>(node("other"), AchievementLabel::Def());
    startScene(hud);
    startScene(second->getNode());
    ASSERT_EQ("Orbs 1/5\n", first->text());
    putAt(sync() + "user.scores.xml", "<root>\n\t<achievement name=\"orbs\" currentValue=\"4\" />\n</root>\n");
    StatisticsManager::instance().loadScores();
    EXPECT_EQ("Orbs 4/5\n", first->text());
    EXPECT_EQ("Orbs 4/5\n", second->text());
}

} // namespace
