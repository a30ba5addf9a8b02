#include "ui/tulved/values/PropertyEnum.h"

#include "core/properties/EnumDescriptor.h"
#include "ui/tulved/widgets/CachedListBox.h"
#include "ui/tulved/widgets/PopUpWindow.h"
#include "ui/tulved/gwen/Controls/Canvas.h"
#include "ui/tulved/gwen/Controls/TextBox.h"

namespace Gwen::Controls::Property {

EnumProperty::EnumProperty(Controls::Base* parent, const TUL::EnumDescriptor* descriptor, const std::string& name)
    : Typed(parent, name), m_Descriptor(descriptor) {
    m_TextBox->onKeyboardFocus.Add(this, &EnumProperty::openPicker);
    m_TextBox->onReturnPressed.Add(this, &EnumProperty::closePicker);
    m_TextBox->onLostKeyboardFocus.Add(this, &EnumProperty::onTextFocusLost);
    // The delayed delete announces itself at once: the list goes first.
    onDelete.Add(this, &EnumProperty::closePicker);
}

void EnumProperty::SetPropertyValue(const std::string& value, bool fireChangeEvents) {
    Text::SetPropertyValue(value, fireChangeEvents);
}

void EnumProperty::openPicker(Controls::Base*) {
    if (m_PopUp || !m_Descriptor) return;
    Canvas* canvas = GetCanvas();
    if (!canvas) return;
    m_PopUp = new PopUpWindow(canvas);
    m_PopUp->SetTitle(m_Descriptor->name().c_str());
    m_PopUp->SetAnchor(m_TextBox, 2);
    m_PopUp->onHidden.Add(this, &EnumProperty::closePicker);
    m_PopUp->SetDeleteOnClose(true);
    m_PopUp->ShowCloseButton(true);
    m_PopUp->SetSize(128, 200);
    auto* list = new CachedListBox(m_PopUp, "picker");
    list->Dock(Pos::Fill);
    const std::string shown = m_TextBox->GetText();
    Layout::TableRow* current = nullptr;
    for (const auto& entry : m_Descriptor->entries()) {
        const std::string enumerator = entry.first.c_str();
        Layout::TableRow* row = list->AddItem(enumerator, enumerator);
        if (!current && enumerator == shown) current = row;
    }
    if (current) {
        list->SetSelectedRow(current);
        // The list is laid out before it can scroll to the row.
        canvas->LayoutNow();
        list->ScrollToRow(current);
    }
    list->onRowSelected.Add(this, &EnumProperty::choose);
}

void EnumProperty::choose(Controls::Base* control) {
    auto* list = dynamic_cast<ListBox*>(control);
    if (!list) return;
    m_TextBox->SetText(list->GetSelectedRowName(), true);
    DoChanged();
    DoCommit(this);
    closePicker(this);
}

// The kit hides a control as soon as its deletion is asked for, which would
// swallow the very press that moved the focus into the list. A press on the
// list leaves the pop-up standing; choosing a row closes it.
void EnumProperty::onTextFocusLost(Controls::Base* control) {
    Canvas* canvas = GetCanvas();
    Controls::Base* pressed = canvas ? canvas->GetHoveredControl() : nullptr;
    if (m_PopUp && pressed && pressed->IsSelfOrInside(m_PopUp)) return;
    closePicker(control);
}

void EnumProperty::closePicker(Controls::Base*) {
    if (!m_PopUp) return;
    PopUpWindow* popUp = m_PopUp;
    m_PopUp = nullptr;
    popUp->DelayedDelete();
}

} // namespace Gwen::Controls::Property
