/*
 * Turns the first selected node, or an object asked for by path, into entries of property rows.
 * refresh() drives it: a dirty flag or a handle that no longer resolves leads to Clear() and a new
 * build, after which each row controller is refreshed. A node entry starts with its own rows, and
 * the toggle handler adds the components and child nodes through addNodeContents(), which calls
 * back into addNodeEntry(). A pressed button carries a HeldObjectRef as user data, or a path or
 * template name as its own name, and the handler looks the object up when it runs.
 */
#include "ui/tulved/examiner/PropertyExaminerTree.h"

#include <algorithm>
#include <cstring>
#include "componentsystem/Component.h"
#include "componentsystem/ComponentManager.h"
#include "componentsystem/ComponentType.h"
#include "core/ConfigurationManager.h"
#include "core/Node.h"
#include "core/PropertyPath.h"
#include "core/TemplateManager.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"
#include "resources/MaterialManager.h"
#include "ui/tulved/tools/CameraNavigator.h"
#include "ui/tulved/GUIManager.h"
#include "ui/tulved/window/GwenManager.h"
#include "ui/tulved/widgets/ImageButton.h"
#include "ui/tulved/NodeSelection.h"
#include "ui/tulved/examiner/PropertyNodeDefController.h"
#include "ui/tulved/gwen/Controls/Button.h"
#include "ui/tulved/gwen/Controls/Properties.h"
#include "ui/tulved/gwen/Controls/Property.h"

namespace Gwen::Controls {

namespace {

TUL::TemplateManager::InstanceRecord* inspRecordOf(const void* object) {
    return object ? TUL::TemplateManager::instance().getInstanceInfo(object) : nullptr;
}

const char* inspTemplateName(const TUL::TemplateBase* templ) {
    return templ && !templ->name.empty() ? templ->name.c_str() : "";
}

// What a node's entry is called: its name, and where it comes from when it
// was made from a template.
std::string inspNodeLabel(TUL::Node* node, bool topLevel) {
    std::string label = node->name().c_str();
    TUL::TemplateManager::InstanceRecord* record = inspRecordOf(node);
    if (!record || !record->templ) return label;
    if (!record->templ->name.empty()) {
        label += " (";
        label += record->templ->name.c_str();
        label += ")";
        return label;
    }
    // An unnamed template belongs to a node inside a larger template, so the label adds the
    // parent's template and the name in the own definition. A node "wheel" with definition name
    // "rim" under an instance of "car" reads "wheel < car (rim)", or "wheel < car.rim" as the top
    // entry.
    TUL::Node* parent = node->parent();
    if (!parent) return label;
    TUL::TemplateManager::InstanceRecord* parentRecord = inspRecordOf(parent);
    if (parentRecord && parentRecord->templ) {
        label += " < ";
        label += inspTemplateName(parentRecord->templ);
    }
    // The kind must be tested before the cast: 1 marks a node template, and other kinds have no
    // node definition to read a name from.
    const char* inner = record->templ->kind == 1
                            ? static_cast<TUL::NodeTemplate*>(record->templ)->def.name.c_str()
                            : "";
    label += topLevel ? "." : " (";
    label += inner;
    if (!topLevel) label += ")";
    return label;
}

bool inspByName(const TUL::PropertyBase* a, const TUL::PropertyBase* b) {
    return std::strcmp(a->name.c_str(), b->name.c_str()) < 0;
}

// Read-only properties pass and get a row; write-only and invisible ones do not.
bool inspShown(const TUL::PropertyBase* property) { return !property->writeOnly && property->visible; }

// "openSubnodes" of the default section, read through its bound property
// when it has one.
bool inspOpenSubnodes() {
    // A missing value counts as off, and so does any text other than exactly "true".
    TUL::ConfigurationManager& config = TUL::ConfigurationManager::instance();
    TUL::ConfigurationSection* section = config.defaultSection();
    const char* sectionName = section ? section->name.c_str() : "";
    TUL::ConfigurationValue* value = config.findValue("openSubnodes", sectionName);
    return value && config.getValueText(value) == "true";
}

// The cast is unchecked, so this may be used just on controls given their user data by
// attachRef(). An entry's toggle button holds the entry itself there and must not be passed in.
HeldObjectRef* inspRefOf(Base* control) { return control ? static_cast<HeldObjectRef*>(control->GetUserData()) : nullptr; }

TUL::Node* inspNodeOf(Base* control) {
    HeldObjectRef* ref = inspRefOf(control);
    return ref ? TUL::Node::find(ref->name) : nullptr;
}

// Copies the overridden definition values of an object into its template's
// definition and unmarks them; `keepPlacement` leaves the top instance's
// position, rotation and scale.
void inspApplyOverrides(const void* object, void* ownDef, TUL::TemplateBase* templ, void* templateDef,
                        bool keepPlacement) {
    TUL::TemplateManager& templates = TUL::TemplateManager::instance();
    TUL::TemplateManager::InstanceRecord* record = templates.getInstanceInfo(object);
    if (!record || !ownDef || !templateDef) return;
    // The loop unmarks properties as it goes, so it walks a copy and not the record's own set.
    const std::vector<const TUL::PropertyBase*> overridden(record->overrides.begin(), record->overrides.end());
    for (const TUL::PropertyBase* property : overridden) {
        const char* name = property->name.c_str();
        if (keepPlacement && (!std::strcmp(name, "position") || !std::strcmp(name, "rotation") ||
                              !std::strcmp(name, "scale")))
            continue;
        // A template that has an instance record of its own gets the property marked as overridden
        // there, because its value is about to differ by this copy.
        if (TUL::TemplateManager::InstanceRecord* own = templates.getInstanceInfo(templ)) own->overrides.insert(property);
        property->copy(ownDef, templateDef);
        templates.setOverridden(object, property, false);
    }
}

} // namespace

PropertyExaminerTree::PropertyExaminerTree(Base* parent, const std::string& name) : PropertyTree(parent, name) {}

PropertyExaminerTree::~PropertyExaminerTree() { deleteControllers(); }

void PropertyExaminerTree::deleteControllers() {
    for (Controllers::PropertyNodeBaseController* controller : controllers) delete controller;
    // Emptying the list keeps a later call, such as the destructor's after a Clear(), from
    // deleting the same controllers twice.
    controllers.clear();
}

void PropertyExaminerTree::Clear() {
    // The controllers go first, while the entries and editors they work with still exist.
    deleteControllers();
    PropertyTree::Clear();
    // With both handles null, refresh() stops watching objects that are no longer shown. A view
    // that wants its object watched must set the handle after this call.
    m_ShownNode = TUL::PoolHandle();
    m_ShownMaterial = TUL::PoolHandle();
    // The assignment frees the records retired by the previous Clear() and keeps those of the
    // content cleared now.
    m_RetiredRefs = std::move(m_Refs);
    m_Refs.clear();
}

void PropertyExaminerTree::attachRef(Base* control, TUL::u32 kind, const std::string& name) {
    auto ref = std::make_unique<HeldObjectRef>();
    ref->kind = kind;
    ref->name = TUL::Symbol(name.c_str());
    // The control gets a plain pointer while m_Refs takes the ownership. Moving the unique_ptr, or
    // growing the vector, does not move the record, so the pointer stays good.
    control->SetUserData(ref.get());
    m_Refs.push_back(std::move(ref));
}

void PropertyExaminerTree::refresh() {
    // The shown node went without a selection change: its rows are dead.
    if (!m_ShownNode.isNull() && !TUL::Node::get(m_ShownNode)) dirty = true;
    // Likewise a shown material that went: its rows would read it freed.
    if (!dirty && !m_ShownMaterial.isNull() && !TUL::MaterialManager::instance().isValid(m_ShownMaterial))
        inspectMaterial(m_ShownMaterialName);
    // The checks above must run before the controllers are refreshed, since the old rows would
    // read objects that are gone. A node that went is handled by this same rebuild, which then
    // finds whatever the selection holds now.
    if (dirty) {
        rebuildFromSelection();
        dirty = false;
    }
    // Runs after a rebuild too, so new rows are refreshed in the same call.
    for (Controllers::PropertyNodeBaseController* controller : controllers) controller->refresh();
}

void PropertyExaminerTree::rebuildFromSelection() {
    Clear();
    TUL::NodeSelection* selection = TUL::GUIManager::instance().selection;
    // No selection, or a first handle that no longer resolves, leaves the tree empty with a null
    // shown handle, so later refreshes do not rebuild until dirty is set.
    if (!selection || selection->nodes.empty()) return;
    TUL::Node* node = TUL::Node::get(selection->nodes.front());
    if (!node) return;
    addNodeEntry(node, nullptr);
    // Set after Clear(), which resets it.
    m_ShownNode = node->handle();
}

Properties* PropertyExaminerTree::addPanel(TreeNode* entry, bool rootEntry) {
    auto* panel = new Properties(entry);
    panel->Dock(Pos::Top);
    if (rootEntry) panel->SetPadding(Padding(0, 0, 3, 0));
    return panel;
}

// The row belongs to the node when one is given and to the component otherwise, so a caller with a
// component must pass a null node. The property reference goes to the controller, unlike the
// records of attachRef(), which the tree keeps. The controller itself is owned by the tree through
// the controllers list.
void PropertyExaminerTree::addPropertyRow(Properties* panel, TUL::PropertyBase* property, TUL::Node* node,
                                           TUL::Component* component, void* def, const std::string& referencePath) {
    auto ref = std::make_unique<HeldObjectRef>();
    ref->kind = 4;
    ref->name = TUL::Symbol(referencePath.c_str());
    const Controllers::PropertyRowObject object =
        node ? Controllers::PropertyRowObject(node) : Controllers::PropertyRowObject(component);
    auto* controller = new Controllers::PropertyNodeDefController(panel, property, object, def, std::move(ref));
    panel->Add(property->name.c_str(), controller->getEditor());
    controllers.push_back(controller);
}

// A null parentEntry makes the top entry, which also gets the button bar and is opened at once.
// Any other entry is nested under parentEntry and stays closed unless openSubnodes is on.
void PropertyExaminerTree::addNodeEntry(TUL::Node* node, TreeNode* parentEntry) {
    if (!node) return;
    const bool topLevel = parentEntry == nullptr;
    const std::string label = inspNodeLabel(node, topLevel);
    const std::string path = node->fullName().c_str();
    TUL::TemplateManager::InstanceRecord* record = inspRecordOf(node);
    // The Template button finds its template by name, so an instance of an unnamed one gets
    // neither that button nor Detach.
    const bool named = record && record->templ && !record->templ->name.empty();

    TreeNode* entry;
    if (topLevel) {
        auto* bar = new Base(this);
        bar->Dock(Pos::Top);
        // As tall as a button: at the kit's default height of a plain
        // control the buttons' words are cut.
        bar->SetHeight(20);
        // The name given to a button is data for its handler: onTemplatePressed() reads it as a
        // template name, onLocatePressed() as a node path. Changing what is passed here changes
        // what those handlers look up.
        auto addButton = [&](const char* text, const std::string& name, void (PropertyExaminerTreeHandler::*press)(Base*)) {
            auto* button = new Button(bar, name);
            button->SetText(text);
            // As wide as its word: three buttons of the kit's width overrun
            // the property panel.
            button->SizeToContents();
            button->SetWidth(button->Width() + 12);
            button->Dock(Pos::Left);
            button->onPress.Add(&handler, press);
            return button;
        };
        if (named) {
            addButton("Template", record->templ->name.c_str(), &PropertyExaminerTreeHandler::onTemplatePressed);
            Button* detach =
                addButton("Detach", record->templ->name.c_str(), &PropertyExaminerTreeHandler::onDetachPressed);
            // The node by path, not by pointer: it may go before the press.
            attachRef(detach, 1, path);
        }
        addButton("Locate", path, &PropertyExaminerTreeHandler::onLocatePressed);
        entry = AddPropertyNode(label);
    } else {
        // AddPropertyNode() serves the top entry; a nested one is built by hand, so it has to be
        // docked, given the tree control and announced to it here.
        auto* nested = new PropertyTreeNode(parentEntry);
        nested->SetText(label);
        nested->Dock(Pos::Top);
        if (dynamic_cast<TreeControl*>(parentEntry)) nested->SetRoot(true);
        TreeControl* tree = parentEntry->GetTreeControl();
        nested->SetTreeControl(tree);
        if (tree) tree->OnNodeAdded(nested);
        entry = nested;
    }

    // This panel must remain the sole child of the entry's inner panel until the entry is filled.
    // onEntryToggled() takes a child count of 1 to mean that the components and child nodes are
    // still to be added.
    Properties* panel = addPanel(entry, topLevel);
    std::vector<TUL::PropertyBase*> properties;
    TUL::PropertyManager::instance().getClassProperties(properties, TUL::FixedSymbol("Node"));
    std::stable_sort(properties.begin(), properties.end(), inspByName);
    for (TUL::PropertyBase* property : properties) {
        if (!inspShown(property)) continue;
        addPropertyRow(panel, property, node, nullptr, node->def(),
                       TUL::PropertyPath::ofNodeProperty(node, property->name.c_str()));
    }

    Base* title = entry->GetButton();
    title->SetName(label);
    // onEntryToggled() and onShowObject() both get the node's path back from this record on the
    // title button.
    attachRef(title, 1, path);
    entry->GetButton()->onDoubleClick.Add(&handler, &PropertyExaminerTreeHandler::onShowObject);
    // The toggle handler needs the entry, which it cannot get from a path, so the user data here
    // is the entry pointer and not a HeldObjectRef.
    entry->GetToggleButton()->SetUserData(entry);
    entry->GetToggleButton()->onToggle.Add(&handler, &PropertyExaminerTreeHandler::onEntryToggled);
    // Image 5 goes with writing the overrides to the template and image 4 with stacking the node;
    // both buttons name the node by path.
    for (int image : {5, 4}) {
        auto* button = new ImageButton(title, label);
        button->SetImageIndex(image);
        button->Dock(772);
        attachRef(button, 1, path);
        button->onPress.Add(&handler, image == 5 ? &PropertyExaminerTreeHandler::onApplyToTemplatePressed
                                                 : &PropertyExaminerTreeHandler::onStackPressed);
    }
    // Opening comes last, when the toggle handler and its data are in place to fill the entry.
    // With openSubnodes on, children open as they are made, so the whole subtree is built in one
    // go.
    if (topLevel || inspOpenSubnodes()) entry->Open();
}

void PropertyExaminerTree::addNodeContents(TUL::Node* node, TreeNode* entry) {
    std::vector<TUL::Component*> components(node->components().begin(), node->components().end());
    // Components are ordered by type name, and one without a type counts as "" and comes first.
    // The stable sort leaves components of the same type in the node's own order.
    std::stable_sort(components.begin(), components.end(), [](TUL::Component* a, TUL::Component* b) {
        const TUL::ComponentType* ta = a->getType();
        const TUL::ComponentType* tb = b->getType();
        const char* na = ta ? ta->name.c_str() : "";
        const char* nb = tb ? tb->name.c_str() : "";
        return std::strcmp(na, nb) < 0;
    });
    for (TUL::Component* component : components) addComponentEntry(entry, component);
    const std::vector<TUL::Node*> children = node->children();
    for (TUL::Node* child : children) addNodeEntry(child, entry);
}

// The entry comes back closed, and the caller opens it if it should show. Its rows are all made
// here, so it needs no toggle handler. A component of type "Light" named "lamp" is labelled Light
// "lamp"; without a type the entry has no rows.
TreeNode* PropertyExaminerTree::addComponentEntry(Base* parent, TUL::Component* component) {
    auto* entry = new PropertyTreeNode(parent);
    entry->Dock(Pos::Top);
    entry->GetToggleButton()->SetAlternativeLook(true);
    const TUL::ComponentType* type = component->getType();
    std::string text = type ? type->name.c_str() : "";
    if (!component->name().empty()) {
        text += " \"";
        text += component->name().c_str();
        text += "\"";
    }
    entry->SetText(text);
    const std::string path = TUL::PropertyPath::ofComponent(component);

    auto* stack = new ImageButton(entry->GetButton(), path);
    stack->SetImageIndex(4);
    stack->SetMargin(Margin(2, 2, 13, 0));
    stack->Dock(772);
    attachRef(stack, 3, path);
    stack->onPress.Add(&handler, &PropertyExaminerTreeHandler::onStackPressed);

    Properties* panel = addPanel(entry, false);
    std::vector<TUL::PropertyBase*> properties;
    if (type) TUL::ComponentManager::getProperties(properties, type->name);
    std::stable_sort(properties.begin(), properties.end(), inspByName);
    auto named = std::find_if(properties.begin(), properties.end(),
                              [](const TUL::PropertyBase* p) { return !std::strcmp(p->name.c_str(), "name"); });
    // The "name" property moves to second place: active, colour, name, size becomes active, name,
    // colour, size. One that sorts first moves down as well, so name, size becomes size, name. The
    // pointer is saved before erase() because that invalidates the iterator.
    if (named != properties.end() && properties.size() > 1 && named != properties.begin() + 1) {
        TUL::PropertyBase* name = *named;
        properties.erase(named);
        properties.insert(properties.begin() + 1, name);
    }
    for (TUL::PropertyBase* property : properties) {
        // Hidden properties are skipped after the reordering, so "name" can end up as the first
        // visible row.
        if (!inspShown(property)) continue;
        addPropertyRow(panel, property, nullptr, component, component->ownDef(),
                       TUL::PropertyPath::ofComponentProperty(component, property->name.c_str()));
    }
    entry->Close();
    return entry;
}

void PropertyExaminerTree::focusComponent(const char* componentPath) {
    // Clearing comes before the lookup, so a null or unknown path leaves an empty tree.
    Clear();
    TUL::Component* component =
        componentPath ? TUL::ComponentManager::findComponentByPath(nullptr, componentPath, true) : nullptr;
    if (component) addComponentEntry(this, component)->Open();
}

// Does not clear first, so the new entry joins what the tree already shows. All lookups are done
// before the entry is made, and a path that fails one of them changes nothing.
void PropertyExaminerTree::inspectProperty(const char* propertyPath) {
    if (!propertyPath) return;
    const std::string path = propertyPath;
    // The path splits at the last slash, then at the first colon. "level.lamp:Light/color" gives
    // the property "color", the object "level.lamp:Light" and the node "level.lamp"; without a
    // colon the property is one of the node itself.
    const size_t slash = path.rfind('/');
    const std::string propertyName = slash == std::string::npos ? std::string() : path.substr(slash + 1);
    const std::string objectPath = slash == std::string::npos ? path : path.substr(0, slash);
    const size_t colon = objectPath.find(':');
    const std::string nodePath = colon == std::string::npos ? objectPath : objectPath.substr(0, colon);
    TUL::Node* node = TUL::Node::find(TUL::Symbol(nodePath.c_str()));
    if (!node) return;
    TUL::Component* component = nullptr;
    TUL::PropertyBase* property = nullptr;
    std::string referencePath;
    void* def = nullptr;
    if (colon != std::string::npos) {
        component = TUL::ComponentManager::findComponentByPath(node, objectPath.c_str(), true);
        if (!component || !component->getType()) return;
        property = TUL::ComponentManager::findProperty(component->getType()->name, propertyName.c_str());
        if (!property) return;
        referencePath = TUL::PropertyPath::ofComponentProperty(component, propertyName.c_str());
        def = component->ownDef();
    } else {
        property = TUL::PropertyManager::instance().findProperty("Node", propertyName.c_str());
        if (!property) return;
        referencePath = TUL::PropertyPath::ofNodeProperty(node, propertyName.c_str());
        def = node->def();
    }
    PropertyTreeNode* entry = AddPropertyNode(path);
    Properties* panel = addPanel(entry, true);
    addPropertyRow(panel, property, component ? nullptr : node, component, def, referencePath);
    entry->Open();
}

void PropertyExaminerTree::applyToTemplate(TUL::Node* node) {
    if (!node) return;
    TUL::TemplateManager::InstanceRecord* record = inspRecordOf(node);
    // This return also ends the descent: children below a node that is not an instance of a node
    // template are not visited.
    if (!record || !record->templ || record->templ->kind != 1) return;
    auto* templ = static_cast<TUL::NodeTemplate*>(record->templ);
    // A named template marks the top of an instance, whose position, rotation and scale are its
    // own affair and stay overridden. Nodes with an unnamed template do write their placement, as
    // it is part of the larger template's layout.
    inspApplyOverrides(node, node->def(), templ, &templ->def, !templ->name.empty());
    for (TUL::Component* component : node->components()) {
        TUL::TemplateManager::InstanceRecord* own = inspRecordOf(component);
        if (!own || !own->templ || own->templ->kind != 0) continue;
        auto* componentTemplate = static_cast<TUL::ComponentTemplate*>(own->templ);
        inspApplyOverrides(component, component->ownDef(), componentTemplate, componentTemplate->def, false);
    }
    const std::vector<TUL::Node*> children = node->children();
    for (TUL::Node* child : children) applyToTemplate(child);
}

// ---- handlers

void PropertyExaminerTreeHandler::onTemplatePressed(Base* sender) { tree->inspectTemplate(sender->GetName()); }

void PropertyExaminerTreeHandler::onDetachPressed(Base* sender) {
    if (TUL::Node* node = inspNodeOf(sender)) TUL::TemplateManager::instance().removeInstanceRecursive(node);
    // Labels and buttons still show the template until the next refresh rebuilds them.
    tree->dirty = true;
}

void PropertyExaminerTreeHandler::onLocatePressed(Base* sender) {
    TUL::Node* node = TUL::Node::find(TUL::Symbol(sender->GetName().c_str()));
    TUL::CameraNavigator* navigator = TUL::GUIManager::instance().navigator;
    if (node && navigator) navigator->moveTo(node->position());
}

void PropertyExaminerTreeHandler::onStackPressed(Base* sender) {
    if (HeldObjectRef* ref = inspRefOf(sender)) TUL::GwenManager::instance().addStackedObject(ref->kind, ref->name);
}

void PropertyExaminerTreeHandler::onInstantiatePressed(Base* sender) {
    TUL::GwenManager::instance().instantiateTemplate(TUL::Symbol(sender->GetName().c_str()));
}

void PropertyExaminerTreeHandler::onShowObject(Base* sender) {
    if (HeldObjectRef* ref = inspRefOf(sender)) TUL::GwenManager::instance().showObject(ref->kind, ref->name);
}

void PropertyExaminerTreeHandler::onApplyToTemplatePressed(Base* sender) {
    if (TUL::Node* node = inspNodeOf(sender)) PropertyExaminerTree::applyToTemplate(node);
}

void PropertyExaminerTreeHandler::onEntryToggled(Base* sender) {
    // The sender is the toggle button, while the node's path hangs on the entry's title button.
    auto* entry = static_cast<TreeNode*>(sender->GetUserData());
    if (!entry) return;
    TUL::Node* node = inspNodeOf(entry->GetButton());
    // Runs on closing as well as opening. Once contents were added the count is above 1 and
    // nothing is added twice; a node with neither components nor children stays at 1, and is
    // looked at again on each toggle.
    if (node && entry->GetInnerPanel()->NumChildren() == 1) tree->addNodeContents(node, entry);
}

} // namespace Gwen::Controls
