/*
 * Publishes the inputs of one controller slot through the property system. Registration creates
 * one property per button and axis number, each bound to its own instance of a getter template,
 * which leads through buttonState or axisState to the input manager. The slot number is the only
 * value that travels between the component and its Def.
 */
#include "platform/ControllerInfo.h"

#include <cstdio>
#include <utility>
#include "componentsystem/ComponentManager.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"
#include "platform/InputManager.h"

namespace TUL {

TUL_REGISTER_COMPONENT(ControllerInfo, UpdatePhase::None)

namespace {

// Property names live as long as the property manager: fixed symbols.
const char* numberedName(const char* prefix, u32 n) {
    char text[16];
    // Two digits keep the names equally long, and the longest, such as "button07", fits the buffer
    // with its terminator.
    snprintf(text, sizeof(text), "%s%02u", prefix, n);
    return FixedSymbol(text).c_str();
}

// The getter is a template argument of the property, so N must be known at compile time and a
// run-time loop can't replace the fold. A count of 20 registers numbers 0 to 19 in order.
template <u32... N> void registerButtons(PropertyManager& pm, std::integer_sequence<u32, N...>) {
    (pm.registerProperty(new RoProperty<ControllerInfo, bool, &ControllerInfo::button<N>>(
         ValueType::Bool, "ControllerInfo", numberedName("button", N), "", false)),
     ...);
}

template <u32... N> void registerAxes(PropertyManager& pm, std::integer_sequence<u32, N...>) {
    (pm.registerProperty(new RoProperty<ControllerInfo, f32, &ControllerInfo::axis<N>>(
         ValueType::F32, "ControllerInfo", numberedName("axis", N), "", false)),
     ...);
}

} // namespace

void ControllerInfo::registerProperties() {
    PropertyManager& pm = PropertyManager::instance();
    pm.registerProperty(new Property<Def, u32>(ValueType::U32, "ControllerInfo::Def", "id", "", true, &Def::id, 0u));
    pm.registerProperty(
        new Property<ControllerInfo, u32>(ValueType::U32, "ControllerInfo", "id", "", true, &ControllerInfo::id, 0u));
    registerButtons(pm, std::make_integer_sequence<u32, buttonCount>());
    registerAxes(pm, std::make_integer_sequence<u32, axisCount>());
}

void ControllerInfo::readDef(const Component::Def* def, bool reinit) {
    if (!def) return;
    // The base is told not to reinitialise, so that the init stage below runs after id has its new
    // value.
    Component::readDef(def, false);
    id = static_cast<const Def*>(def)->id;
    if (reinit) onInitStage(nullptr, 1);
}

void ControllerInfo::writeDef(Component::Def* def) const {
    if (!def) return;
    Component::writeDef(def);
    // The cast is unchecked: def must be a ControllerInfo::Def, as createDef makes.
    static_cast<Def*>(def)->id = id;
}

Component::Def* ControllerInfo::createDef() const {
    auto* def = new Def();
    writeDef(def);
    return def;
}

const Component::Def* ControllerInfo::defaultDef() const {
    // Created on the first call and shared by later ones, so the pointer stays valid and isn't the
    // caller's to delete.
    static const Def* defaults = new Def();
    return defaults;
}

bool ControllerInfo::buttonState(u32 n) const { return InputManager::instance().isButtonDown(id, n); }

f32 ControllerInfo::axisState(u32 n) const { return InputManager::instance().getAxis(id, n); }

} // namespace TUL
