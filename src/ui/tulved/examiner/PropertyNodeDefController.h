#pragma once
// The inspector's row of a node, component or material property: it writes
// the live value and the object's definition together, as one undo step,
// shows the definition's value while the mouse is over the editor, and
// keeps the template override toggle in step with the template manager.
// Switching the toggle off puts the template's value back; the apply
// button writes this row's value into the template.
//
// The definition is used only while it still is the object's own (the
// node's def(), the component's ownDef()).
#include "ui/tulved/examiner/PropertyNodeController.h"

namespace Gwen::Controllers {

class PropertyNodeDefController : public PropertyNodeController {
public:
    PropertyNodeDefController(Controls::Base* parent, TUL::PropertyBase* property, PropertyRowObject object, void* def,
                              std::unique_ptr<Controls::HeldObjectRef> reference);

    // Live value and definition in one closed undo step. A number row
    // writes at every change of its text: while it is typed in (and at the
    // commit when it loses the keyboard) each change joins the step the
    // first change made, so that one undo takes back the whole edit.
    void setValueText(const std::string& text) override;
    // Leaves an editor alone while it is typed in or under the mouse.
    void refresh() override;
    void onOverrideToggled(Controls::Base* sender) override;
    void onApplyPressed(Controls::Base* sender) override;
    // The definition's value; empty without definition or when it is gone.
    virtual std::string getDefValueText();
    virtual void showDefValue(Controls::Base* sender);
    virtual void refreshOverrideState();

    void* def;
    TUL::PropertyBase* defProperty;

protected:
    void onEditStarted(Controls::Base* sender);
    void applyValueText(const std::string& text);

    // The last change of this row made the latest undo step, which then
    // had `m_sizeAfterEdit` entries, and the row kept the keyboard.
    bool m_editGoesOn = false;
    // refreshOverrideState is setting the toggle to the template manager's
    // mark.
    bool m_showingMark = false;
    TUL::u32 m_sizeAfterEdit = 0;

    // The definition while it is still the live object's own, else null.
    void* liveDef() const;
    // The live object's template and the definition it keeps its values
    // in (a node template's embedded definition, else its component
    // definition); null when the object is no instance.
    void* templateDef() const;
};

} // namespace Gwen::Controllers
