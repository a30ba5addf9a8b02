#include "components/logic/UniqueObjectContainer.h"

#include "componentsystem/ComponentManager.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"

namespace TUL {

TUL_REGISTER_COMPONENT(UniqueObjectContainer, UpdatePhase::None)

void UniqueObjectContainer::registerProperties() {
    PropertyManager& pm = PropertyManager::instance();
    pm.registerProperty(new Property<Def, u32>(ValueType::U32, "UniqueObjectContainer::Def", "capacity", "", true,
                                               &Def::capacity, 10u));
    pm.registerProperty(new Property<UniqueObjectContainer, u32>(ValueType::U32, "UniqueObjectContainer", "capacity",
                                                                 "", true, &UniqueObjectContainer::capacity, 10u));
    pm.registerProperty(new RoProperty<UniqueObjectContainer, u32, &UniqueObjectContainer::numStoredObjects>(
        ValueType::U32, "UniqueObjectContainer", "numStoredObjects", " readonly=true ", false));
}

void UniqueObjectContainer::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    Component::readDef(def, false);
    capacity = static_cast<const Def*>(def)->capacity;
    if (reinit) onInitStage(nullptr, 1);
}

void UniqueObjectContainer::writeDef(Component::Def* def) const {
    if (!def) return;
    Component::writeDef(def);
    static_cast<Def*>(def)->capacity = capacity;
}

Component::Def* UniqueObjectContainer::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* UniqueObjectContainer::defaultDef() const {
    static const Def* defaults = new Def();
    return defaults;
}

} // namespace TUL
