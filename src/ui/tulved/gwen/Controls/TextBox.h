#pragma once
// A one-line box of editable 8-bit text: a caret, a selection between the
// caret and an anchor, the editing keys (Left, Right, Home, End, Backspace,
// Delete; with Shift held they extend the selection, and Shift with Up or
// Down acts as Home or End), typing, and copy, cut and paste through the
// engine's clipboard with "Ctrl + c", "Ctrl + x" and "Ctrl + v" while the box
// has the keyboard focus (so those shortcuts never reach anything else).
//
// Every text about to be inserted, typed or pasted, passes IsTextAllowed
// with its insert position first; a refused insertion changes nothing.
// Return released runs OnEnter (which fires onReturnPressed) and gives up
// the keyboard focus; Escape released gives it up too. The text scrolls
// sideways so that the caret stays inside the box.
#include <string>
#include "ui/tulved/gwen/Controls/Label.h"

namespace Gwen::Controls {

class TextBox : public Label {
public:
    explicit TextBox(Base* parent, const std::string& name = "");

    // The caret and the selection's other end, as byte positions.
    int GetCursorPos() const { return m_iCursorPos; }
    int GetCursorEnd() const { return m_iCursorEnd; }
    void SetCursorPos(int position);
    void SetCursorEnd(int position);
    bool HasSelection() const { return m_iCursorPos != m_iCursorEnd; }
    std::string GetSelection() const;
    void SelectAll();
    void EraseSelection();
    // Replaces the selection with the text at the caret, when allowed.
    void InsertText(const std::string& text);
    void DeleteText(int start, int length);

    // A box that selects its whole text when it gains the keyboard focus;
    // the press that focused it leaves that selection standing.
    void SetSelectAllOnFocus(bool selectAll) { m_bSelectAll = selectAll; }
    bool GetSelectAllOnFocus() const { return m_bSelectAll; }

    // How far the text is scrolled to the left, in pixels.
    int GetScrollOffset() const { return m_iScrollX; }

    bool OnChar(unsigned int character) override;
    bool OnKeyReturn(bool down) override;
    bool OnKeyEscape(bool down) override;
    bool OnKeyBackspace(bool down) override;
    bool OnKeyDelete(bool down) override;
    bool OnKeyLeft(bool down) override;
    bool OnKeyRight(bool down) override;
    bool OnKeyHome(bool down) override;
    bool OnKeyEnd(bool down) override;
    bool OnKeyUp(bool down) override;
    bool OnKeyDown(bool down) override;
    bool HandleAccelerator(const std::string& accelerator) override;
    void OnMouseClickLeft(int x, int y, bool down) override;
    void OnMouseMoved(int x, int y, int deltaX, int deltaY) override;
    void OnKeyboardFocus() override;
    void OnLostKeyboardFocus() override;

    void Render(Skin::Base* skin) override;

    Event::Caller onReturnPressed;
    Event::Caller onKeyboardFocus;
    Event::Caller onLostKeyboardFocus;

    // The clipboard operations the shortcuts run.
    virtual void OnCopy();
    virtual void OnCut();
    virtual void OnPaste();

protected:
    // Whether the text may be inserted at the byte position.
    virtual bool IsTextAllowed(const std::string& text, int position) {
        (void)text, (void)position;
        return true;
    }
    // What Return does before the box gives up the focus.
    virtual void OnEnter() { onReturnPressed.Call(this); }
    void OnTextChanged() override;
    void Layout(Skin::Base* skin) override;

    // The byte position whose caret place is nearest to the canvas point.
    int GetClosestCharacter(int canvasX);
    // The caret's place in the box's coordinates.
    int CaretX();

private:
    bool shiftHeld();
    // Backspace (offset -1) and Delete (0): the selection, else one byte.
    bool eraseKey(bool down, int offset);
    // After a caret move: without Shift the selection collapses.
    void caretMoved();
    void keepCaretVisible();
    int textLeft();
    int measureWidth(const std::string& text);

    int m_iCursorPos = 0;
    int m_iCursorEnd = 0;
    int m_iScrollX = 0;
    bool m_bSelectAll = false;
    // The focus came with select-all and no press has placed the caret yet.
    bool m_bKeepFocusSelection = false;
    bool m_bSelecting = false;
};

} // namespace Gwen::Controls
