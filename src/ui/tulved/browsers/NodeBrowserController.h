#pragma once
// The node browser: a pop-up listing the components of the node being
// edited, each removable, with "Add Node" at the top and "Add Component" at
// the bottom. "Add Component" opens the "Components" pop-up with the
// categories; a category opens the pop-up of its types ("All" with a filter
// box), and a press on a type adds a component of it to the node, unless a
// type it requires is missing: then one error per missing type names both
// and nothing is added. "Add Node" makes "NewNode" under the selection's
// current parent (following its layer) or as a root on `main`.
//
//   NodeBrowserController browser(canvas);
//   browser.setNode(selection.firstNode());   // at every browser refresh
//
// The categories and type lists are built once, from the types registered
// when the browser is made. The node and each row's component are held as
// pool handles, checked at every use: the game runs and other panels
// remove components, so a row whose component has gone removes nothing
// and a gone node takes no component.
//
// The pop-ups belong to the canvas; the browser empties its category list
// when it goes, so it is deleted before the canvas.
#include <map>
#include <string>
#include "core/Symbol.h"
#include "memory/PoolHandle.h"
#include "ui/tulved/gwen/Events.h"

namespace TUL {
class Component;
class Node;
} // namespace TUL

namespace Gwen::Controls {
class Base;
class CachedListBox;
class ListBox;
class ListBoxRow;
class PopUpWindow;
class StackBox;
} // namespace Gwen::Controls

namespace Gwen::Controllers {

class NodeBrowserController : public Event::Handler {
public:
    // The text of the two separator rows of the category list.
    static const char* const separatorText;

    explicit NodeBrowserController(Controls::Base* parent);
    ~NodeBrowserController() override;
    NodeBrowserController(const NodeBrowserController&) = delete;
    NodeBrowserController& operator=(const NodeBrowserController&) = delete;

    // Shows the node's components; null empties the rows.
    void setNode(TUL::Node* node);
    // The node shown while it lives, else null.
    TUL::Node* node() const;

    Controls::PopUpWindow* GetNodePopUp() const { return m_NodePopUp; }
    Controls::PopUpWindow* GetComponentsPopUp() const { return m_ComponentsPopUp; }
    Controls::ListBox* GetCategoryList() const { return m_CategoryList; }
    Controls::StackBox* GetComponentStack() const { return m_ComponentStack; }
    Controls::PopUpWindow* categoryPopUp(const char* category) const;
    Controls::CachedListBox* categoryList(const char* category) const;

    void onAddComponentPressed(Controls::Base* button);
    void onAddNodePressed(Controls::Base* button);
    void onCategorySelected(Controls::Base* row);
    void onTypeSelected(Controls::Base* row);
    void onFilterChanged(Controls::Base* textBox);
    void onRemoveComponent(Controls::Base* row);

private:
    void buildTypeLists();
    void addCategory(Controls::ListBox* list, const char* name);
    Controls::ListBoxRow* addTypeRow(const char* category, const char* typeName);
    Controls::ListBoxRow* addComponentRow(TUL::Component* component);

    TUL::PoolHandle m_Node;
    Controls::PopUpWindow* m_ComponentsPopUp = nullptr;
    std::map<std::string, Controls::PopUpWindow*> m_CategoryPopUps;
    std::map<std::string, Controls::CachedListBox*> m_CategoryLists;
    Controls::ListBox* m_CategoryList = nullptr;
    Controls::Base* m_Parent = nullptr;
    Controls::PopUpWindow* m_NodePopUp = nullptr;
    Controls::StackBox* m_ComponentStack = nullptr;
};

} // namespace Gwen::Controllers
