#pragma once
// The animation tool (tool code 5): the select tool working on one animated
// figure at a time. A click picks the figure (a node with an animation
// state machine and controller) and loads its tracks into the animation
// panel, which the tool owns; further clicks pick the figure's animated
// parts and select their tracks. In edit mode (1) dragging or rotating a
// part stores the pose into the selected track's keyframe at the cursor,
// and the keys edit keyframes and move the cursor while the editor window
// holds the pointer or keyboard. Outside state-machine mode (2) the
// figure's root body hangs on the tool base's pin, so gravity leaves it
// where it is posed. Edits never reach the nodes' definitions.
//
// The animated node is held by pool handle: the game runs while a figure
// is edited, and it may die between frames.
#include <memory>
#include "core/MathTypes.h"
#include "core/Types.h"
#include "memory/PoolHandle.h"
#include "ui/tulved/tools/GraphicalEditor.h"

namespace Gwen::Controllers {
class AnimationEditorController;
}

namespace TUL {

class Box2dBody;
class Node;

class AnimationEditor : public GraphicalEditor {
public:
    static AnimationEditor& instance();

    enum : u32 { PlayMode = 0, EditMode = 1, StateMachineMode = 2 };

    void setActive(bool on) override;
    void reset() override;
    void draw() override;
    bool mousePressed(i32 x, i32 y, u32 button) override;
    bool doubleClicked(i32 x, i32 y, u32 button) override;
    bool mouseMoved(i32 x, i32 y) override;
    bool mouseReleased(i32 x, i32 y, u32 button) override;
    bool keyDown(u32 key, bool alt, bool ctrl, bool shift) override;
    bool keyUp(u32 key, bool alt, bool ctrl, bool shift) override;
    // The body argument is ignored: the animated node's own body is pinned
    // or let go, and only when its physics animator drives no joint.
    void pinBody(Box2dBody* body, bool pin) override;
    // The root of the figure is dragged with the force limit rootTorque.
    void createMouseJoint() override;
    void hoverPick(const V2f& point) override;
    void clickSelect(const V2f& point) override;

    // Leaving or entering state-machine mode pins or releases the figure.
    void setMode(u32 newMode);
    u32 getMode() const { return mode; }
    // The panel loads the node; the animated node is it when the panel
    // accepts it, else none.
    void setAnimatedNode(Node* node);
    Node* animatedNodePointer() const;
    // The selection becomes the node alone (the panel selected its track).
    void selectAnimatedNode(Node* node);
    void setFocusHandle(Node* node);
    void focusCameraOnAnimatedNode();
    bool getShowEmptyTracks() const { return showEmptyTracks; }
    // The panel's node is loaded again with the new setting.
    void setShowEmptyTracks(bool show);
    const color4f& trackColor(u32 type) const;
    Gwen::Controllers::AnimationEditorController* panel() const { return controller.get(); }
    // In edit mode, stores the position into a keyframe added at the cursor
    // of the selected track when that track animates the node. False when
    // nothing was recorded.
    bool recordKeyframePosition(const Node* node, const V2f& position);
    // The panel, made now if the tool has not been reset yet: the editor
    // window builds it into its host before the tools are set up.
    Gwen::Controllers::AnimationEditorController* panelToHost();

    static constexpr f32 defaultRootTorque = 30.0f;

    u32 mode = StateMachineMode;
    PoolHandle animatedNode;
    std::unique_ptr<Gwen::Controllers::AnimationEditorController> controller;
    color4f transformationColor{0.3f, 0.3f, 0.3f, 0.3f};
    color4f physicsColor{0.3f, 0.3f, 0.3f, 0.3f};
    color4f spriteColor{0.3f, 0.3f, 0.3f, 0.3f};
    color4f propertyColor{0.3f, 0.3f, 0.3f, 0.3f};
    f32 rootTorque = defaultRootTorque;
    bool showEmptyTracks = false;

private:
    AnimationEditor();
    ~AnimationEditor() override;
    static void registerSettings();
    // The panel's keys while the editor window holds the pointer or keyboard.
    bool panelKey(u32 key, bool alt, bool ctrl, bool shift);
    // Whether the window holds the pointer or the keyboard, asked of the
    // canvas the panel is built on (the window's own in the program), or of
    // the window while the panel has no host.
    bool windowHoldsInput() const;
    bool windowHoldsKeyboard() const;
    void recordPose();
};

} // namespace TUL
