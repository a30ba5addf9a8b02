/*
 * Assembles a window from a draggable title bar, a close button, a title label and a content
 * panel, and moves it on and off a modal layer. MakeModal puts the window inside a layer on the
 * canvas, so from then on the layer owns its place in the tree. Each way out clears m_Modal before
 * asking for the layer's deletion, whether the window is closed or deleted.
 */
#include "ui/tulved/gwen/Controls/WindowControl.h"

#include "ui/tulved/gwen/Controls/Canvas.h"
#include "ui/tulved/gwen/Controls/Dragger.h"
#include "ui/tulved/gwen/Controls/Modal.h"
#include "ui/tulved/gwen/Skin.h"

namespace Gwen::Controls {

WindowControl::WindowControl(Base* parent, const std::string& name) : Base(parent, name) {
    m_TitleBar = new ControlsInternal::Dragger(this);
    m_TitleBar->SetHeight(24);
    m_TitleBar->Dock(Pos::Top);
    m_TitleBar->SetTarget(this);

    m_CloseButton = new ControlsInternal::WindowCloseButton(m_TitleBar);
    m_CloseButton->SetSize(24, 24);
    m_CloseButton->Dock(Pos::Right);
    m_CloseButton->onPress.Add(this, &WindowControl::onCloseButton);

    m_Title = new Label(m_TitleBar);
    m_Title->SetAlignment(Pos::Left | Pos::CenterV);
    m_Title->SetTextPadding(Padding(0, 0, 8, 4));
    // Lets presses on the text reach the title bar, so the window can be dragged by its title.
    m_Title->SetMouseInputEnabled(false);
    m_Title->Dock(Pos::Fill);

    // Created last, so the title bar is not put inside it.
    Base* content = new Base(this);
    content->SetMargin(Margin(2, 4, 4, 4));
    content->Dock(Pos::Fill);
    m_InnerPanel = content;

    SetRestrictToParent(true);
    SetSize(300, 200);
    onDelete.Add(this, &WindowControl::onDeleting);
    BringToFront();
}

void WindowControl::SetTitle(const std::string& title) { m_Title->SetText(title); }

const std::string& WindowControl::GetTitle() const { return m_Title->GetText(); }

void WindowControl::SetClosable(bool closable) { m_CloseButton->SetHidden(!closable); }

bool WindowControl::IsClosable() const { return !m_CloseButton->Hidden(); }

void WindowControl::MakeModal(bool invisible) {
    Canvas* canvas = GetCanvas();
    // A window that is already modal, or has no canvas, is left as it is.
    if (m_Modal || !canvas) return;
    m_Modal = new ControlsInternal::Modal(canvas);
    m_Modal->SetDrawBackground(!invisible);
    SetParent(m_Modal);
}

void WindowControl::DestroyModal() {
    if (!m_Modal) return;
    ControlsInternal::Modal* modal = m_Modal;
    m_Modal = nullptr;
    // The window must leave the layer before the layer is deleted, or it would go with it. It
    // lands on the layer's parent, the canvas, whatever its parent was before MakeModal.
    SetParent(modal->GetParent());
    modal->DelayedDelete();
}

void WindowControl::CloseButtonPressed() {
    SetHidden(true);
    DestroyModal();
    // Without delete-on-close the window stays alive but hidden, and can be shown again.
    if (m_bDeleteOnClose) DelayedDelete();
}

void WindowControl::onCloseButton(Base*) { CloseButtonPressed(); }

void WindowControl::onDeleting(Base*) {
    // The layer goes with the window; it holds the window, so the window
    // is deleted with it if it comes first.
    if (!m_Modal) return;
    ControlsInternal::Modal* modal = m_Modal;
    m_Modal = nullptr;
    modal->DelayedDelete();
}

void WindowControl::Touch() {
    BringToFront();
    Base::Touch();
}

bool WindowControl::IsOnTop() {
    if (!Base::IsOnTop()) return false;
    // A modal window is on top when its layer is.
    return !m_Modal || m_Modal->IsOnTop();
}

void WindowControl::Render(Skin::Base* skin) { skin->DrawWindow(this, m_TitleBar->Bottom(), IsOnTop()); }

} // namespace Gwen::Controls

namespace Gwen::ControlsInternal {

void WindowCloseButton::Render(Skin::Base* skin) {
    // The pressed look needs the pointer over the button too, so dragging off while holding shows
    // it released.
    skin->DrawWindowCloseButton(this, IsDepressed() && IsHovered(), IsHovered(), IsDisabled());
}

} // namespace Gwen::ControlsInternal
