#pragma once
// A small random state machine on a node: a Markov chain over n states
// whose transition weights are one flat list, row by row (n = the ceiling
// of the square root of the count; missing weights are 0). "nextIndex"
// moves the chain to a state drawn by the current state's row, and other
// logic reads the state as "currentIndex" to pick among n alternatives. No
// events, no update.
#include "componentsystem/Component.h"
#include "core/MathTypes.h"
#include "utils/Random.h"

namespace TUL {

class MarkovChainComponent : public Component {
    TUL_COMPONENT(MarkovChainComponent, Component)
public:
    struct Def : Component::Def {
        f32Array weights{1.0f};
    };

    MarkovChainComponent() : Component(&s_componentType) {}

    // Stage 0 empties the chain, so a component taken again from its pool
    // starts at state 0 like a new one.
    void onInitStage(const Component::Def* def, u32 stage) override;
    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    // The padded n x n matrix.
    f32Array weights() const { return m_chain.weights(); }
    void setWeights(const f32Array& weights) { m_chain.setWeights(weights); }
    u32 currentIndex() const { return m_chain.current(); }
    // One transition. An empty chain has no row to draw from and stays at 0.
    void nextIndex() { m_chain.next(); }

    const MarkovChain& chain() const { return m_chain; }
    // For logic that walks the chain itself (a music chunk picking loops).
    MarkovChain& chain() { return m_chain; }

private:
    MarkovChain m_chain;
};

} // namespace TUL
