#pragma once
// A row of the settings view: it shows a configuration value's text and
// stores what the user commits (which also sets a bound property); a value
// bound to a callback runs the callback instead.
#include "ui/tulved/examiner/PropertyNodeBaseController.h"

namespace TUL {
class ConfigurationValue;
}

namespace Gwen::Controllers {

class ConfigurationNodeController : public PropertyNodeBaseController {
public:
    using PropertyNodeBaseController::PropertyNodeBaseController;

    void setValueText(const std::string& text) override;
    std::string getValueText() override;

    TUL::ConfigurationValue* value = nullptr;
};

} // namespace Gwen::Controllers
