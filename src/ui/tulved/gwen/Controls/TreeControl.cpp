/*
 * Makes a tree out of an entry by hiding its title and toggle button and putting a scroll control
 * in place of its child panel. Entries report title presses through the handler hooked up in
 * OnNodeAdded, and that handler decides the selection for the whole tree.
 */
#include "ui/tulved/gwen/Controls/TreeControl.h"

#include <vector>
#include "ui/tulved/gwen/Controls/Canvas.h"
#include "ui/tulved/gwen/Controls/ScrollControl.h"
#include "ui/tulved/gwen/Skin.h"

namespace Gwen::Controls {

TreeControl::TreeControl(Base* parent, const std::string& name) : TreeNode(parent, name) {
    m_TreeControl = this;
    m_Title->SetHidden(true);
    m_ToggleButton->SetHidden(true);
    // The entry's own child panel gives way to the scrolled content panel.
    delete m_InnerPanel;
    // Cleared before the scroll control is created as a child of this tree, so nothing running
    // meanwhile can follow the deleted panel.
    m_InnerPanel = nullptr;
    m_ScrollControl = new ScrollControl(this);
    m_ScrollControl->Dock(Pos::Fill);
    m_ScrollControl->SetScroll(false, true);
    m_InnerPanel = m_ScrollControl;
    m_ToggleButton->SetToggleState(true);
    SetMouseInputEnabled(true);
    SetKeyboardInputEnabled(true);
}

void TreeControl::Clear() {
    Base* content = contentPanel();
    // A copy, so the loop does not depend on the content panel's own list staying unchanged.
    const std::vector<Base*> entries(content->GetChildren().begin(), content->GetChildren().end());
    for (Base* entry : entries) entry->DelayedDelete();
    m_ScrollControl->ScrollToTop();
}

void TreeControl::OnNodeAdded(TreeNode* node) {
    if (node) node->onNamePress.Add(this, &TreeControl::OnNodeSelection);
}

void TreeControl::OnNodeSelection(Base* control) {
    auto* node = dynamic_cast<TreeNode*>(control);
    // A press on an entry that can't be selected leaves the present selection standing.
    if (!node || !node->IsSelectable()) return;
    Canvas* canvas = GetCanvas();
    const bool add = m_bAllowMultiSelect && canvas && canvas->IsControlDown();
    // Must come before the entry is selected, or it would be cleared along with the others. When
    // adding, a press on an entry already selected takes it out again.
    if (!add) DeselectAll();
    node->SetSelected(add ? !node->IsSelected() : true);
}

void TreeControl::PostLayout(Skin::Base* skin) {
    // Sized by its owner like any control; the entries' own sizing stops
    // below it.
    Base::PostLayout(skin);
}

void TreeControl::Render(Skin::Base* skin) { skin->DrawTreeControl(this); }

PropertyTreeNode::PropertyTreeNode(Base* parent, const std::string& name) : TreeNode(parent, name) {}

void PropertyTreeNode::Render(Skin::Base* skin) {
    skin->DrawPropertyTreeNode(this, GetInnerPanel()->X(), m_Title->Height());
}

PropertyTree::PropertyTree(Base* parent, const std::string& name) : TreeControl(parent, name) {}

PropertyTreeNode* PropertyTree::AddPropertyNode(const std::string& label) {
    auto* node = new PropertyTreeNode(this);
    node->SetText(label);
    node->Dock(Pos::Top);
    node->SetRoot(true);
    node->SetTreeControl(this);
    // Called last, so an override of OnNodeAdded sees the entry with its label and tree already
    // set.
    OnNodeAdded(node);
    return node;
}

} // namespace Gwen::Controls
