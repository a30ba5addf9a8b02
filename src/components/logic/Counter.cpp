#include "components/logic/Counter.h"

#include "componentsystem/ComponentManager.h"
#include "core/properties/PropertyManager.h"
#include "core/properties/PropertyRegistrar.h"

namespace TUL {

TUL_REGISTER_COMPONENT(Counter, UpdatePhase::None)

void Counter::registerProperties() {
    const PropertyRegistrar<Def> defs{"Counter::Def"};
    defs.field<u32>(ValueType::U32, "value", "", &Def::value, 0u);
    const PropertyRegistrar<Counter> live{"Counter"};
    live.rw<u32, &Counter::value, &Counter::setValue>(ValueType::U32, "value", "", 0u);
    PropertyManager& pm = PropertyManager::instance();
    pm.registerProperty(new CallbackProperty<Counter, &Counter::count>("Counter", "count", ""));
    pm.registerProperty(new CallbackProperty<Counter, &Counter::reset>("Counter", "reset", ""));
}

void Counter::onInitStage(const Component::Def* def, u32 stage) {
    OnEvent::onInitStage(def, stage);
    if (stage == 2)
        m_value = 0;
}

void Counter::readDef(const Component::Def* base, bool reinit) {
    if (!base)
        return;
    Component::readDef(base, false);
    const Def& def = *static_cast<const Def*>(base);
    readEventDef(def);
    m_value = def.value;
    if (reinit)
        onInitStage(nullptr, 1);
}

void Counter::writeDef(Component::Def* base) const {
    if (!base)
        return;
    Component::writeDef(base);
    Def& def = *static_cast<Def*>(base);
    writeEventDef(def);
    def.value = m_value;
}

Component::Def* Counter::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* Counter::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

// Unsigned arithmetic: 4294967295 + 1 is 0.
void Counter::onEvent(void*) { ++m_value; }

} // namespace TUL
