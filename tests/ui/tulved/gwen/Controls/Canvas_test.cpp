/*
 * Feeds a Gwen canvas pointer, wheel, key and character input and compares the results with exact
 * expected lists. KitInputProbe writes the handlers it gets into a Lines list, KitEventLog
 * collects the events that controls fire, and the fixture's skin and renderer record what a frame
 * draws. The lists are compared whole, so a handler called too often, too early or on the wrong
 * control fails as surely as a missing one. Controls are created with plain new under a parent in
 * the canvas, and the positions sent are canvas coordinates worked out from their bounds. A frame
 * is run wherever a check depends on layout, drawing or a pending deletion.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>
#include "ui/tulved/KitCanvasFixture.h"
#include "ui/tulved/gwen/Controls/Button.h"
#include "ui/tulved/gwen/Controls/Dragger.h"
#include "ui/tulved/gwen/Controls/Label.h"
#include "ui/tulved/gwen/Controls/Modal.h"
#include "ui/tulved/gwen/Controls/WindowControl.h"
#include "ui/tulved/gwen/Log.h"

// A named namespace: these sources are compiled in batches, and an unnamed
// one would carry the using-declarations below into the next source.
namespace GwenKitCanvasTests {

using namespace TulvedKitTest;
using Gwen::Controls::Base;
using Gwen::Controls::Button;
using Lines = std::vector<std::string>;
namespace GwenKey = Gwen::Key;

// A control that writes down the input handlers it gets.
class KitInputProbe : public Base {
public:
    // Keeps a reference to the list, so several probes can write into one list and the order
    // between them is recorded too.
    KitInputProbe(Base* parent, const std::string& name, Lines& lines) : Base(parent, name), m_Lines(lines) {}
    // Writes the position, then the step from the last one. A probe at x = 100 still reports 126
    // for a pointer at 126, so x and y are canvas coordinates and not local ones.
    void OnMouseMoved(int x, int y, int dx, int dy) override {
        note("move " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(dx) + "," +
             std::to_string(dy));
    }
    void OnMouseClickLeft(int, int, bool down) override { note(down ? "left down" : "left up"); }
    void OnMouseClickRight(int, int, bool down) override { note(down ? "right down" : "right up"); }
    // Does not call the base handler, so the second press of a pair leaves "double" and no "left
    // down"; its release still comes as "left up".
    void OnMouseDoubleClickLeft(int, int) override { note("double"); }
    // The result tells the canvas whether the wheel was used up; on false the parent is offered
    // the same delta.
    bool OnMouseWheeled(int delta) override {
        note("wheel " + std::to_string(delta));
        return takesWheel;
    }
    bool OnKeyReturn(bool down) override {
        note(down ? "return down" : "return up");
        return true;
    }
    // The cast keeps a single byte, so the note is readable for plain ASCII input such as 'q'.
    bool OnChar(unsigned int c) override {
        note(std::string("char ") + static_cast<char>(c));
        return true;
    }
    void OnKeyboardFocus() override { note("focus"); }
    void OnLostKeyboardFocus() override { note("blur"); }

    bool takesWheel = true;

private:
    // The name in front tells apart the probes that share a list.
    void note(const std::string& what) { m_Lines.push_back(GetName() + " " + what); }
    Lines& m_Lines;
};

// Two buttons in a row, 80 x 20 each, whose down, press and up events go into one log.
struct KitButtonRow : KitCanvasFixture {
    KitButtonRow() {
        for (int i = 0; i < 2; ++i) {
            buttons[i] = new Button(canvas.get(), i == 0 ? "first" : "second");
            // The first covers x 10 to 89 and the second x 110 to 189, both y 10 to 29. So (20,
            // 15) hits the first and (130, 15) the second.
            buttons[i]->SetBounds(10 + 100 * i, 10, 80, 20);
            buttons[i]->onPress.Add(&log, &KitEventLog::press);
            buttons[i]->onDown.Add(&log, &KitEventLog::down);
            buttons[i]->onUp.Add(&log, &KitEventLog::up);
        }
        // Laid out here, so a test can send input without running a frame first.
        canvas->LayoutNow();
    }
    Button* buttons[2];
    KitEventLog log;
};

// Two probes side by side: a at (0, 0), b at (100, 0), each 50 x 50.
struct KitTwoProbes : KitCanvasFixture {
    // Neither probe enables keyboard input, so presses on them add no "focus" or "blur" lines to
    // the list.
    KitTwoProbes() {
        a = new KitInputProbe(canvas.get(), "a", lines);
        a->SetBounds(0, 0, 50, 50);
        b = new KitInputProbe(canvas.get(), "b", lines);
        b->SetBounds(100, 0, 50, 50);
    }
    Lines lines;
    KitInputProbe* a;
    KitInputProbe* b;
};

TEST(GwenCanvasInput, APressAndReleaseInsideAButtonPressesIt) {
    KitButtonRow f;
    f.moveTo(20, 15);
    EXPECT_TRUE(f.canvas->InputMouseButton(0, true));
    EXPECT_TRUE(f.buttons[0]->IsDepressed());
    EXPECT_EQ(f.canvas->GetMouseFocus(), f.buttons[0]);
    EXPECT_TRUE(f.canvas->InputMouseButton(0, false));
    // The press is decided on release and fires before the up event.
    EXPECT_EQ(f.log.lines, (Lines{"first.down", "first.press", "first.up"}));
    EXPECT_FALSE(f.buttons[0]->IsDepressed());
    EXPECT_EQ(f.canvas->GetMouseFocus(), nullptr);

    // Down on the first, released over the second: no press anywhere.
    f.log.lines.clear();
    f.moveTo(20, 15);
    f.canvas->InputMouseButton(0, true);
    // The hover moves on to the second button while the first still holds the mouse focus, so the
    // release goes to the first, which gets its up but no press.
    f.moveTo(130, 15);
    EXPECT_EQ(f.canvas->GetHoveredControl(), f.buttons[1]);
    f.canvas->InputMouseButton(0, false);
    EXPECT_EQ(f.log.lines, (Lines{"first.down", "first.up"}));

    // A press on the bare canvas is not taken.
    EXPECT_FALSE(f.canvas->InputMouseMoved(300, 200, 0, 0));
    EXPECT_FALSE(f.canvas->InputMouseButton(0, true));
    EXPECT_FALSE(f.canvas->InputMouseButton(0, false));
}

TEST(GwenCanvasInput, MovesGoToThePressedControlAndHoverFollowsThePointer) {
    KitTwoProbes f;
    Lines& lines = f.lines;
    KitInputProbe* a = f.a;
    KitInputProbe* b = f.b;
    KitEventLog hover;
    for (Base* c : {static_cast<Base*>(a), static_cast<Base*>(b)}) {
        c->onHoverEnter.Add(&hover, &KitEventLog::hoverEnter);
        c->onHoverLeave.Add(&hover, &KitEventLog::hoverLeave);
    }
    // The pointer starts at (0, 0), so the first step equals the position.
    f.moveTo(10, 10);
    f.canvas->InputMouseButton(0, true);
    // Now over b, but a was pressed and gets the move: 120 - 10 = 110 across and 0 down. b hears
    // no moves until the release.
    f.moveTo(120, 10);
    f.moveTo(125, 12);
    f.canvas->InputMouseButton(0, false);
    // With the button up, moves go to the control under the pointer again: 126 - 125 = 1 and 13 -
    // 12 = 1.
    f.moveTo(126, 13);
    EXPECT_EQ(lines, (Lines{"a move 10,10 10,10", "a left down", "a move 120,10 110,0", "a move 125,12 5,2",
                            "a left up", "b move 126,13 1,1"}));
    EXPECT_EQ(hover.lines, (Lines{"a.enter", "a.leave", "b.enter"}));
    EXPECT_TRUE(b->IsHovered());

    // A right press is held by its own release.
    lines.clear();
    // The pointer is still at (126, 13) over b, so the move to (10, 10) comes to b as a step of
    // -116,-3 although it ends over a.
    f.canvas->InputMouseButton(1, true);
    f.moveTo(10, 10);
    f.canvas->InputMouseButton(1, false);
    EXPECT_EQ(lines, (Lines{"b right down", "b move 10,10 -116,-3", "b right up"}));
}

TEST(GwenCanvasInput, ASecondPressWithinHalfASecondOnTheSameControlIsADoubleClick) {
    KitTwoProbes f;
    Lines& lines = f.lines;
    // gap is the time added between the first click and the second press, x is where the second
    // press lands, and second is the line it should leave. The 0.5 row shows that the limit itself
    // still counts, and the last row that a quick press on another control does not.
    const struct {
        double gap;
        int x;
        const char* second;
    } cases[] = {
        {0.3, 10, "a double"},
        {0.6, 10, "a left down"},
        {0.5, 10, "a double"},
        {0.1, 110, "b left down"},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        lines.clear();
        // Whole binary fractions, so the 0.5 s case is exactly 0.5 apart.
        f.clock = 1024.0 + 16.0 * static_cast<double>(i);
        // The cases start 16 s apart, so this click cannot pair up with a press of the case
        // before.
        f.click(10, 10);
        f.clock += c.gap;
        f.moveTo(c.x, 10);
        f.canvas->InputMouseButton(0, true);
        f.canvas->InputMouseButton(0, false);
        // Stops the test before size() - 2 could wrap around on a short list. Two presses and two
        // releases make four lines even without the moves.
        ASSERT_GE(lines.size(), 4u);
        // The last line is the release, so the one before it is the second press.
        EXPECT_EQ(lines[lines.size() - 2], c.second) << c.gap;
    }
    // A third quick press starts over.
    f.clock += 10.0;
    f.moveTo(10, 10);
    // Drops the lines of the move, leaving just the presses and releases to compare.
    lines.clear();
    // Presses at 0, 0.1 and 0.2 s: the second makes the pair and uses it up, so the third is a
    // plain press although it too comes 0.1 s after the last.
    for (int i = 0; i < 3; ++i) {
        f.canvas->InputMouseButton(0, true);
        f.canvas->InputMouseButton(0, false);
        f.clock += 0.1;
    }
    EXPECT_EQ(lines, (Lines{"a left down", "a left up", "a double", "a left up", "a left down", "a left up"}));
}

TEST(GwenCanvasInput, TheWheelReachesTheHoveredControlThenTheOnesItSitsIn) {
    KitCanvasFixture f;
    Lines lines;
    auto* outer = new KitInputProbe(f.canvas.get(), "outer", lines);
    outer->SetBounds(0, 0, 100, 100);
    auto* inner = new KitInputProbe(outer, "inner", lines);
    inner->SetBounds(10, 10, 20, 20);
    // Outside the chain from inner to outer, so any wheel line from it would fail the comparison.
    auto* other = new KitInputProbe(f.canvas.get(), "other", lines);
    other->SetBounds(200, 0, 20, 20);
    // Inside inner, which covers 10 to 29 both ways, and so inside outer as well.
    f.moveTo(15, 15);
    lines.clear();
    EXPECT_TRUE(f.canvas->InputMouseWheel(16000));
    inner->takesWheel = false;
    EXPECT_TRUE(f.canvas->InputMouseWheel(-16000));
    // The first turn ends at inner. The second is refused there and goes on to outer, with the
    // delta unchanged.
    EXPECT_EQ(lines, (Lines{"inner wheel 16000", "inner wheel -16000", "outer wheel -16000"}));
    f.moveTo(300, 200);
    EXPECT_FALSE(f.canvas->InputMouseWheel(16000));
}

TEST(GwenCanvasFocus, APressFocusesTheNearestControlThatTakesKeys) {
    KitCanvasFixture f;
    Lines lines;
    auto* box = new KitInputProbe(f.canvas.get(), "box", lines);
    box->SetBounds(0, 0, 100, 100);
    box->SetKeyboardInputEnabled(true);
    auto* field = new KitInputProbe(box, "field", lines);
    field->SetBounds(0, 0, 50, 20);
    field->SetKeyboardInputEnabled(true);
    auto* plain = new KitInputProbe(box, "plain", lines);
    plain->SetBounds(0, 50, 50, 20);
    // Wrapped in a plain Base, which makes deep a grandchild of box, while field and plain are
    // direct children.
    auto* deep = new KitInputProbe(new Base(box), "deep", lines);
    deep->GetParent()->SetBounds(60, 0, 40, 40);
    deep->SetBounds(0, 0, 40, 40);
    deep->SetKeyboardInputEnabled(true);

    // Lands on plain, which takes no keys, so the search goes up to box.
    f.click(10, 55);
    EXPECT_EQ(f.canvas->GetKeyboardFocus(), box) << "the plain control's nearest taker";
    f.click(10, 5);
    EXPECT_EQ(f.canvas->GetKeyboardFocus(), field);
    // Again resolves to box, but the focus is already on one of its direct children and is left
    // there.
    f.click(10, 55);
    EXPECT_EQ(f.canvas->GetKeyboardFocus(), field) << "a direct child of the taker keeps the focus";
    f.click(70, 5);
    EXPECT_EQ(f.canvas->GetKeyboardFocus(), deep);
    // The same press with deep focused moves the focus to box, because deep is two levels down.
    f.click(10, 55);
    EXPECT_EQ(f.canvas->GetKeyboardFocus(), box) << "a focus deeper inside the taker does not";

    // Keys and typed characters go to the focus.
    f.click(10, 5);
    lines.clear();
    EXPECT_TRUE(f.canvas->InputKey(GwenKey::Return, true));
    EXPECT_FALSE(f.canvas->InputKey(GwenKey::Invalid, true));
    EXPECT_TRUE(f.canvas->InputCharacter('q'));
    EXPECT_FALSE(f.canvas->InputCharacter(8)) << "not printable";
    // The invalid key and the code 8 left no line, so they were turned away before reaching the
    // probe.
    EXPECT_EQ(lines, (Lines{"field return down", "field char q"}));

    // A press where nothing takes keys clears the focus.
    lines.clear();
    f.click(300, 200);
    EXPECT_EQ(f.canvas->GetKeyboardFocus(), nullptr);
    EXPECT_EQ(lines, (Lines{"field blur"}));
    EXPECT_FALSE(f.canvas->InputKey(GwenKey::Return, true));
}

TEST(GwenCanvasFocus, HiddenDisabledOrDeletedControlsGiveUpFocusAndHover) {
    const struct {
        const char* how;
        // Each way gets both controls and uses the one it needs. The lambdas capture nothing,
        // which is what lets them convert to a plain function pointer.
        void (*act)(Base* field, Base* box);
    } ways[] = {
        {"hidden", [](Base* field, Base*) { field->Hide(); }},
        {"parent hidden", [](Base*, Base* box) { box->Hide(); }},
        {"disabled", [](Base* field, Base*) { field->SetDisabled(true); }},
        {"deleted", [](Base* field, Base*) { field->DelayedDelete(); }},
        {"parent deleted", [](Base*, Base* box) { box->DelayedDelete(); }},
        {"destroyed", [](Base* field, Base*) { delete field; }},
    };
    for (const auto& way : ways) {
        KitCanvasFixture f;
        Lines lines;
        auto* box = new Base(f.canvas.get(), "box");
        box->SetBounds(0, 0, 100, 100);
        auto* field = new KitInputProbe(box, "field", lines);
        field->SetBounds(0, 0, 50, 20);
        field->SetKeyboardInputEnabled(true);
        f.moveTo(10, 5);
        // The button is kept down so that field holds the mouse focus, the keyboard focus and the
        // hover all at once when it goes away.
        f.canvas->InputMouseButton(0, true);
        ASSERT_EQ(f.canvas->GetKeyboardFocus(), field);
        ASSERT_EQ(f.canvas->GetMouseFocus(), field);
        ASSERT_EQ(f.canvas->GetHoveredControl(), field);
        way.act(field, box);
        EXPECT_EQ(f.canvas->GetKeyboardFocus(), nullptr) << way.how;
        EXPECT_EQ(f.canvas->GetMouseFocus(), nullptr) << way.how;
        // Checked against field and not null, since the hover may pass to whatever lies under the
        // pointer, such as box.
        EXPECT_NE(f.canvas->GetHoveredControl(), field) << way.how;
        // After delete the pointer is dangling and must not be called through; in the other rows
        // the object still exists until the frame below.
        if (std::string(way.how) != "destroyed") {
            field->Focus();
            EXPECT_EQ(f.canvas->GetKeyboardFocus(), nullptr) << "refused meanwhile: " << way.how;
        }
        // Input after it reaches nothing that is gone (ASan watches).
        f.canvas->InputMouseButton(0, false);
        f.moveTo(11, 6);
        f.canvas->InputKey(GwenKey::Return, true);
        f.canvas->InputCharacter('x');
        f.frame();
        // Compares the pointer value alone, as field may have been freed by now.
        EXPECT_NE(f.canvas->GetHoveredControl(), field) << way.how;
        // The focus comes before the press itself. No "left up" and no later move follow, because
        // field lost the mouse focus and the hover.
        Lines expected{"field move 10,5 10,5", "field focus", "field left down"};
        // A destroyed control hears nothing more; the others lose the focus.
        if (std::string(way.how) != "destroyed") expected.push_back("field blur");
        EXPECT_EQ(lines, expected) << way.how;
    }
}

TEST(GwenCanvasAccelerators, ControlAndACharacterPressTheControlThatRegisteredIt) {
    KitCanvasFixture f;
    Lines logged;
    // The sink captures a local list by reference, so it has to be replaced before the test ends.
    Gwen::Log::SetSink([&](const std::string& line) { logged.push_back(line); });
    auto* find = new Button(f.canvas.get(), "Find");
    find->AddAccelerator("Ctrl + f");
    find->SetToolTip("Find a node");
    // Two shortcuts on one button: both fire it, but the tool tip names the one added first.
    auto* sort = new Button(f.canvas.get(), "Uniform");
    sort->AddAccelerator("Ctrl + Shift + ,");
    sort->AddAccelerator("Ctrl + u");
    sort->SetToolTip("Reset selected node transformations");
    // The tool tip is set before the shortcut here, the reverse of the two buttons above.
    auto* later = new Button(f.canvas.get(), "Later");
    later->SetToolTip("set first");
    later->AddAccelerator("Ctrl + l");
    // The button itself is not hidden, just its parent, so the check has to look up the tree.
    auto* hidden = new Button(new Base(f.canvas.get()), "Hidden");
    hidden->AddAccelerator("Ctrl + h");
    hidden->GetParent()->Hide();
    // Puts the default sink back, which the test on standard output further down relies on.
    Gwen::Log::SetSink(nullptr);

    EXPECT_EQ(logged, (Lines{"Added keyboard shortcut <Ctrl + f> to element 'Find'",
                             "Added keyboard shortcut <Ctrl + Shift + ,> to element 'Uniform'",
                             "Added keyboard shortcut <Ctrl + u> to element 'Uniform'",
                             "Added keyboard shortcut <Ctrl + l> to element 'Later'",
                             "Added keyboard shortcut <Ctrl + h> to element 'Hidden'"}));
    EXPECT_EQ(find->GetToolTip(), "Find a node (Ctrl + f)");
    EXPECT_EQ(sort->GetToolTip(), "Reset selected node transformations (Ctrl + Shift + ,)");
    EXPECT_EQ(later->GetToolTip(), "set first") << "only a tool tip set afterwards names it";

    KitEventLog log;
    for (Button* b : {find, sort, later, hidden}) b->onPress.Add(&log, &KitEventLog::press);
    EXPECT_FALSE(f.canvas->InputCharacter('f')) << "without Control it is typed, and nothing takes it";
    // The canvas remembers that Control is down across calls, until the matching release below.
    f.canvas->InputKey(GwenKey::Control, true);
    EXPECT_TRUE(f.canvas->InputCharacter('f'));
    EXPECT_FALSE(f.canvas->InputCharacter('h')) << "a hidden control's shortcut does not fire";
    EXPECT_FALSE(f.canvas->InputCharacter('z'));
    // The shortcut with Shift needs both keys held; once Shift is up, "Ctrl + u" is found on the
    // same button.
    f.canvas->InputKey(GwenKey::Shift, true);
    EXPECT_TRUE(f.canvas->InputCharacter(','));
    f.canvas->InputKey(GwenKey::Shift, false);
    EXPECT_TRUE(f.canvas->InputCharacter('u'));
    f.canvas->InputKey(GwenKey::Control, false);
    EXPECT_FALSE(f.canvas->InputCharacter('u'));
    // One line for each input that returned true; the refused ones pressed nothing.
    EXPECT_EQ(log.lines, (Lines{"Find.press", "Uniform.press", "Uniform.press"}));
}

// Takes "Ctrl + c" itself, as a pill does, so the shortcut ends there.
class KitAcceleratorTaker : public Base {
public:
    explicit KitAcceleratorTaker(Base* parent) : Base(parent, "taker") {
        // Given a handler of its own, the shortcut calls copy here instead of pressing the
        // control.
        AddAccelerator("Ctrl + c", &KitAcceleratorTaker::copy);
        // Without this a click could not give it the keyboard focus, which puts it ahead of tree
        // order.
        SetKeyboardInputEnabled(true);
        SetBounds(0, 100, 50, 20);
    }
    void copy(Base*) { ++copies; }
    int copies = 0;
};

TEST(GwenCanvasAccelerators, TheFocusedControlIsOfferedTheShortcutFirstAndTheDefaultSinkIsStandardOutput) {
    KitCanvasFixture f;
    // The line is written when a shortcut is added, so the capture has to span both registrations.
    testing::internal::CaptureStdout();
    // Added before the taker, so it comes first in tree order and wins while nothing has the
    // focus.
    auto* other = new Button(f.canvas.get(), "Copy");
    other->AddAccelerator("Ctrl + c");
    auto* taker = new KitAcceleratorTaker(f.canvas.get());
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Added keyboard shortcut <Ctrl + c> to element 'Copy'\n"), std::string::npos);
    EXPECT_NE(out.find("Added keyboard shortcut <Ctrl + c> to element 'taker'\n"), std::string::npos);

    KitEventLog log;
    other->onPress.Add(&log, &KitEventLog::press);
    f.canvas->InputKey(GwenKey::Control, true);
    f.canvas->InputCharacter('c');
    EXPECT_EQ(log.lines, (Lines{"Copy.press"})) << "in tree order without a focus";
    f.click(10, 110);
    ASSERT_TRUE(taker->HasFocus());
    f.canvas->InputCharacter('c');
    EXPECT_EQ(taker->copies, 1);
    // Still the one press from before: the shortcut ended at the focused control and did not go on
    // to the button.
    EXPECT_EQ(log.lines.size(), 1u);
}

TEST(GwenCanvasModal, PressesOutsideAModalWindowReachNothingUntilItCloses) {
    KitButtonRow f;
    auto* window = new Gwen::Controls::WindowControl(f.canvas.get(), "New Level");
    window->SetBounds(150, 100, 200, 150);
    auto* ok = new Button(window, "ok");
    ok->SetBounds(10, 10, 50, 20);
    ok->onPress.Add(&f.log, &KitEventLog::press);
    Lines keys;
    auto* field = new KitInputProbe(window, "field", keys);
    field->SetBounds(10, 40, 50, 20);
    field->SetKeyboardInputEnabled(true);
    window->MakeModal();
    // The frame lays out the layer that MakeModal put between the canvas and the window, so that
    // it covers the whole canvas.
    f.frame();
    ASSERT_TRUE(window->IsModal());
    Base* layer = window->GetParent();
    ASSERT_NE(dynamic_cast<Gwen::ControlsInternal::Modal*>(layer), nullptr);
    EXPECT_EQ(layer->GetBounds(), Gwen::Rect(0, 0, 400, 300));
    EXPECT_EQ(f.skin.opsOf(layer), (Lines{"modal"}));
    // The index counts drawn rects: two come before the layer's. A further rect drawn beneath the
    // layer would shift it.
    EXPECT_EQ(f.renderer.only("rect")[2].color, KitPlainSkin::modalColor) << "dimmed";

    // field starts at (150, 100) + (4, 26) + (10, 40) = (164, 166) and is 50 x 20, so this click
    // lands in it.
    f.click(170, 170);
    ASSERT_TRUE(field->HasFocus());
    f.click(20, 15);
    EXPECT_TRUE(f.log.lines.empty()) << "the button under the layer is not reached";
    EXPECT_EQ(f.canvas->GetHoveredControl(), layer);
    EXPECT_TRUE(field->HasFocus()) << "nor is the focus moved";
    // ok sits in the window's content panel: window + (4, 26) + (10, 10).
    f.click(170, 140);
    EXPECT_EQ(f.log.lines, (Lines{"ok.press"}));

    // The close button gives the canvas back.
    window->GetCloseButton()->SetName("close");
    f.frame();
    const Gwen::Point close = window->GetCloseButton()->LocalPosToCanvas(Gwen::Point(5, 5));
    f.click(close.x, close.y);
    // Closing undoes all of MakeModal: the window is hidden, no longer modal and a direct child of
    // the canvas again.
    EXPECT_TRUE(window->Hidden());
    EXPECT_FALSE(window->IsModal());
    EXPECT_EQ(window->GetParent(), f.canvas.get());
    f.frame();
    // The layer leaves the tree with the frame, so the old pointer is used just for comparison.
    EXPECT_FALSE(f.canvas->IsChild(layer));
    f.log.lines.clear();
    f.click(20, 15);
    EXPECT_EQ(f.log.lines, (Lines{"first.down", "first.press", "first.up"}));

    // Made modal with true, the layer is not dimmed; deleting the window
    // takes its layer too.
    window->Show();
    window->MakeModal(true);
    f.frame();
    EXPECT_EQ(f.skin.opsOf(window->GetParent()), (Lines{"modal"}));
    // The skin is still asked for the modal layer, but no rect comes out in the dimming color.
    for (const auto& r : f.renderer.only("rect")) EXPECT_NE(r.color, KitPlainSkin::modalColor);
    window->DelayedDelete();
    f.frame();
    // The two buttons of the row are left; window and layer are both gone.
    EXPECT_EQ(f.canvas->NumChildren(), 2);
}

TEST(GwenWindow, ClosingAWindowThatDeletesOnCloseDeletesIt) {
    KitCanvasFixture f;
    auto* keep = new Gwen::Controls::WindowControl(f.canvas.get(), "keep");
    auto* drop = new Gwen::Controls::WindowControl(f.canvas.get(), "drop");
    drop->SetDeleteOnClose(true);
    KitEventLog log;
    keep->onDelete.Add(&log, &KitEventLog::deleted);
    drop->onDelete.Add(&log, &KitEventLog::deleted);
    // Without delete on close the window is merely hidden and stays a child of the canvas.
    keep->CloseButtonPressed();
    drop->CloseButtonPressed();
    EXPECT_TRUE(keep->Hidden());
    // onDelete is heard on closing, before the frame that takes the window out of the tree.
    EXPECT_EQ(log.lines, (Lines{"drop.delete"}));
    f.frame();
    EXPECT_EQ(f.canvas->NumChildren(), 1);
    EXPECT_EQ(f.canvas->GetChild(0), keep);
    keep->SetClosable(false);
    EXPECT_FALSE(keep->IsClosable());
}

TEST(GwenWindow, DraggedByItsTitleBarAWindowStaysInsideTheCanvas) {
    KitCanvasFixture f;
    auto* window = new Gwen::Controls::WindowControl(f.canvas.get(), "w");
    window->SetBounds(50, 50, 100, 80);
    KitEventLog log;
    window->GetTitleBar()->SetName("bar");
    // Borrows the layoutDone logger for the drag event, so a "bar.layout" line below stands for
    // one drag step.
    window->GetTitleBar()->onDragged.Add(&log, &KitEventLog::layoutDone);
    f.frame();
    // Grips the bar 10 right of and 5 below the window's corner, an offset that is kept through
    // the drag.
    f.moveTo(60, 55);
    f.canvas->InputMouseButton(0, true);
    // 100 - 10 = 90 and 75 - 5 = 70.
    f.moveTo(100, 75);
    EXPECT_EQ(Gwen::Point(window->X(), window->Y()), Gwen::Point(90, 70));
    // Unbounded this would be (990, -105). The canvas is 400 wide and the window 100, so x stops
    // at 300 and y at 0.
    f.moveTo(1000, -100);
    EXPECT_EQ(Gwen::Point(window->X(), window->Y()), Gwen::Point(300, 0));
    f.canvas->InputMouseButton(0, false);
    f.moveTo(200, 200);
    EXPECT_EQ(Gwen::Point(window->X(), window->Y()), Gwen::Point(300, 0)) << "the drag ended with the release";
    // Two moves with the button down make two lines; the move after the release adds none.
    EXPECT_EQ(log.lines, (Lines{"bar.layout", "bar.layout"}));
}

TEST(GwenWindow, TouchingAWindowBringsItToTheFrontAndOnTopIsDrawnFocused) {
    KitCanvasFixture f;
    auto* back = new Gwen::Controls::WindowControl(f.canvas.get(), "back");
    back->SetBounds(0, 0, 100, 100);
    // Created last, so it starts on top and is the one drawn focused.
    auto* front = new Gwen::Controls::WindowControl(f.canvas.get(), "front");
    front->SetBounds(200, 0, 100, 100);
    auto* inside = new Button(back, "inside");
    inside->SetBounds(5, 5, 20, 20);
    f.frame();
    EXPECT_EQ(f.skin.opsOf(back), (Lines{"window"}));
    EXPECT_EQ(f.skin.opsOf(front), (Lines{"window focused"}));
    // The content panel starts at (4, 26), which puts the button at (9, 31) to (28, 50). The click
    // hits the button and not the bare window, and still raises the window around it.
    f.click(10, 40);
    EXPECT_TRUE(back->IsOnTop());
    f.frame();
    EXPECT_EQ(f.skin.opsOf(back), (Lines{"window focused"}));
}

TEST(GwenCanvas, TheHoveredControlsToolTipIsDrawnOverTheTree) {
    KitCanvasFixture f;
    auto* button = new Button(f.canvas.get(), "tip");
    button->SetBounds(100, 100, 50, 20);
    button->SetToolTip("Send to back");
    f.moveTo(110, 110);
    f.frame();
    ASSERT_FALSE(f.skin.ops.empty());
    // The last thing the skin draws, so no control can cover it.
    EXPECT_EQ(f.skin.ops.back().first, "tooltip");
    const KitDrawCall* text = f.renderer.findText("Send to back");
    ASSERT_NE(text, nullptr);
    EXPECT_LT(text->rect.y, 110) << "above the pointer";
    // The tool tip is drawn before the renderer ends the frame, not after it.
    EXPECT_EQ(f.renderer.calls.back().op, "end");
    // Not while a button is held.
    f.canvas->InputMouseButton(0, true);
    f.frame();
    EXPECT_EQ(f.renderer.findText("Send to back"), nullptr);
}

TEST(GwenCanvas, TheFocusedTabStopGetsTheKeyboardHighlight) {
    KitCanvasFixture f;
    Lines lines;
    auto* field = new KitInputProbe(f.canvas.get(), "field", lines);
    field->SetBounds(10, 10, 40, 20);
    field->SetKeyboardInputEnabled(true);
    f.click(15, 15);
    f.frame();
    // Having the keyboard focus is not enough for the highlight; the control must be a tab stop as
    // well.
    EXPECT_TRUE(f.skin.opsOf(field).empty()) << "not a tab stop";
    field->SetTabable(true);
    f.frame();
    EXPECT_EQ(f.skin.opsOf(field), (Lines{"highlight"}));
    // The highlight is made of four rects, and nothing else in this frame draws one.
    EXPECT_EQ(f.renderer.only("rect").size(), 4u);
    // Tab is a key like any other: it moves no focus.
    f.canvas->InputKey(GwenKey::Tab, true);
    EXPECT_TRUE(field->HasFocus());
}

} // namespace GwenKitCanvasTests
