#pragma once
// An entry of a tree: a toggle, a title and, below the title and indented,
// a panel of child entries that shows while the entry is open. An entry
// sizes itself to its title and its open children in every layout pass,
// after the children have sized themselves, so a whole tree settles in one
// pass however deep it is opened.
//
// Selection lives in the entries; the tree control keeps no pointer to a
// selected entry, so an entry may be deleted while selected.
#include <string>
#include "ui/tulved/gwen/Controls/Button.h"

namespace Gwen::Controls {

class TreeControl;

// The open and closed toggle of a tree entry. The alternative look asks the
// skin for its second pair of pictures.
class OpenToggleButton : public Button {
public:
    explicit OpenToggleButton(Base* parent, const std::string& name = "");

    void SetToggleState(bool open);
    bool GetToggleState() const { return m_bToggleState; }
    void Toggle() { SetToggleState(!m_bToggleState); }
    void SetAlternativeLook(bool alternative) { m_bAlternative = alternative; }
    bool IsAlternativeLook() const { return m_bAlternative; }

    void Render(Skin::Base* skin) override;

    // Every change of the state, then onToggleOn or onToggleOff.
    Event::Caller onToggle;
    Event::Caller onToggleOn;
    Event::Caller onToggleOff;

protected:
    void OnPress() override;

private:
    bool m_bToggleState = false;
    bool m_bAlternative = false;
};

} // namespace Gwen::Controls

namespace Gwen::ControlsInternal {

// The title of a tree entry: pressed it selects the entry.
class TreeNodeText : public Controls::Button {
public:
    explicit TreeNodeText(Controls::Base* parent);

    void OnMouseDoubleClickLeft(int x, int y) override;
    void Render(Skin::Base* skin) override;

    // After a left double click was handled as a press.
    Event::Caller onDoubleClick;
};

} // namespace Gwen::ControlsInternal

namespace Gwen::Controls {

class TreeNode : public Base {
public:
    static constexpr int titleHeight = 16;
    static constexpr int indent = 16;

    explicit TreeNode(Base* parent, const std::string& name = "");

    // A child entry docked below the others and bound to this entry's tree.
    virtual TreeNode* AddNode(const std::string& label);

    void SetText(const std::string& text);
    const std::string& GetText() const;
    void SetRoot(bool root) { m_bRoot = root; }
    bool IsRoot() const { return m_bRoot; }
    void SetTreeControl(TreeControl* tree) { m_TreeControl = tree; }
    TreeControl* GetTreeControl() const { return m_TreeControl; }

    virtual void Open();
    virtual void Close();
    // Opens this entry and every entry below it, also those inside other
    // controls of its panel.
    void ExpandAll();
    bool IsOpen() const;

    ControlsInternal::TreeNodeText* GetButton() const { return m_Title; }
    OpenToggleButton* GetToggleButton() const { return m_ToggleButton; }

    void SetSelectable(bool selectable) { m_bSelectable = selectable; }
    bool IsSelectable() const { return m_bSelectable; }
    bool IsSelected() const { return m_bSelected; }
    // Fires onSelectChange, then onSelect or onUnselect, when it changes.
    void SetSelected(bool selected, bool fireEvents = true);
    // Unselects this entry and every entry below it.
    void DeselectAll();

    void Render(Skin::Base* skin) override;

    // The title was pressed.
    Event::Caller onNamePress;
    Event::Caller onSelectChange;
    Event::Caller onSelect;
    Event::Caller onUnselect;

protected:
    void PostLayout(Skin::Base* skin) override;
    // The panel that holds the child entries (for a tree, its scrolled
    // content).
    Base* contentPanel() const;
    virtual void OnTitlePress(Base* control);
    virtual void OnToggleChanged(Base* control);

    TreeControl* m_TreeControl = nullptr;
    OpenToggleButton* m_ToggleButton;
    ControlsInternal::TreeNodeText* m_Title;

private:
    bool m_bRoot = false;
    bool m_bSelected = false;
    bool m_bSelectable = true;
};

} // namespace Gwen::Controls
