/*
 * Ties a text box to one property of one object: refresh copies the property's text in, and Return
 * or leaving the box converts the text back.
 */
#include "ui/tulved/AnimationPropertyRow.h"

#include "core/properties/Property.h"
#include "ui/tulved/gwen/Controls/TextBox.h"

namespace Gwen::Controllers {

AnimationPropertyRow::AnimationPropertyRow(Controls::Base* row, const TUL::PropertyBase* property, void* object)
    : m_Property(property), m_Object(object), m_Editor(new Controls::TextBox(row)) {
    m_Editor->onReturnPressed.Add(this, &AnimationPropertyRow::onReturn);
    m_Editor->onLostKeyboardFocus.Add(this, &AnimationPropertyRow::onLeft);
    refresh();
}

void AnimationPropertyRow::refresh() {
    // Without the focus test a refresh would wipe out text still being typed.
    if (!m_Property || m_Editor->HasFocus()) return;
    std::string text;
    if (m_Property->toText(m_Object, text)) m_Editor->SetText(text, false);
}

void AnimationPropertyRow::commit() {
    if (!m_Property) return;
    m_Property->fromText(m_Object, m_Editor->GetText().c_str());
}

void AnimationPropertyRow::onReturn(Controls::Base*) { commit(); }

void AnimationPropertyRow::onLeft(Controls::Base* control) {
    // Written first, so that listeners of onLostFocus already see the new value.
    commit();
    onLostFocus.Call(control);
}

} // namespace Gwen::Controllers
