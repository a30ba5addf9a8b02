#include "ui/tulved/examiner/ShaderParameterNodeController.h"

namespace Gwen::Controllers {

void ShaderParameterNodeController::setValueText(const std::string& text) {
    if (!parameter) return;
    parameter->fromString(text.c_str());
    if (materialDefinition) materialDefinition->parameters[parameterName] = text;
}

// A parameter's text form is short (at most 64 bytes, its own bound).
std::string ShaderParameterNodeController::getValueText() {
    if (!parameter) return std::string();
    char buffer[64] = {};
    parameter->toString(buffer);
    return buffer;
}

} // namespace Gwen::Controllers
