#include "ui/tulved/gwen/Controls/MenuItem.h"

#include <algorithm>
#include "ui/tulved/gwen/Controls/Canvas.h"
#include "ui/tulved/gwen/Renderer.h"
#include "ui/tulved/gwen/Skin.h"

namespace Gwen::Controls {

MenuItem::MenuItem(Base* parent, const std::string& name) : Button(parent, name) {
    SetTabable(false);
    SetAlignment(Pos::Left | Pos::CenterV);
}

MenuItem::~MenuItem() {
    if (!m_Menu) return;
    Menu* menu = m_Menu;
    m_Menu = nullptr;
    menu->m_OwnerItem = nullptr;
    delete menu;
}

void MenuItem::SetChecked(bool checked) {
    if (checked == m_bChecked) return;
    m_bChecked = checked;
    Event::CallStateChange(onCheckChange, onChecked, onUnChecked, checked, this);
}

Menu* MenuItem::GetMenu() {
    if (m_Menu) return m_Menu;
    Base* holder = GetCanvas();
    if (!holder) holder = this;
    m_Menu = new Menu(holder);
    m_Menu->m_OwnerItem = this;
    m_Menu->SetHidden(true);
    AttachPopup(m_Menu);
    return m_Menu;
}

bool MenuItem::IsMenuOpen() const { return m_Menu && !m_Menu->Hidden(); }

void MenuItem::OpenMenu() {
    if (!m_Menu) return;
    m_Menu->SetHidden(false);
    m_Menu->BringToFront();
    // Below an item on a strip, beside one in a menu.
    const Point p = LocalPosToCanvas(m_bOnStrip ? Point(0, Height()) : Point(Width(), 0));
    const Point origin = m_Menu->GetParent() ? m_Menu->GetParent()->LocalPosToCanvas() : Point(0, 0);
    m_Menu->SetPos(p.x - origin.x, p.y - origin.y);
}

void MenuItem::CloseMenu() {
    if (!m_Menu) return;
    m_Menu->Close();
}

void MenuItem::ToggleMenu() {
    if (IsMenuOpen()) {
        CloseMenu();
    } else {
        OpenMenu();
    }
}

void MenuItem::CloseMenus() {
    Button::CloseMenus();
    CloseMenu();
}

void MenuItem::OnMouseEnter() {
    Button::OnMouseEnter();
    auto* menu = dynamic_cast<Menu*>(GetParent());
    if (!menu || !menu->HoverOpensSubmenu()) return;
    menu->CloseAllSubmenus();
    OpenMenu();
}

void MenuItem::OnPress() {
    if (m_Menu) {
        // In a menu whose items open on hover the submenu is open already
        // and stays so; elsewhere a press opens and closes it.
        auto* menu = dynamic_cast<Menu*>(GetParent());
        if (!m_bOnStrip && menu && menu->HoverOpensSubmenu()) {
            OpenMenu();
        } else {
            ToggleMenu();
        }
    } else if (m_bCheckable || !m_bOnStrip) {
        SetChecked(!m_bChecked);
        onMenuItemSelected.Call(this);
        if (Canvas* canvas = GetCanvas()) canvas->CloseMenus();
    }
    Button::OnPress();
}

void MenuItem::Render(Skin::Base* skin) {
    skin->DrawButton(this, IsDepressed() || IsMenuOpen(), IsHovered());
    Renderer::Base* render = skin->GetRender();
    if (m_bCheckable && m_bChecked) {
        render->SetDrawColor(GetTextColor());
        skin->DrawCheck(Rect(4, (Height() - 16) / 2, 16, 16));
    }
    renderText(skin);
    if (m_Menu && !m_bOnStrip) {
        render->SetDrawColor(GetTextColor());
        skin->DrawArrowRight(Rect(Width() - 15, (Height() - 15) / 2, 15, 15));
    }
}

// --- Menu

Menu::Menu(Base* parent, const std::string& name) : Base(parent, name) {
    SetBounds(0, 0, 10, 10);
    SetPadding(Padding(2, 2, 2, 2));
}

Menu::~Menu() {
    if (m_OwnerItem) m_OwnerItem->m_Menu = nullptr;
}

MenuItem* Menu::AddItem(const std::string& text, const std::string& imageName) {
    auto* item = new MenuItem(this);
    item->SetText(text);
    if (!imageName.empty()) item->SetImage(imageName);
    OnAddItem(item);
    return item;
}

void Menu::OnAddItem(MenuItem* item) {
    item->SetTextPadding(Padding(0, 0, m_bDisableIconMargin ? 0 : 24, 16));
    item->Dock(Pos::Top);
    item->SizeToContents();
    item->SetAlignment(Pos::Left | Pos::CenterV);
    Invalidate();
}

void Menu::AddDivider() {
    auto* divider = new MenuDivider(this);
    divider->SetHeight(1);
    divider->Dock(Pos::Top);
    divider->SetMargin(Margin(0, 0, m_bDisableIconMargin ? 0 : 24, 4));
    Invalidate();
}

void Menu::Close() {
    CloseAllSubmenus();
    SetHidden(true);
}

void Menu::CloseAllSubmenus() {
    for (Base* child : GetChildren()) {
        if (auto* item = dynamic_cast<MenuItem*>(child)) item->CloseMenu();
    }
}

bool Menu::HasOpenSubmenu() const {
    return std::any_of(GetChildren().begin(), GetChildren().end(), [](Base* child) {
        auto* item = dynamic_cast<MenuItem*>(child);
        return item && item->IsMenuOpen();
    });
}

void Menu::CloseMenus() {
    Base::CloseMenus();
    Close();
}

void Menu::Layout(Skin::Base* skin) {
    Base::Layout(skin);
    // As wide as the widest entry, as tall as all of them.
    int width = 10;
    int height = GetPadding().top + GetPadding().bottom;
    for (Base* child : GetChildren()) {
        if (child->Hidden()) continue;
        const Margin& m = child->GetMargin();
        width = std::max(width, child->Width() + m.left + m.right + GetPadding().left + GetPadding().right);
        height += child->Height() + m.top + m.bottom;
    }
    SetSize(width, height);
}

void Menu::RenderUnder(Skin::Base* skin) { skin->DrawShadow(this); }

void Menu::Render(Skin::Base* skin) { skin->DrawMenu(this, m_bDisableIconMargin); }

void MenuDivider::Render(Skin::Base* skin) { skin->DrawMenuDivider(this); }

} // namespace Gwen::Controls
