#pragma once
// The tagger gives its node (and, when recursive, the whole subtree) the
// tags of its list as soon as its definition is applied; single tags are
// added to or removed from its own node at run time through the
// write-only properties "addTag" and "removeTag" (an event property setter
// writes them, for instance).
//
// It only ever adds bits for a new list: bits of an earlier list stay on
// the node, and releasing the tagger leaves every tag in place.
#include <vector>
#include "componentsystem/Component.h"
#include "core/Symbol.h"

namespace TUL {

class Tagger : public Component {
    TUL_COMPONENT(Tagger, Component)
public:
    struct Def : Component::Def {
        bool recursive = false;
        std::vector<FixedSymbol> tags;
    };

    Tagger() : Component(&s_componentType) {}

    // Stage 0 forgets the bits of the slot's previous use.
    void onInitStage(const Component::Def* def, u32 stage) override;
    void release() override;
    // Applies the Def's tags to the node at once.
    void readDef(const Component::Def* def, bool reinit) override;
    // Stores the list as it stands, names added and removed one by one
    // included.
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    std::vector<FixedSymbol> tags() const { return m_tags; }
    // The list becomes tags (order and repetitions kept); their bits are
    // added to the node (and subtree when recursive).
    void setTags(std::vector<FixedSymbol> tags);
    // Appends the tag unless this tagger holds its bit already, and sets the
    // bit on the own node only.
    void addTag(FixedSymbol tag);
    // Drops the first equal entry when this tagger holds the bit, and clears
    // the bit on the own node only, also when another part set it.
    void removeTag(FixedSymbol tag);
    u64 tagBits() const { return m_tagBits; }

    bool recursive = false;

private:
    u64 m_tagBits = 0;
    std::vector<FixedSymbol> m_tags;
};

} // namespace TUL
