/*
 * Builds the node browser's pop-ups and turns presses in them into edits of the node shown. The
 * constructor makes the windows and then sorts the registered component types into category lists;
 * after that, control arrives through the event handlers. Category rows find their pop-up by the
 * category name in their user data, type rows find their type by their own name, and component
 * rows carry a pool handle. After adding or removing a component, the handlers update the finder
 * and ask GwenManager for a refresh. setNode rebuilds the component rows from scratch.
 */
#include "ui/tulved/browsers/NodeBrowserController.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <strings.h>
#include <vector>
#include "componentsystem/Component.h"
#include "componentsystem/ComponentManager.h"
#include "componentsystem/ComponentType.h"
#include "core/Layer.h"
#include "core/Node.h"
#include "core/NodeUtils.h"
#include "core/actions/ActionTargets.h"
#include "ui/tulved/widgets/CachedListBox.h"
#include "ui/tulved/widgets/CachedTable.h"
#include "ui/tulved/GUIManager.h"
#include "ui/tulved/window/GwenManager.h"
#include "ui/tulved/NodeSelection.h"
#include "ui/tulved/widgets/PopUpWindow.h"
#include "ui/tulved/widgets/RowHandle.h"
#include "ui/tulved/widgets/StackBox.h"
#include "ui/tulved/widgets/StackableView.h"
#include "ui/tulved/gwen/Controls/Button.h"
#include "ui/tulved/gwen/Controls/Canvas.h"
#include "ui/tulved/gwen/Controls/ScrollControl.h"
#include "ui/tulved/gwen/Controls/TextBox.h"
#include "utils/Finder.h"

namespace Gwen::Controllers {

const char* const NodeBrowserController::separatorText = "------------------------------------------";

namespace {

// One category and what puts a type into it: a text the type's name
// contains (case-sensitive), or a type it is or directly derives from.
struct BrowserCategory {
    const char* name;
    std::vector<const char*> contains;
    std::vector<const char*> derivesFrom;
};

// In the order of their rows.
const std::vector<BrowserCategory>& browserCategories() {
    // A type is listed under each category it fits: a name such as "TimeTrigger" would appear
    // under both Time and Trigger. The category names are also the keys of the pop-up and list
    // maps, so they must differ from each other and from browserAll.
    static const std::vector<BrowserCategory> categories = {
        {"AI", {"Agent", "Behaviour", "Brain"}, {"Behaviour", "Agent", "Brain", "WorldView"}},
        {"Animation", {"Animat"}, {"NodeAnimator"}},
        {"Behaviour", {"Behaviour"}, {"Behaviour"}},
        {"Box2D", {"Box2d", "Physics"}, {}},
        {"Debug", {"Debug"}, {}},
        {"Events", {"Event"}, {}},
        {"Navigation", {"Nav", "Way"}, {}},
        {"Particles", {"Particle", "Affector"}, {}},
        {"Properties", {"Propert"}, {}},
        {"Rendering", {"Render"}, {"RenderBase2D"}},
        {"Sound", {"Sound", "Music"}, {}},
        {"Spatial", {"Spatial"}, {"Spatial2d"}},
        {"Time", {"Time"}, {}},
        {"Trigger", {"Trigger", "Zone"}, {"Zone"}},
        {"UniqueObject", {"UniqueObject"}, {}},
        {"Wind", {"Wind", "ForceGrid"}, {}},
    };
    return categories;
}

// Kept out of the table above, since it takes every listed type without a test.
const char* const browserAll = "All";

// One match is enough, and the name is tested before the base types. A category with an empty
// derivesFrom, such as Sound, is decided by the name alone: "MusicPlayer" would fit it through
// "Music".
bool browserFits(const BrowserCategory& category, TUL::Symbol typeName) {
    for (const char* text : category.contains)
        if (std::strstr(typeName.c_str(), text)) return true;
    for (const char* base : category.derivesFrom)
        if (TUL::ComponentManager::isDirectSubtype(typeName, TUL::Symbol(base), true)) return true;
    return false;
}

} // namespace

NodeBrowserController::NodeBrowserController(Controls::Base* parent) : m_Parent(parent) {
    Controls::Base* canvas = parent->GetCanvas();
    // A parent that is not on a canvas yet holds the pop-ups itself.
    if (!canvas) canvas = parent;

    m_NodePopUp = new Controls::PopUpWindow(canvas);
    m_NodePopUp->SetHidden(true);
    m_NodePopUp->SetTitleBarHidden(false);
    m_ComponentStack = new Controls::StackBox(m_NodePopUp);
    m_ComponentStack->GetScrollControl()->SetAutoHideBars(false);
    m_ComponentStack->SetAllowMultiSelect(false);
    m_NodePopUp->Dock(Pos::None);
    m_NodePopUp->SetSize(220, 300);

    // Named after their texts, as every control a designer presses is
    // named in the window's layout listing.
    auto* addComponent = new Controls::Button(m_NodePopUp, "Add Component");
    addComponent->SetText("Add Component");
    addComponent->Dock(Pos::Bottom);
    auto* addNode = new Controls::Button(m_NodePopUp, "Add Node");
    addNode->SetText("Add Node");
    addNode->Dock(Pos::Top);

    m_ComponentsPopUp = new Controls::PopUpWindow(canvas);
    m_ComponentsPopUp->SetTitle("Components");
    m_ComponentsPopUp->SetAnchor(addComponent, 2);
    m_ComponentsPopUp->Dock(Pos::None);
    m_ComponentsPopUp->SetHidden(true);
    m_ComponentsPopUp->SetSize(200, 400);
    // Closing must not delete this window: onAddComponentPressed shows it again through the kept
    // pointer.
    m_ComponentsPopUp->SetDeleteOnClose(false);
    m_CategoryList = new Controls::ListBox(m_ComponentsPopUp);
    m_CategoryList->Dock(Pos::Fill);

    // Needs m_CategoryList, which it fills and also uses as the anchor of the category pop-ups.
    buildTypeLists();

    addComponent->onPress.Add(this, &NodeBrowserController::onAddComponentPressed);
    addNode->onPress.Add(this, &NodeBrowserController::onAddNodePressed);
    m_ComponentStack->Dock(Pos::Fill);
}

// The maps only borrow their pointers, so clearing them deletes no window. The list's rows are
// emptied through m_CategoryList, which must still exist at this point.
NodeBrowserController::~NodeBrowserController() {
    if (m_CategoryList) m_CategoryList->Clear();
    m_CategoryPopUps.clear();
    m_CategoryLists.clear();
}

Controls::PopUpWindow* NodeBrowserController::categoryPopUp(const char* category) const {
    // Null becomes "", as a std::string must not be made from a null pointer. No category has that
    // name, so the result is null.
    auto found = m_CategoryPopUps.find(category ? category : "");
    return found == m_CategoryPopUps.end() ? nullptr : found->second;
}

Controls::CachedListBox* NodeBrowserController::categoryList(const char* category) const {
    auto found = m_CategoryLists.find(category ? category : "");
    return found == m_CategoryLists.end() ? nullptr : found->second;
}

// Works in two passes: first the category rows with their pop-ups, then the types, because
// addTypeRow needs the lists to exist. The category list ends up as categories, separator, "All",
// separator, and then the types that fit no category.
void NodeBrowserController::buildTypeLists() {
    m_CategoryList->Clear();
    m_CategoryPopUps.clear();
    m_CategoryLists.clear();

    // Orders by the bytes of the text, so upper case comes before lower case: "Zone" sorts ahead
    // of "agent". The set hands the types on in this order, and the rows of each list follow it.
    struct ByteOrder {
        bool operator()(TUL::Symbol a, TUL::Symbol b) const { return std::strcmp(a.c_str(), b.c_str()) < 0; }
    };
    std::set<TUL::Symbol, ByteOrder> names;
    for (const auto& [name, type] : TUL::ComponentManager::typesByName())
        if (type && !name.empty()) names.insert(name);

    for (const BrowserCategory& category : browserCategories()) addCategory(m_CategoryList, category.name);
    addCategory(m_CategoryList, separatorText);
    addCategory(m_CategoryList, browserAll);
    addCategory(m_CategoryList, separatorText);

    for (TUL::Symbol name : names) {
        const TUL::ComponentType* type = TUL::ComponentManager::findType(name);
        // Abstract types get no row, not even under "All".
        if (!type || TUL::ComponentManager::isAbstract(type->id)) continue;
        bool listed = false;
        for (const BrowserCategory& category : browserCategories()) {
            if (!browserFits(category, name)) continue;
            addTypeRow(category.name, name.c_str());
            listed = true;
        }
        // A null category puts the row straight into the category list, below the second
        // separator.
        if (!listed) addTypeRow(nullptr, name.c_str());
        addTypeRow(browserAll, name.c_str());
    }

    if (Controls::PopUpWindow* all = categoryPopUp(browserAll)) {
        auto* filter = new Controls::TextBox(all);
        // The text is set before the handlers are added, so the word "filter" does not itself
        // filter the list. Being selected on focus, it is replaced by the first thing typed.
        filter->SetText("filter");
        filter->SetSelectAllOnFocus(true);
        filter->onTextChanged.Add(this, &NodeBrowserController::onFilterChanged);
        filter->onReturnPressed.Add(this, &NodeBrowserController::onFilterChanged);
        filter->Dock(Pos::Top);
    }
}

void NodeBrowserController::addCategory(Controls::ListBox* list, const char* name) {
    Controls::ListBoxRow* row = list->AddItem(name, name, 0);
    // A separator is recognised by its address, not its text, so callers must pass separatorText
    // itself. It gets neither a handler nor a pop-up.
    if (!row || name == separatorText) return;
    row->onRowSelected.Add(this, &NodeBrowserController::onCategorySelected);
    // The row keeps the bare pointer, which onCategorySelected reads later, so the name must
    // outlive the row. The names passed in are string literals.
    row->SetUserData(const_cast<char*>(name));

    Controls::Base* canvas = list->GetCanvas();
    auto* popUp = new Controls::PopUpWindow(canvas ? canvas : static_cast<Controls::Base*>(list));
    m_CategoryPopUps[name] = popUp;
    popUp->SetTitle(name);
    popUp->SetAnchor(list, 2);
    popUp->Dock(Pos::None);
    popUp->SetHidden(true);
    popUp->SetSize(200, 300);
    // The maps keep pointing at the pop-up after it is closed, so closing must not delete it.
    popUp->SetDeleteOnClose(false);
    auto* types = new Controls::CachedListBox(popUp);
    m_CategoryLists[name] = types;
    types->Dock(Pos::Fill);
    types->SetUserData(const_cast<char*>(name));
}

// The type's name serves as both the row's text and its control name; onTypeSelected looks the
// type up by the latter. An unknown category adds nothing and returns null.
Controls::ListBoxRow* NodeBrowserController::addTypeRow(const char* category, const char* typeName) {
    Controls::ListBox* list = category ? static_cast<Controls::ListBox*>(categoryList(category)) : m_CategoryList;
    if (!list) return nullptr;
    Controls::ListBoxRow* row = list->AddItem(typeName, typeName, 0);
    if (row) row->onRowSelected.Add(this, &NodeBrowserController::onTypeSelected);
    return row;
}

TUL::Node* NodeBrowserController::node() const { return TUL::Node::get(m_Node); }

void NodeBrowserController::onAddComponentPressed(Controls::Base*) { m_ComponentsPopUp->SetHidden(false); }

void NodeBrowserController::onCategorySelected(Controls::Base* row) {
    // Hiding all of them first leaves at most one category open. A row without user data then
    // opens none.
    for (auto& [name, popUp] : m_CategoryPopUps) popUp->SetHidden(true);
    const char* category = row ? static_cast<const char*>(row->GetUserData()) : nullptr;
    if (Controls::PopUpWindow* popUp = categoryPopUp(category)) popUp->SetHidden(false);
}

void NodeBrowserController::onFilterChanged(Controls::Base* textBox) {
    auto* box = static_cast<Controls::TextBox*>(textBox);
    if (Controls::CachedListBox* all = categoryList(browserAll)) all->Filter(box->GetText(), 0);
}

// Adds the type named by the row to the node shown. The node is resolved from its handle at the
// press, so with no live node the press does nothing.
void NodeBrowserController::onTypeSelected(Controls::Base* row) {
    TUL::Node* shown = node();
    if (!shown || !row) return;
    const TUL::ComponentType* type = TUL::ComponentManager::findType(TUL::Symbol(row->GetName().c_str()));
    if (!type) return;
    std::vector<TUL::Symbol> missing;
    // Both conditions must hold: the check succeeds and it reports no missing type. Otherwise
    // control falls to the loop below, which sends one message per missing type and leaves the
    // node as it is.
    if (TUL::ComponentManager::checkRequiredComponents(type->id, shown, &missing) && missing.empty()) {
        // One undo step, as a removal by delete is; the node is rebuilt
        // from its record on undo.
        TUL::NodeUtils::recordAsOneStep({shown}, [shown, type] {
            TUL::NodeUtils::addComponent(shown, type->id);
            return shown;
        });
        TUL::Finder::updateNode(shown);
        // Comes after the finder's update and is the last step, as the refresh may rebuild the
        // browser's rows.
        TUL::GwenManager::instance().refreshNodeBrowser();
        return;
    }
    for (TUL::Symbol absent : missing) {
        char text[2048];
        // A text too long for the buffer is cut to 2047 characters and still ends in a null.
        std::snprintf(text, sizeof text, "'%s' depends on component '%s', add that one first!", row->GetName().c_str(),
                      absent.c_str());
        TUL::GUIManager::instance().notifyNode(2, text, shown);
    }
}

void NodeBrowserController::onRemoveComponent(Controls::Base* row) {
    TUL::Node* shown = node();
    // Reads back the handle addComponentRow attached to the row. The owner test below also rejects
    // a component that is alive but sits on a node other than the one shown.
    TUL::Component* component = TUL::Actions::liveComponent<TUL::Component>(Controls::RowHandle::of(row));
    // Gone behind the browser's back (the game ran, another panel removed
    // it): nothing of its slot is touched.
    if (!shown || !component || component->getNode() != shown) return;
    TUL::NodeUtils::removeComponent(shown, component);
    TUL::Finder::updateNode(shown);
    TUL::GwenManager::instance().refreshNodeBrowser();
}

// Creation, placing and layer all happen inside one recorded step. The finder and the selection
// are told only afterwards, and not at all when no node was made.
void NodeBrowserController::onAddNodePressed(Controls::Base*) {
    TUL::NodeSelection* selection = TUL::GUIManager::instance().selection;
    TUL::Node* created = TUL::NodeUtils::recordAsOneStep({}, [selection]() -> TUL::Node* {
        TUL::Node* made = TUL::NodeUtils::createNode("NewNode", TUL::Symbol("level"));
        if (!made) return nullptr;
        made->initialize(nullptr);
        // Without a selection, or when the parent's handle no longer resolves, the new node
        // becomes a root.
        TUL::Node* parent = selection ? TUL::Node::get(selection->currentParent) : nullptr;
        if (parent) {
            parent->addChild(made->handle());
            // Called once the node hangs under its parent, since the naming depends on where it
            // was placed.
            TUL::NodeUtils::nameAsPlaced(made);
            made->setLayer(parent->layer());
            made->updateLayer(parent->layer());
        } else {
            TUL::Node::rootNodes().push_back(made);
            made->setLayer(TUL::Layer::main);
            made->updateLayer(TUL::Layer::main);
            if (made->def()) made->def()->layer = made->layer();
        }
        return made;
    });
    if (!created) return;
    TUL::Finder::addNode(created);
    // The new node replaces whatever was selected before.
    if (selection) selection->selectOnly(created->handle());
}

void NodeBrowserController::setNode(TUL::Node* shown) {
    // The old rows go first, so a null node leaves the stack empty and the stored handle empty
    // too.
    m_ComponentStack->Clear();
    m_Node = shown ? shown->handle() : TUL::PoolHandle();
    if (!shown) return;
    // A copy, so sorting the rows does not reorder the node's own components.
    std::vector<TUL::Component*> components = shown->components();
    auto typeName = [](const TUL::Component* component) {
        // A component without a type counts as "" and therefore sorts to the top.
        return component->getType() ? component->getType()->className : "";
    };
    // Case is ignored, so "brain" falls between "Animator" and "Zone". The sort is stable: several
    // components of one type keep the order they have on the node.
    std::stable_sort(components.begin(), components.end(), [&](const TUL::Component* a, const TUL::Component* b) {
        return strcasecmp(typeName(a), typeName(b)) < 0;
    });
    for (TUL::Component* component : components)
        if (component) addComponentRow(component);
    Controls::Layout::Table* table = m_ComponentStack->GetTable();
    table->SetHeight(Controls::Layout::shownRowsHeight(*table));
    table->SetSizeToContents(true);
    table->Invalidate();
}

// The row's text and its name differ when the component is named: a type "Sound" with the name
// "steps" shows Sound "steps", while the row's name stays Sound.
Controls::ListBoxRow* NodeBrowserController::addComponentRow(TUL::Component* component) {
    std::string label = component->getType() ? component->getType()->className : "";
    const std::string rowName = label;
    if (!component->name().empty()) {
        label += " \"";
        label += component->name().c_str();
        label += "\"";
    }
    Controls::ListBoxRow* row = m_ComponentStack->AddItem(label, rowName, 0);
    auto* view = dynamic_cast<Controls::StackableView*>(row);
    // A row that is no StackableView, or a null one, is returned as it is, with no handle and no
    // remove event.
    if (!view) return row;
    Controls::RowHandle::attach(view, component->handle());
    view->onRemove.Add(this, &NodeBrowserController::onRemoveComponent);
    return row;
}

} // namespace Gwen::Controllers
