#pragma once
// The prioritizer narrows candidate nodes to the one of best priority.
// Its users (the observer, the grabber, the mouse picker) bind the
// prioritizer of their own node that bears their own component name and
// hand it their candidates.
//
// Two rankings: the priority list ranks by the component types a node
// carries (best first); while that list is empty, the priority tags rank by
// node tags, each entry a tag set such as "robin+male". The tags can be
// overridden for a while ("overridePriorityTags") and reset to their
// configured value ("resetPriorityTags"); every application of tags sends
// the node event "prioritiesChanged" with the prioritizer as sender, after
// which users select again.
#include <vector>
#include "componentsystem/Component.h"
#include "core/Symbol.h"

namespace TUL {

class Node;

class Prioritizer : public Component {
    TUL_COMPONENT(Prioritizer, Component)
public:
    struct Def : Component::Def {
        std::vector<FixedSymbol> priorityList;
        std::vector<Symbol> priorityTags;
    };

    Prioritizer() : Component(&s_componentType) {}

    void release() override;
    // Sends "prioritiesChanged" at every application, the first one when
    // the component is created.
    void readDef(const Component::Def* def, bool reinit) override;
    // Stores the lists in force: a list a user replaced, tags of an override.
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    // Overwrites result with the single candidate of best priority, or with
    // all candidates when none matches a priority; empty for no candidates.
    void selectByPriority(const std::vector<Node*>& candidates, std::vector<Node*>& result) const;
    // The same ranking, but every candidate that matches the best entry
    // stays, in order, so that the caller can choose among equals (the
    // observer takes the closest of them).
    void selectAllOfBestPriority(const std::vector<Node*>& candidates, std::vector<Node*>& result) const;

    // The lists in force.
    std::vector<FixedSymbol> priorityList() const { return m_priorityList; }
    std::vector<Symbol> priorityTags() const { return m_priorityTags; }
    // Behind the property "priorityList": the configured and the current
    // list. No event.
    void setSavedPriorityList(std::vector<FixedSymbol> list);
    // Behind "priorityTags": the configured and the current tags.
    void setSavedPriorityTags(std::vector<Symbol> tags);
    // Behind "overridePriorityTags": the current tags only.
    void setPriorityTags(std::vector<Symbol> tags);
    // Behind "resetPriorityTags": back to the configured tags.
    void resetPriorityTags();
    // Makes the tags current, parses them into masks and announces them.
    void applyPriorityTags(const std::vector<Symbol>& tags);
    // A bound user's own list replaces the current one (the configured list
    // stays, no event).
    void replacePriorityList(const std::vector<FixedSymbol>& list) { m_priorityList = list; }

    // One mask per tag entry that names at least one node tag, in order.
    const std::vector<u64>& priorityTagMasks() const { return m_priorityTagMasks; }

private:
    // Whether the node itself carries a component of the named type or of
    // a type derived from it. A name that is no registered type (a
    // misspelling in a level file, the empty entry) matches nothing.
    static bool carriesType(const Node* node, FixedSymbol typeName);

    std::vector<FixedSymbol> m_priorityList;
    std::vector<FixedSymbol> m_savedPriorityList;
    std::vector<Symbol> m_priorityTags;
    std::vector<Symbol> m_savedPriorityTags;
    std::vector<u64> m_priorityTagMasks;
};

} // namespace TUL
