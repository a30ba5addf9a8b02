/*
 * Keeps one flag in step with its Def: readDef copies it in, writeDef copies it out, and the
 * property "value" reads or writes the field with no further effect.
 */
#include "components/logic/StoreBool.h"

#include "componentsystem/ComponentManager.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"

namespace TUL {

TUL_REGISTER_COMPONENT(StoreBool, UpdatePhase::None)

void StoreBool::registerProperties() {
    PropertyManager& pm = PropertyManager::instance();
    pm.registerProperty(new Property<Def, bool>(ValueType::Bool, "StoreBool::Def", "value", "", true, &Def::value, false));
    pm.registerProperty(
        new Property<StoreBool, bool>(ValueType::Bool, "StoreBool", "value", "", true, &StoreBool::value, false));
}

void StoreBool::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    Component::readDef(def, false);
    value = static_cast<const Def*>(def)->value;
    // Runs after the copy, so the stage 1 code already meets the new flag.
    if (reinit) onInitStage(nullptr, 1);
}

void StoreBool::writeDef(Component::Def* def) const {
    if (!def) return;
    Component::writeDef(def);
    static_cast<Def*>(def)->value = value;
}

Component::Def* StoreBool::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* StoreBool::defaultDef() const {
    // Built on the first call and shared by every later one, hence handed out as const.
    static const Def* defaults = new Def();
    return defaults;
}

} // namespace TUL
