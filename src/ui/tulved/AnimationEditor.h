#pragma once
// stand-in: the animation tool (tool code 5) until its own issue builds it.
// It is the bare tool base with the setting "rootTorque" (section
// "animation"), the torque share with which a physics animator under editor
// control turns a body that hangs on no joint. For the animation panel it
// holds the panel (not owned: whoever builds it keeps it), the animation
// mode (0 play, 1 edit, 2 state machine), the setting "showEmptyTracks" and
// the track colours, and it records the modes it is given and the nodes the
// panel selects and hovers.
#include <vector>
#include "core/MathTypes.h"
#include "core/Types.h"
#include "memory/PoolHandle.h"
#include "ui/tulved/TulvedEditorBase.h"

namespace Gwen::Controllers {
class AnimationEditorController;
}

namespace TUL {

class Node;

class AnimationEditor : public TulvedEditorBase {
public:
    static AnimationEditor& instance();
    void reset() override;
    void cancel() override {}
    void draw() override {}

    enum : i32 { PlayMode = 0, EditMode = 1, StateMachineMode = 2 };

    // Records the mode, then lets the panel apply it.
    void setMode(i32 newMode);
    i32 getMode() const { return mode; }
    // The node selection becomes the node alone; the hovered node.
    void selectAnimatedNode(Node* node);
    void setFocusHandle(Node* node);

    static constexpr f32 defaultRootTorque = 30.0f;
    f32 rootTorque = defaultRootTorque;

    Gwen::Controllers::AnimationEditorController* panel = nullptr;
    i32 mode = StateMachineMode;
    bool showEmptyTracks = false;
    color4f transformationColor{0.3f, 0.5f, 0.8f, 0.6f};
    color4f physicsColor{0.8f, 0.4f, 0.3f, 0.6f};
    color4f spriteColor{0.4f, 0.7f, 0.3f, 0.6f};
    color4f propertyColor{0.7f, 0.6f, 0.2f, 0.6f};

    // What the panel asked for, in order.
    std::vector<i32> modes;
    PoolHandle selectedNode;
    PoolHandle hoveredNode;

private:
    AnimationEditor() = default;
};

} // namespace TUL
