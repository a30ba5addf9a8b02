/*
 * Moves text between a settings row and the configuration manager, except that a commit on a value
 * bound to a callback property invokes the callback and drops the text.
 */
#include "ui/tulved/examiner/ConfigurationNodeController.h"

#include "core/ConfigurationManager.h"
#include "core/properties/Property.h"
#include "core/properties/ValueType.h"

namespace Gwen::Controllers {

void ConfigurationNodeController::setValueText(const std::string& text) {
    if (!value) return;
    const TUL::ConfigurationBinding* binding = value->binding.get();
    if (binding && binding->property && binding->property->typeCode == TUL::ValueType::Callback) {
        // When isAlive() says no, the commit does nothing at all.
        if (binding->isAlive()) binding->property->invoke(binding->object);
        return;
    }
    TUL::ConfigurationManager::instance().setValueText(value, text);
}

std::string ConfigurationNodeController::getValueText() {
    return value ? TUL::ConfigurationManager::instance().getValueText(value) : std::string();
}

} // namespace Gwen::Controllers
