#pragma once
// The joint tool's detail bar: the check box "Limits", which switches the
// angle limit of a revolute joint or the translation limit of a prismatic
// one; other joints have no limit, and the box stays unchecked for them.
#include "ui/tulved/detailbars/DetailbarController.h"

namespace Gwen::Controls {
class CheckBoxWithLabel;
}
namespace TUL {
class JointEditor;
}

namespace Gwen::Controllers {

class JointEditorController : public DetailbarController {
public:
    explicit JointEditorController(TUL::JointEditor* editor);

    void show() override;
    void hide() override;

    void onJointChanged();
    void onLimitsChanged(Controls::Base* control);

    TUL::JointEditor* editor = nullptr;
    Controls::CheckBoxWithLabel* limitsBox = nullptr;

private:
    // Shows the joint's state without taking it for a click.
    void showLimit(bool on);
    bool m_showing = false;
};

} // namespace Gwen::Controllers
