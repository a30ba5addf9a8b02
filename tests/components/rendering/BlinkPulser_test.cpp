// Blink and Pulser on a fake engine clock: the blink's phases and end, the
// pulse's wave on alpha, position and scale, its restore, and saving.
#include <gtest/gtest.h>
#include <memory>
#include "components/rendering/Blink.h"
#include "components/rendering/Pulser.h"
#include "components/rendering/ShowTestSupport.h"

using namespace KestraneTest;
using namespace TUL;

namespace {

using BlinkTest = ShowFixture;
using PulserTest = ShowFixture;

Blink::Def blinking(V2f interval) {
    Blink::Def def;
    def.interval = interval;
    return def;
}

Pulser::Def pulsing(Pulser::Kind kind, f32 amplitude, f32 frequency, f32 offset = 0.0f) {
    Pulser::Def def;
    def.kind = kind;
    def.amplitude = amplitude;
    def.frequency = frequency;
    def.offset = offset;
    // Pulser::Def starts by itself by default, as the auto-start test relies on. It is switched
    // off here so that a test decides when the wave begins and can count its frames from there.
    def.autoStart = false;
    return def;
}

void sendSaved(const char* event) { EventManager::instance().sendKey(Symbol(event), nullptr); }

} // namespace

TEST_F(BlinkTest, BlinksInItsIntervalsAndEndsShown) {
    Node* node = make("blPattern");
    SpriteRenderer* s = sprite(node);
    // The interval holds the shown time first and the hidden time second. A blink starts hidden,
    // so the cycle is 0.1 s hidden and 0.2 s shown, or 2 and 4 frames of 0.05 s.
    Blink* blink = started<Blink>(node, blinking(V2f(0.2f, 0.1f)));
    EXPECT_FALSE(blink->isActive()) << "inactive after loading";

    blink->start(1.0f);
    // Frames of 0.05 s; the phases switch at these instants only.
    const struct {
        int tick;  // in 0.05 s from the start
        bool shown;
    } expected[] = {{0, false}, {1, false}, {2, true}, {3, true}, {5, true}, {6, false}, {7, false},
                    {8, true},  {11, true}, {12, false}, {13, false}, {14, true}, {17, true},
                    {18, false}, {19, false}, {20, true}};
    // A frame of no length runs the first update with the clock still at the start, which is what
    // tick 0 in the table stands for.
    frame(0.0);
    int tick = 0;
    for (const auto& e : expected) {
        while (tick < e.tick) {
            frame(0.05);
            ++tick;
        }
        SCOPED_TRACE(tick);
        EXPECT_EQ(e.shown, blink->shown());
        EXPECT_EQ(e.shown, s->visible());
        EXPECT_EQ(e.shown, s->isActive());
    }
    // The end at 1.0 s is tick 20, where a hidden phase also ends. The frames after it check that
    // no further phase hides the sprite.
    EXPECT_FALSE(blink->isActive()) << "ended at 1.0, shown";
    frame(0.05);
    frame(0.05);
    EXPECT_TRUE(s->visible());
}

TEST_F(BlinkTest, WithoutEndItBlinksUntilStopWhichShowsAndRestoresAlpha) {
    Node* node = make("blForever");
    SpriteRenderer* s = sprite(node, {1.0f, 1.0f, 1.0f, 0.7f});
    Blink* blink = started<Blink>(node, blinking(V2f(0.1f, 0.1f)));
    blink->start();  // the default duration -1
    // These are 10 s, a hundred phases of 0.1 s, with no end reached.
    for (int k = 0; k < 200; ++k) frame(0.05);
    EXPECT_TRUE(blink->isActive());
    // A shown phase lasts two frames, so four are enough to reach a hidden one. Stopping there
    // proves that stop shows the sprite, which could not be told from a sprite already visible.
    for (int k = 0; k < 4 && blink->shown(); ++k) frame(0.05);
    ASSERT_FALSE(blink->shown());
    // This change made during the blink is lost on purpose: stop goes back to the 0.7 the sprite
    // was created with.
    s->setAlpha(0.1f);
    blink->stop();
    EXPECT_FALSE(blink->isActive());
    EXPECT_TRUE(s->visible());
    EXPECT_TRUE(s->isActive());
    EXPECT_FLOAT_EQ(0.7f, s->alpha());
}

TEST_F(BlinkTest, RealTimeKeepsThePaceWhenTheGameSlowsDown) {
    engine.setTimeScale(0.2f);
    for (const bool realtime : {true, false}) {
        SCOPED_TRACE(realtime);
        Node* node = make(realtime ? "blReal" : "blScaled");
        // At time scale 0.2 each frame of 0.05 s moves the game clock by 0.01 s. After two frames
        // the real-time blink has passed its hidden 0.1 s, and the scaled one has eight frames
        // still to go.
        Blink::Def def = blinking(V2f(0.1f, 0.1f));
        def.realtime = realtime;
        Blink* blink = started<Blink>(node, def);
        blink->start();
        frame(0.0);
        ASSERT_FALSE(blink->shown());
        frame(0.05);
        EXPECT_FALSE(blink->shown());
        frame(0.05);
        EXPECT_EQ(realtime, blink->shown()) << "0.1 s of real time, 0.02 s of game time";
        blink->stop();
    }
}

TEST_F(BlinkTest, StartWhileBlinkingSetsANewEndAndSwitchesAtTheNextUpdate) {
    Node* node = make("blRestart");
    Blink* blink = started<Blink>(node, blinking(V2f(0.5f, 0.5f)));
    blink->start(0.2f);
    frame(0.0);
    ASSERT_FALSE(blink->shown());
    blink->start(2.0f);
    // The hidden phase had 0.5 s to run and is cut short after 0.05 s: a second start makes the
    // next update switch, whatever is left of the phase.
    frame(0.05);
    EXPECT_TRUE(blink->shown()) << "switched at once";
    // This brings the blink to 0.55 s, well past the first end at 0.2 s, so staying active shows
    // that the new end replaced the old one.
    for (int k = 0; k < 10; ++k) frame(0.05);
    EXPECT_TRUE(blink->isActive()) << "the new end is 2 s away";
}

// Hours into a session: only differences may go to single precision.
TEST_F(BlinkTest, KeepsItsPaceHoursIntoTheSession) {
    Node* node = make("blLate");
    Blink::Def def = blinking(V2f(0.2f, 0.1f));
    // Real time is needed for the long steps below, because a frame adds at most 0.05 s of game
    // time.
    def.realtime = true;
    Blink* blink = started<Blink>(node, def);
    // Near 100000 a single-precision float moves in steps of 1/128 s, about 0.008 s, too coarse to
    // time phases of 0.1 s. Absolute times must therefore stay in double precision.
    frame(100000.0);
    blink->start(1.0f);
    frame(0.0);
    const struct {
        f64 step;
        bool shown;
    } steps[] = {{0.1, true}, {0.2, false}, {0.1, true}, {0.2, false}, {0.1, true}};
    // The steps land on the switching instants 0.1, 0.3, 0.4, 0.6 and 0.7 s, all before the end at
    // 1.0 s.
    for (const auto& s : steps) {
        frame(s.step);
        EXPECT_EQ(s.shown, blink->shown());
    }
}

TEST_F(PulserTest, PositionYFollowsTheWaveAndStopPutsItBack) {
    Node* node = make("puY");
    node->setPosition(V2f(3.0f, 10.0f));
    Pulser* pulser = started<Pulser>(node, pulsing(Pulser::PositionY, 2.0f, 0.5f));
    EXPECT_FALSE(pulser->isActive());
    EXPECT_EQ(V2f(3.0f, 10.0f), pulser->savedPosition());

    pulser->start();
    frame(0.0);
    // On a position the wave is amplitude x cos added to the saved value: 10 + 2 at the start, 10
    // - 2 after half a period (1 s at frequency 0.5), and 12 again after 2 s.
    EXPECT_NEAR(12.0f, node->position().y, 1e-4f);
    for (int k = 0; k < 20; ++k) frame(0.05);
    EXPECT_NEAR(8.0f, node->position().y, 1e-3f);
    EXPECT_FLOAT_EQ(3.0f, node->position().x);
    for (int k = 0; k < 20; ++k) frame(0.05);
    EXPECT_NEAR(12.0f, node->position().y, 1e-3f);
    // Another 0.35 s leaves the node in the middle of the wave, so the exact position after stop
    // can come from the restore and not from the wave passing through.
    for (int k = 0; k < 7; ++k) frame(0.05);
    pulser->stop();
    EXPECT_EQ(V2f(3.0f, 10.0f), node->position());
}

TEST_F(PulserTest, ScaleRunsBetweenItsExtremesOnBothAxes) {
    Node* node = make("puScale");
    node->setScale(V2f(2.0f, 3.0f));
    Pulser* pulser = started<Pulser>(node, pulsing(Pulser::Scale, 1.0f, 1.0f, 0.5f));
    pulser->start();
    frame(0.0);
    // Offset and wave are added to each axis, not multiplied: 2 + 0.5 + 1 = 3.5 and 3 + 0.5 + 1 =
    // 4.5. Half a period later the wave is -1, which gives 1.5 and 2.5.
    EXPECT_NEAR(3.5f, node->scale().x, 1e-4f);
    EXPECT_NEAR(4.5f, node->scale().y, 1e-4f);
    for (int k = 0; k < 10; ++k) frame(0.05);
    EXPECT_NEAR(1.5f, node->scale().x, 1e-3f);
    EXPECT_NEAR(2.5f, node->scale().y, 1e-3f);
    pulser->stop();
    EXPECT_EQ(V2f(2.0f, 3.0f), node->scale());
}

TEST_F(PulserTest, TimedStartStopsAndRestoresByItself) {
    Node* node = make("puTimed");
    SpriteRenderer* s = sprite(node, {1.0f, 1.0f, 1.0f, 0.9f});
    Pulser* pulser = started<Pulser>(node, pulsing(Pulser::Alpha, 1.0f, 0.3f));
    pulser->start(3.0f);
    frame(0.0);
    // After 59 frames, at 2.95 s, the pulse still runs and alpha is about 0.875. The 60th frame
    // reaches 3 s, and that update both stops the pulse and puts back 0.9.
    for (int k = 0; k < 59; ++k) frame(0.05);
    EXPECT_TRUE(pulser->isActive());
    EXPECT_NE(0.9f, s->alpha());
    frame(0.05);
    EXPECT_FALSE(pulser->isActive()) << "3 s are up";
    EXPECT_FLOAT_EQ(0.9f, s->alpha());
}

TEST_F(PulserTest, KindsOutsideTheTablePulseAlpha) {
    Node* node = make("puOdd");
    SpriteRenderer* s = sprite(node);
    node->setPosition(V2f(1.0f, 1.0f));
    Pulser::Def def = pulsing(static_cast<Pulser::Kind>(7), 0.5f, 1.0f, 0.25f);
    Pulser* pulser = started<Pulser>(node, def);
    pulser->start();
    frame(0.0);
    EXPECT_FLOAT_EQ(0.75f, s->alpha()) << "(cos 0 + 1) / 2 x 0.5 + 0.25";
    for (int k = 0; k < 10; ++k) frame(0.05);
    // For alpha the cosine is first mapped to 0..1, unlike the signed wave on positions. After
    // half a period it is 0 and the offset 0.25 is left.
    EXPECT_NEAR(0.25f, s->alpha(), 1e-4f);
    EXPECT_EQ(V2f(1.0f, 1.0f), node->position());
}

TEST_F(PulserTest, AutoStartPulsesFromTheFirstFrame) {
    Node* node = make("puAuto");
    SpriteRenderer* s = sprite(node);
    Pulser* pulser = started<Pulser>(node, Pulser::Def());
    EXPECT_TRUE(pulser->isActive());
    EXPECT_TRUE(node->blendable());
    frame(0.25);  // capped to 0.05 s of game time
    EXPECT_NEAR(0.5f * (std::cos(0.05f * 6.2831855f) + 1.0f), s->alpha(), 1e-4f);
}

TEST_F(PulserTest, StopBeforeTheSceneStartsRestoresNothing) {
    Node* node = make("puEarly");
    SpriteRenderer* s = sprite(node, {1.0f, 1.0f, 1.0f, 0.8f});
    s->setAlpha(0.2f);
    // The Pulser is loaded but not started. A stop at this point must leave the 0.2 set above
    // alone, since restoring would overwrite a value that no pulse has changed.
    Pulser* pulser = load<Pulser>(node, pulsing(Pulser::Alpha, 1.0f, 1.0f));
    pulser->setInitStage(3);
    pulser->stop();
    EXPECT_FLOAT_EQ(0.2f, s->alpha());
    EXPECT_FALSE(pulser->isActive());
}

TEST_F(PulserTest, PulseOnActivateFollowsActivation) {
    Node* node = make("puActivate");
    node->setPosition(V2f(0.0f, 5.0f));
    Pulser::Def def = pulsing(Pulser::PositionX, 1.0f, 1.0f);
    def.pulseOnActivate = true;
    Pulser* pulser = started<Pulser>(node, def);
    // Activation takes the place of start() here, and setActive(false) below that of stop(),
    // including the restore.
    pulser->setActive(true);
    frame(0.0);
    EXPECT_NEAR(1.0f, node->position().x, 1e-4f);
    for (int k = 0; k < 10; ++k) frame(0.05);
    EXPECT_NEAR(-1.0f, node->position().x, 1e-3f);
    pulser->setActive(false);
    EXPECT_EQ(V2f(0.0f, 5.0f), node->position());
    // The wave was at its lowest point when it was switched off. Had it gone on from there, x
    // would be near -1 after the next activation, not 1.
    frame(0.05);
    pulser->setActive(true);
    frame(0.0);
    EXPECT_NEAR(1.0f, node->position().x, 1e-4f) << "from angle 0 again";
}

TEST_F(PulserTest, WritingPulseStartsForThatLong) {
    Node* node = make("puWrite");
    SpriteRenderer* s = sprite(node);
    started<Pulser>(node, pulsing(Pulser::Alpha, 1.0f, 1.0f));
    const f32 seconds = 0.5f;
    ASSERT_TRUE(node->setComponentProperty("Pulser", "pulse", &seconds));
    frame(0.0);
    for (int k = 0; k < 10; ++k) frame(0.05);
    EXPECT_FALSE(node->getComponent<Pulser>()->isActive());
    // At 0.5 s the wave itself would give alpha 0, so a value of 1 shows that the end restored the
    // sprite.
    EXPECT_FLOAT_EQ(1.0f, s->alpha());
}

// A save stops the Pulser so that the un-pulsed values are written; it used
// to stay stopped for good, so every checkpoint froze the level's pulsing
// objects.
TEST_F(PulserTest, SaveWritesUnpulsedValuesAndThePulseGoesOnAfterwards) {
    for (const char* event : {"userDataSaved", "transcendingNodeSaved"}) {
        SCOPED_TRACE(event);
        Node* node = make(event);
        node->setPosition(V2f(0.0f, 4.0f));
        Pulser::Def def = pulsing(Pulser::PositionY, 1.0f, 0.5f);
        def.autoStart = true;
        def.duration = 3.0f;
        Pulser* pulser = started<Pulser>(node, def);
        frame(0.0);
        for (int k = 0; k < 10; ++k) frame(0.05);  // 0.5 s in
        ASSERT_NEAR(4.0f, node->position().y, 1e-3f);  // cos(pi / 2) = 0
        // One frame past the quarter period, y is 4 + cos(0.55 pi), about 3.84. The pulse is now
        // visibly away from 4, so the save has something to undo.
        frame(0.05);
        ASSERT_LT(node->position().y, 4.0f);

        sendSaved(event);
        EXPECT_EQ(V2f(0.0f, 4.0f), node->position()) << "what is written is un-pulsed";
        EXPECT_FALSE(pulser->isActive());
        // The Def records the Pulser as inactive because it is created while the pulse is stopped
        // for the save.
        std::unique_ptr<Component::Def> written(pulser->createDef());
        EXPECT_FALSE(written->active);

        // Both frames count towards the wave although the Pulser was stopped at the save: 0.55 +
        // 0.05 + 0.05 = 0.65 s.
        frame(0.05);  // the save's frame ends
        frame(0.05);
        // 0.65 s after the original start: the wave did not start over.
        EXPECT_NEAR(4.0f + std::cos(0.65f * 3.14159265f), node->position().y, 1e-3f);
        EXPECT_TRUE(pulser->isActive());
        // And it still ends at its own end, 3 s after the start.
        for (int k = 0; k < 46; ++k) frame(0.05);
        // 46 more frames bring the time to 2.95 s, one frame before the end. A duration counted
        // anew from the resume would keep the pulse running past the next frame.
        EXPECT_TRUE(pulser->isActive());
        frame(0.05);
        EXPECT_FALSE(pulser->isActive());
        EXPECT_EQ(V2f(0.0f, 4.0f), node->position());
    }
}

TEST_F(PulserTest, IdlePulserStaysIdleAfterASaveAndAStopCancelsTheResume) {
    Node* idleNode = make("puIdle");
    idleNode->setPosition(V2f(0.0f, 1.0f));
    Pulser* idle = started<Pulser>(idleNode, pulsing(Pulser::PositionY, 1.0f, 1.0f));
    Node* stoppedNode = make("puStopped");
    Pulser::Def def = pulsing(Pulser::PositionY, 1.0f, 1.0f);
    def.autoStart = true;
    Pulser* stopped = started<Pulser>(stoppedNode, def);
    frame(0.05);

    // The idle Pulser gets both events as well and must not take them as a reason to start
    // afterwards.
    sendSaved("userDataSaved");
    sendSaved("transcendingNodeSaved");  // both in one save: one resume
    EXPECT_TRUE(stopped->resumesAfterSave());
    // The Pulser is already stopped for the save, so this call has to withdraw the pending resume.
    // The two frames after it cover the point at which the previous test sees the pulse running
    // again.
    stopped->stop();
    frame(0.05);
    frame(0.05);
    EXPECT_FALSE(idle->isActive());
    EXPECT_EQ(V2f(0.0f, 1.0f), idleNode->position());
    EXPECT_FALSE(stopped->isActive()) << "the stop after the save holds";
}
