/*
 * Walks from the component's own class up through its base classes and, by way of their registered
 * properties, replaces f32 and V2f values that are not finite with the property's default. It sees
 * registered properties only, so a plain member is not checked, and it must run after the
 * definition's values have been copied in.
 */
#include "Kestrane/creatures/CreatureValues.h"

#include <cmath>
#include <string>
#include <vector>
#include "componentsystem/Component.h"
#include "componentsystem/ComponentType.h"
#include "componentsystem/DataChecks.h"
#include "core/MathTypes.h"
#include "core/Symbol.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"

namespace TulvarGames::CreatureValues {

namespace {

bool creatureValueFinite(TUL::f32 value) { return std::isfinite(value); }
bool creatureValueFinite(const TUL::V2f& value) { return std::isfinite(value.x) && std::isfinite(value.y); }

std::string creatureValueText(TUL::f32 value) { return TUL::DataChecks::text(value); }
std::string creatureValueText(const TUL::V2f& value) {
    return TUL::DataChecks::text(value.x) + " " + TUL::DataChecks::text(value.y);
}

// The property's value when it is of type T and not finite: set to the
// default (unless that is no finite value either) and said.
template <class T> bool refusedAs(TUL::Component* component, const TUL::PropertyBase* property) {
    if (!property->template holdsType<T>()) return false;
    T value{};
    if (!property->getValue(component, value) || creatureValueFinite(value)) return false;
    // An infinite default that nobody changed ends here, with nothing reset or reported.
    if (property->isDefault(component)) return false;
    property->resetToDefault(component);
    T taken{};
    property->getValue(component, taken);
    // A default that is no number either ("not set") is the component's own.
    if (!creatureValueFinite(taken)) return false;
    // Here value still holds the refused number and taken the one now in place, so the line can
    // name both.
    TUL::DataChecks::reportOnce(component, property->name.c_str(), creatureValueText(value), "is not a finite number",
                                "it takes " + creatureValueText(taken));
    return true;
}

} // namespace

bool refuseNonFinite(TUL::Component* component) {
    if (!component) return false;
    bool refused = false;
    std::vector<TUL::PropertyBase*> properties;
    for (const TUL::ComponentType* type = component->getType(); type && type->className; type = type->parentRecord) {
        // Emptied for each class, so the properties of the previous one are not checked again.
        properties.clear();
        const TUL::FixedSymbol className = TUL::FixedSymbol::find(type->className);
        if (className.empty()) continue;
        TUL::PropertyManager::instance().getClassProperties(properties, className);
        for (const TUL::PropertyBase* property : properties) {
            // The check has to read a property and may have to write it, so those that allow only
            // one of the two are left out.
            if (property->isCallback() || property->readOnly || property->writeOnly) continue;
            // The call stands left of the ||, so it still runs after an earlier refusal; the other
            // way round, checking would stop at the first bad value.
            refused = refusedAs<TUL::f32>(component, property) || refused;
            refused = refusedAs<TUL::V2f>(component, property) || refused;
        }
    }
    return refused;
}

} // namespace TulvarGames::CreatureValues
