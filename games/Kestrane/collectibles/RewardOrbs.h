#pragma once
// Rewards that ride on a collectible item: each sits beside the item's
// Dispensible and acts when the item announces "dispensibleCollected"
// (payload: the collecting node). A HealthOrb heals a living collector's
// Health; a KnowledgeOrb marks the item's unique object as consumed, so it
// does not come back, and tells the collector "knowledgeCollected"
// (payload: the orb's node). Neither knows the item's class.
//
// Main thread; the handlers run inside the physics step, before the item's
// node goes.
#include "componentsystem/Component.h"
#include "core/MathTypes.h"

namespace TUL {
class Node;
}

namespace TulvarGames {

class HealthOrb : public TUL::Component {
    TUL_COMPONENT(HealthOrb, TUL::Component)
public:
    struct Def : TUL::Component::Def {
        TUL::f32 amount = 10.0f;
    };

    HealthOrb() : TUL::Component(&s_componentType) {}

    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    void release() override;
    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;

    virtual void onCollected(TUL::Node* collector);

    TUL::f32 amount = 10.0f;
};

class KnowledgeOrb : public TUL::Component {
    TUL_COMPONENT(KnowledgeOrb, TUL::Component)
public:
    struct Def : TUL::Component::Def {};

    KnowledgeOrb() : TUL::Component(&s_componentType) {}

    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    void release() override;
    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;

    virtual void onCollected(TUL::Node* collector);
};

} // namespace TulvarGames
