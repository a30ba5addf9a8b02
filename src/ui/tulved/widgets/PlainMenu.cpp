/*
 * Builds menus and tool bars out of docked children. Each way of adding an item ends in the
 * virtual OnAddItem, which is where the three kinds differ: a plain menu sizes the item and leaves
 * the icon margin, while both tool bars go through addItemDocked with a dock side of their own.
 * Submenu handling and radio walk the children and pick out the menu items by cast, since dividers
 * are children as well. In radio mode the items share one handler, and the checked state lives in
 * the items themselves.
 */
#include "ui/tulved/widgets/PlainMenu.h"

#include <algorithm>
#include <vector>
#include "ui/tulved/gwen/Skin.h"

namespace Gwen::Controls {

PlainMenu::PlainMenu(Base* parent, const std::string& name) : Base(parent, name) {
    SetBounds(0, 0, 10, 18);
    SetPadding(Padding(0, 0, 0, 0));
}

MenuItem* PlainMenu::AddItem(const std::string& text, const std::string& imageName, Event::Handler* handler,
                             Event::Handler::Function method) {
    auto* item = new MenuItem(this);
    item->SetText(text);
    item->SetImage(imageName);
    if (handler && method) item->onMenuItemSelected.Add(handler, method);
    // Comes after the text and picture are set, because OnAddItem sizes the item to its contents.
    OnAddItem(item);
    return item;
}

MenuItem* PlainMenu::AddItem(const std::string& text, Event::Handler* handler, Event::Handler::Function method) {
    return AddItem(text, "", handler, method);
}

void PlainMenu::AddDivider() {
    auto* divider = new PlainMenuDivider(this);
    divider->SetHeight(1);
    divider->Dock(Pos::Top);
    divider->SetMargin(Margin(0, 0, iconMargin(), 4));
}

void PlainMenu::AddDividerHorizontal() {
    auto* divider = new PlainMenuDividerHorizontal(this);
    divider->SetWidth(1);
    divider->Dock(Pos::Left | Pos::CenterV);
    divider->SetMargin(Margin(iconMargin(), 4, 0, 0));
}

void PlainMenu::Close() { SetHidden(true); }

void PlainMenu::OnAddItem(MenuItem* item) {
    item->Dock(Pos::Top | Pos::Left | Pos::KeepWidth);
    item->SetTextPadding(Padding(0, 0, iconMargin(), 16));
    item->SizeToContents();
    item->SetAlignment(Pos::Left | Pos::CenterV);
}

void PlainMenu::DeleteAllItems() {
    // Works from a copy of the list, so the loop does not depend on the children staying as they
    // are while deletions are requested. Dividers go with the items.
    const std::vector<Base*> children(GetChildren().begin(), GetChildren().end());
    for (Base* child : children) child->DelayedDelete();
}

void PlainMenu::CloseAllSubmenus() {
    for (Base* child : GetChildren()) {
        if (auto* item = dynamic_cast<MenuItem*>(child)) item->CloseMenu();
    }
}

bool PlainMenu::HasOpenSubmenu() const {
    return std::any_of(GetChildren().begin(), GetChildren().end(), [](Base* child) {
        auto* item = dynamic_cast<MenuItem*>(child);
        return item && item->IsMenuOpen();
    });
}

void PlainMenu::CloseMenus() {
    CloseAllSubmenus();
    // On a tool bar this call does nothing, as Toolbar::Close is empty, so there only the submenus
    // close.
    Close();
}

void PlainMenu::Render(Skin::Base* skin) { skin->DrawMenu(this, m_bIconMarginDisabled); }

void PlainMenuDivider::Render(Skin::Base* skin) { skin->DrawMenuDivider(this); }

void PlainMenuDividerHorizontal::Render(Skin::Base* skin) { skin->DrawMenuDivider(this); }

// --- Toolbar

Toolbar::Toolbar(Base* parent, const std::string& name) : PlainMenu(parent, name) {
    Dock(Pos::Top);
    SetPadding(Padding(0, 0, 0, 0));
    SetDrawBackground(false);
}

MenuItem* Toolbar::AddItem(MenuItem* item) {
    if (!item) return nullptr;
    item->SetParent(this);
    OnAddItem(item);
    return item;
}

void Toolbar::addItemDocked(MenuItem* item, int dock) {
    item->Dock(dock);
    item->SetPadding(Padding(2, 2, 2, 2));
    item->SetCheckable(true);
    item->SetOnStrip(false);
    // Items added before radio was switched on stay unbound.
    if (m_bRadio) item->onPress.Add(this, &Toolbar::OnItemPressed);
    item->SizeToContents();
    item->SetAlignment(Pos::Left | Pos::CenterV);
}

void Toolbar::OnAddItem(MenuItem* item) { addItemDocked(item, Pos::Top); }

void Toolbar::OnItemPressed(Base* pressed) {
    // Items stay bound after radio is switched off, so the mode is asked again at each press.
    if (!m_bRadio) return;
    for (Base* child : GetChildren()) {
        if (auto* item = dynamic_cast<MenuItem*>(child)) item->SetChecked(false);
    }
    // Set after the loop has cleared every item, the pressed one included; the other order would
    // leave none checked.
    if (auto* item = dynamic_cast<MenuItem*>(pressed)) item->SetChecked(true);
}

ToolbarStrip::ToolbarStrip(Base* parent, const std::string& name) : Toolbar(parent, name) {
    SetBounds(0, 0, 200, 16);
}

void ToolbarStrip::OnAddItem(MenuItem* item) { addItemDocked(item, Pos::Left); }

void ToolbarStrip::Render(Skin::Base* skin) { skin->DrawMenuStrip(this); }

} // namespace Gwen::Controls
