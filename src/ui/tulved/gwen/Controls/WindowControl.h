#pragma once
// A window: a title bar that drags it (kept inside its parent), a title, a
// close button, and a content panel that takes the children added to it.
// The close button hides the window, gives the canvas back when the window
// was modal and, with delete-on-close, deletes it at the next safe point.
// Touching the window or anything in it brings it in front of its siblings.
#include <string>
#include "ui/tulved/gwen/Controls/Button.h"

namespace Gwen::ControlsInternal {
class Dragger;
class Modal;
} // namespace Gwen::ControlsInternal

namespace Gwen::Controls {

class WindowControl : public Base {
public:
    explicit WindowControl(Base* parent, const std::string& name = "");

    void SetTitle(const std::string& title);
    const std::string& GetTitle() const;
    // Shows or hides the close button.
    void SetClosable(bool closable);
    bool IsClosable() const;
    void SetDeleteOnClose(bool deleteOnClose) { m_bDeleteOnClose = deleteOnClose; }
    bool GetDeleteOnClose() const { return m_bDeleteOnClose; }

    // Puts the window on a layer over the whole canvas that takes every
    // press outside it; the layer is dimmed unless invisible is true.
    void MakeModal(bool invisible = false);
    // Gives the canvas back: the window returns onto the canvas.
    void DestroyModal();
    bool IsModal() const { return m_Modal != nullptr; }

    virtual void CloseButtonPressed();

    void Touch() override;
    bool IsOnTop() override;
    void Render(Skin::Base* skin) override;

    ControlsInternal::Dragger* GetTitleBar() const { return m_TitleBar; }
    Label* GetTitleLabel() const { return m_Title; }
    Button* GetCloseButton() const { return m_CloseButton; }

private:
    void onCloseButton(Base* control);
    void onDeleting(Base* control);

    ControlsInternal::Dragger* m_TitleBar;
    Label* m_Title;
    Button* m_CloseButton;
    ControlsInternal::Modal* m_Modal = nullptr;
    bool m_bDeleteOnClose = false;
};

} // namespace Gwen::Controls

namespace Gwen::ControlsInternal {

// The close button of a window, drawn by the skin's own operation.
class WindowCloseButton : public Controls::Button {
public:
    explicit WindowCloseButton(Controls::Base* parent) : Controls::Button(parent) {}
    void Render(Skin::Base* skin) override;
};

} // namespace Gwen::ControlsInternal
