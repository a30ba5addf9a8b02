/*
 * Holds a time scale factor and hands it to the action manager as a limit in each update. Values
 * from a Def and from the property "factor" both pass through setFactor, so the factor stays
 * finite and between 0 and Tulvar::maxTimeScaleFactor. A refused value leaves the last accepted
 * one in force.
 */
#include "components/logic/TimeScaler.h"

#include <cmath>
#include "componentsystem/ComponentManager.h"
#include "componentsystem/DataChecks.h"
#include "core/Tulvar.h"
#include "core/actions/ActionManager.h"
#include "core/properties/PropertyRegistrar.h"

namespace TUL {

TUL_REGISTER_COMPONENT(TimeScaler, UpdatePhase::FrameLogic)

void TimeScaler::registerProperties() {
    PropertyRegistrar<Def>{"TimeScaler::Def"}.field<f32>(ValueType::F32, "factor", "", &Def::factor, 1.0f);
    PropertyRegistrar<TimeScaler>{"TimeScaler"}.rw<f32, &TimeScaler::getFactor, &TimeScaler::setFactor>(
        ValueType::F32, "factor", "", 1.0f);
}

void TimeScaler::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0) {
        // A pooled scaler keeps what its last use left.
        m_factor = 1.0f;
        m_factorReported = false;
    }
}

void TimeScaler::setFactor(f32 value) {
    // Both ends are allowed. After 0.5, a write of -1 fails this test, is described as below 0 and
    // leaves 0.5.
    if (std::isfinite(value) && value >= 0.0f && value <= Tulvar::maxTimeScaleFactor) {
        m_factor = value;
        return;
    }
    // Finiteness is tested first: NaN is not less than 0 either and would otherwise be described
    // as above the limit.
    const std::string why = !std::isfinite(value) ? std::string("is not a finite number")
                            : value < 0.0f        ? std::string("is below 0")
                                                  : "is above " + DataChecks::text(Tulvar::maxTimeScaleFactor) +
                                                 ", more than the game clock can take";
    if (!m_factorReported)
        DataChecks::report(this, "factor", DataChecks::text(value), why.c_str(),
                           "the scaler keeps factor " + DataChecks::text(m_factor));
    m_factorReported = true;
}

void TimeScaler::readDef(const Component::Def* def, bool reinit) {
    if (!def)
        return;
    Component::readDef(def, false);
    setFactor(static_cast<const Def*>(def)->factor);
    // Stage 1, not 0: stage 0 would put the factor just read back to 1.
    if (reinit)
        onInitStage(nullptr, 1);
}

void TimeScaler::writeDef(Component::Def* def) const {
    if (!def)
        return;
    Component::writeDef(def);
    // Writes the factor in force, so a refused value is not carried into the Def.
    static_cast<Def*>(def)->factor = m_factor;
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
// the same limit the time-scale actions lower.
void TimeScaler::update(u32 /*phase*/) { ActionManager::instance().limitFrameTimeScale(m_factor); }

} // namespace TUL
