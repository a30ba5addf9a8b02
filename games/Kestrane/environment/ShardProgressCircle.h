#pragma once
// The ring of a shard pedestal: one element per shard the pedestal needs
// (the setting "shardsInArea" in section "game", 3 without it), built from
// a node template at the level's start, element 0 at the top and the rest
// clockwise. The elements are the slots the drop zone pulls shards into;
// a stored shard lights its element ("full" on the element's "animation"
// child, its animators synced with element 0, or element 1 for element 0).
// The first fixed step after activation lights what the save game already
// holds in the pedestal, once, and the circle then goes quiet.
//
//   <node name="progressCircle"><ShardProgressCircle radius="5"/></node>
#include "componentsystem/Component.h"
#include "core/MathTypes.h"
#include "core/Symbol.h"
#include "memory/PoolHandle.h"

namespace TUL {
class Node;
}

namespace TulvarGames {

class ShardProgressCircle : public TUL::Component {
    TUL_COMPONENT(ShardProgressCircle, TUL::Component)
public:
    struct Def : TUL::Component::Def {
        TUL::FixedSymbol elementTemplate{"progressTriangle"};
        TUL::f32 radius = 5.0f;
        TUL::f32 mergeDuration = 2.0f;
        TUL::f32 mergeScale = 2.0f;
    };

    ShardProgressCircle() : TUL::Component(&s_componentType) {}

    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;

    // Phase 8: lights the stored shards once, then deactivates itself.
    void update(TUL::u32 phase);
    // Lights the element of that index; an index without an element lights
    // nothing.
    void showElement(TUL::u32 index);
    bool shown() const { return m_shown; }

    // The number of shards a pedestal needs: the setting "shardsInArea"
    // (section "game") when there is one, else the fallback.
    static TUL::u32 shardsNeeded(TUL::u32 fallback);

    TUL::FixedSymbol elementTemplate{"progressTriangle"};
    TUL::f32 radius = 5.0f;
    TUL::f32 mergeDuration = 2.0f;
    TUL::f32 mergeScale = 2.0f;

private:
    void build();
    TUL::Node* animationNodeOf(TUL::u32 index) const;

    // Kept as handles: the element nodes can be destroyed with the level's
    // editing while the circle lives.
    TUL::PoolHandle m_referenceA;
    TUL::PoolHandle m_referenceB;
    TUL::Symbol m_fullState;
    bool m_shown = false;
};

} // namespace TulvarGames
