/*
 * Checks the actions that change sprites and labels: instant sets, blinking, and fades and scaling
 * over time. The actions hold a component's handle, not its pointer, so a target that is gone or
 * of another kind is left alone while the action still finishes. Most tests step an action
 * directly; one runs it through the action manager to follow its life there. Several pin down what
 * stop and reverse do to the value, which differs between the actions.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <string>
#include <vector>
#include "core/actions/ActionNodeSupport.h"
#include "core/actions/SpriteActions.h"
#include "platform/OpenGL/RecordingBackend.h"
#include "resources/TextureManager.h"

using namespace KestraneTest;
using namespace TUL;
using namespace TUL::Actions;

namespace {
using SpriteActionTest = ActionNodeFixture;

::testing::AssertionResult nearColor(const color4f& expected, const color4f& actual) {
    // Blended channels such as 0.2 towards 1 are not exact in floating point, hence the small
    // tolerance. The first channel that is off ends the comparison and is named in the message.
    for (int i = 0; i < 4; ++i)
        if (std::fabs(expected[i] - actual[i]) > 1e-6f)
            return ::testing::AssertionFailure() << "component " << i << " is " << actual[i] << ", not " << expected[i];
    return ::testing::AssertionSuccess();
}
}

TEST_F(SpriteActionTest, InstantSetsReachTheirComponent) {
    // A texture of eight frames for the sprite to switch to.
    GL::RecordingBackend gl;
    Texture::Definition bark;
    bark.width = 64;
    bark.height = 8;
    bark.cols = 8;
    ASSERT_NE(nullptr, TextureManager::instance().create(FixedSymbol("bark"), bark));
    Node* node = make("sign");
    SpriteRenderer* renderer = sprite(node);
    auto* label = add<BitmapFontLabel>(node);

    // Frame 7 is the last of the eight, counted from 0. It is set before the texture and must
    // survive the switch to it.
    SetFrame(renderer->handle(), 7).step(0.0f);
    SetTexture(renderer->handle(), Symbol("bark")).step(0.0f);
    SetAlpha(renderer->handle(), 0.25f).step(0.0f);
    SetSize(renderer->handle(), V2f(3.0f, 2.0f)).step(0.0f);
    std::string text = "Welcome";
    // The action takes its own copy of the text when built: the later change of the variable must
    // not show in the label.
    SetText setText(label->handle(), text);
    text = "changed";
    setText.step(0.0f);
    SetBlendColor(label->handle(), color4f(0.5f, 0.5f, 0.5f, 0.5f)).step(0.0f);

    EXPECT_EQ(7u, renderer->frame());
    EXPECT_EQ(Symbol("bark"), renderer->texture());
    EXPECT_FLOAT_EQ(0.25f, renderer->alpha());
    EXPECT_EQ(V2f(3.0f, 2.0f), renderer->size());
    EXPECT_EQ("Welcome", label->text());
    EXPECT_EQ(color4f(0.5f, 0.5f, 0.5f, 0.5f), label->blendColor());

    // A handle of another kind of component does nothing.
    SetFrame(label->handle(), 3).step(0.0f);
    SetText(renderer->handle(), "nope").step(0.0f);
    EXPECT_EQ("Welcome", label->text());

    // After the label is destroyed its handle is stale.
    const PoolHandle gone = label->handle();
    destroy(label);
    SetText late(gone, "too late");
    late.step(0.0f);
    EXPECT_TRUE(late.isDone());
    EXPECT_EQ("Welcome", label->text()) << "the freed object is not written";
    // The sprite still names the bark texture, so the nodes go before the textures, and both while
    // the recording backend exists.
    Node::destroyAll();
    TextureManager::instance().clear();
}

TEST_F(SpriteActionTest, BlinkHidesTheFirstHalfOfEveryPeriod) {
    SpriteRenderer* renderer = sprite(make("beacon"));
    renderer->setAlpha(0.8f);
    struct Case {
        u32 count;
        std::vector<std::pair<f32, f32>> timeline;  // (time, alpha after stepping there)
    };
    // The duration 1 is split into count periods. With 2, each lasts 0.5 and hides the sprite for
    // its first 0.25: hidden at 0.1, shown at 0.3, hidden again at 0.55. With 1, it stays hidden
    // until 0.5. Past the end the alpha is back at 0.8.
    const std::vector<Case> cases = {
        {2, {{0.1f, 0.0f}, {0.3f, 0.8f}, {0.55f, 0.0f}, {0.8f, 0.8f}, {1.1f, 0.8f}}},
        {1, {{0.2f, 0.0f}, {0.45f, 0.0f}, {0.6f, 0.8f}, {1.1f, 0.8f}}},
    };
    for (const Case& c : cases) {
        Blink blink(renderer->handle(), 1.0f, c.count);
        f32 now = 0.0f;
        for (const auto& [time, alpha] : c.timeline) {
            // The timeline holds absolute times but step takes the time passed, so the difference
            // goes in.
            blink.step(time - now);
            now = time;
            EXPECT_FLOAT_EQ(alpha, renderer->alpha()) << "count " << c.count << " at " << time;
        }
        EXPECT_TRUE(blink.isDone());
    }
    Blink early(renderer->handle(), 1.0f, 2);
    early.step(0.1f);
    // Stopped at 0.1, inside the hidden half, where the alpha is 0.
    early.stop();
    EXPECT_FLOAT_EQ(0.8f, renderer->alpha()) << "stopping restores the alpha at start";
}

TEST_F(SpriteActionTest, FadeAlphaOnlyIfActiveLeavesADeactivatedRendererAlone) {
    SpriteRenderer* renderer = sprite(make("torch"));
    renderer->setActive(false);
    // The last argument limits the fade to an active renderer; with it set, neither step nor stop
    // touches the inactive one.
    FadeAlpha fade(renderer->handle(), 1.0f, 0.0f, true);
    fade.step(0.5f);
    EXPECT_FLOAT_EQ(1.0f, renderer->alpha());
    fade.stop();
    EXPECT_FLOAT_EQ(1.0f, renderer->alpha()) << "also when stopped early";

    renderer->setActive(true);
    FadeAlpha always(renderer->handle(), 1.0f, 0.0f, false);
    always.step(0.25f);
    EXPECT_FLOAT_EQ(0.75f, renderer->alpha());
    // Stopped at a quarter of the way, at 0.75, the fade jumps to its target, where Blink would
    // put the old alpha back.
    always.stop();
    EXPECT_FLOAT_EQ(0.0f, renderer->alpha()) << "stopping early snaps to the target";
    always.reverse();
    always.reset();
    always.step(0.5f);
    EXPECT_FLOAT_EQ(0.5f, renderer->alpha()) << "reversed: from 0 back to 1";
}

TEST_F(SpriteActionTest, AFadeWhoseRendererIsDestroyedKeepsItsTimingAndWritesNothing) {
    Node* node = make("ember");
    SpriteRenderer* renderer = sprite(node);
    auto* fade = new Fade(renderer->handle(), 1.0f, color4f(0.0f, 0.0f, 0.0f, 0.0f), true);
    // The test reads and deletes the action after the manager has let go of it, so the manager
    // must not delete it at its end.
    fade->setKeepAlive(true);
    const PoolHandle handle = manager().runAction(fade);
    manager().update(0.5f, 0.5f);
    EXPECT_EQ(color4f(0.5f, 0.5f, 0.5f, 0.5f), renderer->blendColor());
    destroy(renderer);
    // A copy, to compare with once the fade has run on without its renderer.
    const color4f atDestruction = renderer->blendColor();
    // Brings the total to 0.75 of a duration of 1; the next update reaches 1 and ends the action.
    manager().update(0.25f, 0.25f);
    EXPECT_TRUE(manager().isRunning(handle)) << "still running";
    manager().update(0.25f, 0.25f);
    EXPECT_TRUE(fade->isDone()) << "ends after its duration";
    EXPECT_EQ(nullptr, manager().getAction(handle));
    EXPECT_EQ(atDestruction, renderer->blendColor()) << "nothing written after the renderer went";
    delete fade;
}

TEST_F(SpriteActionTest, ScaleTweensTheSizeAndReverseAimsBack) {
    SpriteRenderer* renderer = sprite(make("balloon"));
    renderer->setSize(V2f(2.0f, 2.0f));
    Scale scale(renderer->handle(), 2.0f, V2f(4.0f, 4.0f));
    scale.step(1.0f);
    EXPECT_EQ(V2f(3.0f, 3.0f), renderer->size());
    // Called at size 3, halfway from 2 to 4. It jumps to 4 and takes that 3 as the new target, not
    // the original 2, so half the duration later the size is 3.5.
    scale.reverse();
    EXPECT_EQ(V2f(4.0f, 4.0f), renderer->size()) << "reverse sets the target at once";
    scale.reset();
    scale.step(1.0f);
    EXPECT_EQ(V2f(3.5f, 3.5f), renderer->size()) << "and tweens back to the size it had before";

    // A handle made up to match no component; two half steps must still complete the action.
    Scale stale(PoolHandle(3, 99, 12345), 1.0f, V2f(9.0f, 9.0f));
    stale.step(0.5f);
    stale.step(0.5f);
    EXPECT_TRUE(stale.isDone()) << "a stale handle keeps the timing";
}

TEST_F(SpriteActionTest, FadeAlphaDrivesTheAlphaOnlyAndFadeTheWholeColour) {
    SpriteRenderer* renderer = sprite(make("lamp"));
    renderer->setBlendColor(color4f(0.2f, 0.4f, 0.6f, 1.0f));
    FadeAlpha dim(renderer->handle(), 1.0f, 0.0f, false);
    dim.step(0.5f);
    EXPECT_TRUE(nearColor(color4f(0.2f, 0.4f, 0.6f, 0.5f), renderer->blendColor()));

    // Starts from the colour dim left, with alpha 0.5. Halfway to the target, red is (0.2 + 1) / 2
    // = 0.6 and alpha is 0.25.
    Fade tint(renderer->handle(), 1.0f, color4f(1.0f, 1.0f, 1.0f, 0.0f), false);
    tint.step(0.5f);
    EXPECT_TRUE(nearColor(color4f(0.6f, 0.7f, 0.8f, 0.25f), renderer->blendColor()));
    tint.stop();
    EXPECT_TRUE(nearColor(color4f(1.0f, 1.0f, 1.0f, 0.0f), renderer->blendColor()));
    // The start colour was remembered, so the way back passes the same midpoint as the way out.
    tint.reverse();
    tint.reset();
    tint.step(0.5f);
    EXPECT_TRUE(nearColor(color4f(0.6f, 0.7f, 0.8f, 0.25f), renderer->blendColor())) << "reversed: back towards the start";
}
