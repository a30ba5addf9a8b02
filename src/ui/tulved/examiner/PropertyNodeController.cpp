/*
 * Binds an editor row to one property of one object. Text that the base class accepts goes through
 * NodeUtils for a node or component and straight to the property for any other object; reading
 * takes the same path for all of them. The object's live pointer is asked for anew on each read
 * and write, never kept. The apply and override buttons are wired up here, but their handlers do
 * nothing unless a derived class overrides them.
 */
#include "ui/tulved/examiner/PropertyNodeController.h"

#include "componentsystem/Component.h"
#include "core/Node.h"
#include "core/NodeUtils.h"
#include "core/properties/Property.h"
#include "core/properties/ValueType.h"
#include "ui/tulved/window/GwenManager.h"
#include "ui/tulved/widgets/ImageButton.h"
#include "ui/tulved/widgets/NumericTextBox.h"
#include "ui/tulved/values/PropertyNumeric.h"
#include "ui/tulved/gwen/Controls/Property.h"

namespace Gwen::Controllers {

namespace {
// A symbol named "texture" is picked from the loaded textures.
TUL::u32 propNodeRowType(const TUL::PropertyBase* property) {
    const TUL::u32 code = property->typeCode;
    // Only the row's type becomes 51, which selects the texture editor and is stored as valueType.
    // The property's own typeCode stays 39 or 40, so the two can differ.
    if ((code == 39 || code == 40) && std::string(property->name.c_str()) == "texture") return 51;
    return code;
}

// Code 54 also gets a numeric editor but is not counted here, so its box is not given the
// property's limits, step and precision.
bool propNodeIsNumberCode(TUL::u32 code) { return (code >= 6 && code <= 13) || code == 37 || code == 38; }
} // namespace

// The live pointer is untyped, so the kind has to be checked before the cast. Null means another
// kind of object or one that has gone.
TUL::Node* PropertyRowObject::node() const { return kind == NodeRow ? static_cast<TUL::Node*>(live()) : nullptr; }

TUL::Component* PropertyRowObject::component() const {
    return kind == ComponentRow ? static_cast<TUL::Component*>(live()) : nullptr;
}

PropertyNodeController::PropertyNodeController(Controls::Base* parent, TUL::PropertyBase* prop, PropertyRowObject obj,
                                               std::unique_ptr<Controls::HeldObjectRef> ref)
    : PropertyNodeBaseController(parent, propNodeRowType(prop)), property(prop), object(obj),
      reference(std::move(ref)) {
    applyButton = createImageButton(5);
    applyButton->onPress.Add(this, &PropertyNodeController::onApplyPressed);
    if (reference) {
        stackButton = createImageButton(4);
        // The button borrows this pointer; the controller keeps ownership of the reference.
        stackButton->SetUserData(reference.get());
        stackButton->onPress.Add(this, &PropertyNodeController::onStackPressed);
    }
    overrideToggle = createImageButton(3);
    overrideToggle->SetIsToggle(true);
    overrideToggle->onToggle.Add(this, &PropertyNodeController::onOverrideToggled);
    // The value's box ends a few pixels short of the buttons: cut off right
    // at their edge, a long value reads as running on under them.
    if (auto* text = dynamic_cast<Controls::Property::Text*>(editor); text && text->GetTextBox())
        text->GetTextBox()->SetMargin(Margin(0, 0, 0, 4));

    // A virtual call in a constructor does not reach overrides in derived classes, so this reads
    // the value with this class's getValueText.
    if (!editor->HasFocus()) editor->SetPropertyValue(getValueText(), false);

    if (propNodeIsNumberCode(property->typeCode)) {
        if (auto* numeric = dynamic_cast<Controls::Property::Numeric*>(editor)) {
            if (auto* box = dynamic_cast<Controls::NumericTextBox*>(numeric->GetTextBox())) {
                box->SetMax(property->maximum());
                box->SetMin(property->minimum());
                box->SetStep(property->step());
                box->SetPrecision(property->precision());
            }
        }
    }
    if (!property->hint.empty()) {
        const std::string tip = property->hintText();
        if (!tip.empty()) editor->SetToolTip(tip);
    }
}

Controls::ImageButton* PropertyNodeController::createImageButton(int image) {
    auto* button = new Controls::ImageButton(editor);
    button->SetImageIndex(image);
    button->Dock(772);
    button->SetDrawBackground(false);
    return button;
}

void PropertyNodeController::onStackPressed(Controls::Base*) {
    if (!reference) return;
    TUL::GwenManager::instance().addStackedObject(reference->kind, reference->name);
}

void PropertyNodeController::setValueText(const std::string& text) {
    if (TUL::Node* node = object.node()) {
        TUL::NodeUtils::setComponentProperty(property, node, text.c_str());
    } else if (TUL::Component* component = object.component()) {
        TUL::NodeUtils::setComponentProperty(property, component, text.c_str());
    } else if (void* plain = object.live(); plain && object.kind == PropertyRowObject::PlainRow) {
        // Tested before the callback case, so a read-only callback is not run either.
        if (property->readOnly) return;
        if (property->typeCode == TUL::ValueType::Callback) {
            property->invoke(plain);
        } else {
            property->fromText(plain, text.c_str());
        }
    }
}

std::string PropertyNodeController::getValueText() {
    std::string text;
    if (void* live = object.live()) property->toText(live, text);
    return text;
}

} // namespace Gwen::Controllers
