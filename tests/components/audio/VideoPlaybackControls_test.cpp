// The video playback controls on the silent device and a fake clock: the
// transition panel, the node's sprite renderer, the switch between game
// sound and video sound, and the per-frame drive of the platform's
// playback from one second of real time after "playVideo".
#include <gtest/gtest.h>
#include <utility>
#include "ChannelGroupTestSupport.h"
#include "components/audio/VideoPlaybackControls.h"
#include "components/rendering/SpriteRenderer.h"
#include "platform/VideoPlayback.h"

namespace KestraneTest {
namespace {

class VideoPlaybackControlsTest : public ChannelGroupFixture {
protected:
    void TearDown() override {
        // Runs even if a test ended early with the engine paused, so the pause can't carry over
        // into the next test.
        engine.setPaused(false);
        ChannelGroupFixture::TearDown();
    }
    // Plain pointers to components that belong to the node; sprite stays null for a screen made
    // without one.
    struct Screen {
        VideoPlaybackControls* controls = nullptr;
        SpriteRenderer* sprite = nullptr;
    };
    // The panel node of the full name the controls look for, hidden.
    static Node* panel() {
        Node* node = make("videoTransitionPanel");
        make("caption", node);
        node->refreshFullName(false);
        startScene(node);
        // Hidden only after the scene start. The caption child is there so that a test can see
        // whether the children show along with the panel.
        node->setActive(false);
        return node;
    }
    // A node with a hidden sprite renderer (unless withSprite is false)
    // and the controls, inactive unless asked.
    static Screen screen(const char* name, bool active = false, bool withSprite = true) {
        Screen s;
        Node* node = make(name);
        if (withSprite) s.sprite = addTo<SpriteRenderer>(node);
        VideoPlaybackControls::Def def;
        def.active = active;
        s.controls = load<VideoPlaybackControls>(node, def);
        node->refreshFullName(false);
        startScene(node);
        // Switched off after the scene start, so a sprite found active later was shown by an
        // event.
        if (s.sprite) s.sprite->applyActive(false);
        return s;
    }
    static VideoPlayback& player() { return VideoPlayback::getInstance(); }
    // Each check looks at all three groups, so the two are not opposites: in a mixed state, such
    // as music and video both running, both are false.
    static bool gameSoundPlaying() { return !paused("sfx") && !paused("music") && paused("video"); }
    static bool videoSoundPlaying() { return paused("sfx") && paused("music") && !paused("video"); }
    // Frames until the controls are active; the real seconds that took.
    f64 untilActive(const VideoPlaybackControls* controls, f64 limit = 5.0) {
        // Gives up after the limit, so controls that never activate fail the caller's time check
        // instead of hanging the test. Controls that are already active give 0.
        const f64 start = engine.timeSinceStart();
        while (!controls->isActive() && engine.timeSinceStart() - start < limit) frame();
        return engine.timeSinceStart() - start;
    }
};

TEST_F(VideoPlaybackControlsTest, PlayVideoShowsThePanelAtOnceAndDrivesPlaybackFromOneSecondOfRealTimeOn) {
    // The second round runs with the game paused, where a delay counted in game time would never
    // end.
    for (bool gamePaused : {false, true}) {
        SCOPED_TRACE(gamePaused ? "game paused" : "game running");
        Node* shade = panel();
        Screen s = screen("screen");
        engine.setPaused(gamePaused);
        // The player is one shared instance and its counters run on between rounds and tests, so
        // only differences are compared.
        const u64 plays = player().playCalls();
        const u64 updates = player().updateCalls();

        sendGlobal("playVideo");
        EXPECT_TRUE(shade->isActive());
        EXPECT_TRUE(shade->children()[0]->isActive()) << "the whole panel shows";
        EXPECT_EQ(plays, player().playCalls()) << "playback starts at the end of the frame";
        frame();
        EXPECT_EQ(plays + 1, player().playCalls());

        // One frame ran before the wait began, and its length is added to get the time since
        // "playVideo".
        const f64 waited = untilActive(s.controls) + frameLength;
        EXPECT_GE(waited, 1.0);
        // Activation can only be seen at the end of a frame, hence the two frames of tolerance.
        EXPECT_LE(waited, 1.0 + 2 * frameLength);
        EXPECT_EQ(updates, player().updateCalls()) << "no playback drive while inactive";
        for (u64 i = 1; i <= 3; ++i) {
            frame();
            EXPECT_EQ(updates + i, player().updateCalls()) << "one playback update per frame";
        }
        EXPECT_EQ(plays + 1, player().playCalls()) << "the sequence's task step finds the task gone";
        engine.setPaused(false);
        // The next round makes nodes of the same names, and the controls look the panel up by
        // name, so the old ones must go first.
        Node::destroyAll();
    }
}

TEST_F(VideoPlaybackControlsTest, StopVideoWithinTheSecondLeavesThePanelAndThePendingActivation) {
    Node* shade = panel();
    Screen s = screen("screen");
    sendGlobal("playVideo");
    // Half of the second has passed when the video is stopped, which leaves the other half for the
    // wait at the end.
    runReal(0.5);
    sendGlobal("videoPlaybackLoading");
    const u64 stops = player().stopCalls();
    sendGlobal("stopVideo");
    EXPECT_EQ(stops + 1, player().stopCalls());
    EXPECT_TRUE(shade->isActive()) << "only the start hides the panel";
    EXPECT_FALSE(s.controls->isActive());
    EXPECT_FALSE(s.sprite->isActive());
    EXPECT_TRUE(gameSoundPlaying());
    // Stopping doesn't cancel the delay: 1.0 - 0.5 = 0.5 seconds after the stop, the controls
    // become active all the same.
    const f64 waited = untilActive(s.controls);
    EXPECT_NEAR(0.5, waited, 2 * frameLength) << "the sequence of \"playVideo\" still activates it";
}

TEST_F(VideoPlaybackControlsTest, ThePlaybackEventsSwitchSoundSpriteAndPanel) {
    Node* shade = panel();
    shade->setActive(true);
    Screen s = screen("screen", true);
    s.sprite->applyActive(true);

    // The end of a video nobody started still gives the game its sound.
    sound().setVideoMode(true);
    // Video mode was switched on by hand just before, so game sound here is the work of this
    // event. The panel stays, as hiding it is left to "videoPlaybackStarting".
    sendGlobal("videoPlaybackEnding");
    EXPECT_TRUE(gameSoundPlaying());
    EXPECT_FALSE(s.sprite->isActive());
    EXPECT_FALSE(s.controls->isActive());
    EXPECT_TRUE(shade->isActive());

    sendGlobal("videoPlaybackLoading");
    EXPECT_TRUE(videoSoundPlaying());
    EXPECT_FALSE(s.sprite->isActive());

    sendGlobal("videoPlaybackStarting");
    EXPECT_TRUE(s.sprite->isActive());
    EXPECT_FALSE(shade->isActive());
    EXPECT_TRUE(videoSoundPlaying());

    // "stopVideo" stops the player, while "videoPlaybackEnding" only reports an end and must not
    // add a stop call.
    const u64 stops = player().stopCalls();
    sendGlobal("videoPlaybackEnding");
    EXPECT_EQ(stops, player().stopCalls()) << "the end of a video stops nothing";
    EXPECT_TRUE(gameSoundPlaying());
    EXPECT_FALSE(s.sprite->isActive());
    EXPECT_FALSE(shade->isActive());
}

TEST_F(VideoPlaybackControlsTest, EveryComponentAnswersEveryEvent) {
    panel();
    Screen a = screen("left");
    Screen b = screen("right");
    sendGlobal("videoPlaybackStarting");
    EXPECT_TRUE(a.sprite->isActive());
    EXPECT_TRUE(b.sprite->isActive());
    sendGlobal("playVideo");
    untilActive(a.controls);
    // The wait watches only the left controls; one more frame gives the right ones time for their
    // own activation.
    frame();
    EXPECT_TRUE(a.controls->isActive());
    EXPECT_TRUE(b.controls->isActive());
    sendGlobal("stopVideo");
    EXPECT_FALSE(a.controls->isActive());
    EXPECT_FALSE(b.controls->isActive());
    EXPECT_FALSE(a.sprite->isActive());
    EXPECT_FALSE(b.sprite->isActive());
}

TEST_F(VideoPlaybackControlsTest, AComponentReleasedBeforeTheSecondIsNotActivated) {
    panel();
    Screen gone = screen("gone");
    sendGlobal("playVideo");
    runReal(0.5);
    // Released halfway through the delay, while the activation is still pending.
    remove(gone.controls);
    // A newcomer in the pool (the pool hands out the freed slot first) is
    // not the one the pending activation meant.
    Screen next = screen("next");
    // Together with the first half second this makes 2 seconds, well past the moment of the
    // pending activation.
    runReal(1.5);
    EXPECT_FALSE(next.controls->isActive());
    // Only the newcomer is in use, so the released controls really gave up their place in the
    // pool.
    EXPECT_EQ(1u, ComponentManager::usedCount(VideoPlaybackControls::s_componentType.id));
}

TEST_F(VideoPlaybackControlsTest, WithoutPanelOrSpriteTheOtherStepsStillRun) {
    Screen s = screen("bare", true, false);
    const u64 updates = player().updateCalls();
    frame();
    EXPECT_EQ(updates + 1, player().updateCalls()) << "active from its Def, it drives playback from its first frame";
    // No panel exists in this test either, so each handler has to pass over both missing parts and
    // still switch the sound.
    for (const char* event : {"playVideo", "videoPlaybackLoading", "videoPlaybackStarting"}) sendGlobal(event);
    EXPECT_TRUE(videoSoundPlaying());
    sendGlobal("stopVideo");
    EXPECT_TRUE(gameSoundPlaying());
    EXPECT_FALSE(s.controls->isActive());
    // "playVideo" was sent while the controls were already active, and its delay still brings them
    // back after "stopVideo", about one second later.
    EXPECT_NEAR(1.0, untilActive(s.controls) + frameLength, 2 * frameLength);
}

} // namespace
} // namespace KestraneTest
