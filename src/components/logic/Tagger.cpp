/*
 * Keeps a list of tags and a bit mask for them, and pushes the bits onto the node. A Def or the
 * property "tags" goes through setTags, which replaces list and mask; addTag and removeTag change
 * one entry. The mask tells what this tagger holds, which can differ from the bits the node
 * carries.
 */
#include "components/logic/Tagger.h"

#include <algorithm>
#include <utility>
#include "componentsystem/ComponentManager.h"
#include "core/Node.h"
#include "core/NodeUtils.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyRegistrar.h"

namespace TUL {

TUL_REGISTER_COMPONENT(Tagger, UpdatePhase::None)

namespace {
using TaggerFixedList = std::vector<FixedSymbol>;
} // namespace

void Tagger::registerProperties() {
    const PropertyRegistrar<Def> defs{"Tagger::Def"};
    defs.field<bool>(ValueType::Bool, "recursive", "", &Def::recursive, false);
    defs.field<TaggerFixedList>(ValueType::FixedSymbolList, "tags", "", &Def::tags, TaggerFixedList());

    const PropertyRegistrar<Tagger> own{"Tagger"};
    // A plain field: writing it tags nothing by itself, the next setTags uses it.
    own.field<bool>(ValueType::Bool, "recursive", "", &Tagger::recursive, false);
    own.rw<TaggerFixedList, &Tagger::tags, &Tagger::setTags>(ValueType::FixedSymbolList, "tags", "", TaggerFixedList());
    PropertyManager& pm = PropertyManager::instance();
    pm.registerProperty(new WoProperty<Tagger, FixedSymbol, &Tagger::addTag>(ValueType::FixedSymbolName, "Tagger",
                                                                             "addTag", "show=false", true));
    pm.registerProperty(new WoProperty<Tagger, FixedSymbol, &Tagger::removeTag>(
        ValueType::FixedSymbolName, "Tagger", "removeTag", "show=false", true));
}

void Tagger::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0)
        m_tagBits = 0;
}

void Tagger::release() {
    // The tags stay on the node; only the slot forgets its list.
    m_tags.clear();
    m_tagBits = 0;
    Component::release();
}

void Tagger::readDef(const Component::Def* def, bool reinit) {
    if (!def)
        return;
    Component::readDef(def, false);
    const auto* own = static_cast<const Def*>(def);
    // Must be set before setTags, which reads it to decide whether the subtree is tagged too.
    recursive = own->recursive;
    setTags(own->tags);
    if (reinit)
        onInitStage(nullptr, 1);
}

void Tagger::writeDef(Component::Def* def) const {
    if (!def)
        return;
    Component::writeDef(def);
    auto* own = static_cast<Def*>(def);
    own->recursive = recursive;
    own->tags = m_tags;
}

Component::Def* Tagger::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* Tagger::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

void Tagger::setTags(std::vector<FixedSymbol> tags) {
    m_tags = std::move(tags);
    // Computed from m_tags, as the parameter has been moved from. When {a, b} is replaced by {b},
    // the mask is built from b alone while the node keeps the bit of a.
    m_tagBits = NodeUtils::tagMask(m_tags);
    if (m_node)
        m_node->addTags(m_tagBits, recursive);
}

void Tagger::addTag(FixedSymbol tag) {
    const u64 bit = NodeUtils::tagBit(tag);
    if ((m_tagBits & bit) == 0) {
        m_tags.push_back(tag);
        m_tagBits |= bit;
    }
    // Runs even when the tag was held already, so a bit that other code cleared on the node is set
    // again.
    if (m_node)
        m_node->addTags(bit, false);
}

void Tagger::removeTag(FixedSymbol tag) {
    const u64 bit = NodeUtils::tagBit(tag);
    if ((m_tagBits & bit) != 0) {
        const auto found = std::find(m_tags.begin(), m_tags.end(), tag);
        if (found != m_tags.end())
            m_tags.erase(found);
        m_tagBits &= ~bit;
    }
    // Nodes below keep a bit that a recursive setTags gave them.
    if (m_node)
        m_node->removeTags(bit, false);
}

} // namespace TUL
