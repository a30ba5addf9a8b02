/*
 * Drives the input manager through a fake window, fake pads and a clock set by hand, and checks
 * what comes out: pad signals, stick vectors, key states, pointer and cursor. Events enter through
 * the window's queue, which an update pumps, through a plugged pad, where the test has to wait for
 * them to arrive, or by a direct call such as onPadButton. Time has two sources: the fixture's
 * clock dates the presses, while the argument of update runs the delay timers. Signal handlers
 * that capture a test's locals are disconnected before the test ends, since the signals outlive
 * it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>
#include "core/Node.h"
#include "platform/GamePadEmulator.h"
#include "platform/GamePadTestSupport.h"
#include "platform/Keys.h"

namespace {

using namespace KestraneTest;
using Lines = std::vector<std::string>;

// Adds nothing to the fixture but a suite name. The tests of the static functions stickCurve and
// cursorRule use plain TEST and so run without the set-up.
class InputManagerTest : public InputFixture {};

// Builds a window event for one key. The key member of SFML's event union belongs to KeyPressed
// and KeyReleased, so type should be one of these two.
sf::Event keyEvent(sf::Event::EventType type, sf::Keyboard::Key code) {
    sf::Event event{};
    event.type = type;
    event.key.code = code;
    return event;
}

// The ramp of each part runs from 0.2 to 0.85: 0.525 gives (0.525 - 0.2) / 0.65 = 0.5. The result
// is then cut to unit length. For (0.5, 0.9) the parts become 0.461538 and 1, the length is
// 1.101371, and the division gives (0.419058, 0.907959). The sign of each part is kept.
TEST(InputManagerStick, CurveHasADeadZoneARampAndUnitLength) {
    const struct {
        V2f in;
        V2f out;
    } cases[] = {
        {{0.15f, 0.15f}, {0.0f, 0.0f}},
        {{0.2f, -0.2f}, {0.0f, 0.0f}},
        {{0.85f, 0.0f}, {1.0f, 0.0f}},
        {{-1.0f, 0.0f}, {-1.0f, 0.0f}},
        {{0.525f, 0.0f}, {0.5f, 0.0f}},
        {{0.5f, 0.9f}, {0.419058f, 0.907959f}},
        {{1.0f, -1.0f}, {0.707107f, -0.707107f}},
    };
    for (const auto& c : cases) {
        const V2f out = InputManager::stickCurve(c.in);
        EXPECT_NEAR(out.x, c.out.x, 1e-5f) << c.in.x << "," << c.in.y;
        EXPECT_NEAR(out.y, c.out.y, 1e-5f) << c.in.x << "," << c.in.y;
    }
}

TEST_F(InputManagerTest, SticksReadThePadWithYUp) {
    FakeGamePads::PadDescription description = FakeGamePads::pad(616, 4, 0);
    // With a range of -100 to 100 a raw value is a percentage: 50 reads as 0.5. Axes 0 and 1 feed
    // the left stick, 2 and 3 the right one.
    description.axes = {{0, -100, 100}, {1, -100, 100}, {2, -100, 100}, {3, -100, 100}};
    pads.plug("event1", description);
    input.hookUpGamePads();
    const struct {
        int x, y;
        V2f left;
    } cases[] = {
        {15, 15, {0.0f, 0.0f}},          // passes the radial test, then each part is in the dead zone
        {50, -90, {0.419058f, 0.907959f}},  // device y down is up
        {10, 10, {0.0f, 0.0f}},          // inside the radial dead zone
    };
    for (const auto& c : cases) {
        pads.moveAxis("event1", 0, c.x);
        pads.moveAxis("event1", 1, c.y);
        pads.moveAxis("event1", 2, c.x);
        pads.moveAxis("event1", 3, c.y);
        // Axis 3 is moved last, so once its new value is there the other three have arrived too.
        // This needs a y in each case that differs from the one before, or the wait would end on
        // the old value. Exact comparison works because both sides come from the same
        // normalisation.
        ASSERT_TRUE(updateUntil([&] { return input.getAxis(0, 3) == padNormaliseAxis(c.y, -100, 100); }));
        // In the second case the raw y of -90 is -0.9 on the device and 0.9 after the flip, which
        // leads to the same result as (0.5, 0.9) in the curve test.
        const V2f left = input.getLeftStick(0);
        EXPECT_NEAR(left.x, c.left.x, 1e-5f);
        EXPECT_NEAR(left.y, c.left.y, 1e-5f);
        const V2f right = input.getRightStick(0);
        EXPECT_NEAR(right.x, c.left.x, 1e-5f);
        EXPECT_NEAR(right.y, c.left.y, 1e-5f);
    }
    // No pad: zero vectors.
    EXPECT_EQ(input.getLeftStick(3), V2f(0.0f, 0.0f));
    EXPECT_EQ(input.getDirection(3), V2f(0.0f, 0.0f));
}

TEST_F(InputManagerTest, DirectionFallsBackToTheDirectionalButtons) {
    // Identity layout; no axes 10 .. 13.
    pads.plug("event1", FakeGamePads::pad(616, 17, 2));
    input.hookUpGamePads();
    const struct {
        std::vector<int> held;  // 4 up, 5 right, 6 down, 7 left
        V2f direction;
    } cases[] = {
        {{5}, {1.0f, 0.0f}},
        {{5, 6}, {0.707107f, -0.707107f}},
        {{4, 7}, {-0.707107f, 0.707107f}},
        {{5, 7}, {0.0f, 0.0f}},
        {{}, {0.0f, 0.0f}},
    };
    // Each held button adds a unit step and the sum is brought to unit length: right and down give
    // (1, -1), then (0.707107, -0.707107). Left and right cancel out to zero.
    for (const auto& c : cases) {
        for (int button : c.held) pads.press("event1", button, true);
        // Waits until all the buttons of the case have arrived, so that a diagonal isn't read with
        // only one of them down. With no buttons held it is true at once.
        ASSERT_TRUE(updateUntil([&] {
            for (int button : c.held)
                if (!input.isButtonDown(0, static_cast<u32>(button))) return false;
            return true;
        }));
        const V2f direction = input.getDirection(0);
        EXPECT_NEAR(direction.x, c.direction.x, 1e-5f);
        EXPECT_NEAR(direction.y, c.direction.y, 1e-5f);
        for (int button : c.held) pads.press("event1", button, false);
        // All four directions must be up again before the next case, or a leftover button would
        // bend its direction.
        ASSERT_TRUE(updateUntil([&] {
            for (u32 button = 4; button < 8; ++button)
                if (input.isButtonDown(0, button)) return false;
            return true;
        }));
    }
}

TEST_F(InputManagerTest, APressClicksWhenReleasedBetweenATenthAndThreeSeconds) {
    const struct {
        f64 held;
        bool clicks;
    } cases[] = {{2.0, true}, {5.0, false}, {0.05, false}, {0.2, true}, {3.5, false}};
    for (const auto& c : cases) {
        padSignals.clear();
        input.onPadButton(1, 14, true);
        // The manager reads this member through the function set in SetUp, so adding to it makes
        // the press older without any real waiting.
        clock += c.held;
        // The two checks close in on the age of the press from both sides: after 2.0 seconds it
        // exceeds 1.99 but not 2.01.
        EXPECT_TRUE(input.timeSincePressExceeds(1, 14, static_cast<f32>(c.held) - 0.01f));
        EXPECT_FALSE(input.timeSincePressExceeds(1, 14, static_cast<f32>(c.held) + 0.01f));
        input.onPadButton(1, 14, false);
        Lines expected{"pressed 1 14", "released 1 14"};
        if (c.clicks) expected.push_back("clicked 1 14");
        EXPECT_EQ(padSignals, expected) << "held " << c.held;
        clock += 10.0;
    }
    // "None" signals but never clicks; no press yet: no time.
    padSignals.clear();
    // One second would be a click for button 14; button 17 gets only the pressed and released
    // signals.
    input.onPadButton(0, 17, true);
    clock += 1.0;
    input.onPadButton(0, 17, false);
    EXPECT_EQ(padSignals, (Lines{"pressed 0 17", "released 0 17"}));
    // Even a limit of zero isn't exceeded by a button that was never pressed.
    EXPECT_FALSE(input.timeSincePressExceeds(0, 3, 0.0f));
    // Frozen: dropped.
    padSignals.clear();
    frozen = true;
    input.onPadButton(0, 3, true);
    EXPECT_TRUE(padSignals.empty());
}

TEST_F(InputManagerTest, MenuDelayDropsEarlyPadPresses) {
    // From here on a pad press counts only once the controller's timer has passed the repeat
    // delay. The timer reads 0.1 at the first press, which is too early, and 0.1 + 0.15 = 0.25 at
    // the second, which gets through.
    input.setInputDelay(true);
    input.update(0.1);
    input.onPadButton(2, 14, true);
    EXPECT_TRUE(padSignals.empty());
    input.update(0.15);
    input.onPadButton(2, 14, true);
    EXPECT_EQ(padSignals, (Lines{"pressed 2 14"}));
    // An accepted press leaves the timer as it is; it still reads 0.25.
    EXPECT_FLOAT_EQ(input.delayTimer(2), 0.25f);
    // Switching it off lets everything through again.
    input.setInputDelay(true);
    input.setInputDelay(false);
    input.onPadButton(2, 13, true);
    // Button 13 instead of 14 makes this check meaningful: had the press been dropped, the last
    // entry would still be that of button 14.
    EXPECT_EQ(padSignals.back(), "pressed 2 13");
}

TEST_F(InputManagerTest, LosingFocusReleasesEveryKey) {
    int ups = 0;
    int releases = 0;
    // No key is held in this test, so the counts show that the up and released signals go out once
    // for each key code, down or not.
    InputSignals::onKeyUp.connect(this, [&](u32, bool, bool, bool) { ++ups; });
    InputSignals::onKeyReleased.connect(this, [&](u32, bool, bool, bool) { ++releases; });
    sf::Event lost{};
    lost.type = sf::Event::LostFocus;
    window.events.push_back(lost);
    input.update(0.016);
    // The handlers write to locals of this test, so they are disconnected as soon as the update is
    // over.
    InputSignals::onKeyUp.disconnect(this);
    InputSignals::onKeyReleased.disconnect(this);
    EXPECT_EQ(ups, 305);
    EXPECT_EQ(releases, 305);
    EXPECT_FALSE(window.focused);
}

// The game runs one level after another in one process: a key held down
// when a run shuts its input down is not held in the next run.
TEST_F(InputManagerTest, AKeyHeldWhenTheInputShutsDownIsNotHeldInTheNextRun) {
    window.events.push_back(keyEvent(sf::Event::KeyPressed, sf::Keyboard::Left));
    input.update(0.016);
    ASSERT_TRUE(input.isKeyDown(Key::LEFT));
    input.shutdown();
    // Checked before init as well as after it: the shutdown itself has to clear the key, not just
    // the next start.
    EXPECT_FALSE(input.isKeyDown(Key::LEFT));
    input.setWindow(&window);
    input.init();
    EXPECT_FALSE(input.isKeyDown(Key::LEFT));
}

// The steps of one frame, seen from outside: the delay timers have run when
// a pad event arrives; pad events come before the mappings; the mappings see
// the keys of the previous frame's pump; the frame's motion is cleared
// before the pump; the capture warp comes last.
TEST_F(InputManagerTest, UpdateRunsItsStepsInOrder) {
    std::vector<std::string> trace;
    pads.plug("event1", FakeGamePads::pad(616, 17, 2));
    input.hookUpGamePads();
    registerPredefinedSymbols();
    Node::destroyAll();
    EventManager::instance().clear();
    Node::initPool(8);
    Node* node = Node::create("bird", Symbol());
    MappingManager::instance().setMapping("flap", 0, 17, 43, Key::F, 5);
    MappingManager::instance().bindNodeEvents("flap", 0, node);
    struct Listener {
        std::vector<std::string>* trace;
        static void onFlap(void* listener, void*) { static_cast<Listener*>(listener)->trace->push_back("mapping"); }
    } listener{&trace};
    EventManager::instance().getNodeEvent(node, "flapPressed")->connect(&listener, &Listener::onFlap);
    // A signal keeps one connection per listener and refuses a second one. The fixture's own
    // handler, connected under the same address, has to go before this one can take its place.
    InputSignals::onPadButtonPressed.disconnect(this);
    InputSignals::onPadButtonPressed.connect(this, [&](u32, u32) {
        trace.push_back("pad timer " + std::to_string(input.delayTimer(0)));
    });
    // With the delay on, the timer runs and can be read in the pad handler. The repeat delay of
    // zero below lets the press through all the same.
    input.setInputDelay(true);
    input.repeatDelay = 0.0f;
    pads.press("event1", 3, true);
    // Waits for the button's state without draining the queue, so that the press event is still
    // pending when update runs and shows up in the trace at its proper step.
    ASSERT_TRUE(FakeGamePads::waitFor([] { return GamePadHandler::instance().slotButtonDown(0, 3); }, nullptr));

    window.trace = &trace;
    sf::Event moved{};
    moved.type = sf::Event::MouseMoved;
    moved.mouseMove.x = 30;
    moved.mouseMove.y = 500;
    window.events = {keyEvent(sf::Event::KeyPressed, sf::Keyboard::F), moved};
    // Switching the capture on warps the pointer at once. The trace is cleared afterwards so that
    // it holds only what update does.
    input.setMouseCaptured(true);
    trace.clear();
    // Three pumps are expected for two events: the last poll finds the queue empty and ends the
    // loop. The pad handler sees 0.5 on the timer, so the timers have run before the pad events.
    input.update(0.5);
    // Frame 1: the pad event, no mapping yet (F arrives in this pump),
    // then the pump and the warp to the centre.
    EXPECT_EQ(trace, (Lines{"pad timer 0.500000", "pump", "pump", "pump", "warp 400,300"}));
    // The move from the centre (y counted up) is the frame's motion.
    EXPECT_EQ(input.mouseMotion(), V2i(30 - 400, 100 - 300));
    trace.clear();
    input.update(0.5);
    // Frame 2: the mapping sees F; the motion of frame 1 is gone.
    EXPECT_EQ(trace, (Lines{"mapping", "pump", "warp 400,300"}));
    EXPECT_EQ(input.mouseMotion(), V2i(0, 0));
    // The window is a member of the fixture and outlives the local trace, so it must not keep the
    // pointer.
    window.trace = nullptr;
    InputSignals::onPadButtonPressed.disconnect(this);
    // The mapping is bound to the node, so it goes before the node is destroyed.
    MappingManager::instance().clear();
    Node::destroyAll();
}

// The request for capture and its effect are separate: losing focus or opening the editor suspends
// the capture, and it is active again when focus returns, without a second request.
TEST_F(InputManagerTest, CaptureHoldsOnlyWithFocusAndWithoutEditor) {
    input.setMouseCaptured(true);
    // The centre of the fake window of 800 by 600; the warp happens in the call itself, with no
    // update needed.
    EXPECT_EQ(window.pointer, V2i(400, 300));
    EXPECT_TRUE(input.isCaptureActive());
    window.focused = false;
    EXPECT_FALSE(input.isCaptureActive());
    window.focused = true;
    GUIManager::instance().editorEnabled = true;
    EXPECT_FALSE(input.isCaptureActive());
    GUIManager::instance().editorEnabled = false;
    input.setMouseCaptured(false);
    EXPECT_FALSE(input.isCaptureActive());
}

TEST_F(InputManagerTest, WarpMovesWithoutMotionAndSignalsExceptWhileUnloading) {
    std::vector<std::string> moves;
    InputSignals::onMouseMoved.connect(this, [&](i32 x, i32 y) { moves.push_back(std::to_string(x) + "," + std::to_string(y)); });
    // Gives the frame a motion of (5, 5) to start with. It is still there after both warps, which
    // shows that a warp neither adds to the motion nor clears it.
    input.trackMouse(V2i(5, 5), true);
    input.warpMouse(V2i(100, 200));
    SceneState::setLoadState(SceneState::Unloading);
    // While unloading, the pointer and the stored position still move; only the signal is left
    // out.
    input.warpMouse(V2i(7, 8));
    InputSignals::onMouseMoved.disconnect(this);
    EXPECT_EQ(moves, (Lines{"100,200"}));
    EXPECT_EQ(window.pointer, V2i(7, 8));
    EXPECT_EQ(input.mousePosition(), V2i(7, 8));
    EXPECT_EQ(input.mouseMotion(), V2i(5, 5));
}

// The rows follow an order of precedence. Outside the window or with the editor on, the cursor is
// shown whatever the rest says. Otherwise a request to hide wins, and without one it shows in a
// window, but in full screen only while paused.
TEST(InputManagerCursor, RuleTable) {
    const struct {
        bool inWindow, editor, fullscreen, paused, hide, shown;
    } cases[] = {
        {false, false, true, false, true, true},   // outside the window
        {true, true, true, false, true, true},     // editor on
        {true, false, true, false, false, false},  // full screen, running
        {true, false, true, true, false, true},    // full screen, paused
        {true, false, true, true, true, false},    // ... and hiding asked for
        {true, false, false, false, true, false},  // windowed, hiding asked for
        {true, false, false, false, false, true},  // windowed
    };
    for (const auto& c : cases)
        EXPECT_EQ(InputManager::cursorRule(c.inWindow, c.editor, c.fullscreen, c.paused, c.hide), c.shown)
            << c.inWindow << c.editor << c.fullscreen << c.paused << c.hide;
}

TEST_F(InputManagerTest, CursorFollowsThePointerTheEditorAndRequests) {
    // Takes effect in the call, since the pointer counts as inside the window from the start.
    input.setCursorHidden(true);
    EXPECT_FALSE(window.cursorVisible);
    sf::Event left{};
    left.type = sf::Event::MouseLeft;
    window.events.push_back(left);
    // No time passes; the update is here only to pump the event. The request to hide stays in
    // force and counts again once the pointer is back.
    input.update(0.0);
    EXPECT_TRUE(window.cursorVisible);
    sf::Event entered{};
    entered.type = sf::Event::MouseEntered;
    window.events.push_back(entered);
    input.update(0.0);
    EXPECT_FALSE(window.cursorVisible);
    // The editor's switch is heard once hooked up.
    input.hookUpEditor();
    // The flag is set before the event is sent, so a handler that reads it finds the new state.
    GUIManager::instance().editorEnabled = true;
    EventManager::instance().sendKey(Symbol("onEditorToggled"), nullptr);
    EXPECT_TRUE(window.cursorVisible);
}

TEST_F(InputManagerTest, ControllersAreBoundedToEight) {
    EXPECT_EQ(input.controllerCount(), 8u);
    // At the limit a further controller is refused and the count stays at 8.
    EXPECT_EQ(input.addController(), 8u);
    EXPECT_EQ(GamePadHandler::instance().openSlots(), 8u);
    EXPECT_EQ(input.getControllerType(3), 0u);
    // An index beyond the slots reads as a button that is up and an axis at rest.
    EXPECT_FALSE(input.isButtonDown(9, 0));
    EXPECT_EQ(input.getAxis(9, 0), 0.0f);
}

TEST_F(InputManagerTest, KeyboardEmulatesPadZero) {
    pads.plug("event1", FakeGamePads::pad(616, 17, 2));
    input.hookUpGamePads();
    const std::pair<sf::Keyboard::Key, u32> keys[] = {
        {sf::Keyboard::Escape, 3}, {sf::Keyboard::Backspace, 0}, {sf::Keyboard::Enter, 14},
        {sf::Keyboard::Space, 14}, {sf::Keyboard::W, 15},         {sf::Keyboard::E, 12},
        {sf::Keyboard::Down, 6},   {sf::Keyboard::Up, 4},         {sf::Keyboard::Left, 7},
        {sf::Keyboard::Right, 5},  {sf::Keyboard::RAlt, 11},      {sf::Keyboard::D, 11},
        {sf::Keyboard::LAlt, 10},  {sf::Keyboard::A, 10},         {sf::Keyboard::RShift, 9},
        {sf::Keyboard::LShift, 8},
    };
    // Several keys share a button, such as Enter and Space on 14, so the signals are cleared for
    // each key to keep their results apart.
    for (const auto& [key, button] : keys) {
        padSignals.clear();
        window.events = {keyEvent(sf::Event::KeyPressed, key)};
        input.update(0.0);
        // One second lies between a tenth and three seconds, so each release also brings a click.
        clock += 1.0;
        window.events = {keyEvent(sf::Event::KeyReleased, key)};
        input.update(0.0);
        EXPECT_EQ(padSignals, (Lines{InputFixture::text("pressed", 0, button), InputFixture::text("released", 0, button),
                                     InputFixture::text("clicked", 0, button)}))
            << "key " << key;
    }
    // Only pad events: the pad's own state doesn't change.
    window.events = {keyEvent(sf::Event::KeyPressed, sf::Keyboard::Space)};
    input.update(0.0);
    EXPECT_FALSE(input.isButtonDown(0, 14));
    // Unmapped keys and the editor.
    padSignals.clear();
    window.events = {keyEvent(sf::Event::KeyPressed, sf::Keyboard::F)};
    input.update(0.0);
    // Escape is mapped to button 3 above; with the editor on it must stay silent too.
    GUIManager::instance().editorEnabled = true;
    window.events = {keyEvent(sf::Event::KeyPressed, sf::Keyboard::Escape)};
    input.update(0.0);
    EXPECT_TRUE(padSignals.empty());
    // Equals the number of rows in the table above, so a key added to the layout without a row
    // here is noticed.
    EXPECT_EQ(GamePadEmulator::instance().layout().size(), 16u);
}

} // namespace
