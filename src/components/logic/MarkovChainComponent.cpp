#include "components/logic/MarkovChainComponent.h"

#include "componentsystem/ComponentManager.h"
#include "core/properties/PropertyRegistrar.h"

namespace TUL {

TUL_REGISTER_COMPONENT(MarkovChainComponent, UpdatePhase::None)

void MarkovChainComponent::registerProperties() {
    using Self = MarkovChainComponent;
    PropertyRegistrar<Def>{"MarkovChainComponent::Def"}.field<f32Array>(ValueType::F32List, "weights", "",
                                                                          &Def::weights, f32Array{1.0f});
    PropertyRegistrar<Self>{"MarkovChainComponent"}.rw<f32Array, &Self::weights, &Self::setWeights>(
        ValueType::F32List, "weights", "", f32Array{1.0f});
}

void MarkovChainComponent::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    Component::readDef(def, false);
    chain.setWeights(static_cast<const Def*>(def)->weights);
    if (reinit) onInitStage(nullptr, 1);
}

void MarkovChainComponent::writeDef(Component::Def* def) const {
    if (!def) return;
    Component::writeDef(def);
    static_cast<Def*>(def)->weights = chain.weights();
}

Component::Def* MarkovChainComponent::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* MarkovChainComponent::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

} // namespace TUL
