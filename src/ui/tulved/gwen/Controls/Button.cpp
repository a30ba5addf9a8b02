/*
 * Turns left mouse events into presses: going down records a depressed flag and takes the mouse
 * focus, and the release presses only if that flag is set and the pointer is over the control.
 * ClickOnRelease keeps the flag with its caller, Button in itself. The optional picture is a child
 * control that Layout positions.
 */
#include "ui/tulved/gwen/Controls/Button.h"

#include "ui/tulved/gwen/Controls/ImagePanel.h"
#include "ui/tulved/gwen/Skin.h"

namespace Gwen::Controls {

void ClickOnRelease(Base* control, bool down, bool& depressed, const std::function<void()>& press,
                    Event::Caller& onDown, Event::Caller& onUp) {
    if (down) {
        depressed = true;
        control->SetMouseFocus();
        onDown.Call(control);
        return;
    }
    if (depressed && control->IsHovered()) press();
    depressed = false;
    control->ReleaseMouseFocus();
    onUp.Call(control);
}

Button::Button(Base* parent, const std::string& name) : Label(parent, name) {
    SetSize(100, 20);
    SetMouseInputEnabled(true);
    SetAlignment(Pos::Center);
}

void Button::SetImage(const std::string& textureName, bool center) {
    if (textureName.empty()) {
        delete m_Image;
        m_Image = nullptr;
        return;
    }
    if (!m_Image) m_Image = new ImagePanel(this);
    m_Image->SetImage(textureName);
    m_Image->SizeToContents();
    m_bCenterImage = center;
    Invalidate();
}

void Button::Layout(Skin::Base* skin) {
    Label::Layout(skin);
    if (!m_Image) return;
    // A picture 16 by 16 on a 100 by 20 button lands at y 2, and at x 42 when centred.
    const int y = (Height() - m_Image->Height()) / 2;
    const int x = m_bCenterImage ? (Width() - m_Image->Width()) / 2 : 2;
    m_Image->SetPos(x, y);
}

void Button::OnMouseClickLeft(int, int, bool down) {
    if (down) {
        m_bDepressed = true;
        SetMouseFocus();
        onDown.Call(this);
        return;
    }
    // The press counts only when the pointer is still over the button.
    const bool press = m_bDepressed && IsHovered();
    // State and focus go before OnPress, so a handler already finds the button up.
    m_bDepressed = false;
    ReleaseMouseFocus();
    if (press) OnPress();
    onUp.Call(this);
}

void Button::Render(Skin::Base* skin) {
    skin->DrawButton(this, m_bDepressed && IsHovered(), IsHovered());
    renderText(skin);
}

} // namespace Gwen::Controls
