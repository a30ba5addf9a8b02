/*
 * Holds a force grid's working values beside a copy of the definition they came from, and
 * describes both classes to the property system. Registration is queued by a static object and
 * runs as an init callback.
 */
#include "resources/ForceGridResource.h"

#include "componentsystem/StartupCallbacks.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"

namespace TUL {
namespace {
// Only the callback is queued while static objects are built, because their order across source
// files isn't fixed.
struct ForceGridResourceRegisterAtStartup {
    ForceGridResourceRegisterAtStartup() { addInitCallback(&ForceGridResource::registerProperties); }
} forceGridResourceRegisterAtStartup;
} // namespace

const ForceGridResource::Def& ForceGridResource::defaultDef() {
    static const Def definition;
    return definition;
}

void ForceGridResource::applyDefinition(const Def& definition) {
    forces = definition.forces;
    cells = definition.cells;
    fileSuffix = definition.fileSuffix;
    // This copy is separate from the members above: later changes to the grid's own forces don't
    // reach it.
    stored = definition;
}

void ForceGridResource::registerProperties() {
    PropertyManager& pm = PropertyManager::instance();
    pm.registerProperty(new Property<ForceGridResource, V2fArray>(ValueType::V2fList, "ForceGridResource", "forces",
                                                                  "", true, &ForceGridResource::forces, V2fArray()));
    pm.registerProperty(new Property<ForceGridResource, V2u>(ValueType::Vec2u, "ForceGridResource", "cells", "", true,
                                                             &ForceGridResource::cells, V2u(10u, 10u)));
    // Saving asks for the properties of this class name; fileSuffix has none, so it never becomes
    // an attribute.
    pm.registerProperty(new Property<Def, V2fArray>(ValueType::V2fList, "ForceGridResource::Def", "forces", "", true,
                                                    &Def::forces, V2fArray()));
    pm.registerProperty(
        new Property<Def, V2u>(ValueType::Vec2u, "ForceGridResource::Def", "cells", "", true, &Def::cells, V2u(10u, 10u)));
}

} // namespace TUL
