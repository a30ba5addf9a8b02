// ShakeCamera and SimpleCameraShake: bursts and steady shaking of every camera.
#include <gtest/gtest.h>
#include "components/rendering/CameraShake.h"
#include "graphics/CameraTrackingSupport.h"

namespace KestraneTest {
namespace {

// Two cameras are registered before each test, so that a shake reaching just one of them makes the
// comparisons between first and second fail.
class CameraShakeTest : public CameraTrackingFixture {
protected:
    void SetUp() override {
        CameraTrackingFixture::SetUp();
        first = addCamera("camera1");
        second = addCamera("camera2");
    }
    // A component of class C on a new node, through stages 2 to 4.
    template <class C> C* started(const typename C::Def& def) {
        // The scene start happens inside this call, so a burst begun by autoStart is sent before
        // the helper returns. An EventCounter meant to see that burst has to be constructed before
        // started() is called.
        Node* node = make("shaker");
        C* made = load<C>(node, def);
        startScene(node);
        return made;
    }
    // Runs frames of 1/32 s until the counter reaches the count (at most
    // `limit` seconds); returns the seconds run.
    f64 runUntil(const EventCounter& counter, u32 count, f64 limit) {
        // Returns 0 without a step when the counter is already at the count. A count that is never
        // reached simply uses up the limit, which is how the tests show that an event stays away.
        f64 ran = 0.0;
        while (counter.count < count && ran < limit) {
            step(frameTime);
            ran += frameTime;
        }
        return ran;
    }

    // A power of two, so adding it up in an f64 gives exact sums: 32 frames are exactly 1 s.
    static constexpr f64 frameTime = 1.0 / 32.0;
    Camera2D* first = nullptr;
    Camera2D* second = nullptr;
};

TEST_F(CameraShakeTest, BurstsFadeEveryCameraAndAnnounceThemselves) {
    EventCounter startedEvents("cameraShakeStarted");
    EventCounter stoppedEvents("cameraShakeStopped");
    ShakeCamera* shaker = started<ShakeCamera>(ShakeCamera::Def());
    EXPECT_EQ(1u, startedEvents.count) << "autoStart: the first burst at stage 4";
    EXPECT_EQ(shaker, startedEvents.lastPayload);

    step(frameTime);
    step(frameTime);
    EXPECT_GT(first->shakeStrength, 0.0f);
    EXPECT_LT(first->shakeStrength, 2.0f);
    EXPECT_EQ(first->shakeStrength, second->shakeStrength);
    const f32 early = first->shakeStrength;
    step(frameTime);
    EXPECT_LT(first->shakeStrength, early) << "fading towards 0";

    // Three frames were stepped by hand before this and belong to the burst, so they are added to
    // the time measured. The wait is for two events because one burst announces its end once for
    // each of the two cameras.
    const f64 burst = runUntil(stoppedEvents, 2, 2.0) + 3 * frameTime;
    EXPECT_EQ(2u, stoppedEvents.count) << "once per camera";
    EXPECT_EQ(shaker, stoppedEvents.lastPayload);
    // Event times are only known to a frame, hence the slack: with frames of 0.03125 s a burst of
    // 0.26875 s to 1.0625 s passes.
    EXPECT_GE(burst, 0.3 - frameTime);
    EXPECT_LE(burst, 1.0 + 2 * frameTime);
    EXPECT_EQ(0.0f, first->shakeStrength);
    EXPECT_EQ(0.0f, second->shakeStrength);
    EXPECT_EQ(1u, startedEvents.count);

    // The limit of 12 s lies above the longest pause accepted below, 10.03125 s, so a pause that
    // is slightly too long still ends in the loop and is measured.
    const f64 pause = runUntil(startedEvents, 2, 12.0);
    EXPECT_EQ(2u, startedEvents.count) << "the next burst";
    EXPECT_GE(pause, 5.0 - frameTime);
    EXPECT_LE(pause, 10.0 + frameTime);
}

TEST_F(CameraShakeTest, NoPauseMeansASingleBurst) {
    EventCounter startedEvents("cameraShakeStarted");
    ShakeCamera::Def def;
    def.pauseRange = V2f(0.0f, 0.0f);
    started<ShakeCamera>(def);
    // 15 s outlast a burst of about 1 s plus the longest default pause of 10 s, so a repeat at the
    // default timing would be counted.
    runUntil(startedEvents, 2, 15.0);
    EXPECT_EQ(1u, startedEvents.count);
}

TEST_F(CameraShakeTest, DeactivatedInAPauseItStopsAndActivatedItBurstsAtOnce) {
    EventCounter startedEvents("cameraShakeStarted");
    ShakeCamera* shaker = started<ShakeCamera>(ShakeCamera::Def());
    // The count of 2 is not expected here, so this runs the full 1.5 s: past the longest burst of
    // about 1 s, yet well before the shortest pause of 5 s is over.
    runUntil(startedEvents, 2, 1.5);  // into the pause after the first burst
    shaker->applyActive(false);
    runUntil(startedEvents, 2, 15.0);
    EXPECT_EQ(1u, startedEvents.count);

    sendGlobalEvent("roundStarts", nullptr);
    EXPECT_EQ(1u, startedEvents.count) << "an inactive shaker ignores the round start";
    shaker->applyActive(true);
    EXPECT_EQ(2u, startedEvents.count);
    sendGlobalEvent("roundStarts", nullptr);
    EXPECT_EQ(3u, startedEvents.count) << "an active one bursts again";
}

TEST_F(CameraShakeTest, TheShakePropertyStartsABurst) {
    EventCounter startedEvents("cameraShakeStarted");
    ShakeCamera::Def def;
    // Without the automatic burst the counter stays at 0, so the one event counted later can only
    // come from invoking the property.
    def.autoStart = false;
    ShakeCamera* shaker = started<ShakeCamera>(def);
    EXPECT_EQ(0u, startedEvents.count);
    PropertyBase* shake = PropertyManager::instance().findProperty("ShakeCamera", "shake");
    ASSERT_NE(nullptr, shake);
    shake->invoke(shaker);
    EXPECT_EQ(1u, startedEvents.count);
}

TEST_F(CameraShakeTest, SimpleShakeHoldsItsMagnitudeWhileActive) {
    SimpleCameraShake::Def def;
    def.magnitude = 3.0f;
    SimpleCameraShake* shaker = started<SimpleCameraShake>(def);
    EXPECT_EQ(0.0f, first->shakeStrength) << "active from the start changes nothing";
    shaker->applyActive(true);
    EXPECT_EQ(3.0f, first->shakeStrength);
    EXPECT_EQ(3.0f, second->shakeStrength);
    // A quarter of a second with no change in strength, where a ShakeCamera burst would already be
    // fading.
    steps(8, frameTime);
    EXPECT_EQ(3.0f, first->shakeStrength);
    shaker->applyActive(false);
    EXPECT_EQ(0.0f, first->shakeStrength);
    EXPECT_EQ(0.0f, second->shakeStrength);
}

} // namespace
} // namespace KestraneTest
