#include "ui/tulved/examiner/PropertyNodeBaseController.h"

#include "core/properties/EnumDescriptor.h"
#include "core/properties/ValueType.h"
#include "ui/tulved/values/PropertyBool.h"
#include "ui/tulved/values/PropertyCallback.h"
#include "ui/tulved/values/PropertyEnum.h"
#include "ui/tulved/values/PropertyHSVAColorSelector.h"
#include "ui/tulved/values/PropertyMaterial.h"
#include "ui/tulved/values/PropertyNumeric.h"
#include "ui/tulved/values/PropertySound.h"
#include "ui/tulved/values/PropertyState.h"
#include "ui/tulved/values/PropertyTexture.h"
#include "ui/tulved/values/PropertyTyped.h"
#include "utils/StringConversions.h"

namespace Gwen::Controllers {

namespace Prop = Controls::Property;

Prop::Base* createPropertyEditor(Controls::Base* parent, TUL::u32 valueType) {
    switch (valueType) {
    case 0: case 17: case 20: case 23: case 24:
    case 29: case 30: case 31: case 32: case 33: case 34: case 35:
    case 39: case 40: case 41: case 42: case 44: case 45: case 46: case 48: case 49:
        return new Prop::Typed(parent);
    case 1:
        return new Prop::Bool(parent);
    case 6: case 7: case 8: case 9: case 10: case 11: case 12: case 13: case 37: case 38: case 54:
        return new Prop::Numeric(parent);
    case 15: case 16:
        return new Prop::HSVAColorSelector(parent);
    case 43:
        return new Prop::Callback(parent);
    case 50:
        return new Prop::State(parent);
    case 51:
        return new Prop::TextureProperty(parent);
    case 52:
        return new Prop::MaterialProperty(parent);
    case 53:
        return new Prop::SoundProperty(parent);
    default:
        return new Prop::EnumProperty(parent, valueType >= 55 ? TUL::EnumDescriptor::find(valueType) : nullptr);
    }
}

PropertyNodeBaseController::PropertyNodeBaseController(Controls::Base* parent, TUL::u32 type)
    : editor(createPropertyEditor(parent, type)), valueType(type) {
    editor->onCommit.Add(this, &PropertyNodeBaseController::onEditorCommitted);
    if (dynamic_cast<Prop::Numeric*>(editor)) editor->onChange.Add(this, &PropertyNodeBaseController::onEditorChanged);
    editor->SetUserData(this);
}

void PropertyNodeBaseController::refresh() {
    if (!editor->HasFocus()) editor->SetPropertyValue(getValueText(), false);
}

void PropertyNodeBaseController::onEditorChanged(Controls::Base*) {
    // A number on its way ("-", "1e") is no value yet: it waits.
    const std::string text = editor->GetPropertyValue();
    if (TUL::StringUtils::isFiniteValueText(valueType, text.c_str())) setValueText(text);
}

void PropertyNodeBaseController::onEditorCommitted(Controls::Base*) {
    const std::string text = editor->GetPropertyValue();
    if (TUL::StringUtils::isFiniteValueText(valueType, text.c_str())) {
        setValueText(text);
        return;
    }
    // Refused: the row shows the value it holds again.
    editor->SetPropertyValue(getValueText(), false);
}

} // namespace Gwen::Controllers
