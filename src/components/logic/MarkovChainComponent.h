#pragma once
// STAND-IN for the Markov chain component until event logic lands: the
// chain over n states that its "weights" (n x n, row by row) describe, which
// music chunks of the node draw their loops through. The "currentIndex" and
// "nextIndex" properties come with the real one.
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

    void readDef(const Component::Def* def, bool reinit) override;
    void writeDef(Component::Def* def) const override;
    Component::Def* createDef() const override;
    const Component::Def* defaultDef() const override;

    f32Array weights() const { return chain.weights(); }
    void setWeights(f32Array weights) { chain.setWeights(weights); }

    MarkovChain chain;
};

} // namespace TUL
