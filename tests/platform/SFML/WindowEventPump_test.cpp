/*
 * Feeds hand-made SFML events through a WindowEventPump and compares the signals that come out,
 * written as lines of text, with the expected lines. The fake window supplies the event queue, the
 * height used to flip y and the focus flag. The fixture's listeners append to one log in order of
 * arrival, so a comparison checks order and content together. Time comes from a settable clock,
 * which lets the double-click tests run without waiting. The InputManager is a shared instance, so
 * the fixture resets it before a test and shuts it down afterwards.
 */
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>
#include "platform/InputSignal.h"
#include "platform/Keys.h"
#include "platform/InputManager.h"
#include "platform/SFML/WindowEventPump.h"

namespace {

using namespace TUL;
namespace Key = TUL::Key;

// A window made of a queue of events.
class FakeWindow : public WindowEventSource {
public:
    // The front is the next event. Whatever the pump leaves here when it stops early waits for the
    // next pump call, and the freeze test counts on that.
    std::deque<sf::Event> events;
    // The pump flips y against this height: an event at y = 100 is signalled as 600 - 100 = 500.
    u32 height = 600;
    // Written by the pump through setHasFocus and read by the focusLost listener at the moment of
    // the signal.
    bool focused = true;

    // False on an empty queue is what ends a pump run; the caller's event is left untouched then.
    bool pollEvent(sf::Event& event) override {
        if (events.empty()) {
            return false;
        }
        event = events.front();
        events.pop_front();
        return true;
    }
    u32 clientHeight() const override { return height; }
    void setHasFocus(bool f) override { focused = f; }
};

// The event is zeroed first because its payload is a union, so fields that aren't set here have a
// known value. The modifier flags are what the window reports and are independent of the key code:
// a press of LShift made here has shift = false unless asked for.
sf::Event pumpKeyEvent(sf::Event::EventType type, sf::Keyboard::Key code, bool alt = false, bool control = false,
                   bool shift = false) {
    sf::Event event{};
    event.type = type;
    event.key.code = code;
    event.key.alt = alt;
    event.key.control = control;
    event.key.shift = shift;
    return event;
}
sf::Event press(sf::Keyboard::Key code, bool alt = false, bool control = false, bool shift = false) {
    return pumpKeyEvent(sf::Event::KeyPressed, code, alt, control, shift);
}
sf::Event release(sf::Keyboard::Key code, bool alt = false, bool control = false, bool shift = false) {
    return pumpKeyEvent(sf::Event::KeyReleased, code, alt, control, shift);
}
// The position is in window coordinates with y counted from the top, before the pump's flip.
sf::Event button(sf::Event::EventType type, sf::Mouse::Button b, int x, int y) {
    sf::Event event{};
    event.type = type;
    event.mouseButton.button = b;
    event.mouseButton.x = x;
    event.mouseButton.y = y;
    return event;
}
sf::Event wheel(sf::Mouse::Wheel which, float delta) {
    sf::Event event{};
    event.type = sf::Event::MouseWheelScrolled;
    event.mouseWheelScroll.wheel = which;
    event.mouseWheelScroll.delta = delta;
    return event;
}
sf::Event plain(sf::Event::EventType type) {
    sf::Event event{};
    event.type = type;
    return event;
}

// The modifiers come in the fixed order alt, ctrl, shift, whatever order they were pressed in: key
// 115 with control and shift gives "down 115 ctrl shift".
std::string keyText(const char* name, u32 key, bool alt, bool control, bool shift) {
    return std::string(name) + " " + std::to_string(key) + (alt ? " alt" : "") + (control ? " ctrl" : "") +
           (shift ? " shift" : "");
}
std::string mouseText(const char* name, i32 x, i32 y) {
    return std::string(name) + " " + std::to_string(x) + "," + std::to_string(y);
}

// Connects to every signal the pump fires and writes what arrives.
class WindowEventPumpTest : public ::testing::Test {
protected:
    // Declared before the pump, which is built from references to the window and the input
    // manager. Members are built in this order and destroyed in reverse, so both are there for the
    // pump's whole life.
    FakeWindow window;
    InputManager& input = InputManager::instance();
    WindowEventPump pump{window, input};
    std::vector<std::string> log;
    // In seconds. The pump's clock function reads this member at each call, so assigning to it
    // moves time for the next pump run.
    f64 clock = 10.0;

    void SetUp() override {
        using namespace InputSignals;
        // Fresh mouse state and no key held.
        input.init();
        // The reset comes before the listeners are connected, so nothing it may signal ends up in
        // the log.
        input.releaseAllKeys();
        pump.setClock([this] { return clock; });
        onWindowClosed.connect(this, [this] { log.push_back("closed"); });
        onWindowResized.connect(this, [this](u32 w, u32 h) {
            log.push_back("resized " + std::to_string(w) + "x" + std::to_string(h));
        });
        // The flag is read inside the listener, so the line shows whether the pump cleared it
        // before or after firing the signal.
        onFocusLost.connect(this, [this] { log.push_back(std::string("focusLost, focused=") + (window.focused ? "1" : "0")); });
        onFocusGained.connect(this, [this] { log.push_back("focusGained"); });
        onTextEntered.connect(this, [this](u32 c) { log.push_back("text " + std::to_string(c)); });
        onKeyDown.connect(this, [this](u32 k, bool a, bool c, bool s) { log.push_back(keyText("down", k, a, c, s)); });
        onKeyPressed.connect(this, [this](u32 k, bool a, bool c, bool s) { log.push_back(keyText("pressed", k, a, c, s)); });
        onKeyUp.connect(this, [this](u32 k, bool a, bool c, bool s) { log.push_back(keyText("up", k, a, c, s)); });
        onKeyReleased.connect(this, [this](u32 k, bool a, bool c, bool s) { log.push_back(keyText("released", k, a, c, s)); });
        onMousePressed.connect(this, [this](i32 x, i32 y, u32 b) { log.push_back(mouseText("mouseDown", x, y) + " b" + std::to_string(b)); });
        onMouseDoubleClicked.connect(this, [this](i32 x, i32 y, u32 b) { log.push_back(mouseText("double", x, y) + " b" + std::to_string(b)); });
        onMouseReleased.connect(this, [this](i32 x, i32 y, u32 b) { log.push_back(mouseText("mouseUp", x, y) + " b" + std::to_string(b)); });
        onMouseMoved.connect(this, [this](i32 x, i32 y) { log.push_back(mouseText("moved", x, y)); });
        onMouseWheel.connect(this, [this](i32 amount) { log.push_back("wheel " + std::to_string(amount)); });
        onMouseWheelRaw.connect(this, [this](i32 dx, i32 dy) { log.push_back("wheelRaw " + std::to_string(dx) + "," + std::to_string(dy)); });
        onMouseEntered.connect(this, [this] { log.push_back("entered"); });
        onMouseLeft.connect(this, [this] { log.push_back("left"); });
    }
    // The signals outlive the fixture, and a listener left connected would write into a destroyed
    // log. Each connect in SetUp is keyed by this and needs its disconnect here, so a new signal
    // has to be added in both places.
    void TearDown() override {
        using namespace InputSignals;
        input.shutdown();
        onWindowClosed.disconnect(this);
        onWindowResized.disconnect(this);
        onFocusLost.disconnect(this);
        onFocusGained.disconnect(this);
        onTextEntered.disconnect(this);
        onKeyDown.disconnect(this);
        onKeyPressed.disconnect(this);
        onKeyUp.disconnect(this);
        onKeyReleased.disconnect(this);
        onMousePressed.disconnect(this);
        onMouseDoubleClicked.disconnect(this);
        onMouseReleased.disconnect(this);
        onMouseMoved.disconnect(this);
        onMouseWheel.disconnect(this);
        onMouseWheelRaw.disconnect(this);
        onMouseEntered.disconnect(this);
        onMouseLeft.disconnect(this);
    }

    // Replaces the queue, including events left from an earlier run, pumps once and returns a copy
    // of the log. Held keys, mouse state and the last press aren't reset, so successive calls in
    // one test build on each other.
    std::vector<std::string> run(std::vector<sf::Event> events) {
        log.clear();
        window.events.assign(events.begin(), events.end());
        pump.pump();
        return log;
    }
};

using Log = std::vector<std::string>;

TEST_F(WindowEventPumpTest, AutoRepeatGivesOneDownAndOnePressedPerRepeat) {
    // The first press finds the key not held and gives "down" and "pressed"; the repeats find it
    // held and give only "pressed".
    EXPECT_EQ(run({press(sf::Keyboard::A), press(sf::Keyboard::A), press(sf::Keyboard::A)}),
              (Log{"down 97", "pressed 97", "pressed 97", "pressed 97"}));
    EXPECT_TRUE(input.isKeyDown(Key::A));
    EXPECT_EQ(run({release(sf::Keyboard::A)}), (Log{"up 97", "released 97"}));
    EXPECT_FALSE(input.isKeyDown(Key::A));
    // A release of a key that isn't held is only "released".
    EXPECT_EQ(run({release(sf::Keyboard::A)}), (Log{"released 97"}));
}

TEST_F(WindowEventPumpTest, ModifierKeysSetTheirOwnFlag) {
    struct Case {
        sf::Keyboard::Key key;
        const char* down;
    };
    const Case cases[] = {
        {sf::Keyboard::LControl, "down 298 ctrl"}, {sf::Keyboard::RControl, "down 301 ctrl"},
        {sf::Keyboard::LSystem, "down 298 ctrl"},  {sf::Keyboard::LAlt, "down 297 alt"},
        {sf::Keyboard::RAlt, "down 300 alt"},      {sf::Keyboard::LShift, "down 299 shift"},
        {sf::Keyboard::RShift, "down 302 shift"},
    };
    for (const Case& c : cases) {
        // Neither event reports a modifier flag, so the flag in the log can only come from the key
        // code itself, on the release as well as on the press.
        const Log events = run({press(c.key), release(c.key)});
        // Cuts off "down" but keeps the space after it: "down 298 ctrl" becomes " 298 ctrl", ready
        // to follow the other three names.
        const std::string rest = std::string(c.down).substr(4);
        EXPECT_EQ(events, (Log{c.down, "pressed" + rest, "up" + rest, "released" + rest})) << c.down;
    }
    // Flags the window reports are passed on.
    EXPECT_EQ(run({press(sf::Keyboard::S, false, true, true)}), (Log{"down 115 ctrl shift", "pressed 115 ctrl shift"}));
}

TEST_F(WindowEventPumpTest, UnnamedKeysArePressedNeverButReleasedAsKeyZero) {
    // An unknown key's press is dropped completely, yet its release still arrives, so a listener
    // may see a "released 0" without any press before it.
    EXPECT_EQ(run({press(sf::Keyboard::Unknown), release(sf::Keyboard::Unknown)}), (Log{"released 0"}));
    // A named key without an engine code goes through as key 0.
    EXPECT_EQ(run({press(sf::Keyboard::Menu)}), (Log{"down 0", "pressed 0"}));
}

TEST_F(WindowEventPumpTest, FocusLossReleasesEveryKey) {
    run({press(sf::Keyboard::Left), press(sf::Keyboard::Space)});
    ASSERT_TRUE(input.isKeyDown(Key::LEFT));
    const Log events = run({plain(sf::Event::LostFocus)});
    // up and released for every code 0 .. 304, held or not, then focusLost
    // with the window's focus flag already cleared.
    ASSERT_EQ(events.size(), 2 * Key::codeCount + 1);
    // The lines for code k lie at 2k and 2k + 1. LEFT is 276, so its "up" is at 552; the last
    // code, 304, ends at 609, and focusLost follows at 610. The size assert above keeps these
    // indexes in range.
    EXPECT_EQ(events[0], "up 0");
    EXPECT_EQ(events[1], "released 0");
    EXPECT_EQ(events[2 * Key::LEFT], "up 276");
    EXPECT_EQ(events[2 * 304 + 1], "released 304");
    EXPECT_EQ(events.back(), "focusLost, focused=0");
    EXPECT_FALSE(input.isKeyDown(Key::LEFT));
    EXPECT_FALSE(input.isKeyDown(Key::SPACE));
    // Pressing again after the focus comes back is a new keyDown.
    EXPECT_EQ(run({plain(sf::Event::GainedFocus), press(sf::Keyboard::Left)}),
              (Log{"focusGained", "down 276", "pressed 276"}));
    // GainedFocus has set the flag again that the focus loss cleared.
    EXPECT_TRUE(window.focused);
}

TEST_F(WindowEventPumpTest, DoubleClicks) {
    // Three quick presses at (almost) the same place: the second and the
    // third are double clicks. y is flipped (window height 600).
    log.clear();
    clock = 10.0;
    // Events are queued by hand here because the clock has to move between the presses and run()
    // would clear the log each time.
    window.events.push_back(button(sf::Event::MouseButtonPressed, sf::Mouse::Left, 100, 100));
    pump.pump();
    clock = 10.4;
    window.events.push_back(button(sf::Event::MouseButtonPressed, sf::Mouse::Left, 102, 98));
    pump.pump();
    // 0.7 s after the first press but only 0.3 s after the second. The third still counts as a
    // double click, so the time is measured from the previous press, even if that one was a double
    // click itself.
    clock = 10.7;
    window.events.push_back(button(sf::Event::MouseButtonPressed, sf::Mouse::Left, 102, 98));
    pump.pump();
    EXPECT_EQ(log, (Log{"mouseDown 100,500 b0", "double 102,502 b0", "double 102,502 b0"}));

    struct Case {
        const char* what;
        sf::Mouse::Button secondButton;
        f64 delay;
        // Offset of the second press from the first, in window coordinates.
        int dx, dy;
        bool doubleClick;
    };
    // The rows sit on the limits: 3 px in both directions still counts and 4 px in either one
    // doesn't, while a delay must stay below 0.5 s.
    const Case cases[] = {
        {"quick and near", sf::Mouse::Left, 0.3, 3, -3, true},
        {"0.5 s is too slow", sf::Mouse::Left, 0.5, 0, 0, false},
        {"4 px is too far", sf::Mouse::Left, 0.1, 4, 0, false},
        {"4 px is too far in y", sf::Mouse::Left, 0.1, 0, 4, false},
        {"another button", sf::Mouse::Right, 0.1, 0, 0, false},
    };
    for (const Case& c : cases) {
        clock = 100.0;
        // A fresh pump has no previous press.
        WindowEventPump fresh(window, input);
        fresh.setClock([this] { return clock; });
        window.events.push_back(button(sf::Event::MouseButtonPressed, sf::Mouse::Left, 200, 300));
        log.clear();
        fresh.pump();
        // 100.5 and 0.5 are exact in binary, so the row at the time limit really tests a
        // difference of 0.5 and not a rounded neighbour.
        clock = 100.0 + c.delay;
        window.events.push_back(button(sf::Event::MouseButtonPressed, c.secondButton, 200 + c.dx, 300 + c.dy));
        fresh.pump();
        // Stops before log[1] is read if a press gave no line or more than one.
        ASSERT_EQ(log.size(), 2u) << c.what;
        EXPECT_EQ(log[0], "mouseDown 200,300 b0") << c.what;
        // rfind with position 0 matches only at the start of the line, so this compares the
        // signal's name and ignores the coordinates, which differ from row to row.
        EXPECT_EQ(log[1].rfind(c.doubleClick ? "double" : "mouseDown", 0), 0u) << c.what << ": " << log[1];
    }
}

TEST_F(WindowEventPumpTest, MouseStateIsUpdatedBeforeTheSignals) {
    // Filled in by a second listener that has its own key. It can be disconnected alone, and has
    // to be before this local goes out of scope.
    bool heldWhenSignalled = false;
    InputSignals::onMousePressed.connect(&heldWhenSignalled, [&](i32, i32, u32 b) {
        heldWhenSignalled = input.isMouseButtonDown(b) && input.mousePosition() == V2i(10, 590);
    });
    const Log events = run({button(sf::Event::MouseButtonPressed, sf::Mouse::Middle, 10, 10),
                            button(sf::Event::MouseButtonReleased, sf::Mouse::Middle, 30, 20)});
    InputSignals::onMousePressed.disconnect(&heldWhenSignalled);
    EXPECT_TRUE(heldWhenSignalled);
    EXPECT_EQ(events, (Log{"mouseDown 10,590 b2", "mouseUp 30,580 b2"}));
    // The release has cleared the held state of button 2, the middle one.
    EXPECT_FALSE(input.isMouseButtonDown(2));
    // Motion accumulates from the pointer's previous position (0, 0).
    EXPECT_EQ(input.mouseMotion(), V2i(30, 580));

    sf::Event move{};
    move.type = sf::Event::MouseMoved;
    // From (30, 580) to (31, 600) adds (1, 20), since y = 0 flips to 600. The total of (31, 600)
    // below shows that button events move the pointer too and that pumping doesn't reset the
    // motion.
    move.mouseMove.x = 31;
    move.mouseMove.y = 0;
    EXPECT_EQ(run({move}), (Log{"moved 31,600"}));
    EXPECT_EQ(input.mouseMotion(), V2i(31, 600));
}

TEST_F(WindowEventPumpTest, WheelAndWindowEvents) {
    sf::Event resized{};
    resized.type = sf::Event::Resized;
    resized.size.width = 800;
    resized.size.height = 450;
    sf::Event text{};
    text.type = sf::Event::TextEntered;
    text.text.unicode = 0xE9;
    // SFML sends this older event along with MouseWheelScrolled for the same vertical step, so
    // acting on both would count the step twice. It must leave no line.
    sf::Event oldWheel{};
    oldWheel.type = sf::Event::MouseWheelMoved;
    oldWheel.mouseWheel.delta = 1;
    // Only the vertical step of -1 gives a "wheel" line, scaled to -16000. The old event, the zero
    // step and the horizontal step together add just one "wheelRaw 0,0". The text event passes its
    // code point on as it is (0xE9 is 233), and the joystick event is ignored.
    EXPECT_EQ(run({wheel(sf::Mouse::VerticalWheel, -1.0f), oldWheel, wheel(sf::Mouse::VerticalWheel, 0.0f),
                   wheel(sf::Mouse::HorizontalWheel, 1.0f), resized, text, plain(sf::Event::MouseEntered),
                   plain(sf::Event::MouseLeft), plain(sf::Event::JoystickConnected), plain(sf::Event::Closed)}),
              (Log{"wheel -16000", "wheelRaw 0,-1", "wheelRaw 0,0", "resized 800x450", "text 233", "entered", "left",
                   "closed"}));
}

TEST_F(WindowEventPumpTest, StopsWhileTheEngineIsFrozenOrNotRunning) {
    bool running = true;
    bool frozen = false;
    // Both queries refer to locals of this test, so the pump must not run after the body ends.
    pump.setRunningQuery([&] { return running; });
    pump.setFrozenQuery([&] { return frozen; });

    // The running state is checked before an event is taken, the frozen state after. That is why
    // the first case leaves its event in the queue and the second one loses B but keeps C.
    running = false;
    EXPECT_EQ(run({press(sf::Keyboard::B)}), Log{});
    EXPECT_EQ(window.events.size(), 1u);  // nothing taken

    running = true;
    frozen = true;
    EXPECT_EQ(run({press(sf::Keyboard::B), press(sf::Keyboard::C)}), Log{});
    EXPECT_EQ(window.events.size(), 1u);  // the first one was taken and dropped

    frozen = false;
    log.clear();
    // Pumped directly, because run() would replace the queue in which C is still waiting.
    pump.pump();
    EXPECT_EQ(log, (Log{"down 99", "pressed 99"}));

    // A listener that stops the engine ends the pump after its event.
    InputSignals::onWindowClosed.connect(&running, [&] { running = false; });
    // The listener clears running during the first event, so the press of D is never signalled.
    EXPECT_EQ(run({plain(sf::Event::Closed), press(sf::Keyboard::D)}), (Log{"closed"}));
    InputSignals::onWindowClosed.disconnect(&running);
}

} // namespace
