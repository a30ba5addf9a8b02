#pragma once
// stand-in: the property row controller of the inspector issue
// (PropertyReferenceNodeController) until it lands. It binds one
// registered property to one object: a text box shows the property's text
// form, and Return or leaving the box writes the text back through the
// property's own conversion, then fires onLostFocus (on leaving).
#include <string>
#include "ui/tulved/gwen/Events.h"

namespace TUL {
class PropertyBase;
}
namespace Gwen::Controls {
class Base;
class TextBox;
} // namespace Gwen::Controls

namespace Gwen::Controllers {

class AnimationPropertyRow : public Event::Handler {
public:
    AnimationPropertyRow(Controls::Base* row, const TUL::PropertyBase* property, void* object);

    Controls::TextBox* GetEditor() const { return m_Editor; }
    // The model's value into the box, unless the box is being typed in.
    void refresh();

    Event::Caller onLostFocus;

private:
    void onReturn(Controls::Base* control);
    void onLeft(Controls::Base* control);
    void commit();

    const TUL::PropertyBase* m_Property;
    void* m_Object;
    Controls::TextBox* m_Editor;
};

} // namespace Gwen::Controllers
