/*
 * Puts a MarkovChain behind reflected properties. The chain holds both the weights and the current
 * state, so the component has no copy of its own to keep in step: readDef() cleans the weights and
 * hands them over, "nextIndex" makes a transition, "currentIndex" reads the state, and writeDef()
 * takes the weights back from the chain.
 */
#include "components/logic/MarkovChainComponent.h"

#include <cmath>
#include "componentsystem/ComponentManager.h"
#include "componentsystem/DataChecks.h"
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
    // A weight below zero or not a number makes its row's sum meaningless:
    // the picks would no longer follow the weights. Each such weight is 0.
    f32Array weights = static_cast<const Def*>(base)->weights;
    std::size_t unusable = 0;
    f32 first = 0.0f;
    for (f32& weight : weights) {
        // A NaN or a negative weight already fails the second test; isfinite is what stops
        // positive infinity.
        if (std::isfinite(weight) && weight >= 0.0f) continue;
        // Only the first bad value is quoted and the rest are counted: {1, -2, NaN, 4} becomes {1,
        // 0, 0, 4}, reported as -2 with 1 more.
        if (unusable++ == 0) first = weight;
        weight = 0.0f;
    }
    if (unusable > 0)
        DataChecks::report(this, "weights", DataChecks::text(first),
                           ("is not a finite number of at least 0 (with " + std::to_string(unusable - 1) +
                            " more such weights)")
                               .c_str(),
                           "each such weight is taken as 0");
    m_chain.setWeights(weights);
    if (reinit)
        onInitStage(nullptr, 1);
}

void MarkovChainComponent::writeDef(Component::Def* base) const {
    if (!base)
        return;
    Component::writeDef(base);
    // Stores the padded matrix, not the list once read: {1, 2, 3} has n = 2 and is written as {1,
    // 2, 3, 0}.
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
