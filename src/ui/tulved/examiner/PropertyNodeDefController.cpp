#include "ui/tulved/examiner/PropertyNodeDefController.h"

#include <cstring>
#include "componentsystem/Component.h"
#include "core/Node.h"
#include "core/NodeUtils.h"
#include "core/TemplateManager.h"
#include "core/UndoManager.h"
#include "core/properties/Property.h"
#include "core/properties/PropertyManager.h"
#include "core/properties/ValueType.h"
#include "ui/tulved/widgets/ImageButton.h"
#include "ui/tulved/gwen/Controls/Property.h"
#include "ui/tulved/gwen/Controls/TextBox.h"
#include "utils/StringConversions.h"

namespace Gwen::Controllers {

namespace {
bool propDefIsPath(const TUL::PropertyBase* property, const char* path) {
    return property && std::strcmp(property->path.c_str(), path) == 0;
}

TUL::TemplateBase* propDefTemplateOf(const void* object) {
    if (!object) return nullptr;
    TUL::TemplateManager::InstanceRecord* record = TUL::TemplateManager::instance().getInstanceInfo(object);
    return record ? record->templ : nullptr;
}

void* propDefTemplateDefOf(TUL::TemplateBase* templ) {
    if (!templ) return nullptr;
    if (templ->kind == 1) return &static_cast<TUL::NodeTemplate*>(templ)->def;
    return static_cast<TUL::ComponentTemplate*>(templ)->def;
}
} // namespace

PropertyNodeDefController::PropertyNodeDefController(Controls::Base* parent, TUL::PropertyBase* prop,
                                                     PropertyRowObject obj, void* definition,
                                                     std::unique_ptr<Controls::HeldObjectRef> ref)
    : PropertyNodeController(parent, prop, obj, std::move(ref)), def(definition),
      defProperty(TUL::PropertyManager::instance().findDefPropertyOf(prop)) {
    if (!editor->HasFocus() && !editor->IsHovered()) {
        editor->SetPropertyValue(getValueText(), false);
        refreshOverrideState();
    }
    editor->onHoverEnter.Add(this, &PropertyNodeDefController::showDefValue);
    if (auto* text = dynamic_cast<Controls::Property::Text*>(editor); text && text->GetTextBox())
        text->GetTextBox()->onKeyboardFocus.Add(this, &PropertyNodeDefController::onEditStarted);
    const bool instance = TUL::TemplateManager::instance().getInstanceInfo(object.live()) != nullptr;
    if (!instance || property->readOnly || property->writeOnly || property->typeCode == TUL::ValueType::Callback) {
        overrideToggle->SetHidden(true);
        applyButton->SetHidden(true);
    }
}

void* PropertyNodeDefController::liveDef() const {
    if (TUL::Node* node = object.node()) return node->def() == def ? def : nullptr;
    if (TUL::Component* component = object.component()) return component->ownDef() == def ? def : nullptr;
    return object.live() ? def : nullptr;
}

void* PropertyNodeDefController::templateDef() const { return propDefTemplateDefOf(propDefTemplateOf(object.live())); }

void PropertyNodeDefController::onEditStarted(Controls::Base*) { m_editGoesOn = false; }

void PropertyNodeDefController::setValueText(const std::string& text) {
    // A row given the value it already holds changes nothing and records
    // nothing: a row showing a value anew (after an undo, or a colour
    // picked as six decimals shown in the value's own form) would else
    // record an edit and lose the undone step's redo.
    if (object.live() && property->typeCode != TUL::ValueType::Callback && text == getValueText()) return;
    TUL::UndoManager& undo = TUL::UndoManager::instance();
    // Nothing else was recorded since this row's last change: the step
    // that change closed is opened again for this one.
    const bool joined = m_editGoesOn && undo.size() == m_sizeAfterEdit && undo.reopenLastStep();
    const TUL::u32 before = undo.size();
    applyValueText(text);
    if (undo.size() == before) {
        // Nothing recorded: the reopened step is closed again as it was.
        if (joined) undo.snap();
        m_editGoesOn = false;
        return;
    }
    m_sizeAfterEdit = undo.size();
    // The commit of a row that has just lost the keyboard still joins; the
    // next change starts an edit of its own.
    m_editGoesOn = editor->HasFocus() || editor->IsEditing();
}

void PropertyNodeDefController::applyValueText(const std::string& text) {
    if (TUL::Node* node = object.node()) {
        TUL::NodeUtils::setProperty(property, node, defProperty, static_cast<TUL::Node::Def*>(liveDef()), text.c_str());
    } else if (TUL::Component* component = object.component()) {
        TUL::NodeUtils::setComponentProperty(property, component, defProperty, liveDef(), text.c_str());
    } else if (object.live()) {
        // An object outside the pools (a material) keeps no undo history.
        PropertyNodeController::setValueText(text);
        void* d = liveDef();
        if (d && defProperty && !property->readOnly && !property->writeOnly &&
            property->typeCode != TUL::ValueType::Callback) {
            defProperty->fromText(d, text.c_str());
        }
    }
}

void PropertyNodeDefController::refresh() {
    if (editor->HasFocus() || editor->IsHovered()) return;
    editor->SetPropertyValue(getValueText(), false);
    refreshOverrideState();
}

std::string PropertyNodeDefController::getDefValueText() {
    std::string text;
    if (void* d = liveDef(); d && defProperty) defProperty->toText(d, text);
    return text;
}

void PropertyNodeDefController::showDefValue(Controls::Base*) {
    if (!editor->IsEditing()) editor->SetPropertyValue(getDefValueText(), false);
}

void PropertyNodeDefController::refreshOverrideState() {
    if (property->readOnly && !property->writeOnly) return;
    void* live = object.live();
    if (!live) return;
    // The toggle shows the mark; its change here is no switch by the user,
    // whose revert to the template's value would record an edit (and an
    // undo just taken back would lose its redo).
    m_showingMark = true;
    overrideToggle->SetToggleState(TUL::TemplateManager::instance().isOverridden(live, defProperty));
    m_showingMark = false;
}

void PropertyNodeDefController::onOverrideToggled(Controls::Base*) {
    if (m_showingMark || property->readOnly || property->writeOnly || !defProperty) return;
    void* live = object.live();
    if (!live) return;
    TUL::TemplateManager& templates = TUL::TemplateManager::instance();
    if (overrideToggle->GetToggleState()) {
        templates.setOverridden(live, defProperty, true);
        return;
    }
    void* fromTemplate = templateDef();
    if (!fromTemplate) return;
    std::string text;
    defProperty->toText(fromTemplate, text);
    TUL::Node* node = object.node();
    const bool position = propDefIsPath(defProperty, "Node::Def.position");
    const bool rotation = propDefIsPath(defProperty, "Node::Def.rotation");
    const bool scale = propDefIsPath(defProperty, "Node::Def.scale");
    const bool shear = propDefIsPath(defProperty, "Node::Def.shear");
    if (node && (position || scale || shear)) {
        TUL::V2f value(0.0f);
        TUL::StringUtils::fromStringV2f(value, text.c_str(), ' ');
        if (position) TUL::NodeUtils::moveTo(node, value, true, false);
        if (scale) TUL::NodeUtils::scaleTo(node, value, true, false);
        if (shear) TUL::NodeUtils::shearTo(node, value, true, false);
    } else if (node && rotation) {
        TUL::f32 radians = 0.0f;
        TUL::StringUtils::fromStringF32(radians, text.c_str());
        TUL::NodeUtils::rotateTo(node, true, false, radians);
    } else {
        if (void* d = liveDef()) defProperty->fromText(d, text.c_str());
        PropertyNodeController::setValueText(text);
    }
    templates.setOverridden(live, defProperty, false);
}

void PropertyNodeDefController::onApplyPressed(Controls::Base*) {
    if (property->readOnly || property->writeOnly || !defProperty) return;
    void* live = object.live();
    void* d = liveDef();
    TUL::TemplateBase* templ = propDefTemplateOf(live);
    void* intoTemplate = propDefTemplateDefOf(templ);
    if (!live || !d || !intoTemplate) return;
    TUL::TemplateManager& templates = TUL::TemplateManager::instance();
    if (TUL::TemplateManager::InstanceRecord* own = templates.getInstanceInfo(templ)) own->overrides.insert(defProperty);
    defProperty->copy(d, intoTemplate);
    templates.setOverridden(live, defProperty, false);
}

} // namespace Gwen::Controllers
