/*
 * Decides whether a node passes a configurable set of rules on tags, components, templates and
 * full names. readDef() or the live properties fill the rules, and accepts() tries those present
 * in a fixed order until one settles the verdict, which `exclude` can turn round. The tag rules
 * are tested through bit masks derived from the tag lists, so list and mask have to change
 * together, which the two setters see to.
 */
#include "components/logic/NodeFilter.h"

#include <algorithm>
#include <utility>
#include "componentsystem/ComponentManager.h"
#include "core/Node.h"
#include "core/NodeUtils.h"
#include "core/TemplateManager.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyRegistrar.h"

namespace TUL {

TUL_REGISTER_COMPONENT(NodeFilter, UpdatePhase::None)

namespace {

using NodeFilterFixedList = std::vector<FixedSymbol>;
using NodeFilterSymbolList = std::vector<Symbol>;

// Linear search, so neither the order of a list nor duplicates in it change the answer.
template <class List> bool holds(const List& list, Symbol symbol) {
    return std::find(list.begin(), list.end(), symbol) != list.end();
}

} // namespace

void NodeFilter::registerProperties() {
    const PropertyRegistrar<Def> defs{"NodeFilter::Def"};
    defs.field<NodeFilterFixedList>(ValueType::FixedSymbolList, "tags", "", &Def::tags, NodeFilterFixedList());
    defs.field<NodeFilterFixedList>(ValueType::FixedSymbolList, "excludeTags", "", &Def::excludeTags, NodeFilterFixedList());
    defs.field<NodeFilterFixedList>(ValueType::FixedSymbolList, "components", "", &Def::components, NodeFilterFixedList());
    defs.field<NodeFilterSymbolList>(ValueType::SymbolList, "templates", "", &Def::templates, NodeFilterSymbolList());
    defs.field<NodeFilterSymbolList>(ValueType::SymbolList, "nodes", "", &Def::nodes, NodeFilterSymbolList());
    defs.field<NodeFilterSymbolList>(ValueType::SymbolList, "excludeNodes", "", &Def::excludeNodes, NodeFilterSymbolList());
    defs.field<bool>(ValueType::Bool, "applyToRoot", "", &Def::applyToRoot, false);
    defs.field<bool>(ValueType::Bool, "onlyRootNodes", "", &Def::onlyRootNodes, false);
    defs.field<bool>(ValueType::Bool, "exclude", "", &Def::exclude, true);
    defs.field<bool>(ValueType::Bool, "allTags", "", &Def::allTags, false);
    defs.field<bool>(ValueType::Bool, "allExcludeTags", "", &Def::allExcludeTags, false);
    defs.field<bool>(ValueType::Bool, "allComponents", "", &Def::allComponents, false);
    defs.field<bool>(ValueType::Bool, "allRules", "", &Def::allRules, false);
    defs.field<bool>(ValueType::Bool, "checkTemplateHierarchy", "", &Def::checkTemplateHierarchy, false);

    const PropertyRegistrar<NodeFilter> own{"NodeFilter"};
    // Both tag lists are registered through their setters so that a live write also rebuilds the
    // mask. The other rules are plain fields, as accepts() reads them directly.
    own.rw<NodeFilterFixedList, &NodeFilter::tags, &NodeFilter::setTags>(ValueType::FixedSymbolList, "tags", "", NodeFilterFixedList());
    own.rw<NodeFilterFixedList, &NodeFilter::excludeTags, &NodeFilter::setExcludeTags>(ValueType::FixedSymbolList,
                                                                             "excludeTags", "", NodeFilterFixedList());
    own.field<NodeFilterFixedList>(ValueType::FixedSymbolList, "components", "", &NodeFilter::components, NodeFilterFixedList());
    own.field<NodeFilterSymbolList>(ValueType::SymbolList, "templates", "", &NodeFilter::templates, NodeFilterSymbolList());
    own.field<NodeFilterSymbolList>(ValueType::SymbolList, "nodes", "", &NodeFilter::nodes, NodeFilterSymbolList());
    own.field<NodeFilterSymbolList>(ValueType::SymbolList, "excludeNodes", "", &NodeFilter::excludeNodes, NodeFilterSymbolList());
    own.field<bool>(ValueType::Bool, "applyToRoot", "", &NodeFilter::applyToRoot, false);
    own.field<bool>(ValueType::Bool, "onlyRootNodes", "", &NodeFilter::onlyRootNodes, false);
    own.field<bool>(ValueType::Bool, "exclude", "", &NodeFilter::exclude, true);
    own.field<bool>(ValueType::Bool, "allTags", "", &NodeFilter::allTags, false);
    own.field<bool>(ValueType::Bool, "allExcludeTags", "", &NodeFilter::allExcludeTags, false);
    own.field<bool>(ValueType::Bool, "allComponents", "", &NodeFilter::allComponents, false);
    own.field<bool>(ValueType::Bool, "allRules", "", &NodeFilter::allRules, false);
    own.field<bool>(ValueType::Bool, "checkTemplateHierarchy", "", &NodeFilter::checkTemplateHierarchy, false);
}

void NodeFilter::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0)
        m_tagsMask = 0;
}

// The flags are left as they are, since readDef() assigns every one of them.
void NodeFilter::release() {
    // A freed filter keeps no rules for its slot's next user.
    m_tags.clear();
    m_excludeTags.clear();
    m_tagsMask = 0;
    m_excludeTagsMask = 0;
    components.clear();
    templates.clear();
    nodes.clear();
    excludeNodes.clear();
    Component::release();
}

void NodeFilter::setTags(std::vector<FixedSymbol> tags) {
    m_tags = std::move(tags);
    // Built from the member, because the parameter has just been moved from. accepts() looks only
    // at the mask, while writeDef() saves only the list; a list assigned without this step would
    // be saved but not applied.
    m_tagsMask = NodeUtils::tagMask(m_tags);
}

void NodeFilter::setExcludeTags(std::vector<FixedSymbol> tags) {
    m_excludeTags = std::move(tags);
    m_excludeTagsMask = NodeUtils::tagMask(m_excludeTags);
}

void NodeFilter::readDef(const Component::Def* def, bool reinit) {
    if (!def)
        return;
    Component::readDef(def, false);
    const auto* own = static_cast<const Def*>(def);
    // Goes through the setters, not the members, so that the masks match the new lists.
    setTags(own->tags);
    setExcludeTags(own->excludeTags);
    components = own->components;
    templates = own->templates;
    nodes = own->nodes;
    excludeNodes = own->excludeNodes;
    applyToRoot = own->applyToRoot;
    onlyRootNodes = own->onlyRootNodes;
    exclude = own->exclude;
    allTags = own->allTags;
    allExcludeTags = own->allExcludeTags;
    allComponents = own->allComponents;
    allRules = own->allRules;
    checkTemplateHierarchy = own->checkTemplateHierarchy;
    if (reinit)
        onInitStage(nullptr, 1);
}

void NodeFilter::writeDef(Component::Def* def) const {
    if (!def)
        return;
    Component::writeDef(def);
    auto* own = static_cast<Def*>(def);
    // Only the lists are written; the masks are rebuilt from them when the def is read.
    own->tags = m_tags;
    own->excludeTags = m_excludeTags;
    own->components = components;
    own->templates = templates;
    own->nodes = nodes;
    own->excludeNodes = excludeNodes;
    own->applyToRoot = applyToRoot;
    own->onlyRootNodes = onlyRootNodes;
    own->exclude = exclude;
    own->allTags = allTags;
    own->allExcludeTags = allExcludeTags;
    own->allComponents = allComponents;
    own->allRules = allRules;
    own->checkTemplateHierarchy = checkTemplateHierarchy;
}

Component::Def* NodeFilter::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* NodeFilter::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

// With components {A, B} and a node that has only B, the rule passes at B by default and fails at
// A under allComponents.
bool NodeFilter::componentRulePasses(const Node* node) const {
    for (const FixedSymbol type : components) {
        const bool found = ComponentManager::findComponentByTypeName(type, node->components()) != nullptr;
        if (allComponents && !found)
            return false;
        if (!allComponents && found)
            return true;
    }
    // Reaching the end means that nothing was missing under allComponents, or that nothing was
    // found without it. An empty list would get the same answer, but accepts() doesn't ask then.
    return allComponents;
}

bool NodeFilter::templateRulePasses(const Node* node) const {
    const Symbol name = node->templateName();
    // A node without a template name fails the rule, even when checkTemplateHierarchy is set.
    if (name.empty())
        return false;
    // The node's own template is tried first, so the chain is built only when that fails and the
    // hierarchy counts.
    if (holds(templates, name))
        return true;
    if (!checkTemplateHierarchy)
        return false;
    // The templates the node's template was itself made from, each named by
    // the record that leads to it.
    TemplateManager::Chain chain;
    TemplateManager::instance().getRootTemplate(node->templateInstanceInfo(), &chain);
    for (const auto& link : chain) {
        // A link may have no record, and a record no template or an unnamed one; such links are
        // skipped and the search goes on.
        const TemplateBase* base = link.second ? link.second->templ : nullptr;
        if (base && !base->name.empty() && holds(templates, base->name))
            return true;
    }
    return false;
}

// With allRules and `exclude` off, tags {a} and nodes {n} admit only a node that has tag a and the
// full name n. Without allRules either one is enough. A rule whose list is empty or whose mask is
// 0 is absent and takes no part.
bool NodeFilter::accepts(Node* node) {
    if (!node)
        return false;
    // Tested on the node as given, before applyToRoot swaps it: with both flags set, a child is
    // refused and not judged by its root. This refusal and the one for null ignore `exclude`.
    if (onlyRootNodes && node->parent())
        return false;
    // From here on every rule looks at the root, so all nodes of one tree get the same verdict.
    if (applyToRoot)
        node = node->root();

    // The present rules in order; each verdict either ends the evaluation
    // (the first pass without allRules, the first failure with it) or lets
    // it go on to the next rule.
    bool decided = false;
    const auto judge = [&](bool passes) {
        // Without allRules a pass (true != false) decides; with it a failure (false != true) does.
        // The other outcome leaves the question to the next rule.
        if (passes != allRules)
            decided = true;
    };
    if (m_tagsMask != 0)
        judge(allTags ? node->hasAllTags(m_tagsMask) : node->hasAnyTag(m_tagsMask));
    // The result is negated, so this rule passes when the excluded tags are absent. Under
    // allExcludeTags it fails only for a node that has all of them. Without allRules such a pass
    // decides too: with tags {a} and excludeTags {b}, a node with both is settled by the first
    // rule and b is never looked at.
    if (!decided && m_excludeTagsMask != 0)
        judge(!(allExcludeTags ? node->hasAllTags(m_excludeTagsMask) : node->hasAnyTag(m_excludeTagsMask)));
    if (!decided && !components.empty())
        judge(componentRulePasses(node));
    if (!decided && !templates.empty())
        judge(templateRulePasses(node));
    if (!decided && !nodes.empty())
        judge(holds(nodes, node->fullName()));
    // Passes for a node that is not listed, so without allRules an unlisted node that gets this
    // far is decided here.
    if (!decided && !excludeNodes.empty())
        judge(!holds(excludeNodes, node->fullName()));

    // Without allRules: a passing rule admits unless the rules exclude.
    // With allRules: a failing rule admits only when the rules exclude.
    // When nothing decided, the opposite of each.
    if (allRules)
        return decided ? exclude : !exclude;
    // With `exclude` on, its registered default, and tags {a}, a node tagged a is refused and
    // others are admitted; with it off the reverse holds. With no rules at all nothing decides, so
    // the answer is `exclude` itself here and its opposite under allRules.
    return decided ? !exclude : exclude;
}

} // namespace TUL
