#pragma once
// Templates: named, reusable node trees (a node definition with child node
// templates and component templates) loaded from the template files of a
// level's scopes. Levels place instances ("node" elements with "ref"),
// game code instantiates templates by name, and templates derive from
// other templates by "ref".
//
// For every object made from a template (node, component, definition or
// derived template) the manager keeps an instance record: the template and
// the set of properties the object overrides. Values an object does not
// override always come from the root of its template chain.
//
//   TemplateManager& templates = TemplateManager::instance();
//   u32 unresolved = templates.load(root->FirstChildElement(), Symbol("level"));
//   Node* crate = templates.getNodeTemplate(Symbol("Crate"))->instantiate("crate", Symbol("level"));
//
// A singleton created on first use; main thread only.
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>
#include <tinyxml.h>
#include "componentsystem/Component.h"
#include "core/Node.h"
#include "core/Symbol.h"
#include "core/Types.h"

class TiXmlElement;
class TiXmlNode;

namespace TUL {

class PropertyBase;

class TemplateBase {
public:
    // Objects made from the template stop following it when it goes.
    virtual ~TemplateBase();
    // Writes the template under the parent; whether anything was written.
    virtual bool save(TiXmlNode* parent) const;

    // 0 component template, 1 node template.
    u32 kind = 0;
    // The "templateName"; null for templates built as parts of another.
    Symbol name;
    // The objects made from this template, in order of registration.
    std::vector<const void*> instances;
    // The templates derived from this one.
    std::vector<TemplateBase*> derived;
    // The file scope the template was loaded from (null for parts).
    Symbol scope;
};

class ComponentTemplate : public TemplateBase {
public:
    ComponentTemplate() { kind = 0; }
    ~ComponentTemplate() override;
    bool save(TiXmlNode* parent) const override;
    // Gives the component its definition from the template chain, with the
    // element's attributes as the component's overrides.
    void applyTo(Component* component, const TiXmlElement* element);

    FixedSymbol typeName;
    // Owned.
    Component::Def* def = nullptr;
};

class NodeTemplate : public TemplateBase {
public:
    NodeTemplate() { kind = 1; }
    ~NodeTemplate() override;
    bool save(TiXmlNode* parent) const override;
    // A new root node made from the template.
    Node* instantiate(const char* nodeName, Symbol scope);
    // Makes the node an instance; the element (may be null) supplies the
    // instance's overrides, children and extra components.
    void applyTo(Node* node, const TiXmlElement* element, Symbol scope);
    // Appends the instances and, when recursive, those of derived templates.
    void getInstances(std::vector<const void*>& out, bool recursive) const;

    // The template's own definition; its lists stay empty.
    Node::Def def;
    Symbol loadedScope;
    // Owned, in file order.
    std::vector<ComponentTemplate*> components;
    // Owned, in the merged order.
    std::vector<NodeTemplate*> children;
};

// What an object made from a template remembers of it.
struct TemplateInstanceRecord {
    // The template the object was made from (a derived template: its base).
    TemplateBase* templ = nullptr;
    // The properties the object changed relative to its template.
    std::set<const PropertyBase*> overrides;
    // 0 node instance, 1 component instance, 2 derived template.
    u32 kind = 0;
};

class TemplateManager {
public:
    using InstanceRecord = TemplateInstanceRecord;
    // (object, its record) from an object towards its root template.
    using Chain = std::vector<std::pair<const void*, InstanceRecord*>>;
    // (child element or null, child template or null).
    using ChildPairs = std::vector<std::pair<const TiXmlElement*, NodeTemplate*>>;

    static TemplateManager& instance();

    // Reads the sibling elements from `first` on; the number of unresolved
    // references met (those templates are left for a later pass).
    u32 load(const TiXmlElement* first, Symbol scope);
    // Writes the templates of the scope in strcmp order of their names.
    void save(TiXmlNode* parent, Symbol scope) const;
    // Deletes every template and every record; missingTemplates stays.
    void clear();

    TemplateBase* getTemplate(Symbol name) const;
    NodeTemplate* getNodeTemplate(Symbol name) const;
    ComponentTemplate* getComponentTemplate(Symbol name) const;
    // The name map (node templates only), ordered by symbol pointer.
    const std::map<Symbol, TemplateBase*>& templates() const { return m_templates; }

    InstanceRecord* getInstanceInfo(const void* object) const;
    bool isInstance(const void* object) const;
    bool isOverridden(const void* object, const PropertyBase* property) const;
    void setOverridden(const void* object, const PropertyBase* property, bool overridden);
    // Files the record under the object (owned from then on).
    void addInstance(const void* object, InstanceRecord* record);
    void removeInstance(const void* object);
    void removeInstanceRecursive(Node* node);
    // Follows the records from the object towards its root template,
    // appending each (object, record) to the chain when given; the last
    // object reached.
    const void* getRootTemplate(const void* object, Chain* chain) const;

    NodeTemplate* parseNodeTemplate(const TiXmlElement* element, NodeTemplate* base);
    ComponentTemplate* parseComponentTemplate(const TiXmlElement* element, ComponentTemplate* base);
    u32 countUnresolved(const TiXmlElement* element);
    ChildPairs mergeChildren(const NodeTemplate* templ, const TiXmlElement* element) const;
    // Matches a component element to the first fitting component template
    // of templ not matched yet; unmatched elements go to extras.
    void matchComponent(const NodeTemplate* templ, const TiXmlElement* element,
                        std::map<const ComponentTemplate*, const TiXmlElement*>& matches,
                        std::vector<const TiXmlElement*>& extras) const;

    // Drops the template's own record and the records of the objects made
    // from it (they keep their values and stop following it). Called by the
    // template's destructor.
    void forgetTemplate(const TemplateBase* templ);

    // Template parts (node and component templates, with everything derived
    // templates copy from their bases) that the templates of one scope may
    // hold, over all the passes that load them until clear(). Templates
    // that derive from each other can double at each step, so a small file
    // could otherwise ask for millions; a template that doesn't fit is left
    // out whole, with one log line, and the load goes on without it and the
    // ones after it. The budget counts the templates kept, across passes: a
    // fresh budget per pass let a file with one unresolved reference load
    // more at every pass, and what loaded then no longer fitted when its
    // save was read again. Sixteen thousand parts is far more than a game's
    // templates file holds, and an instance of each such template still
    // builds in well under a second.
    static constexpr u32 partsPerLoad = 1u << 14;
    // How deep a template may nest, counting the levels that its references
    // bring in (each file's own nesting is checked when it is read, but a
    // template around a reference to a template around a reference ... nests
    // deeper than any file). A template that would nest deeper is left out
    // with one log line. As deep as a file may nest below its root, so a
    // template that loads also saves into a file that loads.
    static constexpr u32 maxTemplateDepth = 255;

    // Names that "ref" attributes asked for and that were not loaded yet.
    // Kept across clear() (so held as fixed symbols, which outlive the
    // level's symbol table).
    std::set<Symbol> missingTemplates;

private:
    TemplateManager() = default;
    // Files a record that makes templ a template derived from base; the
    // caller adds the overrides.
    InstanceRecord& recordDerived(TemplateBase* templ, TemplateBase* base);
    // Takes one part of the budget; false once it is spent.
    bool takePart();
    // The "ref" names in the element and its child nodes that name no
    // loaded template, quoted and joined.
    void collectUnloadedRefs(const TiXmlElement* element, std::string& out) const;
    u32 m_partsLeft = partsPerLoad;
    bool m_budgetSpent = false;
    // Parts held by the templates of each scope (by the scope's text, which
    // outlives a level's symbol table), and the scopes whose budget has been
    // reported spent, so later passes don't repeat the line.
    std::map<std::string, u32> m_partsOfScope;
    std::set<std::string> m_spentScopes;
    bool m_loading = false;
    // The nesting of the template being parsed, and whether it went past
    // maxTemplateDepth.
    u32 m_parseDepth = 0;
    bool m_tooDeep = false;
    // Templates left out for their depth, so that later passes over the
    // same file neither parse nor report them again. Emptied by clear().
    std::set<Symbol> m_tooDeepNames;
    std::map<Symbol, TemplateBase*> m_templates;
    std::map<const void*, InstanceRecord*> m_records;
    // The elements of the templates that could not load for a reference
    // that never resolved (a missing template, or templates that refer to
    // each other), by scope text and name, as the first pass read them:
    // saved back as they were, so that a level saved in the editor keeps
    // them. Emptied by clear().
    std::map<std::string, std::map<std::string, TiXmlElement>> m_unloaded;
};

} // namespace TUL
