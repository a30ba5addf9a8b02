/*
 * Carries the limits and the initial charge between definition and component, and derives the
 * actual charge from them in the init stages: zero at stage 0, initialCharge at stage 1.
 */
#include "components/logic/CapacitorBipole.h"

#include "componentsystem/ComponentManager.h"
#include "core/properties/PropertyRegistrar.h"

namespace TUL {

TUL_REGISTER_COMPONENT(CapacitorBipole, UpdatePhase::None)

void CapacitorBipole::registerProperties() {
    using Self = CapacitorBipole;
    const PropertyRegistrar<Def> defs{"CapacitorBipole::Def"};
    defs.field<V2f>(ValueType::Vec2f, "limits", "", &Def::limits, V2f(-10.0f, 10.0f));
    defs.field<f32>(ValueType::F32, "initialCharge", "", &Def::initialCharge, 0.0f);
    const PropertyRegistrar<Self> own{"CapacitorBipole"};
    own.field<V2f>(ValueType::Vec2f, "limits", "", &Self::limits, V2f(-10.0f, 10.0f));
    own.field<f32>(ValueType::F32, "initialCharge", "", &Self::initialCharge, 0.0f);
    // Read-only and absent from Def, so a definition written from a running component holds its
    // initialCharge, not the charge it has reached.
    own.ro<f32, &Self::actualCharge>(ValueType::F32, "actualCharge");
}

void CapacitorBipole::onInitStage(const Component::Def* def, u32 stage) {
    Component::onInitStage(def, stage);
    if (stage == 0) m_actualCharge = 0.0f;
    // Copied once, so a later write to initialCharge shows in actualCharge only when stage 1 runs
    // again.
    if (stage == 1) m_actualCharge = initialCharge;
}

void CapacitorBipole::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    Component::readDef(def, false);
    const auto& own = *static_cast<const Def*>(def);
    limits = own.limits;
    initialCharge = own.initialCharge;
    // Comes after the copies because stage 1 reads initialCharge: a definition with 4 gives an
    // actual charge of 4 here, while without reinit the old charge stays.
    if (reinit) onInitStage(nullptr, 1);
}

void CapacitorBipole::writeDef(Component::Def* def) const {
    if (!def) return;
    Component::writeDef(def);
    auto& own = *static_cast<Def*>(def);
    own.limits = limits;
    own.initialCharge = initialCharge;
}

Component::Def* CapacitorBipole::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* CapacitorBipole::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

} // namespace TUL
