#pragma once
// The base of the inspector's row controllers: it makes the editing widget
// that fits a value-type code, fills it with the model's value as text and
// writes what the user commits back. Derived controllers say where the
// value lives (setValueText, getValueText). The editor belongs to its kit
// parent (the row); the controller never deletes it, and its owner deletes
// the controller before the row goes.
#include <string>
#include "core/Types.h"
#include "ui/tulved/gwen/Events.h"

namespace Gwen::Controls {
class Base;
namespace Property {
class Base;
}
} // namespace Gwen::Controls

namespace Gwen::Controllers {

// The editor for a value-type code as a child of the parent: text, check
// box, number, colour, button, state, texture, material, sound, or the
// pop-up list of the enumeration registered under the code.
Controls::Property::Base* createPropertyEditor(Controls::Base* parent, TUL::u32 valueType);

class PropertyNodeBaseController : public Event::Handler {
public:
    PropertyNodeBaseController(Controls::Base* parent, TUL::u32 valueType);
    ~PropertyNodeBaseController() override = default;

    virtual Controls::Property::Base* getEditor() { return editor; }
    virtual void setValueText(const std::string& text) = 0;
    virtual std::string getValueText() = 0;
    // The model's value into the editor, unless the editor is being typed in.
    virtual void refresh();
    // The editor's text into the model when a number row's box takes a
    // value (a step key, Return), while it is a value of the row's type.
    virtual void onEditorChanged(Controls::Base* sender);
    // The editor's committed text into the model; a text that is not a
    // finite value of a floating-point row's type is refused, and the row
    // shows the value it holds again.
    void onEditorCommitted(Controls::Base* sender);
    // The model holds the value of the text already (the same text, or the
    // same numbers written with other digits).
    bool holdsValueText(const std::string& text);

    Controls::Property::Base* editor;
    TUL::u32 valueType;
};

} // namespace Gwen::Controllers
