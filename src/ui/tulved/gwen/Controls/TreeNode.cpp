/*
 * Builds and runs one tree entry: a toggle, a title and a child panel that is hidden while closed.
 * A press on the toggle flips its state and fires onToggle, which leads to Open or Close; calling
 * either directly sets the toggle and comes back through the same event, until SetToggleState
 * finds the state unchanged and stops the loop. A press on the title fires onNamePress and selects
 * the entry here only when no tree control is set. Heights settle after layout, and Render reads
 * the resulting positions for the branch lines.
 */
#include "ui/tulved/gwen/Controls/TreeNode.h"

#include <vector>
#include "ui/tulved/gwen/Controls/TreeControl.h"
#include "ui/tulved/gwen/Skin.h"

namespace Gwen::Controls {

OpenToggleButton::OpenToggleButton(Base* parent, const std::string& name) : Button(parent, name) {
    SetSize(15, 15);
    SetTabable(false);
}

void OpenToggleButton::SetToggleState(bool open) {
    if (open == m_bToggleState) return;
    // Stored before the events fire, so callbacks read the new state and the nested call from Open
    // or Close returns above.
    m_bToggleState = open;
    Event::CallStateChange(onToggle, onToggleOn, onToggleOff, open, this);
}

void OpenToggleButton::OnPress() {
    Toggle();
    Button::OnPress();
}

void OpenToggleButton::Render(Skin::Base* skin) { skin->DrawTreeButton(this, m_bToggleState, m_bAlternative); }

} // namespace Gwen::Controls

namespace Gwen::ControlsInternal {

TreeNodeText::TreeNodeText(Controls::Base* parent) : Controls::Button(parent) {
    SetAlignment(Pos::Left | Pos::CenterV);
    SetTextPadding(Padding(0, 0, 3, 3));
    SetHeight(Controls::TreeNode::titleHeight);
    SetTabable(false);
}

void TreeNodeText::OnMouseDoubleClickLeft(int x, int y) {
    Controls::Button::OnMouseDoubleClickLeft(x, y);
    onDoubleClick.Call(this);
}

void TreeNodeText::Render(Skin::Base* skin) { renderText(skin); }

} // namespace Gwen::ControlsInternal

namespace Gwen::Controls {

namespace {
// The child entries of a tree entry; after its children's layout it
// stacks them again at their new heights and takes their height.
class TreeNodeChildPanel : public Base {
public:
    explicit TreeNodeChildPanel(Base* parent) : Base(parent) { SetMouseInputEnabled(false); }

protected:
    void PostLayout(Skin::Base*) override { SizeToChildren(false, true); }
};

// A child waiting for its delayed deletion is still in the list; counting it would keep the toggle
// visible on an entry about to be empty.
bool treeNodeHasChildren(const Base* panel) {
    for (const Base* child : panel->GetChildren()) {
        if (!child->IsPendingDelete()) return true;
    }
    return false;
}
} // namespace

TreeNode::TreeNode(Base* parent, const std::string& name) : Base(parent, name) {
    SetMouseInputEnabled(false);
    m_ToggleButton = new OpenToggleButton(this);
    m_ToggleButton->SetBounds(0, 0, 15, 15);
    m_ToggleButton->onToggle.Add(this, &TreeNode::OnToggleChanged);

    m_Title = new ControlsInternal::TreeNodeText(this);
    m_Title->Dock(Pos::Top);
    m_Title->SetMargin(Margin(0, 0, indent, 0));
    m_Title->onPress.Add(this, &TreeNode::OnTitlePress);

    // Set as the inner panel only after the toggle and title exist, so those two stay direct
    // children of the entry. Hidden with no height, it matches a toggle that starts closed.
    auto* children = new TreeNodeChildPanel(this);
    children->Dock(Pos::Top);
    children->SetMargin(Margin(0, 0, indent, 0));
    children->SetHeight(0);
    children->SetHidden(true);
    m_InnerPanel = children;
    SetHeight(titleHeight);
}

TreeNode* TreeNode::AddNode(const std::string& label) {
    auto* node = new TreeNode(this);
    node->SetText(label);
    node->Dock(Pos::Top);
    // True only when this object is the tree control itself; an entry added to another entry is no
    // root.
    node->SetRoot(dynamic_cast<TreeControl*>(this) != nullptr);
    // Bound first, so OnNodeAdded receives an entry that already knows its tree.
    node->SetTreeControl(m_TreeControl);
    if (m_TreeControl) m_TreeControl->OnNodeAdded(node);
    return node;
}

void TreeNode::SetText(const std::string& text) { m_Title->SetText(text); }

const std::string& TreeNode::GetText() const { return m_Title->GetText(); }

void TreeNode::Open() {
    m_InnerPanel->SetHidden(false);
    m_ToggleButton->SetToggleState(true);
    Invalidate();
}

void TreeNode::Close() {
    m_InnerPanel->SetHidden(true);
    m_ToggleButton->SetToggleState(false);
    Invalidate();
}

bool TreeNode::IsOpen() const { return m_ToggleButton->GetToggleState(); }

// Follows the chain of inner panels from m_InnerPanel and stops at the one that names itself as
// its inner panel.
Base* TreeNode::contentPanel() const {
    Base* panel = m_InnerPanel;
    while (panel->GetInnerPanel() != panel) panel = panel->GetInnerPanel();
    return panel;
}

namespace {
// Opens every entry among the controls below `control`, however deep: an
// entry may sit inside another control (a property panel of an entry),
// not only directly in its parent entry's panel.
void treeNodeExpandBelow(Base* control) {
    // Copied because ExpandAll fires toggle events, and a callback that adds or removes children
    // would invalidate iterators into the live list.
    const std::vector<Base*> children(control->GetChildren().begin(), control->GetChildren().end());
    for (Base* child : children) {
        if (auto* node = dynamic_cast<TreeNode*>(child)) node->ExpandAll();
        else treeNodeExpandBelow(child);
    }
}
} // namespace

void TreeNode::ExpandAll() {
    Open();
    treeNodeExpandBelow(contentPanel());
}

void TreeNode::OnToggleChanged(Base*) {
    if (m_ToggleButton->GetToggleState()) {
        Open();
    } else {
        Close();
    }
}

void TreeNode::OnTitlePress(Base*) {
    onNamePress.Call(this);
    if (!m_TreeControl && m_bSelectable) SetSelected(true);
}

void TreeNode::SetSelected(bool selected, bool fireEvents) {
    // Unselecting is still allowed, so an entry selected before it was made unselectable can be
    // cleared.
    if (!m_bSelectable && selected) return;
    if (selected == m_bSelected) return;
    m_bSelected = selected;
    m_Title->SetTextColor(selected ? Color(255, 255, 255, 255) : Color(0, 0, 0, 255));
    // Without fireEvents the state and the text colour still change, only silently.
    if (fireEvents) Event::CallStateChange(onSelectChange, onSelect, onUnselect, selected, this);
}

void TreeNode::DeselectAll() {
    SetSelected(false);
    Base* panel = contentPanel();
    const std::vector<Base*> children(panel->GetChildren().begin(), panel->GetChildren().end());
    for (Base* child : children) {
        if (auto* node = dynamic_cast<TreeNode*>(child)) node->DeselectAll();
    }
}

void TreeNode::PostLayout(Skin::Base* skin) {
    Base::PostLayout(skin);
    m_ToggleButton->SetHidden(!treeNodeHasChildren(m_InnerPanel));
    SizeToChildren(false, true);
}

void TreeNode::Render(Skin::Base* skin) {
    // Where the branch lines would run: the toggle's middle and the
    // middle of the last child's title.
    const int halfWay = m_ToggleButton->Height() / 2;
    // Stays at the toggle's middle when no child entry is visible; otherwise each visible one
    // overwrites it and the last wins. With the panel at 16 and its last entry at 16 inside it,
    // the line ends at 16 + 16 + 8 = 40.
    int lastBranch = halfWay;
    for (Base* child : m_InnerPanel->GetChildren()) {
        if (!child->Hidden() && dynamic_cast<TreeNode*>(child)) {
            lastBranch = m_InnerPanel->Y() + child->Y() + titleHeight / 2;
        }
    }
    skin->DrawTreeNode(this, IsOpen(), m_bSelected, m_Title->Height(), m_Title->TextSize().x, halfWay, lastBranch,
                       m_bRoot);
}

} // namespace Gwen::Controls
