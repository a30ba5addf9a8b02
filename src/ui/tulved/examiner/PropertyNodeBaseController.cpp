/*
 * Turns a value-type code into an editing widget and carries text between that widget and the
 * model, which is reached only through the virtual getValueText and setValueText. A commit, or a
 * new value in a number row's box, is written when it passes two tests: the text is a finite value
 * of the row's type, and the model does not hold that value yet. A commit failing the first test
 * puts the model's text back in the editor, while a box change failing it is dropped and the
 * editor left alone.
 */
#include "ui/tulved/examiner/PropertyNodeBaseController.h"

#include <cstdlib>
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
#include "ui/tulved/widgets/NumericTextBox.h"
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
        // Codes from 55 up are looked up as enumerations. A lower code without a case above, such
        // as 14, gets the list editor with a null descriptor.
        return new Prop::EnumProperty(parent, valueType >= 55 ? TUL::EnumDescriptor::find(valueType) : nullptr);
    }
}

// The editor is not filled here: getValueText is still pure virtual while this constructor runs,
// so a derived constructor has to do it.
PropertyNodeBaseController::PropertyNodeBaseController(Controls::Base* parent, TUL::u32 type)
    : editor(createPropertyEditor(parent, type)), valueType(type) {
    editor->onCommit.Add(this, &PropertyNodeBaseController::onEditorCommitted);
    // A number row follows its box's value (a step key, Return), never the
    // text on its way: "1e3" is a number, and so would be applied on the
    // way to "1e39".
    if (auto* numeric = dynamic_cast<Prop::Numeric*>(editor))
        if (auto* box = dynamic_cast<Controls::NumericTextBox*>(numeric->GetTextBox()))
            box->onValueChanged.Add(this, &PropertyNodeBaseController::onEditorChanged);
    editor->SetUserData(this);
}

void PropertyNodeBaseController::refresh() {
    if (!editor->HasFocus()) editor->SetPropertyValue(getValueText(), false);
}

bool PropertyNodeBaseController::holdsValueText(const std::string& text) {
    // A callback's text is always empty: each commit runs it.
    if (valueType == TUL::ValueType::Callback) return false;
    const std::string held = getValueText();
    if (text == held) return true;
    // Numbers written another way ("10.000" for "10.0", the number box's
    // own format) are the same value: giving it again would record an edit.
    if (!TUL::StringUtils::isFiniteValueText(valueType, text.c_str()) ||
        !TUL::StringUtils::isFiniteValueText(valueType, held.c_str()))
        return false;
    const char* a = text.c_str();
    const char* b = held.c_str();
    // Compares number by number until both texts end: "10.000 5" against "10.0 5.0" gives 10 = 10,
    // then 5 = 5, and so the same value.
    while (*a || *b) {
        char* endA = nullptr;
        char* endB = nullptr;
        const float x = static_cast<float>(std::strtod(a, &endA));
        const float y = static_cast<float>(std::strtod(b, &endB));
        // Where no number can be read, strtod leaves the end pointer at the start. That covers
        // words as well as a list that ends early: "1 2" against "1" fails on the second round.
        if (endA == a || endB == b || x != y) return false;
        a = endA;
        b = endB;
        while (*a == ' ') ++a;
        while (*b == ' ') ++b;
    }
    return true;
}

void PropertyNodeBaseController::onEditorChanged(Controls::Base*) {
    const std::string text = editor->GetPropertyValue();
    if (TUL::StringUtils::isFiniteValueText(valueType, text.c_str()) && !holdsValueText(text)) setValueText(text);
}

void PropertyNodeBaseController::onEditorCommitted(Controls::Base*) {
    const std::string text = editor->GetPropertyValue();
    if (TUL::StringUtils::isFiniteValueText(valueType, text.c_str())) {
        // An equal value leaves the editor's text as typed, so "10.000" stays on show over a held
        // "10.0" until the row is refreshed.
        if (!holdsValueText(text)) setValueText(text);
        return;
    }
    // Refused: the row shows the value it holds again.
    editor->SetPropertyValue(getValueText(), false);
}

} // namespace Gwen::Controllers
