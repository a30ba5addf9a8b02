// FadeTo and Flash on a fake engine clock: the pace of a fade, its channels
// and its end, and a flash's colour, scale and restore.
#include <gtest/gtest.h>
#include <cmath>
#include "components/rendering/FadeTo.h"
#include "components/rendering/Flash.h"
#include "components/rendering/ShowTestSupport.h"

using namespace KestraneTest;
using namespace TUL;

namespace {

// Counts "fadeDone" and can start the next fade from its handler.
struct DoneListener {
    // Counts the "fadeDone" events received, so a test can tell a fade that arrived from one that
    // announced its end, and a second end from the first.
    int count = 0;
    void* sender = nullptr;
    // One-shot: the handler clears it after starting the backward fade, so the end of that second
    // fade is counted but starts no third one.
    FadeTo* turnBack = nullptr;
    static void handle(void* listener, void* payload) {
        auto* self = static_cast<DoneListener*>(listener);
        ++self->count;
        self->sender = payload;
        if (self->turnBack) {
            self->turnBack->fadeBack();
            self->turnBack = nullptr;
        }
    }
    // The event belongs to the node, not to one FadeTo, and it is given the listener's own
    // address. The listener therefore has to stay where it is while the node's fades can still
    // end.
    void listen(Node* node) { EventManager::instance().getNodeEvent(node, "fadeDone")->connect(this, &handle); }
};

void expectColour(const color4f& expected, const color4f& actual, f32 tolerance = 1e-4f) {
    EXPECT_NEAR(expected.r, actual.r, tolerance);
    EXPECT_NEAR(expected.g, actual.g, tolerance);
    EXPECT_NEAR(expected.b, actual.b, tolerance);
    EXPECT_NEAR(expected.a, actual.a, tolerance);
}

// False for NaN and for both infinities in whichever channel they turn up.
bool finite(const color4f& c) {
    return std::isfinite(c.r) && std::isfinite(c.g) && std::isfinite(c.b) && std::isfinite(c.a);
}

class FadeToTest : public ShowFixture {
protected:
    // A started FadeTo over one white sprite, fading to black in 0.5 s.
    FadeTo* fader(const char* name, FadeTo::Def def = blackIn(0.5f)) {
        node = make(name);
        renderer = sprite(node);
        return started<FadeTo>(node, def);
    }
    static FadeTo::Def blackIn(f32 duration) {
        FadeTo::Def def;
        // Alpha goes to zero along with the colour, so on a white sprite all four channels run
        // from 1 to 0 together and one expected number serves for all of them.
        def.color = color4f(0.0f, 0.0f, 0.0f, 0.0f);
        def.duration = duration;
        return def;
    }
    // Node and sprite of the latest fader() call. A test that builds two faders has to copy the
    // first pointer before the second call overwrites it.
    Node* node = nullptr;
    SpriteRenderer* renderer = nullptr;
};

using FlashTest = ShowFixture;

} // namespace

TEST_F(FadeToTest, ForwardFadeMovesLinearlyAndAnnouncesItsEnd) {
    FadeTo* fade = fader("ftLinear");
    DoneListener done;
    done.listen(node);
    fade->fade();
    // Updates at elapsed 0, 0.05, ... : a tenth of the way each, the target
    // at 0.45, the end at 0.5.
    for (int k = 0; k <= 9; ++k) {
        SCOPED_TRACE(k);
        frame(0.05);
        // The first update already moves a tenth: k = 0 expects 0.9 and k = 9 expects 0. The
        // sprite is thus at the target while the fade still counts as running and nothing has been
        // announced.
        const f32 expected = 1.0f - 0.1f * static_cast<f32>(k + 1);
        expectColour(color4f(expected, expected, expected, expected), renderer->blendColor());
        EXPECT_EQ(0, done.count);
        EXPECT_TRUE(fade->isFading);
    }
    // The eleventh update sees the full 0.5 s elapsed and ends the fade. Other tests run 11 frames
    // of 0.05 for the same reason: one at elapsed 0 plus ten steps.
    frame(0.05);
    EXPECT_EQ(1, done.count);
    EXPECT_EQ(fade, done.sender);
    EXPECT_FALSE(fade->isActive());
    EXPECT_FALSE(fade->isFading);
    expectColour(color4f(0.0f, 0.0f, 0.0f, 0.0f), renderer->blendColor());
    // The fade writes the blend colour and leaves the saved one alone; the saved colour is what a
    // backward fade returns to.
    EXPECT_EQ(color4f(1.0f, 1.0f, 1.0f, 1.0f), renderer->savedBlendColor());
}

TEST_F(FadeToTest, FadeBackWithoutAFadeJumpsToTheTargetAndReturnsLinearly) {
    FadeTo* fade = fader("ftBack");
    fade->fadeBack();
    for (int k = 0; k <= 9; ++k) {
        SCOPED_TRACE(k);
        frame(0.05);
        // Unlike the forward fade, the first update shows the starting point: k = 0 gives weight 1
        // and colour 0, k = 9 gives weight 0.1 and colour 0.9. Full white comes with the eleventh
        // frame.
        const f32 e = 1.0f - 0.1f * static_cast<f32>(k);  // target weight
        expectColour(color4f(1.0f - e, 1.0f - e, 1.0f - e, 1.0f - e), renderer->blendColor());
    }
    frame(0.05);
    expectColour(color4f(1.0f, 1.0f, 1.0f, 1.0f), renderer->blendColor());
    EXPECT_FALSE(fade->isActive());
}

// The completion steps used to follow the send, so they switched off the
// fade that a "fadeDone" listener had just started.
TEST_F(FadeToTest, FadeStartedFromFadeDoneRuns) {
    FadeTo* fade = fader("ftChain");
    DoneListener done;
    done.listen(node);
    done.turnBack = fade;
    fade->fade();
    // The listener runs inside the eleventh update, so the state checked below is what is left
    // once that update has returned after the nested fadeBack().
    for (int k = 0; k < 11; ++k) frame(0.05);
    ASSERT_EQ(1, done.count);
    EXPECT_TRUE(fade->isActive()) << "the listener's fadeBack runs";
    EXPECT_TRUE(fade->isFading);
    EXPECT_TRUE(fade->fadingBack());
    frame(0.05);
    // It starts at the target.
    expectColour(color4f(0.0f, 0.0f, 0.0f, 0.0f), renderer->blendColor());
    // Five steps after the frame that showed the target, the weight is 0.5. Five more make eleven
    // frames of the backward fade, which ends it and raises the count to 2.
    for (int k = 0; k < 5; ++k) frame(0.05);
    expectColour(color4f(0.5f, 0.5f, 0.5f, 0.5f), renderer->blendColor());
    for (int k = 0; k < 5; ++k) frame(0.05);
    EXPECT_EQ(2, done.count);
    expectColour(color4f(1.0f, 1.0f, 1.0f, 1.0f), renderer->blendColor());
}

TEST_F(FadeToTest, ChannelFlagsChooseWhatFades) {
    struct Case {
        bool ignoreAlpha, ignoreColor;
        color4f end;
    } cases[] = {
        {false, false, {0.0f, 0.0f, 0.0f, 0.0f}},
        {true, false, {0.0f, 0.0f, 0.0f, 1.0f}},
        {false, true, {1.0f, 1.0f, 1.0f, 0.0f}},
        {true, true, {0.0f, 0.0f, 0.0f, 1.0f}},  // ignoreAlpha wins
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n);
        FadeTo::Def def = blackIn(0.5f);
        def.ignoreAlpha = c.ignoreAlpha;
        def.ignoreColor = c.ignoreColor;
        // All cases run within one test, so each gets a node name of its own, ftChannels0 to
        // ftChannels3; the trace number above is read before the increment and matches it.
        FadeTo* fade = fader(("ftChannels" + std::to_string(n++)).c_str(), def);
        fade->fade();
        for (int k = 0; k < 11; ++k) frame(0.05);
        expectColour(c.end, renderer->blendColor());
    }
}

TEST_F(FadeToTest, NoProgressAtTimeScaleZeroNorInFrozenFrames) {
    FadeTo* fade = fader("ftStill");
    fade->fade();
    frame(0.05);
    frame(0.05);
    const color4f reached = renderer->blendColor();
    // Two updates at a tenth each: 1 - 0.2 = 0.8.
    expectColour(color4f(0.8f, 0.8f, 0.8f, 0.8f), reached);

    engine.setTimeScale(0.0f);
    // Twenty frames of 0.05 make one second, twice the duration, so a fade that counted this time
    // would be over by now.
    for (int k = 0; k < 20; ++k) frame(0.05);
    expectColour(reached, renderer->blendColor());
    engine.setTimeScale(1.0f);

    engine.setFrozen(true);
    for (int k = 0; k < 20; ++k) frame(0.05);
    expectColour(reached, renderer->blendColor());
    engine.setFrozen(false);

    // Then on from there (the first frame after frozen ones is shortened).
    frame(0.05);
    EXPECT_LT(renderer->blendColor().r, reached.r);
    EXPECT_TRUE(fade->isFading);
    // With the two frames at the start and the shortened one this makes twelve, one more than an
    // undisturbed fade needs, which makes up for the time the shortened frame lacks.
    for (int k = 0; k < 9; ++k) frame(0.05);
    EXPECT_FALSE(fade->isFading);
    expectColour(color4f(0.0f, 0.0f, 0.0f, 0.0f), renderer->blendColor());
}

TEST_F(FadeToTest, ActivationAfterTheStartFadesAgain) {
    FadeTo* fade = fader("ftAgain");
    fade->fade();
    for (int k = 0; k < 11; ++k) frame(0.05);
    ASSERT_FALSE(fade->isActive());
    // The finished fade left the sprite at the target; from white, the 0.9 expected below is
    // recognisable as the first step of a new fade.
    renderer->setBlendColor(color4f(1.0f, 1.0f, 1.0f, 1.0f));

    fade->setActive(true);
    EXPECT_TRUE(fade->isFading);
    frame(0.05);
    expectColour(color4f(0.9f, 0.9f, 0.9f, 0.9f), renderer->blendColor());

    // Without fadeOnActivate an activation fades nothing.
    FadeTo::Def still = blackIn(0.5f);
    still.fadeOnActivate = false;
    FadeTo* quiet = fader("ftQuiet", still);
    // Switched off first, so that the next call is a real change from inactive to active.
    quiet->setActive(false);
    quiet->setActive(true);
    EXPECT_FALSE(quiet->isFading);
}

TEST_F(FadeToTest, ZeroDurationSetsTheEndAtOnceWithoutNaN) {
    // Forward: the target on the first update, done on the next.
    FadeTo* forward = fader("ftZeroForward", blackIn(0.0f));
    SpriteRenderer* forwardSprite = renderer;
    forward->fade();
    // Backward: the saved colour on the first update, done on the next.
    FadeTo* backward = fader("ftZeroBack", blackIn(0.0f));
    SpriteRenderer* backSprite = renderer;
    // A grey that is neither the target nor the saved colour: ending at 1 shows that the backward
    // fade goes to the saved colour and not to the one it found.
    backSprite->setBlendColor(color4f(0.3f, 0.3f, 0.3f, 0.3f));
    backward->fadeBack();

    frame(0.05);
    EXPECT_TRUE(finite(forwardSprite->blendColor()));
    EXPECT_TRUE(finite(backSprite->blendColor()));
    expectColour(color4f(0.0f, 0.0f, 0.0f, 0.0f), forwardSprite->blendColor());
    expectColour(color4f(1.0f, 1.0f, 1.0f, 1.0f), backSprite->blendColor());
    // Even with no duration the end takes a second update, as in a longer fade, where the colour
    // arrives one frame before the fade stops.
    EXPECT_TRUE(forward->isFading);
    EXPECT_TRUE(backward->isFading);
    frame(0.05);
    EXPECT_FALSE(forward->isFading);
    EXPECT_FALSE(backward->isFading);
    expectColour(color4f(0.0f, 0.0f, 0.0f, 0.0f), forwardSprite->blendColor());
    expectColour(color4f(1.0f, 1.0f, 1.0f, 1.0f), backSprite->blendColor());
}

TEST_F(FadeToTest, EmptyGroupStillAnnouncesItsEnd) {
    Node* bare = make("ftBare");
    FadeTo* fade = started<FadeTo>(bare, blackIn(0.1f));
    DoneListener done;
    done.listen(bare);
    fade->fade();
    // Updates at elapsed 0, 0.05 and 0.1: the third reaches the duration, although there is no
    // sprite to fade.
    for (int k = 0; k < 3; ++k) frame(0.05);
    EXPECT_EQ(1, done.count);
    EXPECT_TRUE(bare->blendable());
}

TEST_F(FadeToTest, DefThatIsFadingStartsAtTheFirstUpdate) {
    FadeTo::Def def = blackIn(0.5f);
    def.isFading = true;
    // No fade() call follows; the flag in the Def alone has to give the same 0.9 after one frame.
    fader("ftLoaded", def);
    frame(0.05);
    expectColour(color4f(0.9f, 0.9f, 0.9f, 0.9f), renderer->blendColor());
}

TEST_F(FlashTest, KeepAlphaLeavesTheAlphaWhileFlashingAndRestoresItAfter) {
    Node* node = make("flKeep");
    SpriteRenderer* s = sprite(node, {1.0f, 1.0f, 1.0f, 0.6f});
    // The current alpha now differs from the saved 0.6, which tells the two apart: the flash has
    // to keep 0.3 while it runs and put back 0.6 at its end.
    s->setAlpha(0.3f);
    Flash::Def def;
    def.color = color4f(1.0f, 0.0f, 0.0f, 1.0f);
    def.keepAlpha = true;
    Flash* flash = started<Flash>(node, def);
    EXPECT_FALSE(flash->isActive()) << "inactive after loading";

    flash->flash();
    expectColour(color4f(1.0f, 0.0f, 0.0f, 0.3f), s->blendColor());
    frame(0.05);
    // Half way after 0.05 s, so the Def's default duration is 0.1 s and the next frame ends the
    // flash.
    expectColour(color4f(1.0f, 0.5f, 0.5f, 0.3f), s->blendColor());
    frame(0.05);
    EXPECT_FALSE(flash->isActive());
    EXPECT_EQ(color4f(1.0f, 1.0f, 1.0f, 0.6f), s->blendColor()) << "all four channels back";
}

TEST_F(FlashTest, NodeDropsToTheFlashScaleAndGrowsBackInRealTime) {
    Node* node = make("flScale");
    node->setScale(V2f(2.0f, 2.0f));
    SpriteRenderer* s = sprite(node);
    Flash::Def def;
    def.color = color4f(0.0f, 0.0f, 0.0f, 0.0f);
    Flash* flash = started<Flash>(node, def);
    engine.setTimeScale(0.0f);  // real time: the flash does not care

    flash->flash();
    EXPECT_EQ(V2f(1.0f, 1.0f), node->scale());
    frame(0.025);
    // A quarter of 0.1 s has passed: 1 + (2 - 1) * 0.25 = 1.25.
    EXPECT_NEAR(1.25f, node->scale().x, 1e-4f);
    frame(0.025);
    EXPECT_NEAR(1.5f, node->scale().y, 1e-4f);
    expectColour(color4f(0.5f, 0.5f, 0.5f, 0.5f), s->blendColor());
    frame(0.05);
    EXPECT_FALSE(flash->isActive());
    EXPECT_EQ(V2f(2.0f, 2.0f), node->scale());
    EXPECT_EQ(color4f(1.0f, 1.0f, 1.0f, 1.0f), s->blendColor());
}

TEST_F(FlashTest, FlashDuringAFlashRestartsAndKeepsTheFirstScale) {
    Node* node = make("flAgain");
    node->setScale(V2f(2.0f, 2.0f));
    Flash* flash = started<Flash>(node, Flash::Def());
    flash->flash();
    frame(0.05);
    ASSERT_NEAR(1.5f, node->scale().x, 1e-4f);
    // The node is at 1.5 here. Taking that as the scale to return to would leave the node smaller
    // after each interrupted flash, so the 2 saved by the first flash has to survive.
    flash->flash();
    EXPECT_EQ(V2f(1.0f, 1.0f), node->scale());
    EXPECT_EQ(V2f(2.0f, 2.0f), flash->savedScale());
    frame(0.05);
    EXPECT_NEAR(1.5f, node->scale().x, 1e-4f);
    frame(0.05);
    EXPECT_EQ(V2f(2.0f, 2.0f), node->scale());
}

TEST_F(FlashTest, ZeroDurationEndsAtTheNextUpdate) {
    Node* node = make("flZero");
    SpriteRenderer* s = sprite(node);
    Flash::Def def;
    def.duration = 0.0f;
    def.color = color4f(0.0f, 1.0f, 0.0f, 1.0f);
    Flash* flash = started<Flash>(node, def);
    flash->flash();
    EXPECT_EQ(color4f(0.0f, 1.0f, 0.0f, 1.0f), s->blendColor());
    // No time passes, yet the flash ends: an elapsed time of 0 already reaches a duration of 0.
    frame(0.0);
    EXPECT_FALSE(flash->isActive());
    EXPECT_EQ(color4f(1.0f, 1.0f, 1.0f, 1.0f), s->blendColor());
}

TEST_F(FlashTest, DeactivationRestoresAndActivationFlashesWhenAsked) {
    Node* node = make("flActivate");
    node->setScale(V2f(3.0f, 3.0f));
    SpriteRenderer* s = sprite(node);
    Flash::Def def;
    def.flashOnActivate = true;
    def.color = color4f(0.0f, 0.0f, 1.0f, 1.0f);
    // Long enough that the flash is far from over after one 0.05 frame, so the restored colour and
    // scale come from the deactivation and not from a normal end.
    def.duration = 1.0f;
    Flash* flash = started<Flash>(node, def);
    flash->setActive(true);
    EXPECT_EQ(color4f(0.0f, 0.0f, 1.0f, 1.0f), s->blendColor());
    EXPECT_EQ(V2f(1.0f, 1.0f), node->scale());
    frame(0.05);
    flash->setActive(false);
    EXPECT_EQ(color4f(1.0f, 1.0f, 1.0f, 1.0f), s->blendColor());
    EXPECT_EQ(V2f(3.0f, 3.0f), node->scale());
}

TEST_F(FlashTest, AutoStartFlashesWhenTheSceneStarts) {
    Node* node = make("flAuto");
    SpriteRenderer* s = sprite(node);
    Flash::Def def;
    def.autoStart = true;
    def.color = color4f(1.0f, 0.0f, 0.0f, 1.0f);
    // Loaded without being started, so that the test can step through the init stages itself:
    // nothing shows at stage 3, the flash begins at stage 4.
    Flash* flash = load<Flash>(node, def);
    flash->setInitStage(3);
    EXPECT_EQ(color4f(1.0f, 1.0f, 1.0f, 1.0f), s->blendColor());
    flash->setInitStage(4);
    EXPECT_TRUE(flash->isActive());
    EXPECT_EQ(color4f(1.0f, 0.0f, 0.0f, 1.0f), s->blendColor());
    EXPECT_TRUE(node->blendable());
}

// Hours into a session real time is far beyond what single precision can
// split into frames: only differences may go to f32.
TEST_F(FlashTest, KeepsItsPaceHoursIntoTheSession) {
    Node* node = make("flLate");
    node->setScale(V2f(2.0f, 2.0f));
    Flash* flash = started<Flash>(node, Flash::Def());
    // Near 100000 an f32 moves in steps of 1/128 s, about 0.0078. A clock kept in f32 would turn
    // the next 0.05 into 0.046875 and the scale into about 1.469, well outside the tolerance of
    // 0.001.
    frame(100000.0);
    flash->flash();
    frame(0.05);
    EXPECT_NEAR(1.5f, node->scale().x, 1e-3f);
    frame(0.025);
    EXPECT_NEAR(1.75f, node->scale().x, 1e-3f);
}
