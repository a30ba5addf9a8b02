// CameraTracker: a node's entry in its camera and the properties that steer it.
#include <gtest/gtest.h>
#include "components/rendering/CameraTracker.h"
#include "core/properties/PropertyManager.h"
#include "graphics/CameraTrackingSupport.h"
#include "support/EditorRows.h"

namespace KestraneTest {
namespace {

// The camera exists before any tracker starts, and the default Def finds it. The second camera is
// left to the tests that need one.
class CameraTrackerTest : public CameraTrackingFixture {
protected:
    void SetUp() override {
        CameraTrackingFixture::SetUp();
        camera = addCamera("camera1");
    }
    // A tracker on a new node "bird", through stages 2 to 4 of a running scene.
    CameraTracker* tracker(const CameraTracker::Def& def = CameraTracker::Def()) {
        // The node is kept in the fixture because entries are looked up by node. A second call
        // would overwrite bird, so a test makes one tracker.
        bird = make("bird");
        CameraTracker* made = load<CameraTracker>(bird, def);
        startScene(bird);
        return made;
    }
    // Goes through the registered property and its text form, so the setter behind it runs as well
    // as the parsing. The ASSERT leaves only this helper: after an unknown property name the
    // calling test is marked failed but carries on.
    static void write(CameraTracker* tracker, const char* property, const char* text) {
        PropertyBase* found = PropertyManager::instance().findProperty("CameraTracker", property);
        ASSERT_NE(nullptr, found) << property;
        found->fromText(tracker, text);
    }

    Camera2D* camera = nullptr;
    Node* bird = nullptr;
};

constexpr f64 trackerFrameTime = 1.0 / 32.0;

TEST_F(CameraTrackerTest, TheDefaultTrackerEntersItsNodeAtFullWeight) {
    CameraTracker* made = tracker();
    Camera2D::TrackedNode* entry = camera->findTrackedNode(bird);
    ASSERT_NE(nullptr, entry);
    EXPECT_EQ(entry, made->trackedEntry());
    EXPECT_EQ(1.0f, entry->weight);
    EXPECT_EQ(1.0f, entry->targetWeight);
    EXPECT_EQ(0.0f, entry->changeWeightSpeed);
    EXPECT_FLOAT_EQ(0.1f, entry->lookAheadFactor);
    EXPECT_EQ(V2f(4.2f, 2.2f), entry->zoomRange);
    EXPECT_EQ(V2f(10.0f, 50.0f), entry->speedRange);
    EXPECT_EQ(-1.0f, entry->forceSafeFrame);
    EXPECT_EQ(0u, KestraneTest::editorRowCount());
}

TEST_F(CameraTrackerTest, FadesOutAndBackToTheStoredWeightAndAWrittenWeightStopsAFade) {
    CameraTracker* made = tracker();
    Camera2D::TrackedNode* entry = made->trackedEntry();
    // The text is the length of the fade in seconds. From weight 1 over 2 s, 32 frames of 1/32 s
    // take off 0.5, and 32 more bring it to 0.
    write(made, "fadeOutWeight", "2");
    steps(32, trackerFrameTime);
    EXPECT_FLOAT_EQ(0.5f, entry->weight);
    steps(32, trackerFrameTime);
    EXPECT_EQ(0.0f, entry->weight);
    EXPECT_EQ(1.0f, made->weight()) << "the stored weight stays";

    // The fade in heads for the stored weight of 1, which is why fading out must leave that value
    // alone. Over 1 s, 16 frames reach 0.5.
    write(made, "fadeInWeight", "1");
    steps(16, trackerFrameTime);
    EXPECT_FLOAT_EQ(0.5f, entry->weight);
    // Written halfway through the fade on purpose: if the speed were not reset to 0, the next 16
    // frames would move the weight away from 0.7.
    write(made, "weight", "0.7");
    EXPECT_FLOAT_EQ(0.7f, entry->weight) << "at once";
    EXPECT_EQ(0.0f, entry->changeWeightSpeed);
    steps(16, trackerFrameTime);
    EXPECT_FLOAT_EQ(0.7f, entry->weight) << "the fade has stopped";
}

TEST_F(CameraTrackerTest, SettersWriteThroughToTheEntryAndANewCameraNameDoesNotMoveIt) {
    CameraTracker* made = tracker();
    // Added after the tracker has started, so the entry is already in camera1 when the second
    // camera appears.
    Camera2D* other = addCamera("camera2");
    write(made, "forceSafeFrame", "0.5");
    write(made, "lookAheadFactor", "0.25");
    write(made, "zoomRange", "3 1");
    Camera2D::TrackedNode* entry = camera->findTrackedNode(bird);
    EXPECT_EQ(0.5f, entry->forceSafeFrame);
    EXPECT_EQ(0.25f, entry->lookAheadFactor);
    EXPECT_EQ(V2f(3.0f, 1.0f), entry->zoomRange);

    // Assigns the name directly on a started tracker. The next write must still land in the entry
    // made at the start, and the camera now named must not gain one.
    made->camera = FixedSymbol("camera2");
    write(made, "forceSafeFrame", "0.75");
    EXPECT_EQ(0.75f, entry->forceSafeFrame) << "still the first camera's entry";
    EXPECT_EQ(nullptr, other->findTrackedNode(bird));
}

TEST_F(CameraTrackerTest, AnUnknownCameraGivesOneWarningAndNothingElse) {
    CameraTracker::Def def;
    // No camera of this name is added, so the lookup at the start fails and the tracker is left
    // without an entry.
    def.camera = FixedSymbol("camera9");
    CameraTracker* made = tracker(def);
    EXPECT_EQ(1u, KestraneTest::editorRowCount());
    EXPECT_EQ(1u, KestraneTest::lastEditorRowLevel());
    EXPECT_EQ("CameraTracker: CameraTracker: camera camera9 not found.", KestraneTest::lastEditorRowText());
    // Choosing the row selects the tracker's node.
    ASSERT_FALSE(TUL::GwenManager::instance().notifications.empty());
    EXPECT_EQ(made->getNode()->handle(), TUL::GwenManager::instance().notifications.back().node);
    EXPECT_EQ(nullptr, made->trackedEntry());
    EXPECT_TRUE(camera->trackedNodes.empty());

    // With no entry to write to, the setters and fades must do without one. The weight is still
    // stored in the tracker, and the row count below shows that none of these writes repeats the
    // warning.
    write(made, "weight", "0.5");
    write(made, "fadeOutWeight", "1");
    write(made, "fadeInWeight", "1");
    write(made, "forceSafeFrame", "0.5");
    steps(2, trackerFrameTime);
    EXPECT_EQ(0.5f, made->weight());
    EXPECT_EQ(1u, KestraneTest::editorRowCount());
    EXPECT_TRUE(camera->trackedNodes.empty());
}

TEST_F(CameraTrackerTest, AReleasedTrackerLetsGoOfItsNodeAndADestroyedNodeLeavesTheCamera) {
    CameraTracker* made = tracker();
    // The entry is fetched while the tracker still exists, because the checks after the removal
    // may no longer go through it.
    Camera2D::TrackedNode* entry = made->trackedEntry();
    bird->removeComponent(made, true);
    EXPECT_EQ(0.0f, entry->weight) << "the released tracker's node weighs nothing";
    EXPECT_EQ(entry, camera->findTrackedNode(bird)) << "the entry stays, as a faded one does";

    // The entry outlives its tracker but not its node. One frame is run before looking, and the
    // old entry pointer is not read again after this.
    Node::destroy(bird, false);
    step(trackerFrameTime);
    EXPECT_TRUE(camera->trackedNodes.empty());
}

TEST_F(CameraTrackerTest, AnEntryLostWithItsCameraIsNeverWritten) {
    CameraTracker* made = tracker();
    // A level load makes the cameras anew: the tracker's entry went with the
    // old camera.
    ::testing::internal::CaptureStdout();
    RenderManager::instance().clearCameras();
    ::testing::internal::GetCapturedStdout();
    // The new camera has the same name as the old one, so a tracker that looked its camera up
    // again by name would find it. The checks below demand that it neither adopts this camera nor
    // writes through the entry that is gone.
    Camera2D* fresh = addCamera("camera1");
    EXPECT_EQ(nullptr, made->trackedEntry());
    write(made, "weight", "0.3");
    write(made, "fadeOutWeight", "1");
    write(made, "forceSafeFrame", "0.5");
    EXPECT_TRUE(fresh->trackedNodes.empty());
    EXPECT_EQ(0.3f, made->weight());
}

} // namespace
} // namespace KestraneTest
