#pragma once
// Tests that empty the enumeration registry put it back as the engine's
// start-up fills it, since every later test reads levels, templates and
// settings through those names.
#include "core/Layer.h"
#include "core/properties/EnumDescriptor.h"
#include "core/properties/SubsystemEnums.h"
#include "resources/Animation.h"

namespace TestSupport {

inline void restoreStartupEnumerations() {
    TUL::EnumDescriptor::destroyAll();
    TUL::EnumDescriptor::registerEngineEnums();
    TUL::SubsystemEnums::registerAll();
    TUL::Layer::registerEnumeration();
    TUL::Animation::registerTypes();
}

} // namespace TestSupport
