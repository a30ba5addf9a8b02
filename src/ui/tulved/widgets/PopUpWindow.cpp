/*
 * Builds the pop-up's frame and keeps it beside its anchor. SetAnchor ties the two together by
 * attaching the pop-up and listening to the anchor's layout and deletion, and letAnchorGo undoes
 * all three. A change of anchor, placement, size or dock, a show, and a layout of the anchor lead
 * to Reposition, which finds a spot in canvas coordinates and turns it into the parent's. The
 * pop-up does not own m_Anchor, so it is read through GetAnchor, which drops it once it is no
 * longer in the canvas's tree.
 */
#include "ui/tulved/widgets/PopUpWindow.h"

#include <vector>
#include "ui/tulved/widgets/ImageButton.h"
#include "ui/tulved/gwen/Controls/Canvas.h"
#include "ui/tulved/gwen/Controls/Label.h"
#include "ui/tulved/gwen/Skin.h"

namespace Gwen::Controls {

PopUpWindow::PopUpWindow(Base* parent, const std::string& name) : Base(parent, name) {
    m_TitleBar = new Base(this);
    m_TitleBar->Dock(Pos::Top | Pos::KeepHeight);
    m_TitleBar->SetMargin(Margin(15, 0, 15, 15));
    m_TitleBar->SetHeight(15);

    m_TitleLabel = new Label(m_TitleBar);
    m_TitleLabel->SetAlignment(Pos::Center);
    m_TitleLabel->SetText("");
    m_TitleLabel->Dock(Pos::Fill);

    m_CloseButton = new ImageButton(m_TitleBar, "closeButton");
    m_CloseButton->SetImageIndex(3);
    m_CloseButton->Dock(Pos::Right | Pos::KeepWidth | Pos::KeepHeight);
    m_CloseButton->SetMargin(Margin(2, 2, 0, 0));
    m_CloseButton->SetTabable(false);
    m_CloseButton->onPress.Add(this, &PopUpWindow::onCloseButton);

    auto* content = new Base(this);
    content->SetPadding(Padding(3, 15, 15, 15));
    content->Dock(Pos::Fill);
    // Set last, after the title bar and the content panel exist, so that those two are children of
    // the pop-up itself and not of the panel.
    m_InnerPanel = content;

    BringToFront();
    SetTabable(false);
    SetSize(128, 128);
    SetKeyboardInputEnabled(true);
    SetMouseInputEnabled(true);
}

void PopUpWindow::SetTitleBarHidden(bool hidden) { m_TitleBar->SetHidden(hidden); }

void PopUpWindow::SetTitle(const std::string& title) {
    m_TitleLabel->SetText(title);
    SetName(title);
}

void PopUpWindow::ShowCloseButton(bool show) { m_CloseButton->SetHidden(!show); }

Base* PopUpWindow::GetAnchor() {
    // An anchor that left the canvas's tree (deleted with a parent) is gone.
    if (m_Anchor) {
        Canvas* canvas = GetCanvas();
        bool found = false;
        if (canvas) {
            std::vector<Base*> open{canvas};
            while (!open.empty() && !found) {
                Base* c = open.back();
                open.pop_back();
                // Compares addresses only; m_Anchor is not dereferenced before it has been found
                // in the tree. Without a canvas nothing is found and the anchor is forgotten.
                if (c == m_Anchor) found = true;
                for (Base* child : c->GetChildren()) open.push_back(child);
            }
        }
        if (!found) m_Anchor = nullptr;
    }
    return m_Anchor;
}

void PopUpWindow::letAnchorGo() {
    if (Base* anchor = GetAnchor()) {
        anchor->DetachPopup(this);
        anchor->onLayoutDone.RemoveHandler(this);
        anchor->onDelete.RemoveHandler(this);
    }
    m_Anchor = nullptr;
}

void PopUpWindow::SetAnchor(Base* anchor, int placement) {
    // Lets go first, so setting the same anchor again does not leave its handlers registered
    // twice.
    letAnchorGo();
    m_Anchor = anchor;
    m_iPlacement = placement;
    if (!anchor) return;
    anchor->AttachPopup(this);
    anchor->onLayoutDone.Add(this, &PopUpWindow::onAnchorLayout);
    anchor->onDelete.Add(this, &PopUpWindow::onAnchorDeleted);
    Reposition();
}

void PopUpWindow::SetPlacement(int placement) {
    m_iPlacement = placement;
    Reposition();
}

void PopUpWindow::onAnchorLayout(Base*) { Reposition(); }

void PopUpWindow::onAnchorDeleted(Base*) {
    // Cleared at once, so nothing later, the delayed deletion included, reaches for the anchor
    // that is going away.
    m_Anchor = nullptr;
    if (m_bDeleteOnClose) DelayedDelete();
}

void PopUpWindow::Reposition() {
    // A hidden pop-up is placed when it shows again. Asked first: the
    // anchor's check walks the whole canvas, and every layout of an anchor
    // asks its pop-up, shown or not, in every frame of the editor.
    if (Hidden()) return;
    Base* anchor = GetAnchor();
    Canvas* canvas = GetCanvas();
    if (!anchor || !canvas) return;
    Point p;
    int x = 0, y = 0;
    if (m_iPlacement == 2) {
        p = anchor->LocalPosToCanvas(Point(anchor->Width(), anchor->Height() / 2));
        x = p.x;
        // Centres the pop-up on the middle of the anchor's side: with that point at y 300 and a
        // height of 128, the top is at 236.
        y = p.y - Height() / 2;
    } else if (m_iPlacement == 4) {
        p = anchor->LocalPosToCanvas(Point(0, anchor->Height() / 2));
        x = p.x;
        y = p.y - Height() / 2;
    } else {
        p = anchor->LocalPosToCanvas(Point(anchor->Width() / 2, anchor->Height()));
        x = p.x - Width() / 2;
        y = p.y;
    }
    // Inside the canvas; a pop-up too large for it keeps the top left.
    if (x + Width() > canvas->Width()) x = canvas->Width() - Width();
    if (y + Height() > canvas->Height()) y = canvas->Height() - Height();
    // Must follow the right and bottom limits: a pop-up 128 wide in a canvas 100 wide gets x = -28
    // there and 0 here.
    if (x < 0) x = 0;
    if (y < 0) y = 0;
    // SetPos counts from the parent, not the canvas: with the parent at x 50, a canvas x of 200
    // becomes 150.
    const Point origin = GetParent() ? GetParent()->LocalPosToCanvas() : Point(0, 0);
    SetPos(x - origin.x, y - origin.y);
    BringToFront();
}

void PopUpWindow::Dock(int) {
    Base::Dock(Pos::None);
    Reposition();
}

bool PopUpWindow::SetSize(int w, int h) {
    Base::SetSize(w, h);
    Reposition();
    return true;
}

void PopUpWindow::SetHidden(bool hidden) {
    Base::SetHidden(hidden);
    if (hidden) {
        onHidden.Call(this);
    } else {
        Reposition();
    }
}

void PopUpWindow::Touch() {
    BringToFront();
    Base::Touch();
}

bool PopUpWindow::IsOnTop() {
    Base* parent = GetParent();
    if (!parent) return true;
    const auto& siblings = parent->GetChildren();
    // Searches from the end of the sibling list and lets the first pop-up found decide, so
    // controls of other kinds above it do not count.
    for (auto it = siblings.rbegin(); it != siblings.rend(); ++it) {
        if (dynamic_cast<PopUpWindow*>(*it)) return *it == this;
    }
    return false;
}

void PopUpWindow::Focus() {
    Canvas* canvas = GetCanvas();
    if (!canvas || HasFocus() || !GetKeyboardInputEnabled()) return;
    Base* anchor = GetAnchor();
    if (anchor && canvas->GetKeyboardFocus() == anchor) return;
    Base::Focus();
}

void PopUpWindow::onCloseButton(Base*) {
    // Hiding comes first, so onHidden fires before onClosed. Without delete-on-close the pop-up is
    // hidden and detached but lives on, and onClosed stays silent.
    SetHidden(true);
    if (Base* anchor = GetAnchor()) anchor->DetachPopup(this);
    if (!m_bDeleteOnClose) return;
    DelayedDelete();
    onClosed.Call(this);
}

void PopUpWindow::Render(Skin::Base* skin) { skin->DrawPopUpWindow(this, m_TitleBar->Height(), m_iPlacement, true); }

} // namespace Gwen::Controls
