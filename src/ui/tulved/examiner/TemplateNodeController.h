#pragma once
// A row of the template view: it edits one value of a template's
// definition and passes it on to every object made from the template that
// does not override it (their definitions and live values). Template edits
// make no undo step, and the row shows what it was made with and what the
// user typed: refresh does nothing.
#include "core/Symbol.h"
#include "ui/tulved/examiner/PropertyNodeBaseController.h"

namespace TUL {
class PropertyBase;
class TemplateBase;
} // namespace TUL

namespace Gwen::Controllers {

class TemplateNodeController : public PropertyNodeBaseController {
public:
    using PropertyNodeBaseController::PropertyNodeBaseController;

    void setValueText(const std::string& text) override;
    std::string getValueText() override;
    void refresh() override {}

    TUL::PropertyBase* defProperty = nullptr;
    TUL::TemplateBase* nodeTemplate = nullptr;
    // "Node" or the component class the runtime property belongs to.
    TUL::Symbol ownerClass;
    void* def = nullptr;
};

} // namespace Gwen::Controllers
