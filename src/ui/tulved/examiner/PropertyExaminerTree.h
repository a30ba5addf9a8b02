#pragma once
// The editor's property inspector: a tree of the selected node's values.
// The top entry shows the node's own properties; opening it lists its
// components (complete with their rows) and its child nodes, each child
// filled when it is first opened. Single components and properties can be
// shown on request. The tree owns the row controllers it made and keeps
// their rows fresh at every refresh.
//
// Nothing here keeps a node pointer across frames: entries and buttons
// name their node by path and the shown node is held by handle, so a node
// that goes between two refreshes (a spawned node expiring, the game
// running while editing) makes the next refresh rebuild the tree.
#include <memory>
#include <string>
#include <vector>
#include "core/Symbol.h"
#include "memory/PoolHandle.h"
#include "ui/tulved/examiner/HeldObjectRef.h"
#include "ui/tulved/gwen/Controls/TreeControl.h"

namespace TUL {
class Component;
class Node;
class NodeTemplate;
class PropertyBase;
} // namespace TUL

namespace Gwen::Controllers {
class PropertyNodeBaseController;
class PropertyNodeDefController;
} // namespace Gwen::Controllers

namespace Gwen::Controls {

class Properties;
class PropertyExaminerTree;

// Receives the button and toggle events of the inspector's entries.
class PropertyExaminerTreeHandler : public Event::Handler {
public:
    explicit PropertyExaminerTreeHandler(PropertyExaminerTree* owner) : tree(owner) {}

    void onTemplatePressed(Base* sender);
    void onDetachPressed(Base* sender);
    void onLocatePressed(Base* sender);
    void onStackPressed(Base* sender);
    void onInstantiatePressed(Base* sender);
    void onShowObject(Base* sender);
    void onApplyToTemplatePressed(Base* sender);
    void onEntryToggled(Base* sender);

    PropertyExaminerTree* tree;
};

class PropertyExaminerTree : public PropertyTree {
public:
    explicit PropertyExaminerTree(Base* parent, const std::string& name = "");
    ~PropertyExaminerTree() override;

    void Clear() override;
    virtual void deleteControllers();
    // Rebuilds when dirty (or when the shown node has gone), then refreshes
    // every row.
    virtual void refresh();

    void addNodeEntry(TUL::Node* node, TreeNode* parentEntry);
    void addNodeContents(TUL::Node* node, TreeNode* entry);
    TreeNode* addComponentEntry(Base* parent, TUL::Component* component);
    void focusComponent(const char* componentPath);
    void inspectProperty(const char* propertyPath);
    // The views of a node template (its rows pass edits on to the
    // instances) and of the settings, every section opened.
    void inspectTemplate(const std::string& name);
    // A material's properties, then its shader parameters by name.
    void inspectMaterial(TUL::Symbol name);
    void showConfiguration();
    Properties* addTemplateEntries(TUL::NodeTemplate* templ);
    Properties* addMaterialEntries(TUL::Symbol name);
    Properties* addConfigurationEntries();
    // Writes a node's overridden values into its template (except the top
    // instance's placement), then its components' and its children's.
    static void applyToTemplate(TUL::Node* node);

    const std::vector<Controllers::PropertyNodeBaseController*>& getControllers() const { return controllers; }

    bool dirty = false;

protected:
    void rebuildFromSelection();
    Properties* addPanel(TreeNode* entry, bool rootEntry);
    void addPropertyRow(Properties* panel, TUL::PropertyBase* property, TUL::Node* node, TUL::Component* component,
                        void* def, const std::string& referencePath);
    // A record on the control. The tree keeps the records: the kit tells
    // only the control whose deletion was asked for, not the buttons inside
    // it, so a record freed on its own control's deletion would leak with
    // every entry. Records of a cleared content go at the next Clear, once
    // their controls are gone.
    void attachRef(Base* control, TUL::u32 kind, const std::string& name);

    std::vector<Controllers::PropertyNodeBaseController*> controllers;
    std::vector<std::unique_ptr<HeldObjectRef>> m_Refs;
    std::vector<std::unique_ptr<HeldObjectRef>> m_RetiredRefs;
    PropertyExaminerTreeHandler handler{this};
    // The node of the top entry shown from the selection.
    TUL::PoolHandle m_ShownNode;
    // The material shown, by id and name: a material unloaded or defined
    // anew (which replaces it) makes the next refresh show it again by name.
    TUL::PoolHandle m_ShownMaterial;
    TUL::Symbol m_ShownMaterialName;
};

} // namespace Gwen::Controls
