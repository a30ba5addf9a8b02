#include "components/logic/MarkovChainComponent.h"

#include "componentsystem/ComponentManager.h"
#include "core/properties/PropertyManager.h"
#include "core/properties/PropertyRegistrar.h"

namespace TUL {

TUL_REGISTER_COMPONENT(MarkovChainComponent, UpdatePhase::None)

void MarkovChainComponent::registerProperties() {
    using Self = MarkovChainComponent;
    const f32Array one{1.0f};
    const PropertyRegistrar<Def> defs{"MarkovChainComponent::Def"};
    defs.field<f32Array>(ValueType::F32List, "weights", "", &Def::weights, one);
    const PropertyRegistrar<Self> live{"MarkovChainComponent"};
    live.rw<f32Array, &Self::weights, &Self::setWeights>(ValueType::F32List, "weights", "", one);
    live.ro<u32, &Self::currentIndex>(ValueType::U32, "currentIndex");
    PropertyManager::instance().registerProperty(
        new CallbackProperty<Self, &Self::nextIndex>("MarkovChainComponent", "nextIndex", ""));
}

void MarkovChainComponent::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0)
        m_chain.clear();
}

void MarkovChainComponent::readDef(const Component::Def* base, bool reinit) {
    if (!base)
        return;
    Component::readDef(base, false);
    m_chain.setWeights(static_cast<const Def*>(base)->weights);
    if (reinit)
        onInitStage(nullptr, 1);
}

void MarkovChainComponent::writeDef(Component::Def* base) const {
    if (!base)
        return;
    Component::writeDef(base);
    static_cast<Def*>(base)->weights = m_chain.weights();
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
