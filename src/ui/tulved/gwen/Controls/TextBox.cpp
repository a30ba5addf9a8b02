/*
 * Edits one line of text held by the label beneath it. Keys, typing, the clipboard and the pointer
 * all work on two byte positions, the caret and the selection's anchor; the selection is whatever
 * lies between them, in either order. Changes to the text go through InsertText or DeleteText,
 * which set both positions before they hand the new text to SetText. Caret moves end in
 * keepCaretVisible, which adjusts the scroll offset that drawing and pointer hits share. A
 * separate flag protects the selection made on gaining focus from the press that gave the focus.
 */
#include "ui/tulved/gwen/Controls/TextBox.h"

#include <algorithm>
#include <cstdlib>
#include "platform/System.h"
#include "ui/tulved/gwen/Controls/Canvas.h"
#include "ui/tulved/gwen/Renderer.h"
#include "ui/tulved/gwen/Skin.h"

namespace Gwen::Controls {

namespace {
// Clipboard text made fit for one line: each line break becomes a blank,
// other control characters go.
std::string textBoxOneLine(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // The first half of a CR LF pair is dropped and the second becomes the blank, so the pair
        // gives one blank and not two. A tab is removed, not replaced: only line breaks turn into
        // blanks.
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        if (c == '\r' || c == '\n') {
            out += ' ';
        } else if (c >= 32 && c != 127) {
            out += static_cast<char>(c);
        }
    }
    return out;
}
} // namespace

TextBox::TextBox(Base* parent, const std::string& name) : Label(parent, name) {
    SetSize(200, 20);
    SetMouseInputEnabled(true);
    SetKeyboardInputEnabled(true);
    SetTabable(true);
    SetDrawBackground(true);
    SetAlignment(Pos::Left | Pos::CenterV);
    SetTextPadding(Padding(0, 0, 4, 4));
}

// --- caret and selection

void TextBox::SetCursorPos(int position) {
    // The position may equal the text's size, which puts the caret behind the last byte. The
    // anchor stays where it is, so moving the caret alone can create or change a selection.
    m_iCursorPos = std::clamp(position, 0, static_cast<int>(GetText().size()));
    keepCaretVisible();
}

void TextBox::SetCursorEnd(int position) {
    m_iCursorEnd = std::clamp(position, 0, static_cast<int>(GetText().size()));
}

std::string TextBox::GetSelection() const {
    // The caret may lie on either side of the anchor: caret 2 with anchor 5 gives the same bytes,
    // 2 to 4, as caret 5 with anchor 2.
    const int start = std::min(m_iCursorPos, m_iCursorEnd);
    const int end = std::max(m_iCursorPos, m_iCursorEnd);
    return GetText().substr(static_cast<size_t>(start), static_cast<size_t>(end - start));
}

void TextBox::SelectAll() {
    // The anchor goes to the front and the caret to the end, so Shift with Left then shortens the
    // selection from its end.
    m_iCursorEnd = 0;
    m_iCursorPos = static_cast<int>(GetText().size());
    keepCaretVisible();
}

void TextBox::EraseSelection() {
    if (!HasSelection()) return;
    const int start = std::min(m_iCursorPos, m_iCursorEnd);
    const int end = std::max(m_iCursorPos, m_iCursorEnd);
    DeleteText(start, end - start);
}

void TextBox::DeleteText(int start, int length) {
    const int size = static_cast<int>(GetText().size());
    start = std::clamp(start, 0, size);
    // Cut to what is left behind start: in a text of 5 bytes, start 4 with length 3 deletes one
    // byte. With start at the end the length becomes 0 and nothing changes or is announced.
    length = std::clamp(length, 0, size - start);
    if (length == 0) return;
    std::string text = GetText();
    text.erase(static_cast<size_t>(start), static_cast<size_t>(length));
    // The caret goes where the text went before the change is announced,
    // so a listener of onTextChanged finds it in place.
    m_iCursorPos = m_iCursorEnd = start;
    SetText(text);
    // The setters clamp against the text as it is now, so the positions stay in range even when a
    // listener has put in a shorter one.
    SetCursorPos(start);
    SetCursorEnd(start);
}

void TextBox::InsertText(const std::string& insert) {
    if (insert.empty()) return;
    const int start = std::min(m_iCursorPos, m_iCursorEnd);
    // Asked while the selected text is still in place, with the lower end of the selection as the
    // position. A refusal leaves text, caret and selection as they were.
    if (!IsTextAllowed(insert, start)) return;
    std::string text = GetText();
    const int end = std::max(m_iCursorPos, m_iCursorEnd);
    // With no selection this replaces zero bytes, which is a plain insertion. In "abcdef" with
    // caret 4 and anchor 1, inserting "X" gives "aXef" with the caret at 2.
    text.replace(static_cast<size_t>(start), static_cast<size_t>(end - start), insert);
    const int caret = start + static_cast<int>(insert.size());
    m_iCursorPos = m_iCursorEnd = caret;
    SetText(text);
    SetCursorPos(caret);
    SetCursorEnd(caret);
}

void TextBox::OnTextChanged() {
    // The text may have become shorter, so both positions are set to themselves again to be
    // clamped to it.
    SetCursorEnd(m_iCursorEnd);
    SetCursorPos(m_iCursorPos);
}

bool TextBox::shiftHeld() {
    Canvas* canvas = GetCanvas();
    return canvas && canvas->IsShiftDown();
}

void TextBox::caretMoved() {
    // Runs after the caret has its new place. Using a key to move it also ends the protection of
    // the focus selection, so the next press places the caret as usual.
    m_bKeepFocusSelection = false;
    if (!shiftHeld()) m_iCursorEnd = m_iCursorPos;
    keepCaretVisible();
}

// --- typing and keys

bool TextBox::OnChar(unsigned int character) {
    // The kit's text is 8-bit: a character beyond one byte can't be shown.
    if (character > 255) return false;
    m_bKeepFocusSelection = false;
    InsertText(std::string(1, static_cast<char>(character)));
    return true;
}

bool TextBox::OnKeyReturn(bool down) {
    if (!down) {
        // Comes before Blur, so onReturnPressed is handled before this release gives up the focus.
        // The press itself is reported as handled but does nothing.
        OnEnter();
        Blur();
    }
    return true;
}

bool TextBox::OnKeyEscape(bool down) {
    if (!down) Blur();
    return true;
}

bool TextBox::eraseKey(bool down, int offset) {
    if (!down) return true;
    m_bKeepFocusSelection = false;
    if (HasSelection()) {
        EraseSelection();
    } else if (m_iCursorPos + offset >= 0) {
        DeleteText(m_iCursorPos + offset, 1);
    }
    return true;
}

bool TextBox::OnKeyBackspace(bool down) { return eraseKey(down, -1); }

bool TextBox::OnKeyDelete(bool down) { return eraseKey(down, 0); }

bool TextBox::OnKeyLeft(bool down) {
    if (!down) return true;
    if (m_iCursorPos > 0) --m_iCursorPos;
    caretMoved();
    return true;
}

bool TextBox::OnKeyRight(bool down) {
    if (!down) return true;
    if (m_iCursorPos < static_cast<int>(GetText().size())) ++m_iCursorPos;
    caretMoved();
    return true;
}

bool TextBox::OnKeyHome(bool down) {
    if (!down) return true;
    m_iCursorPos = 0;
    caretMoved();
    return true;
}

bool TextBox::OnKeyEnd(bool down) {
    if (!down) return true;
    m_iCursorPos = static_cast<int>(GetText().size());
    caretMoved();
    return true;
}

bool TextBox::OnKeyUp(bool down) {
    // Without Shift the key is reported as not handled. With it, the Home handler finds Shift
    // still held and keeps the anchor.
    if (!shiftHeld()) return false;
    return OnKeyHome(down);
}

bool TextBox::OnKeyDown(bool down) {
    if (!shiftHeld()) return false;
    return OnKeyEnd(down);
}

// --- clipboard

bool TextBox::HandleAccelerator(const std::string& accelerator) {
    if (HasFocus()) {
        if (accelerator == "Ctrl + c") {
            OnCopy();
            return true;
        }
        if (accelerator == "Ctrl + x") {
            OnCut();
            return true;
        }
        if (accelerator == "Ctrl + v") {
            OnPaste();
            return true;
        }
    }
    return Label::HandleAccelerator(accelerator);
}

void TextBox::OnCopy() {
    // Without a selection the clipboard keeps what it had.
    if (HasSelection()) TUL::System::setClipboardText(GetSelection().c_str());
}

void TextBox::OnCut() {
    if (!HasSelection()) return;
    // Copied before the erase, since the selection is read out of the text.
    TUL::System::setClipboardText(GetSelection().c_str());
    EraseSelection();
}

void TextBox::OnPaste() {
    m_bKeepFocusSelection = false;
    InsertText(textBoxOneLine(TUL::System::getClipboardText()));
}

// --- pointer and focus

void TextBox::OnMouseClickLeft(int x, int, bool down) {
    if (!down) {
        m_bSelecting = false;
        ReleaseMouseFocus();
        return;
    }
    // The press that brought the focus is used up here once: it neither moves the caret nor starts
    // a drag, so the whole text stays selected. The next press places the caret.
    if (m_bKeepFocusSelection) {
        m_bKeepFocusSelection = false;
        return;
    }
    m_iCursorPos = GetClosestCharacter(x);
    if (!shiftHeld()) m_iCursorEnd = m_iCursorPos;
    m_bSelecting = true;
    // Taking the mouse focus marks the drag as this box's own; OnMouseMoved checks for it and ends
    // the drag when it has gone elsewhere.
    SetMouseFocus();
    keepCaretVisible();
}

void TextBox::OnMouseMoved(int x, int, int, int) {
    if (!m_bSelecting) return;
    Canvas* canvas = GetCanvas();
    if (!canvas || canvas->GetMouseFocus() != this) {
        m_bSelecting = false;
        return;
    }
    // Only the caret follows the pointer. The anchor stays where the press put it, and so the
    // selection grows.
    m_iCursorPos = GetClosestCharacter(x);
    keepCaretVisible();
}

void TextBox::OnKeyboardFocus() {
    if (m_bSelectAll) {
        SelectAll();
        m_bKeepFocusSelection = true;
    }
    onKeyboardFocus.Call(this);
}

void TextBox::OnLostKeyboardFocus() {
    m_bKeepFocusSelection = false;
    m_bSelecting = false;
    onLostKeyboardFocus.Call(this);
}

// --- measuring and drawing

int TextBox::measureWidth(const std::string& text) {
    Skin::Base* skin = GetSkin();
    Renderer::Base* render = skin ? skin->GetRender() : nullptr;
    // Without a skin or renderer every width is 0, so positions can still be worked out before the
    // box can be drawn.
    if (!render || text.empty()) return 0;
    return render->MeasureText(GetFont(), text).x;
}

// Where byte 0 is drawn in the box's coordinates; once the text is scrolled this may lie left of
// the box.
int TextBox::textLeft() { return TextPosition().x - m_iScrollX; }

int TextBox::CaretX() { return textLeft() + measureWidth(GetText().substr(0, static_cast<size_t>(m_iCursorPos))); }

int TextBox::GetClosestCharacter(int canvasX) {
    const int x = CanvasPosToLocal(Point(canvasX, 0)).x;
    const std::string& text = GetText();
    const int left = textLeft();
    int best = 0;
    int bestDistance = std::abs(x - left);
    for (size_t i = 1; i <= text.size(); ++i) {
        const int distance = std::abs(x - (left + measureWidth(text.substr(0, i))));
        // Strictly less, so a tie goes to the earlier position. With caret places at 0, 8 and 16
        // and the pointer at 12, places 8 and 16 are both 4 away and position 1 wins. A pointer
        // beyond either end gives the first or last position.
        if (distance < bestDistance) {
            best = static_cast<int>(i);
            bestDistance = distance;
        }
    }
    return best;
}

void TextBox::keepCaretVisible() {
    Skin::Base* skin = GetSkin();
    if (!skin || !skin->GetRender()) return;
    const Padding& pad = GetPadding();
    const Padding& textPad = GetTextPadding();
    const int left = pad.left + textPad.left;
    const int right = Width() - pad.right - textPad.right;
    const int view = std::max(0, right - left);
    const int caret = measureWidth(GetText().substr(0, static_cast<size_t>(m_iCursorPos)));
    const int unscrolledLeft = TextPosition().x;
    int caretX = unscrolledLeft + caret - m_iScrollX;
    // With left 4, right 196, the unscrolled text at 4 and a caret 250 pixels into it, the caret
    // would stand at 254, so the offset grows by 58 and the caret lands on 196. The left edge is
    // checked afterwards with the new offset.
    if (caretX > right) m_iScrollX += caretX - right;
    caretX = unscrolledLeft + caret - m_iScrollX;
    if (caretX < left) m_iScrollX -= left - caretX;
    // Never scrolled further than the text needs.
    m_iScrollX = std::clamp(m_iScrollX, 0, std::max(0, measureWidth(GetText()) - view));
}

void TextBox::Layout(Skin::Base* skin) {
    Label::Layout(skin);
    // After the label's own layout, since a changed width of the box moves the right edge the
    // caret must stay within.
    keepCaretVisible();
}

void TextBox::Render(Skin::Base* skin) {
    if (ShouldDrawBackground()) skin->DrawTextBox(this);
    Renderer::Base* render = skin->GetRender();
    Font* font = GetFont();
    if (!font) font = skin->GetDefaultFont();
    const Point pos = TextPosition();
    // An empty text is measured as a blank, so the caret still gets the height of a line.
    const int lineHeight = render->MeasureText(font, GetText().empty() ? std::string(" ") : GetText()).y;
    const bool focused = HasFocus();
    // Drawn before the text so that the highlight lies behind it. Without the focus the selection
    // is kept but not shown.
    if (focused && HasSelection()) {
        const int a = textLeft() + measureWidth(GetText().substr(0, static_cast<size_t>(std::min(m_iCursorPos, m_iCursorEnd))));
        const int b = textLeft() + measureWidth(GetText().substr(0, static_cast<size_t>(std::max(m_iCursorPos, m_iCursorEnd))));
        render->SetDrawColor(skin->m_colHighlightBG);
        render->DrawFilledRect(Rect(a, pos.y, b - a, lineHeight));
    }
    if (!GetText().empty()) {
        render->SetDrawColor(GetTextColor());
        render->RenderText(font, Point(pos.x - m_iScrollX, pos.y), GetText());
    }
    if (focused) {
        render->SetDrawColor(GetTextColor());
        render->DrawFilledRect(Rect(CaretX(), pos.y, 1, lineHeight));
    }
}

} // namespace Gwen::Controls
