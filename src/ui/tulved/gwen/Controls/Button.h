#pragma once
// A label that can be pressed. The left button going down on it fires
// onDown; every release fires onUp, and a release over the button after it
// went down on it presses it (onPress). An accelerator registered without a
// callback presses it too. It may show a picture (a texture by name) at its
// left edge or in its middle.
#include <functional>
#include <string>
#include "ui/tulved/gwen/Controls/Label.h"

namespace Gwen::Controls {

class ImagePanel;

// The press rule of clickable controls that are not buttons (image buttons,
// pills): the left button going down holds the mouse focus and fires
// onDown; its release runs press when the pointer is still over the control
// after going down on it, then lets go and fires onUp.
void ClickOnRelease(Base* control, bool down, bool& depressed, const std::function<void()>& press,
                    Event::Caller& onDown, Event::Caller& onUp);

class Button : public Label {
public:
    explicit Button(Base* parent, const std::string& name = "");

    // An empty name removes the picture.
    virtual void SetImage(const std::string& textureName, bool center = false);
    ImagePanel* GetImage() const { return m_Image; }
    bool IsDepressed() const { return m_bDepressed; }
    virtual void SetDepressed(bool depressed) { m_bDepressed = depressed; }

    void OnMouseClickLeft(int x, int y, bool down) override;
    void AcceleratePressed() override { OnPress(); }
    void Render(Skin::Base* skin) override;

    Event::Caller onPress;
    Event::Caller onDown;
    Event::Caller onUp;

protected:
    virtual void OnPress() { onPress.Call(this); }
    void Layout(Skin::Base* skin) override;

private:
    ImagePanel* m_Image = nullptr;
    bool m_bCenterImage = false;
    bool m_bDepressed = false;
};

} // namespace Gwen::Controls
