/*
 * Passes the row's text to the property reference and back; without a reference, a write is
 * ignored and a read gives empty text.
 */
#include "ui/tulved/examiner/PropertyReferenceNodeController.h"

namespace Gwen::Controllers {

void PropertyReferenceNodeController::setValueText(const std::string& text) {
    if (reference) reference->fromText(text.c_str());
}

std::string PropertyReferenceNodeController::getValueText() {
    std::string text;
    if (reference) reference->toText(text);
    return text;
}

} // namespace Gwen::Controllers
