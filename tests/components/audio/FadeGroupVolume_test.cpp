// The group volume fade on the silent device and the logic tests' fake
// clock: a linear fade on real time that ends exactly on its target and
// deactivates, runs on through the pause and stands still while frozen.
#include <gtest/gtest.h>
#include <vector>
#include <tinyxml.h>
#include "ChannelGroupTestSupport.h"
#include "components/audio/FadeGroupVolume.h"

namespace KestraneTest {
namespace {

// Fixture for the group fade: it places a fader in a running scene and computes the expected
// volume from the engine's real time. Because the frames are 1/32 second long, their sums are
// exact, and many volumes can be compared for equality.
class FadeGroupVolumeTest : public ChannelGroupFixture {
protected:
    // Pause and freeze are lifted here and not only in the tests, since a failed assertion may
    // leave a test early. The base class then always tears down with the engine running.
    void TearDown() override {
        engine.setPaused(false);
        engine.setFrozen(false);
        ChannelGroupFixture::TearDown();
    }
    // The fader is inactive unless asked otherwise, so a test can set the group volume first and
    // choose the moment the fade begins.
    FadeGroupVolume* fader(const char* groupName, f32 volume, f32 duration, bool active = false) {
        FadeGroupVolume::Def def;
        def.group = Symbol(groupName);
        def.volume = volume;
        def.duration = duration;
        def.active = active;
        return place<FadeGroupVolume>(def, "fader");
    }
    static void fade(FadeGroupVolume* f) { f->findProperty("fade")->invoke(f); }
    static f32 volumeOf(const char* name) { return sound().getGroupVolume(Symbol(name)); }
    // Narrowed to f32 like the times the component keeps, so that start times can be compared for
    // equality.
    f32 realNow() const { return static_cast<f32>(engine.timeSinceStart()); }
    // Where a linear fade from `from` to `to` that began at `start` and
    // lasts `duration` should be now, computed as the component does.
    f32 expectedNow(f32 from, f32 to, f32 start, f32 duration) const {
        // For a fade from 0.2 to 0.6 over one second, a quarter of a second gives 0.2 + 0.4 * 0.25
        // = 0.3. The result isn't clamped, so it holds only until the duration is over.
        return from + (to - from) * ((realNow() - start) / duration);
    }
    // Frames until the component deactivates (at most `limit` seconds).
    void runUntilInactive(FadeGroupVolume* f, f64 limit = 10.0) {
        // The limit counts the fixture's own clock, which moves on even when engine time stands
        // still, so the loop ends in any case.
        const f64 end = now + limit;
        while (f->isActive() && now < end) frame();
    }
};

TEST_F(FadeGroupVolumeTest, OverASecondOfRealTimeTheVolumeMovesLinearlyAndEndsExactlyOnTheTarget) {
    struct Case {
        const char* group;
        f32 from;
        f32 to;
    };
    // One fade goes up, one goes down and one has nowhere to go; the last still has to take its
    // full time.
    const Case cases[] = {{"environment", 0.2f, 0.6f}, {"music", 1.0f, 0.1f}, {"video", 0.9f, 0.9f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.group);
        sound().setGroupVolume(Symbol(c.group), c.from);
        FadeGroupVolume* f = fader(c.group, c.to, 1.0f);
        // A frame passes before the fade is called, to show that an inactive component leaves the
        // volume alone.
        frame();
        EXPECT_FALSE(f->isActive()) << "inactive until \"fade\"";
        EXPECT_EQ(c.from, volumeOf(c.group));

        fade(f);
        EXPECT_TRUE(f->isActive());
        const f32 start = realNow();
        EXPECT_EQ(start, f->fadeStart());
        EXPECT_EQ(c.from, f->startVolume());
        u32 frames = 0;
        // Thirty-two frames of 1/32 second add up to exactly 1. The fade ends only once the
        // elapsed time is greater than the duration, so the component is still active after this
        // loop and the 33rd frame finishes it.
        while (realNow() - start < 1.0f) {
            frame();
            ++frames;
            if (realNow() - start <= 1.0f) {
                EXPECT_TRUE(f->isActive());
                EXPECT_NEAR(expectedNow(c.from, c.to, start, 1.0f), volumeOf(c.group), 1e-6f);
            }
        }
        EXPECT_EQ(32u, frames);
        EXPECT_TRUE(f->isActive()) << "t reaches 1 exactly: one more frame ends it";
        frame();
        EXPECT_FALSE(f->isActive());
        // Equality is asked for because the last step sets the target itself and not a blended
        // value that merely comes close.
        EXPECT_EQ(c.to, volumeOf(c.group));
        remove(f);
    }
}

TEST_F(FadeGroupVolumeTest, ADurationOfNothingSetsTheTargetAtTheFirstUpdate) {
    // After the first frame 1/32 second has passed, which is more than 0 and more than -1, so both
    // durations are already over and no volume is blended.
    for (f32 duration : {0.0f, -1.0f}) {
        SCOPED_TRACE(duration);
        sound().setGroupVolume(Symbol("environment"), 1.0f);
        FadeGroupVolume* f = fader("environment", 0.25f, duration);
        fade(f);
        EXPECT_EQ(1.0f, volumeOf("environment")) << "nothing before the update";
        frame();
        EXPECT_EQ(0.25f, volumeOf("environment"));
        EXPECT_FALSE(f->isActive());
        remove(f);
    }
}

TEST_F(FadeGroupVolumeTest, AnActiveComponentFadesFromTheEnginesStartUp) {
    sound().setGroupVolume(Symbol("environment"), 0.8f);
    // The engine has run less than the duration: the fade is under way and
    // starts from the group's volume at the first update.
    FadeGroupVolume* early = fader("environment", 0.0f, 2.0f, true);
    ASSERT_TRUE(early->isActive());
    frame();
    EXPECT_TRUE(early->isActive());
    EXPECT_EQ(0.8f, early->startVolume());
    // The start time passed here is 0: a component that is active from the beginning counts its
    // fade from the start of the engine and not from its own loading.
    EXPECT_NEAR(expectedNow(0.8f, 0.0f, 0.0f, 2.0f), volumeOf("environment"), 1e-6f);
    remove(early);

    // Loaded after the engine ran longer than its duration: the target in
    // its first frame.
    runReal(3.0);
    sound().setGroupVolume(Symbol("environment"), 0.8f);
    FadeGroupVolume* late = fader("environment", 0.3f, 2.0f, true);
    frame();
    EXPECT_EQ(0.3f, volumeOf("environment"));
    EXPECT_FALSE(late->isActive());
}

TEST_F(FadeGroupVolumeTest, AnUnknownGroupReadsNothingChangesNothingAndStillEnds) {
    const char* const engineGroups[] = {"master", "sfx", "menu", "environment", "music", "video"};
    std::vector<f32> before;
    for (const char* name : engineGroups) before.push_back(volumeOf(name));
    FadeGroupVolume* f = fader("nowhere", 0.5f, 1.0f);
    fade(f);
    // A group that doesn't exist reads as volume 0.
    EXPECT_EQ(0.0f, f->startVolume());
    const f64 start = engine.timeSinceStart();
    runUntilInactive(f);
    EXPECT_FALSE(f->isActive());
    // The fade ends in the first frame past the duration, so the time taken lies above one second
    // by no more than one frame.
    EXPECT_GT(engine.timeSinceStart() - start, 1.0);
    EXPECT_LE(engine.timeSinceStart() - start, 1.0 + frameLength);
    // Setting the volume of an unknown name must not create the group either.
    EXPECT_EQ(nullptr, group("nowhere"));
    std::vector<f32> after;
    for (const char* name : engineGroups) after.push_back(volumeOf(name));
    EXPECT_EQ(before, after);
}

TEST_F(FadeGroupVolumeTest, ANewTargetDuringTheFadeMovesTheEndPoint) {
    sound().setGroupVolume(Symbol("environment"), 1.0f);
    FadeGroupVolume* f = fader("environment", 0.5f, 1.0f);
    fade(f);
    const f32 start = realNow();
    runReal(0.5);
    // Start time and start volume stay as they were, and only the end moves. After 17 of 32 frames
    // the volume is 1 - 17/32 = 0.46875, where the old target of 0.5 would have given about 0.73.
    ASSERT_TRUE(f->findProperty("volume")->setValue(f, 0.0f));
    frame();
    EXPECT_NEAR(expectedNow(1.0f, 0.0f, start, 1.0f), volumeOf("environment"), 1e-6f);
    runUntilInactive(f);
    EXPECT_EQ(0.0f, volumeOf("environment"));
}

TEST_F(FadeGroupVolumeTest, AFadeStartedAgainStartsFromTheVolumeReached) {
    sound().setGroupVolume(Symbol("environment"), 1.0f);
    FadeGroupVolume* f = fader("environment", 0.0f, 1.0f);
    fade(f);
    runReal(0.5);
    const f32 reached = volumeOf("environment");
    ASSERT_GT(reached, 0.0f);
    ASSERT_LT(reached, 1.0f);
    // Calling "fade" on an active component begins anew: the volume reached, about 0.5, becomes
    // the start volume and the clock starts again from now.
    fade(f);
    const f32 restart = realNow();
    EXPECT_EQ(reached, f->startVolume());
    EXPECT_EQ(restart, f->fadeStart());
    runUntilInactive(f);
    EXPECT_GT(realNow() - restart, 1.0f) << "the whole duration again";
    EXPECT_EQ(0.0f, volumeOf("environment"));
}

TEST_F(FadeGroupVolumeTest, ThePauseDoesNotStopTheFadeButFreezingTheEngineDoes) {
    sound().setGroupVolume(Symbol("environment"), 1.0f);
    FadeGroupVolume* f = fader("environment", 0.0f, 1.0f);
    fade(f);
    engine.setPaused(true);
    const f64 start = now;
    runUntilInactive(f);
    // The fade takes 33 frames, one more than its duration, and the bound leaves room for a second
    // extra frame.
    EXPECT_LE(now - start, 1.0 + 2 * frameLength) << "paused, the fade ran on real time";
    EXPECT_EQ(0.0f, volumeOf("environment"));
    engine.setPaused(false);

    sound().setGroupVolume(Symbol("environment"), 1.0f);
    fade(f);
    runReal(0.5);
    const f32 before = volumeOf("environment");
    engine.setFrozen(true);
    // These frames move the fixture's clock but not the fade. Counted as fade time, three seconds
    // would have finished it several times over.
    runReal(3.0);
    EXPECT_EQ(before, volumeOf("environment")) << "frozen frames run no fade";
    EXPECT_TRUE(f->isActive());
    engine.setFrozen(false);
    frame();
    EXPECT_TRUE(f->isActive()) << "the frozen seconds are not fade time";
    EXPECT_LT(volumeOf("environment"), before);
    // One frame after the thaw the fade is at 17/32, about 0.47 against 0.5 before. The lower
    // bound of 0.1 under the old volume rules out a jump that makes up for the frozen time.
    EXPECT_GT(volumeOf("environment"), before - 0.1f);
    runUntilInactive(f);
    EXPECT_EQ(0.0f, volumeOf("environment"));
}

// The second case gives no attributes, so its expected values are the component's defaults,
// including that it starts out active.
TEST_F(FadeGroupVolumeTest, ALevelElementSetsTheFadeAndAnEmptyOneFadesMasterToFullInASecond) {
    struct Case {
        const char* xml;
        const char* group;
        f32 volume;
        f32 duration;
        bool active;
    };
    const Case cases[] = {
        {"<FadeGroupVolume group=\"music\" volume=\"0.25\" duration=\"2\" active=\"false\" />", "music", 0.25f, 2.0f,
         false},
        {"<FadeGroupVolume />", "master", 1.0f, 1.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        TiXmlDocument document;
        document.Parse(c.xml);
        ASSERT_TRUE(document.RootElement());
        Node* node = make("fromLevel");
        auto* f = addTo<FadeGroupVolume>(node);
        // The definition is read before the scene starts, as the active flag has to be known by
        // then. No frame runs afterwards, so the fields are checked as loaded, before any fade can
        // act.
        f->loadDef(document.RootElement());
        startScene(node);
        EXPECT_EQ(Symbol(c.group), f->group);
        EXPECT_EQ(c.volume, f->volume);
        EXPECT_EQ(c.duration, f->duration);
        EXPECT_EQ(c.active, f->isActive());
        remove(f);
    }
}

} // namespace
} // namespace KestraneTest
