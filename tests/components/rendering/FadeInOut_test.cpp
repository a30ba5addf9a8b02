// FadeInOut: activation fades the node's renderers in from 0, deactivation
// fades them out from where they are, through the action manager.
#include <gtest/gtest.h>
#include "components/rendering/FadeInOut.h"
#include "components/rendering/ShowTestSupport.h"
#include "core/actions/ActionManager.h"

using namespace KestraneTest;
using namespace TUL;

namespace {

// Steps a fade component in frames of 0.05 and reads the alpha of two sprites, one on its node and
// one on a child. fader() builds that node and stores both sprites in the fixture, so own and
// child may be read only after it has run. With its default duration of 0.5 a whole fade takes
// about ten frames, and the tests' frame counts follow from that.
class FadeInOutTest : public ShowFixture {
protected:
    // A node with a sprite of its own and one on a child, then the
    // component with the duration (its Def active: it fades in at once).
    FadeInOut* fader(const char* name, f32 duration = 0.5f, bool active = true) {
        node = make(name);
        own = sprite(node);
        child = sprite(make("child", node));
        FadeInOut::Def def;
        def.duration = duration;
        def.active = active;
        return started<FadeInOut>(node, def);
    }
    void frames(int n) {
        for (int k = 0; k < n; ++k) frame(0.05);
    }
    Node* node = nullptr;
    SpriteRenderer* own = nullptr;
    SpriteRenderer* child = nullptr;
};

} // namespace

TEST_F(FadeInOutTest, ActivationFadesEveryRendererInFromZero) {
    FadeInOut* fade = fader("fioIn");
    ASSERT_FALSE(fade->fadeAction().isNull());
    frames(1);
    EXPECT_LE(own->alpha(), 0.1f + 1e-4f) << "set to 0, then the first step of the fade";
    frames(4);
    EXPECT_NEAR(0.5f, own->alpha(), 0.1f);
    EXPECT_FLOAT_EQ(own->alpha(), child->alpha());
    // Twelve frames make 0.6, past the duration of 0.5, so the alpha has to stop at exactly 1.
    frames(7);
    EXPECT_FLOAT_EQ(1.0f, own->alpha());
    EXPECT_FLOAT_EQ(1.0f, child->alpha());
    EXPECT_EQ(color4f(1.0f, 1.0f, 1.0f, 1.0f), own->savedBlendColor());
}

TEST_F(FadeInOutTest, DeactivatingMidFadeInFadesOutFromTheAlphaReached) {
    FadeInOut* fade = fader("fioOut");
    frames(5);
    const f32 reached = own->alpha();
    ASSERT_GT(reached, 0.2f);
    ASSERT_LT(reached, 0.8f);

    fade->setActive(false);
    frames(1);
    EXPECT_LT(own->alpha(), reached);
    // One frame is a tenth of the fade: from 0.5 the alpha falls to about 0.45, above the limit of
    // 0.4.
    EXPECT_GT(own->alpha(), reached * 0.8f) << "from where it was, not from 1";
    frames(10);
    EXPECT_FLOAT_EQ(0.0f, own->alpha());
    EXPECT_FLOAT_EQ(0.0f, child->alpha());
}

TEST_F(FadeInOutTest, ActivatingDuringAFadeOutStartsAgainFromZero) {
    FadeInOut* fade = fader("fioAgain");
    frames(12);
    fade->setActive(false);
    // Three frames leave about 0.7, so a fade that merely turned round would fail the limit of 0.1
    // below.
    frames(3);
    ASSERT_GT(own->alpha(), 0.5f);
    fade->setActive(true);
    frames(1);
    EXPECT_LE(own->alpha(), 0.1f + 1e-4f);
    frames(11);
    EXPECT_FLOAT_EQ(1.0f, own->alpha());
}

TEST_F(FadeInOutTest, InactiveDefFadesOutAndFrozenFramesPauseTheFade) {
    fader("fioFrozen", 0.5f, false);
    frames(2);
    const f32 reached = own->alpha();
    ASSERT_LT(reached, 1.0f);
    engine.setFrozen(true);
    frames(5);
    EXPECT_FLOAT_EQ(reached, own->alpha());
    engine.setFrozen(false);
    frames(10);
    EXPECT_FLOAT_EQ(0.0f, own->alpha());
}

TEST_F(FadeInOutTest, OnlyOneFadeRunsAtATime) {
    FadeInOut* fade = fader("fioOne");
    const PoolHandle first = fade->fadeAction();
    fade->setActive(false);
    fade->setActive(true);
    EXPECT_NE(first, fade->fadeAction());
    frames(1);
    EXPECT_EQ(nullptr, ActionManager::instance().getAction(first));
    // The count covers the whole manager, so no other action may be running in this test.
    EXPECT_EQ(1u, ActionManager::instance().runningCount());
}

TEST_F(FadeInOutTest, NodeWithoutRenderersRunsItsFadeWithoutEffect) {
    Node* bare = make("fioBare");
    FadeInOut::Def def;
    def.duration = 0.1f;
    FadeInOut* fade = started<FadeInOut>(bare, def);
    // A duration of 0.1 is two frames, so after one the action must still be running.
    frames(1);
    EXPECT_TRUE(ActionManager::instance().isRunning(fade->fadeAction()));
    fade->setActive(false);
    frames(4);
    EXPECT_EQ(nullptr, ActionManager::instance().getAction(fade->fadeAction())) << "done and gone";
}
