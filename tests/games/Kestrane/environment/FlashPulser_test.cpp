// The flash pulser on a fake engine clock: its wave, the amplitude and
// offset it forces over its Def, and what the wave does to alpha and to a
// node's position.
#include <cmath>
#include <gtest/gtest.h>
#include "Kestrane/environment/FlashPulser.h"
#include "components/rendering/ShowTestSupport.h"

using namespace KestraneTest;
using namespace TUL;
using TulvarGames::FlashPulser;

namespace {

using FlashPulserTest = ShowFixture;

FlashPulser::Def flashing(f32 targetAlpha, Pulser::Kind kind = Pulser::Alpha) {
    FlashPulser::Def def;
    def.kind = kind;
    def.targetAlpha = targetAlpha;
    def.frequency = 1.0f;
    // Without an automatic start the test decides when the wave begins, so the first frame(0.0)
    // after start() sits at angle 0.
    def.autoStart = false;
    return def;
}

} // namespace

TEST_F(FlashPulserTest, TheWaveIsThreeSinesCutOffAtZeroAndScaledToTheTargetAlpha) {
    const struct {
        f32 angle;
        f32 value;  // at targetAlpha 1
    } table[] = {{0.0f, 0.0f},       {0.1f, 0.165473f}, {0.25f, 0.121725f}, {0.5f, 0.232226f},
                 {1.0f, 0.415834f},  {1.5f, 0.611879f}, {2.0f, 0.803274f},  {3.0f, 0.202221f},
                 {3.5f, 0.0f},       {4.0f, 0.0f},      {5.0f, 0.0f}};
    Node* node = make("flTable");
    FlashPulser* flash = started<FlashPulser>(node, flashing(1.0f));
    // The target is changed on the running component, which shows that flashWave() reads the
    // current field and not a value kept from the Def: at angle 2 it gives 0.803274, then
    // 0.401637.
    for (const f32 target : {1.0f, 0.5f}) {
        flash->targetAlpha = target;
        for (const auto& row : table)
            EXPECT_NEAR(row.value * target, flash->flashWave(row.angle), 2e-5f) << row.angle << " at " << target;
    }
    // The pulser's own wave is the flash.
    Pulser* asPulser = flash;
    // The loop leaves targetAlpha at 0.5, hence the factor. The call goes through the base type to
    // prove that the pulser reaches the flash by its virtual wave.
    EXPECT_NEAR(0.5f * 0.803274f, asPulser->wave(2.0f), 2e-5f);
}

TEST_F(FlashPulserTest, AmplitudeAndOffsetAreForcedSoTheAlphaIsTheWaveAndStartsDark) {
    Node* node = make("flAlpha");
    SpriteRenderer* s = sprite(node, {1.0f, 1.0f, 1.0f, 1.0f});
    FlashPulser::Def def = flashing(0.9f);
    // Both values are deliberately unlike the forced 2 and -1, so a Def that got through would
    // show.
    def.amplitude = 5.0f;
    def.offset = 3.0f;
    FlashPulser* flash = started<FlashPulser>(node, def);
    EXPECT_EQ(2.0f, flash->amplitude);
    EXPECT_EQ(-1.0f, flash->offset);
    EXPECT_TRUE(node->blendable());

    flash->start();
    frame(0.0);
    EXPECT_NEAR(0.0f, s->alpha(), 1e-6f) << "angle 0: dark";
    frame(0.05);
    EXPECT_NEAR(0.9f * 0.3363003f, s->alpha(), 1e-4f);
    // Over a second the flash is bright about half of the time.
    int bright = 0;
    // The wave is cut off at zero for roughly the second half of its angles (3.5, 4 and 5 in the
    // table), so about 50 of 100 frames are lit; 35 to 65 leaves room for the ripples.
    for (int k = 0; k < 100; ++k) {
        frame(0.01);
        bright += s->alpha() > 0.0f ? 1 : 0;
    }
    EXPECT_GT(bright, 35);
    EXPECT_LT(bright, 65);
}

TEST_F(FlashPulserTest, ATargetAlphaOfZeroStaysTransparentWhileItRuns) {
    Node* node = make("flZero");
    SpriteRenderer* s = sprite(node, {1.0f, 1.0f, 1.0f, 1.0f});
    FlashPulser* flash = started<FlashPulser>(node, flashing(0.0f));
    flash->start();
    for (int k = 0; k < 60; ++k) {
        frame(0.033);
        // Compared exactly: a wave scaled by zero must leave no trace of alpha at any of the 60
        // frames.
        ASSERT_EQ(0.0f, s->alpha()) << k;
    }
}

TEST_F(FlashPulserTest, APositionPulserMovesByTwiceTheWaveLessOne) {
    Node* node = make("flMove");
    node->setPosition(V2f(3.0f, 4.0f));
    FlashPulser* flash = started<FlashPulser>(node, flashing(1.0f, Pulser::PositionX));
    flash->start();
    frame(0.0);
    // Position gets amplitude * wave + offset, added to where the node stood. A wave of 0 puts it
    // at 3 - 1 = 2, and 0.3363 puts it at about 2.67; stop() returns it to 3.
    EXPECT_NEAR(3.0f - 1.0f, node->position().x, 1e-5f);
    frame(0.05);
    EXPECT_NEAR(3.0f + 2.0f * 0.3363003f - 1.0f, node->position().x, 1e-4f);
    EXPECT_EQ(4.0f, node->position().y);
    flash->stop();
    EXPECT_EQ(V2f(3.0f, 4.0f), node->position());
}

TEST_F(FlashPulserTest, ItIsAPulserToTheEngine) {
    EXPECT_STREQ("FlashPulser", FlashPulser::s_componentType.className);
    EXPECT_EQ(&Pulser::s_componentType, FlashPulser::s_componentType.parentRecord);
    // The defaults need their own check because flashing() overwrites kind, targetAlpha and
    // autoStart in the other tests.
    FlashPulser::Def def;
    EXPECT_EQ(1.0f, def.targetAlpha);
    EXPECT_EQ(Pulser::Alpha, def.kind);
    EXPECT_TRUE(def.autoStart);
}
