// The achievement label: the progress of the lasting achievements, shown
// from the start and rebuilt by every ".achievementChanged".
#include <gtest/gtest.h>
#include <string>
#include "TextLabelTestSupport.h"
#include "components/ui/AchievementLabel.h"
#include "stats/StatisticsManager.h"

namespace {

using namespace TUL;
using KestraneTest::TextLabelFixture;

// Checks a text label that lists achievements with their values and rewrites its text when an
// event announces a change. The fixture shuts the StatisticsManager singleton down before and
// after each test, so no entry carries over. Achievements are defined before a label starts,
// because the label shows their values from its start; later values are written into the entry and
// then announced.
class AchievementLabelTest : public TextLabelFixture {
protected:
    void SetUp() override {
        TextLabelFixture::SetUp();
        StatisticsManager::instance().shutdown();
    }
    void TearDown() override {
        StatisticsManager::instance().shutdown();
        TextLabelFixture::TearDown();
    }
    // Writes the value straight into the manager's entry and sends no event itself. The returned
    // reference is that live entry, so a test can change it later, but not after a shutdown.
    static StatisticsManager::AchievementEntry& define(const char* name, const char* description, i32 maxValue,
                                                       i32 scope, i32 value) {
        StatisticsManager& stats = StatisticsManager::instance();
        stats.addAchievement(FixedSymbol(name), FixedSymbol(description), maxValue, scope);
        StatisticsManager::AchievementEntry* entry = stats.findAchievement(FixedSymbol(name));
        entry->currentValue = value;
        return *entry;
    }
    AchievementLabel* started(const char* name) {
        AchievementLabel::Def def;
        // Keeps the descriptions in their own case, as the expected texts are written.
        def.uppercase = false;
        AchievementLabel* label = labelOn<AchievementLabel>(make(name), def);
        start(label);
        return label;
    }
};

TEST_F(AchievementLabelTest, LastingAchievementsShowTheirProgressFromTheStart) {
    struct Row {
        const char* description;
        i32 maxValue, scope, value;
        const char* text;
    } rows[] = {
        {"Shards", 100, 2, 42, "Shards 42/100\n"},
        {"Coins", 0, 2, 3, "Coins 3\n"},
        // Translated as one key with no arguments.
        {"Half%%", 2, 3, 1, "Half% 1/2\n"},
        {"Lives", 100, 1, 5, ""},
        {"Session", 10, 0, 5, ""},
    };
    // Scopes 2 and 3 give a line, scopes 0 and 1 give none. A maxValue of 0 drops the slash and
    // the limit, so value 3 reads "Coins 3".
    for (const Row& row : rows) {
        SCOPED_TRACE(row.description);
        define("achievement", row.description, row.maxValue, row.scope, row.value);
        AchievementLabel* label = started("progress");
        EXPECT_EQ(row.text, label->text());
        // Taken anew for each row, since the loop never empties the camera's queue and only the
        // growth counts.
        const u32 before = queued(*camera);
        label->update(UpdatePhase::FrameRender);
        EXPECT_EQ(layoutOf(*label, row.text), built(*label));
        const bool empty = std::string(row.text).empty();
        EXPECT_EQ(before + (empty ? 0u : 1u), queued(*camera)) << "drawn only with something to show";
        // The next row defines the same achievement name again, so both the label and the entry
        // have to go first.
        Node::destroyAll();
        StatisticsManager::instance().shutdown();
    }
}

TEST_F(AchievementLabelTest, EveryLabelIsRebuiltAtEachChange) {
    StatisticsManager::AchievementEntry& shards = define("shards", "Shards", 100, 2, 42);
    AchievementLabel* first = started("first");
    AchievementLabel* second = started("second");
    // A third stage 4 connects nothing more.
    first->setInitStage(4);
    EXPECT_TRUE(first->isListening());
    // The event is looked up without the leading dot that send is given.
    Event* changed = EventManager::instance().getEvent(Symbol("achievementChanged"));
    ASSERT_NE(nullptr, changed);
    // One listener per label; a second connection from the repeated stage would make it three.
    EXPECT_EQ(2u, changed->listenerCount());

    shards.currentValue = 43;
    FixedSymbol name("shards");
    EventManager::instance().send(nullptr, ".achievementChanged", &name);
    EXPECT_EQ("Shards 43/100\n", first->text());
    EXPECT_EQ("Shards 43/100\n", second->text());

    // A released label listens no more.
    first->getNode()->removeComponent(first, true);
    EXPECT_EQ(1u, changed->listenerCount());
    shards.currentValue = 44;
    EventManager::instance().send(nullptr, ".achievementChanged", &name);
    EXPECT_EQ("Shards 44/100\n", second->text());
}

} // namespace
