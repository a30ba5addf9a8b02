/*
 * Shows and switches the limit of the joint tool's current joint through one check box. The joint
 * event, joined from show to hide, sets the box from the joint; a click goes the other way, as an
 * undoable edit of limitEnabled. The flag m_showing separates the two, so that setting the box
 * from code is not taken for a click.
 */
#include "ui/tulved/detailbars/JointEditorController.h"

#include "componentsystem/ComponentManager.h"

#include "components/box2d/Box2dJoint.h"
#include "components/box2d/Box2dPrismaticJoint.h"
#include "components/box2d/Box2dRevoluteJoint.h"
#include "ui/tulved/tools/JointEditor.h"
#include "ui/tulved/gwen/Controls/CheckBox.h"
#include "ui/tulved/gwen/Controls/LabelClickable.h"
#include "utils/StringConversions.h"

namespace Gwen::Controllers {

namespace {
void jointBarOnJointChanged(void* self, void*) { static_cast<JointEditorController*>(self)->onJointChanged(); }
// Only these two joint kinds have a limit to switch.
bool jointBarHasLimit(const TUL::Box2dJoint* joint) {
    // Types are compared by the address of their type object, so a joint must be exactly one of
    // the two kinds.
    const TUL::ComponentType* type = joint->getType();
    return type == &TUL::Box2dRevoluteJoint::s_componentType || type == &TUL::Box2dPrismaticJoint::s_componentType;
}
} // namespace

JointEditorController::JointEditorController(TUL::JointEditor* tool) : editor(tool) {
    limitsBox = new Controls::CheckBoxWithLabel(panel);
    limitsBox->Dock(Pos::Left);
    limitsBox->GetLabel()->SetText("Limits");
    // Unchecked before the handler is added, so this first state cannot reach onLimitsChanged.
    limitsBox->Checkbox()->SetChecked(false);
    limitsBox->Checkbox()->onCheckChanged.Add(this, &JointEditorController::onLimitsChanged);
}

void JointEditorController::show() {
    joinEditorEvent("Tulvared_ChangeJoint", &jointBarOnJointChanged);
    DetailbarController::show();
}

void JointEditorController::hide() {
    leaveEditorEvent("Tulvared_ChangeJoint");
    DetailbarController::hide();
}

void JointEditorController::showLimit(bool on) {
    m_showing = true;
    limitsBox->Checkbox()->SetChecked(on);
    m_showing = false;
}

void JointEditorController::onJointChanged() {
    TUL::Box2dJoint* joint = editor ? editor->current() : nullptr;
    // Without a current joint the box keeps the state it last showed.
    if (!joint) return;
    showLimit(joint->limitEnabled());
    // A joint without a limit offers no box to tick.
    const bool off = !jointBarHasLimit(joint);
    // The holder, the check box and its label are each switched, so that no part still looks or
    // acts enabled.
    limitsBox->SetDisabled(off);
    limitsBox->Checkbox()->SetDisabled(off);
    limitsBox->GetLabel()->SetDisabled(off);
}

void JointEditorController::onLimitsChanged(Controls::Base*) {
    if (m_showing) return;
    TUL::Box2dJoint* joint = editor ? editor->current() : nullptr;
    if (!joint) return;
    const std::string text = TUL::StringUtils::toStringBool(limitsBox->Checkbox()->IsChecked());
    const TUL::ComponentType* type = joint->getType();
    // The property is looked up under the class name of the joint's own kind, so the two kinds
    // need separate calls. Another kind gets no edit.
    if (type == &TUL::Box2dRevoluteJoint::s_componentType)
        Detailbar::setComponentValue(joint, "Box2dRevoluteJoint", "Box2dRevoluteJoint::Def", "limitEnabled", text,
                                     true);
    else if (type == &TUL::Box2dPrismaticJoint::s_componentType)
        Detailbar::setComponentValue(joint, "Box2dPrismaticJoint", "Box2dPrismaticJoint::Def", "limitEnabled", text,
                                     true);
    // The box is set again from the joint, not from the click: if the edit did not take, the tick
    // goes back.
    showLimit(joint->limitEnabled());
}

} // namespace Gwen::Controllers
