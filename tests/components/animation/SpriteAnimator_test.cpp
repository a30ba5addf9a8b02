// The sprite animator on a real sprite renderer: texture, frame,
// visibility and blend colour from keyframes, nothing before the first one,
// and an animator without a renderer.
#include <gtest/gtest.h>
#include "AnimationTestSupport.h"
#include "components/animation/SpriteAnimator.h"
#include "components/rendering/SpriteRenderer.h"

using namespace KestraneTest;
using namespace TUL;

namespace {

// Four different components, none of them 0 or 1, so a keyframe that overwrites or swaps a channel
// by mistake is noticed.
const color4f startColour(0.2f, 0.4f, 0.6f, 0.8f);

// Plays short sprite tracks on a node and compares the renderer's texture, frame, visibility and
// blend colour with what the reached keyframes name. Keyframe indices count tenths of a second,
// and a keyframe at index 0 takes effect inside play, before any time is advanced.
class SpriteAnimatorTest : public AnimationFixture {
protected:
    // A sprite of rtStrip4 at frame 1 with its draw colour set, and a
    // started animator beside it.
    SpriteAnimator* animated(const char* name = "flag") {
        // node and sprite are replaced on each call, so after a second call they refer to the
        // newer node.
        node = make(name);
        SpriteRenderer::Def def;
        def.texture = Symbol("rtStrip4");
        def.frame = 1;
        sprite = load<SpriteRenderer>(node, def);
        start(sprite);
        sprite->setBlendColor(startColour);
        auto* a = load<SpriteAnimator>(node, SpriteAnimator::Def());
        start(a);
        return a;
    }
    // A null texture and a frame of -1 mean keep what the sprite shows. Visibility has no such
    // value: a keyframe made here shows or hides the sprite.
    static Animation::Keyframe look(i32 index, const char* texture, i16 frame, bool visible = true) {
        Animation::Keyframe k = at(index);
        k.setTexture(texture ? FixedSymbol(texture) : FixedSymbol());
        k.setFrame(frame);
        k.setVisible(visible);
        return k;
    }
    static Animation::Keyframe tinted(i32 index, color4f colour) {
        Animation::Keyframe k = look(index, nullptr, -1);
        // The colour counts only with this flag set; keyframes made by look alone leave the
        // sprite's colour as it was.
        k.setUseBlendColor(true);
        k.setBlendColor(colour);
        return k;
    }

    Node* node = nullptr;
    SpriteRenderer* sprite = nullptr;
};

} // namespace

TEST_F(SpriteAnimatorTest, AKeyframeChangesOnlyWhatItNames) {
    // The last four fields are the whole look expected afterwards, not just the changed part, so a
    // keyframe that alters something it does not name fails its row.
    struct Case {
        const char* label;
        Animation::Keyframe key;
        const char* texture;
        u32 frame;
        bool visible;
        color4f colour;
    } cases[] = {
        {"frame -1, no texture, no colour: all kept", look(0, nullptr, -1), "rtStrip4", 1, true, startColour},
        {"a frame", look(0, nullptr, 3), "rtStrip4", 3, true, startColour},
        {"a texture keeps the frame", look(0, "rtStrip8", -1), "rtStrip8", 1, true, startColour},
        {"texture and frame", look(0, "rtStrip8", 6), "rtStrip8", 6, true, startColour},
        {"hidden", look(0, nullptr, -1, false), "rtStrip4", 1, false, startColour},
        {"a colour", tinted(0, color4f(0.0f, 0.0f, 0.0f, 1.0f)), "rtStrip4", 1, true, color4f(0.0f, 0.0f, 0.0f, 1.0f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        SpriteAnimator* a = animated();
        EXPECT_EQ(static_cast<i32>(AnimationType::Sprite), a->kind);
        a->play(trackOf("wave", AnimationType::Sprite, {c.key}));
        // A track with a single keyframe at index 0 is over as soon as play returns.
        EXPECT_TRUE(a->animationFinished());
        EXPECT_EQ(Symbol(c.texture), sprite->texture());
        EXPECT_EQ(c.frame, sprite->frame());
        EXPECT_EQ(c.visible, sprite->visible());
        EXPECT_EQ(c.colour, sprite->blendColor());
        Node::destroyAll();
        // Each row plays a new track under the same name, so the old one is removed along with the
        // nodes.
        AnimationManager::instance().clear();
    }
}

TEST_F(SpriteAnimatorTest, NothingOfTheTrackShowsBeforeItsFirstKeyframe) {
    SpriteAnimator* a = animated();
    a->play(trackOf("flap", AnimationType::Sprite, {look(10, "rtStrip8", 2, false), look(20, nullptr, 5, true)}));
    // The start pose is taken from the sprite as it stood when play was called, not from the first
    // keyframe, which lies at 1 s.
    EXPECT_EQ(Symbol("rtStrip4"), a->startPose.texture()) << "the pose at play";
    EXPECT_EQ(1, a->startPose.frame());
    advance(0.5);
    EXPECT_EQ(Symbol("rtStrip4"), sprite->texture());
    EXPECT_EQ(1u, sprite->frame());
    EXPECT_TRUE(sprite->visible());
    // Seeking applies a pose by itself, without a frame running, so it needs its own check ahead
    // of the first keyframe.
    a->seek(0.5f);
    EXPECT_EQ(Symbol("rtStrip4"), sprite->texture()) << "nor when seeking there";
    // From the 0.5 s sought to, this reaches 1.1 s, just past the first keyframe. The next advance
    // reaches 2.1 s, past the second, which turns the sprite visible again.
    advance(0.6);
    EXPECT_EQ(Symbol("rtStrip8"), sprite->texture());
    EXPECT_EQ(2u, sprite->frame());
    EXPECT_FALSE(sprite->visible());
    advance(1.0);
    EXPECT_EQ(5u, sprite->frame());
    EXPECT_TRUE(sprite->visible());
}

TEST_F(SpriteAnimatorTest, ColoursBlendBetweenKeyframesThatAskForIt) {
    SpriteAnimator* a = animated();
    a->play(trackOf("glow", AnimationType::Sprite,
                    {tinted(0, color4f(1.0f, 1.0f, 1.0f, 1.0f)), tinted(10, color4f(0.0f, 0.0f, 0.0f, 1.0f))}));
    // Halfway between the keyframes at 0 s and 1 s: each colour channel is 1 + (0 - 1) * 0.5 =
    // 0.5. Alpha is 1 at both ends and must stay there, hence its tighter tolerance.
    advance(0.5);
    const color4f half = sprite->blendColor();
    EXPECT_NEAR(0.5f, half.r, 1e-3f);
    EXPECT_NEAR(0.5f, half.g, 1e-3f);
    EXPECT_NEAR(0.5f, half.b, 1e-3f);
    EXPECT_NEAR(1.0f, half.a, 1e-6f);
}

TEST_F(SpriteAnimatorTest, RemoteControlShowsTheHeldRecord) {
    SpriteAnimator* a = animated();
    a->play(trackOf("wave", AnimationType::Sprite, {look(0, nullptr, 0), look(10, nullptr, 1)}));
    Animation::Keyframe* held = a->setRemoteControlled(true, false);
    // The returned keyframe is the animator's live record: edits made through the pointer show on
    // the next frame without another call. Frame 3 and hidden occur in neither keyframe of the
    // track, so they can only come from this record.
    held->setFrame(3);
    held->setVisible(false);
    frame(0.05);
    EXPECT_EQ(3u, sprite->frame());
    EXPECT_FALSE(sprite->visible());
}

TEST_F(SpriteAnimatorTest, WithoutARendererItPlaysAndAppliesNothing) {
    node = make("bare");
    auto* a = load<SpriteAnimator>(node, SpriteAnimator::Def());
    start(a);
    EXPECT_EQ(nullptr, a->renderer());
    AnimationEventLog finished;
    // Listening has to begin before play, because this one-keyframe track finishes, and sends its
    // event, inside that call.
    finished.listen(node, "animationFinished");
    a->play(trackOf("wave", AnimationType::Sprite, {look(0, "rtStrip8", 2)}));
    // With no sprite to read, the start pose falls back to the default keyframe for sprite tracks.
    EXPECT_EQ(Animation::defaultKeyframe(AnimationType::Sprite).frame(), a->startPose.frame());
    EXPECT_TRUE(a->startPose.texture().empty());
    EXPECT_EQ(1u, finished.count()) << "play still works";

    // A renderer removed after binding is not touched.
    SpriteAnimator* b = animated("gone");
    node->removeComponent(sprite, true);
    EXPECT_EQ(nullptr, b->renderer());
    // The first keyframe names a texture and is due inside play, when the renderer is already
    // gone. The second, at 1 s, keeps the track going, so the state at 0.5 s shows that playback
    // carries on without it.
    b->play(trackOf("wave2", AnimationType::Sprite, {look(0, "rtStrip8", 2), look(10, nullptr, 1)}));
    advance(0.5);
    EXPECT_EQ(NodeAnimator::Playing, b->playbackState);
}
