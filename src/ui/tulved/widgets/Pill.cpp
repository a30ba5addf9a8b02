/*
 * Sets up a label that can be clicked, with mouse input on and keyboard input off, and hands its
 * clicks to ClickOnRelease, which works on m_bDepressed, the flag the skin draws from.
 */
#include "ui/tulved/widgets/Pill.h"

#include "ui/tulved/gwen/Controls/Button.h"
#include "ui/tulved/gwen/Skin.h"

namespace Gwen::Controls {

Pill::Pill(Base* parent, const std::string& name) : Label(parent, name) {
    SetSize(100, 20);
    SetMouseInputEnabled(true);
    SetKeyboardInputEnabled(false);
    SetAlignment(Pos::Left | Pos::CenterV);
    SetTextPadding(Padding(8, 3, 1, 8));
    SetPadding(Padding(1, 5, 6, 6));
    SetDrawBackground(true);
    SetTabable(true);
    AddAccelerator("Ctrl + c", &Pill::onCopy);
    AddAccelerator("Ctrl + x", &Pill::onCut);
    AddAccelerator("Ctrl + v", &Pill::onPaste);
}

void Pill::OnMouseClickLeft(int, int, bool down) {
    ClickOnRelease(this, down, m_bDepressed, [this] { onPress.Call(this); }, onDown, onUp);
}

void Pill::Render(Skin::Base* skin) {
    // With the background off only the text is drawn, so the pressed and hovered looks go too.
    if (ShouldDrawBackground()) skin->DrawPill(this, m_bDepressed, IsHovered(), GetBackgroundColor());
    renderText(skin);
}

} // namespace Gwen::Controls
