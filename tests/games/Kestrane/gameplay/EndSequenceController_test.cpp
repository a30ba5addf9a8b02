// The closing sequence: what runs it, the times at which the HUD and the
// player go and the zoom arrives, the first glide fixed at set-up, real
// time against the time scale, and a release in the middle of a run.
#include <string>
#include "../../../components/logic/LogicEngineSupport.h"
#include "Kestrane/gameplay/EndSequenceController.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/actions/ActionManager.h"
#include "graphics/Camera2D.h"
#include "graphics/RenderManager.h"

namespace {

using namespace TUL;
using namespace KestraneTest;
using TulvarGames::EndSequenceController;

// Plays the closing sequence on a small level of camera, player and HUD and compares them with
// fixed points on its timeline. A controller is set up on a node, then started by trigger() or by
// its event, and runUntil ticks frames up to a time counted from the start, so successive calls
// name moments of one run and not lengths to add. Counted from the trigger, the zoom starts at 3
// s, the HUD goes at 4.5 s, the first glide and zoom end at 7 s, the player goes at 12.5 s and the
// last zoom ends at 42 s.
class EndSequenceTest : public LogicEngineFixture {
protected:
    void SetUp() override {
        LogicEngineFixture::SetUp();
        // A fixed size stands in for a real window, so the cameras do not depend on one.
        Camera2D::setWindowSizeSource([] { return V2u(1920, 1080); });
        RenderManager::instance().clearCameras();
    }
    void TearDown() override {
        // Nodes and running actions go before the cameras, because an action still running would
        // go on moving a camera. Standard output is captured only to keep what clearing the
        // cameras prints out of the test log.
        Node::destroyAll();
        ActionManager::instance().clear();
        testing::internal::CaptureStdout();
        RenderManager::instance().clearCameras();
        testing::internal::GetCapturedStdout();
        Camera2D::setWindowSizeSource(nullptr);
        // A test that stops at a failed ASSERT may leave the clock slowed, so the scale is reset
        // here for the next one.
        engine.setTimeScale(1.0f);
        LogicEngineFixture::TearDown();
    }

    static Camera2D* gameCamera() {
        // The name matters: the controller looks for "camera1" and reports it when it is missing.
        // The start at zoom 1 is what the expected zoom values are worked out from.
        auto* camera = new Camera2D("camera1");
        RenderManager::instance().registerCamera(camera);
        camera->setPosition(V2f(5.0f, 5.0f));
        camera->setZoom(true, 1.0f);
        return camera;
    }
    static Node* place(const char* name, V2f at = V2f(0.0f, 0.0f)) {
        Node* node = Node::create(name, Symbol());
        node->setPosition(at);
        startScene(node);
        return node;
    }
    // The player, the HUD and the camera, as a level has them.
    struct Cast {
        Camera2D* camera = nullptr;
        Node* player = nullptr;
        Node* hud = nullptr;
    };
    // Without a camera, c.camera stays null and only the player and the HUD are placed.
    static Cast cast(bool withCamera = true) {
        Cast c;
        if (withCamera) c.camera = gameCamera();
        c.player = place("thePlayer", V2f(1.0f, 1.0f));
        c.hud = place("modeHUD");
        return c;
    }
    // The node's position is set before the component is loaded, because set-up takes the end of
    // the first glide from it.
    EndSequenceController* controller(V2f at, const char* event = "finale", bool realtime = false) {
        Node* node = Node::create("ending", Symbol());
        node->setPosition(at);
        EndSequenceController::Def def;
        def.event = Symbol(event);
        def.realtime = realtime;
        EndSequenceController* end = load<EndSequenceController>(node, def);
        startScene(node);
        return end;
    }
    // Frames until the game clock stands at `seconds` after the clock's
    // reading `from`.
    void runUntil(f64 from, f64 seconds) {
        while (engine.gameTime() < from + seconds - 1e-9) frame();
    }
};

TEST_F(EndSequenceTest, TriggerAndTheEventOnceActivatedRunTheTree) {
    Cast c = cast();
    EndSequenceController* end = controller(V2f(100.0f, 20.0f));
    ASSERT_NE(end->action, nullptr);
    // Set-up connects nothing: the event alone does not run it yet.
    EventManager::instance().send(end->getNode(), "finale", nullptr);
    // Six seconds is beyond the 4.5 s at which a running sequence takes the HUD away, so a HUD
    // that is still active shows that nothing ran.
    runGame(6.0);
    EXPECT_TRUE(c.hud->active());
    EXPECT_TRUE(ActionManager::instance().getAction(end->actionHandle) == nullptr);

    // Activated, the component hears its event.
    end->setActive(true);
    EXPECT_TRUE(end->isConnected());
    const f64 start = gameTime();
    EventManager::instance().send(end->getNode(), "finale", nullptr);
    runUntil(start, 5.0);
    EXPECT_FALSE(c.hud->active());
    // The first run is ended here. Otherwise it would carry on beside the second one and could
    // switch the HUD off in its place.
    Node::destroy(end->getNode(), false);

    // "trigger" runs it too.
    c.hud->setActive(true);
    EndSequenceController* again = controller(V2f(100.0f, 20.0f));
    const f64 triggered = gameTime();
    again->trigger();
    runUntil(triggered, 5.0);
    EXPECT_FALSE(c.hud->active());
}

TEST_F(EndSequenceTest, TheHudGoesAfterOneAndAHalfSecondsThePlayerAfterNineAndAHalf) {
    Cast c = cast();
    EndSequenceController* end = controller(V2f(100.0f, 20.0f));
    const f64 start = gameTime();
    end->trigger();
    struct Case {
        f64 at;
        // The times count from the trigger. The 1.5 and 9.5 seconds of the test's name fit when
        // counted from second 3, where the zoom starts: 3 + 1.5 = 4.5 and 3 + 9.5 = 12.5. Each
        // pair of cases encloses one of these moments by 0.1 s on either side.
        bool hud, player;
    } cases[] = {{4.4, true, true}, {4.6, false, true}, {12.4, false, true}, {12.6, false, false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.at);
        runUntil(start, k.at);
        EXPECT_EQ(c.hud->active(), k.hud);
        EXPECT_EQ(c.player->active(), k.player);
    }
}

TEST_F(EndSequenceTest, TheZoomEasesToPointSixFiveThenToOneHundredTwentyAndHolds) {
    Cast c = cast();
    EndSequenceController* end = controller(V2f(100.0f, 20.0f));
    const f64 start = gameTime();
    end->trigger();
    // The first three seconds leave the zoom alone; the ease to 0.65 then takes four, so second 5
    // is its middle, (1 + 0.65) / 2 = 0.825.
    runUntil(start, 3.0);
    EXPECT_NEAR(c.camera->zoom, 1.0f, 1e-3f);
    runUntil(start, 5.0);
    // Halfway through the ease in and out.
    EXPECT_NEAR(c.camera->zoom, 0.825f, 1e-3f);
    runUntil(start, 7.0);
    EXPECT_NEAR(c.camera->zoom, 0.65f, 1e-3f);
    // Eased in with power 2: 1 - cos(t^2 pi / 2) at t = 0.5.
    runUntil(start, 7.0 + 17.5);
    // The second ease lasts 35 s, from 7 to 42, so 17.5 s is t = 0.5. That gives 1 - cos(0.3927),
    // about 0.076, and a zoom of about 0.65 + 119.35 * 0.076 = 9.7.
    EXPECT_NEAR(c.camera->zoom, 0.65f + (120.0f - 0.65f) * (1.0f - std::cos(0.25f * 3.14159265f / 2.0f)), 0.05f);
    runUntil(start, 42.0);
    EXPECT_NEAR(c.camera->zoom, 120.0f, 1e-3f);
    runUntil(start, 60.0);
    // Compared exactly: once the ease has ended, the value must not drift.
    EXPECT_EQ(c.camera->zoom, 120.0f);
}

TEST_F(EndSequenceTest, TheFirstGlideIsFixedAtSetUpTheLaterOnesReadTheNode) {
    Cast c = cast();
    EndSequenceController* end = controller(V2f(100.0f, 20.0f));
    // Moved after set-up: only the later moves see it.
    end->getNode()->setPosition(V2f(200.0f, 20.0f));
    const f64 start = gameTime();
    end->trigger();
    runUntil(start, 7.0);
    // The first glide ends 30 above the position the node had at set-up: (100, 20) gives (100,
    // 50), although the node already stands at x = 200.
    EXPECT_TRUE(near2(c.camera->position, V2f(100.0f, 50.0f), 1e-2f));
    runUntil(start, 21.0);
    EXPECT_TRUE(near2(c.camera->position, V2f(200.0f, 20.0f), 1e-2f));
    // The hold read the node when it began; it stays there.
    end->getNode()->setPosition(V2f(300.0f, 0.0f));
    runUntil(start, 30.0);
    EXPECT_TRUE(near2(c.camera->position, V2f(200.0f, 20.0f), 1e-2f));
}

TEST_F(EndSequenceTest, OnRealTimeTheTimeScaleDoesNotSlowIt) {
    struct Case {
        bool realtime;
        bool hudGone;
    } cases[] = {{true, true}, {false, false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.realtime);
        Cast c = cast();
        EndSequenceController* end = controller(V2f(100.0f, 20.0f), "finale", k.realtime);
        engine.setTimeScale(0.25f);
        end->trigger();
        // At a scale of 0.25, 4.6 real seconds are 1.15 s of game time. The real-time run has
        // passed 4.5 s and lost its HUD, while the other one has not even begun its zoom.
        runReal(4.6);
        EXPECT_EQ(!c.hud->active(), k.hudGone);
        engine.setTimeScale(1.0f);
        // Each row casts a new camera, player and HUD under the same names, so the old ones and
        // their run are removed first.
        Node::destroyAll();
        ActionManager::instance().clear();
        RenderManager::instance().clearCameras();
    }
}

TEST_F(EndSequenceTest, ReleasedWhileRunningNothingOfItRunsOn) {
    Cast c = cast();
    EndSequenceController* end = controller(V2f(100.0f, 20.0f));
    const f64 start = gameTime();
    end->trigger();
    // Second 5 is in the middle of the first zoom and glide, so a run that went on would visibly
    // change both values.
    runUntil(start, 5.0);
    // The handle is copied because the controller that holds it is about to be destroyed.
    const PoolHandle run = end->actionHandle;
    ASSERT_NE(ActionManager::instance().getAction(run), nullptr);
    const f32 zoom = c.camera->zoom;
    const V2f position = c.camera->position;
    Node::destroy(end->getNode(), false);
    // Waits past 12.5 s, when a run that had survived would have taken the player away.
    runUntil(start, 15.0);
    EXPECT_EQ(ActionManager::instance().getAction(run), nullptr);
    EXPECT_TRUE(c.player->active());
    EXPECT_EQ(c.camera->zoom, zoom);
    EXPECT_TRUE(near2(c.camera->position, position, 0.0f));
}

TEST_F(EndSequenceTest, WithoutCameraOrPlayerTheRestStillRuns) {
    // No camera: the player's fade keeps its place in time.
    testing::internal::CaptureStderr();
    Cast c = cast(false);
    EndSequenceController* end = controller(V2f(100.0f, 20.0f));
    const f64 start = gameTime();
    end->trigger();
    runUntil(start, 4.6);
    EXPECT_FALSE(c.hud->active());
    // The missing camera moves must still take up their time, or the player would go too early.
    runUntil(start, 12.4);
    EXPECT_TRUE(c.player->active());
    runUntil(start, 12.6);
    EXPECT_FALSE(c.player->active());
    // Removes the player and the HUD along with the first controller, so the second half has a
    // camera alone.
    Node::destroyAll();

    // Neither player nor HUD: the camera part alone.
    Camera2D* camera = gameCamera();
    end = controller(V2f(100.0f, 20.0f));
    const f64 second = gameTime();
    end->trigger();
    runUntil(second, 7.0);
    EXPECT_NEAR(camera->zoom, 0.65f, 1e-3f);
    // The capture spans both halves: the first one reports the missing camera, the second one the
    // missing HUD.
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("camera1"), std::string::npos);
    EXPECT_NE(log.find("modeHUD"), std::string::npos);
}

TEST_F(EndSequenceTest, SetUpAgainReplacesTheTree) {
    Cast c = cast();
    EndSequenceController* end = controller(V2f(100.0f, 20.0f));
    const Actions::ActionBase* first = end->action;
    end->getNode()->setPosition(V2f(-40.0f, 0.0f));
    // Stage 3 builds the tree again and reads the node anew. The first glide therefore ends 30
    // above the moved node, at (-40, 30), and not at the old (100, 50).
    end->setInitStage(3);
    EXPECT_NE(end->action, nullptr);
    EXPECT_NE(end->action, first);
    const f64 start = gameTime();
    end->trigger();
    runUntil(start, 7.0);
    EXPECT_TRUE(near2(c.camera->position, V2f(-40.0f, 30.0f), 1e-2f));
}

} // namespace
