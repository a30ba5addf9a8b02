#pragma once
// Small controls many panels share.
//
// ImageButton: a 13 x 13 button showing one of the skin's images, tinted by
// its state; it can keep a toggle state. A release over it after a press on
// it (or Space, or an accelerator) presses it: a toggle flips, then onPress.
// Every release fires onUp.
//
// ImageMenuItem: a 16 x 16 checkable menu item showing one of the skin's
// tool images; a press does what a menu item's press does.
#include "ui/tulved/gwen/Controls/Button.h"
#include "ui/tulved/gwen/Controls/ImagePanel.h"
#include "ui/tulved/gwen/Controls/MenuItem.h"

namespace Gwen::Controls {

class ImageButton : public ImagePanel {
public:
    explicit ImageButton(Base* parent, const std::string& name = "");

    virtual void OnPress();
    virtual bool IsDepressed() const { return m_bDepressed; }
    virtual void SetImageIndex(int index) { m_iImageIndex = index; }
    int GetImageIndex() const { return m_iImageIndex; }
    virtual void SetIsToggle(bool toggle) { m_bIsToggle = toggle; }
    virtual bool IsToggle() const { return m_bIsToggle; }
    virtual bool GetToggleState() const { return m_bToggleState; }
    // Fires onToggle, then onToggleOn or onToggleOff, when it changes.
    virtual void SetToggleState(bool state);
    virtual void Toggle() { SetToggleState(!GetToggleState()); }
    virtual void Press() { OnPress(); }

    void OnMouseClickLeft(int x, int y, bool down) override;
    void OnMouseDoubleClickLeft(int x, int y) override;
    bool OnKeySpace(bool down) override;
    void AcceleratePressed() override { OnPress(); }
    bool SizeToContents() override;
    void Render(Skin::Base* skin) override;

    Event::Caller onPress;
    Event::Caller onDown;
    Event::Caller onUp;
    Event::Caller onDoubleClick;
    Event::Caller onToggle;
    Event::Caller onToggleOn;
    Event::Caller onToggleOff;

private:
    bool m_bDepressed = false;
    bool m_bIsToggle = false;
    bool m_bToggleState = false;
    int m_iImageIndex = 2;
};

class ImageMenuItem : public MenuItem {
public:
    explicit ImageMenuItem(Base* parent, const std::string& name = "");

    bool SizeToContents() override;
    void Render(Skin::Base* skin) override;

    // The skin's tool image; the owner writes it after construction.
    int imageIndex = 0;
};

} // namespace Gwen::Controls
