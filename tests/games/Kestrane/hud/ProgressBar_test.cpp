// The HUD bar on the engine's action and task managers: where the fills
// and the indicator go for a value, how a rise and a fall animate, the
// show and hide fades, and what a bar with missing parts or values does.
#include <gtest/gtest.h>

#include <cmath>
#include "../../../components/ui/TextLabelTestSupport.h"
#include "Kestrane/hud/ProgressBar.h"
#include "components/logic/Timer.h"
#include "components/rendering/SpriteRenderer.h"
#include "core/EventManager.h"
#include "core/actions/ActionManager.h"

namespace KestraneTest {
namespace {

using namespace TUL;
using TulvarGames::ProgressBar;

class ProgressBarTest : public TextLabelFixture {
protected:
    // The bar "hud" at the origin: a background 200 wide, the two fills,
    // the indicator, and two value holders "current" and "maximum".
    ProgressBar* bar(f32 current, f32 maximum, bool withIndicator = true) {
        root = make("hud");
        SpriteRenderer::Def sprite;
        sprite.size = V2f(200.0f, 20.0f);
        for (const char* name : {"background", "middleground", "foreground"})
            layers.push_back(load<SpriteRenderer>(make(name, root), sprite));
        if (withIndicator) {
            indicator = make("indicator", root);
            make("particles", indicator);
        }
        // Timers hold the values; a level's Def could not give one a
        // negative duration, so the values are set live.
        currentValue = load<Timer>(make("current", root), Timer::Def());
        currentValue->setDuration(current);
        maximumValue = load<Timer>(make("maximum", root), Timer::Def());
        maximumValue->setDuration(maximum);
        ProgressBar::Def def;
        def.currentValuePath = Symbol("owner.current:Timer/duration");
        def.maxValuePath = Symbol("owner.maximum:Timer/duration");
        def.increaseEvent = Symbol("valueUp");
        def.decreaseEvent = Symbol("valueDown");
        ProgressBar* made = load<ProgressBar>(root, def);
        startTree(root);
        return made;
    }
    Node* background() const { return layers[0]->getNode(); }
    Node* middle() const { return layers[1]->getNode(); }
    Node* front() const { return layers[2]->getNode(); }
    // The action manager for that long, in steps of 1/100 s.
    static void run(f64 seconds) {
        const int steps = static_cast<int>(std::lround(seconds * 100.0));
        for (int i = 0; i < steps; ++i) ActionManager::instance().update(0.01f, 0.01f);
    }
    void send(const char* name) { EventManager::instance().send(root, name, nullptr); }

    Node* root = nullptr;
    Node* indicator = nullptr;
    std::vector<SpriteRenderer*> layers;
    Timer* currentValue = nullptr;
    Timer* maximumValue = nullptr;
};

TEST_F(ProgressBarTest, ThirtyOfAHundredPlacesTheFillsAndTheIndicator) {
    ProgressBar* made = bar(30.0f, 100.0f);
    EXPECT_FLOAT_EQ(made->fillRatio(), 0.3f);
    // The middleground jumps, the foreground follows over half a second.
    EXPECT_NEAR(middle()->scale().x, 0.3f, 1e-5f);
    EXPECT_NEAR(middle()->position().x, -70.0f, 1e-4f);
    EXPECT_NEAR(indicator->position().x, -40.0f, 1e-4f);
    EXPECT_TRUE(made->isFilling());
    run(0.25);
    EXPECT_GT(front()->scale().x, 0.3f);
    run(0.3);
    EXPECT_NEAR(front()->scale().x, 0.3f, 1e-5f);
    EXPECT_NEAR(front()->position().x, -70.0f, 1e-4f);
    EXPECT_FALSE(made->isFilling());
}

TEST_F(ProgressBarTest, RatioOfTheValues) {
    const struct {
        f32 current, maximum, ratio;
    } rows[] = {{150.0f, 100.0f, 1.0f}, {-5.0f, 100.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {5.0f, 0.0f, 1.0f},
                {50.0f, 200.0f, 0.25f}};
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.current << " of " << row.maximum);
        Node::destroyAll();
        layers.clear();
        ProgressBar* made = bar(row.current, row.maximum);
        EXPECT_FLOAT_EQ(made->fillRatio(), row.ratio);
        EXPECT_NEAR(middle()->scale().x, row.ratio, 1e-5f);
    }
}

TEST_F(ProgressBarTest, PropertyThatIsNoFloatOrAMissingPathGivesAnEmptyBar) {
    ProgressBar* made = bar(30.0f, 100.0f);
    made->setCurrentValuePath(Symbol("owner.current/active"));
    EXPECT_FLOAT_EQ(made->fillRatio(), 0.0f);
    made->setCurrentValuePath(Symbol("owner.current:Timer/duration"));
    EXPECT_FLOAT_EQ(made->fillRatio(), 0.3f);
    // An empty path keeps the reference it had.
    made->setMaxValuePath(Symbol());
    EXPECT_FLOAT_EQ(made->fillRatio(), 0.3f);
}

TEST_F(ProgressBarTest, SecondRiseRestartsFromWhereTheFirstLeftOff) {
    ProgressBar* made = bar(0.0f, 100.0f);
    run(0.6);
    currentValue->setDuration(50.0f);
    send("valueUp");
    run(0.25);
    const f32 halfway = front()->scale().x;
    ASSERT_GT(halfway, 0.0f);
    ASSERT_LT(halfway, 0.5f);
    currentValue->setDuration(100.0f);
    send("valueUp");
    EXPECT_NEAR(front()->scale().x, halfway, 1e-5f) << "no jump back";
    run(0.3);
    EXPECT_LT(front()->scale().x, 1.0f) << "a fresh half second";
    run(0.25);
    EXPECT_NEAR(front()->scale().x, 1.0f, 1e-5f);
    EXPECT_FALSE(made->isFilling());
}

TEST_F(ProgressBarTest, FallDropsTheForegroundAndShrinksTheMiddlegroundLater) {
    bar(80.0f, 100.0f);
    run(0.6);
    currentValue->setDuration(30.0f);
    send("valueDown");
    EXPECT_NEAR(front()->scale().x, 0.3f, 1e-5f);
    EXPECT_NEAR(front()->position().x, -70.0f, 1e-4f);
    run(0.45);
    EXPECT_NEAR(middle()->scale().x, 0.8f, 1e-5f) << "still waiting";
    run(0.3);
    EXPECT_LT(middle()->scale().x, 0.8f);
    run(0.3);
    EXPECT_NEAR(middle()->scale().x, 0.3f, 1e-5f);
    EXPECT_NEAR(middle()->position().x, -70.0f, 1e-4f);
}

// A heal while the hit's shrink is still pending or running: the shrink
// must not go on and pull the healed bar back down to the old value.
TEST_F(ProgressBarTest, HealDuringTheShrinkAfterAHitKeepsTheBarFull) {
    for (const f64 afterHit : {0.2, 0.6}) {
        SCOPED_TRACE(testing::Message() << "healed " << afterHit << " s after the hit");
        Node::destroyAll();
        layers.clear();
        ProgressBar* made = bar(80.0f, 100.0f);
        run(0.6);
        currentValue->setDuration(30.0f);
        send("valueDown");
        run(afterHit);
        ASSERT_TRUE(made->isFilling());
        currentValue->setDuration(100.0f);
        send("valueUp");
        EXPECT_NEAR(middle()->scale().x, 1.0f, 1e-5f);
        run(1.2);
        EXPECT_NEAR(middle()->scale().x, 1.0f, 1e-5f) << "the shrink went on after the heal";
        EXPECT_NEAR(middle()->position().x, 0.0f, 1e-4f);
        EXPECT_NEAR(front()->scale().x, 1.0f, 1e-5f);
        EXPECT_FALSE(made->isFilling());
    }
}

TEST_F(ProgressBarTest, ShowRightAfterHideTakesTheLongerFade) {
    ProgressBar* made = bar(30.0f, 100.0f);
    made->hide();
    run(0.6);
    ASSERT_NEAR(layers[0]->alpha(), 0.0f, 1e-5f);
    ASSERT_FALSE(made->isFading());
    // From rest: back in 0.1 s.
    made->show();
    run(0.11);
    EXPECT_NEAR(layers[0]->alpha(), 1.0f, 1e-5f);
    // Interrupting the hide: 0.3 s.
    made->hide();
    run(0.05);
    made->show();
    run(0.2);
    EXPECT_LT(layers[0]->alpha(), 1.0f);
    run(0.11);
    EXPECT_NEAR(layers[0]->alpha(), 1.0f, 1e-5f);
    EXPECT_FALSE(made->isFading());
}

TEST_F(ProgressBarTest, MissingIndicatorIsSkippedAndAReleasedBarLeavesItsActionsHarmless) {
    ProgressBar* made = bar(30.0f, 100.0f, false);
    EXPECT_NEAR(middle()->scale().x, 0.3f, 1e-5f);
    ASSERT_TRUE(made->isFilling());
    Node::destroyAll();
    layers.clear();
    // The fill's closing task is gone with the bar; the running sequence
    // ends on nothing.
    run(1.0);
}

} // namespace
} // namespace KestraneTest
