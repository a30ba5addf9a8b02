/*
 * Picks, from a list of candidate nodes, the one or ones that match the best entry of an ordered
 * priority list. Entries are component types or, when no types are given, tag combinations that
 * applyPriorityTags turns into bit masks beforehand, so that selecting needs no string work. Each
 * list exists twice: the saved copy from the Def or the properties, and the one in force, which
 * the select methods read. Tags in force can be overridden for a while and brought back by
 * resetPriorityTags. Changed tags are announced on the node with "prioritiesChanged".
 */
#include "components/logic/Prioritizer.h"

#include <utility>
#include "componentsystem/ComponentManager.h"
#include "core/EventManager.h"
#include "core/Node.h"
#include "core/properties/EnumDescriptor.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyRegistrar.h"
#include "utils/StringConversions.h"

namespace TUL {

TUL_REGISTER_COMPONENT(Prioritizer, UpdatePhase::None)

namespace {
using PrioritizerFixedList = std::vector<FixedSymbol>;
using PrioritizerSymbolList = std::vector<Symbol>;
} // namespace

void Prioritizer::registerProperties() {
    const PropertyRegistrar<Def> defs{"Prioritizer::Def"};
    defs.field<PrioritizerFixedList>(ValueType::FixedSymbolList, "priorityList", "", &Def::priorityList, PrioritizerFixedList());
    defs.field<PrioritizerSymbolList>(ValueType::SymbolList, "priorityTags", "", &Def::priorityTags, PrioritizerSymbolList());

    const PropertyRegistrar<Prioritizer> own{"Prioritizer"};
    own.rw<PrioritizerFixedList, &Prioritizer::priorityList, &Prioritizer::setSavedPriorityList>(
        ValueType::FixedSymbolList, "priorityList", "", PrioritizerFixedList());
    own.rw<PrioritizerSymbolList, &Prioritizer::priorityTags, &Prioritizer::setSavedPriorityTags>(
        ValueType::SymbolList, "priorityTags", "", PrioritizerSymbolList());
    PropertyManager& pm = PropertyManager::instance();
    // Write-only and aimed at setPriorityTags: the saved tags stay as they are, which is what lets
    // resetPriorityTags undo the override.
    pm.registerProperty(new WoProperty<Prioritizer, PrioritizerSymbolList, &Prioritizer::setPriorityTags>(
        ValueType::SymbolList, "Prioritizer", "overridePriorityTags", "visible=false", true));
    pm.registerProperty(new CallbackProperty<Prioritizer, &Prioritizer::resetPriorityTags>(
        "Prioritizer", "resetPriorityTags", "visible=false"));
}

void Prioritizer::release() {
    m_priorityList.clear();
    m_savedPriorityList.clear();
    m_priorityTags.clear();
    m_savedPriorityTags.clear();
    m_priorityTagMasks.clear();
    Component::release();
}

void Prioritizer::readDef(const Component::Def* def, bool reinit) {
    if (!def)
        return;
    Component::readDef(def, false);
    const auto* own = static_cast<const Def*>(def);
    m_savedPriorityList = own->priorityList;
    m_priorityList = m_savedPriorityList;
    m_savedPriorityTags = own->priorityTags;
    // Not a plain copy like the list above: the masks have to be rebuilt with the tags, or
    // selection would go on with the old ones.
    applyPriorityTags(m_savedPriorityTags);
    if (reinit)
        onInitStage(nullptr, 1);
}

void Prioritizer::writeDef(Component::Def* def) const {
    if (!def)
        return;
    Component::writeDef(def);
    auto* own = static_cast<Def*>(def);
    // The lists in force are written, so a tag override that is active now is what the Def
    // receives.
    own->priorityList = m_priorityList;
    own->priorityTags = m_priorityTags;
}

Component::Def* Prioritizer::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* Prioritizer::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

void Prioritizer::setSavedPriorityList(std::vector<FixedSymbol> list) {
    m_savedPriorityList = std::move(list);
    m_priorityList = m_savedPriorityList;
}

void Prioritizer::setSavedPriorityTags(std::vector<Symbol> tags) {
    m_savedPriorityTags = std::move(tags);
    applyPriorityTags(m_savedPriorityTags);
}

void Prioritizer::setPriorityTags(std::vector<Symbol> tags) { applyPriorityTags(tags); }

void Prioritizer::resetPriorityTags() { applyPriorityTags(m_savedPriorityTags); }

void Prioritizer::applyPriorityTags(const std::vector<Symbol>& tags) {
    // A copy first: the argument may be one of this component's own lists.
    std::vector<Symbol> entries = tags;
    m_priorityTags = std::move(entries);
    m_priorityTagMasks.clear();
    m_priorityTagMasks.reserve(m_priorityTags.size());
    const EnumDescriptor* names = EnumDescriptor::find(ValueType::Tags);
    std::vector<FixedSymbol> parts;
    for (const Symbol entry : m_priorityTags) {
        // One entry may join several tags with '+', and a node must carry them all. If the two
        // tags of an entry have the values 2 and 8, its mask is 10, and a node with only 2 does
        // not match.
        StringUtils::fromStringFixedSymbolArray(parts, entry.c_str(), '+');
        u64 mask = 0;
        if (names)
            for (const FixedSymbol part : parts)
                if (!part.empty())
                    mask |= names->valueOf(part);
        // Zero masks are left out because selectByPriority starts with a best of 0 and stops at a
        // mask equal to it, so a zero entry would hide those after it. The masks can therefore be
        // fewer than the tags, and an index into one list does not fit the other.
        if (mask != 0)
            m_priorityTagMasks.push_back(mask);
    }
    // Sent last, so a listener that selects at once already works with the new masks. The payload
    // is this component.
    if (m_node)
        if (Event* event = EventManager::instance().getNodeEvent(m_node, "prioritiesChanged"))
            event->send(this);
}

// Whether the node has a component of the named type, derived types included. A name that is not
// registered matches no node, and the check comes before the id is asked for. The node must not be
// null; both callers test that first.
bool Prioritizer::carriesType(const Node* node, FixedSymbol typeName) {
    if (!ComponentManager::isRegisteredType(typeName))
        return false;
    const u32 typeId = ComponentManager::getTypeId(typeName);
    return node->findComponent(static_cast<u16>(typeId), true, Symbol(), false, false) != nullptr;
}

// Gives the single best candidate, or all candidates when none matches. Between equals the
// earliest candidate wins, since a later one must match a strictly better entry to replace it.
// result must be another vector than candidates, because it is cleared before they are read.
void Prioritizer::selectByPriority(const std::vector<Node*>& candidates, std::vector<Node*>& result) const {
    result.clear();
    if (candidates.empty())
        return;
    result.reserve(candidates.size());

    // Each candidate is tested only against entries better than the best
    // found so far: its walk stops before the first entry equal to the best.
    if (!m_priorityList.empty()) {
        FixedSymbol best;
        for (Node* node : candidates) {
            if (!node)
                continue;
            // With the list A, B, C and nodes carrying C, A and B in that order: the first node
            // sets best to C, the second matches A and replaces it, and the third stops at A
            // without a test. The second node is the result.
            for (const FixedSymbol entry : m_priorityList) {
                if (entry == best)
                    break;
                if (carriesType(node, entry)) {
                    result.assign(1, node);
                    best = entry;
                    break;
                }
            }
        }
    } else {
        // Reached only with an empty type list; types and tags are never mixed in one selection.
        // With the masks 10 and 4, a node with the tag bits 4 is taken first, then one with the
        // bits 14 replaces it, as 14 contains 10.
        u64 best = 0;
        for (Node* node : candidates) {
            if (!node)
                continue;
            for (const u64 mask : m_priorityTagMasks) {
                if (mask == best)
                    break;
                if (node->hasAllTags(mask)) {
                    result.assign(1, node);
                    best = mask;
                    break;
                }
            }
        }
    }
    // The candidates are copied as they are, so null entries among them come through to the
    // caller.
    if (result.empty())
        result.assign(candidates.begin(), candidates.end());
}

// Like selectByPriority, but keeps every candidate that ties for the best entry, in candidate
// order. It runs that selection first to learn which entry is best, then goes over the candidates
// again. Here too result must not be the candidates vector.
void Prioritizer::selectAllOfBestPriority(const std::vector<Node*>& candidates, std::vector<Node*>& result) const {
    std::vector<Node*> best;
    selectByPriority(candidates, best);
    result.clear();
    // No match at all already gave every candidate.
    if (best.size() != 1 || candidates.size() < 2) {
        result = best;
        return;
    }
    // The entry the single best candidate matched first is the best one any
    // candidate matches; keep all that match it.
    const Node* winner = best.front();
    // winner cannot be null here: with two or more candidates, a failed match would have returned
    // them all, so a single result comes from a real match.
    if (!m_priorityList.empty()) {
        for (const FixedSymbol entry : m_priorityList) {
            if (!carriesType(winner, entry)) continue;
            // With the list A, B and three nodes of which the last two carry only B, the winner is
            // the second node, A is skipped, and B collects the second and the third.
            for (Node* node : candidates)
                if (node && carriesType(node, entry)) result.push_back(node);
            return;
        }
    } else {
        for (const u64 mask : m_priorityTagMasks) {
            if (!winner->hasAllTags(mask)) continue;
            for (Node* node : candidates)
                if (node && node->hasAllTags(mask)) result.push_back(node);
            return;
        }
    }
    result = best;
}

} // namespace TUL
