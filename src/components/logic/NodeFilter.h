#pragma once
// The node filter: a passive set of rules over nodes (tags, excluded tags,
// component types, templates, node paths) that answers whether a node is
// admitted. Components of the same node (trigger volumes, collision
// events, fixtures, the mouse picker, game components) bind it by its
// component name and ask it about each candidate with accepts().
//
// With the default `exclude` the rules name the nodes to keep out; with
// `exclude` off they name the only nodes to let through. The filter never
// updates, subscribes to nothing and sends nothing.
#include <vector>
#include "componentsystem/Component.h"
#include "core/Symbol.h"

namespace TUL {

class Node;

class NodeFilter : public Component {
    TUL_COMPONENT(NodeFilter, Component)
public:
    struct Def : Component::Def {
        std::vector<FixedSymbol> tags;
        std::vector<FixedSymbol> excludeTags;
        std::vector<FixedSymbol> components;
        std::vector<Symbol> templates;
        std::vector<Symbol> nodes;
        std::vector<Symbol> excludeNodes;
        bool applyToRoot = false;
        bool onlyRootNodes = false;
        bool exclude = true;
        bool allTags = false;
        bool allExcludeTags = false;
        bool allComponents = false;
        bool allRules = false;
        bool checkTemplateHierarchy = false;
    };

    NodeFilter() : Component(&s_componentType) {}

    // Stage 0 clears the tag mask; the readDef that follows sets it again.
    void onInitStage(const Component::Def* def, u32 stage) override;
    void release() override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    // Whether the node is admitted: read from the rules at each call. A
    // null node (a contact with a body of no node) is never admitted.
    virtual bool accepts(Node* node);

    // The tag lists go through these so that their masks follow.
    std::vector<FixedSymbol> tags() const { return m_tags; }
    void setTags(std::vector<FixedSymbol> tags);
    std::vector<FixedSymbol> excludeTags() const { return m_excludeTags; }
    void setExcludeTags(std::vector<FixedSymbol> tags);
    u64 tagsMask() const { return m_tagsMask; }
    u64 excludeTagsMask() const { return m_excludeTagsMask; }

    // The other rules: users may change them at run time (a seeker appends
    // the paths of the nodes it found); the next accepts reads them.
    std::vector<FixedSymbol> components;
    std::vector<Symbol> templates;
    std::vector<Symbol> nodes;
    std::vector<Symbol> excludeNodes;
    bool onlyRootNodes = false;
    bool applyToRoot = false;
    bool exclude = true;
    bool allTags = false;
    bool allExcludeTags = false;
    bool allComponents = false;
    bool allRules = false;
    bool checkTemplateHierarchy = false;

private:
    // Each rule's verdict; only rules that are present are asked.
    bool componentRulePasses(const Node* node) const;
    bool templateRulePasses(const Node* node) const;

    std::vector<FixedSymbol> m_tags;
    u64 m_tagsMask = 0;
    std::vector<FixedSymbol> m_excludeTags;
    u64 m_excludeTagsMask = 0;
};

} // namespace TUL
