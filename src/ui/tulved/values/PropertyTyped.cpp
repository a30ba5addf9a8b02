/*
 * Sets the text before reading the box's size, so the editor copies the size that follows it.
 */
#include "ui/tulved/values/PropertyTyped.h"

#include "ui/tulved/gwen/Controls/TextBox.h"

namespace Gwen::Controls::Property {

void Typed::SetPropertyValue(const std::string& value, bool fireChangeEvents) {
    Text::SetPropertyValue(value, fireChangeEvents);
    SetSize(m_TextBox->Width(), m_TextBox->Height());
}

} // namespace Gwen::Controls::Property
