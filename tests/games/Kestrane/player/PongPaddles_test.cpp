// The pong paddles: the player's paddle on a fake game pad's left stick,
// and the computer's paddle following a ball in a real physics world.
#include <gtest/gtest.h>

#include <cmath>
#include "../../../components/box2d/CollisionTestSupport.h"
#include "Kestrane/player/PongPaddles.h"
#include "componentsystem/ComponentManager.h"
#include "components/box2d/Box2dBody.h"
#include "components/box2d/Box2dPushers.h"
#include "core/Node.h"
#include "core/ProgressTestSupport.h"
#include "core/SceneState.h"
#include "core/Tulvar.h"
#include "platform/FakeGamePads.h"
#include "platform/GamePadHandler.h"
#include "platform/GamePadTestSupport.h"
#include "platform/InputManager.h"
#include "ui/tulved/GUIManager.h"

namespace KestraneTest {
namespace {

using namespace TUL;
using TulvarGames::AimForBall;
using TulvarGames::PongInput;

// Adds a component under a given name, which keeps two pushers on one node apart. The name is set
// in a copy, so the caller's Def stays unchanged, and the Def is read before the stage is raised,
// so the component starts with its values.
template <class C> C* addNamed(Node* node, const char* name, const typename C::Def& base = typename C::Def()) {
    typename C::Def def = base;
    def.name = Symbol(name);
    auto* made = static_cast<C*>(node->addComponent(static_cast<u16>(C::s_componentType.id), nullptr));
    made->readDef(&def, true);
    node->raiseComponentStage(made);
    return made;
}

// Holds plain pointers into a node that owns the pushers; they are dead after Node::destroyAll.
struct Paddle {
    Node* node = nullptr;
    Box2dPusher* up = nullptr;
    Box2dPusher* down = nullptr;
    // Both pushers' states as "up/down" flags.
    std::pair<bool, bool> state() const { return {up->isActive(), down->isActive()}; }
};

Paddle paddle(const char* name, V2f at) {
    Paddle p;
    p.node = Node::create(name, Symbol());
    p.node->setPosition(at);
    Box2dPusher::Def up;
    up.velocity = V2f(0.0f, 10.0f);
    p.up = addNamed<Box2dPusher>(p.node, "pushUp", up);
    Box2dPusher::Def down;
    down.velocity = V2f(0.0f, -10.0f);
    p.down = addNamed<Box2dPusher>(p.node, "pushDown", down);
    // Both pushers start switched off, so one found active later was switched on by the test or by
    // the component under test.
    p.up->setActive(false);
    p.down->setActive(false);
    return p;
}

// Feeds a fake pad through the real input manager to PongInput, which switches the paddle's two
// pushers. Pad events arrive with a delay, so plug() and stick() wait until the input manager
// reports them before a test runs a step.
class PongInputTest : public ProgressFixture {
protected:
    void SetUp() override {
        ProgressFixture::SetUp();
        SceneState::setLoadState(SceneState::Running);
        GUIManager::instance().editorEnabled = false;
        Tulvar::instance().setPaused(false);
        input.setWindow(&window);
        input.init();
    }
    void TearDown() override {
        Node::destroyAll();
        // A test that stops early at a failed assertion could leave the pause on for the tests
        // after it.
        Tulvar::instance().setPaused(false);
        input.shutdown();
        padShutdown();
        input.setWindow(nullptr);
        ProgressFixture::TearDown();
    }
    void plug() {
        pads.plug("event1", FakeGamePads::pad(616, 17, 4));
        input.hookUpGamePads();
        ASSERT_TRUE(FakeGamePads::waitFor([&] { return input.isControllerConnected(0); }, pump));
    }
    // The stick's vertical axis (raw, down positive) until the input sees it.
    void stick(int raw) {
        pads.moveAxis("event1", 1, raw);
        // The raw value is divided by 100, so -50 is awaited as -0.5, within 0.02.
        ASSERT_TRUE(FakeGamePads::waitFor([&] { return std::fabs(input.getAxis(0, 1) - raw / 100.0f) < 0.02f; }, pump));
    }
    static void pump() { GamePadHandler::instance().update(); }
    static void step() { ComponentManager::update(static_cast<i32>(UpdatePhase::FixedMotion)); }
    Paddle player() {
        Paddle p = paddle("playerPaddle", V2f(0.0f, 0.0f));
        addNamed<PongInput>(p.node, "input");
        return p;
    }

    FakeGamePads pads;
    FakeInputWindow window;
    InputManager& input = InputManager::instance();
};

TEST_F(PongInputTest, StickSwitchesThePushersAndTheMiddleKeepsTheCourse) {
    plug();
    Paddle p = player();
    // The rows run in order on one paddle, and their order matters: the middle position keeps what
    // the row before it set, once up and once down.
    const struct {
        int raw;
        std::pair<bool, bool> expected;
    } rows[] = {{-50, {true, false}}, {0, {true, false}}, {50, {false, true}}, {0, {false, true}}, {-50, {true, false}}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.raw);
        stick(row.raw);
        if (row.raw != 0) {
            // Makes sure that the stick is really past the threshold; otherwise an unchanged state
            // would say nothing about the switching.
            ASSERT_GT(std::fabs(input.getLeftStick(0).y), PongInput::stickThreshold);
        }
        step();
        EXPECT_EQ(row.expected, p.state());
    }
}

TEST_F(PongInputTest, PausedOrWithoutAPadNothingChanges) {
    Paddle p = player();
    step();
    EXPECT_EQ((std::pair<bool, bool>{false, false}), p.state());
    plug();
    stick(-50);
    // The stick is already up when the pause begins and does not move afterwards, so the change
    // after the pause shows that the position itself is read at each step.
    Tulvar::instance().setPaused(true);
    step();
    EXPECT_EQ((std::pair<bool, bool>{false, false}), p.state());
    Tulvar::instance().setPaused(false);
    step();
    EXPECT_EQ((std::pair<bool, bool>{true, false}), p.state());
}

class AimForBallTest : public CollisionWorldFixture {
protected:
    void TearDown() override {
        // The ball's body lives in the base fixture's physics world, so the nodes go before that
        // world is taken down.
        Node::destroyAll();
        CollisionWorldFixture::TearDown();
    }
    // A ball with no gravity moving along x at the speed.
    Box2dBody* ball(V2f at, f32 speedX) {
        Box2dBody* body = makeBody("ball", at, V2f(0.5f, 0.5f));
        body->setSavedGravityScale(0.0f);
        body->body()->SetLinearVelocity(b2Vec2(speedX, 0.0f));
        return body;
    }
    // AimForBall works in the FixedLogic phase, unlike PongInput, which is stepped in FixedMotion.
    static void aim() { ComponentManager::update(static_cast<i32>(UpdatePhase::FixedLogic)); }
};

TEST_F(AimForBallTest, FollowsABallThatComesTowardItBeyondTheTolerance) {
    // ballY is the offset from the paddle's height of 100. The ball starts at x = 0 and the paddle
    // stands at x = 40, so speed 5 comes closer and -5 goes away. An offset of 49 is still
    // tolerated and 51 is not; a ball going away is ignored even at 80.
    const struct {
        f32 ballY, speedX;
        std::pair<bool, bool> expected;
    } rows[] = {
        {49.0f, 5.0f, {false, false}}, {51.0f, 5.0f, {true, false}}, {-51.0f, 5.0f, {false, true}},
        {51.0f, -5.0f, {false, false}}, {-80.0f, -5.0f, {false, false}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.ballY);
        Node::destroyAll();
        Box2dBody* b = ball(V2f(0.0f, 100.0f + row.ballY), row.speedX);
        Paddle p = paddle("computerPaddle", V2f(40.0f, 100.0f));
        // Both pushers start switched on, so a row that expects both off passes only if the
        // component switched them off.
        p.up->setActive(true);
        p.down->setActive(true);
        addNamed<AimForBall>(p.node, "aim");
        (void)b;
        aim();
        EXPECT_EQ(row.expected, p.state());
    }
}

TEST_F(AimForBallTest, WithoutABallItDoesNothing) {
    Paddle p = paddle("computerPaddle", V2f(40.0f, 100.0f));
    // With no ball the pusher stays on, whereas a ball moving away switches both off.
    p.up->setActive(true);
    addNamed<AimForBall>(p.node, "aim");
    aim();
    EXPECT_EQ((std::pair<bool, bool>{true, false}), p.state());
}

} // namespace
} // namespace KestraneTest
