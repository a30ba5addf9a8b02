#pragma once
// stand-in: the animation tool (tool code 5) until its own issue builds it.
// It is the bare tool base with the setting "rootTorque" (section
// "animation"), the torque share with which a physics animator under editor
// control turns a body that hangs on no joint.
#include "core/Types.h"
#include "ui/tulved/TulvedEditorBase.h"

namespace TUL {

class AnimationEditor : public TulvedEditorBase {
public:
    static AnimationEditor& instance();
    void reset() override;
    void cancel() override {}
    void draw() override {}

    static constexpr f32 defaultRootTorque = 30.0f;
    f32 rootTorque = defaultRootTorque;

private:
    AnimationEditor() = default;
};

} // namespace TUL
