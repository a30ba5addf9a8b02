/*
 * Fires the platform's input signals at a TUL::GwenInput and compares what its canvas hands to the
 * focused control with expected log lines. The fixture lays a recorder over a 1280 x 720 canvas,
 * and the recorder turns its callbacks into short strings. A test calls connect(), fires signals,
 * then empties the log with take() and compares. Signals count y from the bottom of the window and
 * the canvas counts it from the top, so an expected y is the canvas height less the fired one. The
 * signals are shared by the whole program, so connection counts are compared with those before
 * connecting.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>
#include "platform/InputSignal.h"
#include "ui/tulved/window/GwenInput.h"
#include "ui/tulved/KitCanvasFixture.h"

namespace {

// A control over the whole canvas, holding the keyboard focus, that writes
// down the input the canvas hands it.
class GwenInputRecorder : public Gwen::Controls::Base {
public:
    explicit GwenInputRecorder(Gwen::Controls::Base* parent) : Base(parent, "recorder") {
        SetMouseInputEnabled(true);
        SetKeyboardInputEnabled(true);
    }
    void OnMouseMoved(int x, int y, int dx, int dy) override {
        log.push_back("move " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(dx) + " " +
                      std::to_string(dy));
    }
    void OnMouseClickLeft(int, int, bool down) override { log.push_back(down ? "left down" : "left up"); }
    void OnMouseClickRight(int, int, bool down) override { log.push_back(down ? "right down" : "right up"); }
    void OnMouseDoubleClickLeft(int, int) override { log.push_back("left double"); }
    bool OnMouseWheeled(int delta) override {
        log.push_back("wheel " + std::to_string(delta));
        return true;
    }
    bool OnKeyPress(int key, bool down) override {
        log.push_back("key " + std::to_string(key) + (down ? " down" : " up"));
        return true;
    }
    bool OnChar(unsigned int c) override {
        // The cast keeps one byte, so the log is readable for plain characters such as the 'x' and
        // 'a' fired below.
        log.push_back(std::string("char ") + static_cast<char>(c));
        return true;
    }
    bool HandleAccelerator(const std::string& accelerator) override {
        log.push_back("accelerator " + accelerator);
        return true;
    }
    std::vector<std::string> log;
};

class GwenInputTest : public ::testing::Test {
protected:
    GwenInputTest() {
        kit.canvas->SetSize(1280, 720);
        // The canvas is the parent and, as usual in Gwen, owns its children, so the fixture keeps
        // a plain pointer and never deletes it.
        recorder = new GwenInputRecorder(kit.canvas.get());
        recorder->SetBounds(0, 0, 1280, 720);
        recorder->Focus();
    }
    // Swapping leaves the recorder's log empty, so a call returns just what arrived since the last
    // one. A bare take() drops lines a test does not care about.
    std::vector<std::string> take() {
        std::vector<std::string> out;
        out.swap(recorder->log);
        return out;
    }
    using Log = std::vector<std::string>;

    TulvedKitTest::KitCanvasFixture kit;
    GwenInputRecorder* recorder = nullptr;
    // Declared after kit because its initializer reads kit.canvas. Members go in reverse order, so
    // the input is gone before its canvas.
    TUL::GwenInput input{kit.canvas.get()};
};

TEST_F(GwenInputTest, APressCountedFromTheBottomReachesTheCanvasCountedFromTheTop) {
    input.connect();
    // 720 - 670 gives the canvas y of 50. The press carries a position, so a move comes before it,
    // with deltas counted from 0, 0.
    TUL::InputSignals::onMousePressed.fire(100, 670, 0);
    TUL::InputSignals::onMouseReleased.fire(100, 670, 0);
    EXPECT_EQ(take(), (Log{"move 100 50 100 50", "left down", "left up"}));

    // Deltas from the last position passed on.
    TUL::InputSignals::onMouseMoved.fire(10, 700);
    // The first move lands at 720 - 700 = 20, which is -90, -30 from 100, 50. This one lands at
    // 720 - 702 = 18, which is 5, -2 from there.
    TUL::InputSignals::onMouseMoved.fire(15, 702);
    EXPECT_EQ(take(), (Log{"move 10 20 -90 -30", "move 15 18 5 -2"}));
}

TEST_F(GwenInputTest, ADoubleClickGivesTwoPressesAndTwoReleasesInWindowOrder) {
    input.connect();
    TUL::InputSignals::onMousePressed.fire(30, 700, 0);
    TUL::InputSignals::onMouseReleased.fire(30, 700, 0);
    TUL::InputSignals::onMouseDoubleClicked.fire(31, 699, 0);
    TUL::InputSignals::onMouseReleased.fire(31, 699, 0);
    // The second press comes without a move of its own.
    EXPECT_EQ(take(), (Log{"move 30 20 30 20", "left down", "left up", "left double", "left up"}));
}

TEST_F(GwenInputTest, KeysMapToTheKitsKeysAndControlWithALetterTypesTheShortcut) {
    struct Case {
        const char* what;
        TUL::u32 key;
        bool alt, control, shift;
        Log pressed, released;
    };
    // Control is not sent again from its flag, while a held shift is: key 298 with shift gives key
    // 11 and then key 6. A plain letter gives no key event, since typed text comes through
    // onTextEntered.
    const Case cases[] = {
        {"control f", 'f', false, true, false, {"accelerator Ctrl + f"}, {}},
        {"control 7", '7', false, true, false, {"accelerator Ctrl + 7"}, {}},
        {"control return", 13, false, true, false, {"key 1 down"}, {"key 1 up"}},
        {"plain letter", 'f', false, false, false, {}, {}},
        {"left shift alone", 299, false, false, true, {"key 6 down"}, {"key 6 up"}},
        {"control while shift held", 298, false, true, true, {"key 11 down", "key 6 down"}, {"key 11 up", "key 6 up"}},
        {"right alt", 300, true, false, false, {"key 15 down"}, {"key 15 up"}},
        {"up", 273, false, false, false, {"key 12 down"}, {"key 12 up"}},
        {"escape", 27, false, false, false, {"key 14 down"}, {"key 14 up"}},
        {"delete", 127, false, false, false, {"key 3 down"}, {"key 3 up"}},
    };
    input.connect();
    for (const Case& c : cases) {
        // Control held for the shortcut cases, as the window would report it.
        if (c.control && c.key != 298) kit.canvas->InputKey(Gwen::Key::Control, true);
        take();
        TUL::InputSignals::onKeyPressed.fire(c.key, c.alt, c.control, c.shift);
        EXPECT_EQ(take(), c.pressed) << c.what;
        TUL::InputSignals::onKeyReleased.fire(c.key, c.alt, c.control, c.shift);
        EXPECT_EQ(take(), c.released) << c.what;
        // Releases Control after every case, so that its state cannot leak into the next row.
        kit.canvas->InputKey(Gwen::Key::Control, false);
        take();
    }
}

TEST_F(GwenInputTest, LosingTheFocusReleasesAltControlAndShiftInThatOrder) {
    input.connect();
    TUL::InputSignals::onKeyPressed.fire(298, false, true, false);
    // Without this check the last expectation would also pass if Control had never gone down.
    ASSERT_TRUE(kit.canvas->IsControlDown());
    take();
    TUL::InputSignals::onFocusLost.fire();
    EXPECT_EQ(take(), (Log{"key 15 up", "key 11 up", "key 6 up"}));
    EXPECT_FALSE(kit.canvas->IsControlDown());
}

TEST_F(GwenInputTest, WheelTextAndResizeArePassedOnUnchanged) {
    input.connect();
    // Sets the last position to 5, 5 (720 - 715), from which the move after the resize counts its
    // delta.
    TUL::InputSignals::onMouseMoved.fire(5, 715);
    take();
    TUL::InputSignals::onMouseWheel.fire(16000);
    TUL::InputSignals::onMouseWheel.fire(-16000);
    TUL::InputSignals::onTextEntered.fire('x');
    EXPECT_EQ(take(), (Log{"wheel 16000", "wheel -16000", "char x"}));
    TUL::InputSignals::onWindowResized.fire(800, 600);
    EXPECT_EQ(kit.canvas->Width(), 800);
    EXPECT_EQ(kit.canvas->Height(), 600);
    // The flip follows the new height.
    TUL::InputSignals::onMouseMoved.fire(5, 590);
    // 600 - 590 = 10, so y moves by 5 from the earlier 5. With the old height it would have been
    // 130.
    EXPECT_EQ(take(), (Log{"move 5 10 0 5"}));
}

TEST_F(GwenInputTest, ConnectingTwiceJoinsOnceAndAfterDisconnectNothingArrives) {
    auto counts = [] {
        using namespace TUL::InputSignals;
        return std::vector<std::size_t>{onMouseMoved.connectionCount(),    onMousePressed.connectionCount(),
                                        onMouseDoubleClicked.connectionCount(), onMouseReleased.connectionCount(),
                                        onMouseWheel.connectionCount(),    onTextEntered.connectionCount(),
                                        onWindowResized.connectionCount(), onFocusLost.connectionCount(),
                                        onKeyPressed.connectionCount(),    onKeyReleased.connectionCount()};
    };
    const std::vector<std::size_t> before = counts();
    input.connect();
    input.connect();
    const std::vector<std::size_t> after = counts();
    for (std::size_t i = 0; i < before.size(); ++i) EXPECT_EQ(after[i], before[i] + 1) << "list " << i;
    TUL::InputSignals::onMouseMoved.fire(1, 719);
    // A second connection would have logged the same move twice.
    EXPECT_EQ(take().size(), 1u);

    input.disconnect();
    TUL::InputSignals::onMouseMoved.fire(2, 700);
    TUL::InputSignals::onMousePressed.fire(2, 700, 0);
    TUL::InputSignals::onMouseDoubleClicked.fire(2, 700, 0);
    TUL::InputSignals::onMouseReleased.fire(2, 700, 0);
    TUL::InputSignals::onMouseWheel.fire(16000);
    TUL::InputSignals::onTextEntered.fire('a');
    TUL::InputSignals::onKeyPressed.fire(13, false, false, false);
    TUL::InputSignals::onKeyReleased.fire(13, false, false, false);
    TUL::InputSignals::onFocusLost.fire();
    // A resize logs nothing in the recorder, so the canvas width is what shows whether it arrived.
    TUL::InputSignals::onWindowResized.fire(10, 10);
    EXPECT_TRUE(take().empty());
    EXPECT_EQ(kit.canvas->Width(), 1280);
    EXPECT_EQ(counts(), before);
}

} // namespace
