// The time label: the countdown of the root's timer as minutes, seconds and
// hundredths every frame, its own text without a timer, and a timer that
// goes before the label.
#include <gtest/gtest.h>
#include <cmath>
#include <string>
#include "TextLabelTestSupport.h"
#include "components/logic/Timer.h"
#include "components/ui/TimeLabel.h"

namespace {

using namespace TUL;
using KestraneTest::TextLabelFixture;

class TimeLabelTest : public TextLabelFixture {
protected:
    // A root carrying a countdown of the duration, and a label below it.
    TimeLabel* countdown(f32 duration, TimeLabel::Def def = TimeLabel::Def()) {
        root = make("level");
        Timer::Def timerDef;
        timerDef.duration = duration;
        timer = load<Timer>(root, timerDef);
        TimeLabel* label = labelOn<TimeLabel>(make("clock", root), def);
        startTree(root);
        return label;
    }
    Node* root = nullptr;
    Timer* timer = nullptr;
};

TEST_F(TimeLabelTest, SecondsShowAsMinutesSecondsAndDroppedHundredths) {
    struct Row {
        f32 seconds;
        bool hundredths;
        const char* text;
    } rows[] = {
        {61.5f, false, "01:01"},    {61.5f, true, "01:01:50"}, {3725.0f, false, "62:05"},
        {6000.0f, false, "100:00"}, {9.999f, false, "00:09"},  {9.999f, true, "00:09:99"},
        {0.0f, false, "00:00"},     {0.0f, true, "00:00:00"},  {-2.5f, true, "00:00:00"},
        {NAN, false, "00:00"},
    };
    TimeLabel::Def def;
    def.text = "title";
    TimeLabel* label = labelOn<TimeLabel>(make("clock"), def);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        label->showHundredths = row.hundredths;
        label->formatTime(row.seconds);
        EXPECT_EQ(row.text, label->text());
    }
}

TEST_F(TimeLabelTest, TheRootsTimerIsShownEveryFrame) {
    TimeLabel* label = countdown(60.0f);
    TimeLabel::Def fine;
    fine.showHundredths = true;
    TimeLabel* precise = labelOn<TimeLabel>(make("precise", root), fine);
    startTree(root);
    ASSERT_EQ(timer, label->timer());
    timer->start();
    runGame(1.5);
    EXPECT_EQ("00:58", label->text());
    EXPECT_EQ(TimeLabel::timeText(timer->remaining(), true), precise->text());
    EXPECT_EQ(layoutOf(*label, "00:58"), built(*label)) << "laid out in the frame";
}

TEST_F(TimeLabelTest, WithoutTheTimerTheLabelShowsItsOwnTextUntranslated) {
    TimeLabel::Def def;
    def.text = "title";
    def.getFromTimer = false;
    TimeLabel* switchedOff = countdown(60.0f, def);
    timer->start();
    // A timer that isn't on the root is not looked for.
    def.getFromTimer = true;
    Node* lone = make("lone");
    load<Timer>(lone, Timer::Def())->start();
    TimeLabel* timerless = labelOn<TimeLabel>(lone, def);
    Node* other = make("other");
    TimeLabel* noTimer = labelOn<TimeLabel>(make("below", other), def);
    startTree(lone);
    startTree(other);
    EXPECT_NE(nullptr, timerless->timer()) << "a timer on its own node, which is the root";
    runGame(0.5);
    EXPECT_EQ("title", switchedOff->text());
    EXPECT_EQ("title", noTimer->text());
    EXPECT_EQ(nullptr, noTimer->timer());
}

// The timer is bound once and held by handle: once removed, the label keeps
// its text, and a timer that takes the freed slot is not read.
TEST_F(TimeLabelTest, ATimerRemovedBeforeTheLabelIsReadNoMore) {
    TimeLabel* label = countdown(60.0f);
    timer->start();
    runGame(1.0);
    ASSERT_EQ("00:59", label->text());
    const PoolHandle removed = timer->handle();
    root->removeComponent(timer, true);
    EXPECT_EQ(nullptr, label->timer());
    frame();
    EXPECT_EQ("00:59", label->text());

    Timer::Def shortDef;
    shortDef.duration = 10.0f;
    Timer* successor = load<Timer>(make("elsewhere"), shortDef);
    ASSERT_EQ(removed.index(), successor->handle().index()) << "the freed slot is taken again";
    successor->start();
    runGame(0.5);
    EXPECT_EQ("00:59", label->text());
    EXPECT_EQ(nullptr, label->timer());
}

} // namespace
