#pragma once
// The editor's menus and tool bars.
//
// PlainMenu: a menu that is an ordinary control: its items are docked, it
// never closes itself when the user clicks elsewhere, hovering does not
// open submenus, and it makes dividers in either direction. Unless the
// icon margin is disabled, items and dividers leave 24 pixels for icons.
// Toolbar: a plain menu docked at the top whose checkable items stack from
// the top; it never hides, and with radio on a press checks the pressed
// item alone. ToolbarStrip: a tool bar whose items line up from the left.
#include <string>
#include "ui/tulved/gwen/Controls/MenuItem.h"

namespace Gwen::Controls {

class PlainMenu : public Base {
public:
    explicit PlainMenu(Base* parent, const std::string& name = "");

    // An item with the text and picture; the handler's method hears its
    // onMenuItemSelected when both are given.
    virtual MenuItem* AddItem(const std::string& text, const std::string& imageName,
                              Event::Handler* handler = nullptr, Event::Handler::Function method = nullptr);
    virtual MenuItem* AddItem(const std::string& text, Event::Handler* handler = nullptr,
                              Event::Handler::Function method = nullptr);
    virtual void AddDivider();
    virtual void AddDividerHorizontal();
    // Hides the menu.
    virtual void Close();
    virtual bool ReservedQuery() { return false; }
    virtual bool HoverOpensSubmenu() { return false; }
    virtual void OnAddItem(MenuItem* item);

    // Every child asks for its deletion.
    void DeleteAllItems();
    void CloseAllSubmenus();
    bool HasOpenSubmenu() const;
    bool IsIconMarginDisabled() const { return m_bIconMarginDisabled; }

    bool IsMenuComponent() override { return false; }
    void CloseMenus() override;
    void Render(Skin::Base* skin) override;

protected:
    int iconMargin() const { return m_bIconMarginDisabled ? 0 : 24; }

private:
    bool m_bIconMarginDisabled = false;
};

class Toolbar : public PlainMenu {
public:
    explicit Toolbar(Base* parent, const std::string& name = "");

    using PlainMenu::AddItem;
    // Moves an existing item onto the tool bar.
    virtual MenuItem* AddItem(MenuItem* item);
    virtual void SetRadio(bool radio) { m_bRadio = radio; }
    virtual void OnItemPressed(Base* pressed);

    void Close() override {}
    void OnAddItem(MenuItem* item) override;
    bool IsRadio() const { return m_bRadio; }

protected:
    void addItemDocked(MenuItem* item, int dock);

private:
    bool m_bRadio = false;
};

class ToolbarStrip : public Toolbar {
public:
    explicit ToolbarStrip(Base* parent, const std::string& name = "");

    void OnAddItem(MenuItem* item) override;
    void Render(Skin::Base* skin) override;
};

// A one-pixel line between the items of a vertical menu.
class PlainMenuDivider : public Base {
public:
    explicit PlainMenuDivider(Base* parent) : Base(parent) {}
    void Render(Skin::Base* skin) override;
};

// A one-pixel line between the items of a strip.
class PlainMenuDividerHorizontal : public Base {
public:
    explicit PlainMenuDividerHorizontal(Base* parent) : Base(parent) {}
    void Render(Skin::Base* skin) override;
};

} // namespace Gwen::Controls
