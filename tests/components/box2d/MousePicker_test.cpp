// The mouse picker on a real world stepped by the engine's frame loop, fed
// by the window's mouse signals through a camera of the render manager.
#include <cmath>
#include <memory>
#include <vector>
#include "components/box2d/CollisionTestSupport.h"
#include "components/box2d/MousePicker.h"
#include "components/logic/NodeFilter.h"
#include "components/logic/Prioritizer.h"
#include "components/logic/Store.h"
#include "core/tasks/TaskManager.h"
#include "graphics/Camera2D.h"
#include "graphics/RenderManager.h"
#include "platform/InputSignal.h"

using namespace TUL;

namespace {

// Drives the picker the way a window does: pointAt() turns a world point into a pixel and fires
// the mouse move, press() and letGo() fire the button signals. A press only leaves a request; the
// joint appears in a following step, once an acceptable body lies under the pointer, so tests step
// between pressing and looking at joint(). A release, a new press or the loss of the body ends the
// drag at once, without a step. The fixture owns the camera that maps pixels to world points and
// lists it with the render manager.
class MousePickerTest : public KestraneTest::CollisionWorldFixture {
protected:
    void SetUp() override {
        CollisionWorldFixture::SetUp();
        Box2dManager::setGravity(V2f(0.0f, 0.0f));
        TaskManager::instance().init(256);
        // Gives the camera a fixed window size, so the mapping between pixels and world points
        // does not depend on a real window.
        Camera2D::setWindowSizeSource([] { return V2u(1280, 720); });
        camera = std::make_unique<Camera2D>("camera1");
        // Swallows what the camera prints while it initialises, keeping it out of the test output.
        testing::internal::CaptureStdout();
        camera->init();
        testing::internal::GetCapturedStdout();
        camera->setPosition(V2f(0.0f, 0.0f));
        // Put at the front, ahead of any camera already listed. The list holds a plain pointer, so
        // the fixture keeps ownership and has to take it out again.
        RenderManager::instance().cameraList().insert(RenderManager::instance().cameraList().begin(), camera.get());
    }
    void TearDown() override {
        // The nodes go first, while the camera and the task manager their components may use still
        // exist.
        Node::destroyAll();
        std::vector<Camera2D*>& list = RenderManager::instance().cameraList();
        // Has to come before the camera is reset, or the list would keep a pointer to a destroyed
        // camera.
        list.erase(std::remove(list.begin(), list.end(), camera.get()), list.end());
        camera.reset();
        Camera2D::setWindowSizeSource(nullptr);
        TaskManager& tasks = TaskManager::instance();
        tasks.clear();
        tasks.update();
        // Back to the size a game has: a later test may need more tasks.
        tasks.init(TaskManager::defaultCapacity);
        CollisionWorldFixture::TearDown();
    }

    MousePicker* picker(const char* name = "drag") {
        Node* node = Node::create("picker", Symbol());
        MousePicker::Def def;
        def.name = Symbol(name);
        return attach<MousePicker>(node, def);
    }
    // The pointer over a world point (to the nearest window pixel).
    void pointAt(V2f world) {
        const V2f pixel = camera->worldToScreen(world);
        // Rounding to whole pixels shifts the point slightly, which is why tests compare pointer
        // positions with a tolerance of 0.1.
        InputSignals::onMouseMoved.fire(static_cast<i32>(std::lround(pixel.x)), static_cast<i32>(std::lround(pixel.y)));
    }
    // The signal carries only zeros; the place of the pick comes from the last pointAt(), so a
    // press without a new one picks at the old place.
    static void press() { InputSignals::onMousePressed.fire(0, 0, 0); }
    static void letGo() { InputSignals::onMouseReleased.fire(0, 0, 0); }
    Box2dBody* crate(const char* name, V2f at, b2BodyType type = b2_dynamicBody) {
        return box(name, at, V2f(0.5f, 0.5f), type);
    }
    // Counts the joints of the whole world, so a joint the picker has forgotten but not destroyed
    // still shows.
    static i32 joints() { return world().GetJointCount(); }

    std::unique_ptr<Camera2D> camera;
};

TEST_F(MousePickerTest, APressOverACrateDragsItUntilTheRelease) {
    MousePicker* component = picker();
    Box2dBody* box = crate("crate", V2f(2.0f, 3.0f));
    pointAt(V2f(2.2f, 3.1f));
    press();
    // No joint yet: the press is only noted, and the step that follows does the picking.
    EXPECT_EQ(component->joint(), nullptr);
    step();
    b2MouseJoint* joint = component->joint();
    ASSERT_NE(joint, nullptr);
    EXPECT_EQ(joints(), 1);
    EXPECT_EQ(joint->GetBodyB(), box->b2body());
    EXPECT_EQ(joint->GetBodyA(), Box2dManager::worldBody());
    EXPECT_EQ(component->picked(), box);
    EXPECT_FALSE(component->pickRequested());
    const b2Vec2 target = Box2dManager::toPhysics(component->pointer());
    EXPECT_NEAR(component->pointer().x, 2.2f, 0.1f);
    // Converted from the picker's own pointer and not from the point asked for, so pixel rounding
    // drops out and the target can be compared exactly.
    EXPECT_EQ(joint->GetTarget().x, target.x);
    EXPECT_EQ(joint->GetTarget().y, target.y);
    EXPECT_FLOAT_EQ(joint->GetMaxForce(), 30.0f);
    f32 stiffness = 0.0f, damping = 0.0f;
    // Stiffness and damping follow from the masses of the two bodies, so they are computed here
    // for the joint's own pair, at 50 Hz and a damping ratio of 0.7.
    b2LinearStiffness(stiffness, damping, 50.0f, 0.7f, joint->GetBodyA(), joint->GetBodyB());
    EXPECT_FLOAT_EQ(joint->GetStiffness(), stiffness);
    EXPECT_FLOAT_EQ(joint->GetDamping(), damping);

    pointAt(V2f(5.0f, 3.0f));
    // The target follows the mouse move directly, before any step.
    EXPECT_NEAR(joint->GetTarget().x, 5.0f, 0.1f);
    // The frames draw the pull and drag the crate toward the pointer.
    run(0.5);
    EXPECT_GT(box->position().x, 3.0f);
    EXPECT_EQ(joints(), 1);

    letGo();
    EXPECT_EQ(component->joint(), nullptr);
    EXPECT_EQ(component->picked(), nullptr);
    EXPECT_EQ(joints(), 0);
    // Releasing with nothing held does nothing.
    letGo();
    EXPECT_EQ(joints(), 0);
}

TEST_F(MousePickerTest, AHeldButtonGrabsTheCrateThePointerReachesLater) {
    MousePicker* component = picker();
    crate("crate", V2f(2.0f, 3.0f));
    pointAt(V2f(-6.0f, -4.0f));
    press();
    step();
    EXPECT_EQ(component->joint(), nullptr);
    // A step that finds nothing under the pointer leaves the request open, so a later step can
    // still grab.
    EXPECT_TRUE(component->pickRequested());
    pointAt(V2f(2.0f, 3.0f));
    step();
    EXPECT_NE(component->joint(), nullptr);
}

TEST_F(MousePickerTest, StaticBodiesAndSensorsAreNeverPicked) {
    MousePicker* component = picker();
    crate("wall", V2f(2.0f, 3.0f), b2_staticBody);
    // Dynamic, so being a sensor is the only thing that rules it out, just as the wall is ruled
    // out only by being static.
    Box2dBody* ghost = crate("ghost", V2f(2.0f, 3.0f));
    fixtureOf(ghost)->setSensor(true);
    pointAt(V2f(2.0f, 3.0f));
    press();
    run(0.2);
    EXPECT_EQ(component->joint(), nullptr);
    EXPECT_EQ(joints(), 0);
    EXPECT_TRUE(component->pickRequested());
}

TEST_F(MousePickerTest, AFilterBearingThePickersNameKeepsRefusedBodiesFree) {
    struct Case {
        const char* pickerName;
        bool grabbed;
    };
    // Only a picker of the filter's name asks it.
    const Case cases[] = {{"drag", false}, {"", true}, {"other", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pickerName);
        Node::destroyAll();
        Node* holder = Node::create("picker", Symbol());
        NodeFilter::Def filterDef;
        filterDef.name = Symbol("drag");
        auto* filter = attach<NodeFilter>(holder, filterDef);
        Node* elsewhere = Node::create("elsewhere", Symbol());
        // Lets only that node through.
        filter->exclude = false;
        filter->nodes.push_back(elsewhere->fullName());
        MousePicker::Def def;
        def.name = Symbol(c.pickerName);
        auto* component = attach<MousePicker>(holder, def);
        Box2dBody* box = crate("crate", V2f(2.0f, 3.0f));
        // Makes sure the filter does refuse the crate; otherwise the grabs in the other two cases
        // would say nothing about names.
        ASSERT_FALSE(filter->accepts(box->getNode()));
        pointAt(V2f(2.0f, 3.0f));
        press();
        step();
        EXPECT_EQ(component->joint() != nullptr, c.grabbed);
        // Also withdraws the request that is still open where the filter refused the crate.
        letGo();
    }
}

TEST_F(MousePickerTest, APrioritizerBearingThePickersNameChoosesAmongOverlappingBodies) {
    // Whichever crate Box2D reports first, the one carrying the ranked type wins.
    for (const int ranked : {0, 1}) {
        SCOPED_TRACE(ranked);
        Node::destroyAll();
        Node* holder = Node::create("picker", Symbol());
        Prioritizer::Def ranking;
        ranking.name = Symbol("drag");
        ranking.priorityList = {FixedSymbol("StoreBool")};
        attach<Prioritizer>(holder, ranking);
        MousePicker::Def def;
        def.name = Symbol("drag");
        auto* component = attach<MousePicker>(holder, def);
        ASSERT_NE(component->prioritizer(), nullptr);
        // Half a unit to each side, the crates cover x from 1.3 to 2.3 and from 1.7 to 2.7, so the
        // pointer at 2.0 lies over both.
        Box2dBody* boxes[] = {crate("left", V2f(1.8f, 3.0f)), crate("right", V2f(2.2f, 3.0f))};
        // Ranking each crate in turn rules out a pass by luck: a picker that took the first
        // fixture found would fail one of the two rounds.
        attach<StoreBool>(boxes[ranked]->getNode(), StoreBool::Def());
        pointAt(V2f(2.0f, 3.0f));
        press();
        step();
        ASSERT_NE(component->joint(), nullptr);
        EXPECT_EQ(component->picked(), boxes[ranked]);
        letGo();
    }
    // A picker without a name asks no prioritizer, not even one without a
    // name: the first acceptable fixture wins.
    Node::destroyAll();
    Node* holder = Node::create("picker", Symbol());
    Prioritizer::Def unnamed;
    unnamed.priorityList = {FixedSymbol("StoreBool")};
    attach<Prioritizer>(holder, unnamed);
    auto* plain = attach<MousePicker>(holder, MousePicker::Def());
    EXPECT_EQ(plain->prioritizer(), nullptr);
    crate("only", V2f(2.0f, 3.0f));
    pointAt(V2f(2.0f, 3.0f));
    press();
    step();
    EXPECT_NE(plain->joint(), nullptr);
    letGo();
}

TEST_F(MousePickerTest, ANewPressWhileDraggingLetsTheOldJointGoFirst) {
    MousePicker* component = picker();
    crate("first", V2f(2.0f, 3.0f));
    Box2dBody* second = crate("second", V2f(-4.0f, 3.0f));
    pointAt(V2f(2.0f, 3.0f));
    press();
    step();
    ASSERT_NE(component->joint(), nullptr);
    pointAt(V2f(-4.0f, 3.0f));
    press();
    // The old joint is gone with the press itself, so there are never two joints: the count goes
    // from 1 to 0 and back to 1 after the step.
    EXPECT_EQ(component->joint(), nullptr);
    EXPECT_EQ(joints(), 0);
    step();
    ASSERT_NE(component->joint(), nullptr);
    EXPECT_EQ(component->picked(), second);
    EXPECT_EQ(joints(), 1);
}

TEST_F(MousePickerTest, ACrateDestroyedWhileDraggedEndsTheDrag) {
    MousePicker* component = picker();
    Box2dBody* box = crate("crate", V2f(2.0f, 3.0f));
    pointAt(V2f(2.0f, 3.0f));
    press();
    step();
    ASSERT_NE(component->joint(), nullptr);
    // Box2D destroys the joint with the body; the picker must not again.
    Node::destroy(box->getNode(), false);
    // The picker has to drop its pointer as the body goes, or the release further down would
    // destroy the joint a second time.
    EXPECT_EQ(component->joint(), nullptr);
    EXPECT_EQ(component->picked(), nullptr);
    EXPECT_EQ(joints(), 0);
    run(0.1);
    letGo();
    EXPECT_EQ(joints(), 0);
    // The world going while a body is held: the drag ends as well.
    crate("next", V2f(2.0f, 3.0f));
    // Needs no new pointAt(): the pointer still rests where the new crate was placed.
    press();
    step();
    ASSERT_NE(component->joint(), nullptr);
    Box2dManager::shutdown();
    EXPECT_EQ(component->joint(), nullptr);
    // A release after the world is gone has to find nothing left to destroy.
    letGo();
}

TEST_F(MousePickerTest, ThePickerListensOnceAndNotAfterItsRelease) {
    MousePicker* component = picker();
    // Taken after the picker was attached, so it includes the picker's own connection and any
    // other listener; the checks below are relative to it.
    const std::size_t connected = InputSignals::onMousePressed.connectionCount();
    component->setInitStage(2);
    EXPECT_EQ(InputSignals::onMousePressed.connectionCount(), connected);
    component->getNode()->removeComponent(component, true);
    EXPECT_EQ(InputSignals::onMousePressed.connectionCount(), connected - 1);
    // After the removal the pointer serves only to look up the listener.
    EXPECT_EQ(InputSignals::onMouseMoved.isConnected(component), false);
}

} // namespace
