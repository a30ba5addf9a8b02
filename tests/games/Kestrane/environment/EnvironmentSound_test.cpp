// The muffled mix under water, on the real sound manager (silent device)
// and action manager: the cutoff along its eases, overlapping waters and
// the count that every instance shares.
#include <cmath>
#include <gtest/gtest.h>
#include "../../../components/box2d/PhysicsTestSupport.h"
#include "Kestrane/environment/EnvironmentSound.h"
#include "core/Tulvar.h"
#include "core/actions/ActionManager.h"
#include "platform/FMod/SoundManager.h"

using namespace TUL;
using TulvarGames::EnvironmentSound;

namespace {

// Every fade is checked at this fixed step, so its length in frames is known: the 0.5 s muffle
// takes 30 frames and the 0.75 s restore takes 45.
constexpr f32 frameSeconds = 1.0f / 60.0f;
constexpr f32 halfPi = 1.5707964f;

class EnvironmentSoundTest : public KestraneTest::PhysicsFixture {
protected:
    // Both managers are singletons that live across tests, so each is cleared before init() and
    // starts without the filters or running fades of an earlier test.
    void SetUp() override {
        PhysicsFixture::SetUp();
        SceneState::setLoadState(SceneState::Running);
        sound().clear();
        sound().init();
        ActionManager::instance().clear();
        ActionManager::instance().init();
    }
    // Running fades go first and the sound manager after the nodes, because an EnvironmentSound
    // can still switch the master filter in its release(), as the last test shows.
    void TearDown() override {
        ActionManager::instance().clear();
        Node::destroyAll();
        sound().clear();
        SceneState::setLoadState(SceneState::Loading);
        PhysicsFixture::TearDown();
    }
    static SoundManager& sound() { return SoundManager::instance(); }
    static SoundChannelGroup* master() { return sound().getChannelGroup(Symbol("master")); }
    static f32 cutoff() {
        return sound().getDspParameter(master(), SoundManager::lowpassEffect, SoundManager::lowpassCutoffParameter);
    }
    static void setCutoff(f32 hz) {
        sound().setDspParameter(master(), SoundManager::lowpassEffect, SoundManager::lowpassCutoffParameter, hz);
    }
    static bool bypassed() { return sound().mixer().effectBypass(sound().getDsp(master(), SoundManager::lowpassEffect)); }
    // Creating a listener is itself a step under test: raising the component leaves the master
    // filter open and bypassed, and sets the shared count back to 0. Tests that need several
    // listeners make them before the first entry.
    static Node* listener(const char* name) {
        Node* node = Node::create(name, Symbol());
        auto* component = add<EnvironmentSound>(node);
        component->readDef(component->defaultDef(), true);
        node->raiseComponentStage(component);
        return node;
    }
    static void entered(Node* node) { EventManager::instance().send(node, "waterEntered", nullptr); }
    static void left(Node* node) { EventManager::instance().send(node, "waterLeft", nullptr); }
    static void frame() { ActionManager::instance().update(frameSeconds, frameSeconds); }
    static void frames(f32 seconds) {
        // The slack of 1e-4 absorbs the rounding of the summed steps. For 0.25 s the loop should
        // run 15 frames; a sum that lands a hair under 0.25 would otherwise add a 16th.
        for (f32 t = 0.0f; t < seconds - 1e-4f; t += frameSeconds) frame();
    }
    // The cutoff at every frame of a fade from `from` to `to` along the
    // progress curve, over `seconds`.
    template <class Curve> static void expectFade(f32 from, f32 to, f32 seconds, Curve progress) {
        // Rounded, not truncated: 0.5 s over 1/60 s may come out just below 30, and a cast alone
        // would then drop the last frame.
        const int count = static_cast<int>(std::lround(seconds / frameSeconds));
        for (int i = 1; i <= count; ++i) {
            frame();
            // The clamp keeps the last frame at a progress of 1 even if the product rounds
            // slightly above it.
            const f32 t = std::fmin(static_cast<f32>(i) * frameSeconds / seconds, 1.0f);
            // The tolerance is 2 Hz on a full range of 21500 Hz. A failing ASSERT leaves this
            // helper, not the test that called it, so the checks after the call still run.
            ASSERT_NEAR(cutoff(), from + (to - from) * progress(t), 2.0f) << "frame " << i;
        }
    }
    // Fast at the start: after a quarter of the time sin(0.5 * pi/2) is about 0.71 of the way.
    static f32 easeOut(f32 t) { return std::sin(std::sqrt(t) * halfPi); }
    // Slow at the start: at half the time 1 - cos(0.25 * pi/2) is only about 0.08 of the way.
    static f32 easeIn(f32 t) { return 1.0f - std::cos(t * t * halfPi); }
};

TEST_F(EnvironmentSoundTest, OneDiveMufflesAlongTheEaseOutAndComesBackAlongTheEaseIn) {
    Node* bird = listener("bird");
    ASSERT_NE(sound().getDsp(master(), SoundManager::lowpassEffect), nullptr) << "the filter is there";
    EXPECT_TRUE(bypassed());
    EXPECT_EQ(EnvironmentSound::muffleCount(), 0);

    entered(bird);
    EXPECT_EQ(EnvironmentSound::muffleCount(), 1);
    EXPECT_FALSE(bypassed()) << "switched on at the first entry";
    // The entry itself does not move the cutoff; the fade begins with the next action update.
    EXPECT_FLOAT_EQ(cutoff(), 22000.0f);
    expectFade(22000.0f, 500.0f, 0.5f, easeOut);
    // Runs on past the end of the fade to see that the cutoff rests at 500 and the filter stays
    // on.
    frames(0.2f);
    EXPECT_FLOAT_EQ(cutoff(), 500.0f);
    EXPECT_FALSE(bypassed());

    left(bird);
    EXPECT_EQ(EnvironmentSound::muffleCount(), 0);
    expectFade(500.0f, 22000.0f, 0.75f, easeIn);
    // One frame beyond the 45 of the fade, since the bypass is expected once the fade is over.
    frame();
    EXPECT_FLOAT_EQ(cutoff(), 22000.0f);
    EXPECT_TRUE(bypassed()) << "off again once open";
}

TEST_F(EnvironmentSoundTest, AFilterMadeBeforeStartsOpenAndSwitchedOff) {
    // Another part made the filter, at the mixer's own cutoff, and left it on.
    sound().addDsp(master(), SoundManager::lowpassEffect, false);
    // A value well below open makes a wrong start visible: one frame from 22000 gives about 15918
    // Hz, while a fade from 3000 would be at about 2293 Hz.
    setCutoff(3000.0f);
    Node* bird = listener("bird");
    EXPECT_TRUE(bypassed());
    entered(bird);
    frame();
    EXPECT_NEAR(cutoff(), 22000.0f + (500.0f - 22000.0f) * easeOut(frameSeconds / 0.5f), 2.0f)
        << "no jump down to the old cutoff";
}

TEST_F(EnvironmentSoundTest, OverlappingWatersKeepTheMixMuffledUntilTheLastIsLeft) {
    Node* bird = listener("bird");
    entered(bird);
    // Half of the fade, where the cutoff is near 2736 Hz. The second entry then starts a full 0.5
    // s fade from there instead of finishing the old one.
    frames(0.25f);
    const f32 reached = cutoff();
    ASSERT_LT(reached, 22000.0f);
    ASSERT_GT(reached, 500.0f);
    entered(bird);
    EXPECT_EQ(EnvironmentSound::muffleCount(), 2);
    EXPECT_FLOAT_EQ(cutoff(), reached) << "no reset to open";
    expectFade(reached, 500.0f, 0.5f, easeOut);

    left(bird);
    EXPECT_EQ(EnvironmentSound::muffleCount(), 1);
    // Start and end are equal, so this checks that the cutoff stays at 500 for the whole time a
    // restore would take.
    expectFade(500.0f, 500.0f, 0.75f, easeIn);
    EXPECT_FALSE(bypassed());

    left(bird);
    expectFade(500.0f, 22000.0f, 0.75f, easeIn);
    frame();
    EXPECT_TRUE(bypassed());
}

TEST_F(EnvironmentSoundTest, LeavingInTheMiddleOfAMuffleRestoresFromTheCutoffReached) {
    Node* bird = listener("bird");
    entered(bird);
    frames(0.1f);
    const f32 reached = cutoff();
    ASSERT_LT(reached, 20000.0f);
    left(bird);
    expectFade(reached, 22000.0f, 0.75f, easeIn);
    frame();
    EXPECT_TRUE(bypassed());
}

TEST_F(EnvironmentSoundTest, ALeaveWithoutEntryRestoresAndTheNextEntryRestoresAgain) {
    Node* bird = listener("bird");
    setCutoff(9000.0f);
    left(bird);
    // The count is not held at zero, so an unmatched leave is still owed: the next entry brings it
    // from -1 to 0, which is treated as a restore and not as a muffle.
    EXPECT_EQ(EnvironmentSound::muffleCount(), -1);
    expectFade(9000.0f, 22000.0f, 0.75f, easeIn);
    frame();
    EXPECT_TRUE(bypassed());

    entered(bird);
    EXPECT_EQ(EnvironmentSound::muffleCount(), 0);
    EXPECT_TRUE(bypassed()) << "a count of 0 does not muffle";
    expectFade(22000.0f, 22000.0f, 0.5f, easeIn);
    frame();
    EXPECT_TRUE(bypassed());
}

TEST_F(EnvironmentSoundTest, EveryInstanceCountsAndANewOneStartsTheCountAfresh) {
    Node* bird = listener("bird");
    Node* fish = listener("fish");
    entered(bird);
    entered(fish);
    EXPECT_EQ(EnvironmentSound::muffleCount(), 2);
    left(bird);
    EXPECT_EQ(EnvironmentSound::muffleCount(), 1) << "the fish still holds the muffle";
    frames(1.0f);
    EXPECT_FLOAT_EQ(cutoff(), 500.0f);

    // The count restarts although the fish never left its water. Its next entry therefore counts
    // from 0 to 1 and puts the cutoff back to 22000 before fading, even though the mix was at 500.
    listener("nextLevel");
    EXPECT_EQ(EnvironmentSound::muffleCount(), 0);
    entered(fish);
    EXPECT_EQ(EnvironmentSound::muffleCount(), 1);
    EXPECT_FLOAT_EQ(cutoff(), 22000.0f) << "counted as a first entry";
}

TEST_F(EnvironmentSoundTest, ReleasedWhileTheEngineRunsItLeavesTheMixUnfiltered) {
    struct Case {
        bool running;
        bool bypassedAfter;
    } cases[] = {{true, true}, {false, false}};
    // The engine flag is global, so it is changed for the release() call alone and put back before
    // any check can fail.
    const bool wasRunning = Tulvar::running;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.running);
        Node* bird = listener("bird");
        entered(bird);
        frames(0.6f);
        ASSERT_FALSE(bypassed());
        Tulvar::running = c.running;
        bird->getComponent<EnvironmentSound>()->release();
        Tulvar::running = wasRunning;
        // Read before destroyAll(), so that the result comes from the explicit release() and not
        // from the teardown of the node.
        EXPECT_EQ(bypassed(), c.bypassedAfter);
        Node::destroyAll();
        ActionManager::instance().clear();
    }
}

} // namespace
