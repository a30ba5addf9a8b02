// The camera shot on the key C: the start, the player taken out of the
// picture, the straight move and zoom on scaled game time, eased and not,
// restarts, keys that do nothing, and the key signal after release.
#include <string>
#include "../../../components/logic/LogicEngineSupport.h"
#include "Kestrane/gameplay/CutSequenceController.h"
#include "components/motion/MotionSupport.h"
#include "core/Node.h"
#include "graphics/Camera2D.h"
#include "graphics/RenderManager.h"
#include "platform/InputSignal.h"

namespace {

using namespace TUL;
using namespace KestraneTest;
using TulvarGames::CutSequenceController;

// Follows a camera shot from the key press to the camera's position and zoom. gameCamera()
// registers "camera1", place() puts the named nodes, controller() loads the component on a node of
// its own, and press() fires the key signal it listens to; frame(), runGame() and runReal() then
// move time on. Cameras, window size, motion clock and key signal are shared by the whole process,
// so SetUp and TearDown put them in a known state, and a test that makes several controllers
// destroys one before pressing the key for the next.
constexpr u32 keyC = 99;

class CutSequenceTest : public LogicEngineFixture {
protected:
    void SetUp() override {
        LogicEngineFixture::SetUp();
        // The shot runs on game time, so the motion clock has to read this fixture's engine, whose
        // time scale the tests change.
        MotionClock::setEngine(&engine);
        Camera2D::setWindowSizeSource([] { return V2u(1920, 1080); });
        // The camera is looked up by name, and one left registered by an earlier test could be
        // taken for this test's own.
        RenderManager::instance().clearCameras();
    }
    // Nodes go first, while the cameras and the clock that their components work with still exist.
    // The clock lets go of the engine before the base fixture is torn down.
    void TearDown() override {
        Node::destroyAll();
        // Captures and discards what clearCameras() prints, to keep it out of the test log.
        testing::internal::CaptureStdout();
        RenderManager::instance().clearCameras();
        testing::internal::GetCapturedStdout();
        Camera2D::setWindowSizeSource(nullptr);
        engine.setTimeScale(1.0f);
        MotionClock::setEngine(nullptr);
        LogicEngineFixture::TearDown();
    }

    static Camera2D* gameCamera() {
        auto* camera = new Camera2D("camera1");
        RenderManager::instance().registerCamera(camera);
        // No node in these tests stands here, so a camera still at (-7, -7) has not been moved by
        // a shot.
        camera->setPosition(V2f(-7.0f, -7.0f));
        return camera;
    }
    static Node* place(const char* name, V2f at) {
        Node* node = Node::create(name, Symbol());
        node->setPosition(at);
        startScene(node);
        return node;
    }
    // The player, tracked by the camera at full weight.
    static Node* player(Camera2D* camera) {
        Node* node = place("thePlayer", V2f(3.0f, 3.0f));
        // The tracked entry gets a targetWeight of 1 and a forceSafeFrame of 0.5. Both drop to 0
        // when a shot takes the player out, and both must survive when disablePlayer is off.
        camera->trackNode(node, V2f(0.0f, 0.0f), V2f(10.0f, 50.0f), 0.0f, 1.0f, 0.0f, 0.5f);
        return node;
    }
    // The shot from "shotA" (10, 5) to "shotB" (50, -15), zoom 1 to 3.
    static CutSequenceController::Def shot(bool eased = true, f32 duration = 2.0f) {
        CutSequenceController::Def def;
        def.startNodeName = Symbol("shotA");
        def.endNodeName = Symbol("shotB");
        def.eased = eased;
        def.duration = duration;
        def.startZoom = 1.0f;
        def.endZoom = 3.0f;
        return def;
    }
    // The default position differs from both shot nodes, which makes a fallback to the
    // controller's own node visible in the camera position.
    CutSequenceController* controller(const CutSequenceController::Def& def, V2f at = V2f(-20.0f, 8.0f)) {
        Node* node = Node::create("director", Symbol());
        node->setPosition(at);
        CutSequenceController* cut = load<CutSequenceController>(node, def);
        startScene(node);
        return cut;
    }
    // The signal calls its listeners directly, so a test can check the controller's state right
    // after this without running a frame.
    static void press(u32 key, bool alt = false, bool control = false, bool shift = false) {
        InputSignals::onKeyPressed.fire(key, alt, control, shift);
    }
};

TEST_F(CutSequenceTest, CStartsTheShotAndTakesThePlayerOutAtOnce) {
    Camera2D* camera = gameCamera();
    Node* thePlayer = player(camera);
    place("shotA", V2f(10.0f, 5.0f));
    place("shotB", V2f(50.0f, -15.0f));
    CutSequenceController* cut = controller(shot());
    // Set up, it waits inactive for the key.
    EXPECT_FALSE(cut->isActive());
    EXPECT_TRUE(cut->listensToKeys());
    frame();
    EXPECT_TRUE(near2(camera->position, V2f(-7.0f, -7.0f)));

    press(keyC);
    EXPECT_TRUE(cut->isActive());
    EXPECT_FALSE(thePlayer->active());
    const Camera2D::TrackedNode* entry = camera->findTrackedNode(thePlayer);
    ASSERT_NE(entry, nullptr);
    // The player stays in the camera's list but counts for nothing. The current weight is 0 as
    // well as the target, so it does not fade out over the first frames of the shot.
    EXPECT_EQ(entry->weight, 0.0f);
    EXPECT_EQ(entry->targetWeight, 0.0f);
    EXPECT_EQ(entry->forceSafeFrame, 0.0f);
    // The first frame shows the start node.
    frame();
    EXPECT_TRUE(near2(camera->position, V2f(10.0f, 5.0f), 0.0f));
    EXPECT_EQ(camera->zoom, 1.0f);

    // Again while the player is already out: the shot starts over.
    runGame(1.0);
    press(keyC);
    frame();
    EXPECT_TRUE(near2(camera->position, V2f(10.0f, 5.0f), 0.0f));
    EXPECT_FALSE(thePlayer->active());
}

TEST_F(CutSequenceTest, EasedTheCameraComesToRestOnTheEndNodeAfterTheScaledDuration) {
    Camera2D* camera = gameCamera();
    place("shotA", V2f(10.0f, 5.0f));
    place("shotB", V2f(50.0f, -15.0f));
    controller(shot(true, 2.0f));
    // Half speed: two seconds of game time take four of real time.
    engine.setTimeScale(0.5f);
    press(keyC);
    // At half speed 2 s of real time are 1 s of game time, t = 0.5 of the shot. The extra frame is
    // needed because a frame shows the time before it.
    runReal(2.0 + frameLength);
    // Halfway in game time, halfway on the eased curve.
    EXPECT_TRUE(near2(camera->position, V2f(30.0f, -5.0f), 1e-3f));
    EXPECT_NEAR(camera->zoom, 2.0f, 1e-4f);
    runReal(2.0);
    EXPECT_TRUE(near2(camera->position, V2f(50.0f, -15.0f), 0.0f));
    EXPECT_EQ(camera->zoom, 3.0f);
    // Time runs on well past the end, and the eased shot must stay exactly on the end node without
    // overshooting.
    runReal(3.0);
    EXPECT_TRUE(near2(camera->position, V2f(50.0f, -15.0f), 0.0f));
    EXPECT_EQ(camera->zoom, 3.0f);
}

TEST_F(CutSequenceTest, NotEasedTheCameraPassesTheEndNodeAtTheSameSpeed) {
    Camera2D* camera = gameCamera();
    place("shotA", V2f(10.0f, 5.0f));
    place("shotB", V2f(50.0f, -15.0f));
    controller(shot(false, 2.0f));
    press(keyC);
    // Each frame shows the time before it: after n frames, (n - 1) / 32 s.
    struct Case {
        int frames;
    } cases[] = {{33}, {65}, {97}, {161}};
    // Counts on across the cases, since they sample one single shot at later and later frames.
    int done = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frames);
        while (done < c.frames) {
            frame();
            ++done;
        }
        // The progress is not capped at 1. After 161 frames t = 160 / 32 / 2 = 2.5, which puts the
        // camera at (110, -45) with zoom 6, far beyond the end node.
        const f32 t = static_cast<f32>(c.frames - 1) / 32.0f / 2.0f;
        EXPECT_TRUE(near2(camera->position, V2f(10.0f + 40.0f * t, 5.0f - 20.0f * t), 1e-3f));
        EXPECT_NEAR(camera->zoom, 1.0f + 2.0f * t, 1e-4f);
    }
}

TEST_F(CutSequenceTest, OnlyTheKeyCStartsItWhateverTheModifiers) {
    Camera2D* camera = gameCamera();
    place("shotA", V2f(10.0f, 5.0f));
    place("shotB", V2f(50.0f, -15.0f));
    struct Case {
        u32 key;
        bool alt, control, shift;
        bool starts;
    } cases[] = {
        {keyC, false, false, false, true}, {keyC, true, true, true, true}, {keyC, false, true, false, true},
        {98, false, false, false, false},  {100, false, false, true, false}, {67, false, false, false, false},
        {keyC + 256, true, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "key " << c.key << " " << c.alt << c.control << c.shift);
        CutSequenceController* cut = controller(shot());
        camera->setPosition(V2f(-7.0f, -7.0f));
        press(c.key, c.alt, c.control, c.shift);
        frame();
        EXPECT_EQ(cut->isActive(), c.starts);
        EXPECT_TRUE(near2(camera->position, c.starts ? V2f(10.0f, 5.0f) : V2f(-7.0f, -7.0f), 0.0f));
        // Without this the controllers of earlier cases would still hear the key and move the
        // camera in the cases after them.
        Node::destroy(cut->getNode(), false);
    }
}

TEST_F(CutSequenceTest, WithoutDisablePlayerThePlayerStaysActiveAndTracked) {
    Camera2D* camera = gameCamera();
    Node* thePlayer = player(camera);
    place("shotA", V2f(10.0f, 5.0f));
    place("shotB", V2f(50.0f, -15.0f));
    CutSequenceController::Def def = shot();
    def.disablePlayer = false;
    controller(def);
    press(keyC);
    runGame(1.0);
    EXPECT_TRUE(thePlayer->active());
    const Camera2D::TrackedNode* entry = camera->findTrackedNode(thePlayer);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->targetWeight, 1.0f);
    EXPECT_EQ(entry->forceSafeFrame, 0.5f);
    // The shot still puts the camera.
    EXPECT_GT(camera->position.x, 10.0f);
}

TEST_F(CutSequenceTest, EmptyUnknownOrDeadNodesLeaveTheCameraOnTheOwnNode) {
    Camera2D* camera = gameCamera();
    struct Case {
        const char* what;
        const char* start;
        const char* end;
    } cases[] = {{"empty names", "", ""}, {"unknown names", "nowhere", "neither"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CutSequenceController::Def def = shot();
        def.startNodeName = Symbol(c.start);
        def.endNodeName = Symbol(c.end);
        CutSequenceController* cut = controller(def, V2f(-20.0f, 8.0f));
        press(keyC);
        runGame(1.0);
        // Both ends fall back to the controller's node, so the position stands still while the
        // zoom runs its normal course.
        EXPECT_TRUE(near2(camera->position, V2f(-20.0f, 8.0f), 0.0f));
        // The last of 32 frames shows 31/32 s of the 2 s, eased.
        const f32 t = 31.0f / 64.0f;
        // With t = 0.484 the eased progress is about 0.477 and the zoom about 1.953.
        EXPECT_NEAR(camera->zoom, 1.0f + 2.0f * (3.0f * t * t - 2.0f * t * t * t), 1e-4f);
        Node::destroy(cut->getNode(), false);
    }

    // An end node that dies counts as the own node from then on.
    Node* end = place("shotB", V2f(50.0f, -15.0f));
    CutSequenceController::Def def = shot();
    // Only the start falls back here: the camera travels from the controller's node to "shotB".
    def.startNodeName = Symbol();
    controller(def, V2f(-20.0f, 8.0f));
    press(keyC);
    runGame(3.0);
    EXPECT_TRUE(near2(camera->position, V2f(50.0f, -15.0f), 0.0f));
    Node::destroy(end, false);
    // The shot keeps placing the camera after its duration is over, which is why the loss of the
    // end node shows in the very next frame.
    frame();
    EXPECT_TRUE(near2(camera->position, V2f(-20.0f, 8.0f), 0.0f));
}

TEST_F(CutSequenceTest, WithoutTheGameCameraOrAZeroDurationNothingBreaks) {
    place("shotA", V2f(10.0f, 5.0f));
    place("shotB", V2f(50.0f, -15.0f));
    Node* thePlayer = place("thePlayer", V2f(3.0f, 3.0f));
    CutSequenceController* cut = controller(shot());
    // Capturing starts before the key press so that the message naming the missing camera is
    // caught, whether it comes with the press or in a later frame.
    testing::internal::CaptureStderr();
    press(keyC);
    runGame(0.5);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("camera1"), std::string::npos) << log;
    // Nothing of the start happened: the player stays.
    EXPECT_TRUE(thePlayer->active());
    Node::destroy(cut->getNode(), false);

    // No duration: the end at once.
    Camera2D* camera = gameCamera();
    // With no duration there is no progress to work out by dividing elapsed time, and the first
    // frame must already show the end position and zoom.
    controller(shot(true, 0.0f));
    press(keyC);
    frame();
    EXPECT_TRUE(near2(camera->position, V2f(50.0f, -15.0f), 0.0f));
    EXPECT_EQ(camera->zoom, 3.0f);
}

TEST_F(CutSequenceTest, AfterReleaseAKeyPressReachesNothing) {
    Camera2D* camera = gameCamera();
    place("shotA", V2f(10.0f, 5.0f));
    place("shotB", V2f(50.0f, -15.0f));
    // The signal is shared, so the test compares with the count found here and does not assume
    // that it starts at zero.
    const std::size_t before = InputSignals::onKeyPressed.connectionCount();
    CutSequenceController* cut = controller(shot());
    EXPECT_EQ(InputSignals::onKeyPressed.connectionCount(), before + 1);
    // Set up again (stage 3 once more): still one connection.
    cut->setInitStage(3);
    EXPECT_EQ(InputSignals::onKeyPressed.connectionCount(), before + 1);
    // Destroying the node must also take the connection away, or the key press below would call
    // into a component that no longer exists.
    Node::destroy(cut->getNode(), false);
    EXPECT_EQ(InputSignals::onKeyPressed.connectionCount(), before);
    press(keyC);
    frame();
    EXPECT_TRUE(near2(camera->position, V2f(-7.0f, -7.0f), 0.0f));
}

} // namespace
