/*
 * Turns mouse, Space and accelerator input into presses of an image button and gives the skin the
 * state to draw. Mouse and Space both pass through OnMouseClickLeft, where ClickOnRelease works on
 * m_bDepressed and is handed OnPress to call; an accelerator calls OnPress directly. The menu item
 * draws from its own checked and depressed state.
 */
#include "ui/tulved/widgets/ImageButton.h"

#include "ui/tulved/gwen/Skin.h"

namespace Gwen::Controls {

ImageButton::ImageButton(Base* parent, const std::string& name) : ImagePanel(parent, name) {
    SetMouseInputEnabled(true);
    SetSize(13, 13);
    SetMargin(Margin(0, 0, 0, 0));
    SetPadding(Padding(0, 0, 0, 0));
}

void ImageButton::OnPress() {
    // The flip comes before onPress, so a listener that asks GetToggleState sees the new state.
    if (IsToggle()) SetToggleState(!GetToggleState());
    onPress.Call(this);
}

void ImageButton::SetToggleState(bool state) {
    // Setting the state it already has fires nothing, so a listener that sets the same state again
    // does not loop.
    if (state == m_bToggleState) return;
    m_bToggleState = state;
    Event::CallStateChange(onToggle, onToggleOn, onToggleOff, state, this);
}

void ImageButton::OnMouseClickLeft(int, int, bool down) {
    ClickOnRelease(this, down, m_bDepressed, [this] { OnPress(); }, onDown, onUp);
}

void ImageButton::OnMouseDoubleClickLeft(int x, int y) {
    OnMouseClickLeft(x, y, true);
    onDoubleClick.Call(this);
}

bool ImageButton::OnKeySpace(bool down) {
    OnMouseClickLeft(0, 0, down);
    return true;
}

bool ImageButton::SizeToContents() { return SetSize(13, 13); }

void ImageButton::Render(Skin::Base* skin) {
    const bool hovered = IsHovered();
    const bool bright = m_bIsToggle ? m_bToggleState : hovered;
    const bool accent = m_bDepressed || (m_bIsToggle && hovered);
    skin->DrawImageButton(this, bright, accent, m_iImageIndex);
}

ImageMenuItem::ImageMenuItem(Base* parent, const std::string& name) : MenuItem(parent, name) {
    SetSize(16, 16);
    SetMargin(Margin(0, 0, 0, 0));
    SetCheckable(true);
}

bool ImageMenuItem::SizeToContents() { return SetSize(16, 16); }

void ImageMenuItem::Render(Skin::Base* skin) { skin->DrawImageMenuItem(this, GetChecked(), IsDepressed(), imageIndex); }

} // namespace Gwen::Controls
