#pragma once
// Something collected when a node enters it, optionally available again
// after a while. It listens to "onEnter" of the topmost node of its tree
// (the tree's unnamed Trigger sends it), takes the first entering node (or
// only the node of the name in `node`), tells the tree "collected" and,
// `refreshTime` seconds later, "refresh" (also once at start). What
// collecting means is up to the listeners of those two events.
//
//   <Trigger/><Pickup refreshTime="2"/>
#include "componentsystem/Component.h"
#include "core/Symbol.h"
#include "memory/PoolHandle.h"

namespace TUL {
class Node;
}

namespace TulvarGames {

class Pickup : public TUL::Component {
    TUL_COMPONENT(Pickup, TUL::Component)
public:
    struct Def : TUL::Component::Def {
        TUL::f32 refreshTime = 0.0f;
        TUL::Symbol node;
    };

    Pickup() : TUL::Component(&s_componentType) {}

    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    void release() override;
    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;

    // The handler of the root's "onEnter".
    void onRootEnter(TUL::Node* entering);
    // Available again: listens to the root's enters and sends "refresh".
    void refresh();
    bool collected() const { return m_collected; }

    // Seconds from a collection to the next refresh; 0 or less: never.
    TUL::f32 refreshTime = 0.0f;
    // Only a node of exactly this name collects; empty: any node.
    TUL::Symbol node;

private:
    TUL::Node* rootNode() const;
    void connectToRoot();

    bool m_collected = false;
    // The pending refresh, cancelled at release so it never runs against
    // a freed pickup.
    TUL::PoolHandle m_refreshTask;
};

} // namespace TulvarGames
