#pragma once
// The root of a tree: its entries live in a scrolled content panel. A
// press on an entry's title selects it alone (with multi-select on and
// Control held it is added). PropertyTree is the tree the inspectors are
// made of: its entries are property entries, each with panels of rows.
#include <string>
#include "ui/tulved/gwen/Controls/TreeNode.h"

namespace Gwen::Controls {

class ScrollControl;

class TreeControl : public TreeNode {
public:
    explicit TreeControl(Base* parent, const std::string& name = "");

    // Asks for the deletion of every entry at the next safe point.
    virtual void Clear();
    // An entry bound to this tree was made: its title presses select it.
    virtual void OnNodeAdded(TreeNode* node);

    void AllowMultiSelect(bool multiSelect) { m_bAllowMultiSelect = multiSelect; }
    bool IsMultiSelect() const { return m_bAllowMultiSelect; }
    ScrollControl* GetScrollControl() const { return m_ScrollControl; }

    void Render(Skin::Base* skin) override;

protected:
    void PostLayout(Skin::Base* skin) override;
    virtual void OnNodeSelection(Base* node);

private:
    ScrollControl* m_ScrollControl;
    bool m_bAllowMultiSelect = false;
};

// An entry of a property tree.
class PropertyTreeNode : public TreeNode {
public:
    explicit PropertyTreeNode(Base* parent, const std::string& name = "");
    void Render(Skin::Base* skin) override;
};

class PropertyTree : public TreeControl {
public:
    explicit PropertyTree(Base* parent, const std::string& name = "");

    // A root entry with the label in the content panel, docked at the top
    // and bound to this tree; it holds no panel of rows yet.
    virtual PropertyTreeNode* AddPropertyNode(const std::string& label);
};

} // namespace Gwen::Controls
