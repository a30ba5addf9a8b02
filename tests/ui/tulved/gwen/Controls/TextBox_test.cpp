/*
 * Runs text boxes through typing, caret movement, selection, focus, clipboard and scrolling.
 * KitTextBoxes offers two: box, which starts with "hello" and refuses digits, and other, which
 * takes any text. Input goes through the canvas, so it reaches whichever box has the focus, and a
 * test must focus one before it sends keys. Key sequences are kept as data: a KitTextCase lists
 * steps and the text, caret and selection they must lead to, and one loop plays them all.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>
#include "platform/System.h"
#include "ui/tulved/KitCanvasFixture.h"
#include "ui/tulved/KitInput.h"
#include "ui/tulved/gwen/Controls/Button.h"
#include "ui/tulved/gwen/Controls/TextBox.h"
#include "ui/tulved/gwen/Log.h"

namespace GwenKitTextBoxTests {

using namespace TulvedKitTest;
using Gwen::Controls::TextBox;
using Lines = std::vector<std::string>;
namespace GwenKey = Gwen::Key;

// A box that refuses digits, as a number box refuses letters.
class KitDigitlessBox : public TextBox {
public:
    using TextBox::TextBox;

protected:
    // Judges the inserted text as a whole and ignores the position, so one digit turns down a
    // complete paste.
    bool IsTextAllowed(const std::string& text, int) override {
        return text.find_first_of("0123456789") == std::string::npos;
    }
};

struct KitTextBoxes : KitCanvasFixture {
    KitTextBoxes() {
        // The log sink and the clipboard are shared by the whole process. The sink drops messages
        // during the test, and the clipboard starts empty so that no text from an earlier test can
        // be pasted.
        Gwen::Log::SetSink([](const std::string&) {});
        TUL::System::setClipboardText("");
        box = new KitDigitlessBox(canvas.get(), "box");
        box->SetBounds(10, 10, 200, 20);
        other = new TextBox(canvas.get(), "other");
        other->SetBounds(10, 50, 200, 20);
        box->SetText("hello");
        canvas->LayoutNow();
    }
    // Undoes both shared settings. This body runs before the base fixture is destroyed, so the
    // canvas still exists here.
    ~KitTextBoxes() {
        Gwen::Log::SetSink(nullptr);
        TUL::System::setClipboardText("");
    }
    TextBox* box;
    TextBox* other;
};

// One step of a key sequence: a key tapped, Shift held or let go, or a
// character typed.
struct KitTextStep {
    enum Kind { Tap, ShiftDown, ShiftUp, Char } kind;
    // A key code for Tap and a character code for Char; the Shift steps do not read it.
    int value;
};

struct KitTextCase {
    const char* name;
    std::vector<KitTextStep> steps;
    std::string text;
    // Counted in characters from the start, so 5 is the end of "hello".
    int caret;
    std::string selection;
};

TEST(GwenTextBox, KeySequencesOverHello) {
    using S = KitTextStep;
    const S shift{S::ShiftDown, 0}, unshift{S::ShiftUp, 0};
    auto tap = [](int key) { return S{S::Tap, key}; };
    auto ch = [](char c) { return S{S::Char, c}; };
    // For example, "typing replaces the selection" goes Home, selects "he" with two Shift + Right,
    // and types J: "he" goes, "Jllo" is left and the caret stands at 1. In the last case the typed
    // '>' shows where the caret really is, as it lands in front of the text.
    const std::vector<KitTextCase> cases = {
        {"Home then Shift + End selects all", {tap(GwenKey::Home), shift, tap(GwenKey::End), unshift}, "hello", 5,
         "hello"},
        {"Shift + Up and Shift + Down act as Home and End",
         {tap(GwenKey::End), shift, tap(GwenKey::Up), unshift}, "hello", 0, "hello"},
        {"Shift + Down from the start", {tap(GwenKey::Home), shift, tap(GwenKey::Down), unshift}, "hello", 5,
         "hello"},
        {"Backspace over a selection deletes it",
         {tap(GwenKey::End), shift, tap(GwenKey::Left), tap(GwenKey::Left), unshift, tap(GwenKey::Backspace)},
         "hel", 3, ""},
        {"Backspace without a selection deletes one", {tap(GwenKey::Backspace)}, "hell", 4, ""},
        {"Delete at the start", {tap(GwenKey::Home), tap(GwenKey::Delete)}, "ello", 0, ""},
        {"Delete at the end does nothing", {tap(GwenKey::End), tap(GwenKey::Delete)}, "hello", 5, ""},
        {"a move without Shift ends the selection",
         {tap(GwenKey::End), shift, tap(GwenKey::Left), unshift, tap(GwenKey::Left)}, "hello", 3, ""},
        {"typing replaces the selection",
         {tap(GwenKey::Home), shift, tap(GwenKey::Right), tap(GwenKey::Right), unshift, ch('J')}, "Jllo", 1, ""},
        {"a refused insertion leaves text and caret",
         {tap(GwenKey::Home), tap(GwenKey::Right), ch('7')}, "hello", 1, ""},
        {"a refused insertion keeps the selection",
         {tap(GwenKey::Home), shift, tap(GwenKey::Right), unshift, ch('7')}, "hello", 1, "h"},
        {"Left at the start stays", {tap(GwenKey::Home), tap(GwenKey::Left), ch('>')}, ">hello", 1, ""},
    };
    for (const KitTextCase& c : cases) {
        SCOPED_TRACE(c.name);
        // New boxes for each case, so no text, selection or held Shift carries over.
        KitTextBoxes f;
        f.box->Focus();
        // Both ends of the selection go to 5. Equal ends mean that nothing is selected, so a case
        // that starts with Backspace deletes one character.
        f.box->SetCursorPos(5);
        f.box->SetCursorEnd(5);
        for (const KitTextStep& s : c.steps) {
            switch (s.kind) {
            case KitTextStep::Tap: kitTap(f, s.value); break;
            // Shift stays down over the taps that follow until the case lets it go, which is what
            // turns moves into selection.
            case KitTextStep::ShiftDown: f.canvas->InputKey(GwenKey::Shift, true); break;
            case KitTextStep::ShiftUp: f.canvas->InputKey(GwenKey::Shift, false); break;
            case KitTextStep::Char: f.canvas->InputCharacter(static_cast<unsigned>(s.value)); break;
            }
        }
        EXPECT_EQ(f.box->GetText(), c.text);
        EXPECT_EQ(f.box->GetCursorPos(), c.caret);
        EXPECT_EQ(f.box->GetSelection(), c.selection);
    }
}

TEST(GwenTextBox, UpAndDownWithoutShiftAreNotTheBoxs) {
    KitTextBoxes f;
    f.box->Focus();
    // InputKey returns whether the key was used. False leaves Up and Down to others; with Shift
    // the box uses them to extend the selection.
    EXPECT_FALSE(f.canvas->InputKey(GwenKey::Up, true));
    EXPECT_FALSE(f.canvas->InputKey(GwenKey::Down, true));
    f.canvas->InputKey(GwenKey::Shift, true);
    EXPECT_TRUE(f.canvas->InputKey(GwenKey::Up, true));
}

TEST(GwenTextBox, ReturnFiresOnReturnPressedAndTheFocusGoesOnRelease) {
    KitTextBoxes f;
    KitEventLog log;
    // The log's words stand in for events here: "press" is Return, "down" is focus gained and "up"
    // is focus lost.
    f.box->onReturnPressed.Add(&log, &KitEventLog::press);
    f.box->onKeyboardFocus.Add(&log, &KitEventLog::down);
    f.box->onLostKeyboardFocus.Add(&log, &KitEventLog::up);
    f.box->onTextChanged.Add(&log, &KitEventLog::textChanged);
    f.click(50, 20);
    EXPECT_TRUE(f.box->HasFocus());
    kitType(f, "!");
    // The press fires onReturnPressed while the box still has the focus; only the release below
    // gives it up. The expected order in the log depends on this.
    f.canvas->InputKey(GwenKey::Return, true);
    EXPECT_TRUE(f.box->HasFocus());
    f.canvas->InputKey(GwenKey::Return, false);
    EXPECT_FALSE(f.box->HasFocus());
    EXPECT_EQ(log.lines, (Lines{"box.down", "box.text", "box.press", "box.up"}));

    // Escape gives the focus up on release too, without onReturnPressed.
    log.lines.clear();
    f.box->Focus();
    f.canvas->InputKey(GwenKey::Escape, true);
    EXPECT_TRUE(f.box->HasFocus());
    f.canvas->InputKey(GwenKey::Escape, false);
    EXPECT_FALSE(f.box->HasFocus());
    EXPECT_EQ(log.lines, (Lines{"box.down", "box.up"}));
}

TEST(GwenTextBox, SelectAllOnFocusSelectsOnTheFocusingPressAndALaterPressPlacesTheCaret) {
    KitTextBoxes f;
    f.box->SetSelectAllOnFocus(true);
    f.click(30, 20);
    EXPECT_EQ(f.box->GetSelection(), "hello");
    // Characters are 6 pixels wide and the text starts 4 pixels in: the
    // point 26 pixels into the box lies between "hel" and "lo".
    f.click(10 + 4 + 18 + 1, 20);
    EXPECT_EQ(f.box->GetSelection(), "");
    EXPECT_EQ(f.box->GetCursorPos(), 3);

    // Without the flag the focusing press places the caret.
    f.other->SetText("world");
    // One character of 6 pixels past the 4 pixels of padding, so the caret goes to 1.
    f.click(10 + 4 + 6, 60);
    EXPECT_EQ(f.other->GetSelection(), "");
    EXPECT_EQ(f.other->GetCursorPos(), 1);
}

// Counts a shortcut that reaches its control.
class KitShortcutCounter : public Gwen::Event::Handler {
public:
    // Takes a control because accelerators call handlers of that form; which control it was does
    // not matter for the count.
    void hit(Gwen::Controls::Base*) { ++hits; }
    int hits = 0;
};

TEST(GwenTextBox, CopyAndPasteGoThroughTheClipboardAndStayInTheFocusedBox) {
    KitTextBoxes f;
    // A shortcut elsewhere on the canvas, as the editor's node copy is.
    auto* button = new Gwen::Controls::Button(f.canvas.get(), "nodes");
    button->SetBounds(300, 10, 50, 20);
    KitShortcutCounter counter;
    // The button never gets the focus, so a hit means that the shortcut passed the text box by.
    button->AddAccelerator("Ctrl + c", &KitShortcutCounter::hit, &counter);
    button->AddAccelerator("Ctrl + v", &KitShortcutCounter::hit, &counter);

    f.click(30, 20);
    kitTap(f, GwenKey::Home);
    f.canvas->InputKey(GwenKey::Shift, true);
    kitTap(f, GwenKey::End);
    f.canvas->InputKey(GwenKey::Shift, false);
    kitShortcut(f, 'c');
    EXPECT_EQ(TUL::System::getClipboardText(), "hello");
    // Moves the focus to the other box, so the paste must go there although the copy came from the
    // first.
    f.click(30, 60);
    kitShortcut(f, 'v');
    EXPECT_EQ(f.other->GetText(), "hello");
    EXPECT_EQ(f.other->GetCursorPos(), 5);
    // Neither the copy nor the paste reached the button, since a focused box used them up.
    EXPECT_EQ(counter.hits, 0);

    // Cut takes the selection out.
    f.canvas->InputKey(GwenKey::Shift, true);
    // The paste left the caret at 5, so two steps left with Shift select "lo".
    kitTap(f, GwenKey::Left);
    kitTap(f, GwenKey::Left);
    f.canvas->InputKey(GwenKey::Shift, false);
    kitShortcut(f, 'x');
    EXPECT_EQ(f.other->GetText(), "hel");
    EXPECT_EQ(TUL::System::getClipboardText(), "lo");

    // With no box focused the shortcut goes on to the canvas's controls.
    f.other->Blur();
    kitShortcut(f, 'c');
    EXPECT_EQ(counter.hits, 1);
}

TEST(GwenTextBox, PastedLineBreaksBecomeBlanksAndTheCheckSeesThePaste) {
    KitTextBoxes f;
    f.other->Focus();
    // The pair \r\n becomes one blank and not two, the single \n another, and the tab is dropped:
    // "a b cd".
    TUL::System::setClipboardText("a\r\nb\nc\td");
    kitShortcut(f, 'v');
    EXPECT_EQ(f.other->GetText(), "a b cd");

    f.box->Focus();
    f.box->SetCursorPos(0);
    f.box->SetCursorEnd(0);
    // The x alone would be allowed, but the 1 makes the check refuse the whole paste, so neither
    // text nor caret changes.
    TUL::System::setClipboardText("x1");
    kitShortcut(f, 'v');
    EXPECT_EQ(f.box->GetText(), "hello");
    EXPECT_EQ(f.box->GetCursorPos(), 0);
}

TEST(GwenTextBox, ATextWiderThanTheBoxKeepsTheCaretInView) {
    KitTextBoxes f;
    f.other->SetBounds(10, 50, 60, 20);
    f.other->Focus();
    // 30 characters of 6 pixels are 180 wide, far more than the 60 pixels of the box, so the text
    // must scroll to show its end.
    kitType(f, std::string(30, 'w'));
    f.frame();
    // The caret is the one-pixel rectangle in the text's colour (the focus
    // outline is drawn in one-pixel rectangles too, in its own colour).
    auto caretX = [&f]() {
        int x = -1;
        for (const KitDrawCall& c : f.renderer.only("rect")) {
            if (c.rect.w == 1 && c.color == f.other->GetTextColor()) x = c.rect.x;
        }
        return x;
    };
    const int atEnd = caretX();
    // The box's right edge at 70 less 4 pixels of padding: the caret stops inside the box and the
    // text moves instead.
    EXPECT_EQ(atEnd, 10 + 60 - 4);
    EXPECT_GT(f.other->GetScrollOffset(), 0);
    const KitDrawCall* text = f.renderer.findText(std::string(30, 'w'));
    ASSERT_NE(text, nullptr);
    // The start of the text lies left of the box, which proves that the offset was applied to the
    // drawing.
    EXPECT_LT(text->rect.x, 10);

    kitTap(f, GwenKey::Home);
    f.frame();
    EXPECT_EQ(f.other->GetScrollOffset(), 0);
    EXPECT_EQ(caretX(), 10 + 4);

    // A shorter text scrolls back.
    kitTap(f, GwenKey::End);
    // The caret was at the end of the long text. Two characters fit easily, so an offset kept from
    // before would push them out of view.
    f.other->SetText("ww");
    f.frame();
    EXPECT_EQ(f.other->GetScrollOffset(), 0);
}

} // namespace GwenKitTextBoxTests
