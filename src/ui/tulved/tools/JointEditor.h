#pragma once
// The joint tool (tool code 6): shows the joints of the first selected
// node's structure (its own and its descendants'), with their anchors, the
// line between them and, for hinges and sliders, the reference angle, the
// current angle and the limits. Dragging a handle edits the joint through
// the editor's undoable property edits and rebuilds it; a press that hits
// no handle drags the body under the mouse on the tool base's mouse joint;
// shift over a body highlights it, and shift + click re-attaches the
// current joint's body A to it.
//
// Handles: 0 reference angle, 1 shown angle, 2 anchor A (a slider's axis),
// 3 anchor B, 4 lower limit, 5 upper limit, 6 none.
//
// Joints and bodies are held by pool handle: the game runs while the tool
// is on, and a joint torn off or a body destroyed meanwhile is skipped, not
// drawn, hit or un-highlighted from freed memory.
#include <vector>
#include <box2d/box2d.h>
#include "core/MathTypes.h"
#include "memory/PoolHandle.h"
#include "ui/tulved/tools/TulvedEditorBase.h"

namespace TUL {

class Box2dBody;
class Box2dJoint;

class JointEditor : public TulvedEditorBase, public b2QueryCallback {
public:
    static constexpr u32 noHandle = 6;

    // "JointEditor.jointColor" and its siblings in "Options.xml"; they
    // outlive every tool instance, so the configuration never holds a
    // deleted object.
    struct Settings {
        color4f upperLimitColor{0.3f, 0.3f, 0.3f, 0.3f};
        color4f lowerLimitColor{0.3f, 0.3f, 0.3f, 0.3f};
        color4f jointColor{0.3f, 0.3f, 0.3f, 0.3f};
        f32 inactiveAlpha = 0.3f;
    };
    static Settings& settings();

    void reset() override;
    void setActive(bool on) override;
    void clearHistory() override {}
    void cancel() override;
    void draw() override;
    void update() override;
    bool mousePressed(i32 x, i32 y, u32 button) override;
    bool mouseMoved(i32 x, i32 y) override;
    bool mouseReleased(i32 x, i32 y, u32 button) override;
    bool keyUp(u32 key, bool alt, bool ctrl, bool shift) override;
    void endBodyDrag() override;

    bool ReportFixture(b2Fixture* fixture) override;

    // The live joint of a handle with its Box2D joint and both bodies, or null.
    static Box2dJoint* liveJoint(PoolHandle handle);
    Box2dJoint* current() const { return liveJoint(currentJoint); }
    // The first joint with a handle within 8 pixels of the world point (null
    // for none); hoverHandle takes the handle found.
    Box2dJoint* hitTest(const V2f& point);
    void editHandle(const V2f& point);
    // The body the query at the point finds (a jointed one first), or null.
    Box2dBody* queryBody(const V2f& point);
    void startBodyDrag();

    std::vector<PoolHandle> joints;
    PoolHandle currentJoint;
    u32 dragHandle = noHandle;
    PoolHandle hoverJoint;
    u32 hoverHandle = noHandle;
    PoolHandle highlightedBody;
    bool bodyDragPending = false;
    bool dragging = false;
    bool dragConfirmed = false;
    // The last dynamic body a query hit; cleared at the start of every query.
    static PoolHandle lastHitBody;

private:
    void highlight(Box2dBody* body, bool on);
    f32 pixel() const;
};

} // namespace TUL
