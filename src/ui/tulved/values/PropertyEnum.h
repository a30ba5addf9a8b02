#pragma once
// An enumeration value: a text box that, while it holds the keyboard focus,
// shows a pop-up list of the enumeration's names next to itself. A click on
// a name writes it into the text and commits it; Return, a focus loss, the
// pop-up's hiding and the editor's deletion close the list. Without an
// enumeration the editor is a plain text editor.
#include "ui/tulved/values/PropertyTyped.h"

namespace TUL {
class EnumDescriptor;
}

namespace Gwen::Controls {
class PopUpWindow;
}

namespace Gwen::Controls::Property {

class EnumProperty : public Typed {
public:
    EnumProperty(Controls::Base* parent, const TUL::EnumDescriptor* descriptor, const std::string& name = "");

    // Shows the text without taking the text box's size.
    void SetPropertyValue(const std::string& value, bool fireChangeEvents = false) override;

    PopUpWindow* GetPopUp() const { return m_PopUp; }

protected:
    void openPicker(Controls::Base* control);
    void choose(Controls::Base* control);
    void onTextFocusLost(Controls::Base* control);
    void closePicker(Controls::Base* control);

    const TUL::EnumDescriptor* m_Descriptor;
    PopUpWindow* m_PopUp = nullptr;
};

} // namespace Gwen::Controls::Property
