#pragma once
// A row of the material view that edits one shader parameter: the value
// goes into the parameter and its text into the material's definition, so
// the material saves it.
#include "core/Symbol.h"
#include "resources/Material.h"
#include "resources/Shader.h"
#include "ui/tulved/examiner/PropertyNodeBaseController.h"

namespace Gwen::Controllers {

class ShaderParameterNodeController : public PropertyNodeBaseController {
public:
    using PropertyNodeBaseController::PropertyNodeBaseController;

    void setValueText(const std::string& text) override;
    std::string getValueText() override;

    TUL::Shader::ParameterBase* parameter = nullptr;
    TUL::FixedSymbol parameterName;
    TUL::Material::Def* materialDefinition = nullptr;
};

} // namespace Gwen::Controllers
