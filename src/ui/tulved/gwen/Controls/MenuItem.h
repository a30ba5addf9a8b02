#pragma once
// The entries of menus and tool bars, and the plain floating Menu that holds
// them.
//
// A press of an item with a submenu opens or closes the submenu. A press of
// one without a submenu that is checkable, or that is not on a strip, flips
// its checked state (onCheckChange, then onChecked or onUnChecked), fires
// onMenuItemSelected, asks the canvas to close menus and then fires onPress.
// A submenu is a pop-up on the canvas attached to its item, so it hides with
// the item's window and dies with the item.
#include <string>
#include "ui/tulved/gwen/Controls/Button.h"

namespace Gwen::Controls {

class Menu;

class MenuItem : public Button {
public:
    explicit MenuItem(Base* parent, const std::string& name = "");
    ~MenuItem() override;

    void SetCheckable(bool checkable) { m_bCheckable = checkable; }
    bool IsCheckable() const { return m_bCheckable; }
    void SetChecked(bool checked);
    bool GetChecked() const { return m_bChecked; }
    void SetOnStrip(bool onStrip) { m_bOnStrip = onStrip; }
    bool IsOnStrip() const { return m_bOnStrip; }

    // The submenu, made on first use.
    Menu* GetMenu();
    bool HasMenu() const { return m_Menu != nullptr; }
    bool IsMenuOpen() const;
    void OpenMenu();
    void CloseMenu();
    void ToggleMenu();

    bool IsMenuComponent() override { return true; }
    void CloseMenus() override;
    void OnMouseEnter() override;
    void Render(Skin::Base* skin) override;

    Event::Caller onMenuItemSelected;
    Event::Caller onChecked;
    Event::Caller onUnChecked;
    Event::Caller onCheckChange;

protected:
    void OnPress() override;

private:
    friend class Menu;
    Menu* m_Menu = nullptr;
    bool m_bOnStrip = false;
    bool m_bCheckable = false;
    bool m_bChecked = false;
};

class Menu : public Base {
public:
    explicit Menu(Base* parent, const std::string& name = "");
    ~Menu() override;

    virtual MenuItem* AddItem(const std::string& text, const std::string& imageName = "");
    virtual void AddDivider();
    // Hides the menu and the submenus open from it.
    virtual void Close();
    void CloseAllSubmenus();
    bool HasOpenSubmenu() const;
    // Whether hovering an item opens its submenu.
    virtual bool HoverOpensSubmenu() { return true; }
    void SetDisableIconMargin(bool disable) { m_bDisableIconMargin = disable; }
    bool GetDisableIconMargin() const { return m_bDisableIconMargin; }
    // The item this menu opens from, or none for a menu of its own.
    MenuItem* GetOwnerItem() const { return m_OwnerItem; }

    bool IsMenuComponent() override { return true; }
    void CloseMenus() override;
    void RenderUnder(Skin::Base* skin) override;
    void Render(Skin::Base* skin) override;

protected:
    virtual void OnAddItem(MenuItem* item);
    void Layout(Skin::Base* skin) override;

private:
    friend class MenuItem;
    MenuItem* m_OwnerItem = nullptr;
    bool m_bDisableIconMargin = false;
};

// A one-pixel line between the items of a menu.
class MenuDivider : public Base {
public:
    explicit MenuDivider(Base* parent) : Base(parent) {}
    void Render(Skin::Base* skin) override;
};

} // namespace Gwen::Controls
