#include "components/logic/TimeScaler.h"

#include "componentsystem/ComponentManager.h"
#include "core/actions/ActionManager.h"
#include "core/properties/PropertyRegistrar.h"

namespace TUL {

TUL_REGISTER_COMPONENT(TimeScaler, UpdatePhase::FrameLogic)

void TimeScaler::registerProperties() {
    PropertyRegistrar<Def>{"TimeScaler::Def"}.field<f32>(ValueType::F32, "factor", "", &Def::factor, 1.0f);
    PropertyRegistrar<TimeScaler>{"TimeScaler"}.field<f32>(ValueType::F32, "factor", "", &TimeScaler::factor, 1.0f);
}

void TimeScaler::readDef(const Component::Def* def, bool reinit) {
    if (!def)
        return;
    Component::readDef(def, false);
    factor = static_cast<const Def*>(def)->factor;
    if (reinit)
        onInitStage(nullptr, 1);
}

void TimeScaler::writeDef(Component::Def* def) const {
    if (!def)
        return;
    Component::writeDef(def);
    static_cast<Def*>(def)->factor = factor;
}

Component::Def* TimeScaler::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* TimeScaler::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

// The action manager carries the limit of the engine object that started it,
// the same limit the time-scale actions lower; the engine ignores a NaN and
// counts a negative factor as 0.
void TimeScaler::update(u32 /*phase*/) { ActionManager::instance().limitFrameTimeScale(factor); }

} // namespace TUL
