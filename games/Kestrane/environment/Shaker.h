#pragma once
// Makes the drawn nodes in front of the main layer that overlap its area
// tremble while something is inside. The nodes are collected once, when
// the scene starts; while shaking, each frame puts each of them at its rest
// place plus a random horizontal offset of up to amount x frame time.
//
//   <Box2dFixture pathNode="area" sensor="true"/><Trigger/>
//   <Shaker amount="1"/>
//
// Intruders are counted: the rest places are taken when the first one
// enters and the nodes go back when the last one leaves, so a second
// intruder neither takes trembling places for rest places nor stops the
// shaking of the first.
#include <map>
#include <vector>
#include "componentsystem/Component.h"
#include "core/MathTypes.h"
#include "memory/PoolHandle.h"

namespace TulvarGames {

class Shaker : public TUL::Component {
    TUL_COMPONENT(Shaker, TUL::Component)
public:
    struct Def : TUL::Component::Def {
        TUL::f32 amount = 1.0f;
    };

    Shaker() : TUL::Component(&s_componentType) {}

    void onInitStage(const TUL::Component::Def* def, TUL::u32 stage) override;
    void readDef(const TUL::Component::Def* def, bool reinit) override;
    void writeDef(TUL::Component::Def* def) const override;
    TUL::Component::Def* createDef() const override;
    const TUL::Component::Def* defaultDef() const override;

    // Phase 512.
    void update(TUL::u32 phase);

    void collectShakenNodes();
    // One intruder more or less.
    void startShaking();
    void stopShaking();

    bool shaking() const { return m_shaking; }
    TUL::u32 intruderCount() const { return m_intruders; }
    const std::vector<TUL::PoolHandle>& shakenNodes() const { return m_shakenNodes; }

    TUL::f32 amount = 1.0f;

private:
    bool m_shaking = false;
    TUL::u32 m_intruders = 0;
    std::vector<TUL::PoolHandle> m_shakenNodes;
    std::map<TUL::PoolHandle, TUL::V2f> m_restPositions;
};

} // namespace TulvarGames
